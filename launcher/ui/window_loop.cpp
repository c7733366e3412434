/*
 * Waits for window events and hands them to the loop's callbacks, holding back a wanted paint
 * until no event is waiting.
 */
#include "ui/window_loop.h"

namespace tb::launcher::ui {

void RunWindowLoop(Window& window, const WindowLoop& loop) {
  while (!loop.closed()) {
    Event event;
    if (!window.WaitEvent(event, loop.dirty() ? 0 : -1)) {
      if (loop.dirty()) loop.paint();
      continue;
    }
    if (event.type == EventType::Expose) {
      loop.redraw();
      continue;
    }
    loop.dispatch(event);
  }
}

// The handler keeps its own copy of the poster, not the caller's reference.
std::function<void()> PostOnKnock(const Poster& poster, int code) {
  return [poster, code] {
    auto message = std::make_unique<Message>();
    message->code = code;
    poster(std::move(message));
  };
}

}  // namespace tb::launcher::ui
