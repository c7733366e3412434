// The wire forms of classes 0x18 to 0x1a, their factories, the set-up's
// entry array and the window of order numbers a history resend can serve.
#include "net_replication/replica_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game_pools/pools.h"
#include "game_view/game_view.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "tb_pch/slot_named.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace tb {

// A u equal to next asks for nothing that exists yet, so it passes though there is nothing to
// send. When last is below first the numbers have wrapped: with first 250 and last 5, 252 and 3
// are inside and 100 is not.
bool HistoryResendCanBeMade(uint32_t u, uint32_t next, uint32_t first, uint32_t last) {
  if (u == next) return true;
  if (last >= first) return first <= u && u <= last;
  return u >= first || u <= last;
}

}  // namespace tb

namespace {

uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) {
    MessageHeaderDefaults(base, m, class_word);
    Store32(base, m + 40, kPeerIdInvalid);
  }
  return m;
}

void write_class_id(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  bitstream::Write(base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
}

// The block of entries: a count word, then the entries; 0 when none or
// when it cannot be had.
uint32_t entry_block(PPCContext& ctx, uint8_t* base, uint32_t n) {
  if (n == 0) return 0;
  const uint32_t block = slots::GameAlloc.Call(ctx, base, 4 + n * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)));
  if (block == 0) return 0;
  // The count sits in the word before the first entry, and callers get the address after it.
  // PeerObjectEntryArrayDelete relies on this to find both the count and the start of the
  // allocation. For 3 entries the block is 4 bytes plus 3 entry sizes.
  Store32(base, block, n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = block + 4 + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry));
    rex::FillBytes(base, e, 0, sizeof(ReplicaSetupEntry));
    auto& entry = View<ReplicaSetupEntry>(base, e);
    entry.ref.handle_class = kReplicaEntryValueClass;
    entry.ref.index = kPeerIdInvalid;
    entry.ref.last = -1;
  }
  return block + 4;
}

// A clamped coordinate, offset and floored, as a 32-bit integer (the
// largest and smallest for values past the range, the smallest for NaN).
static_assert(offsetof(NetRecord, respawn) == kEntryObjectY && offsetof(NetRecord, respawn_flag) == kEntryObjectFlag);
static_assert(offsetof(NetRecord, f3) == kEntryObjectSetUp && offsetof(NetRecord, w5) == kEntryObjectGeneration);

int32_t rm_quantised(const uint8_t* base, float v) {
  const float high = ImageFloat(base, kClampHigh), low = ImageFloat(base, kClampLow);
  // A NaN fails both comparisons and goes on unchanged to the tests below.
  if (v > high)
    v = high;
  else if (v < low)
    v = low;
  const double f = std::floor(static_cast<double>(static_cast<float>(v + ImageFloat(base, kImageHalf))));
  if (f >= 2147483647.0) return 0x7FFFFFFF;
  // Written as a negated comparison so that a NaN ends here too and does not reach the cast, whose
  // result would be undefined.
  if (!(f >= -2147483648.0)) return static_cast<int32_t>(0x80000000u);
  return static_cast<int32_t>(f);
}

