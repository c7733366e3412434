// The owning console's side of player motion: each frame the newest
// captured sample goes to each served peer (after that peer holds a
// baseline), a step out of normal play goes to every peer reliably, and the
// record makes the baseline messages its per-peer bookkeeping asks for.
#include <cmath>

#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_records/ordered_queue.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_records/net_player.h"

using namespace tb;

namespace {

LocalPlayerMotionRecord& rec(uint8_t* base, uint32_t r) { return View<LocalPlayerMotionRecord>(base, r); }

// A change message still waiting for this peer leaves no later than the
// state message about to go to it.
void retime_changes(PPCContext& ctx, uint8_t* base, uint32_t r, int32_t connection) {
  if (connection < 0) return;
  // The walk follows the record's own links, which are separate from the field that names the
  // queue, and covers messages for all peers, so the connection is tested for each.
  for (uint32_t m = rec(base, r).change_messages; m != 0; m = View<PlayerStateChangeMessage>(base, m).list_next) {
    auto& h = View<NetMessage>(base, m);
    if (h.connection != connection) continue;
    h.queue_key = static_cast<int32_t>(slots::NetTimeElapsedMs.Call(ctx, base));
    const uint32_t queue = slots::ConnectionSendQueueGet.Call(ctx, base, static_cast<int32_t>(connection));
    // A message already in this connection's send queue only takes the new key; one held in
    // another list is taken out there before it is inserted here.
    if (View<NetMessage>(base, m).list == queue) continue;
    if (const uint32_t holder = View<NetMessage>(base, m).list) slots::OrderedQueueRemove.Call(ctx, base, holder, m);
    slots::OrderedQueueInsert.Call(ctx, base, queue, m);
  }
}

void init_state_message(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t owner, const MotionSample& s) {
  // The frame makes room for ten arguments: PlayerStateMessageInit takes time in r10 as the eighth
  // and the two state fields from the stack as the ninth and tenth.
  GuestFrame frame(ctx, 0, 10);
  SetArguments(ctx, {m, owner});
  ctx.f1.f64 = s.yaw;
  ctx.f2.f64 = s.position[0];
  ctx.f3.f64 = s.position[1];
  ctx.f4.f64 = s.position[2];
  ctx.f5.f64 = s.pitch;
  ctx.r10.u64 = s.time;
  SetStackArgument(base, ctx, 9, s.state_byte);
  SetStackArgument(base, ctx, 10, s.state_word);
  TB_CALL(PlayerStateMessageInit);
}

}  // namespace

