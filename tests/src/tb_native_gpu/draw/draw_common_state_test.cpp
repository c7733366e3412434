// Per-draw state on the null back end: constants, the per-draw block and the
// bindings, from a guest device block built in the test.
#include "tb_native_gpu/draw/draw_common_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

#include "rex/render/null.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/descriptor_versions.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

constexpr uint32_t kDevice = 0x40000000;

class DrawCommonStateTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    saved_half_ = cfg::half_pixel;
    null_options_.fail_sampler = [this](const rex::render::SamplerDesc&) { return samplers_fail_; };
    ASSERT_TRUE(EnsureDevice(state()));
    state().base = base();
    recorder_.Clear();
  }
  void TearDown() override {
    cfg::half_pixel = saved_half_;
    NativeFixture::TearDown();
  }
  float f(uint32_t word) { return std::bit_cast<float>(word); }
  bool saved_half_ = false;
  bool samplers_fail_ = false;
};

TEST_F(DrawCommonStateTest, ConstantsAreSwappedAndSharedWithinTheSlot) {
  WriteU32(kDevice + tb::d3d::kVertexConstants, 0x3F800000);
  const int64_t a = UploadConstants(state(), base(), kDevice + tb::d3d::kVertexConstants, 64);
  ASSERT_GE(a, 0);
  float first;
  std::memcpy(&first, state().upload->constant_mapped + state().frame.slot * kConstantRegionSize + a, 4);
  EXPECT_EQ(first, 1.0f);
  EXPECT_EQ(UploadConstants(state(), base(), kDevice + tb::d3d::kVertexConstants, 64), a);  // same bytes
  WriteU32(kDevice + tb::d3d::kVertexConstants + 4, 1);
  const int64_t b = UploadConstants(state(), base(), kDevice + tb::d3d::kVertexConstants, 64);
  EXPECT_NE(b, a);
  EXPECT_EQ(b % 256, 0);
  EXPECT_EQ(UploadConstants(state(), base(), 0xDFFFFFF0, 64), -1);
  // A block that ends where its window ends is whole.
  EXPECT_GE(UploadConstants(state(), base(), 0xE0000000 - 64, 64), 0);
  EXPECT_GE(UploadConstants(state(), base(), 0xFFFFFFC0, 64), 0);
  EXPECT_EQ(UploadConstants(state(), base(), 0xFFFFFFC4, 64), -1);
}

TEST_F(DrawCommonStateTest, DrawBlocksAreSharedByContentAndApartFromGuestConstants) {
  std::array<uint32_t, 128> words{};
  words[0] = 7;
  const int64_t a = StageDrawBlock(state(), words);
  ASSERT_GE(a, 0);
  EXPECT_EQ(StageDrawBlock(state(), words), a);
  words[127] = 1;
  const int64_t b = StageDrawBlock(state(), words);
  ASSERT_GE(b, 0);
  EXPECT_NE(b, a);
  auto word_at = [&](int64_t at, uint32_t i) {
    uint32_t v;
    std::memcpy(&v, state().upload->constant_mapped + state().frame.slot * kConstantRegionSize + at + 4 * i, 4);
    return v;
  };
  EXPECT_EQ(word_at(a, 0), 7u);
  EXPECT_EQ(word_at(a, 127), 0u);
  EXPECT_EQ(word_at(b, 127), 1u);
  // Guest constants whose unswapped bytes match a block are swapped, not the block.
  words[127] = 0;
  for (uint32_t i = 0; i < 128; ++i) WriteU32(kDevice + tb::d3d::kVertexConstants + 4 * i, __builtin_bswap32(words[i]));
  const int64_t guest = UploadConstants(state(), base(), kDevice + tb::d3d::kVertexConstants, kDrawBlockBytes);
  ASSERT_GE(guest, 0);
  EXPECT_NE(guest, a);
  EXPECT_EQ(word_at(guest, 0), 0x07000000u);
}

