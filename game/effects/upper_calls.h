#pragma once
// What the effects ask of the network above them: a shot's effect line and
// an explosion sent to the peers. The places are filled at start-up by the
// folder that builds each routine (architecture page, "Calls up through an
// interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct EffectsUpperCalls {
  // (object, to, from, first hand, effect kind): one message to each peer
  // taking part in replication.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> item_effect_event_send;
  // (position, sub id, tile id, type, on the ground, inherited, rooms, destroyed):
  // one reliable message to each live peer.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>
      explosion_event_send;
};

inline EffectsUpperCalls& EffectsCallsUp() {
  static constinit EffectsUpperCalls places{};
  return places;
}

}  // namespace tb
