// Class 0x1a, the notice that a peer's flag C is set: its builder and its
// apply. The host tells a peer it is ready; that peer passes its own
// readiness on to everyone else.
#include "net_records/peer_table.h"
#include "net_replication/replica_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

constexpr uint32_t kReadyDeliveryMs = 300;

// The host's word counts outside a migration; otherwise only the named
// peer may say it is ready.
bool pr_sender_may_name(PPCContext& ctx, uint8_t* base, int32_t connection, uint32_t peer) {
  const int32_t owner = static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base)));
  if (owner >= 0 && connection == owner && slots::NetPendingTest.Call(ctx, base) == 0) return true;
  return connection >= 0 && Peer(base, peer).connection == connection;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageInit, uint32_t m, uint32_t peer) {
  MessageHeaderDefaults(base, m, Load32(base, kPeerReadyClassWord));
  View<PeerReadyMessage>(base, m).peer_id = Peer(base, peer).id_entry.key;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageApply, uint32_t m) {
  const int32_t arrival = View<NetMessage>(base, m).connection;
  const uint32_t peer = slots::PeerFindById.Call(ctx, base,
                                                 static_cast<uint32_t>(View<PeerReadyMessage>(base, m).peer_id));
  if (peer == 0 || slots::NetSessionActiveGet.Call(ctx, base) != 0 ||
      !pr_sender_may_name(ctx, base, arrival, peer)) {
    return 1;
  }
  slots::PeerFlagSetAndNotify.Call(ctx, base, peer, uint8_t{1});
  if (Peer(base, peer).local != 0) {
    ForEachLivePeer(ctx, base, 1, [&](uint32_t other) {
      const int32_t connection = Peer(base, other).connection;
      if (connection == arrival) return;
      const uint32_t copy = slots::AllocFromPoolZero.Call(ctx, base, uint32_t{sizeof(PeerReadyMessage)});
      if (copy == 0) return;
      slots::PeerReadyMessageInit.Call(ctx, base, copy, peer);
      slots::NetMessageSetDelivery.Call(ctx, base, copy, static_cast<int32_t>(kReadyDeliveryMs),
                                        static_cast<int32_t>(0xFFFFFFFFu));
      slots::NetMessageQueue.Call(ctx, base, copy, static_cast<uint32_t>(connection));
    });
  }
  return 1;
}
