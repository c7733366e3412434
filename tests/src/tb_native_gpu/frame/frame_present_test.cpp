// Frame end: submission, the swap chain and the turn of the three frame slots.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <algorithm>

#include <fmt/format.h>

#include "rex/cvar.h"
#include "rex/rex_app.h"
#include "src/tb_native_gpu/native_fixture.h"
#include "src/tb_native_gpu/test_presenter.h"
#include "src/tb_native_gpu/texture_fixture.h"
#include "support/app_harness.h"
#include "support/scratch_folder.h"
#include "support/vulkan_bench.h"
#include "tb_native_gpu/core/frame_slots.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/device_record/captured_device_state.h"
#include "tb_native_gpu/draw/draw_common_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_capture.h"
#include "tb_native_gpu/frame/frame_end_state.h"
#include "tb_native_gpu/frame/frame_pacing.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/render_targets.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"
#include "tb_native_gpu/output/output_route.h"
#include "tb_native_gpu/textures/texture_cache.h"

namespace {

using namespace tb::native;

class FramePresentTest : public tb::test::NativeFixture {};

TEST_F(FramePresentTest, SlotsTurnAndAreWaitedForBeforeReuse) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  recorder_.Clear();
  auto& s = state();
  for (int frame = 0; frame < 4; ++frame) {
    PresentFrame(s);
    EXPECT_FALSE(s.frame_open);
  }
  EXPECT_EQ(s.frame_number.load(), 4u);
  EXPECT_EQ(s.frame.slot, 1u);
  EXPECT_EQ(s.frame.command_list, s.frame.command_lists[1].get());
  EXPECT_EQ(recorder_.Count("Present"), 4u);
  // Slots 0 and 1 were taken again after their earlier frames: each waited once.
  EXPECT_EQ(recorder_.Count("WaitForFence"), 2u);
  auto executes = recorder_.CallsStartingWith("Execute");
  ASSERT_EQ(executes.size(), 4u);
  EXPECT_NE(executes[0].find("waits 1 signals 1"), std::string::npos);
  // The 1280x720 scene goes onto the swap chain's texture as it is.
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 4u);
  // One render-done semaphore per swap-chain texture, made as textures are first acquired.
  EXPECT_EQ(s.frame.present_semaphores.size(), s.output->swap_chain->TextureCount());
  // Each frame's uploads start at the foot of its slot's region.
  ASSERT_GE(ReserveUpload(s, 256, 256), 0);
  PresentFrame(s);
  EXPECT_EQ(ReserveUpload(s, 16, 16), int64_t(s.frame.slot * kUploadRegionSize));
  // A constant block staged in one frame is staged anew in the next: another
  // block may already lie where it lay.
  std::array<uint32_t, 128> a{}, b{};
  a[0] = 0xA;
  b[0] = 0xB;
  const int64_t a_first = StageDrawBlock(s, a);
  ASSERT_GE(a_first, 0);
  EXPECT_EQ(StageDrawBlock(s, a), a_first) << "shared within the frame";
  PresentFrame(s);
  const int64_t b_next = StageDrawBlock(s, b);
  EXPECT_EQ(b_next, a_first);
  EXPECT_NE(StageDrawBlock(s, a), b_next);
}

TEST_F(FramePresentTest, TheFramesFiguresCountTheTexturesItMade) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  s.base = base();
  ASSERT_TRUE(s.texture_cache);
  constexpr uint32_t kObject = 0x40001000;
  const auto fetch = tb::native_gpu::test::MakeFetch({.width = 8, .height = 8});
  for (uint32_t i = 0; i < 6; ++i) WriteU32(kObject + tb::native_gpu::kFetchConstantOffset + 4 * i, fetch.words[i]);
  BeginFrame(s);
  s.texture_cache->TextureSlot(base(), kObject, true);
  s.texture_cache->TextureSlot(base(), kObject, true);  // the same one again is not new
  PresentFrame(s);
  EXPECT_EQ(s.end->stats.last_frame.textures, 1u);
  PresentFrame(s);
  EXPECT_EQ(s.end->stats.last_frame.textures, 0u);
}

