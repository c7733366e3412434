/*
 * Turns window events into input state that other threads can read through atomics. Event handlers
 * on the UI thread store focus, size, pointer and taps; the game's thread reads them and posts
 * warps and capture changes back to the UI thread. Captured state and SDL's relative mode can
 * differ for a while, so the mouse handlers test both.
 */
#include "tb_input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "rex/ui/keybinds.h"
#include "rex/ui/windowed_app_context.h"

namespace tb::input {

// Below every other listener: the menus' listeners may mark events handled.
constexpr int kListenerOrder = -1000;

SdlInput::SdlInput(rex::ui::Window& window, InputEvents events)
    : window_(window), app_context_(window.app_context()), events_(std::move(events)) {
  focus_ = window_.HasFocus();
  read_size();
  int x = 0, y = 0;
  // With the mouse over another window the position would not be ours, so the pointer stays
  // unknown until an event brings one.
  if (window_.sdl_window() && SDL_GetMouseFocus() == window_.sdl_window()) {
    SDL_GetMouseState(&x, &y);
    store_pointer(x, y);
  }
  window_.AddListener(this);
  window_.AddInputListener(this, kListenerOrder);
}

SdlInput::~SdlInput() { Detach(); }

void SdlInput::Detach() {
  // Only the first call does the work, so the destructor may follow an earlier Detach.
  if (gone_.exchange(true)) return;
  *alive_ = false;
  // Called directly, as this is the UI thread already; posted work would find the alive flag false
  // and do nothing.
  if (captured_) apply_capture(false);
  captured_ = false;
  window_.RemoveInputListener(this);
  window_.RemoveListener(this);
}

bool SdlInput::KeyHeld(int key) const {
  if (rex::ui::IsKeyDown(key)) return true;
  return key > 0 && key < static_cast<int>(tapped_.size()) && tapped_[key].load(std::memory_order_relaxed);
}

// Each tap is taken once: one that comes while the keys are taken counts in
// this frame or the next, never in neither.
void SdlInput::TakeKeys(std::array<bool, 256>& keys) {
  for (size_t key = 0; key < keys.size(); ++key) {
    // Reading and clearing are one step, so a tap cannot land between them and be lost.
    const bool tapped = key > 0 && tapped_[key].exchange(false, std::memory_order_relaxed);
    keys[key] = tapped || (key > 0 && rex::ui::IsKeyDown(static_cast<int>(key)));
  }
}

void SdlInput::KeysRead() {
  for (auto& t : tapped_) t.store(false, std::memory_order_relaxed);
}

void SdlInput::tap(int key) {
  if (key > 0 && key < static_cast<int>(tapped_.size())) tapped_[key].store(true, std::memory_order_relaxed);
}

void SdlInput::OnKeyDown(rex::ui::KeyEvent& e) {
  // A repeat of a held key is no new press; counted as a tap, it could make the key seem held for
  // a frame after its release.
  if (!e.repeat) tap(e.virtual_key);
}

std::optional<Size> SdlInput::ClientSize() const {
  const int w = width_.load(std::memory_order_relaxed), h = height_.load(std::memory_order_relaxed);
  if (w <= 0 || h <= 0) return std::nullopt;
  return Size{w, h};
}

std::optional<Point> SdlInput::Pointer() const {
  if (!pointer_known_.load(std::memory_order_relaxed)) return std::nullopt;
  return Point{pointer_x_.load(std::memory_order_relaxed), pointer_y_.load(std::memory_order_relaxed)};
}

void SdlInput::WarpPointer(Point p) {
  // Stored at once, so Pointer() gives the new place before the UI thread has moved the desktop
  // cursor.
  store_pointer(p.x, p.y);
  warps_.fetch_add(1, std::memory_order_relaxed);
  if (captured_ || gone_) return;  // our own pointer is the one that moved
  // The lambda holds its own share of the alive flag, which can thus be read even after the source
  // is gone.
  app_context_.CallInUIThread([this, p, alive = alive_] {
    if (*alive && window_.sdl_window()) SDL_WarpMouseInWindow(window_.sdl_window(), p.x, p.y);
  });
}

bool SdlInput::PointerBusy() const {
  if (!KeyDown(rex::ui::vk::kLButton) && !KeyDown(rex::ui::vk::kRButton)) return false;
  const auto p = Pointer();
  const auto size = ClientSize();
  if (!p || !size) return false;
  // The far edges are outside: in a client 1280 wide, x = 1279 is inside and 1280 is not.
  return p->x < 0 || p->y < 0 || p->x >= size->width || p->y >= size->height;
}

void SdlInput::SetCapture(bool captured) {
  // The window may have moved or changed size: the confining rectangle is
  // set again on every call while captured.
  if (gone_ || (!captured && !captured_)) return;
  // Set before the UI thread switches the mode, so Captured() tells what was asked for, not yet
  // what SDL does.
  captured_ = captured;
  app_context_.CallInUIThread([this, captured, alive = alive_] {
    if (*alive) apply_capture(captured);
  });
}

void SdlInput::apply_capture(bool captured) {
  SDL_Window* w = window_.sdl_window();
  if (!w) return;
  if (captured) {
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    const SDL_Rect rect{0, 0, width, height};
    SDL_SetWindowMouseRect(w, &rect);
    if (!SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_TRUE);
  } else {
    // The confinement goes first: X11 drops a warp while it stands.
    SDL_SetWindowMouseRect(w, nullptr);
    if (SDL_GetRelativeMouseMode()) {
      SDL_SetRelativeMouseMode(SDL_FALSE);
      // The desktop cursor reappears where our own pointer stood, not where it was when the
      // capture began.
      if (pointer_known_) SDL_WarpMouseInWindow(w, pointer_x_, pointer_y_);
    }
  }
}

void SdlInput::read_size() {
  int w = 0, h = 0;
  if (window_.sdl_window()) SDL_GetWindowSize(window_.sdl_window(), &w, &h);
  // Without an SDL window both stay 0, which ClientSize reports as no size.
  width_ = w;
  height_ = h;
}

void SdlInput::store_pointer(int x, int y) {
  pointer_x_.store(x, std::memory_order_relaxed);
  pointer_y_.store(y, std::memory_order_relaxed);
  pointer_known_.store(true, std::memory_order_relaxed);
}

void SdlInput::OnGotFocus(rex::ui::UIEvent&) { focus_ = true; }
void SdlInput::OnLostFocus(rex::ui::UIEvent&) {
  focus_ = false;
  KeysRead();  // the window lets go of every key
}
void SdlInput::OnResize(rex::ui::UIEvent&) { read_size(); }

void SdlInput::OnMouseMove(rex::ui::MouseEvent& e) {
  if (captured_ && SDL_GetRelativeMouseMode()) {
    // The desktop pointer stands still: ours moves, held inside the client.
    const int w = std::max(1, width_.load()), h = std::max(1, height_.load());
    // Motion past an edge is dropped, not saved up: at x = 1270 of 1280, dx = 25 gives 1279, and
    // dx = -5 then gives 1274. The minimum size of 1 keeps the clamp's bounds in order.
    store_pointer(std::clamp(pointer_x_.load() + e.dx, 0, w - 1), std::clamp(pointer_y_.load() + e.dy, 0, h - 1));
  } else {
    store_pointer(e.x, e.y);
  }
  // The raw counts go out even when our pointer is stopped at an edge, so motion never runs out
  // there.
  if (events_.motion && (e.dx != 0 || e.dy != 0)) events_.motion(e.dx, e.dy);
}

void SdlInput::OnMouseDown(rex::ui::MouseEvent& e) {
  // In relative mode the event's position is not that of our pointer and would make it jump.
  if (!(captured_ && SDL_GetRelativeMouseMode())) store_pointer(e.x, e.y);
  tap(e.button);
}
void SdlInput::OnMouseUp(rex::ui::MouseEvent& e) {
  // The tap is left standing, so a click that ends before the keys are read still counts.
  if (!(captured_ && SDL_GetRelativeMouseMode())) store_pointer(e.x, e.y);
}

void SdlInput::OnMouseWheel(rex::ui::MouseEvent& e) {
  if (events_.wheel && e.wheel != 0) events_.wheel(e.wheel);
}

}  // namespace tb::input
