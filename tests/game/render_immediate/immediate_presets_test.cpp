/*
 * Runs the render-state presets and compares everything they send to the device with an expected
 * list, so a missing, extra or reordered state fails. The helpers build that list from named
 * pieces, and Join puts them in sequence. Some presets write device memory directly, and for those
 * the tests seed the words first and read them back. The model test also follows a flag that one
 * preset raises, the textured preset obeys and a second preset drops.
 */
#include "game/render_front/front_bench.h"
#include "image_constants.h"

namespace {

using tb::test::FrontBench;
namespace front = tb::front;
namespace slots = tb::slots;

// Values are printed in decimal, so the address 0x63000000 shows up in a failure as 1660944384.
std::string S(const char* name, uint32_t v) { return std::string(name) + "=" + std::to_string(v); }

class ImmediatePresetsTest : public FrontBench {
 protected:
  void SetUp() override {
    FrontBench::SetUp();
    WatchDevice();
  }
  std::vector<std::string> States(uint32_t cull, uint32_t dest) {
    return {S("cull", cull), S("src", 6),    S("dest", dest),
            S("blend", 1),   S("atest", 0), S("zwrite", 0)};
  }
  // The log has world before view, while the presets take view before world. The projection slot
  // is the same constant matrix in each expected list.
  std::vector<std::string> Slots(uint32_t world, uint32_t view) {
    return {S("world", world), S("view", view), S("proj", tb::kConst62EB0)};
  }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(ImmediatePresetsTest, FlagsSelectCullingAndAdditiveBlending) {
  struct Case {
    // Bit 0 selects cull mode 2 and bit 1 destination factor 1, independently, so 3 gives both.
    // Bit 2 changes nothing here: 4 gives the same states as 0.
    uint32_t flags, cull, dest;
  } cases[] = {{0, 0, 7}, {1, 2, 7}, {2, 0, 1}, {3, 2, 1}, {4, 0, 7}};
  for (const auto& c : cases) {
    log.clear();
    Call(slots::ApplyImmediateRenderStates, {c.flags});
    EXPECT_EQ(log, States(c.cull, c.dest)) << c.flags;
  }
}

TEST_F(ImmediatePresetsTest, MatrixSlotsFallBackToScreenOrCamera) {
  constexpr uint32_t kView = 0x63000000, kWorld = 0x63000100;
  const uint32_t screen = front::kScreenPixelMatrix, none = tb::kConst62EB0;
  // A missing world falls back on the screen matrix when the view is missing too, and on the
  // camera when a view is given. A missing view becomes the constant matrix, even if a world is
  // given.
  struct Case {
    uint32_t view, world, want_world, want_view;
    size_t camera_calls;
  } cases[] = {{0, 0, screen, none, 0},
               {kView, 0, kCamera, kView, 1},
               {kView, kWorld, kWorld, kView, 0},
               {0, kWorld, kWorld, none, 0}};
  for (const auto& c : cases) {
    log.clear();
    // Clearing the log does not reset the camera count, so each case checks the difference.
    const size_t before = CameraCalls();
    Call(slots::ApplyFlatDrawStates, {c.view, c.world, 1});
    EXPECT_EQ(log, Join({{S("stride", 24)}, States(2, 7), {S("vs#", 4), S("ps#", 0)},
                         Slots(c.want_world, c.want_view)}));
    EXPECT_EQ(CameraCalls() - before, c.camera_calls);
  }
}

TEST_F(ImmediatePresetsTest, NoUvPresetSetsStride16Last) {
  // A 24-byte vertex has its two texture coordinates at 16 and 20, so dropping them leaves a
  // stride of 16.
  Call(slots::ApplyFlatDrawStatesNoUv, {0, 0});
  EXPECT_EQ(log, Join({States(0, 7), {S("vs#", 4), S("ps#", 0)},
                       Slots(front::kScreenPixelMatrix, tb::kConst62EB0),
                       {S("stride", 16)}}));
  log.clear();
  Call(slots::ApplyFlatDrawStatesNoUv, {0x63000000, 0x63000100});
  // The last four entries are the three matrix slots and the stride; stopping one short of the end
  // leaves the stride out.
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end() - 1), Slots(0x63000100, 0x63000000));
}

