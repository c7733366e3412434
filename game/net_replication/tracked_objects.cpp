// The two sides of a replicated object's motion. Receive side: the tracked
// objects list (so a departing peer is forgotten by every object at once)
// and the two position slots the owner fills with baselines. Send side: per
// peer, the two baselines last sent and the one baseline message in flight,
// and the capture ring of the local record.
#include <cmath>
#include <limits>

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_replication/player_motion.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

// Views the guest memory at o in place, so a write through the reference changes the object
// itself.
TrackedPosition& tracked(uint8_t* base, uint32_t o) { return View<TrackedPosition>(base, o); }
PeerStateRing& ring_of(uint8_t* base, uint32_t o) { return View<PeerStateRing>(base, o); }

// The peer's entry; none for a peer without a connection slot in 0..63.
PeerBaselineEntry* entry_of(uint8_t* base, uint32_t baseline, uint32_t peer) {
  // A peer of 0 is turned away before its connection is read. The callers treat a null entry as
  // nothing to do, or answer with defaults.
  if (peer == 0) return nullptr;
  const int32_t slot = Peer(base, peer).connection;
  if (slot < 0 || slot >= static_cast<int32_t>(kBaselineEntries)) return nullptr;
  return &ring_of(base, baseline).entries[slot];
}

// The three values are loaded from kMotionDefaultPosition, 4 bytes apart, rather than written as
// literal zeros.
void zero_vector(uint8_t* base, be<float>* v) {
  for (uint32_t i = 0; i < 3; ++i) v[i] = LoadF32(base, kMotionDefaultPosition + 4 * i);
}

