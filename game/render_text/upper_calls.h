#pragma once
// What the timed message and overlay ask of the layers above them: the pad
// buttons that dismiss them (the players' pad records and the pad layer's
// queries). Each place is filled at start-up by the folder that builds its
// routine (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct TextUpperCalls {
  // (pad) -> the buttons its record holds down.
  UpperRoutine<uint32_t(uint32_t)> pad_held_buttons;
  // (pad, button mask) -> the masked buttons held, 0 while the pad idles.
  UpperRoutine<uint32_t(uint32_t, uint32_t)> pad_buttons_held;
};

inline TextUpperCalls& TextCallsUp() {
  static constinit TextUpperCalls places{};
  return places;
}

}  // namespace tb
