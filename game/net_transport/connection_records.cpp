// The connection records: opening, finding, addressing and closing them, and
// the accessors and list walks the rest of the network uses. An index the
// game hands in is trusted; one that comes from the wire is checked by its
// reader (ConnectionIndexValid).
#include "consolelib/net_library.h"
#include "net_records/ordered_queue.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

// Claims and releases slots of the transport's record array, with the index as handle, and moves
// messages through the lists inside each record. A record is claimed by ConnectionOpen without an
// address; ConnectionAddressSet or ConnectionOpenForInAddr supplies one later, and the connection
// status depends on it. Messages are linked through their own next, previous and list words, so
// one can be on a single list at a time. Arrivals wait in incoming until ReceivedListsMerge moves
// them to received. Before the array exists the count is taken as 0, so scans find nothing.
int32_t record_count(uint8_t* base) {
  const TransportBlock& t = Transport(base);
  return t.records != 0 ? static_cast<int32_t>(t.record_count.get()) : 0;
}

// Gives a guest address, not a host reference, because a message's list word and the guest
// routines hold lists by guest address.
uint32_t list_address(uint8_t* base, int32_t i, uint32_t offset) { return ConnectionAddress(base, i) + offset; }

// The first message off a list, its links cleared.
uint32_t unlink_first(uint8_t* base, MessageList& list) {
  // The list must not be empty; ConnectionClose tests first before each call.
  const uint32_t m = list.first;
  auto& message = View<NetMessage>(base, m);
  list.first = message.next.get();
  if (list.first != 0) View<NetMessage>(base, list.first).previous = 0;
  else list.last = 0;
  list.count = list.count - 1;
  message.list = 0;
  message.next = 0;
  message.previous = 0;
  return m;
}

// The message's own class supplies the destroy routine. The message is unlinked beforehand, so no
// list still points at it when the routine runs.
void destroy_message(PPCContext& ctx, uint8_t* base, uint32_t m) {
  CallGuestAddress(ctx, base, MessageOperation(base, m, kMessageOpDestroy), {m, 1});
}

// Without a known address the answer is idle and XNet is not asked. ConnectionClose clears
// address_known, so a closed record reads as idle too.
uint32_t connect_status(PPCContext& ctx, uint8_t* base, int32_t i) {
  const ConnectionRecord& r = Connection(base, i);
  if (r.address_known == 0) return netlib::kConnectIdle;
  return CallGuest(ctx, base, slots::__imp__XNetGetConnectStatus, {r.address.address});
}

// The search includes i itself, and the record count serves as the end mark. With 4 records and 1
// and 3 in use, ConnectionIndexFirst stores 1, then ConnectionIndexNext stores 3 and 4.
void advance_to_in_use(uint8_t* base, uint32_t index_at, int32_t i) {
  const int32_t count = record_count(base);
  while (i < count && Connection(base, i).in_use == 0) ++i;
  // Stepping on from the end mark makes i count + 1; storing count instead keeps the end stable.
  Store32(base, index_at, static_cast<uint32_t>(i < count ? i : count));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ConnectionCount) { return Transport(base).record_count; }

TB_GUEST_SIGNED_FUNCTION(ConnectionSlotAddr, uint32_t index) {
  const TransportBlock& t = Transport(base);
  return t.slots + index * t.slot_size;
}

TB_GUEST_SIGNED_FUNCTION(SlotPeerGet, uint32_t index) {
  const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, index);
  return Load32(base, slot);
}

// The result points into the record itself, so it shows later changes. An open record with no
// address yet still gives a pointer, to zeroed bytes.
TB_GUEST_SIGNED_FUNCTION(ConnectionXnAddrGet, int32_t i) {
  return Connection(base, i).in_use != 0 ? ConnectionAddress(base, i) + offsetof(ConnectionRecord, xnaddr) : 0;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionInAddrGet, int32_t i) {
  return Connection(base, i).in_use != 0
             ? ConnectionAddress(base, i) + offsetof(ConnectionRecord, address) + offsetof(GuestSockaddrIn, address)
             : 0;
}

// Sets the socket address only: xnaddr and address_known stay as they were, so this alone does not
// make the connection active.
TB_GUEST_SIGNED_FUNCTION(ConnectionInAddrSet, int32_t i, uint32_t in_addr) {
  ConnectionRecord& r = Connection(base, i);
  // Family 2 is AF_INET.
  r.address.family = 2;
  r.address.port = kDatagramPort;
  r.address.address = Load32(base, in_addr);
}

