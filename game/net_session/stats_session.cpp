// The session statistics are written with: the game session's while it
// runs, else the current session record's.
#include "net_transport/net_state.h"
#include "net_session/session_start.h"
#include "net_session/stats_session.h"
#include "lobby_control/upper_calls.h"

using namespace tb;

namespace {

// Both records begin with the session task record, whose handle word lies here.
constexpr uint32_t kSessionHandleOffset = 88;

}  // namespace

TB_GUEST_FUNCTION(StatsSessionInfoGet) {
  uint32_t record = 0;
  if (Load32(base, kSessionClosingWord) != 0) record = kGameSessionRecord;
  else record = Load32(base, kCurrentSessionRecordPtr);
  ctx.r3.u64 = record != 0 ? record + kSessionHandleOffset : 0;
}

// The lobby control reaches this through its interface.
const tb::UpperRoutineFill fill_stats_session_info_get{tb::LobbyCallsUp().stats_session_info_get,
                                                       tb::slots::StatsSessionInfoGet};
