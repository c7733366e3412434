#pragma once
// What the AI commands ask of the layers above them: the port's music slots in
// place of two commands; the player's control: the mission's end, the player's
// flags, events, aim ray, view and tint. The places are filled at start-up by
// the folder that builds each routine (architecture page, "Calls up through an
// interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct AiCommandsUpperCalls {
  // (): each reads its operands at the running list's current command and
  // moves the offset on.
  UpperRoutine<void()> music_xtrack_play;
  UpperRoutine<void()> music_xtrack_stop;
  // The player that the AI's commands drive: the mission's end, the helper text,
  // the flag words, an announced event, the aim ray from a screen point, the
  // view's update and its tint (colour words; f1 alpha) and fade (f1
  // duration, f2 alpha).
  UpperRoutine<void()> end_mission_to_front_end;
  UpperRoutine<void(uint32_t)> ai_player_helper;
  UpperRoutine<void(uint32_t)> clear_current_player_flags_c;
  UpperRoutine<void(uint32_t)> clear_global_player_flags;
  UpperRoutine<void(uint32_t)> set_current_player_flags_c;
  UpperRoutine<uint32_t(uint32_t)> set_global_player_flags;  // answers the flags it leaves
  UpperRoutine<void()> announce_player_event;
  UpperRoutine<void(uint32_t, uint32_t)> change_current_player_flags_b;
  UpperRoutine<void(uint32_t, uint32_t)> change_current_player_flags_a;
  UpperRoutine<void(uint32_t, uint32_t)> aim_ray_from_screen_point;
  UpperRoutine<void(int32_t)> player_view_update;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, double)> set_view_tint;
  UpperRoutine<void(double, double)> start_view_tint_alpha_fade;
};

inline AiCommandsUpperCalls& AiCommandsCallsUp() {
  static constinit AiCommandsUpperCalls places{};
  return places;
}

}  // namespace tb
