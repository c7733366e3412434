#pragma once
// What the main menu asks of the port above it: the item loops' step past
// the slots the PC leaves out, the item test, a drawn item's end and the
// draw loop. The port fills the places at start-up (architecture page,
// "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct MainMenuUpperCalls {
  // (address of the item index word) -> non-zero while the next index is an
  // item; the word then holds it.
  UpperRoutine<uint32_t(uint32_t)> item_skip;
  // (the item's shown result) -> non-zero when the item is left out.
  UpperRoutine<uint32_t(uint32_t)> item_hidden;
  // (): the end of a drawn item.
  UpperRoutine<void()> item_drawn;
  // (): the items, the version line and the draw's tail.
  UpperRoutine<void()> draw_loop;
};

inline MainMenuUpperCalls& MainMenuCallsUp() {
  static constinit MainMenuUpperCalls places{};
  return places;
}

}  // namespace tb
