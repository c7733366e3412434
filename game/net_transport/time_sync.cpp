// The time offset to the host: a client asks until the host answers, the
// host sends its time once to every peer when it starts. Only the host's
// reply counts.
#include "game_pools/pools.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// Keeps one signed offset that turns the local network clock into the host's time. Each update
// either sends the time to the live peers once, when hosting, or has a client queue one request
// and wait. The reply carries the host's clock, and applying it stores the difference and marks
// the client synced. The pending word holds the address of the outstanding request and is cleared
// when that message is destroyed, so an unanswered client asks again.
uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(NetMessage)));
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

void send(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// Only the low byte of the returned word decides.
bool hosting(PPCContext& ctx, uint8_t* base) {
  return (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) != 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TimeSyncUpdate) {
  TimeSyncRecord& t = TimeSync(base);
  if (hosting(ctx, base)) {
    if (t.synced != 0) return;
    // Set before the walk, so later updates return early until TimeSyncReset clears it.
    t.synced = 1;
    ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
      // A peer without a connection gets nothing (its index would name no record).
      if (Peer(base, peer).connection < 0) return;
      if (const uint32_t m = create(ctx, base, kTimeReplyClassWord)) send(ctx, base, m, Peer(base, peer).connection);
    });
    return;
  }
  // One request at a time: while pending names a live message, no second one is queued.
  if (t.synced != 0 || t.pending != 0) return;
  const uint32_t host = slots::LobbyManagerGet.Call(ctx, base);
  if (host == 0 || static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base))) != 4) return;
  if (Peer(base, host).connection < 0) return;
  const uint32_t m = create(ctx, base, kTimeRequestClassWord);
  if (m == 0) return;
  send(ctx, base, m, Peer(base, host).connection);
  TimeSync(base).pending = m;
}

TB_GUEST_SIGNED_FUNCTION(TimeRequestMessageCreate) { return create(ctx, base, kTimeRequestClassWord); }
TB_GUEST_SIGNED_FUNCTION(TimeRequestMessageClassId) { return kTimeRequestClassId; }

TB_GUEST_SIGNED_FUNCTION(TimeRequestMessageDestroy, uint32_t m, uint32_t flags) {
  // Compared by address, so destroying some other request leaves the pending one in place.
  if (TimeSync(base).pending == m) TimeSync(base).pending = 0;
  slots::NetMessageRelease.Call(ctx, base, m);
  // Bit 0 of flags also gives the block back to the pool; without it the message is only released.
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(TimeRequestMessageHandle, uint32_t m) {
  // A request that arrives before the host's first update goes unanswered, since that update sends
  // the time to the connected peers anyway.
  if (hosting(ctx, base) && TimeSync(base).synced != 0) {
    if (const uint32_t reply = create(ctx, base, kTimeReplyClassWord))
      send(ctx, base, reply, View<NetMessage>(base, m).connection);
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(TimeReplyMessageCreate) { return create(ctx, base, kTimeReplyClassWord); }
TB_GUEST_SIGNED_FUNCTION(TimeReplyMessageClassId) { return kTimeReplyClassId; }

TB_GUEST_SIGNED_FUNCTION(TimeReplyMessageWrite, uint32_t m, uint32_t s) {
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  // The clock is read while the bits are written, not when the reply is created, so time spent in
  // the queue does not age the value.
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  bitstream::Write(base, s, now + static_cast<uint32_t>(TimeSync(base).offset.get()), 32);
}

TB_GUEST_SIGNED_FUNCTION(TimeReplyMessageRead, uint32_t m, uint32_t s) {
  // The class id is read only to move the stream past it; the order must match
  // TimeReplyMessageWrite.
  bitstream::Read(base, s, kClassIdBits);
  View<NetMessage>(base, m).value = bitstream::Read(base, s, 32);
}

TB_GUEST_SIGNED_FUNCTION(TimeReplyMessageApply, uint32_t m) {
  const int32_t connection = View<NetMessage>(base, m).connection;
  // Only the host's time counts, checked before the value is used.
  const uint32_t peer = ConnectionIndexValid(base, connection)
                            ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection))
                            : 0;
  if (peer != 0 && Peer(base, peer).lobby_owner != 0) {
    TimeSync(base).synced = 1;
    // The unsigned difference wraps and is then taken as signed: host 5000 and local 4200 give
    // 800, host 5000 and local 6000 give -1000. A later host reply replaces the offset.
    TimeSync(base).offset =
        static_cast<int32_t>(View<NetMessage>(base, m).value.get() - slots::NetTimeCachedGet.Call(ctx, base));
  }
  return 1;
}

// Pending and offset stay, so a request still outstanding holds back a new one until it is
// destroyed.
TB_GUEST_SIGNED_FUNCTION(TimeSyncReset) { TimeSync(base).synced = 0; }
