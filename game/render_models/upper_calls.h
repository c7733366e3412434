#pragma once
// What the model passes ask of the layers above them: the modifiers of the
// current player (the players), the characters' body models, an object's
// damage, the impact marks on a thing (the effects) and the held view
// model's matrices (the player's control); a missing part's line in the
// debug menu goes through the resource start-up's interface. Each place is
// filled at start-up by the folder that builds its routine (architecture
// page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct ModelUpperCalls {
  // (modifier id) -> 1 while it is active for the current player.
  UpperRoutine<uint32_t(uint32_t)> is_modifier_active_for_current_player;
  // (body index) -> the body model's header.
  UpperRoutine<uint32_t(int32_t)> body_model_of;
  // (object record) -> the damage level, 0..3 and past 3 once destroyed.
  UpperRoutine<int32_t(uint32_t)> object_damage_ratio;
  // (placed thing, pass): the marks on the thing drawn.
  UpperRoutine<void(uint32_t, uint32_t)> draw_impact_marks;
  // (part matrices, count): the current player's view model moved onto them.
  UpperRoutine<void(uint32_t, int32_t)> player_model_matrix_step;
};

inline ModelUpperCalls& ModelCallsUp() {
  static constinit ModelUpperCalls places{};
  return places;
}

}  // namespace tb
