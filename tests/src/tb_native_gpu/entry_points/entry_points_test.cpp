// The replaced entry points on the null back end: the library's function runs
// in its place in the order each replacement needs, and nothing is captured
// while the native renderer is inactive.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console_d3d/console_d3d.h"
#include "consolelib/d3d/device_record.h"
#include "render_draw/graphics_mode.h"
#include "render_front/render_front.h"
#include "rex/function_table.h"
#include "rex/memory.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/draw/shader_lookup.h"
#include "tb_native_gpu/draw/shader_table.h"
#include "tb_native_gpu/entry_points/entry_points.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace {

using namespace tb::native;

// The functions the renderer stands in for, by guest address.
const uint32_t kSetTexture = tb::slots::D3DDevice_SetTexture.guest_address();
const uint32_t kXGSetPixelShaderHeader = tb::slots::XGSetPixelShaderHeader.guest_address();
const uint32_t kXGRegisterVertexShader = tb::slots::XGRegisterVertexShader.guest_address();
const uint32_t kCreatePixelShader = tb::slots::D3DDevice_CreatePixelShader.guest_address();
const uint32_t kCreateVertexShader = tb::slots::D3DDevice_CreateVertexShader.guest_address();
const uint32_t kSetStreamSource = tb::slots::D3DDevice_SetStreamSource.guest_address();
const uint32_t kSetGammaRamp = tb::slots::D3DDevice_SetGammaRamp.guest_address();
const uint32_t kSetRenderTarget = tb::slots::D3DDevice_SetRenderTarget.guest_address();
const uint32_t kSetDepthStencilSurface = tb::slots::D3DDevice_SetDepthStencilSurface.guest_address();
const uint32_t kClear = tb::slots::D3DDevice_Clear.guest_address();
const uint32_t kBeginVertices = tb::slots::D3DDevice_BeginVertices.guest_address();
const uint32_t kEndVertices = tb::slots::D3DDevice_EndVertices.guest_address();
const uint32_t kDrawVerticesUP = tb::slots::D3DDevice_DrawVerticesUP.guest_address();
const uint32_t kDrawVertices = tb::slots::D3DDevice_DrawVertices.guest_address();
const uint32_t kDrawIndexedVertices = tb::slots::D3DDevice_DrawIndexedVertices.guest_address();
const uint32_t kSwap = tb::slots::D3DDevice_Swap.guest_address();
const uint32_t kResolve = tb::slots::D3DDevice_Resolve.guest_address();
const uint32_t kWarmModeFlip = tb::slots::OptionBit19ForStage.guest_address();

constexpr uint32_t kDevice = 0x50000000;
constexpr uint32_t kContainer = 0x50010000;
constexpr uint32_t kObject = 0x50020000;

class EntryPointsTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    tb::native::testing::SetOriginal([this](uint32_t address, rex::PPCContext& c, uint8_t*) {
      recorder_.Record(fmt::format("original {:08X}", address));
      originals_.push_back(address);
      if (on_original_) on_original_(address, c);
    });
    SetNativeDraw([this](const NativeDrawArgs& a) {
      draws_.push_back(a);
      recorder_.Record("draw");
    });
  }
  void Replace(uint32_t address, std::initializer_list<uint64_t> ints, double f1 = 0.0) {
    auto& c = ctx();
    uint32_t n = 3;
    for (uint64_t v : ints) c.gpr(n++).u64 = v;
    c.f1.f64 = f1;
    ReplacementFor(address)(c, base());
  }
  // Index of the first recorded line starting with `prefix`, or -1.
  int Position(std::string_view prefix) {
    auto calls = recorder_.Calls();
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].starts_with(prefix)) return int(i);
    return -1;
  }
  void WriteContainer(uint32_t at, uint32_t header, uint32_t code, uint8_t fill) {
    WriteU8(at, 0x10);
    WriteU8(at + 1, 0x2A);
    WriteU8(at + 2, 0x11);
    WriteU32(at + 4, header);
    WriteU32(at + 8, code);
    for (uint32_t i = 12; i < header + code; ++i) WriteU8(at + i, fill);
  }

  std::vector<uint32_t> originals_;
  std::vector<NativeDrawArgs> draws_;
  std::function<void(uint32_t, rex::PPCContext&)> on_original_;
};