TEST_F(DrawCommonStateTest, BlockWords) {
  WriteU32(kDevice + 10112, 0xABCD1234);
  WriteU32(kDevice + 10128, 0x00005678);
  auto& r = state().draw->pipeline.render_state;
  r.bytes[12] = 1;
  r.bytes[13] = 4;  // greater
  const float reference = 128.0f;
  std::memcpy(&r.bytes[16], &reference, 4);
  state().draw->pipeline.packed_normals = true;
  cfg::half_pixel = false;
  auto w = DrawBlock(state(), base(), kDevice);
  EXPECT_EQ(w[64], 0x56781234u);
  EXPECT_FLOAT_EQ(f(w[68]), 128.0f / 255.0f + 0.001953125f);
  EXPECT_EQ(w[69], 3u);
  // Positions in pixels without the viewport transform.
  EXPECT_FLOAT_EQ(f(w[72]), 0.0015625f);
  EXPECT_FLOAT_EQ(f(w[73]), -0.0027777778f);
  EXPECT_FLOAT_EQ(f(w[74]), -1.0f);
  EXPECT_FLOAT_EQ(f(w[75]), 1.0f);
  cfg::half_pixel = true;
  WriteU32(kDevice + 10572, 1);
  w = DrawBlock(state(), base(), kDevice);
  EXPECT_FLOAT_EQ(f(w[72]), 1.0f);
  EXPECT_FLOAT_EQ(f(w[74]), 0.00078125f);
  EXPECT_FLOAT_EQ(f(w[75]), -0.0013888889f);
  WriteU32(kDevice + 10688, 1);  // the other pixel-centre convention: no shift
  EXPECT_EQ(f(DrawBlock(state(), base(), kDevice)[74]), 0.0f);
  r.bytes[13] = 3;  // less-equal: no threshold
  EXPECT_EQ(f(DrawBlock(state(), base(), kDevice)[68]), 0.0f);
}

TEST_F(DrawCommonStateTest, BindsOncePerListAndPushesThreeOffsets) {
  SetCommonState(state(), base(), kDevice, 256, 256);
  SetCommonState(state(), base(), kDevice, 256, 256);
  EXPECT_EQ(recorder_.Count("SetGraphicsPipelineLayout"), 1u);
  // The texture table twice and the constants; the draw's own set is pushed,
  // once for the two draws of the same textures.
  EXPECT_EQ(recorder_.Count("SetGraphicsDescriptorSet"), 3u);
  EXPECT_EQ(recorder_.Count("PushGraphicsDescriptors 0 "), 1u);
  EXPECT_EQ(recorder_.Count("SetViewports 1"), 2u);
  EXPECT_EQ(recorder_.Count("SetScissors 1"), 2u);
  EXPECT_EQ(recorder_.Count("SetGraphicsPushConstants 0 12"), 2u);
}

