// Material and texture state of draw lists, and morph-target streams.
#include <array>
#include <bit>
#include <cmath>

#include "game/scene/model_draw_bench.h"

namespace {

using rex::PPCContext;
using tb::test::DrawListImage;
using tb::test::Words;
namespace slots = tb::slots;
namespace scene = tb::scene;

class MaterialsTest : public tb::test::ModelDrawBench {
 protected:
  static constexpr uint32_t kBlocks = 0x82E20000;   // sampler-block table
  static constexpr uint32_t kTextures = 0x82E21000; // texture-record table
  static constexpr uint32_t kRecords = 0x82E22000;  // texture records, 64 bytes each

  void SetUp() override {
    ModelDrawBench::SetUp();
    // Block 2: sampler state A := 7, B := 8.
    WriteU32(kBlocks + 8, 0x82E20100);
    WriteU32(0x82E20100, 0x82E20200), WriteU32(0x82E20104, 2);
    WriteU32(0x82E20200, kSamplerStateA), WriteU32(0x82E20204, 7);
    WriteU32(0x82E20208, kSamplerStateB), WriteU32(0x82E2020C, 8);
    WriteU32(kList + 4, kBlocks);
    WriteU32(kContext + scene::kCtxTextureRecords, kTextures);
    WriteU32(scene::kMissingTexture, 0x3155);
  }
  // Texture record i of a kind, with its texture (or frame table).
  void Record(uint32_t i, uint32_t kind, uint32_t texture) {
    WriteU32(kTextures + 4 * i, kRecords + 64 * i);
    WriteU32(kRecords + 64 * i + 28, kind);
    WriteU32(kRecords + 64 * i + 52, texture);
  }
  std::vector<uint64_t> Textures() const {
    std::vector<uint64_t> out;
    for (const auto& c : Calls("SetTexture")) out.push_back(c.r[2]);
    return out;
  }
};

TEST_F(MaterialsTest, SamplerBlocksApplyOncePerSamplerUntilAStateChanges) {
  DrawListImage l(kCommands);
  const auto block = [](uint16_t b, uint16_t s) { auto o = Words({0}); tb::test::PutU16(o, 0, b), tb::test::PutU16(o, 2, s); return o; };
  l.Add(15, block(2, 3));
  l.Add(15, block(2, 3));  // cached: nothing
  l.Add(14, [] { auto o = Words({0x4, 9, 0}); tb::test::PutU16(o, 8, 3); return o; }());
  l.Add(15, block(2, 3));  // the state command emptied the cache word
  l.Add(29);
  Draw(l);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SamplerStateA", "SamplerStateB", "SamplerStateB",
                                                   "SamplerStateA", "SamplerStateB"}));
  const auto b = Calls("SamplerStateB");
  EXPECT_EQ(std::vector<uint64_t>(b[1].r, b[1].r + 3), (std::vector<uint64_t>{kDevice, 3, 9}));
  EXPECT_EQ(ReadU32(kContext + scene::kCtxSamplerCache + 12), 2u);

  // Sampler 20 is past the cache: its block applies every time, whatever
  // the word after the cache holds.
  WriteU32(kContext + scene::kCtxTextureRecords, 2);
  DrawListImage past(kCommands);
  past.Add(15, block(2, 20));
  past.Add(15, block(2, 20));
  past.Add(29);
  ClearCalls();
  Draw(past);
  EXPECT_EQ(Calls("SamplerStateA").size(), 2u);
  EXPECT_EQ(ReadU32(kContext + scene::kCtxTextureRecords), 2u);
}

TEST_F(MaterialsTest, TableTexturesByKindAndFrame) {
  Record(0, 0, 0x7E00);
  Record(1, 6, 0x7E01);  // kind 6 gives none
  const uint32_t frames = 0x82E23000;
  WriteU32(frames, 0x7F00), WriteU32(frames + 4, 0x7F01), WriteU32(frames + 8, 0x7F02);
  Record(2, 4, frames);
  // The frame record: its word +12 points at one frame byte per sampler.
  WriteU32(kBlock + 0x80 + 12, 0x82E23100);
  WriteU8(0x82E23100 + 5, 2);
  DrawListImage l(kCommands);
  const auto op = [&](uint8_t code, uint32_t index, uint32_t frame_record, uint16_t s) {
    auto o = Words({index, frame_record, 0});
    tb::test::PutU16(o, 8, s);
    l.Add(code, o);
  };
  op(53, 0, 0, 1);
  op(44, 1, 0, 1);
  op(44, 2, 0, 4);
  op(44, 2, 0x80, 5);
  l.Add(29);
  Draw(l);
  EXPECT_EQ(Textures(), (std::vector<uint64_t>{0x7E00, 0x3155, 0x7F00, 0x7F02}));
  EXPECT_EQ(Calls("SetTexture")[3].r[1], 5u);
  EXPECT_EQ(Calls("SetTexture")[3].r[3], uint64_t{1} << (63 - 37));
}