// The described peer's objects in play, in the walk's order.
std::vector<uint32_t> rm_objects_in_play(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  // Gathered into a list first because the count is needed before the entry block can be made.
  std::vector<uint32_t> out;
  const uint32_t id = Peer(base, peer).id_entry.key;
  ForEachNetObject(ctx, base, 0, kNetObjectTypeAny, [&](uint32_t o) {
    // Owners are matched by id, not by address, and an object that has no owner or is not in the
    // session is left out.
    const uint32_t owner = Load32(base, o + netplayer::kOwner);
    if (owner != 0 && Peer(base, owner).id_entry.key == id && Load8(base, o + netplayer::kInSession) != 0) out.push_back(o);
  });
  return out;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerObjectsMessageInit, uint32_t m, uint32_t peer, uint32_t word) {
  MessageHeaderDefaults(base, m, kReplicaSetupClassWord);
  auto& r = View<ReplicaSetupMessage>(base, m);
  const auto& p = Peer(base, peer);
  r.peer_id = p.id_entry.key;
  r.peer_ready = p.flag_c;
  // A remote peer's order comes from its own record, the local peer's from the local order word.
  // ReplicaSetupMessageApply stores it as the order expected from that peer.
  r.order = p.local == 0 ? p.counter_word.get() : Load32(base, kLocalOrderWord);
  r.has_time = 0;
  r.time = 0;
  r.sync = word;
  const std::vector<uint32_t> objects = rm_objects_in_play(ctx, base, peer);
  const uint32_t n = static_cast<uint32_t>(objects.size());
  // The full count is kept even if the block cannot be had; ReplicaSetupMessageWrite sends a count
  // of 0 when entries is 0, so the two fields must be read together.
  r.entry_count = n;
  // An array that cannot be had sends none of the entries.
  r.entries = entry_block(ctx, base, n);
  for (uint32_t i = 0; i < n && r.entries != 0; ++i) {
    const uint32_t o = objects[i];
    auto& e = View<ReplicaSetupEntry>(base, r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)));
    const NetRecord& record = View<NetRecord>(base, o);
    e.ref.index = record.object_id.get();
    e.ref.kind = CallVirtual(ctx, base, o, kNetRecordClassIdSlot);
    // The second coordinate goes first: values 0, 1 and 2 hold respawn 1, 0 and 2.
    // ReplicaSetupMessageApply puts them back the same way, so the two have to change together.
    e.values[0] = rm_quantised(base, record.respawn[1]);
    e.values[1] = rm_quantised(base, record.respawn[0]);
    e.values[2] = rm_quantised(base, record.respawn[2]);
    e.flag = record.respawn_flag;
    e.generation = record.w5.get();
  }
  // The lobby cycle and its match clock stand in the lobby control above the replication.
  static const rex::GuestFunctionSlot& running_test = SlotNamed("LobbyStateIs5");
  // This settles only whether a clock time is sent. The time itself stays 0 here and is read in
  // ReplicaSetupMessageWrite.
  if (p.lobby_owner != 0 && slots::NetSessionObjectGetAlias.Call(ctx, base) == peer)
    r.has_time = CallGuest(ctx, base, running_test, {}) & 0xFF;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ReplicaSetupMessageClassId) { return kReplicaSetupClassId; }

TB_GUEST_SIGNED_FUNCTION(ReplicaSetupMessageCreate) {
  return create(ctx, base, sizeof(ReplicaSetupMessage), kReplicaSetupClassWord);
}

// With bit 1 set, p is the first entry of an array from entry_block and the count is in the word
// before it; without it p is a single entry. Bit 0 also frees the memory. The array must be freed
// from p - 4, where its allocation began, not from p.
TB_GUEST_SIGNED_FUNCTION(PeerObjectEntryArrayDelete, uint32_t p, uint32_t flags) {
  if (flags & 2) {
    const uint32_t n = Load32(base, p - 4);
    for (uint32_t i = n; i-- > 0;)
      Store32(base, p + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)) + 4, kReplicaEntryValueClass);
    if (flags & 1) slots::GameFree.Call(ctx, base, p - 4);
    return p - 4;
  }
  Store32(base, p + 4, kReplicaEntryValueClass);
  if (flags & 1) slots::GameFree.Call(ctx, base, p);
  return p;
}