TEST_F(FramePresentTest, TheResolvedFrontBufferGoesOnScreenAndTheSceneOtherwise) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  rex::render::TextureDesc d;
  d.width = s.targets->scene_width;
  d.height = s.targets->scene_height;
  d.format = rex::render::Format::kB8G8R8A8Unorm;
  s.draw->resolved[0x51230000].texture = s.device->CreateTexture(d);
  rex::render::TextureDesc small = d;
  small.width = 640;
  s.draw->resolved[0x51240000].texture = s.device->CreateTexture(small);
  struct Case {
    uint32_t front;
    bool resolved_copied;
  };
  // Found and of the swap chain's size; not resolved; resolved at another size.
  for (const Case c : {Case{0x51230000, true}, Case{0x51250000, false}, Case{0x51240000, false}}) {
    recorder_.Clear();
    s.end->front_buffer = c.front;
    PresentFrame(s);
    EXPECT_EQ(recorder_.Count("CopyTexture"), c.resolved_copied ? 1u : 0u) << std::hex << c.front;
    EXPECT_EQ(recorder_.Count("ResolveTexture"), c.resolved_copied ? 0u : 1u) << std::hex << c.front;
    EXPECT_EQ(recorder_.Count("Present"), 1u);
  }
  s.end->front_buffer = 0x51250000;
  EXPECT_EQ(FrontBufferTexture(s), nullptr);
  s.end->front_buffer = 0x51230000;
  EXPECT_EQ(FrontBufferTexture(s), s.draw->resolved[0x51230000].texture.get());
}

// The swap chain follows the window; a picture that does not fill it at the
// scene's size is drawn into its place (bars black), never left out.
class WindowSizeTest : public FramePresentTest {
 protected:
  void SetUp() override {
    FramePresentTest::SetUp();
    rex::RegisterHostSettings();
    null_options_.surface_size = [this] { return std::pair{window_width_, window_height_}; };
    null_options_.present_modes = present_modes_;
    Host().window_size = [this](uint32_t& w, uint32_t& h) {
      w = window_width_;
      h = window_height_;
      return true;
    };
    native_window_ = reinterpret_cast<void*>(0x1000);
  }
  void TearDown() override {
    cfg::vsync = true;
    FramePresentTest::TearDown();
  }
  // The swap chain's remakes since the recorder was cleared, as "WxH mode".
  std::vector<std::string> Resizes() {
    std::vector<std::string> out;
    for (const auto& line : recorder_.CallsStartingWith("Resize ")) out.push_back(line.substr(line.find(' ', 7) + 1));
    return out;
  }
  // One frame presented with a capture into `file` asked for, the recorder cleared before it.
  void PresentCapturedFrame(const std::filesystem::path& file) {
    ClearFrameCaptureRequests();
    RequestFrameCapture(file);
    recorder_.Clear();
    PresentFrame(state());
  }
  uint32_t window_width_ = 800, window_height_ = 600;
  uint32_t present_modes_ = 0b111;
};

TEST_F(WindowSizeTest, ThePictureIsScaledIntoTheWindowWithItsAspectOrStretched) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  struct Case {
    const char* name;
    uint32_t width, height;
    const char *aspect_x, *aspect_y, *letterbox;
    const char* place;  // the picture's viewport; empty: copied as it is
    bool bars;
  } cases[] = {
      {"16:9 in 800x600", 800, 600, "0", "0", "true", "SetViewports 1 0,75 800x450", true},
      {"the game's 4:3 in 800x600", 800, 600, "4", "3", "true", "SetViewports 1 0,0 800x600", false},
      {"bars off", 800, 600, "0", "0", "false", "SetViewports 1 0,0 800x600", false},
      {"resized to a full screen of 1280x800", 1280, 800, "0", "0", "true", "SetViewports 1 0,40 1280x720", true},
      {"resized to the scene's size", 1280, 720, "0", "0", "true", "", false},
      {"the game's 4:3 at the scene's size", 1280, 720, "4", "3", "true", "SetViewports 1 160,0 960x720", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tb::test::SettingOverride x("present_aspect_x", c.aspect_x), y("present_aspect_y", c.aspect_y),
        bars("present_letterbox", c.letterbox);
    const bool resized = c.width != window_width_ || c.height != window_height_;
    window_width_ = c.width;
    window_height_ = c.height;
    recorder_.Clear();
    PresentFrame(s);
    EXPECT_EQ(Resizes(), resized ? std::vector<std::string>{fmt::format("{}x{} FIFO", c.width, c.height)}
                                 : std::vector<std::string>{});
    EXPECT_EQ(s.output->swap_chain->Width(), c.width);
    const bool drawn = *c.place != 0;
    EXPECT_EQ(recorder_.Count("Draw 3 1 0 0"), drawn ? 1u : 0u);
    if (drawn) {
      EXPECT_EQ(recorder_.Count(c.place), 1u);
    }
    EXPECT_EQ(recorder_.Count("ResolveTexture"), 1u) << "the multisampled scene, shown or drawn from";
    EXPECT_EQ(recorder_.Count("ClearColor 0 0 0 0 1"), c.bars ? 1u : 0u);
    EXPECT_EQ(recorder_.Count("ClearColor 0 0.3"), 0u) << "no dark magenta";
    EXPECT_EQ(recorder_.Count("Present"), 1u);
    // The log names each new place once.
    tb::test::LogCapture log;
    PresentFrame(s);
    EXPECT_FALSE(log.Contains("TBNATIVE window"));
  }
}