TEST_F(EntryPointsTest, ClearRecordsBeforeTheLibraryRuns) {
  cfg::profile_frame = 1;  // the frame the clear opens is profiled: the clear is marked
  Replace(kClear, {kDevice, 0, 0, 0x31, 0x80FF0000u, 0, 0x1A7}, 0.25);
  ASSERT_TRUE(state().profiled);
  EXPECT_EQ(state().profile_labels.back(), "clear 31");
  int colour = Position("ClearColor"), depth = Position("ClearDepthStencil"), original = Position("original 821974B8");
  ASSERT_GE(colour, 0);
  EXPECT_LT(colour, depth);
  EXPECT_LT(depth, original);
  EXPECT_EQ(recorder_.CallsStartingWith("ClearColor")[0].substr(0, 23), "ClearColor 0 1 0 0 0.50");
  EXPECT_EQ(recorder_.CallsStartingWith("ClearDepthStencil")[0].substr(0, 36), "ClearDepthStencil true true 0.25 167");
  auto& s = state();
  EXPECT_TRUE(s.frame_open);
  EXPECT_EQ(s.targets->last_depth_clear, 0.25f);
  EXPECT_FALSE(s.targets->scene_depth_drawn);
  EXPECT_EQ(s.targets->depth_generation, 2u);
  // Only the stencil flag clears depth as well.
  Replace(kClear, {kDevice, 0, 0, 0x20, 0, 0, 0}, 1.0);
  EXPECT_EQ(recorder_.Count("ClearDepthStencil"), 2u);
  EXPECT_EQ(recorder_.Count("ClearColor"), 1u);
  EXPECT_EQ(s.targets->depth_generation, 3u);
  // A target set inside the open frame is bound before its clear.
  Replace(kSetRenderTarget, {kDevice, 0, 0x50030000});
  Replace(kSetDepthStencilSurface, {kDevice, 0});
  recorder_.Clear();
  Replace(kClear, {kDevice, 0, 0, 1, 0, 0, 0});
  EXPECT_FALSE(s.targets->bound_is_scene);
  ASSERT_GE(Position("SetFramebuffer"), 0);
  EXPECT_LT(Position("SetFramebuffer"), Position("ClearColor"));
}

TEST_F(EntryPointsTest, DepthClearOnASingleSampleTargetKeepsTheBookkeeping) {
  Replace(kSetRenderTarget, {kDevice, 0, 0x50030000});
  Replace(kSetDepthStencilSurface, {kDevice, 0});
  Replace(kClear, {kDevice, 0, 0, 0x30, 0, 0, 0}, 0.5);
  auto& s = state();
  EXPECT_FALSE(s.targets->bound_is_scene);
  EXPECT_EQ(recorder_.Count("ClearDepthStencil"), 0u);
  EXPECT_EQ(s.targets->last_depth_clear, 1.0f);
  EXPECT_TRUE(s.targets->scene_depth_drawn);
  EXPECT_EQ(s.targets->depth_generation, 1u);
  EXPECT_EQ(s.targets->colour_surface, 0x50030000u);
  EXPECT_EQ(originals_, (std::vector<uint32_t>{kSetRenderTarget, kSetDepthStencilSurface, kClear}));
}

