// The window layer's events as its loop sees them. The window opens on SDL's
// off-screen driver (asked for by name); the window system's events are put
// into SDL's queue as a driver would put them there.
#include "ui/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/environment_override.h"
#include "support/virtual_display.h"
#include "ui/painter.h"

namespace tb::launcher::ui {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = Window::Create({"events", 64, 48}, &error);
    ASSERT_TRUE(window_) << error;
    Event opened;
    while (window_->WaitEvent(opened, 0)) {
    }
  }

  void Push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); }
  void PushWindowEvent(Uint8 what, Uint32 window_id) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = window_id;
    ev.window.event = what;
    Push(ev);
  }
  // `file` is handed over to the window, which frees it as SDL's drops ask.
  void PushDrop(Uint32 type, const char* file = nullptr) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    ev.drop.file = file ? SDL_strdup(file) : nullptr;
    ev.drop.windowID = window_->id();
    Push(ev);
  }

  // The next event, if any. SDL ends each round of polling with a mark a
  // read stops at, so a round that ends at once is tried again.
  bool Next(Event& event) { return window_->WaitEvent(event, 0) || window_->WaitEvent(event, 0); }

  tb::test::EnvironmentOverride driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<Window> window_;
};

TEST_F(WindowEventsTest, CloseAndPointerMovesOfThisWindow) {
  Event event;
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE, window_->id() + 1);
  EXPECT_FALSE(Next(event)) << "another window's close is not ours";

  PushWindowEvent(SDL_WINDOWEVENT_CLOSE, window_->id());
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Close);

  SDL_Event motion;
  SDL_zero(motion);
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window_->id();
  motion.motion.x = 12;
  motion.motion.y = 34;
  Push(motion);
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::MouseMove);
  EXPECT_EQ(event.x, 12);
  EXPECT_EQ(event.y, 34);
}

// Each event of the window system the loop acts on, by the kind it comes as;
// events of no interest bring nothing.
TEST_F(WindowEventsTest, WindowSystemEventsComeAsTheirKinds) {
  const struct {
    Uint8 what;
    EventType type;
  } window_events[] = {
      {SDL_WINDOWEVENT_LEAVE, EventType::MouseLeave},
      {SDL_WINDOWEVENT_EXPOSED, EventType::Expose},
      {SDL_WINDOWEVENT_SHOWN, EventType::Expose},
      {SDL_WINDOWEVENT_SIZE_CHANGED, EventType::Expose},
      {SDL_WINDOWEVENT_RESTORED, EventType::Expose},
      {SDL_WINDOWEVENT_DISPLAY_CHANGED, EventType::DisplayChanged},
      {SDL_WINDOWEVENT_MOVED, EventType::None},
  };
  Event event;
  for (const auto& c : window_events) {
    SCOPED_TRACE(int(c.what));
    PushWindowEvent(c.what, window_->id());
    if (c.type == EventType::None) {
      EXPECT_FALSE(Next(event));
      continue;
    }
    ASSERT_TRUE(Next(event));
    EXPECT_EQ(event.type, c.type);
  }

  for (Uint32 type : {Uint32{SDL_QUIT}, Uint32{SDL_DISPLAYEVENT}}) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = type;
    Push(ev);
    ASSERT_TRUE(Next(event)) << type;
    EXPECT_EQ(event.type, type == SDL_QUIT ? EventType::Close : EventType::DisplayChanged);
  }
}

// Return on either keyboard part is Enter; the left button alone is reported,
// pressed and released where it happened.
TEST_F(WindowEventsTest, KeysAndTheLeftButton) {
  const struct {
    SDL_Keycode sym;
    Key key;
  } keys[] = {{SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter}, {SDLK_ESCAPE, Key::Escape}, {SDLK_a, Key::Other}};
  Event event;
  for (const auto& c : keys) {
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = window_->id();
    ev.key.keysym.sym = c.sym;
    Push(ev);
    ASSERT_TRUE(Next(event)) << c.sym;
    EXPECT_EQ(event.type, EventType::KeyDown);
    EXPECT_EQ(event.key, c.key) << c.sym;
  }

  const struct {
    Uint32 type;
    Uint8 button;
    EventType reported;
  } buttons[] = {
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, EventType::MouseDown},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, EventType::MouseUp},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, EventType::None},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, EventType::None},
  };
  for (const auto& c : buttons) {
    SCOPED_TRACE(int(c.button));
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = c.type;
    ev.button.windowID = window_->id();
    ev.button.button = c.button;
    ev.button.x = 21;
    ev.button.y = 9;
    Push(ev);
    if (c.reported == EventType::None) {
      EXPECT_FALSE(Next(event));
      continue;
    }
    ASSERT_TRUE(Next(event));
    EXPECT_EQ(event.type, c.reported);
    EXPECT_EQ(event.x, 21);
    EXPECT_EQ(event.y, 9);
  }
}

