// The game window on SDL's headless driver: its events reach the listeners
// as the runtime's own, the presenter it is handed paints it, and a window SDL
// refuses is no window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "rex/ui/keybinds.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"
#include "support/guest_bench.h"

namespace {

namespace vk = rex::ui::vk;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.Initialize());
    window_ = rex::ui::Window::Create(context_, "window", 64, 48);
    ASSERT_NE(window_, nullptr);
  }
  void Send(const SDL_Event& e) { window_->HandleEvent(e); }
  void SendWindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(window_->sdl_window());
    Send(e);
  }

  rex::ui::SDLWindowedAppContext context_;
  std::unique_ptr<rex::ui::Window> window_;
};

// Each of a window's events, told by the handler it reaches.
struct EventTrace : rex::ui::WindowListener {
  void OnClosing(rex::ui::UIEvent& e) override { Note("closing", e); }
  void OnMonitorUpdate(rex::ui::UIEvent& e) override { Note("monitor", e); }
  void OnResize(rex::ui::UIEvent& e) override { Note("resize", e); }
  void OnGotFocus(rex::ui::UIEvent& e) override { Note("focus", e); }
  void OnLostFocus(rex::ui::UIEvent& e) override { Note("blur", e); }
  void Note(const char* what, rex::ui::UIEvent& e) {
    seen.push_back(what);
    windows.push_back(e.window);
  }
  std::vector<std::string> seen;
  std::vector<rex::ui::Window*> windows;
};

TEST_F(WindowTest, EachWindowEventReachesItsOwnHandler) {
  EventTrace trace;
  window_->AddListener(&trace);
  window_->RequestClose();  // as the close button does
  SendWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SendWindowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED);
  SendWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  SendWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  SendWindowEvent(SDL_WINDOWEVENT_MOVED);  // no handler of its own
  SendWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(trace.seen, (std::vector<std::string>{"closing", "closing", "monitor", "resize", "focus", "blur"}));
  EXPECT_EQ(trace.windows, std::vector<rex::ui::Window*>(trace.seen.size(), window_.get()));
  window_->RemoveListener(&trace);
}

struct MouseTrace : rex::ui::WindowInputListener {
  void OnMouseDown(rex::ui::MouseEvent& e) override { seen.push_back({e.button, true}); }
  void OnMouseUp(rex::ui::MouseEvent& e) override { seen.push_back({e.button, false}); }
  std::vector<std::pair<int, bool>> seen;
};

// Every button SDL names reaches the listeners as the runtime's key for it,
// held down from its press to its release; one SDL does not name is key 0.
TEST_F(WindowTest, EachMouseButtonReachesTheListenersAsItsKey) {
  MouseTrace trace;
  window_->AddInputListener(&trace, 0);
  const std::pair<uint8_t, int> buttons[] = {
      {SDL_BUTTON_LEFT, vk::kLButton},   {SDL_BUTTON_RIGHT, vk::kRButton}, {SDL_BUTTON_MIDDLE, vk::kMButton},
      {SDL_BUTTON_X1, vk::kXButton1},    {SDL_BUTTON_X2, vk::kXButton2},   {SDL_BUTTON_X2 + 1, 0},
  };
  for (auto [button, key] : buttons) {
    trace.seen.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    Send(e);
    if (key != 0) {
      EXPECT_TRUE(rex::ui::IsKeyDown(key)) << int(button);
    }
    e.type = SDL_MOUSEBUTTONUP;
    Send(e);
    if (key != 0) {
      EXPECT_FALSE(rex::ui::IsKeyDown(key)) << int(button);
    }
    EXPECT_EQ(trace.seen, (std::vector<std::pair<int, bool>>{{key, true}, {key, false}})) << int(button);
  }
  window_->RemoveInputListener(&trace);
}

// Notes each window it is handed.
class WindowRecordingPresenter : public rex::ui::Presenter {
 public:
  explicit WindowRecordingPresenter(std::vector<std::pair<const void*, rex::ui::Window*>>* out) : out_(out) {}
  void SetWindow(rex::ui::Window* window) override {
    out_->push_back({this, window});
    window_ = window;
  }
  void SetGuestOutput(const uint32_t*, int, int) override {}
  void PaintFromUIThread() override {}

 private:
  std::vector<std::pair<const void*, rex::ui::Window*>>* out_;
};

// A presenter handed over takes the window; the one before lets go of it
// first, and a window going away takes its presenter's window along.
TEST_F(WindowTest, APresenterHandedOverTakesTheWindowFromTheOneBefore) {
  std::vector<std::pair<const void*, rex::ui::Window*>> calls;
  WindowRecordingPresenter first(&calls), second(&calls);
  rex::ui::Window* const w = window_.get();
  window_->SetPresenter(&first);
  window_->SetPresenter(&first);  // the one it has: nothing to do
  window_->SetPresenter(&second);
  EXPECT_EQ(window_->presenter(), &second);
  window_->SetPresenter(nullptr);
  EXPECT_EQ(window_->presenter(), nullptr);
  window_->SetPresenter(&first);
  window_.reset();
  using Calls = std::vector<std::pair<const void*, rex::ui::Window*>>;
  EXPECT_EQ(calls, (Calls{{&first, w}, {&first, nullptr}, {&second, w}, {&second, nullptr}, {&first, w},
                          {&first, nullptr}}));
  EXPECT_EQ(first.window(), nullptr);
}

// SDL refuses a window larger than it can make: Create answers none and
// says why.
TEST_F(WindowTest, AWindowSdlRefusesIsNoneAndIsTold) {
  tb::test::LogCapture log;
  EXPECT_EQ(rex::ui::Window::Create(context_, "huge", 20000, 20000), nullptr);
  EXPECT_TRUE(log.Contains("SDL could not create a window: Window is too large"));
}

}  // namespace