TEST_F(EntryPointsTest, SwapMarksTheDeviceKeepsTheFrontBufferAndEndsTheFrameOnlyWhenActive) {
  const int32_t saved_stats = cfg::frame_stats;
  cfg::frame_stats = 100;
  // The warm-up rule reads the game's stage word, not its neighbours.
  const GameWords saved_words = Words();
  Words().current_stage = 0x50060000;
  Words().frame_counter = 0x50060010;
  WriteU32(0x50060000, 7);
  WriteU32(0x50060010, 9);
  const double saved_long = cfg::long_frame_ms;
  cfg::long_frame_ms = 12345.0;  // each Swap hands the setting to the statistics
  for (bool active : {false, true}) {
    state().Reset();
    active_ = active;
    WriteU8(kDevice + 10941, 0x81);
    Replace(kSwap, {kDevice, 0x51230000});
    EXPECT_EQ(ReadU8(kDevice + 10941), active ? 0x83 : 0x81) << active;
    EXPECT_EQ(state().end->front_buffer, active ? 0x51230000u : 0u);
    EXPECT_EQ(state().frame_number.load(), active ? 1u : 0u);
    // The first Swap has no interval; statistics still see it.
    EXPECT_GT(state().end->last_swap_ms, 0.0);
    EXPECT_TRUE(state().end->stats.intervals_ms.empty());
    if (active) {
      EXPECT_EQ(state().end->warm_stage, 7u);
    }
    EXPECT_EQ(state().end->stats.long_frame_ms, 12345.0);
    // After a Swap at 1 ms of the clock: the interval since, the Swap's own time apart.
    state().end->last_swap_ms = 1.0;
    Replace(kSwap, {kDevice, 0x51230000});
    ASSERT_EQ(state().end->stats.intervals_ms.size(), 1u) << active;
    EXPECT_GT(state().end->stats.intervals_ms[0], state().end->stats.swap_sum_ms);
  }
  // A Swap that fills the statistics' window logs them, named by the renderer.
  cfg::frame_stats = 1;
  for (bool active : {false, true}) {
    state().Reset();
    active_ = active;
    state().end->last_swap_ms = 1.0;  // a Swap before: this one has an interval
    tb::test::LogCapture log;
    Replace(kSwap, {kDevice, 0x51230000});
    EXPECT_TRUE(log.Contains(active ? "TBNATIVE frame_stats native 1 frames" : "TBNATIVE frame_stats xenos 1 frames"))
        << active;
    EXPECT_TRUE(state().end->stats.intervals_ms.empty()) << "the window starts again";
  }
  cfg::frame_stats = saved_stats;
  Words() = saved_words;
  cfg::long_frame_ms = saved_long;
}

// With the capture tool's library in the process (the tests' stand-in, in a
// process of its own as the lookup is made once), a Swap takes the capture
// request whether or not the native renderer is active.
class EntryPointsDeathTest : public EntryPointsTest {};

TEST_F(EntryPointsDeathTest, ASwapTakesTheCaptureRequest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!dlopen(TB_CAPTURE_TOOL_STAND_IN, RTLD_NOW | RTLD_LOCAL)) std::_Exit(2);
        active_ = false;
        cfg::rdc_capture = true;
        Replace(kSwap, {kDevice, 0x51230000});
        std::fprintf(stderr, "swapped %d\n", int(cfg::rdc_capture));
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "mask 0 0\ntrigger\n(.|\n)*swapped 0");
}

TEST_F(EntryPointsTest, TheModeStepFlipsTheGameModeOnlyForHiddenWarmUpFrames) {
  struct Case {
    bool active;
    int32_t hidden;
    uint8_t mode_after;
  };
  // The game's step stores 1 first; a hidden frame sees the other mode.
  const Case cases[] = {{true, 2, 0}, {true, 1, 0}, {true, 0, 1}, {false, 2, 1}};
  on_original_ = [this](uint32_t address, rex::PPCContext&) {
    if (address == kWarmModeFlip) WriteU8(kGraphicsModeByte, 1);
  };
  for (const auto& c : cases) {
    active_ = c.active;
    state().end->hidden_frames = c.hidden;
    WriteU8(kGraphicsModeByte, 7);
    originals_.clear();
    Replace(kWarmModeFlip, {});
    EXPECT_EQ(originals_, std::vector<uint32_t>{kWarmModeFlip});
    EXPECT_EQ(ReadU8(kGraphicsModeByte), c.mode_after) << c.active << " " << c.hidden;
  }
}