struct CountedMessage : Message {
  explicit CountedMessage(int* freed) : freed(freed) {}
  ~CountedMessage() override { ++*freed; }
  int* freed;
};

// A posted record comes back whole; one never handled, or posted after the
// window is gone, is freed and not delivered.
TEST_F(WindowEventsTest, PostedMessagesComeBackOrAreFreed) {
  int freed = 0;
  Poster post = window_->MakePoster();
  auto message = std::make_unique<CountedMessage>(&freed);
  message->code = 41;
  post(std::move(message));
  Event event;
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Posted);
  ASSERT_TRUE(event.message);
  EXPECT_EQ(event.message->code, 41);
  event = Event{};
  EXPECT_EQ(freed, 1);

  // Nothing posted is no event; one the queue's filter refuses is freed.
  post(nullptr);
  EXPECT_FALSE(Next(event));
  SDL_SetEventFilter([](void*, SDL_Event*) { return 0; }, nullptr);
  post(std::make_unique<CountedMessage>(&freed));
  SDL_SetEventFilter(nullptr, nullptr);
  EXPECT_EQ(freed, 2) << "refused by the queue";
  EXPECT_FALSE(Next(event));

  // Another window keeps SDL's queue open once this one has gone.
  std::string error;
  auto other = Window::Create({"other", 32, 32}, &error);
  ASSERT_TRUE(other) << error;
  post(std::make_unique<CountedMessage>(&freed));
  window_.reset();
  EXPECT_EQ(freed, 3) << "left in the queue when the window went";
  post(std::make_unique<CountedMessage>(&freed));
  EXPECT_EQ(freed, 4) << "posted after the window went";
  EXPECT_FALSE(other->WaitEvent(event, 0) || other->WaitEvent(event, 0));
}

TEST_F(WindowEventsTest, ADropHandsOverEveryFileInOrder) {
  Event event;
  PushDrop(SDL_DROPBEGIN);
  PushDrop(SDL_DROPFILE, "/games/a.bin");
  PushDrop(SDL_DROPFILE, "/games/b c.bin");
  PushDrop(SDL_DROPCOMPLETE);
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.type, EventType::Drop);
  EXPECT_EQ(event.paths, (std::vector<std::string>{"/games/a.bin", "/games/b c.bin"}));

  // A drop begun again before it was complete starts over.
  PushDrop(SDL_DROPBEGIN);
  PushDrop(SDL_DROPFILE, "/games/lost.bin");
  PushDrop(SDL_DROPBEGIN);
  PushDrop(SDL_DROPFILE, "/games/e.bin");
  PushDrop(SDL_DROPCOMPLETE);
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.paths, (std::vector<std::string>{"/games/e.bin"}));

  // Without its begin and end a drop comes one file at a time, and SDL's
  // copy of the name is freed (the second round counts, as below).
  for (int round = 0; round < 2; ++round) {
    const int held = SDL_GetNumAllocations();
    PushDrop(SDL_DROPFILE, "/games/d.bin");
    ASSERT_TRUE(Next(event));
    EXPECT_EQ(event.type, EventType::Drop);
    EXPECT_EQ(event.paths, (std::vector<std::string>{"/games/d.bin"}));
    if (round == 1) { EXPECT_EQ(SDL_GetNumAllocations(), held) << "the dropped name is freed"; }
  }

  // A drop of text only brings no files and no event, and its text is
  // freed (the second round counts, once the queue holds its entries).
  for (int round = 0; round < 2; ++round) {
    const int held = SDL_GetNumAllocations();
    PushDrop(SDL_DROPBEGIN);
    PushDrop(SDL_DROPTEXT, "some words");
    PushDrop(SDL_DROPCOMPLETE);
    EXPECT_FALSE(Next(event));
    if (round == 1) { EXPECT_EQ(SDL_GetNumAllocations(), held) << "the dropped text is freed"; }
  }
}

