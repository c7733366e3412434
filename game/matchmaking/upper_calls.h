#pragma once
// What the network players ask of the session layer above them: the host's
// admission of a local player that joins. The place is filled at start-up by
// the folder that builds the routine (architecture page, "Calls up through
// an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct MatchmakingUpperCalls {
  // (user, user id, online byte, name) -> the admitted local player, or 0.
  UpperRoutine<uint64_t(uint32_t, uint64_t, uint32_t, uint32_t)> peer_join_accept;
};

inline MatchmakingUpperCalls& MatchmakingCallsUp() {
  static constinit MatchmakingUpperCalls places{};
  return places;
}

}  // namespace tb
