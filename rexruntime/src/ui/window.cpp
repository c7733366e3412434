/*
 * Wraps one SDL window and turns SDL events into calls on two kinds of listener: window listeners,
 * and input listeners sorted by order. Create makes the native window hidden and attaches it to
 * the SDL app context by its id; Open shows it and announces that to the listeners. HandleEvent
 * then takes the events, updates focus and key state first, and passes them on. The geometry
 * helpers convert between SDL's client area and the outer frame with its borders, which
 * ResizeToClient uses to keep a resized window inside the work area.
 */
#include "rex/ui/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "rex/logging.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/presenter.h"
#include "rex/ui/windowed_app_context.h"

namespace rex::ui {
namespace {

KeyEvent key_event(Window* window, const SDL_KeyboardEvent& key) {
  KeyEvent e;
  e.window = window;
  // Both the layout-dependent key symbol and the physical scancode are handed over for the
  // mapping.
  e.virtual_key = VirtualKeyFromSDL(key.keysym.sym, key.keysym.scancode);
  e.repeat = key.repeat != 0;
  e.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  e.ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
  e.alt = (key.keysym.mod & KMOD_ALT) != 0;
  return e;
}

int mouse_button_key(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return vk::kLButton;
    case SDL_BUTTON_RIGHT: return vk::kRButton;
    case SDL_BUTTON_MIDDLE: return vk::kMButton;
    case SDL_BUTTON_X1: return vk::kXButton1;
    case SDL_BUTTON_X2: return vk::kXButton2;
    // Buttons without a virtual key map to 0; the event still reaches the listeners.
    default: return 0;
  }
}

}  // namespace

// Works out the outer frame for a wanted client size, keeping the centre of the current frame
// where it can. Current {100,100,900,700}, work {0,0,1920,1040}, borders 8 left, right and bottom
// and 31 on top, client 1280 by 720: the outer size is 1296 by 759, left is 500 - 648 = -148 and
// is moved to 0, top is 400 - 379 = 21, giving {0,21,1296,780}.
std::optional<Rect> ClientResizeFrame(const Rect& current, const Rect& work, const FrameInsets& insets,
                                      int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // The cap at the work area applies to the outer size, so a request that is too big ends with a
  // smaller client area than asked for.
  int outer_w = std::min(width + insets.left + insets.right, work.width());
  int outer_h = std::min(height + insets.top + insets.bottom, work.height());
  // Integer division truncates toward zero, as the centre rule wants.
  int left = (current.left + current.right) / 2 - outer_w / 2;
  int top = (current.top + current.bottom) / 2 - outer_h / 2;
  // Since the outer size is at most the work size, pulling the frame in from the right or bottom
  // cannot push it past the left or top edge.
  if (left > work.right - outer_w) left = work.right - outer_w;
  if (left <= work.left) left = work.left;
  if (top > work.bottom - outer_h) top = work.bottom - outer_h;
  if (top <= work.top) top = work.top;
  return Rect{left, top, left + outer_w, top + outer_h};
}

Window::Window(WindowedAppContext& app_context, std::string title, uint32_t width, uint32_t height)
    : app_context_(app_context), title_(std::move(title)), width_(width), height_(height) {}

std::unique_ptr<Window> Window::Create(WindowedAppContext& app_context, std::string title,
                                       uint32_t width, uint32_t height) {
  std::unique_ptr<Window> window(new Window(app_context, std::move(title), width, height));
  // On failure the half-made object is destroyed here; its destructor returns at once because
  // window_ is null.
  if (!window->CreateNative()) return nullptr;
  return window;
}

bool Window::CreateNative() {
  // Stays hidden until Open, so title, listeners and full screen can be set before anything shows.
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             static_cast<int>(width_), static_cast<int>(height_),
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    GetLogger("ui")->error("SDL could not create a window: {}", SDL_GetError());
    return false;
  }
  window_id_ = SDL_GetWindowID(window_);
  // A context of another type is left alone, and the destructor makes the same check before
  // detaching.
  if (auto* sdl = dynamic_cast<SDLWindowedAppContext*>(&app_context_)) sdl->AttachWindow(window_id_, this);
  return true;
}