TB_GUEST_SIGNED_FUNCTION(ConnectionAddressSet, int32_t i, uint32_t in_addr) {
  const uint32_t address = Load32(base, in_addr);
  GuestFrame frame(ctx, 48);
  const uint32_t xnaddr = frame.locals(), key_id = frame.locals() + 40;
  // The record is touched only after the lookup succeeds, so a failure leaves the old address
  // whole. The key id is an output the call demands; it is not used afterwards.
  if (CallGuest(ctx, base, slots::__imp__XNetInAddrToXnAddr, {address, xnaddr, key_id}) != 0) return;
  ConnectionRecord& r = Connection(base, i);
  r.address.address = address;
  rex::ReadBytes(base, xnaddr, r.xnaddr, kXnAddrSize);
  r.address_known = 1;
}

// The test is on the broadcast flag, not on address_known. ConnectionOpen clears that flag, so a
// fresh record is not found until it is set.
TB_GUEST_SIGNED_FUNCTION(FirstActiveConnection) {
  const int32_t count = record_count(base);
  for (int32_t i = 0; i < count; ++i) {
    const ConnectionRecord& r = Connection(base, i);
    if (r.in_use != 0 && r.broadcast != 0) {
      return i;
    }
  }
  return -1;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionInUseGet, int32_t i) { return Connection(base, i).in_use; }

TB_GUEST_SIGNED_FUNCTION(ConnectionIsActive, int32_t i) {
  const ConnectionRecord& r = Connection(base, i);
  return r.in_use != 0 && r.address_known != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionFindByXnAddr, uint32_t xnaddr) {
  const uint8_t* wanted = rex::GuestToHost(base, xnaddr);
  const int32_t count = record_count(base);
  for (int32_t i = 0; i < count; ++i) {
    const ConnectionRecord& r = Connection(base, i);
    // in_use has to be tested because ConnectionClose leaves the old xnaddr bytes in the record.
    if (r.in_use != 0 && std::memcmp(r.xnaddr, wanted, kXnAddrSize) == 0) {
      return i;
    }
  }
  return -1;
}

// Takes the lowest free index. The message lists are not reset here; the record relies on
// ConnectionClose having emptied them.
TB_GUEST_SIGNED_FUNCTION(ConnectionOpen) {
  const int32_t count = record_count(base);
  int32_t i = 0;
  while (i < count && Connection(base, i).in_use != 0) ++i;
  // Covers a full array and a missing one alike, before a socket or sequence windows are created
  // that would need undoing.
  if (i == count) return -1;
  if (Load32(base, kDatagramSocket) == kInvalidSocket) OpenVdpSocket(ctx, base);
  const uint32_t windows = slots::SequenceWindowsCreate.Call(ctx, base);
  ConnectionRecord& r = Connection(base, i);
  r.sequence_windows = windows;
  r.address.family = 2;
  r.address.port = kDatagramPort;
  // Zero means there is nothing for ConnectionClose to unregister.
  r.address.address = 0;
  std::memset(r.address.zero, 0, sizeof r.address.zero);
  std::memset(r.xnaddr, 0, sizeof r.xnaddr);
  r.opened_locally = 1;
  r.broadcast = 0;
  r.datagram_counter = 0;
  r.in_use = 1;
  r.address_known = 0;
  // A reused slot still holds the last connection's statistics, so they are cleared before the
  // opening is counted.
  slots::ConnectionStatsClear.Call(ctx, base, static_cast<int32_t>(i));
  CallGuest(ctx, base, slots::NetStatCount, {static_cast<uint32_t>(i), kStatRecordOpened, 1});
  return i;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionOpenForInAddr, uint32_t arg1) {
  const uint32_t address = Load32(base, arg1);
  GuestFrame frame(ctx, 48);
  const uint32_t xnaddr = frame.locals(), key_id = frame.locals() + 40;
  if (CallGuest(ctx, base, slots::__imp__XNetInAddrToXnAddr, {address, xnaddr, key_id}) != 0) {
    return -1;
  }
  const int32_t found = static_cast<int32_t>(static_cast<uint32_t>(slots::ConnectionFindByXnAddr.Call(ctx, base,
                                                                                                      xnaddr)));
  // A peer that already has a record keeps it unchanged, so a second call for the same XNADDR does
  // not claim another slot.
  if (found >= 0) {
    return found;
  }
  const int32_t i = slots::ConnectionOpen.Call(ctx, base);
  if (i >= 0) {
    ConnectionRecord& r = Connection(base, i);
    r.address.address = address;
    rex::ReadBytes(base, xnaddr, r.xnaddr, kXnAddrSize);
    r.address_known = 1;
  }
  return i;
}

