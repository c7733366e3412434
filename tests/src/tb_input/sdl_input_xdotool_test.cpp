// The game window's input as the desktop delivers it: xdotool's keys, wheel
// and motion on a real X display (a virtual one when there is none) reach
// the key table and the hooks' counts through the SDL source.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "rex/ui/keybinds.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"
#include "support/virtual_display.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_input/sdl_input.h"

// Last: the X11 headers behind it define words such as None and Bool.
#include <SDL2/SDL_syswm.h>

// The session bus library keeps a buffer of its own to the end of the
// process once SDL's video start-up has used it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace std::chrono_literals;

bool xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

// Where the desktop's pointer is, as the X server tells another client.
tb::input::Point desktop_pointer() {
  tb::input::Point p{-1, -1};
  if (FILE* f = popen("xdotool getmouselocation 2>/dev/null", "r")) {
    if (std::fscanf(f, "x:%d y:%d", &p.x, &p.y) != 2) p = {-1, -1};
    pclose(f);
  }
  return p;
}

// Runs the window's events until `done`; the limit only ends a run whose
// event never comes, far past what a loaded machine takes to deliver one.
template <class Done>
bool pump_until(rex::ui::SDLWindowedAppContext& context, Done&& done) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    context.PumpOnce(5);
    if (done()) return true;
  }
  return false;
}

void run_window_test();

TEST(SdlInputOnADisplay, XdotoolKeysWheelAndMotionReachTheCounts) {
  switch (tb::test::RunOnADisplay()) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
  tb::hooks::ResetInputHooksForTesting();
  run_window_test();
  SDL_Quit();
  tb::hooks::ResetInputHooksForTesting();
}