TEST_F(EntryPointsTest, InactiveEveryReplacementIsTheLibraryAlone) {
  active_ = false;
  int fixes = 0;
  Host().fix_texture = [&fixes](uint32_t& texture) {
    ++fixes;
    texture = 0x1234;
  };
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kCreatePixelShader || address == kBeginVertices) c.r3.u64 = kObject;
  };
  uint32_t seen_texture = 0;
  auto saved = on_original_;
  on_original_ = [&](uint32_t address, rex::PPCContext& c) {
    if (address == kSetTexture) seen_texture = c.r5.u32;
    saved(address, c);
  };
  Replace(kSetTexture, {kDevice, 1, 0x99});
  Replace(kSetRenderTarget, {kDevice, 0, 0x50030000});
  Replace(kSetDepthStencilSurface, {kDevice, 0x50040000});
  Replace(kCreatePixelShader, {kContainer});
  Replace(kSetStreamSource, {kDevice, 0, 0x100, 0, 16});
  Replace(kClear, {kDevice, 0, 0, 1, 0, 0, 0});
  Replace(kBeginVertices, {kDevice, 4, 3, 16});
  Replace(kEndVertices, {kDevice});
  Replace(kDrawVertices, {kDevice, 4, 0, 3});
  Replace(kDrawVerticesUP, {kDevice, 5, 4, 0x61000000, 12});
  Replace(kDrawIndexedVertices, {kDevice, 4, 0, 0, 6});
  EXPECT_EQ(fixes, 1);  // the texture fix runs either way
  EXPECT_EQ(seen_texture, 0x1234u);
  EXPECT_EQ(originals_, (std::vector<uint32_t>{kSetTexture, kSetRenderTarget, kSetDepthStencilSurface,
                                               kCreatePixelShader, kSetStreamSource, kClear, kBeginVertices,
                                               kEndVertices, kDrawVertices, kDrawVerticesUP, kDrawIndexedVertices}));
  EXPECT_EQ(state().device_state->textures[1], 0u);
  EXPECT_EQ(state().targets->colour_surface, 0u);
  EXPECT_EQ(state().targets->depth_surface, 0u);
  EXPECT_TRUE(state().shaders->objects.empty());
  EXPECT_EQ(state().device_state->streams[0].buffer, 0u);
  EXPECT_EQ(state().device_state->immediate.pointer, 0u);
  EXPECT_TRUE(draws_.empty());
  EXPECT_TRUE(submitted_.empty());
  EXPECT_EQ(state().device, nullptr);
}

TEST_F(EntryPointsTest, CapturesOnlySamplersAndStreamsInRange) {
  // What follows each table holds a pattern, so a write past either shows.
  auto& d = *state().device_state;
  d.textures.fill(0xA0A0A0A0);
  d.immediate = {0xB1, 0xB2, 0xB3, 0xB4};
  Replace(kSetTexture, {kDevice, 31, 0x777});
  Replace(kSetTexture, {kDevice, 32, 0x888});
  Replace(kSetStreamSource, {kDevice, 15, 0x100, 8, 32});
  Replace(kSetStreamSource, {kDevice, 16, 0x200, 8, 32});
  EXPECT_EQ(state().device_state->textures[31], 0x777u);
  EXPECT_EQ(state().device_state->streams[15].buffer, 0x100u);
  EXPECT_EQ(state().device_state->streams[15].offset, 8u);
  EXPECT_EQ(state().device_state->streams[15].stride, 32u);
  for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(d.textures[i], 0xA0A0A0A0u) << i;
  EXPECT_EQ(d.immediate.primitive, 0xB1u);
  EXPECT_EQ(d.immediate.count, 0xB2u);
  EXPECT_EQ(d.immediate.stride, 0xB3u);
  EXPECT_EQ(d.immediate.pointer, 0xB4u);
  EXPECT_EQ(originals_.size(), 4u);  // every call reaches the library
  Replace(kSetTexture, {kDevice, 31, 0});
  EXPECT_EQ(state().device_state->textures[31], 0u);
}