Window::~Window() {
  if (!window_) return;
  // Detached first, so the context no longer holds this window while it is being torn down. The
  // presenter then lets go before the SDL window it was given is destroyed.
  if (auto* sdl = dynamic_cast<SDLWindowedAppContext*>(&app_context_)) sdl->DetachWindow(window_id_);
  SetPresenter(nullptr);
  // SDL's cursor visibility belongs to the whole process, so a cursor hidden for this window would
  // otherwise stay hidden after it.
  if (cursor_visibility_ != kCursorShown) SDL_ShowCursor(SDL_ENABLE);
  SDL_DestroyWindow(window_);
}

bool Window::Open() {
  if (IsOpen()) return true;
  phase_ = Phase::kOpening;
  SDL_ShowWindow(window_);
  phase_ = Phase::kOpen;
  // Headless drivers never deliver focus; the window counts as focused there.
  auto* sdl = dynamic_cast<SDLWindowedAppContext*>(&app_context_);
  has_focus_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0 || (sdl && sdl->headless());
  // Sent once the phase is kOpen, so handlers that ask for the pixel size get real values rather
  // than 0.
  SendToListeners(&WindowListener::OnOpened);
  return true;
}

// Feeds a made-up close event straight into HandleEvent, not through SDL's queue, so OnClosing has
// run by the time this returns. It does not destroy the window; that is up to the listeners.
void Window::RequestClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = window_id_;
  HandleEvent(e);
}

void Window::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  // The old presenter is released before the new one is attached, so the two never hold the window
  // together through this method.
  if (presenter_) presenter_->SetWindow(nullptr);
  presenter_ = presenter;
  if (presenter_) presenter_->SetWindow(this);
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::AddListener(WindowListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}
void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, int order) {
  // Adding a listener again moves it to the new order instead of listing it twice.
  RemoveInputListener(listener);
  // upper_bound places a listener after those with the same order: with orders 0 and 5 present,
  // another 0 goes between them. Lower orders see events first and can mark them handled.
  auto at = std::upper_bound(input_listeners_.begin(), input_listeners_.end(), order,
                             [](int o, const auto& entry) { return o < entry.first; });
  input_listeners_.insert(at, {order, listener});
}
void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [&](const auto& entry) { return entry.second == listener; });
}

void Window::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  // Desktop full screen: a borderless window over the whole display, which
  // is what alt-tab friendly games use.
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    GetLogger("ui")->warn("Window: full screen {} failed: {}", fullscreen ? "on" : "off", SDL_GetError());
    // The headless drivers keep the state even when the driver cannot act on it.
  }
  fullscreen_ = fullscreen;
}

void Window::SetCursorVisibility(int visibility) {
  cursor_visibility_ = visibility;
  // Any value other than kCursorHidden shows the cursor.
  SDL_ShowCursor(visibility == kCursorHidden ? SDL_DISABLE : SDL_ENABLE);
}

uint32_t Window::GetActualPhysicalWidth() const {
  // Reports 0 until the window is open. The size is in pixels, which on a high-DPI display can be
  // larger than the size SDL_GetWindowSize gives.
  if (!IsOpen()) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return static_cast<uint32_t>(std::max(w, 0));
}
uint32_t Window::GetActualPhysicalHeight() const {
  if (!IsOpen()) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return static_cast<uint32_t>(std::max(h, 0));
}

FrameInsets Window::GetFrameInsets() const {
  FrameInsets insets;
  // Some video drivers cannot report borders; the insets are then all zero and the frame equals
  // the client area.
  if (SDL_GetWindowBordersSize(window_, &insets.top, &insets.left, &insets.bottom, &insets.right) != 0)
    insets = {};
  return insets;
}

// SDL's position and size describe the client area, so the borders are added on each side. A
// client of 1280 by 720 at (8,52) with borders 8, 31, 8, 8 (left, top, right, bottom) gives
// {0,21,1296,780}.
Rect Window::GetFrameRect() const {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  FrameInsets in = GetFrameInsets();
  return Rect{x - in.left, y - in.top, x + w + in.right, y + h + in.bottom};
}

