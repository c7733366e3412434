// The builder of class 0x1a, the notice that a peer's flag C is set.
#include "net_core/peer_records.h"
#include "net_replication/replica_messages.h"
#include "net_transport/transport_classes.h"

using namespace tb;

TB_GUEST_FUNCTION(PeerReadyMessageInit) {
  const uint32_t m = ctx.r3.u32, peer = ctx.r4.u32;
  MessageHeaderDefaults(base, m, Load32(base, kPeerReadyClassWord));
  View<PeerReadyMessage>(base, m).peer_id = Peer(base, peer).id_entry.key;
  ctx.r3.u64 = m;
}