// Without the window's drawing (its pipelines could not be made) a picture
// that must be scaled is not drawn: the window is cleared to black, in a
// layout it can be written in.
TEST_F(WindowSizeTest, WithoutTheWindowsDrawingAScaledFrameIsClearedBlack) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  s.output->window.reset();
  recorder_.Clear();
  PresentFrame(s);
  const auto calls = recorder_.Calls();
  const auto clear = std::find_if(calls.begin(), calls.end(), [](const std::string& l) { return l.starts_with("ClearColor"); });
  ASSERT_GE(clear - calls.begin(), 2);
  const std::string target = rex::render::NullName(s.output->swap_chain->GetTexture(0));
  EXPECT_EQ(clear[-2].rfind("Barrier " + target + " colour-write ", 0), 0u) << clear[-2];
  EXPECT_EQ(clear[-1].rfind("SetFramebuffer " + rex::render::NullName(s.output->swap_framebuffers[0].get()) + " ", 0), 0u)
      << clear[-1];
  EXPECT_EQ(clear->rfind("ClearColor 0 0 0 0 1 ", 0), 0u) << *clear;
  EXPECT_EQ(recorder_.Count("Draw"), 0u);
  EXPECT_EQ(recorder_.Count("Present"), 1u);
}

// A surface that keeps another size than the window's (its server has not
// taken the new size yet) has the swap chain remade once for that window
// size, not on every frame.
TEST_F(WindowSizeTest, ASurfaceBehindTheWindowIsAskedOnceForEachWindowSize) {
  std::pair<uint32_t, uint32_t> surface{640, 480};
  null_options_.surface_size = [&] { return surface; };
  ASSERT_TRUE(EnsureDevice(state()));
  recorder_.Clear();
  for (int frame = 0; frame < 3; ++frame) PresentFrame(state());
  EXPECT_EQ(Resizes(), std::vector<std::string>{"640x480 FIFO"});
  EXPECT_EQ(recorder_.Count("SetViewports 1 0,60 640x360"), 3u) << "the picture fits the swap chain it has";
  // The window's next size is asked for again, and taken.
  surface = {1024, 576};
  window_width_ = 1024;
  window_height_ = 576;
  recorder_.Clear();
  PresentFrame(state());
  PresentFrame(state());
  EXPECT_EQ(Resizes(), std::vector<std::string>{"1024x576 FIFO"});
  // Only wider.
  surface = {1100, 576};
  window_width_ = 1100;
  recorder_.Clear();
  PresentFrame(state());
  EXPECT_EQ(Resizes(), std::vector<std::string>{"1100x576 FIFO"});
}

TEST_F(WindowSizeTest, ACaptureReadsTheWindowsPictureAtItsSize) {
  ASSERT_TRUE(EnsureDevice(state()));
  tb::test::ScratchFolder folder;
  tb::test::LogCapture log;
  PresentCapturedFrame(folder.path() / "window.png");
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 1 written to " + (folder.path() / "window.png").string() + " (800x600)"));
  // Read from the swap chain's texture before it goes to the window.
  auto calls = recorder_.Calls();
  auto read = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("CopyTextureToBuffer"); });
  auto shown = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.find(" present ") != std::string::npos; });
  ASSERT_NE(read, calls.end());
  ASSERT_NE(shown, calls.end());
  EXPECT_LT(read, shown);
}

// A capture with no room for its picture is told and dropped: nothing is
// read into the buffer it did not get, and no file is written.
TEST_F(WindowSizeTest, ACaptureWithoutRoomForItsPictureIsToldAndDropped) {
  null_options_.fail_buffer = [](const rex::render::BufferDesc& d) {
    return d.heap == rex::render::HeapType::kReadback && d.size == 800 * 600 * 4;
  };
  ASSERT_TRUE(EnsureDevice(state()));
  tb::test::ScratchFolder folder;
  tb::test::LogCapture log;
  PresentCapturedFrame(folder.path() / "window.png");
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 1: no room for the picture " + (folder.path() / "window.png").string()));
  EXPECT_FALSE(log.Contains("written to"));
  EXPECT_EQ(recorder_.Count("CopyTextureToBuffer"), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "window.png"));
}