Rect Window::GetWorkArea() const {
  int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect area{0, 0, 0, 0};
  // Falls back from the usable area to the full display bounds, and then to a fixed 1920 by 1080,
  // so callers get a rectangle even when SDL cannot tell.
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) {
    if (display < 0 || SDL_GetDisplayBounds(display, &area) != 0) area = {0, 0, 1920, 1080};
  }
  return Rect{area.x, area.y, area.x + area.w, area.y + area.h};
}

bool Window::HasCaption() const {
  uint32_t flags = SDL_GetWindowFlags(window_);
  return !fullscreen_ && !(flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN));
}

bool Window::IsMaximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
void Window::Restore() { SDL_RestoreWindow(window_); }

// The reverse of GetFrameRect: takes the borders off again and keeps each client side at 1 or
// more, since SDL rejects a size of 0.
void Window::SetFrameRect(const Rect& frame) {
  FrameInsets in = GetFrameInsets();
  SDL_SetWindowSize(window_, std::max(1, frame.width() - in.left - in.right),
                    std::max(1, frame.height() - in.top - in.bottom));
  SDL_SetWindowPosition(window_, frame.left + in.left, frame.top + in.top);
}

void Window::ResizeToClient(int width, int height) {
  // Does nothing without a caption, which covers full screen and borderless windows.
  if (width <= 0 || height <= 0 || !HasCaption()) return;
  // Done before the frame is read below, because the new position is centred on that frame.
  if (IsMaximized()) Restore();
  if (auto frame = ClientResizeFrame(GetFrameRect(), GetWorkArea(), GetFrameInsets(), width, height))
    SetFrameRect(*frame);
}

void Window::SendToListeners(void (WindowListener::*handler)(UIEvent&)) {
  UIEvent e{this};
  // A handler may remove listeners (or end the process); walk a copy.
  auto listeners = listeners_;
  for (WindowListener* l : listeners) (l->*handler)(e);
}

void Window::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: SendToListeners(&WindowListener::OnClosing); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          has_focus_ = true;
          SendToListeners(&WindowListener::OnGotFocus);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          has_focus_ = false;
          // Key releases go to whichever window has the focus, so keys held at this moment would
          // otherwise stay down.
          for (int key = 1; key < 256; ++key) SetKeyDown(key, false);
          SendToListeners(&WindowListener::OnLostFocus);
          break;
        // SDL sends this for size changes made by the user and by the program alike, so one case
        // covers both.
        case SDL_WINDOWEVENT_SIZE_CHANGED: SendToListeners(&WindowListener::OnResize); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: SendToListeners(&WindowListener::OnMonitorUpdate); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent e = key_event(this, event.key);
      bool down = event.type == SDL_KEYDOWN;
      // The key state is updated before the listeners run and whether or not one of them handles
      // the event.
      SetKeyDown(e.virtual_key, down);
      // As in SendToListeners, a copy is walked, because a handler may add or remove input
      // listeners.
      auto listeners = input_listeners_;
      for (auto& [order, l] : listeners) {
        down ? l->OnKeyDown(e) : l->OnKeyUp(e);
        if (e.handled) break;
      }
      break;
    }
    case SDL_TEXTINPUT: {
      auto listeners = input_listeners_;
      // Text has no handled flag, so each listener in the copy receives it.
      for (auto& [order, l] : listeners) l->OnTextInput(event.text.text);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseEvent e{this, event.button.x, event.button.y, 0, 0, mouse_button_key(event.button.button)};
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      SetKeyDown(e.button, down);
      auto listeners = input_listeners_;
      for (auto& [order, l] : listeners) {
        down ? l->OnMouseDown(e) : l->OnMouseUp(e);
        if (e.handled) break;
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      MouseEvent e{this, event.motion.x, event.motion.y, event.motion.xrel, event.motion.yrel};
      auto listeners = input_listeners_;
      for (auto& [order, l] : listeners) {
        l->OnMouseMove(e);
        if (e.handled) break;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      MouseEvent e{this};
      // With flipped (natural) scrolling SDL reports the opposite sign, so it is turned back: a
      // flipped y of -1 becomes 1.
      e.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      auto listeners = input_listeners_;
      for (auto& [order, l] : listeners) {
        l->OnMouseWheel(e);
        if (e.handled) break;
      }
      break;
    }
    default: break;
  }
}

}  // namespace rex::ui