// Closing a record that is not in use does nothing, so a repeated close frees nothing twice.
// in_use stays set until the windows and messages are gone, which keeps ConnectionOpen from
// claiming a half-emptied slot.
TB_GUEST_SIGNED_FUNCTION(ConnectionClose, int32_t i) {
  if (Connection(base, i).in_use == 0) return;
  const uint32_t windows = Connection(base, i).sequence_windows;
  if (windows != 0) {
    slots::TransportFree.Call(ctx, base, windows);
    Connection(base, i).sequence_windows = 0;
  }
  for (uint32_t offset : {offsetof(ConnectionRecord, resend_list), offsetof(ConnectionRecord, send_queue),
                          offsetof(ConnectionRecord, incoming), offsetof(ConnectionRecord, received)}) {
    auto& list = View<MessageList>(base, list_address(base, i, offset));
    while (list.first != 0) destroy_message(ctx, base, unlink_first(base, list));
  }
  CallGuest(ctx, base, slots::NetStatCount, {static_cast<uint32_t>(i), kStatRecordClosed, 1});
  ConnectionRecord& r = Connection(base, i);
  r.in_use = 0;
  r.address_known = 0;
  // Tests the address word because address_known was just cleared; this also covers an address
  // stored by ConnectionInAddrSet.
  if (r.address.address != 0) CallGuest(ctx, base, slots::__imp__XNetUnregisterInAddr, {r.address.address});
}

TB_GUEST_SIGNED_FUNCTION(ConnectionIsConnected, int32_t i) {
  return connect_status(ctx, base, i) == netlib::kConnectConnected ? 1 : 0;
}

// A record that is idle is neither lost nor connected, so 0 here does not mean the connection is
// up.
TB_GUEST_SIGNED_FUNCTION(ConnectionIsLost, int32_t i) {
  return connect_status(ctx, base, i) == netlib::kConnectLost ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionSendQueueGet, int32_t i) {
  return list_address(base, i, offsetof(ConnectionRecord, send_queue));
}

TB_GUEST_SIGNED_FUNCTION(ConnectionResendListGet, int32_t i) {
  return list_address(base, i, offsetof(ConnectionRecord, resend_list));
}

// The iterator is two guest words: the record index, set by the caller, and the current message.
// An empty send queue starts the walk on the resend list; 0 means both are empty.
TB_GUEST_SIGNED_FUNCTION(ConnectionQueueIterBegin, uint32_t it) {
  const ConnectionRecord& r = Connection(base, static_cast<int32_t>(Load32(base, it)));
  const uint32_t current = r.send_queue.first != 0 ? r.send_queue.first.get() : r.resend_list.first.get();
  Store32(base, it + 4, current);
  return current;
}

TB_GUEST_SIGNED_FUNCTION(QueueIterNext, uint32_t it) {
  const int32_t i = static_cast<int32_t>(Load32(base, it));
  const uint32_t current = Load32(base, it + 4);
  uint32_t next = 0;
  if (current != 0) {
    // The message's list word tells which list it ends, so the end of the resend list finishes the
    // walk. A message unlinked meanwhile has both words 0 and ends it early.
    const NetMessage& m = View<NetMessage>(base, current);
    next = m.next;
    // The send queue's end goes on to the resend list.
    if (next == 0 && m.list == list_address(base, i, offsetof(ConnectionRecord, send_queue)))
      next = Connection(base, i).resend_list.first;
  }
  Store32(base, it + 4, next);
  return next;
}

// Walks received only; messages still in incoming appear after the next ReceivedListsMerge.
TB_GUEST_SIGNED_FUNCTION(ReceivedListIterBegin, uint32_t it) {
  Store32(base, it + 4, Connection(base, static_cast<int32_t>(Load32(base, it))).received.first);
}

TB_GUEST_SIGNED_FUNCTION(ReceivedListIterNext, uint32_t arg1) {
  const uint32_t it = arg1, current = Load32(base, it + 4);
  Store32(base, it + 4, current != 0 ? View<NetMessage>(base, current).next.get() : 0);
}

// Needs a current message, and hands it to the caller undestroyed. The iterator moves on by
// itself: unlinking B from A, B, C leaves it at C, so calling ReceivedListIterNext as well would
// skip C.
TB_GUEST_SIGNED_FUNCTION(ReceivedListUnlink, uint32_t it) {
  const uint32_t m = Load32(base, it + 4);
  auto& list = Connection(base, static_cast<int32_t>(Load32(base, it))).received;
  NetMessage& n = View<NetMessage>(base, m);
  const uint32_t next = n.next, previous = n.previous;
  if (next != 0) View<NetMessage>(base, next).previous = previous;
  if (previous != 0) View<NetMessage>(base, previous).next = next;
  if (list.first == m) list.first = next;
  if (list.last == m) list.last = previous;
  n.next = 0;
  n.previous = 0;
  n.list = 0;
  list.count = list.count - 1;
  Store32(base, it + 4, next);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ConnectionStatsClear, int32_t i) {
  slots::StatsBlockClear.Call(ctx, base, ConnectionAddress(base, i) + uint32_t{offsetof(ConnectionRecord, stats)});
}

