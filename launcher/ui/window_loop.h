#pragma once
// The event loop every launcher window runs.
#include <functional>
#include <memory>

#include "ui/window.h"

namespace tb::launcher::ui {

struct WindowLoop {
  std::function<bool()> closed;           // the loop ends once this is true
  std::function<bool()> dirty;            // a paint is wanted
  std::function<void()> paint;            // paints now and clears the wish
  std::function<void()> redraw;           // asks for a paint
  std::function<void(Event&)> dispatch;   // every other event
};

// Runs the window's events until `closed`. Paints once the queue is drained,
// so a burst of events costs one frame; an expose asks for a paint.
void RunWindowLoop(Window& window, const WindowLoop& loop);

// Hands the pointer, key and close events every window takes the same way
// to its logic; false for any other kind, which the window handles itself.
template <typename Logic>
bool DispatchInputEvent(Logic& logic, const Event& event) {
  switch (event.type) {
    case EventType::MouseMove:
      logic.MouseMove(event.x, event.y);
      return true;
    case EventType::MouseLeave:
      logic.MouseLeave();
      return true;
    case EventType::MouseDown:
      logic.MouseDown(event.x, event.y);
      return true;
    case EventType::MouseUp:
      logic.MouseUp(event.x, event.y);
      return true;
    case EventType::KeyDown:
      logic.KeyDown(event.key);
      return true;
    case EventType::Close:
      logic.CloseRequested();
      return true;
    default:
      return false;
  }
}

// A knock handler that posts a message with `code` to the window's thread.
std::function<void()> PostOnKnock(const Poster& poster, int code);

}  // namespace tb::launcher::ui
