// The send objects' base part: the list they are on and their per-peer send
// times, which the send step orders its candidates by.
#include "net_replication/send_objects.h"
#include "net_transport/net_clock.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

// The peer argument is the address of a peer record. Its id is folded to one of eight slots, so
// ids 3 and 11 both read sent_at[3].
uint32_t so_send_time_of(uint8_t* base, uint32_t object, uint32_t peer) {
  return View<SendObject>(base, object).sent_at[SendTimeSlot(Peer(base, peer).id_entry.key)];
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetObjectRecordAddrA) { return kSendObjectList; }

TB_GUEST_SIGNED_FUNCTION(SendObjectInit, uint32_t o) {
  auto& list = SendObjects(base);
  auto& s = View<SendObject>(base, o);
  s.class_word = kSendObjectClass;
  s.state = kSendObjectNew;
  s.next = 0;
  // The old tail must be read before o replaces it. On an empty list it is 0, so o becomes the
  // head with both links 0.
  s.previous = list.tail;
  if (list.tail != 0) View<SendObject>(base, list.tail).next = o;
  else list.head = o;
  list.tail = o;
  s.budgeted = 1;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  for (auto& t : View<SendObject>(base, o).sent_at) t = now;
  return o;
}

TB_GUEST_SIGNED_FUNCTION(SendObjectUnlink, uint32_t o) {
  auto& list = SendObjects(base);
  auto& s = View<SendObject>(base, o);
  // Head and tail move only if they name o, so unlinking an object that is already off the list,
  // with both links 0, changes nothing.
  if (s.previous != 0) View<SendObject>(base, s.previous).next = s.next;
  else if (list.head == o) list.head = s.next;
  if (s.next != 0) View<SendObject>(base, s.next).previous = s.previous;
  else if (list.tail == o) list.tail = s.previous;
  s.next = 0;
  s.previous = 0;
}

TB_GUEST_SIGNED_FUNCTION(WordStoreAt, uint32_t o, uint32_t value, uint32_t peer) {
  View<SendObject>(base, o).sent_at[SendTimeSlot(Peer(base, peer).id_entry.key)] = value;
}

TB_GUEST_SIGNED_FUNCTION(SendTimeCompare, uint32_t record, uint32_t a, uint32_t b) {
  const uint32_t peer = Load32(base, record), now = Load32(base, record + 4);
  // Comparing unsigned ages keeps the order right when the clock wraps: sent at 0xFFFFFFFB with
  // now 5 gives age 10. Equal ages give 0.
  return now - so_send_time_of(base, a, peer) > now - so_send_time_of(base, b, peer) ? 1 : 0;
}
