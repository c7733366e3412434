#pragma once
// What the port's input hooks ask of the desktop: keys and buttons held now,
// whether the game window has the focus, the pointer in client pixels, and
// the cursor capture. The SDL source serves the game program; tests and
// benchmarks put a scripted source in its place.
#include <cstdint>
#include <optional>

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
  virtual ~InputSource() = default;
  // Keys and mouse buttons by the runtime's key numbers; a key pressed since
  // the keys were last read counts as held once, however soon it went up.
  virtual bool KeyDown(int key) const = 0;
  // The game has read this frame's keys (its thread, once a frame).
  virtual void KeysRead() {}
  // Any key or button from 1 to 254 held.
  virtual bool AnyKeyDown() const;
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
};

// The source the hooks read; a source that does nothing until one is set.
InputSource& Input();
// Not owned; null puts the idle source back.
void SetInputSource(InputSource* source);

}  // namespace tb::input
