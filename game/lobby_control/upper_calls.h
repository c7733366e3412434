#pragma once
// What the lobby control asks of the session layer above it: the host's
// start when a match's players are set up, a game-type item's event, the
// network object table's frame and the statistics session's handle. The
// places are filled at start-up by the folder that builds each routine (architecture page, "Calls up
// through an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct LobbyUpperCalls {
  // (system link, user): the lobby and the session of a host started.
  UpperRoutine<void(uint32_t, uint32_t)> lobby_host_start;
  // (id, code): an object's network event.
  UpperRoutine<void(uint32_t, uint32_t)> net_event_send_a;
  // () -> the network object table; (table): its frame's completions and sends.
  UpperRoutine<uint32_t()> net_object_table_addr;
  UpperRoutine<void(uint32_t)> object_state_net_handle;
  // () -> the statistics session's handle, or 0.
  UpperRoutine<uint32_t()> stats_session_info_get;
};

inline LobbyUpperCalls& LobbyCallsUp() {
  static constinit LobbyUpperCalls places{};
  return places;
}

}  // namespace tb
