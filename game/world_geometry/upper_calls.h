#pragma once
// What the world's rooms ask of the placed things and the effects above them:
// a room's things drawn and tested, its explosions and ground marks drawn.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct WorldGeometryUpperCalls {
  // (room, pass): the room's placed things drawn in that pass.
  UpperRoutine<void(int32_t, int32_t)> draw_list_thing_step;
  // A placed thing's collision outline, for the rooms' line and disc tests.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> position_collision_data;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> position_collision_data_full;
  // (room): the rooms seen through it; (thing, kinds): whether it is of them.
  UpperRoutine<void(uint32_t)> room_visibility_query;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> thing_matches_kind_mask;
  // (scale): the placed things' scale, which a stage's load sets.
  UpperRoutine<void(float)> set_position_scale;
  // The effects' passes of a room's drawing: the explosions, the ground marks.
  UpperRoutine<void()> draw_list_effect_b;
  UpperRoutine<void()> draw_room_marks;
};

inline WorldGeometryUpperCalls& WorldGeometryCallsUp() {
  static constinit WorldGeometryUpperCalls places{};
  return places;
}

}  // namespace tb
