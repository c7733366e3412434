// The host's supervision of its peers (failed, silent, leaving, waiting or
// spent peers are dropped, and removed once every peer knows), a client's
// watch of its host, and the per-frame upkeep: every peer link, a client's
// announcement of its new local players, and the teardown of the network
// objects marked for removal.
#include <vector>

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_session/transport_classes.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_session/join_messages.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "matchmaking/net_player_objects.h"

using namespace tb;

namespace {

float sup_now_seconds(PPCContext& ctx, uint8_t* base) {
  slots::NetTimeElapsedSeconds.Call(ctx, base);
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
  BindSlotIteratorOperations(base);
  slots::ObjectFlagSetNotify.Call(ctx, base, iterator, static_cast<uint32_t>(1), static_cast<uint32_t>(1));
  while (it.current != 0) {
    out.push_back(it.current);
    slots::SafeIterNext.Call(ctx, base, iterator);
  }
  it.class_word = kSlotIteratorBaseClass;
  return out;
}

bool host_wants_drop(PPCContext& ctx, uint8_t* base, uint32_t x, bool failed) {
  const auto& p = Peer(base, x);
  if (failed) return true;
  if (p.live_state == 1) return p.float_a < sup_now_seconds(ctx, base) - kSilenceLimitSeconds;
  if (p.check_byte != 0) return p.last_float < sup_now_seconds(ctx, base) - kLeaveNoticeGraceSeconds;
  if (p.wait_flag != 0) return slots::PeerLobbyStateTest.Call(ctx, base, x) == 1;
  return p.session_time >= kSessionTimeLimitSeconds || p.idle_time >= kIdleLimitSeconds || sup_dropped(ctx, base, x);
}

// Queued reliably on the host's connection.
constexpr uint32_t kSupResendMs = 300;

std::vector<uint32_t> sup_objects(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t type) {
  std::vector<uint32_t> out;
  ForEachNetObject(ctx, base, mode, type, [&](uint32_t o) { out.push_back(o); });
  return out;
}

// A joined client asks the host to admit each local player it has not
// announced yet, once this console has been introduced.
void sup_announce_players(PPCContext& ctx, uint8_t* base) {
  const auto& state = NetState(base);
  if (state.mode != 4 || state.host_migration != 0) return;
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return;
  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  if (local == 0 || Peer(base, local).flag_a == 0) return;
  const int32_t host = static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base)));
  for (uint32_t o : sup_objects(ctx, base, 2, kNetObjectTypePlayer)) {
    if (View<NetRecord>(base, o).self_kind.get() != kAnnounceWaiting) continue;
    slots::NetObjectAssignId.Call(ctx, base, o);
    // No host link or no message: the player stays unannounced and is
    // offered again next frame, so it is never left out of the host's lobby.
    if (host < 0) continue;
    const uint32_t m = slots::PlayerJoinRequestCreate.Call(ctx, base);
    if (m == 0) continue;
    slots::PlayerJoinRequestInit.Call(ctx, base, m, o);
    View<NetRecord>(base, o).self_kind = kAnnounceSent;
    slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kSupResendMs),
                                      static_cast<int32_t>(0xFFFFFFFFu));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(host));
  }
}

// The removal mark of an object: the boolean its owner sets once the
// object's user is gone. 0 when the object has no property list.
uint32_t sup_removal_mark(const uint8_t* base, uint32_t o) {
  const uint32_t list = View<NetRecord>(base, o).property_list.get();
  return list != 0 ? list + kNetObjectRemovalProperty : 0;
}

// Remote objects go as soon as their owner's mark arrives; this console's
// own once every peer holds the mark, so none keeps a copy the owner lost.
void sup_remove_marked(PPCContext& ctx, uint8_t* base) {
  const auto& state = NetState(base);
  if (state.mode != 4 || state.host_migration != 0) return;
  for (const uint32_t mode : {1u, 2u}) {
    for (uint32_t o : sup_objects(ctx, base, mode, kNetObjectTypeAny)) {
      const uint32_t mark = sup_removal_mark(base, o);
      if (mark == 0 || (CallVirtual(ctx, base, mark, kPropertyValueSlot) & 0xFF) == 0) continue;
      if (mode == 2 && slots::AllPeersPropertyTest.Call(ctx, base, mark) != 1) continue;
      const uint32_t id = View<NetRecord>(base, o).object_id.get();
      if (id != Load32(base, kInvalidIdWord) &&
          CallVirtual(ctx, base, o, kNetRecordClassIdSlot) == kNetObjectTypePlayer)
        slots::TrackedIdAdd.Call(ctx, base, id);
      slots::NetObjectTeardown.Call(ctx, base, o);
    }
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerSupervise) {
  const auto& state = NetState(base);
  if (state.mode == 5) return;
  const bool hosting = slots::NetSessionActiveGet.Call(ctx, base) != 0;
  const uint32_t aux = slots::LobbyAuxGet.Call(ctx, base);
  for (uint32_t x : remote_records(ctx, base)) {
    const bool failed = slots::PeerConnectStep.Call(ctx, base, x) == 1;
    if (hosting) {
      const bool drop = host_wants_drop(ctx, base, x, failed);
      if (Peer(base, x).live_state == kPeerLive) {
        // Marked first; removed once every other peer has the mark.
        if (drop) slots::PropertySetBool.Call(ctx, base, PeerProperty(x, kPeerDropProperty), static_cast<uint32_t>(1));
        if (sup_dropped(ctx, base, x) && slots::PeerDropAgreedTest.Call(ctx, base, x) == 1)
          slots::PeerRemove.Call(ctx, base, x, uint8_t{1});
      } else if (drop) {
        slots::PeerRemove.Call(ctx, base, x, uint8_t{0});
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
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) { slots::PeerLinkUpkeep.Call(ctx, base, peer); });
  TB_CALL(HostMigrationStep);
  sup_announce_players(ctx, base);
  sup_remove_marked(ctx, base);
}
