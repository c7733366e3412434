#pragma once
// A game controller of the port's own, attached through SDL's virtual
// joysticks, on which the test input script holds buttons, sticks and
// triggers. The pad interface finds it as it finds a plugged controller, so
// the game sees a connected pad and reads the script's presses through its
// own pad poll.
#include <SDL.h>

#include <optional>

#include "consolelib/pads.h"

namespace tb::input {

class VirtualPad {
 public:
  VirtualPad() = default;
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Attaches the controller (SDL's controller support started for it);
  // false when SDL refuses. Its events count with no window in focus: the
  // script's input does not depend on the desktop.
  bool Attach();
  bool attached() const { return joystick_ != nullptr; }
  // The state held from SDL's next controller update on; sticks up and
  // right positive, as the pad interface answers them.
  void Hold(const pads::PadState& state);
  // The joystick's instance, for tests that find it among the controllers.
  SDL_JoystickID instance() const { return instance_; }

 private:
  SDL_Joystick* joystick_ = nullptr;
  int device_index_ = -1;
  SDL_JoystickID instance_ = -1;
  bool started_ = false;
  std::optional<pads::PadState> held_;
};

}  // namespace tb::input
