// Flag C of a peer: once it is set the peer takes part in shared-object
// traffic, so every shared object tells it what it owns.
#include "net_records/peer_table.h"
#include "net_replication/peer_flag_notify.h"
#include "net_replication/shared_objects.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(PeerFlagSetAndNotify, uint32_t peer, uint8_t value) {
  Peer(base, peer).flag_c = value;
  if (value == 0) return;
  for (uint32_t o = Load32(base, slots::SharedObjectListAddr.Call(ctx, base)); o != 0;) {
    const uint32_t next = Shared(base, o).next;
    slots::PeerFlagMessageSend.Call(ctx, base, o, peer);
    o = next;
  }
}
