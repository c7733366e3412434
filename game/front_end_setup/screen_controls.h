#pragma once
// The controls every later front-end screen reads the same way: the menu
// pad's buttons, the back region under the cursor, the back step, the menu
// model's switch nodes and the hooks handed a register word.
#include <initializer_list>
#include <utility>

#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "game_pads/pad_queries.h"
#include "game_pads/pads.h"
#include "tb_pch.h"

namespace tb::screen {

inline uint32_t MenuPad(const uint8_t* base) { return Load32(base, kMenuPadWord); }
inline bool Pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, MenuPad(base), mask) != 0;
}
inline bool Held(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonsHeld.Call(ctx, base, MenuPad(base), mask) != 0;
}
// Right of the back region's left edge and below its top, both strict.
inline bool InBackRegion(const uint8_t* base) {
  return LoadF32(base, kFrontEndCursorX) > ImageFloat(base, kPromptRegionLeft) &&
         LoadF32(base, kFrontEndCursorY) > ImageFloat(base, kBackRegionTop);
}
inline void GoBack(uint8_t* base, uint32_t fallback) {
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, fallback);
}
// The kind-18 switches hidden, then the entries shown, each against the
// node table's count.
inline void ModelSwitches(PPCContext& ctx, uint8_t* base, std::initializer_list<uint32_t> entries) {
  slots::ResetModelNodesOfKind18.Call(ctx, base, Load32(base, kFrontEndModel));
  for (uint32_t e : entries) menu::SetNodeState(ctx, base, Load32(base, kFrontEndModel), e, 1);
}
// A hook handed the address of a register word: the word as the hook left
// it, and the hook's answer.
inline std::pair<uint32_t, uint32_t> ThroughHook(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& hook,
                                                 uint32_t value) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), value);
  const uint32_t answer = CallGuest(ctx, base, hook, {frame.locals()});
  return {Load32(base, frame.locals()), answer};
}

}  // namespace tb::screen