TEST_F(EntryPointsTest, ImmediateDrawsAreDrawnAtEndVerticesUnlessDropped) {
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kBeginVertices) {
      c.r3.u64 = 0x60000000;
      c.r4.u64 = 0xDEAD;  // the library may change argument registers
    }
  };
  Replace(kBeginVertices, {kDevice, 4, 6, 20});
  EXPECT_EQ(state().device_state->immediate.primitive, 4u);
  EXPECT_EQ(state().device_state->immediate.pointer, 0x60000000u);
  Replace(kEndVertices, {kDevice});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(draws_[0].count, 6u);
  EXPECT_EQ(draws_[0].immediate_data, 0x60000000u);
  EXPECT_EQ(draws_[0].immediate_stride, 20u);
  EXPECT_LT(Position("draw"), Position("original 8219A260"));
  Replace(kEndVertices, {kDevice});  // a second end has nothing left to draw
  EXPECT_EQ(draws_.size(), 1u);
  EXPECT_EQ(state().device_state->immediate.pointer, 0u);

  Replace(kBeginVertices, {kDevice, 4, 6, 20});
  state().base = nullptr;
  Replace(kDrawVerticesUP, {kDevice, 5, 4, 0x61000000, 12});
  EXPECT_EQ(originals_.back(), kDrawVerticesUP) << "drawn, and the library's call made as well";
  EXPECT_EQ(state().base, base()) << "the draw's reads have their memory";
  Replace(kEndVertices, {kDevice});
  ASSERT_EQ(draws_.size(), 2u);  // only the DrawVerticesUP
  EXPECT_EQ(draws_[1].immediate_data, 0x61000000u);
  EXPECT_EQ(draws_[1].count, 4u);
  EXPECT_EQ(recorder_.Count("CreateDevice"), 0u) << "a draw the hook takes goes to no renderer besides";
}

TEST_F(EntryPointsTest, IndexedDrawsFindTheDevicesIndexBuffer) {
  constexpr uint32_t kBuffer = 0x50040000;
  Replace(kDrawIndexedVertices, {kDevice, 4, 0, 0, 6});  // no index buffer: no draw
  EXPECT_TRUE(draws_.empty());
  // As the first call it still gives the frame's later reads their memory.
  EXPECT_EQ(state().base, base());
  WriteU32(kDevice + tb::d3d::kIndexBuffer, kBuffer);
  WriteU32(kBuffer, 0x80000000);
  WriteU32(kBuffer + 24, 0x70001003);
  Replace(kDrawIndexedVertices, {kDevice, 4, 10, 5, 6});
  ASSERT_EQ(draws_.size(), 1u);
  EXPECT_EQ(draws_[0].index_data, 0x70001000u + 20);
  EXPECT_TRUE(draws_[0].indices_32bit);
  EXPECT_EQ(draws_[0].base_vertex, 10u);
  WriteU32(kBuffer, 0);
  Replace(kDrawIndexedVertices, {kDevice, 4, 0, 5, 6});
  EXPECT_EQ(draws_[1].index_data, 0x70001000u + 10);
  EXPECT_TRUE(draws_[1].indices_16bit);
  Replace(kDrawIndexedVertices, {kDevice, 4, 0, 5, 0});  // no indices
  EXPECT_EQ(draws_.size(), 2u);
  state().base = nullptr;
  Replace(kDrawVertices, {kDevice, 5, 7, 9});
  EXPECT_EQ(state().base, base());
  EXPECT_EQ(draws_[2].start_vertex, 7u);
  EXPECT_EQ(draws_[2].count, 9u);
  EXPECT_EQ(draws_[2].immediate_data, 0u);  // read from the streams, not from immediate data
}

