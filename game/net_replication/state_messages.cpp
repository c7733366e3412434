// The state message (a quantised position at a time, and the baseline
// buffer it fills) and class 0x1f, the position baseline that names its
// object. On the sender its destruction after delivery is what settles the
// peer's baseline entry; on the receiver it fills the object's slot.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_objects.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

// Carries a quantised position, a one-bit buffer number and a time from one peer to another, and
// tracks on the sending side when such a message has ended. The write and read routines must agree
// bit for bit. On arrival the message's own target operation finds where the position goes, and
// the values are scaled back to floats and stored for the sending peer. Destruction settles an
// entry in the baseline ring, but only for a message initialised with a ring address. The position
// baseline class reuses all of this and appends an object reference.
StateMessage& state(uint8_t* base, uint32_t m) { return View<StateMessage>(base, m); }

void write_bits(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t value, uint32_t width) {
  slots::BitStreamWrite.Call(ctx, base, s, value, width);
}

// One width serves all the values: if they need 4, 9 and 6 bits, each goes out in 9. The floor of
// 1 keeps the width minus one that StateMessageWrite sends from going below zero.
uint32_t width_of(const int32_t* v, uint32_t n) {
  uint32_t w = 1;
  for (uint32_t i = 0; i < n; ++i) w = std::max(w, bitstream::BitsNeededSigned(v[i]));
  return w;
}

// Leaves a reference that names no object until a read fills it. The invalid index comes from a
// word in guest memory.
void stm_empty_ref(uint8_t* base, NetRef& r) {
  r.kind = 0;
  r.handle_class = kPropertyValueClass;
  r.index = Load32(base, kInvalidIdWord);
  r.target = 0;
  r.last = -1;
}

// Sets the plain state message's class word, so a derived class has to store its own word
// afterwards. A baseline of 0 means destruction has nothing to settle, and a null q gives position
// zero.
void state_defaults(uint8_t* base, uint32_t m, uint32_t baseline, int32_t buffer, const int32_t* q, uint32_t time) {
  MessageHeaderDefaults(base, m, Load32(base, kStateMessageClassWord));
  auto& s = state(base, m);
  s.baseline = baseline;
  s.buffer = buffer;
  for (uint32_t i = 0; i < 3; ++i) s.qpos[i] = q != nullptr ? q[i] : 0;
  s.time = time;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StateMessageInit, uint32_t arg1) {
  state_defaults(base, arg1, 0, 0, nullptr, 0);
  return arg1;
}

// The arguments after the message are the baseline ring, the buffer number, three quantised
// coordinates and the time.
TB_GUEST_SIGNED_FUNCTION(StateMessageInitWith, uint32_t arg1, uint32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5,
                         int32_t arg6, uint32_t arg7) {
  const int32_t q[3] = {arg4, arg5, arg6};
  state_defaults(base, arg1, arg2, arg3, q, arg7);
  return arg1;
}

// After the class id come 1 bit of buffer, 5 of width, three values and 32 of time. With a width
// of 10 that makes 1 + 5 + 30 + 32 = 68 bits.
TB_GUEST_FUNCTION(StateMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // Asking the message for its id lets a derived class use this routine and still send its own.
  write_bits(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const int32_t q[3] = {state(base, m).qpos[0], state(base, m).qpos[1], state(base, m).qpos[2]};
  const uint32_t w = width_of(q, 3);
  write_bits(ctx, base, s, static_cast<uint32_t>(state(base, m).buffer) & 1, 1);
  // Widths 1 to 32 are sent as 0 to 31, which is just what five bits can hold.
  write_bits(ctx, base, s, w - 1, 5);
  for (int32_t v : q) write_bits(ctx, base, s, static_cast<uint32_t>(v), w);
  write_bits(ctx, base, s, state(base, m).time, 32);
}

TB_GUEST_SIGNED_FUNCTION(StateMessageRead, uint32_t m, uint32_t s) {
  // The id is read only to move the stream past it; the value is dropped.
  slots::BitStreamRead.Call(ctx, base, s, kClassIdBits);
  state(base, m).buffer = static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, 1u));
  const uint32_t w = slots::BitStreamRead.Call(ctx, base, s, 5u) + 1;
  // The writer kept only the low w bits, so the read must extend the sign: -3 in four bits is
  // 1101, which an unsigned read would turn into 13.
  for (uint32_t i = 0; i < 3; ++i)
    state(base, m).qpos[i] = static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx, base, s,
                                                                                                        w)));
  state(base, m).time = slots::BitStreamRead.Call(ctx, base, s, 32u);
}

// Returns 1 on every path. Without a target or a peer the position is simply dropped.
TB_GUEST_FUNCTION(StateMessageArrive) {
  const uint32_t m = ctx.r3.u32;
  // The slot constant is a byte offset while CallMessageOp takes an entry index, hence the
  // division by 4.
  const uint32_t target = CallMessageOp(ctx, base, m, kStateMessageTargetSlot / 4);
  if (target == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const int32_t connection = state(base, m).header.connection;
  const uint32_t peer = connection >= 0 ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection)) : 0;
  if (peer != 0) {
    // TrackedPositionStore takes a guest address, so the three floats (12 bytes) are built in a
    // guest stack frame, which must stay alive until that call returns.
    GuestFrame frame(ctx, 16);
    const float dequant = ImageFloat(base, kBaselineDequantScale);
    for (uint32_t i = 0; i < 3; ++i)
      StoreF32(base, frame.locals() + 4 * i, static_cast<float>(state(base, m).qpos[i]) * dequant);
    slots::TrackedPositionStore.Call(ctx, base, target, peer, static_cast<uint32_t>(state(base, m).buffer) & 1,
                                     frame.locals(), static_cast<uint32_t>(state(base, m).time));
  }
  ctx.r3.u64 = 1;
}