TB_GUEST_SIGNED_FUNCTION(PeerObjectsMessageDelete, uint32_t m, uint32_t flags) {
  auto& r = View<ReplicaSetupMessage>(base, m);
  r.header.class_word = kReplicaSetupClassWord;
  if (r.entries != 0) {
    // Flags 3 mean an array whose memory is freed as well. The pointer is cleared afterwards so
    // that the block is not freed twice.
    slots::PeerObjectEntryArrayDelete.Call(ctx, base, static_cast<uint32_t>(r.entries), 3u);
    r.entries = 0;
  }
  r.header.class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ReplicaSetupMessageWrite, uint32_t m, uint32_t s) {
  auto& r = View<ReplicaSetupMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.sync, kSyncBits);
  bitstream::Write(base, s, r.peer_id, kReplicaPeerIdBits);
  bitstream::Write(base, s, r.peer_ready != 0 ? 1 : 0, 1);
  bitstream::Write(base, s, r.order, kOrderBits);
  // Entries the array does not hold are not sent.
  const uint32_t n = r.entries != 0 ? std::min<uint32_t>(r.entry_count, kReplicaSetupMaxEntries) : 0;
  bitstream::Write(base, s, n, kEntryCountBits);
  if (n > 0) {
    int32_t high = 0, low = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const auto& e = View<ReplicaSetupEntry>(base, r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)));
      for (int k = 0; k < 3; ++k) high = std::max<int32_t>(high, e.values[k]);
      low = std::min<int32_t>(low, e.values[2]);
    }
    const uint32_t width = std::max({1u, bitstream::BitsNeededSigned(high), bitstream::BitsNeededSigned(low)});
    // Sent as width minus 1, which is why the width is at least 1: a width of 12 goes as 11, and
    // the reader adds 1 back.
    bitstream::Write(base, s, width - 1, kWidthBits);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry));
      const auto& e = View<ReplicaSetupEntry>(base, at);
      // The ref goes to the stream by its own call, so the one-pass writer is opened only after it
      // and is gone again before the next entry's ref.
      slots::NetRefWrite.Call(ctx, base, at, s);
      bitstream::Writer fields(base, s);  // the entry's own fields in one pass
      for (int k = 0; k < 3; ++k) fields.Put(static_cast<uint32_t>(static_cast<int32_t>(e.values[k])), width);
      fields.Put(e.flag != 0 ? 1 : 0, 1);
      fields.Put(e.generation, kEntryGenerationBits);
    }
  }
  bitstream::Write(base, s, r.has_time != 0 ? 1 : 0, 1);
  if (r.has_time != 0) {
    static const rex::GuestFunctionSlot& clock_read = SlotNamed("MatchClockRead");
    // The clock is read at the moment of writing, so a set-up that waited in a queue or is written
    // again carries the current time, not the time it was made.
    r.time = CallGuest(ctx, base, clock_read, {});
    const uint32_t bits = std::max(1u, bitstream::BitsNeededUnsigned(r.time));
    bitstream::Write(base, s, bits - 1, kTimeWidthBits);
    bitstream::Write(base, s, r.time, bits);
  }
}

TB_GUEST_SIGNED_FUNCTION(ReplicaSetupMessageRead, uint32_t m, uint32_t s) {
  auto& r = View<ReplicaSetupMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.sync = bitstream::Read(base, s, kSyncBits);
  r.peer_id = bitstream::Read(base, s, kReplicaPeerIdBits);
  r.peer_ready = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
  r.order = bitstream::Read(base, s, kOrderBits);
  const uint32_t n = bitstream::Read(base, s, kEntryCountBits);
  r.entry_count = n;
  if (n > 0) {
    const uint32_t width = bitstream::Read(base, s, kWidthBits) + 1;
    // Even when the block cannot be had, the loop runs for all n entries, since the clock fields
    // after them can only be reached by reading past them.
    r.entries = entry_block(ctx, base, n);
    for (uint32_t i = 0; i < n; ++i) {
      // Without an array the entries are read past and dropped.
      const uint32_t at = r.entries != 0 ? r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)) : 0;
      if (at == 0) {
        // The ref needs somewhere to be read to, so scratch space in the frame takes it when there
        // is no array.
        GuestFrame frame(ctx, sizeof(ReplicaSetupEntry));
        slots::NetRefRead.Call(ctx, base, frame.locals(), s);
      } else {
        slots::NetRefRead.Call(ctx, base, at, s);
      }
      int32_t values[3];
      bitstream::Reader fields(base, s);  // the entry's own fields in one pass
      for (int k = 0; k < 3; ++k) values[k] = fields.GetSigned(width);
      const uint8_t flag = fields.Get(1) == 1 ? 1 : 0;
      const uint32_t generation = fields.Get(kEntryGenerationBits);
      // Has to come before the continue below: it ends the one-pass read on both paths, so that
      // the next read from the stream starts after this entry.
      fields.Finish();
      if (at == 0) continue;
      auto& e = View<ReplicaSetupEntry>(base, at);
      for (int k = 0; k < 3; ++k) e.values[k] = values[k];
      e.flag = flag;
      e.generation = generation;
    }
    // Keeps the count and the array in step, so that later code does not walk entries that are not
    // there.
    if (r.entries == 0) r.entry_count = 0;
  }
  r.has_time = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
  if (r.has_time != 0) {
    const uint32_t bits = bitstream::Read(base, s, kTimeWidthBits) + 1;
    r.time = bitstream::Read(base, s, bits);
  }
}

