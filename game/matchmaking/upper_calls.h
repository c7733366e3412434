#pragma once
// What the network players ask of the layers above them: the host's admission
// of a local player that joins, and a player's join of the game session when
// it is active. The places are filled at start-up by
// the folder that builds the routine (architecture page, "Calls up through
// an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct MatchmakingUpperCalls {
  // (user, user id, online byte, name) -> the admitted local player, or 0.
  UpperRoutine<uint64_t(uint32_t, uint64_t, uint32_t, uint32_t)> peer_join_accept;
  // (session record, user id, local byte, user word): the member joined
  // while the session is active (state 2).
  UpperRoutine<void(uint32_t, uint64_t, uint32_t, uint32_t)> session_join_if_active;
};

inline MatchmakingUpperCalls& MatchmakingCallsUp() {
  static constinit MatchmakingUpperCalls places{};
  return places;
}

}  // namespace tb
