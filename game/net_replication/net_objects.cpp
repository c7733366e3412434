/*
 * Keeps the network objects on a doubly linked list in guest memory, with a count per type, and
 * parks unused ones on a separate spare list that shares their next link. Adding and removing
 * maintain links and counts together, so an object is added once and removed once. A query walks
 * the live list: the first call stores the conditions and both calls skip ahead to the next match,
 * current being 0 at the end. The file also answers who owns an object and packs object references
 * into bit streams.
 */
#include "net_replication/net_objects.h"

#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

NetObjectList& object_list(uint8_t* base) { return View<NetObjectList>(base, kNetObjectList); }
NetObjectBase& object(uint8_t* base, uint32_t o) { return View<NetObjectBase>(base, o); }

uint32_t object_type(PPCContext& ctx, uint8_t* base, uint32_t o) {
  return CallGuestAddress(ctx, base, Load32(base, object(base, o).table + 4 * kNetObjectSlotGetType), {o});
}

// A type past the three counts would index beyond them; it is not counted.
void count_type(PPCContext& ctx, uint8_t* base, uint32_t o, int32_t delta) {
  const uint32_t type = object_type(ctx, base, o);
  if (type < 3) object_list(base).type_counts[type] += static_cast<uint32_t>(delta);
}

bool owned_here(uint8_t* base, uint32_t o) { return Peer(base, object(base, o).owner).local != 0; }

// Mode 2 takes objects owned here, mode 1 those owned elsewhere, other modes both; a zero filter
// takes any object. The type test comes last because it calls guest code.
bool matches(PPCContext& ctx, uint8_t* base, const NetObjectQuery& q, uint32_t o) {
  if (q.mode == 2 && !owned_here(base, o)) return false;
  if (q.mode == 1 && owned_here(base, o)) return false;
  if (q.filter != 0 && q.filter != o) return false;
  if (q.type != kNetObjectTypeAny && object_type(ctx, base, o) != q.type) return false;
  return true;
}

void advance(PPCContext& ctx, uint8_t* base, uint32_t query) {
  // An object that already matches stays current, so a caller must step past it first to make
  // progress.
  auto& q = View<NetObjectQuery>(base, query);
  while (q.current != 0 && !matches(ctx, base, q, q.current)) q.current = object(base, q.current).next;
}

}  // namespace

namespace tb {

void ForEachNetObject(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t type,
                      const std::function<void(uint32_t)>& f) {
  GuestFrame frame(ctx, sizeof(NetObjectQuery));
  const uint32_t query = frame.locals();
  auto& q = View<NetObjectQuery>(base, query);
  q.class_word = kNetObjectQueryClass;
  CallGuest(ctx, base, slots::NetObjectQueryFirst, {query, mode, 0, type});
  // The filter passed is 0, so both tests end the walk at the end of the list. f runs before the
  // step, so it must not remove the current object: its cleared next link would end the walk
  // early.
  while (q.current != 0 && q.current != q.filter) {
    f(q.current);
    CallGuest(ctx, base, slots::NetObjectQueryNext, {query});
  }
  q.class_word = kNetObjectQueryBaseClass;
}

}  // namespace tb

TB_GUEST_FUNCTION(NetObjectListsInit) {
  for (auto& c : object_list(base).type_counts) c = 0;
}

TB_GUEST_FUNCTION(NetObjectListAdd) {
  const uint32_t o = ctx.r3.u32;
  auto& list = object_list(base);
  const uint32_t tail = list.tail;
  if (tail != 0) object(base, tail).next = o;
  object(base, o).previous = tail;
  object(base, o).next = 0;
  if (list.head == 0) list.head = o;
  list.tail = o;
  count_type(ctx, base, o, 1);
}

TB_GUEST_FUNCTION(NetObjectListRemove) {
  // The object must be on the list with the type it was added under, or the counts drift.
  const uint32_t o = ctx.r3.u32;
  auto& list = object_list(base);
  const uint32_t next = object(base, o).next, previous = object(base, o).previous;
  if (next != 0) object(base, next).previous = previous;
  if (previous != 0) object(base, previous).next = next;
  if (list.tail == o) list.tail = previous;
  if (list.head == o) list.head = next;
  object(base, o).next = 0;
  object(base, o).previous = 0;
  count_type(ctx, base, o, -1);
}

TB_GUEST_FUNCTION(NetObjectSparePush) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t old = Load32(base, kNetObjectSpareHead);
  // On an empty spare list next is not written, so the object must arrive with next at 0, as
  // NetObjectListRemove leaves it.
  if (old != 0) object(base, o).next = old;
  Store32(base, kNetObjectSpareHead, o);
}

TB_GUEST_FUNCTION(NetObjectSpareTake) {
  const int32_t type = ctx.r3.s32;
  // link is the address of the word that points at o: first the head, then the previous object's
  // next field at offset 4. Unlinking is thus one store in either case.
  uint32_t link = kNetObjectSpareHead;
  for (uint32_t o = Load32(base, link); o != 0; link = o + 4, o = Load32(base, link)) {
    if (static_cast<int32_t>(object_type(ctx, base, o)) != type) continue;
    Store32(base, link, object(base, o).next);
    object(base, o).next = 0;
    CallGuestAddress(ctx, base, Load32(base, object(base, o).table + 4 * kNetObjectSlotTaken), {o});
    ctx.r3.u64 = o;
    return;
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(NetObjectIsLocal) { ctx.r3.u64 = Peer(base, object(base, ctx.r3.u32).owner).local; }
TB_GUEST_FUNCTION(NetObjectIsRemote) { ctx.r3.u64 = owned_here(base, ctx.r3.u32) ? 0 : 1; }
// Sign-extended, so a negative connection stays negative in the 64-bit register.
TB_GUEST_FUNCTION(NodeOwnerWordGet) { ctx.r3.s64 = Peer(base, object(base, ctx.r3.u32).owner).connection; }

TB_GUEST_FUNCTION(NetObjectQueryFirst) {
  const uint32_t query = ctx.r3.u32;
  auto& q = View<NetObjectQuery>(base, query);
  q.mode = ctx.r4.u32;
  q.filter = ctx.r5.u32;
  q.type = ctx.r6.u32;
  q.current = object_list(base).head;
  advance(ctx, base, query);
}

TB_GUEST_FUNCTION(NetObjectQueryNext) {
  const uint32_t query = ctx.r3.u32;
  auto& q = View<NetObjectQuery>(base, query);
  q.current = object(base, q.current).next;
  advance(ctx, base, query);
}

TB_GUEST_FUNCTION(NetRefWrite) {
  const auto& ref = View<NetRef>(base, ctx.r3.u32);
  const uint32_t stream = ctx.r4.u32;
  const uint32_t kind = ref.kind;
  CallGuest(ctx, base, slots::BitStreamWrite, {stream, kind & 3, 2});
  // An object reference costs 9 bits, other kinds 2. The index keeps 7 bits, 0 to 127.
  if (kind == kNetRefObject) CallGuest(ctx, base, slots::BitStreamWrite, {stream, ref.index & 0x7F, 7});
}

TB_GUEST_FUNCTION(NetRefRead) {
  const uint32_t r = ctx.r3.u32, stream = ctx.r4.u32;
  const uint32_t kind = CallGuest(ctx, base, slots::BitStreamRead, {stream, 2});
  View<NetRef>(base, r).kind = kind;
  // For other kinds the index keeps its former value.
  if (kind == kNetRefObject) View<NetRef>(base, r).index = CallGuest(ctx, base, slots::BitStreamRead, {stream, 7});
}