// The outstanding message is forgotten here, not destroyed, since the constructor runs this on
// entries that are not set up yet. PeerBaselineDestruct destroys the messages itself.
void reset_entry(uint8_t* base, PeerBaselineEntry& e) {
  e.settled = 0;
  e.current = 0;
  zero_vector(base, e.position[0]);
  zero_vector(base, e.position[1]);
  e.outstanding = 0;
  e.settled_time = 0;
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and values out of range stop at
// the int32 limits, because a plain C++ cast of those is undefined.
int32_t tr_to_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The links lie inside the object, so nothing is allocated, and an object can be in this list once
// at a time. Appending it twice would break the chain.
void link_append(uint8_t* base, uint32_t o) {
  auto& list = TrackedObjects(base);
  auto& l = View<TrackedObjectLink>(base, o);
  l.next = 0;
  l.prev = list.tail;
  if (list.tail != 0) View<TrackedObjectLink>(base, list.tail).next = o;
  else list.head = o;
  list.tail = o;
}

// Joins the neighbours first and then moves head and tail, which also covers the first, the last
// and a sole object. The cleared links mean that a second removal changes nothing.
void link_remove(uint8_t* base, uint32_t o) {
  auto& list = TrackedObjects(base);
  auto& l = View<TrackedObjectLink>(base, o);
  if (l.next != 0) View<TrackedObjectLink>(base, l.next).prev = l.prev;
  if (l.prev != 0) View<TrackedObjectLink>(base, l.prev).next = l.next;
  if (list.head == o) list.head = l.next;
  if (list.tail == o) list.tail = l.prev;
  l.next = 0;
  l.prev = 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TrackedObjectListAddress) { return kTrackedObjectList; }

// The next link is read after the virtual call, so a handler must not unlink or free its own
// object: the link would then be 0 and the walk would end early, or the read would touch freed
// memory. The two walks below follow the same rule.
TB_GUEST_SIGNED_FUNCTION(TrackedObjectsForgetPeer, uint32_t peer) {
  for (uint32_t o = TrackedObjects(base).head; o != 0;) {
    CallVirtual(ctx, base, o, kTrackedForgetPeerSlot, {peer});
    o = View<TrackedObjectLink>(base, o).next;
  }
}

TB_GUEST_SIGNED_FUNCTION(TrackedObjectsFrameStep) {
  for (uint32_t o = TrackedObjects(base).head; o != 0;) {
    CallVirtual(ctx, base, o, kTrackedStepSlot);
    o = View<TrackedObjectLink>(base, o).next;
  }
}

TB_GUEST_SIGNED_FUNCTION(SendScheduleWalk, uint32_t argument) {
  for (uint32_t o = SendObjects(base).head; o != 0;) {
    CallVirtual(ctx, base, o, kScheduleWalkSlot, {argument});
    o = View<SendObject>(base, o).next;
  }
}

// Built in the order of a base and a derived class: the link's class word stands while the object
// joins the list, then the full class word replaces it. TrackedPositionDestruct undoes this in
// reverse.
TB_GUEST_SIGNED_FUNCTION(TrackedPositionConstruct, uint32_t o) {
  Store32(base, o, Load32(base, kTrackedLinkClassWord));
  link_append(base, o);
  Store32(base, o, Load32(base, kTrackedPositionClassWord));
  auto& t = tracked(base, o);
  for (uint32_t s = 0; s < 2; ++s) {
    t.slot_owner[s] = 0;
    zero_vector(base, t.slot_position[s]);
    t.slot_time[s] = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(TrackedPositionDestruct, uint32_t o) {
  Store32(base, o, Load32(base, kTrackedPositionClassWord));
  link_remove(base, o);
  Store32(base, o, Load32(base, kTrackedLinkClassWord));
}

// Bit 0 of flags asks for the memory to be freed as well. The returned address is then just a
// number and must not be followed.
TB_GUEST_SIGNED_FUNCTION(TrackedPositionDestroy, uint32_t o, uint32_t flags) {
  slots::TrackedPositionDestruct.Call(ctx, base, o);
  if (flags & 1) slots::GameFree.Call(ctx, base, o);
  return o;
}

// Both slots are checked, as one peer can own the two of them.
TB_GUEST_SIGNED_FUNCTION(TrackedPositionForgetPeer, uint32_t t_address, uint32_t peer) {
  auto& t = tracked(base, t_address);
  for (uint32_t s = 0; s < 2; ++s) {
    if (t.slot_owner[s] != peer) continue;
    t.slot_owner[s] = 0;
    zero_vector(base, t.slot_position[s]);
    t.slot_time[s] = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(TrackedPositionStore, uint32_t t_address, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  auto& t = tracked(base, t_address);
  const uint32_t peer = arg2, slot = arg3 & 1, position = arg4, time = arg5;
  // Another peer takes the slot over whatever its time is, since times are compared only within
  // one owner.
  if (t.slot_owner[slot] == peer) {
    // The same peer's older or equal time is refused.
    const uint32_t d = time - t.slot_time[slot];
    // The unsigned difference survives clock wrap: a stored 0xFFFFFFF0 and a new 0x10 give d =
    // 0x20, which is accepted. An equal time gives d = 0, and d - 1 wraps to 0xFFFFFFFF, which is
    // refused; so is d = 0x80000000 or more.
    if (d - 1 >= 0x7FFFFFFFu) return;
  }
  t.slot_owner[slot] = peer;
  for (uint32_t i = 0; i < 3; ++i) t.slot_position[slot][i] = LoadF32(base, position + 4 * i);
  t.slot_time[slot] = time;
}

TB_GUEST_SIGNED_FUNCTION(TrackedPositionGet, uint32_t t_address, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const auto& t = tracked(base, t_address);
  const uint32_t peer = arg2, slot = arg3 & 1, time = arg4, out = arg5;
  // Unlike the store, an equal time passes here. A time before the stored one gives a difference
  // of 0x80000000 or more and fails, and out then receives the default position with an answer of
  // 0.
  const bool ok = t.slot_owner[slot] == peer && time - t.slot_time[slot] < 0x80000000u;
  for (uint32_t i = 0; i < 3; ++i)
    StoreF32(base, out + 4 * i, ok ? static_cast<float>(t.slot_position[slot][i]) : LoadF32(base, kMotionDefaultPosition + 4 * i));
  return ok ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PeerBaselineConstruct, uint32_t o) {
  slots::SendObjectInit.Call(ctx, base, o);
  for (auto& e : ring_of(base, o).entries) reset_entry(base, e);
  return o;
}

// Messages still in flight are destroyed before the object leaves the send list, and each entry is
// cleared so that it keeps no dead address.
TB_GUEST_SIGNED_FUNCTION(PeerBaselineDestruct, uint32_t o) {
  for (uint32_t i = 0; i < kBaselineEntries; ++i) {
    const uint32_t m = ring_of(base, o).entries[i].outstanding;
    if (m != 0) DestroyMessage(ctx, base, m);
    ring_of(base, o).entries[i].outstanding = 0;
  }
  slots::SendObjectUnlink.Call(ctx, base, o);
}

TB_GUEST_SIGNED_FUNCTION(BaselineEntryReset, uint32_t arg1, uint32_t arg2) {
  if (PeerBaselineEntry* e = entry_of(base, arg1, arg2)) reset_entry(base, *e);
}

TB_GUEST_FUNCTION(BaselineEntrySettled) {
  const PeerBaselineEntry* e = entry_of(base, ctx.r3.u32, ctx.r4.u32);
  ctx.r3.u64 = e != nullptr ? e->settled : 0;
}

TB_GUEST_SIGNED_FUNCTION(BaselineEntryGet, uint32_t arg1, uint32_t arg2, uint32_t out_buffer, uint32_t out_position) {
  const PeerBaselineEntry* e = entry_of(base, arg1, arg2);
  if (e == nullptr) {
    // Without an entry the caller still gets defined results: buffer 0 and the default position.
    Store32(base, out_buffer, 0);
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, out_position + 4 * i, LoadF32(base, kMotionDefaultPosition + 4 * i));
    return;
  }
  // While a baseline is in flight the peer still holds the other buffer.
  const uint32_t buffer = e->outstanding != 0 ? 1u - e->current : e->current;
  Store32(base, out_buffer, buffer);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, out_position + 4 * i, e->position[buffer & 1][i]);
}

TB_GUEST_FUNCTION(BaselineSend) {
  const uint32_t o = ctx.r3.u32, peer = ctx.r4.u32;
  const float p[3] = {static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64), static_cast<float>(ctx.f3.f64)};
  PeerBaselineEntry* e = entry_of(base, o, peer);
  // One baseline may be in flight per peer; a further call does nothing until outstanding is 0
  // again.
  if (e == nullptr || e->outstanding != 0) return;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  // More than kLagWindowMs must have passed since settled_time; exactly that many milliseconds is
  // still too soon.
  if (now - e->settled_time <= kLagWindowMs) return;
  int32_t q[3];
  float rebuilt[3];
  for (uint32_t i = 0; i < 3; ++i) {
    q[i] = tr_to_int(p[i] * ImageFloat(base, kBaselineQuantScale) + ImageFloat(base, kBaselineRounding));
    // The position kept is rebuilt from the integers that go into the message, not taken from p,
    // so it carries the same rounding as what is sent.
    rebuilt[i] = static_cast<float>(q[i]) * ImageFloat(base, kBaselineDequantScale);
  }
  const uint32_t buffer = 1u - e->current;
  // The message is made through the object's own class, which decides its type. The entry is
  // looked up afresh after this call and after the queueing.
  const uint32_t m = CallVirtual(ctx, base, o, kBaselineCreateSlot,
                                 {buffer, static_cast<uint32_t>(q[0]), static_cast<uint32_t>(q[1]),
                                  static_cast<uint32_t>(q[2]), now});
  e = entry_of(base, o, peer);
  // If no message could be made, 0 is stored, current and the positions stay as they were, and a
  // later call can try again.
  e->outstanding = m;
  if (m == 0) return;
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kMotionResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection));
  e = entry_of(base, o, peer);
  // With current 0 the new position goes to buffer 1 and current becomes 1. As outstanding is set,
  // BaselineEntryGet answers 1 - 1 = 0, the older buffer.
  e->current = static_cast<uint8_t>(buffer);
  for (uint32_t i = 0; i < 3; ++i) e->position[buffer][i] = rebuilt[i];
}