TEST_F(EntryPointsTest, CreatedShadersAreRecordedAndSubmittedOnce) {
  WriteContainer(kContainer, 36, 16, 0x5A);
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kCreateVertexShader) c.r3.u64 = kObject;
  };
  Replace(kCreateVertexShader, {kContainer});
  EXPECT_EQ(state().shaders->objects[kObject], kContainer);
  std::vector<uint8_t> blob(52);
  rex::ReadBytes(base(), kContainer, blob.data(), blob.size());
  ASSERT_EQ(submitted_.size(), 1u);
  EXPECT_EQ(submitted_[0], Fnv1a64(blob));
  // The shader stays as it was made after the memory it was made from is
  // reused (a compiled shader's buffer is released at once).
  WriteContainer(kContainer, 36, 16, 0xA5);
  std::vector<uint8_t> gathered;
  ASSERT_TRUE(GatherShaderBlob(state(), base(), kObject, 1, gathered));
  EXPECT_EQ(gathered, blob);
  // A container that is not one yet keeps nothing as made: the shader is
  // read from its container once that holds one.
  constexpr uint32_t kLater = kObject + 0x2000, kLaterContainer = kContainer + 0x1000;
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kCreateVertexShader) c.r3.u64 = kLater;
  };
  Replace(kCreateVertexShader, {kLaterContainer});
  EXPECT_EQ(state().shaders->made_from.count(kLater), 0u);
  EXPECT_EQ(submitted_.size(), 1u);
  WriteContainer(kLaterContainer, 36, 16, 0x6B);
  std::vector<uint8_t> later(52);
  rex::ReadBytes(base(), kLaterContainer, later.data(), later.size());
  ASSERT_TRUE(GatherShaderBlob(state(), base(), kLater, 1, gathered));
  EXPECT_EQ(gathered, later);
  state().shaders->objects.erase(kLater);
  // A creation that returns no object records nothing.
  on_original_ = [](uint32_t, rex::PPCContext& c) { c.r3.u64 = 0; };
  Replace(kCreatePixelShader, {kContainer});
  EXPECT_EQ(state().shaders->objects.size(), 1u);
  EXPECT_EQ(submitted_.size(), 1u);
  // One whose code is all zero (a compiled source's place) is kept but not translated.
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kCreatePixelShader) c.r3.u64 = kObject + 0x1000;
  };
  WriteContainer(kContainer, 36, 16, 0);
  Replace(kCreatePixelShader, {kContainer});
  EXPECT_EQ(state().shaders->made_from.count(kObject + 0x1000), 1u);
  EXPECT_EQ(submitted_.size(), 1u);
  // An object made again at a released one's address is the new shader, not
  // the one kept from before.
  on_original_ = [](uint32_t address, rex::PPCContext& c) {
    if (address == kCreateVertexShader) c.r3.u64 = kObject;
  };
  state().shaders->records[kObject].key = 5;
  WriteContainer(kContainer, 36, 16, 0x3C);
  std::vector<uint8_t> remade(52);
  rex::ReadBytes(base(), kContainer, remade.data(), remade.size());
  Replace(kCreateVertexShader, {kContainer});
  ASSERT_EQ(submitted_.size(), 2u);
  EXPECT_EQ(submitted_[1], Fnv1a64(remade));
  EXPECT_EQ(state().shaders->records.count(kObject), 0u);
  ASSERT_TRUE(GatherShaderBlob(state(), base(), kObject, 1, gathered));
  EXPECT_EQ(gathered, remade);
}

