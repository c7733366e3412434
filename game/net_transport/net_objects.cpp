#include "net_transport/net_objects.h"

#include <algorithm>

#include "net_transport/bit_stream.h"
#include "net_records/peer_slots.h"
#include "rex/logging.h"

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

bool matches(PPCContext& ctx, uint8_t* base, const NetObjectQuery& q, uint32_t o) {
  if (q.mode == 2 && !owned_here(base, o)) return false;
  if (q.mode == 1 && owned_here(base, o)) return false;
  if (q.filter != 0 && q.filter != o) return false;
  if (q.type != kNetObjectTypeAny && object_type(ctx, base, o) != q.type) return false;
  return true;
}

// A list that loops, or holds more objects than can exist, is a fault
// something made: it is cut behind its last object before the loop (or the
// bound), and the log says so. Walks end, and the fault does not last.
void cut_loop(uint8_t* base, uint32_t first, const char* list, be<uint32_t>* tail) {
  uint32_t seen[kNetObjectWalkLimit];
  uint32_t n = 0;
  for (uint32_t previous = 0, x = first; x != 0; previous = x, x = object(base, x).next) {
    if (n < kNetObjectWalkLimit && std::find(seen, seen + n, x) == seen + n) {
      seen[n++] = x;
      continue;
    }
    object(base, previous).next = 0;
    if (tail != nullptr) *tail = previous;
    rex::GetLogger("net")->error("TBNET the network {} loops or passes {} objects; it is cut behind {:08X}", list,
                                 kNetObjectWalkLimit, previous);
    return;
  }
}

void cut_object_list(uint8_t* base) { cut_loop(base, object_list(base).head, "object list", &object_list(base).tail); }
void cut_spare_list(uint8_t* base) { cut_loop(base, Load32(base, kNetObjectSpareHead), "spare list", nullptr); }

void advance(PPCContext& ctx, uint8_t* base, uint32_t query) {
  auto& q = View<NetObjectQuery>(base, query);
  for (uint32_t steps = 0; q.current != 0 && !matches(ctx, base, q, q.current); ++steps) {
    if (steps == kNetObjectWalkLimit) {
      cut_object_list(base);
      q.current = 0;
      return;
    }
    q.current = object(base, q.current).next;
  }
}

// Whether an object is on the object list: its head, or linked to a
// neighbour (a removal clears both links).
bool listed(uint8_t* base, uint32_t o) {
  return object_list(base).head == o || object(base, o).previous != 0 || object(base, o).next != 0;
}

bool spare(uint8_t* base, uint32_t o) {
  uint32_t steps = 0;
  for (uint32_t x = Load32(base, kNetObjectSpareHead); x != 0; x = object(base, x).next) {
    if (x == o) return true;
    if (++steps == kNetObjectWalkLimit) {
      cut_spare_list(base);
      return false;
    }
  }
  return false;
}

}  // namespace

