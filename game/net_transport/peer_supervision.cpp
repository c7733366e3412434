// The host's supervision of its peers (failed, silent, leaving, waiting or
// spent peers are dropped, and removed once every peer knows), a client's
// watch of its host, and the per-frame upkeep of every peer link.
#include <vector>

#include "lobby_control/lobby_control.h"
#include "lobby_control/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_records.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/online_state.h"
#include "net_transport/join_exchange.h"
#include "net_transport/session_start.h"
#include "net_core/link_upkeep.h"
#include "net_transport/peer_removal.h"
#include "net_transport/system_link.h"

using namespace tb;

namespace {

float sup_now_seconds(PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, slots::NetTimeElapsedSeconds, {});
  return static_cast<float>(ctx.f1.f64);
}

bool sup_dropped(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return CallVirtual(ctx, base, PeerProperty(peer, kPeerDropProperty), kPropertyValueSlot) != 0;
}

// Every remote record whatever its live state, gathered before any is
// handled, so a removal does not cut the walk short.
std::vector<uint32_t> remote_records(PPCContext& ctx, uint8_t* base) {
  std::vector<uint32_t> out;
  GuestFrame frame(ctx, sizeof(SlotIterator));
  const uint32_t iterator = frame.locals();
  auto& it = View<SlotIterator>(base, iterator);
  it.class_word = kSlotIteratorClass;
  it.all_states = 1;
  CallGuest(ctx, base, slots::SafeIterFirst, {iterator, 1});
  while (it.current != 0) {
    out.push_back(it.current);
    CallGuest(ctx, base, slots::SafeIterNext, {iterator});
  }
  it.class_word = kSlotIteratorBaseClass;
  return out;
}

bool host_wants_drop(PPCContext& ctx, uint8_t* base, uint32_t x, bool failed) {
  const auto& p = Peer(base, x);
  if (failed) return true;
  if (p.live_state == 1) return p.float_a < sup_now_seconds(ctx, base) - kSilenceLimitSeconds;
  if (p.check_byte != 0) return p.last_float < sup_now_seconds(ctx, base) - kLeaveNoticeGraceSeconds;
  if (p.wait_flag != 0) return CallGuest(ctx, base, slots::PeerLobbyStateTest, {x}) == 1;
  return p.session_time >= kSessionTimeLimitSeconds || p.idle_time >= kIdleLimitSeconds || sup_dropped(ctx, base, x);
}

}  // namespace

TB_GUEST_FUNCTION(PeerSupervise) {
  const auto& state = NetState(base);
  if (state.mode == 5) return;
  const bool hosting = CallGuest(ctx, base, slots::NetSessionActiveGet, {}) != 0;
  const uint32_t aux = CallGuest(ctx, base, slots::LobbyAuxGet, {});
  for (uint32_t x : remote_records(ctx, base)) {
    const bool failed = CallGuest(ctx, base, slots::PeerConnectStep, {x}) == 1;
    if (hosting) {
      const bool drop = host_wants_drop(ctx, base, x, failed);
      if (Peer(base, x).live_state == kPeerLive) {
        // Marked first; removed once every other peer has the mark.
        if (drop) CallGuest(ctx, base, slots::PropertySetBool, {PeerProperty(x, kPeerDropProperty), 1});
        if (sup_dropped(ctx, base, x) && CallGuest(ctx, base, slots::PeerDropAgreedTest, {x}) == 1)
          CallGuest(ctx, base, slots::PeerRemove, {x, 1});
      } else if (drop) {
        CallGuest(ctx, base, slots::PeerRemove, {x, 0});
      }
      continue;
    }
    bool watch = false;
    if (state.host_migration == 0)
      watch = Peer(base, x).lobby_owner != 0;
    else if (state.host_migration == 5)
      watch = x == aux;
    if (failed && watch && state.mode == 4) TB_CALL(SessionStartStep);
  }
}

TB_GUEST_FUNCTION(SessionUpkeep) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) { CallGuest(ctx, base, slots::PeerLinkUpkeep, {peer}); });
  TB_CALL(HostMigrationStep);
}
