#pragma once
// What the placed things' passes ask of the network above them: the stage
// object table with an object's damage and respawn state, and the events of a
// pickup, a respawn and an object's network event; the port's hooks: the
// player's outline and a sound at the current player, which the player's
// control and hands start too. The places are filled at
// start-up by the folder that builds each routine (architecture page, "Calls
// up through an interface"); a door's state goes through the placed things'
// own interface (stage_objects/upper_calls.h).
#include "tb_pch/guest_signature.h"

namespace tb {

struct ActiveObjectsUpperCalls {
  // () -> the stage object table.
  UpperRoutine<uint32_t()> net_stage_object_table_get;
  // (table, object id, damage level, destroyed): the host tells the peers.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> object_damage_send;
  // (table, object id): the host tells the peers of a respawn.
  UpperRoutine<void(uint32_t, uint32_t)> respawn_state_send;
  // (id): a respawn; (id, dropped): a pickup, to the peers.
  UpperRoutine<void(uint32_t)> respawn_event_send;
  UpperRoutine<void(uint32_t, uint32_t)> net_event_send_b;
  // (id, code): an object's network event.
  UpperRoutine<void(uint32_t, uint32_t)> net_event_send_a;
  // (position, vertices word, count word, top, bottom): the player's
  // outline, left out while the port's single-view flag is set.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> player_outline;
  // (engine record, sound, handle, bank, source, line) -> the sound started,
  // placed at the current player's body in a split game.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> sound_at_current_player;
};

inline ActiveObjectsUpperCalls& ActiveObjectsCallsUp() {
  static constinit ActiveObjectsUpperCalls places{};
  return places;
}

}  // namespace tb