TB_GUEST_FUNCTION(PlayerStateSend) {
  const uint32_t r = ctx.r3.u32, peer = ctx.r4.u32;
  // Outside normal play no sample is sent; peers learn of the change from the messages
  // PlayerStateWordSet makes.
  if (rec(base, r).ring.schedule.state != kStatePlaying) return;
  const int32_t tail = rec(base, r).ring.ring_tail;
  if (tail < 0 || tail >= static_cast<int32_t>(kCaptureRing)) return;
  const uint32_t owner = rec(base, r).owner;
  if (owner == 0 || NetRecordAt(base, owner).joined == 0) return;
  if (peer != 0 && Peer(base, peer).flag_b == 0) return;
  const uint32_t s = r + static_cast<uint32_t>(offsetof(LocalPlayerMotionRecord, samples)) + sizeof(MotionSample) * static_cast<uint32_t>(tail);
  {
    const auto& sample = View<MotionSample>(base, s);
    // Comes before the test of BaselineEntrySettled: a peer that fails the test gets no state
    // message now, and BaselineSend is called for it again the next time.
    SetArguments(ctx, {r, peer});
    ctx.f1.f64 = sample.position[0];
    ctx.f2.f64 = sample.position[1];
    ctx.f3.f64 = sample.position[2];
    TB_CALL(BaselineSend);
  }
  // No state message reaches a peer before it holds a baseline.
  if (CallGuest(ctx, base, slots::BaselineEntrySettled, {r, peer}) == 0) return;
  const int32_t connection = Peer(base, peer).connection;
  retime_changes(ctx, base, r, connection);

  const MotionSample sample = View<MotionSample>(base, s);
  const uint32_t empty = slots::EmptySharedObjectRefGet.Call(ctx, base);
  uint32_t m = 0;
  const auto& none = View<SharedObjectRef>(base, empty);
  // A sample with the empty reference, compared by kind and id only, goes as 0x1d; one that is
  // relative to an object goes as 0x1e with that reference.
  if (sample.ref.kind == none.kind && sample.ref.id == none.id) {
    const float radius = ImageFloat(base, kFineRadius);
    const bool slot_ok = connection >= 0 && connection < static_cast<int32_t>(kBaselineEntries);
    const uint32_t k = slot_ok ? static_cast<uint32_t>(connection) : 0;
    // Both axes must lie strictly within the radius, which makes a square around the last sent
    // spot. With a radius of 10, offsets of 9 and 9 would pass, 10 and 0 would not. Height is not
    // tested.
    const bool fine = slot_ok && std::fabs(rec(base, r).last_sent_x[k] - sample.position[0]) < radius &&
                      std::fabs(rec(base, r).last_sent_z[k] - sample.position[2]) < radius;
    m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerStateMessage)));
    if (m != 0) {
      init_state_message(ctx, base, m, owner, sample);
      // fine is only a request, as PlayerStateMessageWrite clears it when the differences are too
      // wide. The class word below has to follow the init, which puts in the base's.
      View<PlayerStateMessage>(base, m).fine = fine ? 1 : 0;
      Store32(base, m, Load32(base, kPlayerStateClassWord));
    }
    if (slot_ok) {
      // The spot moves with each 0x1d sample, so the radius is measured from the one before; 0x1e
      // leaves it as it was.
      rec(base, r).last_sent_x[k] = sample.position[0];
      rec(base, r).last_sent_z[k] = sample.position[2];
    }
  } else {
    m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerStateRefMessage)));
    if (m != 0) {
      init_state_message(ctx, base, m, owner, sample);
      Store32(base, m, Load32(base, kPlayerStateRefClassWord));
      View<PlayerStateRefMessage>(base, m).ref = sample.ref;
    }
  }
  if (m != 0) slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

TB_GUEST_SIGNED_FUNCTION(PlayerStateWordSet, uint32_t r, int32_t s) {
  const uint32_t owner = rec(base, r).owner;
  // Peers are told only of a step from playing to another state, and only for an object that
  // already has a valid id; other changes just store the state.
  if (owner != 0 && NetRecordAt(base, owner).object_id.get() != Load32(base, kInvalidIdWord) &&
      rec(base, r).ring.schedule.state == kStatePlaying && s != static_cast<int32_t>(kStatePlaying)) {
    // Read once, so every peer is given the same time for the change.
    const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
    ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
      const int32_t connection = Peer(base, peer).connection;
      if (connection < 0) return;
      const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base,
                                                       static_cast<uint32_t>(sizeof(PlayerStateChangeMessage)));
      if (m == 0) return;
      slots::PlayerStateChangeInit.Call(ctx, base, m, owner, now, static_cast<int32_t>(s), r);
      slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kMotionResendMs),
                                        static_cast<int32_t>(0xFFFFFFFFu));
      slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
    });
  }
  // Stored last, because the test above needs the old state. With any state but playing,
  // PlayerStateSend returns early from here on.
  rec(base, r).ring.schedule.state = static_cast<uint32_t>(s);
}

TB_GUEST_SIGNED_FUNCTION(LocalMotionCreateStateMessage, uint32_t r, uint32_t buffer, uint32_t qx, uint32_t qy,
                         uint32_t qz, uint32_t time) {
  // The message is returned without being queued, so sending it is left to the caller; 0 means the
  // pool gave no memory.
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PositionBaselineMessage)));
  if (m != 0) CallGuest(ctx, base, slots::PositionBaselineMessageInit, {m, rec(base, r).owner, buffer, qx, qy, qz, time});
  return m;
}
