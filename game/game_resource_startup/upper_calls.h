#pragma once
// What the resource start-up and the model passes over it ask of the layers
// above them: a line in the debug menu's messages, where a named resource or
// a model's part is not found. The debug menu fills the place at start-up
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct ResourceUpperCalls {
  // (UTF-16 text): a line added to the debug menu's messages.
  UpperRoutine<void(uint32_t)> debug_menu_add_message;
};

inline ResourceUpperCalls& ResourceCallsUp() {
  static constinit ResourceUpperCalls places{};
  return places;
}

}  // namespace tb