TEST_F(ImmediatePresetsTest, TexturedPresetsWriteSamplerFieldsInPlace) {
  constexpr uint32_t kTexture = 0x64000000;
  const uint32_t fetch0 = kDevice + 0x480, fetch3 = kDevice + 0x48C;
  struct Case {
    bool textured;  // ApplyTexturedDrawStates, else ApplyTextureAndShaders
    uint32_t filter, address, mip_field, address_field;
    uint32_t view, world;  // 0, 0: the screen slots
  };
  // Only the anisotropic filter (4) takes the linear mip filter; 6 keeps its own.
  const Case cases[] = {{true, 4, 10, 1, 2, 0, 0},
                        {false, 4, 10, 0, 2, 0, 0},
                        {true, 2, 1, 2, 1, 0x63000000, 0x63000100},
                        {false, 2, 3, 2, 3, 0x63000000, 0x63000100},
                        {true, 6, 1, 2, 1, 0, 0}};
  for (const auto& c : cases) {
    // The seeds are opposites on purpose. All ones in the first word expose a stray cleared bit,
    // and zeros in the other expose a stray set bit. The third seed shows that the preset adds its
    // bit to the mask and keeps those already there.
    WriteU32(fetch0, 0xFFFFFFFF);
    WriteU32(fetch3, 0x00000000);
    WriteU64(kDevice + 0x18, 0x1);
    log.clear();
    if (c.textured)
      Call(slots::ApplyTexturedDrawStates, {kTexture, c.view, c.world, c.filter, c.address, 2});
    else
      Call(slots::ApplyTextureAndShaders, {kTexture, c.view, c.world, c.filter, c.address});
    EXPECT_EQ((ReadU32(fetch3) >> 23) & 3, c.mip_field);
    EXPECT_EQ(ReadU32(fetch3) & ~(3u << 23), 0u);
    // Each address field is three bits wide, so address 10 is stored as 10 & 7 = 2, in both fields
    // alike.
    EXPECT_EQ((ReadU32(fetch0) >> 10) & 7, c.address_field);
    EXPECT_EQ((ReadU32(fetch0) >> 13) & 7, c.address_field);
    EXPECT_EQ(ReadU32(fetch0) | (63u << 10), 0xFFFFFFFF);
    EXPECT_EQ(ReadU64(kDevice + 0x18), 0x80000001ull);
    const auto sampler = std::vector<std::string>{S("tex", kTexture), S("stage", 0),
                                                  S("mag", c.filter), S("min", c.filter)};
    const auto shaders = std::vector<std::string>{S("vs#", 6), S("ps#", 3)};
    // Testing the view alone is enough because each case sets both matrices or neither.
    const auto slots_ = c.view ? Slots(c.world, c.view) : Slots(front::kScreenPixelMatrix, tb::kConst62EB0);
    // The two presets differ in order and blending: the textured one sets the stride first and,
    // with flags 2, blends additively, while the other sets it last and uses destination factor 7.
    if (c.textured)
      EXPECT_EQ(log, Join({{S("stride", 24)}, sampler, States(0, 1), shaders, slots_}));
    else
      EXPECT_EQ(log, Join({sampler, States(0, 7), shaders, slots_, {S("stride", 24)}}));
  }
}

TEST_F(ImmediatePresetsTest, ModelBracketRaisesTexturedWorldAndSwitchesC7) {
  constexpr uint32_t kWorld = 0x63000100, kView = 0x63000000;
  const float c7_on[4] = {1.5f, 2.5f, 3.5f, 0.0f}, c7_off[4] = {7.0f, 8.0f, 9.0f, 10.0f};
  // Only three words are written for the first set, since its fourth component is expected to be 0
  // without a source in memory. The second set is read from four words.
  for (unsigned i = 0; i < 3; ++i) WriteF32(0x82420254 + 4 * i, c7_on[i]);
  for (unsigned i = 0; i < 4; ++i) WriteF32(0x8242028C + 4 * i, c7_off[i]);
  WriteF32(0x82420288, 0.25f);
  WriteU32(front::kDepthOffsetBias, 0x3A800000);
  for (unsigned i = 0; i < 16; ++i) WriteF32(kWorld + 4 * i, float(i));
  WriteU32(kDevice + 0x800, 0x5A5A5A5A);  // the constant after c7

  Call(slots::ApplyModelRenderStatesA, {0});
  EXPECT_EQ(log, (std::vector<std::string>{S("bias", 0x3A800000)}));
  EXPECT_EQ(ReadFloats(kDevice + 0x7F0, 4), std::vector<float>(c7_on, c7_on + 4));
  EXPECT_EQ(ReadU32(kDevice + 0x800), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU8(front::kDepthOffsetActive), 1);
  EXPECT_EQ(ReadU64(kDevice), 0x4000000000000000ull);

  log.clear();
  Call(slots::ApplyTexturedDrawStates, {0x64000000, kView, kWorld, 2, 1, 0});
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            Slots(front::kDepthOffsetWorldMatrix, kView));
  // Offset 56 is element 14, the z translation: 14 + 0.25 = 14.25. Only a copy is raised, so the
  // caller's matrix still holds 14 and can be used again after the bracket.
  EXPECT_EQ(ReadF32(front::kDepthOffsetWorldMatrix + 56), 14.25f);
  EXPECT_EQ(ReadF32(front::kDepthOffsetWorldMatrix + 52), 13.0f);
  EXPECT_EQ(ReadF32(kWorld + 56), 14.0f);
  EXPECT_EQ(CameraCalls(), 0u);

  // Cleared so that the second preset has to raise the bit itself and cannot pass on the one left
  // by the first.
  WriteU64(kDevice, 0);
  log.clear();
  Call(slots::ApplyModelRenderStatesB);
  EXPECT_EQ(log, (std::vector<std::string>{S("bias", 0)}));
  EXPECT_EQ(ReadFloats(kDevice + 0x7F0, 4), std::vector<float>(c7_off, c7_off + 4));
  EXPECT_EQ(ReadU32(kDevice + 0x800), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU8(front::kDepthOffsetActive), 0);
  EXPECT_EQ(ReadU64(kDevice), 0x4000000000000000ull);

  log.clear();
  Call(slots::ApplyTexturedDrawStates, {0x64000000, kView, kWorld, 2, 1, 0});
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), Slots(kWorld, kView));
}

TEST_F(ImmediatePresetsTest, AdditivePresetSetsOnlyTheBlendFactors) {
  Call(slots::AdditiveBlendPreset);
  // Blend enable, culling and depth writes are left as they were, so additive drawing depends on
  // blending having been switched on before.
  EXPECT_EQ(log, (std::vector<std::string>{S("src", 6), S("dest", 1)}));
}

}  // namespace
