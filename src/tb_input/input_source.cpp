/*
 * Holds the current input source behind an atomic pointer and gives the frame thread a fixed
 * snapshot of the keys. TakeFrameKeys records the calling thread and fills the snapshot; KeyDown
 * then answers that thread from it and other threads from the live state.
 */
#include "tb_input/input_source.h"

#include <atomic>

namespace tb::input {
namespace {

// No window: nothing held, nothing in front, no pointer.
class IdleSource final : public InputSource {
 public:
  bool KeyHeld(int) const override { return false; }
  bool HasWindow() const override { return false; }
  bool Foreground() const override { return false; }
  std::optional<Size> ClientSize() const override { return std::nullopt; }
  std::optional<Point> Pointer() const override { return std::nullopt; }
  void WarpPointer(Point) override {}
  bool PointerBusy() const override { return false; }
  void SetCapture(bool) override {}
  bool Captured() const override { return false; }
};

IdleSource g_idle;
std::atomic<InputSource*> g_source{&g_idle};

}  // namespace

bool InputSource::KeyDown(int key) const {
  // Relaxed order is enough: a thread sees its own store, and only the thread that matches touches
  // the snapshot.
  if (frame_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id())
    return key > 0 && key < static_cast<int>(frame_keys_.size()) && frame_keys_[static_cast<size_t>(key)];
  return KeyHeld(key);
}

void InputSource::TakeKeys(std::array<bool, 256>& keys) {
  // Reads first, forgets after: the other way round, a tap would be gone before it was seen.
  for (size_t key = 0; key < keys.size(); ++key) keys[key] = KeyHeld(static_cast<int>(key));
  KeysRead();
}

void InputSource::TakeFrameKeys() {
  frame_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  TakeKeys(frame_keys_);
}

bool InputSource::AnyKeyDown() const {
  for (int key = 1; key <= 254; ++key)
    if (KeyDown(key)) return true;
  return false;
}

InputSource& Input() { return *g_source.load(std::memory_order_acquire); }

// Release pairs with the acquire in Input(), so a reader on another thread sees the source fully
// built.
void SetInputSource(InputSource* source) { g_source.store(source ? source : &g_idle, std::memory_order_release); }

}  // namespace tb::input