TEST_F(EntryPointsTest, ReheaderedShadersWaitForTheFrameBegin) {
  state().shaders->objects[kObject] = kContainer;
  state().shaders->records[kObject].key = 5;
  state().shaders->made_from[kObject] = {1, 2, 3};
  size_t records_at_original = 99;
  on_original_ = [&](uint32_t, rex::PPCContext&) { records_at_original = state().shaders->records.size(); };
  state().frame_number = 7;
  Replace(kXGSetPixelShaderHeader, {kObject});
  EXPECT_EQ(records_at_original, 0u);  // erased before the library rewrote the header
  EXPECT_TRUE(state().shaders->objects.empty());
  EXPECT_TRUE(state().shaders->made_from.empty());
  ASSERT_EQ(state().shaders->reheaders.size(), 1u);
  EXPECT_EQ(state().shaders->reheaders[0].first, kObject);
  EXPECT_EQ(state().shaders->reheaders[0].second.kind, 0u);
  EXPECT_EQ(state().shaders->reheaders[0].second.frame, 7u);
  Replace(kXGRegisterVertexShader, {kObject});
  ASSERT_EQ(state().shaders->reheaders.size(), 1u);
  EXPECT_EQ(state().shaders->reheaders[0].second.kind, 1u);
  Replace(kXGRegisterVertexShader, {0});
  EXPECT_EQ(state().shaders->reheaders.size(), 1u);
}

// A clear in the traced frame is logged with its flags, colour and depth;
// in any other frame it is not.
TEST_F(EntryPointsTest, AClearInTheTracedFrameIsLogged) {
  const int32_t saved = cfg::trace_frame;
  const uint64_t frame = state().frame_number.load();
  for (const bool traced : {true, false}) {
    cfg::trace_frame = int32_t(frame + (traced ? 1 : 2));
    tb::test::LogCapture log;
    Replace(kClear, {kDevice, 0, 0, 0x31, 0x80FF0000u, 0, 0x1A7}, 0.25);
    EXPECT_EQ(log.Contains("TBNATIVE trace clear flags 31 color 80FF0000 z 0.25"), traced);
  }
  cfg::trace_frame = saved;
}

TEST_F(EntryPointsTest, GammaRampIsCopiedAndLogged) {
  constexpr uint32_t kRamp = 0x50050000;
  for (uint32_t i = 0; i < 768; ++i) WriteU16(kRamp + 2 * i, uint16_t(i * 80));
  WriteU16(kRamp + 2 * 768, 0xBEEF);  // past the ramp: not read
  state().device_state->gamma_ramp.fill(0xFFFF);
  tb::test::LogCapture log;
  Replace(kSetGammaRamp, {kDevice, 0, kRamp});
  for (uint32_t i = 0; i < 768; ++i) ASSERT_EQ(state().device_state->gamma_ramp[i], uint16_t(i * 80)) << i;
  EXPECT_EQ(state().device_state->gamma_changes, 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE gamma ramp set: R 8:0280 64:1400 128:2800 192:3C00 255:4FB0"));
  Replace(kSetGammaRamp, {kDevice, 0, 0});
  EXPECT_EQ(state().device_state->gamma_changes, 1u);
  EXPECT_EQ(originals_, (std::vector<uint32_t>{kSetGammaRamp, kSetGammaRamp}));
}

TEST_F(EntryPointsTest, InitialStateBeforeAnyDrawOrClear) {
  auto& s = state();
  EXPECT_TRUE(s.frame_has_draws);
  EXPECT_TRUE(s.targets->scene_depth_drawn);
  EXPECT_EQ(s.targets->last_depth_clear, 1.0f);
  EXPECT_EQ(s.targets->depth_generation, 1u);
  EXPECT_NE(s.targets->depth_generation, 0u);  // differs from a remembered 0 on first use
  EXPECT_EQ(s.targets->scene_samples, 1u);
  EXPECT_TRUE(s.targets->bound_is_scene);
  EXPECT_FALSE(s.texture_cache);  // made with the device
  EXPECT_DOUBLE_EQ(s.present_period_ms, 1000.0 / 60.0);
  EXPECT_EQ(s.upload->vertex_pool.chunk_size, 0x2000000u);
  EXPECT_EQ(s.upload->vertex_pool.bump, -1);
}

}  // namespace