// The device viewport in the frame's 1280 x 720: a view inside it is drawn
// there, one wholly off it draws nothing (an empty scissor), one larger than
// it fills it, as one without a size does.
TEST_F(DrawCommonStateTest, ViewportsInsideOffAndLargerThanTheFrame) {
  struct Case {
    const char* name;
    float x, y, width, height;
    const char *viewport, *scissor;
  };
  const Case cases[] = {
      {"the frame", 0, 0, 1280, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 1280,720"},
      {"the lower half", 0, 363, 1280, 357, "SetViewports 1 0,363 1280x357", "SetScissors 1 0,0 1280,720"},
      {"a network game's other player", 0, 3000, 1280, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 0,0"},
      {"just below the frame", 0, 720, 1280, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 0,0"},
      {"its last row in the frame", 0, 719, 1280, 720, "SetViewports 1 0,719 1280x720", "SetScissors 1 0,0 1280,720"},
      {"right of the frame", 1280, 0, 640, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 0,0"},
      {"left of the frame", -640, 0, 640, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 0,0"},
      {"above the frame", 0, -720, 1280, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 0,0"},
      {"its first row in the frame", 0, -719, 1280, 720, "SetViewports 1 0,-719 1280x720", "SetScissors 1 0,0 1280,720"},
      {"its last column in the frame", -639, 0, 640, 720, "SetViewports 1 -639,0 640x720", "SetScissors 1 0,0 1280,720"},
      {"reaching into it", -100, -100, 200, 200, "SetViewports 1 -100,-100 200x200", "SetScissors 1 0,0 1280,720"},
      {"the menu plane", 0, 0, 1760, 990, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 1280,720"},
      {"a wider one", 0, 0, 1281, 720, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 1280,720"},
      {"no size", 0, 3000, 0, 0, "SetViewports 1 0,0 1280x720", "SetScissors 1 0,0 1280,720"},
  };
  WriteU32(kDevice + 10572, 0x3F);  // the viewport transform on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float words[4] = {c.x, c.y, c.width, c.height};
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kDevice + 12640 + 4 * i, std::bit_cast<uint32_t>(words[i]));
    recorder_.Clear();
    SetCommonState(state(), base(), kDevice, 256, 256);
    // Each line ends with the command list it went to.
    const auto call = [&](const char* name) {
      const auto lines = recorder_.CallsStartingWith(name);
      return lines.size() == 1 ? lines[0].substr(0, lines[0].rfind(" list")) : std::string("not one call");
    };
    EXPECT_EQ(call("SetViewports"), c.viewport);
    EXPECT_EQ(call("SetScissors"), c.scissor);
  }
}

// One texture drawn twice, clamped and then wrapped: each draw pushes the
// texture at its fetch slot and the sampler its own fetch constant names,
// whatever slot the texture has in the table; an empty fetch slot pushes
// white with the default sampler.
TEST_F(DrawCommonStateTest, EachDrawPushesItsTexturesWithItsOwnSamplers) {
  auto& s = state();
  rex::render::TextureDesc desc;
  desc.format = rex::render::Format::kR8G8B8A8Unorm;
  auto picture = s.device->CreateTexture(desc);
  s.texture_set->SetTexture(5, picture.get(), rex::render::TextureLayout::kShaderRead);
  s.device_state->textures[0] = 0x40014000;
  s.draw->scratch.texture_slots_known = true;
  s.draw->scratch.texture_slots[0] = 5;
  const uint32_t fetch = kDevice + tb::d3d::kFetchConstants;
  WriteU32(fetch, 2u << 10 | 2u << 13);
  SetCommonState(s, base(), kDevice, 256, 256);
  WriteU32(fetch, 0);
  SetCommonState(s, base(), kDevice, 256, 256);
  const auto pushes = recorder_.CallsStartingWith("PushGraphicsDescriptors 0 ");
  ASSERT_EQ(pushes.size(), 2u);
  ASSERT_EQ(s.draw->samplers.size(), 2u);
  for (uint32_t draw = 0; draw < 2; ++draw) {
    const std::string& p = pushes[draw];
    const auto names = [&](uint32_t slot, const void* object) {
      return p.find(" " + std::to_string(slot) + "=" + rex::render::NullName(object) + " ") != std::string::npos;
    };
    EXPECT_TRUE(names(0, picture.get())) << p;
    EXPECT_TRUE(names(16, s.draw->samplers[draw].get())) << p;
    EXPECT_TRUE(names(1, s.white_texture.get())) << p;
    EXPECT_TRUE(names(17, s.default_sampler.get())) << p;
    // The draw's sixteen textures and their samplers, nothing more.
    EXPECT_EQ(static_cast<uint32_t>(std::count(p.begin(), p.end(), '=')), 2 * kDrawTextures) << p;
  }
  s.texture_set->Forget(picture.get());
}

// A draw whose texture and sampler words are the last push's, over a table
// written nowhere since, keeps that push; a changed word, a write to the
// table or a list with its layout bound anew pushes again.
TEST_F(DrawCommonStateTest, TexturesArePushedAgainOnlyWhenTheyChange) {
  auto& s = state();
  rex::render::TextureDesc desc;
  desc.format = rex::render::Format::kR8G8B8A8Unorm;
  auto picture = s.device->CreateTexture(desc);
  s.device_state->textures[0] = 0x40014000;
  s.draw->scratch.texture_slots_known = true;
  const uint32_t fetch = kDevice + tb::d3d::kFetchConstants;
  struct Step {
    const char* what;
    std::function<void()> change;
    size_t pushes;
  };
  const Step steps[] = {
      {"the first draw", [] {}, 1},
      {"the same words", [] {}, 1},
      {"another texture slot", [&] { s.draw->scratch.texture_slots[0] = 5; }, 2},
      {"the same words again", [] {}, 2},
      {"slot 5 written", [&] { s.texture_set->SetTexture(5, picture.get(), rex::render::TextureLayout::kShaderRead); },
       3},
      {"another sampler", [&] { WriteU32(fetch, 2u << 10); }, 4},
      {"a new list", [&] { s.layout_bound = false; }, 5},
      {"the same words on it", [] {}, 5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    SetCommonState(s, base(), kDevice, 256, 256);
    EXPECT_EQ(recorder_.Count("PushGraphicsDescriptors 0 "), step.pushes);
  }
  const auto pushes = recorder_.CallsStartingWith("PushGraphicsDescriptors 0 ");
  ASSERT_EQ(pushes.size(), 5u);
  EXPECT_NE(pushes[2].find(" 0=" + rex::render::NullName(picture.get()) + " "), std::string::npos) << pushes[2];
  s.texture_set->Forget(picture.get());
}

TEST_F(DrawCommonStateTest, SamplersFromFetchConstants) {
  using rex::render::AddressMode;
  using rex::render::Filter;
  const AddressMode modes[8] = {AddressMode::kWrap,  AddressMode::kMirror, AddressMode::kClamp, AddressMode::kClamp,
                                AddressMode::kBorder, AddressMode::kClamp,  AddressMode::kBorder, AddressMode::kBorder};
  for (uint32_t m = 0; m < 8; ++m) {
    const auto c = SamplerFor(m << 10 | (7 - m) << 13, 0, 0, 0, -1, 0.0);
    EXPECT_EQ(c.desc.u, modes[m]) << m;
    EXPECT_EQ(c.desc.v, modes[7 - m]) << m;
  }
  // Linear min/mag, point mips, guest anisotropy 3, levels 1..4, bias -32/32.
  const uint32_t w3 = 1u << 19 | 1u << 21 | 3u << 25, w4 = 1u << 2 | 4u << 6 | (0x3E0u << 12);
  auto c = SamplerFor(0, w3, w4, 0x1000, -1, 0.5);
  EXPECT_EQ(c.desc.min, Filter::kLinear);
  EXPECT_EQ(c.desc.mip, Filter::kNearest);
  EXPECT_EQ(c.desc.max_anisotropy, 4u);
  EXPECT_FLOAT_EQ(c.desc.mip_lod_bias, -0.5f);
  EXPECT_EQ(c.desc.min_lod, 1.0f);
  EXPECT_EQ(c.desc.max_lod, 4.0f);
  EXPECT_EQ(SamplerFor(0, w3, w4, 0x1000, 1, 0.5).desc.max_anisotropy, 1u);  // the override applies
  EXPECT_EQ(SamplerFor(0, w3, w4, 0xFFF, 1, 0.5).desc.max_anisotropy, 4u);   // a small texture keeps its own
  EXPECT_EQ(SamplerFor(0, w3 | 2u << 23, w4, 0, -1, 0).desc.max_lod, 1.0f);  // mip filter 2: the base level
  EXPECT_NE(SamplerFor(0, w3, w4, 0, -1, 0).key, SamplerFor(0, w3, w4 ^ (1u << 12), 0, -1, 0).key);

  // A fetch constant at zero or running past its window is not read: the shared slot 0.
  EXPECT_EQ(SamplerIndex(state(), base(), 0), 0u);
  EXPECT_EQ(SamplerIndex(state(), base(), 0xE0000000 - 20), 0u);
  EXPECT_EQ(SamplerIndex(state(), base(), 0xFFFFFFF0), 0u);
  EXPECT_EQ(recorder_.Count("CreateSampler"), 0u);

  // One sampler per distinct state, at 1..63, then the shared slot 0. A
  // sampler the device refused is the shared slot, and is asked for again.
  constexpr uint32_t kFetch = kDevice + 1152;
  samplers_fail_ = true;
  EXPECT_EQ(SamplerIndex(state(), base(), kFetch), 0u);
  EXPECT_TRUE(state().draw->samplers.empty());
  samplers_fail_ = false;
  EXPECT_EQ(SamplerIndex(state(), base(), kFetch), 1u);
  EXPECT_EQ(SamplerIndex(state(), base(), kFetch), 1u);
  for (uint32_t n = 1; n < 63; ++n) {
    WriteU32(kFetch + 16, n << 12);  // another LOD bias each time
    EXPECT_EQ(SamplerIndex(state(), base(), kFetch), n + 1);
  }
  WriteU32(kFetch + 16, 100u << 12);
  EXPECT_EQ(SamplerIndex(state(), base(), kFetch), 0u);
  EXPECT_EQ(recorder_.Count("CreateSampler"), 63u);
  EXPECT_EQ(state().draw->samplers.size(), 63u);
}

}  // namespace
