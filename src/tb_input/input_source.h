#pragma once
// What the port's input hooks ask of the desktop: keys and buttons held now,
// whether the game window has the focus, the pointer in client pixels, and
// the cursor capture. The SDL source serves the game program; tests and
// benchmarks put a scripted source in its place.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace tb::input {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  int width = 0, height = 0;
};

class InputSource {
 public:
  InputSource() = default;
  // A copy, or a source set anew, has taken no frame's keys yet.
  InputSource(const InputSource&) {}
  InputSource& operator=(const InputSource&) {
    frame_thread_.store(std::thread::id{}, std::memory_order_relaxed);
    frame_keys_.fill(false);
    return *this;
  }
  virtual ~InputSource() = default;
  // Keys and mouse buttons by the runtime's key numbers as they stand now; a
  // key pressed since the taps were last forgotten counts as held once,
  // however soon it went up.
  virtual bool KeyHeld(int key) const = 0;
  // The taps are forgotten (the keys were taken, or the window let go).
  virtual void KeysRead() {}
  // The frame's keys: on the thread that took them (TakeFrameKeys) as they
  // stood then, so every hook of one frame sees the same presses, and a
  // press that comes in the middle of a frame waits for the next; on other
  // threads, as they stand now.
  bool KeyDown(int key) const;
  // Any key or button from 1 to 254 down, as KeyDown reads them.
  bool AnyKeyDown() const;
  // The game's thread takes its frame's keys, first thing in its frame.
  void TakeFrameKeys();
  // A game window exists.
  virtual bool HasWindow() const = 0;
  // The game window has the keyboard focus (the foreground is ours).
  virtual bool Foreground() const = 0;
  virtual std::optional<Size> ClientSize() const = 0;
  virtual std::optional<Point> Pointer() const = 0;
  virtual void WarpPointer(Point p) = 0;
  // How often WarpPointer moved the pointer: motion after a warp starts
  // where the warp put it.
  virtual uint64_t Warps() const { return 0; }
  // A button is held with the pointer outside the client area (the player
  // drags the window's frame or another window): the capture lets go.
  virtual bool PointerBusy() const = 0;
  // Hidden cursor, confined to the client area, relative motion; or none.
  virtual void SetCapture(bool captured) = 0;
  virtual bool Captured() const = 0;

 protected:
  // Each key held now, the taps among them forgotten as they are read.
  virtual void TakeKeys(std::array<bool, 256>& keys);

 private:
  std::array<bool, 256> frame_keys_{};  // the taking thread's alone
  std::atomic<std::thread::id> frame_thread_{};
};

// The source the hooks read; a source that does nothing until one is set.
InputSource& Input();
// Not owned; null puts the idle source back.
void SetInputSource(InputSource* source);

}  // namespace tb::input