void run_window_test() {
  rex::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  ASSERT_FALSE(context.headless());
  auto window = rex::ui::Window::Create(context, "input", 320, 240);
  ASSERT_TRUE(window && window->Open());
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window->sdl_window(), &wm));
  ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
  const std::string id = std::to_string(static_cast<unsigned long>(wm.info.x11.window));
  {
    tb::input::SdlInput input(*window, {tb::hooks::TakeMouseMotion, tb::hooks::TakeMouseWheel});
    tb::input::SetInputSource(&input);
    ASSERT_TRUE(xdotool("windowfocus --sync " + id));
    ASSERT_TRUE(pump_until(context, [&] { return input.Foreground(); }));

    ASSERT_TRUE(xdotool("mousemove --window " + id + " 100 100"));
    ASSERT_TRUE(pump_until(context, [&] { return input.Pointer() == tb::input::Point{100, 100}; }));
    tb::hooks::Shared().mouse_dx = 0;
    tb::hooks::Shared().mouse_dy = 0;
    ASSERT_TRUE(xdotool("mousemove_relative -- 30 12"));
    EXPECT_TRUE(pump_until(context, [&] {
      return tb::hooks::Shared().mouse_dx == 30 && tb::hooks::Shared().mouse_dy == 12;
    })) << tb::hooks::Shared().mouse_dx.load() << " " << tb::hooks::Shared().mouse_dy.load();

    // A held key stays down across a read of the taps.
    ASSERT_TRUE(xdotool("keydown k"));
    EXPECT_TRUE(pump_until(context, [&] { return rex::ui::IsKeyDown('K'); }));
    input.KeysRead();
    EXPECT_TRUE(input.KeyDown('K')) << "held";
    ASSERT_TRUE(xdotool("keyup k"));
    EXPECT_TRUE(pump_until(context, [&] { return !rex::ui::IsKeyDown('K'); }));
    input.KeysRead();

    ASSERT_TRUE(xdotool("keydown e"));
    EXPECT_TRUE(pump_until(context, [&] { return input.KeyDown('E'); }));
    ASSERT_TRUE(xdotool("keyup e"));
    EXPECT_TRUE(pump_until(context, [&] { return !rex::ui::IsKeyDown('E'); }));
    EXPECT_TRUE(input.KeyDown('E')) << "pressed since the last read";
    input.KeysRead();
    EXPECT_FALSE(input.KeyDown('E'));
    // A tap or a click between two reads is seen by the next one, once; so
    // is a tap with shift held.
    for (const auto& [action, key] : {std::pair<const char*, int>{"key f", 'F'}, {"click 1", rex::ui::vk::kLButton},
                                      {"key shift+h", 'H'}}) {
      ASSERT_TRUE(xdotool(action));
      EXPECT_TRUE(pump_until(context, [&] { return input.KeyDown(key); })) << action;
      EXPECT_TRUE(pump_until(context, [&] { return !rex::ui::IsKeyDown(key); })) << action;
      EXPECT_TRUE(input.KeyDown(key)) << action;
      input.KeysRead();
      EXPECT_FALSE(input.KeyDown(key)) << action;
    }

    // Taps are kept for keys 1 to 255: the first and the last count; key 0, a
    // key past the table and a repeat do not.
    const std::tuple<int, bool, bool> presses[] = {
        {1, false, true}, {255, false, true}, {0, false, false}, {256, false, false}, {'J', true, false}};
    for (const auto& [key, repeat, kept] : presses) {
      rex::ui::KeyEvent e;
      e.virtual_key = key;
      e.repeat = repeat;
      input.OnKeyDown(e);
      EXPECT_EQ(input.KeyDown(key), kept) << key;
      input.KeysRead();
    }
    // The frame's keys hold the first and the last key's taps for the taking
    // thread, and nothing written past them keeps it from seeing that.
    rex::ui::KeyEvent first, last;
    first.virtual_key = 1;
    last.virtual_key = 255;
    input.OnKeyDown(first);
    input.OnKeyDown(last);
    bool taken = false, first_taken = false, again = true;
    std::thread([&] {  // a thread of its own: this one goes on reading the keys live
      input.TakeFrameKeys();
      taken = input.KeyDown(255);
      first_taken = input.KeyDown(1);
      input.TakeFrameKeys();
      again = input.KeyDown(255);
    }).join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(first_taken);
    EXPECT_FALSE(again) << "a tap is taken once";

    // A press and a release put our pointer where they happened, x and y
    // each in its place.
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 130 60"));
    ASSERT_TRUE(pump_until(context, [&] { return input.Pointer() == tb::input::Point{130, 60}; }));
    for (const char* action : {"mousedown 1", "mouseup 1"}) {
      const bool down = action[5] == 'd';
      ASSERT_TRUE(xdotool(action));
      EXPECT_TRUE(pump_until(context, [&] { return rex::ui::IsKeyDown(rex::ui::vk::kLButton) == down; }));
      EXPECT_EQ(input.Pointer(), (tb::input::Point{130, 60})) << action;
    }
    input.KeysRead();
    // Button 1, the first key, held when the frame's keys are taken is down
    // in them with no tap since the last read.
    ASSERT_TRUE(xdotool("mousedown 1"));
    ASSERT_TRUE(pump_until(context, [&] { return rex::ui::IsKeyDown(rex::ui::vk::kLButton); }));
    input.KeysRead();
    bool held_in_frame = false;
    std::thread([&] {
      input.TakeFrameKeys();
      held_in_frame = input.KeyDown(rex::ui::vk::kLButton);
    }).join();
    EXPECT_TRUE(held_in_frame);
    ASSERT_TRUE(xdotool("mouseup 1"));
    ASSERT_TRUE(pump_until(context, [&] { return !rex::ui::IsKeyDown(rex::ui::vk::kLButton); }));
    input.KeysRead();

    ASSERT_TRUE(xdotool("click 4"));  // the wheel, one step up
    ASSERT_TRUE(xdotool("click 5"));
    ASSERT_TRUE(xdotool("click 5"));
    EXPECT_TRUE(pump_until(context, [&] {
      return tb::hooks::Shared().wheel_up == 1 && tb::hooks::Shared().wheel_down == 2;
    })) << tb::hooks::Shared().wheel_up.load() << " " << tb::hooks::Shared().wheel_down.load();

    // Captured: relative motion, the desktop pointer stays, ours follows
    // inside the client area.
    input.SetCapture(true);
    context.PumpOnce(5);
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    tb::hooks::Shared().mouse_dx = 0;
    ASSERT_TRUE(xdotool("mousemove_relative -- 500 0"));
    EXPECT_TRUE(pump_until(context, [&] { return tb::hooks::Shared().mouse_dx >= 500; }))
        << tb::hooks::Shared().mouse_dx.load();
    EXPECT_EQ(input.Pointer()->x, 319);
    // Confined to the whole client area, from its corner.
    const SDL_Rect* confined = SDL_GetWindowMouseRect(window->sdl_window());
    ASSERT_NE(confined, nullptr);
    EXPECT_EQ(confined->x, 0);
    EXPECT_EQ(confined->y, 0);
    EXPECT_EQ(confined->w, 320);
    EXPECT_EQ(confined->h, 240);

    // A button held with our pointer outside the client area is busy (a drag
    // the desktop owns); inside, and with no button, it is not. Warping while
    // captured moves only our pointer.
    ASSERT_TRUE(xdotool("click 1"));
    ASSERT_TRUE(pump_until(context, [&] { return input.KeyDown(rex::ui::vk::kLButton); }));
    const uint64_t warps = input.Warps();
    const auto desktop_before = desktop_pointer();
    const std::pair<tb::input::Point, bool> places[] = {{{0, 0}, false},   {{319, 239}, false}, {{320, 10}, true},
                                                        {{10, 240}, true}, {{-1, 10}, true},    {{10, -1}, true}};
    for (const auto& [at, busy] : places) {
      input.WarpPointer(at);
      EXPECT_EQ(input.Pointer(), at);
      EXPECT_EQ(input.PointerBusy(), busy) << at.x << "," << at.y;
    }
    EXPECT_EQ(input.Warps(), warps + std::size(places));
    EXPECT_EQ(desktop_pointer(), desktop_before) << "the desktop's pointer moved with ours";
    input.KeysRead();
    EXPECT_FALSE(input.PointerBusy()) << "no button held";
    // A motion moves ours by its counts, wherever SDL has its own.
    input.WarpPointer({100, 100});
    rex::ui::MouseEvent relative;
    relative.x = 250;
    relative.y = 200;
    relative.dx = 3;
    relative.dy = -2;
    input.OnMouseMove(relative);
    EXPECT_EQ(input.Pointer(), (tb::input::Point{103, 98}));

    // Let go, the desktop pointer is put where ours was last.
    input.WarpPointer({40, 30});
    input.SetCapture(false);
    context.PumpOnce(5);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_EQ(SDL_GetWindowMouseRect(window->sdl_window()), nullptr);
    int window_x = 0, window_y = 0;
    SDL_GetWindowPosition(window->sdl_window(), &window_x, &window_y);
    const auto desktop = desktop_pointer();
    EXPECT_EQ(desktop.x - window_x, 40);
    EXPECT_EQ(desktop.y - window_y, 30);
    // Not captured, a warp moves the desktop's pointer with ours.
    input.WarpPointer({70, 50});
    EXPECT_TRUE(pump_until(context, [&] {
      const auto p = desktop_pointer();
      return p.x - window_x == 70 && p.y - window_y == 50;
    }));
    // An input made while the pointer is over the window knows where it is
    // before any motion reaches it.
    ASSERT_TRUE(pump_until(context, [&] {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      return SDL_GetMouseFocus() == window->sdl_window() && x == 70 && y == 50;
    }));
    {
      tb::input::SdlInput fresh(*window, {tb::hooks::TakeMouseMotion, tb::hooks::TakeMouseWheel});
      EXPECT_EQ(fresh.Pointer(), (tb::input::Point{70, 50}));
      // Detached from its window, it captures nothing.
      fresh.Detach();
      fresh.SetCapture(true);
      EXPECT_FALSE(fresh.Captured());
    }
    // Made while the desktop's pointer is off the window, an input knows no
    // pointer until an event gives it one, and a button held then is not a
    // drag outside.
    ASSERT_TRUE(xdotool("mousemove 1279 799"));
    ASSERT_TRUE(pump_until(context, [&] { return SDL_GetMouseFocus() != window->sdl_window(); }));
    {
      std::vector<std::pair<int, int>> moved;
      tb::input::SdlInput direct(*window, {[&](int dx, int dy) { moved.emplace_back(dx, dy); }, nullptr});
      EXPECT_EQ(direct.Pointer(), std::nullopt);
      rex::ui::KeyEvent button;
      button.virtual_key = rex::ui::vk::kLButton;
      direct.OnKeyDown(button);
      ASSERT_TRUE(direct.KeyDown(rex::ui::vk::kLButton));
      EXPECT_FALSE(direct.PointerBusy());
      direct.KeysRead();
      // A press and a release each put it where they happened.
      rex::ui::MouseEvent click;
      click.x = 7;
      click.y = 9;
      click.button = rex::ui::vk::kRButton;
      direct.OnMouseDown(click);
      EXPECT_EQ(direct.Pointer(), (tb::input::Point{7, 9}));
      click.x = 11;
      click.y = 13;
      direct.OnMouseUp(click);
      EXPECT_EQ(direct.Pointer(), (tb::input::Point{11, 13}));
      // Motion onto an edge counts; an event that moves nothing does not.
      const int motions[][4] = {{0, 50, -4, 0}, {20, 0, 0, -3}, {5, 5, 0, 0}};
      for (const auto& m : motions) {
        rex::ui::MouseEvent e;
        e.x = m[0];
        e.y = m[1];
        e.dx = m[2];
        e.dy = m[3];
        direct.OnMouseMove(e);
      }
      EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{-4, 0}, {0, -3}}));
      EXPECT_EQ(direct.Pointer(), (tb::input::Point{5, 5}));
    }
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 70 50"));
    ASSERT_TRUE(pump_until(context, [&] { return SDL_GetMouseFocus() == window->sdl_window(); }));

    // Another window taking the focus puts this one in the background and
    // lets go of the keys pressed since the last read.
    auto other = rex::ui::Window::Create(context, "other", 160, 120);
    ASSERT_TRUE(other && other->Open());
    SDL_SysWMinfo other_wm;
    SDL_VERSION(&other_wm.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(other->sdl_window(), &other_wm));
    ASSERT_TRUE(xdotool("windowfocus --sync " + id));
    ASSERT_TRUE(pump_until(context, [&] { return input.Foreground(); }));
    ASSERT_TRUE(xdotool("key g"));
    ASSERT_TRUE(pump_until(context, [&] { return input.KeyDown('G'); }));
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(static_cast<unsigned long>(other_wm.info.x11.window))));
    EXPECT_TRUE(pump_until(context, [&] { return !input.Foreground(); }));
    EXPECT_FALSE(input.KeyDown('G'));
    other.reset();
    ASSERT_TRUE(xdotool("windowfocus --sync " + id));
    ASSERT_TRUE(pump_until(context, [&] { return input.Foreground(); }));

    // A client area one pixel high still has its size.
    SDL_SetWindowSize(window->sdl_window(), 320, 1);
    EXPECT_TRUE(pump_until(context, [&] {
      const auto size = input.ClientSize();
      return size && size->width == 320 && size->height == 1;
    }));
    // And one a pixel wide.
    SDL_SetWindowSize(window->sdl_window(), 1, 240);
    EXPECT_TRUE(pump_until(context, [&] {
      const auto size = input.ClientSize();
      return size && size->width == 1 && size->height == 240;
    }));
    SDL_SetWindowSize(window->sdl_window(), 320, 1);
    EXPECT_TRUE(pump_until(context, [&] { return input.ClientSize() && input.ClientSize()->width == 320; }));

    // The window closing while captured lets the desktop pointer go.
    input.SetCapture(true);
    context.PumpOnce(5);
    ASSERT_TRUE(SDL_GetRelativeMouseMode());
    input.Detach();
    EXPECT_FALSE(input.Captured());
    EXPECT_FALSE(input.HasWindow());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_EQ(SDL_GetWindowMouseRect(window->sdl_window()), nullptr);
    tb::input::SetInputSource(nullptr);

    // A detached input hears the window no more: a resize that a listener
    // added after it sees leaves its size as it was.
    struct ResizeSeen : rex::ui::WindowListener {
      int resizes = 0;
      void OnResize(rex::ui::UIEvent&) override { ++resizes; }
    } seen;
    window->AddListener(&seen);
    SDL_SetWindowSize(window->sdl_window(), 200, 100);
    EXPECT_TRUE(pump_until(context, [&] { return seen.resizes > 0; }));
    window->RemoveListener(&seen);
    const auto kept = input.ClientSize();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 320);
    EXPECT_EQ(kept->height, 1);
    // Nor its keys: a tap heard after it counts for nothing.
    struct KeyUpSeen : rex::ui::WindowInputListener {
      int ups = 0;
      void OnKeyUp(rex::ui::KeyEvent&) override { ++ups; }
    } key_seen;
    window->AddInputListener(&key_seen, 0);
    input.KeysRead();
    ASSERT_TRUE(xdotool("key h"));
    EXPECT_TRUE(pump_until(context, [&] { return key_seen.ups > 0 && !rex::ui::IsKeyDown('H'); }));
    window->RemoveInputListener(&key_seen);
    EXPECT_FALSE(input.KeyDown('H'));
  }
  window.reset();
  // The app detaches its input as the window closes and again before it
  // attaches the next window's: that second time, and the end of the input,
  // touch nothing of the window gone.
  auto closing = rex::ui::Window::Create(context, "closing", 160, 120);
  ASSERT_TRUE(closing && closing->Open());
  auto left = std::make_unique<tb::input::SdlInput>(*closing, tb::input::InputEvents{});
  left->Detach();
  closing.reset();
  left->Detach();
  EXPECT_FALSE(left->HasWindow());
  left.reset();
}

}  // namespace