// Fills in a history resend message, whatever the name suggests: the id of the peer, the order
// number to start from, and the sync value it is valid for.
TB_GUEST_SIGNED_FUNCTION(NetObjectBaseInit, uint32_t m, uint32_t peer, uint32_t sync, uint32_t order) {
  MessageHeaderDefaults(base, m, kHistoryResendClassWord);
  auto& r = View<HistoryResendMessage>(base, m);
  r.peer_id = Peer(base, peer).id_entry.key;
  r.order = order;
  r.sync = sync;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(HistoryResendMessageClassId) { return kHistoryResendClassId; }
TB_GUEST_SIGNED_FUNCTION(HistoryResendMessageCreate) {
  return create(ctx, base, sizeof(HistoryResendMessage), kHistoryResendClassWord);
}

TB_GUEST_SIGNED_FUNCTION(HistoryResendMessageWrite, uint32_t m, uint32_t s) {
  const auto& r = View<HistoryResendMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.sync, kSyncBits);
  bitstream::Write(base, s, r.peer_id, kReplicaPeerIdBits);
  bitstream::Write(base, s, r.order, kOrderBits);
}

TB_GUEST_SIGNED_FUNCTION(HistoryResendMessageRead, uint32_t m, uint32_t s) {
  auto& r = View<HistoryResendMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.sync = bitstream::Read(base, s, kSyncBits);
  r.peer_id = bitstream::Read(base, s, kReplicaPeerIdBits);
  r.order = bitstream::Read(base, s, kOrderBits);
}

TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageClassId) { return kPeerReadyClassId; }
TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageCreate) {
  // Unlike the other two factories, this one loads the class word, as the constant is the address
  // where it is kept; ReplicaClassesRegister passes the same address to UsePortClassTable.
  return create(ctx, base, sizeof(PeerReadyMessage), Load32(base, kPeerReadyClassWord));
}

TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageWrite, uint32_t m, uint32_t s) {
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, View<PeerReadyMessage>(base, m).peer_id, kReplicaPeerIdBits);
}

TB_GUEST_SIGNED_FUNCTION(PeerReadyMessageRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  View<PeerReadyMessage>(base, m).peer_id = bitstream::Read(base, s, kReplicaPeerIdBits);
}

namespace {

constexpr uint32_t kResendDeliveryMs = 300;

// Set-up and resend requests count only from the lobby's owner, on a
// console that does not host and is not ending its session.
bool rm_from_host_in_session(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return false;
  const int32_t owner = static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base)));
  // A negative owner is ruled out first, since a message's connection can be negative too and the
  // two could then match by accident.
  if (owner < 0 || View<NetMessage>(base, m).connection != owner) return false;
  return slots::NetPendingTest.Call(ctx, base) == 0;
}

// Only the low byte is the cycle; HistoryResendMessageApply takes 0xFF as not yet known.
uint32_t rm_sync_byte(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return CallVirtual(ctx, base, PeerProperty(peer, kPeerCycleProperty), kPropertyValueSlot) & 0xFF;
}

// The masters from order number u to the end of the history, copied to the
// peer; false when the history cannot serve u.
bool rm_resend_history(PPCContext& ctx, uint8_t* base, uint32_t u, uint32_t peer) {
  const auto& h = View<MessageList>(base, kOrderHistory);
  const uint32_t next = Load32(base, kOrderNext);
  // With an empty history both ends fall back to next, and the test below then lets through only a
  // u equal to next.
  const uint32_t first = h.first != 0 ? View<OrderedMessage>(base, h.first).order_number.get() : next;
  const uint32_t last = h.last != 0 ? View<OrderedMessage>(base, h.last).order_number.get() : next;
  if (u != next && (h.first == 0 || !HistoryResendCanBeMade(u, next, first, last))) return false;
  uint32_t from = 0;
  // Searches back from the end. Nothing is found for a u equal to next, so nothing is copied and
  // the answer is still true. With 7, 8 and 9 held and next at 10, u 8 copies 8 and 9, u 10 copies
  // none, and u 5 was refused above.
  for (uint32_t m = h.last; m != 0 && from == 0; m = View<NetMessage>(base, m).previous)
    if (View<OrderedMessage>(base, m).order_number == u) from = m;
  for (uint32_t m = from; m != 0; m = View<NetMessage>(base, m).next) {
    // A copy is queued, because the master has to stay in the history for later requests.
    const uint32_t copy = CallGuest(ctx, base, slots::OrderedMessageClone, {m});
    if (copy == 0) continue;
    slots::NetMessageSetDelivery.Call(ctx, base, copy, static_cast<int32_t>(kResendDeliveryMs),
                                      static_cast<int32_t>(0xFFFFFFFFu));
    slots::NetMessageQueue.Call(ctx, base, copy, static_cast<uint32_t>(Peer(base, peer).connection));
  }
  return true;
}

}  // namespace