// A picture is shown from its top left, cut to the window in each direction,
// and one smaller than the window leaves the rest as it was.
// A display that is named but cannot be opened makes no window: the
// caller gets why, and the video subsystem is not left running.
TEST(WindowCreate, ADisplayThatCannotBeOpenedMakesNoWindowAndSaysWhy) {
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", std::nullopt};
  tb::test::EnvironmentOverride wayland{"WAYLAND_DISPLAY", std::nullopt};
  tb::test::EnvironmentOverride runtime{"XDG_RUNTIME_DIR", testing::TempDir()};  // no Wayland socket there
  tb::test::EnvironmentOverride display{"DISPLAY", ":4093"};                     // no server there
  const Uint32 before = SDL_WasInit(SDL_INIT_VIDEO);
  std::string error = "unset";
  EXPECT_EQ(Window::Create(WindowOptions{"t", 100, 100}, &error), nullptr);
  // SDL falls back to a driver that shows nothing, which is no display.
  EXPECT_EQ(error, "no display is available");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), before);
  EXPECT_EQ(Window::Create(WindowOptions{"t", 100, 100}, nullptr), nullptr) << "no error asked for";
}

TEST(WindowPresent, APictureIsCutToTheWindowEachWay) {
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "offscreen"};
  std::string error;
  // Taller than wide, so a width taken for a height shows.
  auto window = Window::Create({"present", 48, 64}, &error);
  ASSERT_TRUE(window) << error;
  SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window->id()));
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, 48);
  ASSERT_EQ(surface->h, 64);
  auto pixel = [&](int x, int y) {
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                            x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  };
  auto painted = [](int w, int h, uint32_t colour) {
    Image image(w, h);
    Painter(image).FillRect({0, 0, float(w), float(h)}, SolidBrush{colour});
    return image;
  };
  window->Present(painted(100, 100, 0xFF0000FF));
  EXPECT_EQ(pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(pixel(47, 63), 0x0000FFu) << "the window's last row and column";
  window->Present(painted(20, 30, 0xFF00FF00));
  EXPECT_EQ(pixel(19, 29), 0x00FF00u);
  EXPECT_EQ(pixel(20, 29), 0x0000FFu) << "right of the picture";
  EXPECT_EQ(pixel(19, 30), 0x0000FFu) << "below the picture";
}

// The bounds a window is given are the ones it reports, place and size.
TEST_F(WindowEventsTest, BoundsComeBackAsTheyWereSet) {
  window_->SetBounds({30, 40, 72, 56});
  const Rect r = window_->Bounds();
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 40);
  EXPECT_EQ(r.w, 72);
  EXPECT_EQ(r.h, 56);
}

// A window brought forward is shown; a window the window system cannot
// shape takes no shape and stays where it was moved to.
TEST_F(WindowEventsTest, BroughtForwardIsShownAndAPlainWindowTakesNoShape) {
  SDL_Window* sdl = SDL_GetWindowFromID(window_->id());
  ASSERT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
  window_->BringForward();
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

  window_->SetBounds({30, 40, 72, 56});
  SDL_SetWindowPosition(sdl, 5, 6);  // as the player's drag would
  window_->SetRoundedShape(8);
  EXPECT_EQ(window_->Bounds().x, 5);
  EXPECT_EQ(window_->Bounds().y, 6);
}

// The shape keeps every pixel of a square window and cuts only a round one's
// corners.
TEST(WindowShape, ASquareMaskKeepsEveryPixelAndARoundOneCutsTheCorners) {
  const auto alpha = [](const Image& mask, int x, int y) { return mask.Pixel(x, y) >> 24; };
  const Image square = ShapeMask(40, 30, 0);
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 15}}) EXPECT_EQ(alpha(square, x, y), 0xFFu) << x << "," << y;
  EXPECT_LT(alpha(ShapeMask(40, 30, 1), 0, 0), 0xFFu) << "the smallest rounding";
  const Image round = ShapeMask(40, 30, 8);
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}}) EXPECT_LT(alpha(round, x, y), 128u) << x << "," << y;
  for (auto [x, y] : {std::pair{20, 0}, {0, 15}, {20, 15}, {39, 15}}) EXPECT_EQ(alpha(round, x, y), 0xFFu) << x << "," << y;
}


// A window that cannot be made says why, and the video subsystem is left as
// it was: a driver that is not there, and a window too large for any.
TEST(WindowCreate, AWindowThatCannotBeMadeSaysWhyAndLeavesVideoAsItWas) {
  const Uint32 before = SDL_WasInit(SDL_INIT_VIDEO);
  std::string error;
  {
    tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "nosuch"};
    EXPECT_EQ(Window::Create({"t", 64, 48}, &error), nullptr);
    EXPECT_EQ(error, "nosuch not available");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), before);
  }
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "offscreen"};
  EXPECT_EQ(Window::Create({"t", 20000, 48}, &error), nullptr);
  EXPECT_EQ(error, "Window is too large.");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), before);
}

