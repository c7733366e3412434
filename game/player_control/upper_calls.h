#pragma once
// What the player's control asks of the layers above it: the player index
// a network player carries, when a hit finds its attacker; a launched or
// fired item's events sent to the peers; the match result collected when a
// network mission ends; the effects of a launched item. The places are filled
// at start-up by the folder that builds each routine (architecture page,
// "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct PlayerControlUpperCalls {
  // (network player) -> its player index.
  UpperRoutine<uint32_t(uint32_t)> net_player_setting_get;
  // (start, direction, message vector, player index): a hand's fire.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> hand_fire_event_send;
  // (start, velocity, player index): a thrown item (A) or a placed one (B).
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> player_event_send_a;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> player_event_send_b;
  // (start, velocity, player index, item, id): a launched item with its id.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> player_event_send_c;
  // (start, velocity, player index, sequence id).
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> player_event_send_d;
  // () -> the session control record; (record): the match result collected.
  UpperRoutine<uint32_t()> session_control_get;
  UpperRoutine<void(uint32_t)> match_result_collect;
  // The effects of a launched item: the fire effect's leaf, an object placed
  // from the player (object, start, orientation, velocity, second, -).
  UpperRoutine<void()> hand_fire_effect_leaf;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> place_object_from_player;
};

inline PlayerControlUpperCalls& PlayerControlCallsUp() {
  static constinit PlayerControlUpperCalls places{};
  return places;
}

}  // namespace tb