TB_GUEST_FUNCTION(ReplicaSetupMessageApply) {
  const uint32_t m = ctx.r3.u32;
  ctx.r3.u64 = 1;
  if (!rm_from_host_in_session(ctx, base, m)) return;
  const auto& r = View<ReplicaSetupMessage>(base, m);
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  // Done before the peer is looked up, so this console's own peer is flagged even when the set-up
  // is about an unknown one.
  if (own != 0) slots::PeerFlagSet.Call(ctx, base, own, uint8_t{1});
  const uint32_t peer = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(r.peer_id));
  // A repeated set-up for the same peer ends here and cannot reset its expected order or its
  // objects.
  if (peer == 0 || PeerSetupApplied(base, peer) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  slots::PeerFlagSet.Call(ctx, base, peer, uint8_t{1});
  // A set-up of another cycle is dropped after the peer was flagged but before its contents are
  // applied. Only low bytes are compared: a sync of 0x103 matches a held 3.
  if (own == 0 || rm_sync_byte(ctx, base, own) != (r.sync & 0xFF)) {
    ctx.r3.u64 = 1;
    return;
  }
  if (r.peer_ready != 0) slots::PeerFlagSetAndNotify.Call(ctx, base, peer, uint8_t{1});
  // Set only past the cycle test, so a set-up that failed it does not block the right one later.
  PeerSetupApplied(base, peer) = 1;
  PeerExpectedOrder(base, peer) = r.order;
  slots::PropertySetInt8.Call(ctx, base, PeerProperty(peer, kPeerSetupStateProperty), 1u);
  // A count past the array (one that could not be had) applies none.
  const uint32_t n = r.entries != 0 ? r.entry_count.get() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry));
    const uint32_t o = ReplicationCallsUp().net_ref_resolve.Call(ctx, base, at);
    // An object that cannot be found here is passed over; the other entries still apply.
    if (o == 0) continue;
    const auto& e = View<ReplicaSetupEntry>(base, at);
    NetRecord& record = View<NetRecord>(base, o);
    record.respawn[1] = static_cast<float>(e.values[0].get());
    record.respawn[0] = static_cast<float>(e.values[1].get());
    record.respawn[2] = static_cast<float>(e.values[2].get());
    record.respawn_flag = e.flag;
    record.w5 = e.generation.get();
    if (CallVirtual(ctx, base, o, kNetRecordClassIdSlot) == kNetObjectTypePlayer) View<NetRecord>(base, o).f3 = 1;
  }
  static const rex::GuestFunctionSlot& clock_start = SlotNamed("MatchClockStart");
  if (r.has_time != 0) CallGuest(ctx, base, clock_start, {r.time});
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(HistoryResendMessageApply) {
  const uint32_t m = ctx.r3.u32;
  ctx.r3.u64 = 1;
  if (!rm_from_host_in_session(ctx, base, m)) return;
  const auto& r = View<HistoryResendMessage>(base, m);
  const uint32_t sync = r.sync, order = r.order;
  if (const uint32_t own = slots::NetSessionObjectGet.Call(ctx,
                                                           base)) slots::PeerFlagSet.Call(ctx, base, own, uint8_t{1});
  const uint32_t peer = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(r.peer_id));
  if (peer == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  slots::PeerFlagSet.Call(ctx, base, peer, uint8_t{1});
  // Once the history has been sent to a peer, a repeated request sends nothing more.
  if (PeerHistorySynced(base, peer) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  // The cycle compared is the described peer's, while ReplicaSetupMessageApply compares that of
  // this console's own peer.
  const uint32_t held = rm_sync_byte(ctx, base, peer);
  // The peer's cycle is not known yet: held and offered again.
  if (held == 0xFF) {
    // Answering 0 keeps the message for another try; the steps above then run again from the start
    // and set the same flags to the same value.
    ctx.r3.u64 = 0;
    return;
  }
  if (held != (sync & 0xFF)) {
    ctx.r3.u64 = 1;
    return;
  }
  const bool made = rm_resend_history(ctx, base, order, peer);
  // Marked only on success, so a later request with a number the history can serve is still
  // answered. The property tells the outcome: 1 for sent, 2 for refused.
  if (made) PeerHistorySynced(base, peer) = 1;
  slots::PropertySetInt8.Call(ctx, base, PeerProperty(peer, kPeerResendStateProperty), made ? 1u : 2u);
  ctx.r3.u64 = 1;
}

namespace {

// One entry of a class table: slot is its place counted in 4-byte words, routine answers it, and
// through is used only where the table is already there.
struct rm_ReplicaOperation {
  uint32_t slot;
  rex::GuestFunctionSlot& routine;
  rex::PPCFunc* through;
};

// The image's class table where the image is loaded (its entries answered
// by the port's routines); elsewhere the port builds it in place.
void rm_bind_class(uint8_t* base, uint32_t table, std::initializer_list<rm_ReplicaOperation> operations) {
  // A first word of 0 means the table is not there yet. The base class is then copied in before
  // the operations, so that each slot not named keeps the base's routine; the other order would
  // overwrite them.
  if (Load32(base, table) == 0) {
    CopyMessageBaseClass(base, table);
    for (const auto& op : operations) Store32(base, table + 4 * op.slot, rex::GuestRoutineAddress(op.routine));
    return;
  }
  for (const auto& op : operations) BindTableEntry(base, table + 4 * op.slot, op.routine, op.through);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ReplicaClassesRegister) {
  rm_bind_class(base, kReplicaSetupClassWord,
             {{kMessageOpDestroy, slots::PeerObjectsMessageDelete, &ThroughSlot<slots::PeerObjectsMessageDelete>},
              {kMessageOpClassId, slots::ReplicaSetupMessageClassId, &ThroughSlot<slots::ReplicaSetupMessageClassId>},
              {kMessageOpWrite, slots::ReplicaSetupMessageWrite, &ThroughSlot<slots::ReplicaSetupMessageWrite>},
              {kMessageOpRead, slots::ReplicaSetupMessageRead, &ThroughSlot<slots::ReplicaSetupMessageRead>},
              {kMessageOpApply, slots::ReplicaSetupMessageApply, &ThroughSlot<slots::ReplicaSetupMessageApply>}});
  // No destroy routine is named, since this class, unlike the set-up, has no block of entries to
  // give back; its table keeps the one it has.
  rm_bind_class(base, kHistoryResendClassWord,
             {{kMessageOpClassId, slots::HistoryResendMessageClassId, &ThroughSlot<slots::HistoryResendMessageClassId>},
              {kMessageOpWrite, slots::HistoryResendMessageWrite, &ThroughSlot<slots::HistoryResendMessageWrite>},
              {kMessageOpRead, slots::HistoryResendMessageRead, &ThroughSlot<slots::HistoryResendMessageRead>},
              {kMessageOpApply, slots::HistoryResendMessageApply, &ThroughSlot<slots::HistoryResendMessageApply>}});
  const struct {
    uint32_t id;
    rex::GuestFunctionSlot& factory;
    const char* name;
  } classes[] = {{kReplicaSetupClassId, slots::ReplicaSetupMessageCreate, "ReplicaSetup"},
                 {kHistoryResendClassId, slots::HistoryResendMessageCreate, "Resend"}};
  uint32_t i = 0;
  for (const auto& c : classes) {
    const uint32_t record = kReplicaClassRecords + i * uint32_t{sizeof(NetClassInfo)};
    const uint32_t name = kReplicaClassNames + i * kClassNameSize;
    WriteClassName(base, name, c.name);
    slots::NetClassRegister.Call(ctx, base, record, c.id, name, rex::GuestRoutineAddress(c.factory),
                                 kReplicaSequenceBits, 0u);
    ++i;
  }
  UsePortClassTable(base, kPeerReadyClassWord, kPeerReadyClassTable,
                    {{kMessageOpClassId, &slots::PeerReadyMessageClassId},
                     {kMessageOpWrite, &slots::PeerReadyMessageWrite},
                     {kMessageOpRead, &slots::PeerReadyMessageRead},
                     {kMessageOpApply, &slots::PeerReadyMessageApply}});
  WriteClassName(base, kPeerReadyClassName, "PeerReady");
  slots::NetClassRegister.Call(ctx, base, kPeerReadyClassRecord, kPeerReadyClassId, kPeerReadyClassName,
                               rex::GuestRoutineAddress(slots::PeerReadyMessageCreate), kReplicaSequenceBits, 0u);
}