// A window gone takes its own window system window with it while another
// stays, and the last one gone leaves the video subsystem as it was.
TEST(WindowCreate, AWindowGoneTakesItsOwnAndTheLastLeavesVideoAsItWas) {
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "offscreen"};
  const Uint32 before = SDL_WasInit(SDL_INIT_VIDEO);
  std::string error;
  auto first = Window::Create({"first", 64, 48}, &error);
  ASSERT_TRUE(first) << error;
  auto second = Window::Create({"second", 64, 48}, &error);
  ASSERT_TRUE(second) << error;
  const unsigned first_id = first->id();
  first.reset();
  EXPECT_EQ(SDL_GetWindowFromID(first_id), nullptr);
  EXPECT_NE(SDL_GetWindowFromID(second->id()), nullptr);
  second.reset();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), before);
}

// On an X display: the window is shaped at the size asked for, with the
// window system's settings the launcher asks for, a cursor of its own for each
// kind, its display's work area, shapes that take no memory for good, and a
// press in its drag area moves the window instead of being reported. Made and
// closed twice beside another: the second time gives back all SDL took for it.
TEST(WindowOnX11, ShapedAtItsSizeWithItsCursorsAndItsDragArea) {
  switch (tb::test::RunOnADisplay("480x640x24")) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
  tb::test::EnvironmentOverride driver{"SDL_VIDEODRIVER", "x11"};
  std::string error;
  // Another window keeps the video running, as SDL would otherwise let go of
  // everything at once when the last one closes.
  auto keeper = Window::Create({"keeper", 32, 32}, &error);
  ASSERT_TRUE(keeper) << error;
  int held = 0;
  for (int round = 0; round < 2; ++round) {
    held = SDL_GetNumAllocations();
    auto window = Window::Create({"x11", 96, 64}, &error);
    ASSERT_TRUE(window) << error;
    window->SetCursor(Cursor::Hand);
  }
  EXPECT_EQ(SDL_GetNumAllocations(), held) << "left taken by a window made and closed";

  auto window = Window::Create({"x11", 96, 64}, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR), "0");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "0");
  SDL_Window* sdl = SDL_GetWindowFromID(window->id());
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_IsShapedWindow(sdl));
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);

  window->SetCursor(Cursor::Arrow);
  SDL_Cursor* const arrow = SDL_GetCursor();
  window->SetCursor(Cursor::Hand);
  SDL_Cursor* const hand = SDL_GetCursor();
  window->SetCursor(Cursor::Wait);
  SDL_Cursor* const wait = SDL_GetCursor();
  EXPECT_NE(arrow, SDL_GetDefaultCursor());
  EXPECT_NE(arrow, hand);
  EXPECT_NE(hand, wait);
  EXPECT_NE(arrow, wait);

  const DisplayInfo display = window->Display();
  EXPECT_EQ(display.work_area.x, 0);
  EXPECT_EQ(display.work_area.y, 0);
  EXPECT_EQ(display.work_area.w, 480);
  EXPECT_EQ(display.work_area.h, 640);

  window->SetRoundedShape(8);
  const int shaped = SDL_GetNumAllocations();
  window->SetRoundedShape(4);
  window->SetRoundedShape(8);
  EXPECT_EQ(SDL_GetNumAllocations(), shaped) << "left taken by a shape";

  window->SetDragArea([](int, int y) { return y < 20; });
  window->SetBounds({100, 100, 96, 64});
  window->Show();
  Event event;
  do {
    ASSERT_TRUE(window->WaitEvent(event));
  } while (event.type != EventType::Expose);
  // A press in the drag area, then one below it: X delivers them in order, so
  // once the second is reported the first would have come before it.
  ASSERT_EQ(std::system("xdotool mousemove --sync 148 110 click 1 mousemove --sync 148 140 click 1"), 0);
  do {
    ASSERT_TRUE(window->WaitEvent(event));
  } while (event.type != EventType::MouseDown);
  EXPECT_EQ(event.x, 48);
  EXPECT_EQ(event.y, 40) << "the press in the drag area was reported";
}

}  // namespace
}  // namespace tb::launcher::ui