TB_GUEST_SIGNED_FUNCTION(PeerStateRingConstruct, uint32_t o) {
  slots::PeerBaselineConstruct.Call(ctx, base, o);
  // -1 in both marks an empty ring.
  ring_of(base, o).ring_head = -1;
  ring_of(base, o).ring_tail = -1;
  return o;
}

TB_GUEST_SIGNED_FUNCTION(PeerStateRingDestruct,
                         uint32_t arg1) { slots::PeerBaselineDestruct.Call(ctx, base, arg1); }

// Empties the ring alone; the peers' baseline entries keep their state.
TB_GUEST_SIGNED_FUNCTION(PeerStateRingReset, uint32_t arg1) {
  ring_of(base, arg1).ring_head = -1;
  ring_of(base, arg1).ring_tail = -1;
}

TB_GUEST_FUNCTION(PeerStateRingAdvance) {
  const uint32_t o = ctx.r3.u32;
  const int32_t tail = ring_of(base, o).ring_tail;
  // An empty ring starts at place 0; otherwise the place after the tail is used, with the last
  // place followed by 0.
  const int32_t next = tail < 0 ? 0 : (tail + 1) % static_cast<int32_t>(kCaptureRing);
  // The object's class fills the place and says whether it did. On 0 head and tail stay, so the
  // same place is offered next time.
  const uint32_t stored = CallVirtual(ctx, base, o, kRingStoreSlot, {static_cast<uint32_t>(next)}) & 0xFF;
  if (stored != 0) {
    auto& r = ring_of(base, o);
    r.ring_tail = next;
    // The first capture becomes the head too. Later, when the tail catches up with the head, the
    // head moves on one place and the oldest capture is lost: in a full ring with head 0 and next
    // 0, the head becomes 1.
    if (r.ring_head < 0) r.ring_head = next;
    else if (r.ring_head == next) r.ring_head = (next + 1) % static_cast<int32_t>(kCaptureRing);
  }
  ctx.r3.u64 = stored;
}
