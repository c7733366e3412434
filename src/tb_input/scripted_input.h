#pragma once
// An input source that a test or benchmark sets by hand: keys held, focus,
// pointer and client size; warps and capture changes are recorded.
#include <array>
#include <vector>

#include "tb_input/input_source.h"

namespace tb::input {

class ScriptedInput final : public InputSource {
 public:
  bool KeyHeld(int key) const override { return key > 0 && key < 256 && (keys[key] || tapped[key]); }
  void KeysRead() override { tapped.fill(false); }
  bool HasWindow() const override { return window; }
  bool Foreground() const override { return window && foreground; }
  std::optional<Size> ClientSize() const override { return client; }
  std::optional<Point> Pointer() const override { return pointer; }
  void WarpPointer(Point p) override {
    warps.push_back(p);
    pointer = p;
  }
  uint64_t Warps() const override { return warps.size(); }
  bool PointerBusy() const override { return busy; }
  void SetCapture(bool on) override {
    if (on != captured) capture_changes.push_back(on);
    captured = on;
  }
  bool Captured() const override { return captured; }

  void Hold(int key, bool down = true) { keys[key] = down; }
  // Down and up again before the keys are read: held once, as the window's
  // source counts it.
  void Tap(int key) { tapped[key] = true; }

  std::array<bool, 256> keys{};
  std::array<bool, 256> tapped{};
  bool window = true;
  bool foreground = true;
  bool busy = false;
  bool captured = false;
  std::optional<Size> client = Size{1280, 720};
  std::optional<Point> pointer;
  std::vector<Point> warps;
  std::vector<bool> capture_changes;
};

}  // namespace tb::input