// V-Sync picks the present mode at the start and whenever it changes; off,
// a surface without immediate or mailbox presents keeps FIFO and says so.
TEST_F(WindowSizeTest, VsyncChangesThePresentModeAtOnce) {
  struct Case {
    uint32_t offered;
    bool vsync;
    const char* mode;
  } cases[] = {
      {0b111, true, "FIFO"},
      {0b111, false, "immediate"},
      {0b101, false, "mailbox"},
      {0b001, false, "FIFO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    state().Reset();
    null_options_.present_modes = c.offered;
    cfg::vsync = c.vsync;
    tb::test::LogCapture log;
    ASSERT_TRUE(EnsureDevice(state()));
    EXPECT_EQ(PresentModeName(state().output->swap_chain->Mode()), std::string(c.mode));
    EXPECT_TRUE(log.Contains(fmt::format("TBNATIVE swap chain 800x600, V-Sync {}", c.vsync ? "on" : "off")));
    EXPECT_EQ(log.Contains("offers no immediate or mailbox presents: FIFO"), !c.vsync && c.offered == 1);
  }
  // Turned on and off while the game runs: the next frame remakes the swap
  // chain, once every other slot's frame is done (slot 1 is next: 0 and 2 are in flight).
  state().Reset();
  null_options_.present_modes = 0b111;
  cfg::vsync = true;
  ASSERT_TRUE(EnsureDevice(state()));
  for (int frame = 0; frame < 4; ++frame) PresentFrame(state());
  ASSERT_EQ(state().frame.slot, 1u);
  recorder_.Clear();
  tb::test::LogCapture log;
  ASSERT_TRUE(rex::cvar::SetFlagByName("vsync", "false"));
  PresentFrame(state());
  const auto fence = [&](int i) { return "WaitForFence " + rex::render::NullName(state().frame.fences[i].get()); };
  std::vector<std::string> waits_before_resize;
  for (const auto& line : recorder_.Calls()) {
    if (line.starts_with("Resize ")) break;
    if (line.starts_with("WaitForFence")) waits_before_resize.push_back(line);
  }
  EXPECT_EQ(waits_before_resize, (std::vector<std::string>{fence(0), fence(2)}));
  PresentFrame(state());
  ASSERT_TRUE(rex::cvar::SetFlagByName("vsync", "true"));
  PresentFrame(state());
  EXPECT_EQ(Resizes(), (std::vector<std::string>{"800x600 immediate", "800x600 FIFO"}));
  std::vector<std::string> modes;
  for (const auto& line : log.lines())
    if (line.find("TBNATIVE swap chain") != std::string::npos) modes.push_back(line.substr(line.find("V-Sync")));
  EXPECT_EQ(modes, (std::vector<std::string>{"V-Sync off: immediate presents", "V-Sync on: FIFO presents"}));
}

// The UI layer the app hands over is drawn over the picture, its font
// uploaded once; a frame without draws costs nothing.
TEST_F(WindowSizeTest, TheUiLayerIsDrawnOverEveryFrame) {
  window_width_ = 1280;
  window_height_ = 720;
  rex::ui::UiFrame next;
  next.width = 1280;
  next.height = 720;
  next.vertices.resize(3);
  next.indices = {0, 1, 2};
  next.draws = {{0, 0, 1280, 720, 0, 3, 0}};
  int takes = 0, fonts = 0;
  Host().ui_frame = [&](rex::ui::UiFrame& frame) {
    ++takes;
    if (next.empty()) return false;
    std::swap(frame, next);
    next = {};
    return true;
  };
  Host().ui_font = [&](rex::ui::UiFont& font) {
    ++fonts;
    font.width = font.height = 1;
    font.rgba = {255, 255, 255, 255};
    return true;
  };
  ASSERT_TRUE(EnsureDevice(state()));
  for (int frame = 0; frame < 3; ++frame) {
    recorder_.Clear();
    PresentFrame(state());
    EXPECT_EQ(recorder_.Count("DrawIndexed 3 1 0 0 0"), 1u) << "the last frame stays until a new one comes";
    EXPECT_EQ(recorder_.Count("SetScissors 1 0,0 1280,720"), 1u);
    EXPECT_EQ(recorder_.Count("CopyBufferToTexture"), frame == 0 ? 1u : 0u) << "the font, once";
  }
  EXPECT_EQ(takes, 3);
  EXPECT_EQ(fonts, 1);
  // An empty frame: nothing drawn over the copied scene.
  Host().ui_frame = [](rex::ui::UiFrame& frame) {
    frame = {};
    return true;
  };
  recorder_.Clear();
  PresentFrame(state());
  EXPECT_EQ(recorder_.Count("DrawIndexed"), 0u);
  EXPECT_EQ(recorder_.Count("SetVertexBuffer"), 0u);
}

TEST_F(FramePresentTest, PeriodicLinesCountTheFrameAndThePools) {
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  tb::test::LogCapture log;
  s.counters = {};
  PresentFrame(s);  // frame 0 logs the frame line
  EXPECT_TRUE(log.Contains("TBNATIVE frame 1: 0 draws, 0 skipped (shader 0 decl 0 prim 0 range 0 stream 0 pipeline "
                           "0 texture 0), 0 depth copies in all"));
  // A pool with one chunk, 1 MiB bump left and 1 MiB in 256-byte blocks.
  s.upload->vertex_pool.chunks.push_back(s.device->CreateBuffer({s.upload->vertex_pool.chunk_size, 1}));
  s.upload->vertex_pool.bump = int64_t(s.upload->vertex_pool.chunk_size) - (1 << 20);
  s.upload->vertex_pool.free_lists[0].resize(4096);
  s.draw->vertex.geometry[1] = {};
  s.draw->vertex.geometry[2] = {};
  EXPECT_EQ(PoolsLine(s, 3 << 19),
            "TBNATIVE pools: vertex 1 chunks, 1.0 MB free-listed, 1.0 MB bump left (2 entries); index 0 chunks, 0.0 MB "
            "free-listed, 0.0 MB bump left (0 entries); constants 1.5 MB last frame");
  s.frame_number = 598;
  PresentFrame(s);
  EXPECT_FALSE(log.Contains("TBNATIVE pools:"));
  BeginFrame(s);
  s.counters.draws = 5;  // as the frame's draws left them
  s.counters.skipped = 2;
  s.counters.skip_shader = 2;
  PresentFrame(s);  // 599: the pools line, then frame 600's line
  EXPECT_TRUE(log.Contains("TBNATIVE pools: vertex 1 chunks"));
  EXPECT_TRUE(log.Contains("TBNATIVE frame 600: 5 draws, 2 skipped (shader 2 decl 0"));
  s.upload->vertex_pool.free_lists[0].clear();
  s.upload->vertex_pool.chunks.clear();
  s.draw->vertex.geometry.clear();
}

TEST_F(FramePresentTest, HeadlessFramesAreSubmittedWithoutPresenting) {
  ASSERT_TRUE(EnsureDevice(state()));
  recorder_.Clear();
  tb::test::LogCapture log;
  PresentFrame(state());
  EXPECT_EQ(recorder_.Count("Present"), 0u);
  EXPECT_EQ(recorder_.Count("Execute"), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE frames on screen: 1 (headless)"));
}

// A capture of the scene whose picture cannot be made, or whose file
// cannot be, is told with its file and dropped; the next one is not held up.
TEST_F(FramePresentTest, ACaptureWithoutItsPictureOrItsFileIsToldAndDropped) {
  bool refuse = false;
  null_options_.fail_texture = [&refuse](const rex::render::TextureDesc& d) {
    return refuse && d.format == rex::render::Format::kB8G8R8A8Unorm;
  };
  ASSERT_TRUE(EnsureDevice(state()));
  tb::test::ScratchFolder folder;
  const std::filesystem::path shot = folder.path() / "shot.png", nowhere = folder.path() / "no folder" / "shot.png";
  ClearFrameCaptureRequests();
  RequestFrameCapture(shot);
  RequestFrameCapture(nowhere);
  tb::test::LogCapture log;
  refuse = true;
  recorder_.Clear();
  PresentFrame(state());
  refuse = false;
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 1: no room for the picture " + shot.string()));
  EXPECT_EQ(recorder_.Count("CopyTextureToBuffer"), 0u);
  EXPECT_FALSE(std::filesystem::exists(shot));
  EXPECT_EQ(PendingFrameCaptures(), 1u);
  PresentFrame(state());
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 2 not written: " + nowhere.string() + " cannot be made"));
  EXPECT_FALSE(log.Contains("written to"));
  EXPECT_EQ(PendingFrameCaptures(), 0u);
}

TEST_F(FramePresentTest, CaptureRequestsTakeOneFrameEachAfterTheSettingsFrame) {
  ASSERT_TRUE(EnsureDevice(state()));
  tb::test::ScratchFolder folder;
  const int32_t saved_frame = cfg::capture_frame;
  const std::string saved_file = cfg::capture_file.Get();
  cfg::capture_frame = 2;
  cfg::capture_file.Set((folder.path() / "setting.png").string());
  ClearFrameCaptureRequests();
  RequestFrameCapture(folder.path() / "first.png");
  RequestFrameCapture(folder.path() / "second.png");
  tb::test::LogCapture log;
  for (int frame = 0; frame < 4; ++frame) PresentFrame(state());
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 1 written to " + (folder.path() / "first.png").string()));
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 2 written to " + (folder.path() / "setting.png").string()));
  EXPECT_TRUE(log.Contains("TBCAPTURE frame 3 written to " + (folder.path() / "second.png").string()));
  EXPECT_FALSE(log.Contains("TBCAPTURE frame 4"));
  EXPECT_EQ(PendingFrameCaptures(), 0u);
  cfg::capture_frame = saved_frame;
  cfg::capture_file.Set(saved_file);
}

TEST(FramePacingTest, SteadyPresentsSettleTwoMillisecondsAfterTheirArrival) {
  FramePacing p;
  const double period = 1000.0 / 60.0;
  double target = 0.0;
  for (int i = 1; i <= 400; ++i) target = PaceTarget(p, 1000.0 + i * period, true, 2000);
  EXPECT_NEAR(target - (1000.0 + 400 * period), 2.0, 0.01);
  EXPECT_NEAR(p.period_ms, period, 1e-9);
  EXPECT_NEAR(p.wait_ms, 2.0, 0.01);
}

TEST(FramePacingTest, ALongIntervalKeepsThePeriodAndResetsTheTarget) {
  FramePacing p;
  // The first paced frame has no target yet: it is held by the margin alone.
  EXPECT_DOUBLE_EQ(PaceTarget(p, 1000.0, true, 2000), 1002.0);
  EXPECT_DOUBLE_EQ(p.wait_ms, 2.0);
  PaceTarget(p, 1015.0, true, 2000);
  double period = p.period_ms;
  EXPECT_NEAR(period, 1000.0 / 60.0 + (15.0 - 1000.0 / 60.0) * 0.01, 1e-9);
  // 40 ms on: far past the expected target, so it goes at once and the
  // target starts again from now.
  EXPECT_DOUBLE_EQ(PaceTarget(p, 1055.0, true, 2000), 1055.0);
  EXPECT_DOUBLE_EQ(p.wait_ms, 0.0);
  EXPECT_DOUBLE_EQ(p.period_ms, period);
  EXPECT_DOUBLE_EQ(p.next_target_ms, 1057.0 + period);
}

// A game slower than the display is never held; after one late frame the
// next on-time one is held by the margin again.
TEST(FramePacingTest, LateFramesGoAtOnceAndOnTimeOnesAreHeldByTheMargin) {
  const double period = 1000.0 / 60.0;
  struct Case {
    const char* name;
    double step_ms;      // between the presents after the first
    double late_ms;      // added before the last present
    double last_wait_ms;
  } cases[] = {
      {"every frame a period", period, 0.0, 2.0},
      {"every frame two periods", 2 * period, 0.0, 0.0},
      {"every frame four periods", 4 * period, 0.0, 0.0},
      {"a period, then one frame late", period, 3 * period, 0.0},
      {"a hitch, then a period", 4 * period, -3 * period, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacing p;
    double now = 1000.0;
    for (int i = 0; i < 50; ++i, now += c.step_ms) PaceTarget(p, now, true, 2000);
    now += c.late_ms;
    const double target = PaceTarget(p, now, true, 2000);
    EXPECT_NEAR(p.wait_ms, c.last_wait_ms, 0.05);
    EXPECT_NEAR(target - now, c.last_wait_ms, 0.05);
  }
}

TEST(FramePacingTest, WithoutPacingNothingIsHeldButThePeriodIsStillLearnt) {
  FramePacing p;
  EXPECT_DOUBLE_EQ(PaceTarget(p, 500.0, false, 2000), 500.0);
  EXPECT_DOUBLE_EQ(PaceTarget(p, 520.0, false, 2000), 520.0);
  EXPECT_DOUBLE_EQ(p.wait_ms, 0.0);
  EXPECT_GT(p.period_ms, 1000.0 / 60.0);
  EXPECT_DOUBLE_EQ(p.next_target_ms, 0.0);
}

TEST(FramePacingTest, PresentsCountIntervalsAndDoubleStepsOfTheGameCounter) {
  struct Step {
    double at;
    uint32_t counter;
    uint32_t double_steps;
  };
  // A step of 2 or 3 within 20 ms is a double step; a wider gap or step is not.
  const Step steps[] = {{100.0, 10, 0}, {116.0, 12, 1}, {132.0, 15, 2}, {148.0, 19, 2}, {190.0, 21, 2}, {206.0, 22, 2}};
  PresentBookkeeping b;
  for (const auto& s : steps) {
    CountPresent(b, s.at, 1.0, s.counter, true);
    EXPECT_EQ(b.double_steps, s.double_steps) << s.at;
  }
  EXPECT_EQ(b.presents.load(), 6u);
  EXPECT_DOUBLE_EQ(b.last_present_ms.load(), 206.0);
  EXPECT_EQ(b.intervals_ms, (std::vector<double>{16.0, 16.0, 16.0, 42.0, 16.0}));
  EXPECT_DOUBLE_EQ(b.pacing_wait_total_ms, 6.0);
}

TEST_F(FramePresentTest, ARequestForTheNextFrameBecomesItsNumber) {
  ASSERT_TRUE(EnsureDevice(state()));
  int32_t saved_trace = cfg::trace_frame, saved_profile = cfg::profile_frame;
  auto& s = state();
  s.frame_number = 41;
  cfg::trace_frame = -1;
  cfg::profile_frame = -2;
  PresentFrame(s);
  EXPECT_EQ(cfg::trace_frame, 43);
  EXPECT_EQ(cfg::profile_frame, 44);
  EXPECT_TRUE(IsTracedFrame(42));
  cfg::trace_frame = saved_trace;
  cfg::profile_frame = saved_profile;
}

TEST_F(FramePresentTest, ASceneLargerThanTheWindowIsScaledDownAndAnEmptyFrameShowsTheDebugColour) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  render_scale_ = 2.0;  // a 2560x1440 scene against the 1280x720 swap chain
  ASSERT_TRUE(EnsureDevice(state()));
  int32_t saved = cfg::debug_clear;
  cfg::debug_clear = 0x336699;
  recorder_.Clear();
  PresentFrame(state());
  cfg::debug_clear = saved;
  auto clears = recorder_.CallsStartingWith("ClearColor");
  ASSERT_EQ(clears.size(), 1u) << "the picture fills the window: no bars";
  EXPECT_EQ(clears[0].rfind("ClearColor 0 0.2 0.4 0.6 1 ", 0), 0u) << clears[0];
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 1u) << "the multisampled scene resolved to be drawn from";
  EXPECT_EQ(recorder_.Count("SetViewports 1 0,0 1280x720"), 1u);
  EXPECT_EQ(recorder_.Count("Draw 3 1 0 0"), 1u);
  EXPECT_EQ(recorder_.Count("Present"), 1u);
  EXPECT_EQ(state().end->presents.presents.load(), 1u);
}

TEST_F(FramePresentTest, TheFirstBusyFrameOfANewStageStartsTwoHiddenFrames) {
  auto& s = state();
  bool saved = cfg::warm_modes;
  struct Swap {
    uint32_t stage, draws;
    int32_t hidden_after;
  };
  struct Case {
    const char* name;
    bool warm_modes;
    std::vector<Swap> swaps;
  };
  const Case cases[] = {
      {"99 draws do not, 100 do, once per stage", true, {{5, 99, 0}, {5, 100, 2}, {5, 300, 1}, {5, 300, 0}, {5, 300, 0}}},
      {"the front end never", true, {{90, 500, 0}, {90, 500, 0}}},
      {"setting off: nowhere", false, {{5, 500, 0}, {6, 500, 0}}},
      {"a new stage cancels what is left", true, {{5, 100, 2}, {6, 10, 0}, {6, 100, 2}}},
  };
  for (const auto& c : cases) {
    s.Reset();
    cfg::warm_modes = c.warm_modes;
    for (const auto& swap : c.swaps) {
      s.counters.draws = swap.draws;
      RunWarmUpRule(s, swap.stage);
      EXPECT_EQ(s.end->hidden_frames, swap.hidden_after) << c.name << " at stage " << swap.stage;
    }
  }
  cfg::warm_modes = saved;
}

TEST_F(FramePresentTest, OnVulkanFramesAfterFramesStayValid) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  for (int frame = 0; frame < 5; ++frame) {
    BeginFrame(s);
    s.frame.command_list->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
    s.frame.command_list->ClearDepthStencil(true, true, 1.0f, 0);
    PresentFrame(s);
  }
  s.device->WaitIdle();
  EXPECT_EQ(s.frame_number.load(), 5u);
  state().Reset();
  ExpectNoVulkanMessages();
}