// Ops 3 and 6 upload the floats that follow their own words: one register each.
TEST_F(MaterialsTest, ConstantCommandsUploadTheFloatsTheyCarry) {
  const auto constants = [](uint16_t first, std::array<float, 4> v) {
    return Words({0, uint32_t{first} << 16 | 1u, std::bit_cast<uint32_t>(v[0]), std::bit_cast<uint32_t>(v[1]),
                  std::bit_cast<uint32_t>(v[2]), std::bit_cast<uint32_t>(v[3])});
  };
  DrawListImage l(kCommands);
  l.Add(3, constants(5, {1, 2, 3, 4}));
  l.Add(6, constants(7, {5, 6, 7, 8}));
  l.Add(29);
  ClearCalls();
  Draw(l);
  const auto vertex = Calls("SetVertexShaderConstantFN"), pixel = Calls("SetPixelShaderConstantFN");
  ASSERT_EQ(vertex.size(), 1u);
  ASSERT_EQ(pixel.size(), 1u);
  EXPECT_EQ(vertex[0].r[1], 5u);
  EXPECT_EQ(vertex[0].data, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(pixel[0].r[1], 7u);
  EXPECT_EQ(pixel[0].data, (std::vector<float>{5, 6, 7, 8}));
}

// Constant commands that take their floats from the instance or from the
// block each read their own place and reach their own registers; a pixel
// shader cleared and a declaration alone reach their own calls.
TEST_F(MaterialsTest, EachConstantCommandReadsItsOwnPlace) {
  constexpr uint32_t kAt = 0x80;
  for (uint32_t i = 0; i < 4; ++i) {
    WriteF32(kInstance + kAt + 4 * i, 10.0f + i);
    WriteF32(kBlock + kAt + 4 * i, 20.0f + i);
  }
  const auto from = [](uint32_t at, uint16_t first) { return Words({at, uint32_t{first} << 16 | 1u}); };
  DrawListImage l(kCommands);
  l.Add(4, from(kAt, 5));
  l.Add(5, from(kAt, 6));
  l.Add(7, from(kAt, 7));
  l.Add(8, from(kAt, 8));
  l.Add(42, Words({0x5A5A5A5A, 0}));
  l.Add(51, Words({0x82E30000, 0x82E30100}));
  l.Add(29);
  ClearCalls();
  Draw(l);
  const auto vertex = Calls("SetVertexShaderConstantFN"), pixel = Calls("SetPixelShaderConstantFN");
  ASSERT_EQ(vertex.size(), 2u);
  ASSERT_EQ(pixel.size(), 2u);
  EXPECT_EQ(vertex[0].r[1], 5u);
  EXPECT_EQ(vertex[0].data, (std::vector<float>{10, 11, 12, 13})) << "from the instance";
  EXPECT_EQ(vertex[1].r[1], 6u);
  EXPECT_EQ(vertex[1].data, (std::vector<float>{20, 21, 22, 23})) << "from the block";
  EXPECT_EQ(pixel[0].r[1], 7u);
  EXPECT_EQ(pixel[0].data, (std::vector<float>{10, 11, 12, 13})) << "from the instance";
  EXPECT_EQ(pixel[1].r[1], 8u);
  EXPECT_EQ(pixel[1].data, (std::vector<float>{20, 21, 22, 23})) << "from the block";
  const auto shaders = Calls("SetPixelShader");
  ASSERT_EQ(shaders.size(), 1u);
  EXPECT_EQ(shaders[0].r[1], 0u) << "cleared, whatever the command carries";
  const auto declarations = Calls("SetVertexDeclaration");
  ASSERT_EQ(declarations.size(), 1u);
  EXPECT_EQ(declarations[0].r[1], 0x82E30000u);
  EXPECT_TRUE(Calls("SetVertexShader").empty()) << "a declaration alone";
}

TEST_F(MaterialsTest, MaterialPassSetsBlendShadersConstantsAndStages) {
  const uint32_t material = 0x82E24000, pass = 0x82E24100, shader = 0x82E24200, stage = 0x82E24300;
  WriteU32(material + 36, pass - 16);  // pass 1 is the one asked for
  WriteU32(pass, shader), WriteU32(pass + 4, stage), WriteU32(pass + 12, 0x5EE5);
  WriteU32(shader, 2), WriteU32(shader + 12, 0x9150);
  const uint32_t constants = 0x82E24400, stages = 0x82E24500;
  WriteU32(stage, constants), WriteU32(stage + 4, stages), WriteU16(stage + 8, 1), WriteU16(stage + 10, 2);
  for (int i = 0; i < 4; ++i) WriteF32(constants + 4 * i, float(i + 1));
  WriteU32(constants + 16, 6);
  Record(3, 6, 0);
  WriteU32(stages, 3);  // a record that gives no texture
  WriteU32(stages + 12, 0x1B1A5), WriteU8(stages + 26, 0xF), WriteU8(stages + 27, 2), WriteU8(stages + 28, 1);
  WriteU8(stages + 30, 4), WriteU8(stages + 31, 7), WriteU8(stages + 32, 16);
  WriteU32(stages + 36, 0xFFFF);  // dynamic, with no callback
  Call(slots::ApplyMaterial, {material, kDevice, kTextures, 1});
  const std::vector<std::string> stage_calls = {"SetTexture", "MaxMipLevel", "MinFilter", "MagFilter",
                                                "MipMapLodBias", "MaxAnisotropy"};
  std::vector<std::string> expected = {"AlphaTestEnable", "SetPixelShader"};
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), stage_calls.begin(), stage_calls.end());
  expected.push_back("SetVertexShader");
  EXPECT_EQ(CallNames(), expected);  // blend mode 2 changes only the alpha test
  EXPECT_EQ(Textures(), (std::vector<uint64_t>{0x3155, 0}));
  EXPECT_EQ(Calls("MipMapLodBias")[0].r[2], 0x1B1A5u);
  EXPECT_EQ(Calls("MaxAnisotropy")[0].r[2], 16u);
  EXPECT_EQ(Calls("SetVertexShader")[0].r[1], 0x5EE5u);
  EXPECT_EQ(ReadFloats(kDevice + scene::kDevicePixelConstants + 16 * 6, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ReadU64(kDevice + scene::kDevicePixelPending), uint64_t{1} << 62);
  // Sampler 0's fetch constant: address modes in word 0, the mip field in word 3.
  EXPECT_EQ(ReadU32(kDevice + scene::kDeviceFetchConstants), (7u << 10) | (2u << 13) | (1u << 16));
  EXPECT_EQ(ReadU32(kDevice + scene::kDeviceFetchConstants + 12), 3u << 23);
  EXPECT_EQ(ReadU64(kDevice + scene::kDeviceFetchPending), (uint64_t{1} << 31) | (uint64_t{1} << 30));
}

