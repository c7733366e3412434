#pragma once
// The replica handshake of each peer: its admission to synchronisation once
// every participating member agrees, and the two-phase cycle on its
// properties 2 and 3 that ends with the peer confirmed or a new cycle.
#include "net_records/peer_table.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kReplicaMessageSize = 72, kResendMessageSize = 52;
// The network player's property that answers, per peer, whether it is ready.
inline constexpr uint32_t kNetPlayerReadyProperty = 900;

}  // namespace tb

// (peer).
TB_DECLARE_GUEST_SIGNED(ReplicaCreateSend, 0x821536B0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ReplicaSyncPass, 0x821540F8, void(uint32_t))
// (peer): flag B once every player in the session reports itself ready for
// the peer.
TB_DECLARE_GUEST_SIGNED(PeerListUpdateStep, 0x82152640, void(uint32_t))
