#pragma once
// The game window on SDL2, its listeners and its geometry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace rex::ui {

class Presenter;
class Window;
class WindowedAppContext;
class SDLWindowedAppContext;

struct UIEvent {
  Window* window = nullptr;
};

struct KeyEvent {
  Window* window = nullptr;
  int virtual_key = 0;  // the runtime's key numbering (rex/ui/keybinds.h)
  bool repeat = false;
  bool shift = false, ctrl = false, alt = false;
  bool handled = false;
};

struct MouseEvent {
  Window* window = nullptr;
  int x = 0, y = 0;
  int dx = 0, dy = 0;
  int button = 0;  // virtual key of the button, 0 for motion
  int wheel = 0;   // notches, up positive
  bool handled = false;
};

// Window events; each does nothing unless overridden.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnOpened(UIEvent& e) {}
  virtual void OnClosing(UIEvent& e) {}  // a close request
  virtual void OnMonitorUpdate(UIEvent& e) {}
  virtual void OnClosed(UIEvent& e) {}
  virtual void OnDestroyed(UIEvent& e) {}
  virtual void OnDpiChanged(UIEvent& e) {}
  virtual void OnResize(UIEvent& e) {}
  virtual void OnGotFocus(UIEvent& e) {}
  virtual void OnLostFocus(UIEvent& e) {}
  virtual void OnFileDrop(UIEvent& e) {}
};

// Input events of a window, in listener order (lowest first).
class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(KeyEvent& e) {}
  virtual void OnKeyUp(KeyEvent& e) {}
  virtual void OnKeyChar(KeyEvent& e) {}
  virtual void OnMouseDown(MouseEvent& e) {}
  virtual void OnMouseMove(MouseEvent& e) {}
  virtual void OnMouseUp(MouseEvent& e) {}
  virtual void OnMouseWheel(MouseEvent& e) {}
  virtual void OnTextInput(const char* utf8) {}
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The outer frame that gives a client area of `width` x `height`: no larger
// than the work area, centred where the window was, and inside the work
// area. None when the size is not positive.
std::optional<Rect> ClientResizeFrame(const Rect& current_frame, const Rect& work_area,
                                      const FrameInsets& insets, int width, int height);

inline constexpr int kCursorShown = 0;
inline constexpr int kCursorAutoHide = 1;
inline constexpr int kCursorHidden = 2;

class Window {
 public:
  enum class Phase { kClosedOpenable, kOpening, kOpenBeforeClosing, kOpen, kClosing, kClosed };
  static constexpr uint32_t kBaseDpi = 96;

  static std::unique_ptr<Window> Create(WindowedAppContext& app_context, std::string title,
                                        uint32_t width, uint32_t height);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowedAppContext& app_context() const { return app_context_; }

  bool Open();
  // Asks the window to close, as the player's close button does.
  void RequestClose();

  const std::string& title() const { return title_; }
  void SetTitle(std::string title);

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  void AddInputListener(WindowInputListener* listener, int order);
  void RemoveInputListener(WindowInputListener* listener);

  bool IsFullscreen() const { return fullscreen_; }
  void SetFullscreen(bool fullscreen);
  int cursor_visibility() const { return cursor_visibility_; }
  void SetCursorVisibility(int visibility);

  Presenter* presenter() const { return presenter_; }
  // The presenter paints this window from now on; null detaches it.
  void SetPresenter(Presenter* presenter);

  Phase phase() const { return phase_; }
  // One of the four states between opening and closed.
  bool IsOpen() const {
    return phase_ == Phase::kOpening || phase_ == Phase::kOpenBeforeClosing ||
           phase_ == Phase::kOpen || phase_ == Phase::kClosing;
  }
  bool HasFocus() const { return has_focus_; }

  uint32_t GetActualPhysicalWidth() const;
  uint32_t GetActualPhysicalHeight() const;
  uint32_t GetDpi() const { return dpi_; }

  // Geometry for client-area resizes.
  Rect GetFrameRect() const;
  Rect GetWorkArea() const;
  FrameInsets GetFrameInsets() const;
  bool HasCaption() const;  // false for a borderless or full-screen window
  bool IsMaximized() const;
  void Restore();
  void SetFrameRect(const Rect& frame);
  // The client area becomes the given size (see ClientResizeFrame).
  void ResizeToClient(int width, int height);

  SDL_Window* sdl_window() const { return window_; }
  // Called by the app context with this window's events.
  void HandleEvent(const SDL_Event& event);

 private:
  Window(WindowedAppContext& app_context, std::string title, uint32_t width, uint32_t height);
  bool CreateNative();
  void SendToListeners(void (WindowListener::*handler)(UIEvent&));

  WindowedAppContext& app_context_;
  std::string title_;
  uint32_t width_, height_;
  SDL_Window* window_ = nullptr;
  uint32_t window_id_ = 0;
  Phase phase_ = Phase::kClosedOpenable;
  bool fullscreen_ = false;
  bool has_focus_ = false;
  int cursor_visibility_ = kCursorShown;
  uint32_t dpi_ = kBaseDpi;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<int, WindowInputListener*>> input_listeners_;
};

}  // namespace rex::ui