TEST_F(FramePresentTest, OnVulkanTheResolvedFrontBufferReachesAPresentersOwnDevice) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  tb::test::VulkanValidation presenter_vulkan;
  auto presenter_device = presenter_vulkan.vulkan()->CreateDevice("");
  ASSERT_NE(presenter_device, nullptr);
  if (!presenter_device->CanShareTextures()) GTEST_SKIP() << "the driver cannot share memory between devices";
  auto presenter = std::make_unique<tb::test::TestPresenter>(presenter_device.get(), 1280, 720);
  // The game's first ratio tick lifts the boot cover; these frames come after it.
  tb::test::SettingOverride cover("tb_boot_cover", "false");
  bool saved_presenter = cfg::presenter;
  cfg::presenter = true;
  Host().vulkan_presenter = [&presenter] { return presenter.get(); };
  // The runtime's pacing setting, 200 ms: each vertical blank is told 191 ms
  // before its job was queued.
  std::string pacing;
  std::optional<rex::cvar::FlagRegistrar> pacing_flag;
  if (!rex::cvar::GetFlagByName("present_pacing_offset_us"))
    pacing_flag.emplace(rex::cvar::StringFlag("present_pacing_offset_us", "Test", "", pacing));
  std::optional<tb::test::SettingOverride> pacing_value(std::in_place, "present_pacing_offset_us", "200000");
  auto steady_ns = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  constexpr int64_t kVblankShiftNs = 9'000'000 - 200'000'000;
  auto& s = state();
  ASSERT_TRUE(EnsureDevice(s));
  ASSERT_NE(s.output->vk_output, nullptr);
  EXPECT_EQ(s.output->swap_chain, nullptr);
  constexpr uint32_t kFront = 0x51230000;
  // A frame: clear, resolve into the front buffer, Swap's frame end. The
  // second is a hidden warm-up frame; the third runs through the game's ramp.
  auto frame = [&](std::array<float, 4> colour, int32_t hidden) {
    BeginFrame(s);
    s.frame.command_list->ClearColor(0, colour);
    s.draw->drawn_since_colour_resolve = true;  // as the clear entry point marks it
    NativeResolve(s, 0, kFront);
    s.end->front_buffer = kFront;
    s.end->hidden_frames = hidden;
    PresentFrame(s);
  };
  auto shown = [&] {
    return tb::test::ReadBackTexture(*presenter_device, *presenter->queue(), *presenter->destination)[640 * 360];
  };
  // A frame's vertical blank lies between the shifted times around its present.
  auto expect_vblank_within = [&](size_t n, int64_t before, int64_t after) {
    auto vblanks = presenter->Vblanks();
    ASSERT_EQ(vblanks.size(), n);
    EXPECT_GE(vblanks.back(), before + kVblankShiftNs);
    EXPECT_LE(vblanks.back(), after + kVblankShiftNs);
  };
  int64_t before = steady_ns();
  frame({0.0f, 0.0f, 1.0f, 1.0f}, 0);
  int64_t after = steady_ns();
  s.output->vk_output->WaitOutputJob(1);
  EXPECT_EQ(shown(), 0xC0000000u | (1023u << 20));
  expect_vblank_within(1, before, after);
  pacing_value.emplace("present_pacing_offset_us", "0");  // read once: later frames keep the first offset
  frame({1.0f, 0.0f, 0.0f, 1.0f}, 1);
  EXPECT_EQ(s.end->presents.presents.load(), 1u);
  EXPECT_EQ(shown(), 0xC0000000u | (1023u << 20)) << "the hidden frame is not handed over";
  EXPECT_EQ(presenter->Vblanks().size(), 1u) << "nor is its vertical blank told";
  for (size_t i = 0; i < 256; ++i) s.device_state->gamma_ramp[256 + i] = s.device_state->gamma_ramp[512 + i] = uint16_t(i * 257);
  for (size_t i = 0; i < 256; ++i) s.device_state->gamma_ramp[i] = 0;  // red off
  s.device_state->gamma_changes = 1;
  before = steady_ns();
  frame({1.0f, 1.0f, 0.0f, 1.0f}, 0);
  after = steady_ns();
  s.output->vk_output->WaitOutputJob(2);
  EXPECT_EQ(presenter->refreshes, 2);
  expect_vblank_within(2, before, after);
  EXPECT_EQ(shown(), 0xC0000000u | (1023u << 10));
  s.device->WaitIdle();
  state().Reset();  // joins the output worker before the devices go
  presenter.reset();
  presenter_device.reset();
  Host().vulkan_presenter = {};
  cfg::presenter = saved_presenter;
  ExpectNoVulkanMessages();
  presenter_vulkan.ExpectNoMessages();
}

}  // namespace