TB_GUEST_SIGNED_FUNCTION(ConnectionIndexFirst, uint32_t arg1) { advance_to_in_use(base, arg1, 0); }

TB_GUEST_SIGNED_FUNCTION(ConnectionIndexNext, uint32_t at) {
  advance_to_in_use(base, at, static_cast<int32_t>(Load32(base, at)) + 1);
}

// Splices s behind d in order and leaves s empty. The two must be different lists: joining a list
// to itself would close it into a ring and the walk below would not end.
TB_GUEST_SIGNED_FUNCTION(ListAppendAll, uint32_t d_address, uint32_t s_address) {
  auto& d = View<MessageList>(base, d_address);
  auto& s = View<MessageList>(base, s_address);
  // Going on with an empty source would overwrite d.last with 0.
  if (s.first == 0) return;
  if (d.first != 0) {
    View<NetMessage>(base, d.last).next = s.first.get();
    View<NetMessage>(base, s.first).previous = d.last.get();
  } else {
    d.first = s.first.get();
  }
  d.last = s.last.get();
  // The owner word must follow the move, since QueueIterNext relies on it. The walk needs s.first,
  // so s is cleared afterwards.
  for (uint32_t m = s.first; m != 0; m = View<NetMessage>(base, m).next) View<NetMessage>(base, m).list = d_address;
  d.count = d.count + s.count;
  s.first = 0;
  s.last = 0;
  s.count = 0;
}

TB_GUEST_SIGNED_FUNCTION(NetMessageQueueAt, int32_t i, uint32_t m) {
  // One clock reading serves both the class's queued operation and queued_ms, so the two agree.
  const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
  CallGuestAddress(ctx, base, MessageOperation(base, m, kMessageOpOnQueued), {m, now});
  slots::OrderedQueueInsert.Call(ctx, base, list_address(base, i, offsetof(ConnectionRecord, send_queue)), m);
  View<NetMessage>(base, m).queued_ms = now;
}

// Keeps the list in ascending send time, searching from the tail. Equal times keep insertion
// order: 200 put into 100, 200, 300 goes after the 200 already there.
TB_GUEST_SIGNED_FUNCTION(ResendListInsert, uint32_t list_at, uint32_t m) {
  auto& list = View<MessageList>(base, list_at);
  const int32_t due = static_cast<int32_t>(static_cast<uint32_t>(slots::DeliveryNextSendTimeGet.Call(ctx, base, m)));
  uint32_t at = list.last;
  while (at != 0 && static_cast<int32_t>(static_cast<uint32_t>(slots::DeliveryNextSendTimeGet.Call(ctx, base,
                                                                                                   at))) > due)
    at = View<NetMessage>(base, at).previous;
  NetMessage& n = View<NetMessage>(base, m);
  if (at != 0) {
    NetMessage& after = View<NetMessage>(base, at);
    // The old successor is read and relinked before after.next is overwritten, or the rest of the
    // list would be lost.
    n.next = after.next.get();
    if (after.next != 0) View<NetMessage>(base, after.next).previous = m;
    else list.last = m;
    after.next = m;
    n.previous = at;
  } else {
    // No entry is due at or before m, or the list is empty; in the empty case m becomes the last
    // entry as well.
    n.next = list.first.get();
    n.previous = 0;
    if (list.first != 0) View<NetMessage>(base, list.first).previous = m;
    else list.last = m;
    list.first = m;
  }
  list.count = list.count + 1;
  n.list = list_at;
}

TB_GUEST_SIGNED_FUNCTION(ReceivedListsMerge) {
  const int32_t count = record_count(base);
  for (int32_t i = 0; i < count; ++i) {
    if (Connection(base, i).in_use == 0) continue;
    // Incoming goes behind what is still unread in received, so earlier messages stay in front.
    slots::ListAppendAll.Call(ctx, base, list_address(base, i, offsetof(ConnectionRecord, received)),
                              list_address(base, i, offsetof(ConnectionRecord, incoming)));
  }
  // The hook runs once, after all records in use are merged, and also when there are no records.
  const uint32_t hook = Transport(base).after_receive_hook;
  if (hook != 0) CallGuestAddress(ctx, base, hook, {});
}
