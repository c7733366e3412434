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

// A knock handler that posts a message with `code` to the window's thread.
std::function<void()> PostOnKnock(const Poster& poster, int code);

}  // namespace tb::launcher::ui