TEST_F(MaterialsTest, BlendModes) {
  const struct {
    uint32_t mode;
    std::vector<std::string> calls;
  } cases[] = {{1, {"BlendOp", "SrcBlend", "DestBlend", "AlphaTestEnable"}},
               {3, {"BlendOp", "SrcBlend", "DestBlend", "AlphaTestEnable"}},
               {0, {"AlphaTestEnable"}},
               {4, {}}};
  for (const auto& c : cases) {
    WriteU32(0x82E25000, c.mode);
    ClearCalls();
    Call(slots::ApplyBlendMode, {0x82E25000, kDevice});
    EXPECT_EQ(CallNames(), c.calls) << c.mode;
    if (c.mode == 1 || c.mode == 3) {
      EXPECT_EQ(Calls("DestBlend")[0].r[1], c.mode == 1 ? 7u : 1u);
    }
  }
}

TEST_F(MaterialsTest, TextureSetsBindDynamicAndTableTextures) {
  const uint32_t dynamic = 0x82E26000;
  WriteU32(kContext + scene::kCtxDynamicTextures, dynamic);
  WriteU32(dynamic + 4, 0xD1);
  Record(0, 0, 0x7E00);
  // Block 3 read by position: nine values.
  WriteU32(kBlocks + 12, 0x82E26100);
  WriteU32(0x82E26100, 0x82E26200);
  for (uint32_t k = 0; k < 9; ++k) WriteU32(0x82E26200 + 8 * k + 4, 0x10 + k);
  DrawListImage l(kCommands);
  std::vector<uint8_t> o = Words({0, 0, 1, 0, 0, 0});
  tb::test::PutU16(o, 4, 1), tb::test::PutU16(o, 6, 1);                    // lengths: second 1, first 1
  tb::test::PutU32(o, 8, 1), tb::test::PutU16(o, 12, 2), tb::test::PutU16(o, 14, 2);   // first: dynamic 1, s2, b2
  tb::test::PutU32(o, 16, 0), tb::test::PutU16(o, 20, 4), tb::test::PutU16(o, 22, 3);  // second: record 0, s4, b3
  l.Add(45, o);
  l.Add(29);
  Draw(l);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SamplerStateA", "SamplerStateB", "SetTexture", "MaxMipLevel",
                                                   "MinFilter", "MagFilter", "MipMapLodBias", "MaxAnisotropy",
                                                   "SetTexture"}));
  EXPECT_EQ(Textures(), (std::vector<uint64_t>{0xD1, 0x7E00}));
  EXPECT_EQ(Calls("MinFilter")[0].r[2], 0x14u);
  EXPECT_EQ(ReadU32(kDevice + scene::kDeviceFetchConstants + 24 * 4), (0x10u & 7) << 10 | (0x11u & 7) << 13 | (0x12u & 7) << 16);
  EXPECT_EQ(ReadU32(kDevice + scene::kDeviceFetchConstants + 24 * 4 + 12), (0x15u & 3) << 23);
}

