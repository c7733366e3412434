#pragma once
// Which of SDL's game-controller buttons is which bit of the pad state: the
// host's controllers are read with it and the input script's virtual one is
// held with it.
#include <SDL.h>

#include <cstdint>

#include "consolelib/pads.h"

namespace tb::pads {

struct SdlPadButton {
  SDL_GameControllerButton button;
  uint16_t bit;
};

inline constexpr SdlPadButton kSdlPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kDpadRight},
    {SDL_CONTROLLER_BUTTON_START, kStart},          {SDL_CONTROLLER_BUTTON_BACK, kBack},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kRightShoulder},
    {SDL_CONTROLLER_BUTTON_GUIDE, kGuide},          {SDL_CONTROLLER_BUTTON_A, kButtonA},
    {SDL_CONTROLLER_BUTTON_B, kButtonB},            {SDL_CONTROLLER_BUTTON_X, kButtonX},
    {SDL_CONTROLLER_BUTTON_Y, kButtonY},
};

}  // namespace tb::pads
