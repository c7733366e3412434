/*
 * Shows a message by the first way that works: an installed handler, an SDL box, or the log with
 * the terminal. The title and handler are copied under the mutex and used after it is released, so
 * a handler may itself show a box or replace the handler without a deadlock.
 */
#include "rex/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "rex/logging.h"

namespace rex {
namespace {

struct BoxState {
  std::mutex mutex;
  std::string title = "Error";
  MessageBoxHandler handler;
};
BoxState& state() {
  // Never destroyed, so a message can still be shown while other statics are torn down.
  static BoxState* s = new BoxState;
  return *s;
}

bool display_available() {
  // SDL names a driver only once its video part is running; before that the environment is asked.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver) {
    std::string_view name = driver;
    return name != "offscreen" && name != "dummy";
  }
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (forced && (std::string_view(forced) == "offscreen" || std::string_view(forced) == "dummy"))
    return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

uint32_t sdl_flags(SimpleMessageBoxType type) {
  switch (type) {
    case SimpleMessageBoxType::kError: return SDL_MESSAGEBOX_ERROR;
    case SimpleMessageBoxType::kWarning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

void print(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
}

void show(SimpleMessageBoxType type, std::string_view message, bool on_terminal) {
  std::string title;
  MessageBoxHandler handler;
  {
    std::lock_guard lock(state().mutex);
    title = state().title;
    handler = state().handler;
  }
  // SDL and fprintf need a terminated string, which a string_view does not promise.
  std::string text(message);
  if (on_terminal) print(title, text);
  if (handler) {
    handler(type, message);
    return;
  }
  if (display_available() &&
      SDL_ShowSimpleMessageBox(sdl_flags(type), title.c_str(), text.c_str(), nullptr) == 0)
    return;
  // No one can see a box: the log and the terminal carry the text.
  GetLogger("ui")->info("Message box ({}): {}", title, text);
  // A start-up notice was already printed above, so it is not printed twice.
  if (!on_terminal) print(title, text);
}

}  // namespace

void SetMessageBoxTitle(std::string title) {
  std::lock_guard lock(state().mutex);
  state().title = std::move(title);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(state().mutex);
  state().handler = std::move(handler);
}

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message) { show(type, message, false); }

void ShowStartUpNotice(SimpleMessageBoxType type, std::string_view message) { show(type, message, true); }

}  // namespace rex