TEST_F(MaterialsTest, DefaultTexturesAreMadeOnce) {
  WriteU32(scene::kMissingTexture, 0);
  uint32_t next = 0x83700000;
  Double(slots::D3DDevice_CreateTexture, [&](PPCContext& c, uint8_t*) { c.r3.u64 = next += 0x100; });
  Double(slots::D3DTexture_LockRect, [&](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r5.u32, 256), rex::Store32(b, c.r5.u32 + 4, c.r3.u32 + 0x1000);
  });
  std::vector<uint32_t> tiled;
  Double(slots::XGTileSurface, [&](PPCContext& c, uint8_t* b) { tiled.push_back(rex::Load32(b, c.r6.u32 + 60)); });
  auto& unlock = Double(slots::D3DTexture_UnlockRect);
  Call(slots::CreateDefaultTextures);
  EXPECT_EQ(ReadU32(scene::kMissingTexture), 0x83700100u);
  EXPECT_EQ(ReadU32(scene::kClearTexture), 0x83700200u);
  EXPECT_EQ(ReadU32(scene::kWhiteTexture), 0x83700300u);
  EXPECT_EQ(tiled, (std::vector<uint32_t>{0xFFFF00FF, 0}));
  EXPECT_EQ(ReadU32(0x83701300), 0xFFFFFFFFu) << "the white texture's first texel";
  EXPECT_EQ(ReadU32(0x83701300 + 256 * 4 - 4), 0xFFFFFFFFu);
  EXPECT_EQ(unlock.count(), 3u);
  Call(slots::CreateDefaultTextures);
  EXPECT_EQ(unlock.count(), 3u);
  WriteU32(0x82E27000, 0);
  Call(slots::SceneGlobalGetC, {0x82E27000});
  EXPECT_EQ(ReadU32(0x82E27000), 0x83700300u);
}

class MorphTest : public MaterialsTest {
 protected:
  static constexpr uint32_t kMaps = 0x82E28000, kStreamRecords = 0x82E28100, kWeights = 0x400;
  // A morph block of `streams` streams, k slots and the given weights;
  // target i uses record i + 1 (stride 10 + i), stream s's own record is s.
  DrawListImage Block(uint8_t op, uint16_t streams, uint16_t k, const std::vector<float>& weights) {
    const uint16_t n = static_cast<uint16_t>(weights.size());
    for (uint32_t i = 0; i < 200; ++i) {
      WriteU8(kMaps + i, uint8_t(i + 1));                      // target map
      WriteU32(kStreamRecords + 16 * i, 10 + i);
      WriteU32(kStreamRecords + 16 * i + 4, 0xB00 + i);
    }
    for (uint32_t s = 0; s < streams; ++s) WriteU8(kMaps + 0x200 + s, uint8_t(s));  // stream map
    for (uint32_t j = 0; j < 8; ++j) WriteU8(kMaps + 0x300 + j, uint8_t(j));       // slot map
    for (uint32_t i = 0; i < n; ++i) WriteF32(kBlock + kWeights + 4 * i, weights[i]);
    WriteF32(kBlock + kWeights + 4 * n, 99.0f);  // past the array
    std::vector<uint8_t> o = Words({kMaps, kStreamRecords, kMaps + 0x200, kMaps + 0x300, kWeights, 0, 0, 0x83AA, 0x83BB});
    tb::test::PutU16(o, 20, streams), tb::test::PutU16(o, 22, k), tb::test::PutU16(o, 24, n), tb::test::PutU16(o, 26, 40);
    DrawListImage l(kCommands);
    l.Add(op, o);
    l.Add(29);
    return l;
  }
  std::vector<uint64_t> Strides() const {
    std::vector<uint64_t> out;
    for (const auto& c : Calls("SetStreamSource")) out.push_back(c.r[4]);
    return out;
  }
};

