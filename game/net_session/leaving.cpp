// Leaving a network game: mode 5, the leave message (class 9 with our join
// nonce) to the other side, and the deadline after which the online state
// machine tears the session down.
#include "net_records/peer_table.h"
#include "net_replication/peer_key_messages.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_session/leaving.h"

using namespace tb;

namespace {

// Turns a session in modes 1 to 4 into one that is leaving, and chooses who is told. With the
// session active, each live peer that has a connection gets the message; otherwise the lobby owner
// alone does; failing that nobody, and the deadline is the present moment.
float now_seconds(PPCContext& ctx, uint8_t* base) {
  slots::NetTimeElapsedSeconds.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

void send_leave(PPCContext& ctx, uint8_t* base, int32_t connection) {
  const uint32_t m = slots::PeerKeyMessageCreate.Call(ctx, base);
  // The mode and the deadline are already stored, so a message that can't be made costs only the
  // announcement, not the leaving.
  if (m == 0) return;
  View<PeerKeyMessage>(base, m).key = NetState(base).join_nonce.get();
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetLeaveAnnounce) {
  const int32_t mode = NetState(base).mode;
  // While the mode is 5 a repeated call returns here, so it neither sends twice nor pushes the
  // deadline back.
  if (mode < 1 || mode > 4) return;
  NetState(base).mode = 5;
  if ((slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) != 0) {
    StoreF32(base, kLeaveDeadline, now_seconds(ctx, base) + kLeaveGraceSeconds);
    ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
      if (Peer(base, peer).connection >= 0) send_leave(ctx, base, Peer(base, peer).connection);
    });
    return;
  }
  const int32_t owner = static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base)));
  if (NetState(base).host_migration == 0 && slots::LobbyManagerGet.Call(ctx, base) != 0 && owner >= 0) {
    StoreF32(base, kLeaveDeadline, now_seconds(ctx, base) + kLeaveGraceSeconds);
    send_leave(ctx, base, owner);
    return;
  }
  StoreF32(base, kLeaveDeadline, now_seconds(ctx, base));
}
