#include "tb_input/virtual_pad.h"

#include <algorithm>

#include "consolelib/sdl_pad_buttons.h"
#include "rex/logging.h"

namespace tb::input {
namespace {

// The joystick's buttons and axes are the controller's in SDL's order, so
// SDL's own mapping of a virtual controller names each one.
constexpr int kButtonCount = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
constexpr int kAxisCount = SDL_CONTROLLER_AXIS_TRIGGERRIGHT + 1;

// Up is positive for the guest and negative for SDL.
Sint16 sdl_y(int16_t guest) { return static_cast<Sint16>(std::clamp(-static_cast<int32_t>(guest), -32768, 32767)); }
// A trigger's whole axis runs from released (-32768) to pulled (32767); SDL
// halves it to the controller's 0..32767 and the pad source scales that to
// a byte, each rounding down, so the axis is placed just above the value
// that reads back as `v`.
Sint16 sdl_trigger(uint8_t v) {
  if (v == 0) return -32768;
  const int64_t wanted = (int64_t{v} * 32767 + 254) / 255;
  const int64_t above = (wanted * 65535 + 32766) / 32767 + 1;
  return static_cast<Sint16>(std::min<int64_t>(-32768 + above, 32767));
}

}  // namespace

VirtualPad::~VirtualPad() {
  if (joystick_) SDL_JoystickClose(joystick_);
  if (device_index_ >= 0) {
    // Device indexes move as others come and go: find ours by its instance.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
  }
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool VirtualPad::Attach() {
  if (joystick_) return true;
  auto log = rex::GetLogger("input");
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
  if (!started_) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      log->warn("The script's controller cannot be attached: {}", SDL_GetError());
      return false;
    }
    started_ = true;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = kAxisCount;
  desc.nbuttons = kButtonCount;
  desc.button_mask = (1u << kButtonCount) - 1;
  desc.axis_mask = (1u << kAxisCount) - 1;
  desc.name = "Script controller";
  device_index_ = SDL_JoystickAttachVirtualEx(&desc);
  if (device_index_ < 0) {
    log->warn("The script's controller cannot be attached: {}", SDL_GetError());
    return false;
  }
  instance_ = SDL_JoystickGetDeviceInstanceID(device_index_);
  joystick_ = SDL_JoystickOpen(device_index_);
  if (!joystick_) {
    log->warn("The script's controller cannot be opened: {}", SDL_GetError());
    return false;
  }
  held_.reset();
  Hold({});
  log->info("The input script's controller is attached");
  return true;
}

void VirtualPad::Hold(const pads::PadState& state) {
  if (!joystick_ || held_ == state) return;
  held_ = state;
  for (const auto& b : pads::kSdlPadButtons)
    SDL_JoystickSetVirtualButton(joystick_, b.button, (state.buttons & b.bit) != 0 ? SDL_PRESSED : SDL_RELEASED);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, state.left_x);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, sdl_y(state.left_y));
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTX, state.right_x);
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_RIGHTY, sdl_y(state.right_y));
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, sdl_trigger(state.left_trigger));
  SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, sdl_trigger(state.right_trigger));
}

}  // namespace tb::input