TEST_F(MorphTest, LargestWeightsTakeTheSlots) {
  Draw(Block(11, 3, 2, {-0.9f, 0.5f, 0.9f}));
  // Slots 0 and 1 take targets 0 and 2 (records 1 and 3); streams 0 and 1
  // feed from them, stream 2 (no slot of its id) from its own record 2.
  EXPECT_EQ(Strides(), (std::vector<uint64_t>{11, 13, 12}));
  // Each from its buffer's first byte; streams 0 to 2 share the fetch
  // constants' lowest bit.
  const auto s = Calls("SetStreamSource");
  ASSERT_EQ(s.size(), 3u);
  const uint64_t buffers[3] = {0xB01, 0xB03, 0xB02}, strides[3] = {11, 13, 12};
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::vector<uint64_t>(s[i].r, s[i].r + 6),
              (std::vector<uint64_t>{kDevice, i, buffers[i], 0, strides[i], 1}))
        << i;
  const auto up = Calls("SetVertexShaderConstantFN");
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].r[1], 40u);
  EXPECT_EQ(up[0].r[3], 1u);
  EXPECT_EQ(std::vector<float>(up[0].data.begin(), up[0].data.begin() + 2), (std::vector<float>{-0.9f, 0.9f}));
}

TEST_F(MorphTest, SlotCountsAndTheirRegisters) {
  const struct {
    uint16_t k;
    std::vector<float> weights;
    uint64_t registers;
    std::vector<float> uploaded;
  } cases[] = {
      {3, {0.1f, 0.2f, 0.3f}, 1, {0.1f, 0.2f, 0.3f, 0}},             // k = n: no sorting
      {0, {0.1f, 0.2f}, 1, {0.2f, 0.1f, 0, 0}},                      // one register all the same
      {5, {1, 2, 3, 4, 5, 6}, 2, {6, 5, 4, 3, 2, 1, 0, 0}},  // the sort orders all six
      {4, {0.5f, 0.25f}, 1, {0.5f, 0.25f, 0, 0}},                    // slots past the targets weigh 0
  };
  for (const auto& c : cases) {
    ClearCalls();
    Draw(Block(11, 1, c.k, c.weights));
    const auto up = Calls("SetVertexShaderConstantFN");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].r[3], c.registers) << c.k;
    EXPECT_EQ(up[0].data, c.uploaded) << c.k;
  }
}

TEST_F(MorphTest, ShaderVariantAndStreamObjects) {
  Draw(Block(47, 1, 1, {1.0f}));
  EXPECT_EQ(Calls("SetVertexDeclaration")[0].r[1], 0x83AAu);
  EXPECT_EQ(Calls("SetVertexShader")[0].r[1], 0x83BBu);
  // Opcode 55: record numbers pick stream objects; a 0 object is skipped.
  const uint32_t objects = 0x82E29000;
  WriteU32(kBlock + 48, objects);
  WriteU32(objects + 4, 0x82E29100), WriteU32(0x82E29100 + 32, 0xB7), WriteU32(0x82E29100 + 44, 77);
  ClearCalls();
  auto l = Block(55, 2, 1, {0.0f, 1.0f});
  for (uint32_t r = 0; r < 4; ++r) WriteU32(kStreamRecords + 4 * r, r == 3 ? 1 : 0);  // record 3 -> object 1
  Draw(l);
  // Stream 0 takes target 1 (record 2 -> object 0, which is 0); stream 1
  // keeps its own record 1 -> object 0 too: nothing is bound.
  EXPECT_TRUE(Calls("SetStreamSource").empty());
  WriteU8(kMaps + 1, 3);  // target 1 now uses record 3 -> object 1
  Draw(l);
  EXPECT_EQ(Strides(), (std::vector<uint64_t>{77}));
  const auto s = Calls("SetStreamSource")[0];
  EXPECT_EQ(std::vector<uint64_t>(s.r, s.r + 6), (std::vector<uint64_t>{kDevice, 0, 0xB7, 0, 77, 1}));
}

TEST_F(MorphTest, MoreTargetsThanTheChoiceHoldsAreCut) {
  std::vector<float> weights(200, 0.0f);
  weights[150] = 5.0f;  // beyond the 128 that are looked at
  weights[7] = 1.0f;
  EXPECT_FALSE(Draw(Block(11, 1, 1, weights)).stopped);
  EXPECT_EQ(Calls("SetVertexShaderConstantFN")[0].data[0], 1.0f);
}

}  // namespace