namespace tb {

void ForEachNetObject(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t type,
                      const std::function<void(uint32_t)>& f) {
  GuestFrame frame(ctx, sizeof(NetObjectQuery));
  const uint32_t query = frame.locals();
  auto& q = View<NetObjectQuery>(base, query);
  q.class_word = kNetObjectQueryClass;
  slots::NetObjectQueryFirst.Call(ctx, base, query, mode, 0u, type);
  // A ring comes back to an object already handed out.
  uint32_t seen[kNetObjectWalkLimit];
  uint32_t count = 0;
  while (q.current != 0 && q.current != q.filter) {
    const uint32_t o = q.current;
    if (count == kNetObjectWalkLimit || std::find(seen, seen + count, o) != seen + count) {
      cut_object_list(base);
      break;
    }
    seen[count++] = o;
    f(o);
    slots::NetObjectQueryNext.Call(ctx, base, query);
  }
  q.class_word = kNetObjectQueryBaseClass;
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(NetObjectListsInit) {
  for (auto& c : object_list(base).type_counts) c = 0;
}

// An object added twice would close the list into a ring; one still on the
// spare list would carry that list into this one. Both are refused.
TB_GUEST_SIGNED_FUNCTION(NetObjectListAdd, uint32_t o) {
  auto& list = object_list(base);
  if (listed(base, o) || spare(base, o)) {
    rex::GetLogger("net")->error("TBNET a network object already listed or spare is not listed again");
    return;
  }
  const uint32_t tail = list.tail;
  if (tail != 0) object(base, tail).next = o;
  object(base, o).previous = tail;
  object(base, o).next = 0;
  if (list.head == 0) list.head = o;
  list.tail = o;
  count_type(ctx, base, o, 1);
}

// An object not on the list would uncount its type a second time (wrapping
// the count), and one on the spare list would have that list cut behind it:
// both are refused.
TB_GUEST_SIGNED_FUNCTION(NetObjectListRemove, uint32_t o) {
  auto& list = object_list(base);
  if (!listed(base, o) || spare(base, o)) {
    rex::GetLogger("net")->error("TBNET a network object not listed or spare is not removed from the list");
    return;
  }
  const uint32_t next = object(base, o).next, previous = object(base, o).previous;
  if (next != 0) object(base, next).previous = previous;
  if (previous != 0) object(base, previous).next = next;
  if (list.tail == o) list.tail = previous;
  if (list.head == o) list.head = next;
  object(base, o).next = 0;
  object(base, o).previous = 0;
  count_type(ctx, base, o, -1);
}

// An object pushed twice would point at itself, and one still listed would
// be handed out while in play: both are refused. The link is written even
// at the list's end, so no stale link runs on past it.
TB_GUEST_SIGNED_FUNCTION(NetObjectSparePush, uint32_t o) {
  if (listed(base, o) || spare(base, o)) {
    rex::GetLogger("net")->error("TBNET a network object still listed or already spare is not made spare again");
    return;
  }
  object(base, o).next = Load32(base, kNetObjectSpareHead);
  Store32(base, kNetObjectSpareHead, o);
}

TB_GUEST_SIGNED_FUNCTION(NetObjectSpareTake, int32_t type) {
  uint32_t link = kNetObjectSpareHead;
  uint32_t steps = 0;
  for (uint32_t o = Load32(base, link); o != 0; link = o + 4, o = Load32(base, link)) {
    if (steps++ == kNetObjectWalkLimit) {
      cut_spare_list(base);
      break;
    }
    if (static_cast<int32_t>(object_type(ctx, base, o)) != type) continue;
    Store32(base, link, object(base, o).next);
    object(base, o).next = 0;
    CallGuestAddress(ctx, base, Load32(base, object(base, o).table + 4 * kNetObjectSlotTaken), {o});
    return o;
  }
  return 0;
}

TB_GUEST_SIGNED_FUNCTION(NetObjectIsLocal, uint32_t arg1) { return Peer(base, object(base, arg1).owner).local; }
TB_GUEST_SIGNED_FUNCTION(NetObjectIsRemote, uint32_t arg1) { return owned_here(base, arg1) ? 0 : 1; }
TB_GUEST_SIGNED_FUNCTION(NodeOwnerWordGet, uint32_t arg1) { return Peer(base, object(base, arg1).owner).connection; }

TB_GUEST_SIGNED_FUNCTION(NetObjectQueryFirst, uint32_t query, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  auto& q = View<NetObjectQuery>(base, query);
  q.mode = arg2;
  q.filter = arg3;
  q.type = arg4;
  q.current = object_list(base).head;
  advance(ctx, base, query);
}

TB_GUEST_SIGNED_FUNCTION(NetObjectQueryNext, uint32_t query) {
  auto& q = View<NetObjectQuery>(base, query);
  q.current = object(base, q.current).next;
  advance(ctx, base, query);
}

TB_GUEST_SIGNED_FUNCTION(NetRefWrite, uint32_t ref_address, uint32_t stream) {
  const auto& ref = View<NetRef>(base, ref_address);
  const uint32_t kind = ref.kind;
  slots::BitStreamWrite.Call(ctx, base, stream, kind & 3, 2u);
  if (kind == kNetRefObject) slots::BitStreamWrite.Call(ctx, base, stream, ref.index & 0x7F, 7u);
}

TB_GUEST_SIGNED_FUNCTION(NetRefRead, uint32_t r, uint32_t stream) {
  const uint32_t kind = slots::BitStreamRead.Call(ctx, base, stream, 2u);
  View<NetRef>(base, r).kind = kind;
  if (kind == kNetRefObject) View<NetRef>(base, r).index = slots::BitStreamRead.Call(ctx, base, stream, 7u);
}
