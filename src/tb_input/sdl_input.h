#pragma once
// The input source of the game program: the game window's SDL events as the
// UI thread hands them on. Keys come from the runtime's key table; focus,
// pointer and client size are kept in atomics the game's thread reads; the
// capture is relative mouse mode confined to the client area, switched on
// the UI thread. While captured the pointer does not move on the desktop, so
// a pointer of our own follows the relative motion inside the client area,
// as a clipped desktop pointer would.
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "rex/ui/window.h"
#include "tb_input/input_source.h"

namespace tb::input {

struct InputEvents {
  std::function<void(int dx, int dy)> motion;  // relative counts
  std::function<void(int notches)> wheel;      // up positive
};

class SdlInput final : public InputSource, public rex::ui::WindowListener, public rex::ui::WindowInputListener {
 public:
  // UI thread. The window must outlive the source.
  SdlInput(rex::ui::Window& window, InputEvents events);
  // UI thread.
  ~SdlInput() override;
  // The window is closing (UI thread): the listeners go, and the source
  // answers as one without a window from now on. Other threads may still
  // hold it, so it is not deleted.
  void Detach();

  bool KeyHeld(int key) const override;
  void KeysRead() override;
  bool HasWindow() const override { return !gone_.load(std::memory_order_relaxed); }
  bool Foreground() const override { return HasWindow() && focus_.load(std::memory_order_relaxed); }
  std::optional<Size> ClientSize() const override;
  std::optional<Point> Pointer() const override;
  void WarpPointer(Point p) override;
  uint64_t Warps() const override { return warps_.load(std::memory_order_relaxed); }
  bool PointerBusy() const override;
  void SetCapture(bool captured) override;
  bool Captured() const override { return captured_.load(std::memory_order_relaxed); }

  // Window events (UI thread).
  void OnGotFocus(rex::ui::UIEvent& e) override;
  void OnLostFocus(rex::ui::UIEvent& e) override;
  void OnResize(rex::ui::UIEvent& e) override;
  void OnKeyDown(rex::ui::KeyEvent& e) override;
  void OnMouseMove(rex::ui::MouseEvent& e) override;
  void OnMouseDown(rex::ui::MouseEvent& e) override;
  void OnMouseUp(rex::ui::MouseEvent& e) override;
  void OnMouseWheel(rex::ui::MouseEvent& e) override;

 protected:
  void TakeKeys(std::array<bool, 256>& keys) override;

 private:
  void read_size();
  void store_pointer(int x, int y);
  void tap(int key);
  void apply_capture(bool captured);  // UI thread

  rex::ui::Window& window_;  // UI thread, until Detach
  rex::ui::WindowedAppContext& app_context_;
  std::atomic<bool> gone_{false};
  InputEvents events_;
  std::atomic<bool> focus_{false};
  std::atomic<bool> captured_{false};
  std::atomic<int> width_{0}, height_{0};
  std::atomic<int> pointer_x_{-1}, pointer_y_{-1};
  std::atomic<bool> pointer_known_{false};
  std::atomic<uint64_t> warps_{0};
  // Keys and buttons that went down since the game last read the keys: a
  // tap shorter than a frame still reaches it.
  std::array<std::atomic<bool>, 256> tapped_{};
  // Work posted to the UI thread runs only while the source lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tb::input
