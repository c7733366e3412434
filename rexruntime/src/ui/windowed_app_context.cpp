#include "rex/ui/windowed_app_context.h"

#include <SDL.h>

#include <cstdlib>

#include "rex/logging.h"
#include "rex/ui/window.h"

namespace rex::ui {
namespace {

// No X11 or Wayland session: SDL would fail to start its video subsystem.
bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

WindowedAppContext::WindowedAppContext() : ui_thread_(std::this_thread::get_id()) {}
WindowedAppContext::~WindowedAppContext() = default;

bool WindowedAppContext::CallInUIThreadDeferred(std::function<void()> fn) {
  {
    std::lock_guard lock(pending_mutex_);
    if (pending_closed_) return false;
    pending_.push_back(std::move(fn));
  }
  NotifyUILoopOfPendingFunctions();
  return true;
}

bool WindowedAppContext::CallInUIThread(std::function<void()> fn) {
  if (IsInUIThread()) {
    fn();
    return true;
  }
  return CallInUIThreadDeferred(std::move(fn));
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool is_final) {
  // Functions may queue more; those run in this pass too.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(pending_mutex_);
      if (pending_.empty()) {
        if (is_final) pending_closed_ = true;
        return;
      }
      fn = std::move(pending_.front());
      pending_.pop_front();
    }
    fn();
  }
}

bool WindowedAppContext::HasPendingFunctions() {
  std::lock_guard lock(pending_mutex_);
  return !pending_.empty();
}

SDLWindowedAppContext::SDLWindowedAppContext() = default;

SDLWindowedAppContext::~SDLWindowedAppContext() {
  if (initialized_) {
    ExecutePendingFunctionsFromUIThread(true);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

bool SDLWindowedAppContext::Initialize() {
  if (initialized_) return true;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!(chosen && *chosen) && !has_display()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the game installs its own
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // The offscreen driver may be missing from SDL's build; dummy always exists.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      GetLogger("ui")->error("SDL video could not start: {}", SDL_GetError());
      return false;
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  std::string_view name = driver ? driver : "";
  headless_ = name == "offscreen" || name == "dummy";
  wake_event_type_ = SDL_RegisterEvents(1);
  if (wake_event_type_ == static_cast<uint32_t>(-1)) {
    GetLogger("ui")->error("SDL has no user event left for the UI queue");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  initialized_ = true;
  return true;
}

void SDLWindowedAppContext::NotifyUILoopOfPendingFunctions() {
  if (!initialized_) return;
  SDL_Event wake{};
  wake.type = wake_event_type_;
  SDL_PushEvent(&wake);
}

void SDLWindowedAppContext::QuitFromUIThread() {
  quit_requested_.store(true);
  NotifyUILoopOfPendingFunctions();
}

void SDLWindowedAppContext::AttachWindow(uint32_t sdl_window_id, Window* window) {
  windows_[sdl_window_id] = window;
}
void SDLWindowedAppContext::DetachWindow(uint32_t sdl_window_id) { windows_.erase(sdl_window_id); }

void SDLWindowedAppContext::Dispatch(const SDL_Event& event) {
  uint32_t window_id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: window_id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: window_id = event.key.windowID; break;
    case SDL_TEXTINPUT: window_id = event.text.windowID; break;
    case SDL_MOUSEMOTION: window_id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: window_id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: window_id = event.wheel.windowID; break;
    case SDL_QUIT:
      // The last window's close already arrives as its own close event.
      return;
    default: return;
  }
  if (auto it = windows_.find(window_id); it != windows_.end()) {
    it->second->HandleEvent(event);
  } else if (windows_.size() == 1) {
    // Keys and mouse without a window id (focus-less drivers) go to the only window.
    windows_.begin()->second->HandleEvent(event);
  }
}

bool SDLWindowedAppContext::PumpOnce(int wait_ms) {
  SDL_Event event;
  bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) != 0 : SDL_PollEvent(&event) != 0;
  while (got) {
    if (event.type != wake_event_type_) Dispatch(event);
    got = SDL_PollEvent(&event) != 0;
  }
  ExecutePendingFunctionsFromUIThread(false);
  return !quit_requested_.load();
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  if (!initialized_) return 1;
  // Windows repaint on their own schedule; the loop only needs to wake for
  // events and queued work, with a short timeout for the presenter.
  while (PumpOnce(16)) {
  }
  return exit_code();
}

}  // namespace rex::ui