namespace {

TEST(EntryPointsTable, DeclaredLibraryFunctionsCarryTheirReplacement) {
  using namespace tb::native;
  uint32_t declared = 0;
  for (uint32_t address : {kSetTexture, kXGSetPixelShaderHeader, kXGRegisterVertexShader, kCreatePixelShader,
                           kCreateVertexShader, kSetStreamSource, kSetGammaRamp, kSetRenderTarget,
                           kSetDepthStencilSurface, kClear, kBeginVertices, kEndVertices, kDrawVerticesUP,
                           kDrawVertices, kDrawIndexedVertices, kSwap, kResolve, kWarmModeFlip}) {
    auto* slot = rex::FindGuestSlot(address);
    ASSERT_NE(slot, nullptr) << std::hex << address;
    ++declared;
    EXPECT_EQ(slot->replacement(), ReplacementFor(address)) << std::hex << address;
  }
  EXPECT_EQ(InstalledReplacementCount(), declared);
  EXPECT_NE(ReplacementFor(kResolve), nullptr);
}

}  // namespace

namespace {

// The replacement in the function table together with the library stand-in
// it runs: arguments reach both, the stand-in's device record is written.
class EntryPointsWithStandIn : public tb::test::NativeFixture {};

TEST_F(EntryPointsWithStandIn, SetStreamSourceCapturesAndTheLibraryKeepsItsState) {
  using namespace tb::native;
  constexpr uint32_t kDevice = 0x50000000;
  auto result = Call(tb::slots::D3DDevice_SetStreamSource, {kDevice, 2, 0x51000000, 12, 24});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(state().device_state->streams[2].buffer, 0x51000000u);
  EXPECT_EQ(state().device_state->streams[2].stride, 24u);
  EXPECT_EQ(ReadU32(kDevice + 0x32B0 + 12 * 2), 0x51000000u);
  EXPECT_EQ(ReadU32(kDevice + 0x32B0 + 12 * 2 + 8), 24u);
}

// Resolve and Clear reached through the function table: a repeated resolve
// of the same destination copies nothing, a clear in between makes it copy
// again, and the library's Resolve runs every time.
TEST_F(EntryPointsWithStandIn, ResolveRunsWithTheLibraryAndAClearMakesItCopyAgain) {
  using namespace tb::native;
  constexpr uint32_t kDevice = 0x50000000, kDest = 0x45000000;
  tb::d3d::ResetStandIn();
  auto copies = [this] { return recorder_.Count("ResolveTexture") + recorder_.Count("CopyTexture"); };
  auto resolve = [&] { EXPECT_FALSE(Call(tb::slots::D3DDevice_Resolve, {kDevice, 0, 0, kDest, 0, 0, 0, 0}).stopped); };
  resolve();
  ASSERT_EQ(copies(), 1u);
  auto& e = ResolvedImageEntry(state(), kDest);
  ASSERT_NE(e.texture, nullptr);
  EXPECT_FALSE(e.constant);
  resolve();
  EXPECT_EQ(copies(), 1u);
  EXPECT_FALSE(Call(tb::slots::D3DDevice_Clear, {kDevice, 0, 0, 1, 0xFF000000u, 0, 0, 0}).stopped);
  EXPECT_TRUE(state().draw->drawn_since_colour_resolve);
  resolve();
  EXPECT_EQ(copies(), 2u);
  EXPECT_FALSE(state().draw->drawn_since_colour_resolve);
  // The library saw every call with its arguments.
  auto calls = tb::d3d::CallsTo("D3DDevice_Resolve");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].r[0], kDevice);
  EXPECT_EQ(calls[2].r[3], kDest);
  EXPECT_EQ(ReadU32(kDevice + tb::d3d::kResolveCount), 3u);
  EXPECT_EQ(tb::d3d::CallsTo("D3DDevice_Clear").size(), 1u);
}

}  // namespace
