/*
 * Writes raw values into the registers of a device in emulated guest memory, reads them back as a
 * 24-byte render state record, and checks what is derived from it: a pipeline description, and a
 * key under which a built pipeline is kept. The key tests change one input at a time, because
 * states that share a key would share a pipeline. The last two tests need no guest memory: one
 * turns vertex elements into shader inputs, the other counts how often the cache runs its builder
 * functions.
 */
#include "tb_native_gpu/draw/pipeline_cache.h"

#include <gtest/gtest.h>

#include <bit>

#include "rex/render/render.h"
#include "support/guest_bench.h"

namespace tb::native {
namespace {

constexpr uint32_t kDevice = 0x40100000;

class PipelineState : public test::GuestBench {
 protected:
  RenderStateRecord read() {
    RenderStateRecord r;
    EXPECT_TRUE(ReadRenderState(base(), kDevice, &r));
    return r;
  }
  // The shader and layout values stay fixed, so two keys differ only through the record, the
  // elements, the scene flag or the sample count. The inputs hold pointers to `r` and `elements_`,
  // which must outlive the call.
  uint64_t key(const RenderStateRecord& r, bool scene = true, uint32_t samples = 4) {
    PipelineKeyInputs in;
    in.vertex_shader = 0x1000;
    in.pixel_shader = 0x2000;
    in.layout_source = 0x3000;
    in.elements = &elements_;
    in.state = &r;
    in.scene_bound = scene;
    in.sample_count = samples;
    return PipelineKey(in);
  }
  std::vector<VertexElement> elements_ = {VertexElement{0, 0, 57, 0, 0, 0, kIdentitySwizzle}};
};

TEST_F(PipelineState, RecordFromDeviceRegisters) {
  WriteU32(kDevice + 11868, 1);
  WriteU32(kDevice + 10548, (3u << 4) | 4u);  // less-equal, write on
  WriteU32(kDevice + 10568, 6);
  // colour: src 4, op 1, dst 5; alpha: src 2, op 3, dst 9
  WriteU32(kDevice + 11840, 4u | (1u << 5) | (5u << 8) | (2u << 16) | (3u << 21) | (9u << 24));
  WriteU32(kDevice + 11844, 0x80000000u);  // blend on, alpha follows colour
  // Only the low four bits come through: 0xF7 is read back as 7 in byte 11.
  WriteU32(kDevice + 11852, 0xF7);
  // 0x1C and 5 share bit 2, so the word is 0x1D: the low three bits read 5, and bits 3 and 4 are
  // set.
  WriteU32(kDevice + 10556, 0x1C | 5);
  WriteF32(kDevice + 10500, 0.5f);
  RenderStateRecord r = read();
  // Bytes 5 to 7 hold colour source, destination and operation, and 8 to 10 repeat them while
  // alpha follows colour. Bytes 16 to 19 are the alpha reference as a float, so the loop skips
  // them and the accessor checks them.
  const uint8_t expected[24] = {1, 1, 1, 3, 6, 4, 5, 1, 4, 5, 1, 7, 1, 5, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 24; ++i)
    if (i < 16 || i > 19) {
      EXPECT_EQ(r.bytes[i], expected[i]) << "byte " << i;
    }
  EXPECT_EQ(r.alpha_reference(), 0.5f);

  PipelineStateDesc d = DescribePipelineState(r, true, 4);
  EXPECT_EQ(d.colour_src, BlendFactor::kSrcColour);
  EXPECT_EQ(d.alpha_src, BlendFactor::kSrcAlpha);  // colour's factor 4, read for alpha
  EXPECT_EQ(d.alpha_dst, BlendFactor::kInvSrcAlpha);
  EXPECT_EQ(d.colour_op, BlendOp::kSubtract);
  EXPECT_EQ(d.depth_function, CompareFunction::kLessEqual);
  EXPECT_TRUE(d.depth_test && d.depth_write && d.alpha_to_coverage);

  // Bit 30 makes the alpha fields of the blend word count: source 2, destination 9 and operation 3
  // replace the copied 4, 5 and 1.
  WriteU32(kDevice + 11844, 0xC0000000u);  // separate alpha
  r = read();
  EXPECT_EQ(r.bytes[8], 2);
  EXPECT_EQ(r.bytes[9], 9);
  EXPECT_EQ(r.bytes[10], 3);

  // Single-sample targets never test or write depth nor use coverage.
  d = DescribePipelineState(r, false, 4);
  EXPECT_FALSE(d.depth_test || d.depth_write || d.alpha_to_coverage || d.has_depth_target);
  // Four samples were asked for, but without a bound scene the description falls back to one.
  EXPECT_EQ(d.sample_count, 1u);
  EXPECT_FALSE(DescribePipelineState(r, true, 1).alpha_to_coverage);
}

TEST_F(PipelineState, CullBitsAndFactorTables) {
  RenderStateRecord r;
  // With bit 0 set the result is back, as 1 and 3 show. Without it, bit 1 turns culling on and bit
  // 2 picks the side: 6 gives back, 2 gives front, and 4 or 0 cull nothing.
  for (auto [bits, mode] : {std::pair{6, CullMode::kBack}, {2, CullMode::kFront}, {4, CullMode::kNone},
                            {0, CullMode::kNone}, {1, CullMode::kBack}, {3, CullMode::kBack}}) {
    r.bytes[4] = uint8_t(bits);
    EXPECT_EQ(DescribePipelineState(r, true, 1).cull, mode) << bits;
  }
  // Values that name no factor fall back to one; 31 is the largest the five-bit field can hold.
  for (uint32_t g : {1u, 2u, 3u, 14u, 15u, 17u, 31u}) EXPECT_EQ(ColourBlendFactor(g), BlendFactor::kOne) << g;
  using B = BlendFactor;
  for (auto [g, factor] : {std::pair{0u, B::kZero}, {4u, B::kSrcColour}, {5u, B::kInvSrcColour}, {6u, B::kSrcAlpha},
                           {7u, B::kInvSrcAlpha}, {8u, B::kDestColour}, {9u, B::kInvDestColour}, {10u, B::kDestAlpha},
                           {11u, B::kInvDestAlpha}, {12u, B::kBlendConstant}, {13u, B::kInvBlendConstant},
                           {16u, B::kSrcAlphaSaturate}})
    EXPECT_EQ(ColourBlendFactor(g), factor) << g;
  EXPECT_EQ(AlphaBlendFactor(8), BlendFactor::kDestAlpha);
  EXPECT_EQ(AlphaBlendFactor(16), BlendFactor::kSrcAlphaSaturate);
  for (uint32_t g : {0u, 5u, 6u, 7u}) EXPECT_EQ(BlendOperation(g), BlendOp::kAdd) << g;
  for (auto [g, op] : {std::pair{1u, BlendOp::kSubtract}, {2u, BlendOp::kMin}, {3u, BlendOp::kMax},
                       {4u, BlendOp::kReverseSubtract}})
    EXPECT_EQ(BlendOperation(g), op) << g;
}

TEST_F(PipelineState, KeysTellStatesApart) {
  WriteF32(kDevice + 10500, 0.5f);
  const RenderStateRecord a = read();
  WriteF32(kDevice + 10500, 0.25f);
  const RenderStateRecord b = read();
  EXPECT_NE(key(a), key(b));
  EXPECT_EQ(key(a), key(a));
  EXPECT_NE(key(a, true, 4), key(a, true, 1));
  EXPECT_NE(key(a, true, 4), key(a, false, 4));
  const uint64_t before = key(a);
  elements_[0].usage_index = 1;
  EXPECT_NE(key(a), before);
  // A byte colour with an exponent is fetched as floats, not normalised.
  elements_[0] = {0, 0, 6, 10, 0, 0, kIdentitySwizzle};
  const uint64_t normalised = key(a);
  elements_[0].exponent = 2;
  EXPECT_NE(key(a), normalised);
  // The record's first and last bytes count, the bytes after it do not.
  struct Followed {
    RenderStateRecord record;
    uint8_t after[8];
  };
  // The two differ only in the bytes behind the record, so a hash that read past its end would
  // give different values.
  Followed x{a, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}};
  Followed y{a, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
  EXPECT_EQ(RenderStateHash(x.record), RenderStateHash(y.record));
  EXPECT_EQ(key(x.record), key(y.record));
  for (const size_t i : {size_t{0}, size_t{23}}) {
    y.record = a;
    y.record.bytes[i] ^= 0x40;
    EXPECT_NE(RenderStateHash(y.record), RenderStateHash(a)) << "byte " << i;
  }
  // A kept state hash stands for the record; with neither, the key is still one.
  PipelineKeyInputs in;
  in.elements = &elements_;
  const uint64_t kept = RenderStateHash(a);
  in.state = &a;
  const uint64_t from_record = PipelineKey(in);
  in.state = nullptr;
  in.state_hash = &kept;
  // A caller may therefore hash the record once and pass the hash for later draws with the same
  // state.
  EXPECT_EQ(PipelineKey(in), from_record);
  in.state_hash = nullptr;
  EXPECT_EQ(PipelineKey(in), PipelineKey(in));
  EXPECT_NE(PipelineKey(in), from_record);
  // A device pointer whose register block leaves guest memory is refused.
  RenderStateRecord r;
  // The register at offset 11868 would lie at 0xE0001E5C here, although the device itself starts
  // below 0xE0000000.
  EXPECT_FALSE(ReadRenderState(base(), 0xDFFFF000, &r));
  EXPECT_FALSE(ReadRenderState(base(), 0, &r));
  // The block's last word may end at the top of its range, not one byte past.
  constexpr uint32_t kBlock = kRenderStateLastWord + 4;
  // Two ranges are tried, one ending where the high range starts and one at the top of the address
  // space. Each end is met exactly, then overrun by one byte.
  for (auto [device, ok] : {std::pair{rex::kHighRangeStart - kBlock, true}, {rex::kHighRangeStart - kBlock + 1, false},
                            {uint32_t(rex::kGuestAddressSpace - kBlock), true},
                            {uint32_t(rex::kGuestAddressSpace - kBlock + 1), false}})
    EXPECT_EQ(ReadRenderState(base(), device, &r), ok) << std::hex << device;
  // Shader identities count to their first and last bytes.
  for (const uint64_t bit : {uint64_t{1}, uint64_t{1} << 63}) {
    EXPECT_NE(ShaderPairHash(bit, 0), ShaderPairHash(0, 0)) << std::hex << bit;
    EXPECT_NE(ShaderPairHash(0, bit), ShaderPairHash(0, 0)) << std::hex << bit;
  }
}

TEST(PipelineInputs, SemanticsLocationsAndSkippedUsages) {
  std::vector<VertexElement> elements = {
      {0, 0, 57, 0, 0, 0, kIdentitySwizzle},   // position, 12 bytes
      {0, 12, 6, 14, 0, 0, kIdentitySwizzle},  // usage past 13: left out, 4 bytes
      {0, 16, 6, 10, 1, 0, kIdentitySwizzle},  // second colour
      {0, 20, 25, 5, 5, 0, kIdentitySwizzle},  // texcoord 5
  };
  const auto in = PipelineInputs(elements);
  ASSERT_EQ(in.size(), 3u);
  EXPECT_STREQ(in[0].semantic, "POSITION");
  // 12 bytes of position and 4 of the skipped element: leaving an element out does not move those
  // after it.
  EXPECT_EQ(in[1].offset, 16u);
  EXPECT_STREQ(in[1].semantic, "COLOR");
  EXPECT_EQ(in[1].location, 11u);
  EXPECT_EQ(in[2].location, 13u);
  // Texcoord 2 sits at 6 but texcoord 5 at 13, so a location cannot be had by adding the index to
  // a base.
  EXPECT_EQ(InputLocation(5, 2), 6u);
  EXPECT_EQ(InputLocation(0, 1), 15u);
  EXPECT_EQ(InputLocation(12, 0), 0u);
  // Each usage up to the last, 13, names its own semantic.
  const char* const names[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",    "PSIZE", "TEXCOORD", "TANGENT",
                               "BINORMAL", "TESSFACTOR",  "POSITIONT",    "COLOR",     "FOG",   "DEPTH",    "SAMPLE"};
  for (uint8_t usage = 0; usage < std::size(names); ++usage) {
    const auto one = PipelineInputs({{0, 0, 6, usage, 0, 0, kIdentitySwizzle}});
    ASSERT_EQ(one.size(), 1u) << int(usage);
    EXPECT_STREQ(one[0].semantic, names[usage]);
  }
}

class CountingPipeline : public rex::render::Pipeline {};

TEST(PipelineCacheTest, FailedKeysAreNotRebuilt) {
  PipelineCache cache;
  int attempts = 0;
  auto failing = [&]() -> std::unique_ptr<rex::render::Pipeline> {
    ++attempts;
    return nullptr;
  };
  auto working = [&]() -> std::unique_ptr<rex::render::Pipeline> {
    ++attempts;
    return std::make_unique<CountingPipeline>();
  };
  // The null result is kept under key 7, so the builder runs in the first round only.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(cache.Find(7, failing), nullptr);
  EXPECT_EQ(attempts, 1);
  rex::render::Pipeline* p = cache.Find(8, working);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cache.Find(8, working), p);
  EXPECT_EQ(attempts, 2);
  // The failed attempt counts too: one for key 7, one for key 8.
  EXPECT_EQ(cache.created(), 2u);
  cache.Clear();
  // Clearing forgets failures as well, so key 7 is built anew and now succeeds.
  EXPECT_NE(cache.Find(7, working), nullptr);
}

}  // namespace
}  // namespace tb::native
