#pragma once
// What the lobby control asks of the session layer above it: the host's
// start when a match's players are set up. The place is filled at start-up
// by the folder that builds the routine (architecture page, "Calls up
// through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct LobbyUpperCalls {
  // (system link, user): the lobby and the session of a host started.
  UpperRoutine<void(uint32_t, uint32_t)> lobby_host_start;
};

inline LobbyUpperCalls& LobbyCallsUp() {
  static constinit LobbyUpperCalls places{};
  return places;
}

}  // namespace tb
