// The game program's start-up with the default GPU plugin and the compiler
// library beside the program: the native renderer takes over, and a small
// console image whose main clears and swaps in a loop puts its clear colour
// in the game window. Runs on a virtual display when there is none; needs
// ImageMagick for the screenshot.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "rex/function_table.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/virtual_display.h"
#include "support/xex_image.h"
#include "tb_app/app_tb_app.h"
#include "tb_pch/guest_calls.h"

namespace {

constexpr uint32_t kEntry = 0x82410DDC;
constexpr uint32_t kParams = 0x82001000;   // present parameters: width, height
constexpr uint32_t kDeviceWord = 0x82001100;
constexpr uint32_t kClearColour = 0xFF2080C0;  // A R G B

std::atomic<uint32_t> g_frames{0};
std::atomic<bool> g_stop{false};

// The image's main: makes the device, then clears and swaps until told to
// stop, as a title's frame loop does.
void clear_and_swap_main(rex::PPCContext& ctx, uint8_t* base) {
  rex::Store32(base, kParams, 1280);
  rex::Store32(base, kParams + 4, 720);
  tb::CallGuest(ctx, base, tb::slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, kDeviceWord});
  const uint32_t device = rex::Load32(base, kDeviceWord);
  if (device == 0) return;
  while (!g_stop.load() && g_frames.load() < 100000) {
    ctx.f1.f64 = 1.0;
    tb::CallGuest(ctx, base, tb::slots::D3DDevice_Clear, {device, 0, 0, 0x31, kClearColour, 0, 0});
    tb::CallGuest(ctx, base, tb::slots::D3DDevice_Swap, {device, 0, 0});
    g_frames.fetch_add(1);
  }
}

// Pixels of the root window as "r,g,b r,g,b ..." through ImageMagick's text
// output, from one screenshot.
std::string root_pixels(const std::vector<std::pair<int, int>>& points, const std::filesystem::path& shot) {
  if (points.empty()) return "no window on the screen";
  std::string full = "import -window root '" + shot.string() + "' 2>/dev/null";
  if (std::system(full.c_str()) != 0) return "no screenshot";
  std::string all;
  for (auto [x, y] : points) {
    std::string crop = "convert '" + shot.string() + "' -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                       " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:-";
    FILE* pipe = popen(crop.c_str(), "r");
    if (!pipe) return "no pipe";
    char text[64] = {};
    size_t n = fread(text, 1, sizeof(text) - 1, pipe);
    pclose(pipe);
    if (!all.empty()) all += ' ';
    all += std::string(text, n);
  }
  return all;
}

// Three points of the game window's client area where the screen shows it:
// two corners, 2 pixels in, and the middle.
std::vector<std::pair<int, int>> client_points() {
  rex::ui::Window* window = tb::FindGameWindow();
  if (!window || !window->sdl_window()) return {};
  SDL_Window* native = window->sdl_window();
  SDL_Rect client{};
  SDL_GetWindowPosition(native, &client.x, &client.y);
  SDL_GetWindowSize(native, &client.w, &client.h);
  SDL_Rect screen{};
  SDL_Rect shown{};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(native), 0), &screen) != 0 ||
      !SDL_IntersectRect(&client, &screen, &shown) || shown.w < 8 || shown.h < 8)
    return {};
  return {{shown.x + 2, shown.y + 2},
          {shown.x + shown.w - 3, shown.y + shown.h - 3},
          {shown.x + shown.w / 2, shown.y + shown.h / 2}};
}

// The program's start-up and loop in this process, reporting on stderr.
[[noreturn]] void run_game_window(const std::filesystem::path& runtime, const std::filesystem::path& shot) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  tb::test::ProgramPathOverride program(runtime / "Tamberlyn Q88");
  rex::ui::SDLWindowedAppContext context;
  if (!context.Initialize()) std::_Exit(3);
  const rex::GuestFunctionPair main_pair{kEntry, reinterpret_cast<uint64_t>(&clear_and_swap_main)};
  static auto table = rex::BuildFunctionTable({&main_pair, 1});
  rex::PPCImageInfo info{};
  info.code_base = rex::kCodeBase;
  info.code_size = rex::kCodeSize;
  info.image_base = rex::kImageBase;
  info.image_size = rex::kImageSize;
  info.function_table = reinterpret_cast<uint64_t>(table.data());
  tb::test::LogCapture log;
  tb::TbApp app(context, info);
  if (!app.OnInitialize()) std::_Exit(4);
  bool framed = tb::test::PumpUntil(context, [] { return g_frames.load() >= 30; }, std::chrono::seconds(60));
  // Where the window's client area shows on the screen, whatever the screen's
  // size: points near two of its corners and its middle.
  const std::string pixel = root_pixels(client_points(), shot);
  const uint32_t frames = g_frames.load();
  g_stop.store(true);
  std::fprintf(stderr, "framed=%d plugin_failed=%d headless=%d frames_ok=%d pixel=%s\n", int(framed),
               int(log.Contains("Failed to load GPU plugin")), int(log.Contains("(headless)")), int(frames >= 30),
               pixel.c_str());
  if (std::getenv("TB_WINDOW_LOG"))
    for (const auto& line : log.lines()) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(GameWindowDeathTest, DefaultPluginWithTheCompilerBesideClearsTheWindowFrameAfterFrame) {
  switch (tb::test::RunOnADisplay()) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  if (std::system("command -v import >/dev/null && command -v convert >/dev/null") != 0)
    GTEST_SKIP() << "needs ImageMagick";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tb::test::ScratchFolder scratch;
  const auto runtime = scratch / "resources" / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(scratch / "resources" / "userdata");
  std::filesystem::copy_file(TB_DXCOMPILER_PATH, runtime / "libdxcompiler.so");
  tb::test::XexImageSpec spec;
  spec.entry_point = kEntry;
  tb::test::WriteXexImage(scratch / "resources" / "assets" / "default.xex", spec);
  // TB_WINDOW_SHOT keeps the screenshot for a look.
  const char* keep = std::getenv("TB_WINDOW_SHOT");
  const std::filesystem::path shot = keep ? std::filesystem::path(keep) : scratch / "window.png";
  // The pre-setup installs crash handlers, and the renderer's threads are
  // not joined here: the run ends with _Exit in a child process.
  EXPECT_EXIT(run_game_window(runtime, shot),
      ::testing::ExitedWithCode(0), "framed=1 plugin_failed=0 headless=0 frames_ok=1 pixel=32,128,192 32,128,192 32,128,192");
}

}  // namespace
