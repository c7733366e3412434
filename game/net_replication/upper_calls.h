#pragma once
// What the replication layer asks of the layers above it: a received
// membership list handed to the host migration that waits for it, a leaving
// peer's id given back, and the network players that its messages name
// (their references resolved, their player index, a hit's or a state
// change's update, a leaver's tracked index); the port's respawning pickup
// and a remote shot's sound. The places are filled at start-up by the folder
// that builds the routine (architecture
// page, "Calls up through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct ReplicationUpperCalls {
  // (sender's connection, peer count, peer ids, player count, player indices).
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> peer_list_update_forward;
  // (peer id, list selector): the id out of the game session, back on the
  // free (0) or the parked list.
  UpperRoutine<void(uint32_t, uint32_t)> peer_id_release;
  // (reference) -> the registered network player it names, or 0.
  UpperRoutine<uint32_t(uint32_t)> net_ref_resolve;
  // (network player) -> its player index.
  UpperRoutine<uint32_t(uint32_t)> net_player_setting_get;
  // (target, attacker, f1 health loss, f2 threshold): a hit's timed update.
  UpperRoutine<void(uint32_t, uint32_t, float, float)> net_object_timed_update;
  // (network player, change time, generation, select byte, state value,
  // state flag) -> the dispatched slot's answer.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> net_player_dispatch;
  // (player index): kept with the indices a leaver's objects had.
  UpperRoutine<void(uint32_t)> tracked_id_add;
  // (object record): a thing taken on another console, hidden for its
  // respawn.
  UpperRoutine<void(uint32_t)> respawn_pickup;
  // (address of the word holding the firing player's record): the shot's
  // sound; every register comes back as it was.
  UpperRoutine<void(uint32_t)> remote_fire_sound;
};

inline ReplicationUpperCalls& ReplicationCallsUp() {
  static constinit ReplicationUpperCalls places{};
  return places;
}

}  // namespace tb
