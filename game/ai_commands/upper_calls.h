#pragma once
// What the AI commands ask of the port above them: its music slots in place
// of two commands. The port fills the places at start-up (architecture page,
// "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct AiCommandsUpperCalls {
  // (): each reads its operands at the running list's current command and
  // moves the offset on.
  UpperRoutine<void()> music_xtrack_play;
  UpperRoutine<void()> music_xtrack_stop;
};

inline AiCommandsUpperCalls& AiCommandsCallsUp() {
  static constinit AiCommandsUpperCalls places{};
  return places;
}

}  // namespace tb
