#pragma once
// What the characters ask of the AI and the effects above them: a character's
// tick, shot and reactions, and the effects of its shots.
// The places are filled at start-up by the folder that builds each routine
// (architecture page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct CharactersUpperCalls {
  // The AI that a character's step, shooting and spawning run: the line of fire,
  // the animation measures, the tick, the shot step, the reaction to a hit,
  // the distance to the player, the pad number, the globals' reset.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t)> character_line_of_fire_clear;
  UpperRoutine<void()> animation_measures_setup;
  UpperRoutine<void(uint32_t)> character_tick;
  UpperRoutine<void(uint32_t)> character_shot_step;
  UpperRoutine<void(uint32_t, uint32_t, float, int32_t, uint32_t)> character_react_to_hit;
  UpperRoutine<void(uint32_t)> ai_distance_to_player;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> ai_pad_number;
  UpperRoutine<void()> reset_ai_globals;
  // The effects of a character's shot: the muzzle effect and the room object
  // query of a fired item.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> effect_start_randomized;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> effect_room_object_query;
};

inline CharactersUpperCalls& CharactersCallsUp() {
  static constinit CharactersUpperCalls places{};
  return places;
}

}  // namespace tb
