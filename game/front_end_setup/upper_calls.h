#pragma once
// What the set-up screens ask of the layers above them: the debug menu's
// open test, which keeps the menu stick from the screens while the menu is
// open. The debug menu fills the place at start-up (architecture page,
// "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct SetupScreensUpperCalls {
  // () -> the debug menu's open byte.
  UpperRoutine<uint32_t()> debug_menu_is_open;
};

inline SetupScreensUpperCalls& SetupScreensCallsUp() {
  static constinit SetupScreensUpperCalls places{};
  return places;
}

}  // namespace tb