// Settles the ring entry this message was outstanding for, then releases the message. A message
// with no ring, or with connection still -1, is only released.
TB_GUEST_SIGNED_FUNCTION(StateMessageDestruct, uint32_t m) {
  const uint32_t baseline = state(base, m).baseline;
  const int32_t connection = state(base, m).header.connection;
  if (baseline != 0 && connection != -1) {
    auto& ring = View<PeerStateRing>(base, baseline);
    PeerBaselineEntry* e = nullptr;
    const uint32_t peer = connection >= 0 ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection)) : 0;
    if (peer != 0) {
      const int32_t slot = Peer(base, peer).connection;
      // A peer whose connection lies outside the ring leaves e null, and nothing is settled; the
      // search below is not tried for it.
      if (slot >= 0 && slot < static_cast<int32_t>(kBaselineEntries)) e = &ring.entries[slot];
    } else {
      // With no peer left on the connection there is no index to go by, so the entry is found by
      // the message address it still holds.
      for (auto& candidate : ring.entries)
        if (candidate.outstanding == m) {
          e = &candidate;
          break;
        }
    }
    if (e != nullptr) {
      e->settled = 1;
      // The address is cleared because the message is about to be released, and a later message at
      // the same address would otherwise match the search above.
      e->outstanding = 0;
      e->settled_time = slots::NetTimeCachedGet.Call(ctx, base);
    }
  }
  slots::NetMessageRelease.Call(ctx, base, m);
}

// ---- Class 0x1f ------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PositionBaselineMessage)));
  if (m != 0) {
    state_defaults(base, m, 0, 0, nullptr, 0);
    // Has to follow state_defaults, which stored the base class word; left that way, the id and
    // target calls would go through the state message's table. A failed allocation skips all of
    // this and returns 0.
    Store32(base, m, Load32(base, kPositionBaselineClassWord));
    stm_empty_ref(base, View<PositionBaselineMessage>(base, m).object);
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageClassId) { return kPositionBaselineClassId; }

// The base part writes id 0x1f through the class operation. The reference follows the time, and
// the read takes the two parts in the same order.
TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageWrite, uint32_t m, uint32_t s) {
  CallGuest(ctx, base, slots::StateMessageWrite, {m, s});
  slots::NetRefWrite.Call(ctx, base, m + uint32_t{offsetof(PositionBaselineMessage, object)}, s);
}

TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageRead, uint32_t m, uint32_t s) {
  slots::StateMessageRead.Call(ctx, base, m, s);
  slots::NetRefRead.Call(ctx, base, m + uint32_t{offsetof(PositionBaselineMessage, object)}, s);
}

// Records now either as the due time, when the delivery field is set and NetMessageDeliveryGet
// returns nonzero, or directly as the queue key.
TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageOnQueued, uint32_t m, uint32_t now) {
  if (View<NetMessage>(base, m).delivery != 0 && slots::NetMessageDeliveryGet.Call(ctx, base, m) != 0)
    slots::MessageDueTimeSet.Call(ctx, base, m, static_cast<int32_t>(now));
  else
    View<NetMessage>(base, m).queue_key = static_cast<int32_t>(now);
}

// Yields the attached record only for a remote object. An unresolved reference or a local object
// gives 0, which makes StateMessageArrive drop the position.
TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageTarget, uint32_t m) {
  const uint32_t o = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, m + uint32_t{offsetof(PositionBaselineMessage, object)});
  return o != 0 && slots::NetObjectIsRemote.Call(ctx, base, o) != 0 ? NetRecordAt(base, o).attached.get() : 0;
}

// Bit 0 of flags also returns the memory to the pool, and that comes last because the destruct
// step still reads the message. The returned address is then only a number.
TB_GUEST_SIGNED_FUNCTION(PositionBaselineMessageDestroy, uint32_t m, uint32_t flags) {
  View<PositionBaselineMessage>(base, m).object.handle_class = kPropertyValueClass;
  slots::StateMessageDestruct.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

// The sender's form: the ring comes from the object's owned field, so destroying this message can
// settle an entry. Registers r5 to r9 hold the buffer, the three coordinates and the time.
TB_GUEST_FUNCTION(PositionBaselineMessageInit) {
  const uint32_t m = ctx.r3.u32, o = ctx.r4.u32;
  const int32_t q[3] = {ctx.r6.s32, ctx.r7.s32, ctx.r8.s32};
  state_defaults(base, m, NetRecordAt(base, o).owned.get(), ctx.r5.s32, q, ctx.r9.u32);
  Store32(base, m, Load32(base, kPositionBaselineClassWord));
  auto& r = View<PositionBaselineMessage>(base, m).object;
  // This guest call may overwrite the argument registers, so each of them has to be read before
  // it.
  r.kind = CallVirtual(ctx, base, o, kNetObjectGetTypeSlot);
  r.handle_class = kPropertyValueClass;
  r.index = NetRecordAt(base, o).object_id.get();
  r.target = 0;
  r.last = -1;
  ctx.r3.u64 = m;
}
