#pragma once
// What the player's control asks of the layers above it: the player index
// a network player carries, when a hit finds its attacker; a launched or
// fired item's events sent to the peers; the match result collected when a
// network mission ends and a won mission's result recorded in the front
// end's progress; a hit sent to the peers; the port's network hit sound and its question
// whether it chose the last one; the in-game menu page's zoom target; the effects of a
// launched item. The places are filled at start-up by the folder that builds each
// routine (architecture page, "Calls up through an interface").
#include <array>

#include "tb_pch/guest_signature.h"

namespace tb {

// A hit as the network sends it: its eight integer positions (r3..r10) and
// two floats (f1, f2) are more than a signature lays out, so the hit fills
// this record. The attacker and the victim are network player states (the
// attacker 0 when no present player hit); a forced hit is sent whatever its
// amounts.
struct PlayerHitNotice {
  uint32_t attacker = 0;
  uint32_t victim = 0;
  uint32_t final_hit = 0;
  uint32_t pass_a = 0;
  uint32_t pass_b = 0;
  uint32_t forced = 0;
  float health_loss = 0;
  float armour_loss = 0;
  std::array<uint32_t, kRegisterArgumentPositions> Integers() const {
    return {attacker, victim, 0, 0, final_hit, pass_a, pass_b, forced};
  }
  std::array<float, 2> Floats() const { return {health_loss, armour_loss}; }
};

struct PlayerControlUpperCalls {
  // (network player) -> its player index.
  UpperRoutine<uint32_t(uint32_t)> net_player_setting_get;
  // (start, direction, message vector, player index): a hand's fire.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, int32_t)> hand_fire_event_send;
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
  // (): a won mission's result in the menu player's progress.
  UpperRoutine<void()> record_mission_result;
  // The hit to every peer.
  UpperRecordRoutine<PlayerHitNotice> player_hit_send;
  // (engine record, sound, handle, bank, source, line) -> the sound started:
  // a network hit's hurt sound, the voice the port's.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> network_hit_sound;
  // () -> non-zero when the port chose the last network hit's sound.
  UpperRoutine<uint32_t()> hit_sound_override_active;
  // () -> f1 the zoom target of the in-game menu's open page.
  UpperRoutine<double()> menu_page_factor;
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
