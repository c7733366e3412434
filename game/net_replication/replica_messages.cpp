// The wire forms of classes 0x18 to 0x1a, their factories, the set-up's
// entry array and the window of order numbers a history resend can serve.
#include "net_replication/replica_messages.h"

#include <algorithm>

#include "game_pools/pools.h"
#include "net_core/peer_records.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_classes.h"

using namespace tb;

namespace tb {

bool HistoryResendCanBeMade(uint32_t u, uint32_t next, uint32_t first, uint32_t last) {
  if (u == next) return true;
  if (last >= first) return first <= u && u <= last;
  return u >= first || u <= last;
}

}  // namespace tb

namespace {

uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word) {
  const uint32_t m = CallGuest(ctx, base, slots::AllocFromPoolZero, {size});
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
  const uint32_t block = CallGuest(ctx, base, slots::GameAlloc, {4 + n * static_cast<uint32_t>(sizeof(ReplicaSetupEntry))});
  if (block == 0) return 0;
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

}  // namespace

TB_GUEST_FUNCTION(ReplicaSetupMessageClassId) { ctx.r3.u64 = kReplicaSetupClassId; }

TB_GUEST_FUNCTION(ReplicaSetupMessageCreate) {
  ctx.r3.u64 = create(ctx, base, sizeof(ReplicaSetupMessage), kReplicaSetupClassWord);
}

TB_GUEST_FUNCTION(PeerObjectEntryArrayDelete) {
  const uint32_t p = ctx.r3.u32, flags = ctx.r4.u32;
  if (flags & 2) {
    const uint32_t n = Load32(base, p - 4);
    for (uint32_t i = n; i-- > 0;)
      Store32(base, p + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)) + 4, kReplicaEntryValueClass);
    if (flags & 1) CallGuest(ctx, base, slots::GameFree, {p - 4});
    ctx.r3.u64 = p - 4;
    return;
  }
  Store32(base, p + 4, kReplicaEntryValueClass);
  if (flags & 1) CallGuest(ctx, base, slots::GameFree, {p});
  ctx.r3.u64 = p;
}

TB_GUEST_FUNCTION(PeerObjectsMessageDelete) {
  const uint32_t m = ctx.r3.u32, flags = ctx.r4.u32;
  auto& r = View<ReplicaSetupMessage>(base, m);
  r.header.class_word = kReplicaSetupClassWord;
  if (r.entries != 0) {
    CallGuest(ctx, base, slots::PeerObjectEntryArrayDelete, {r.entries, 3});
    r.entries = 0;
  }
  r.header.class_word = kMessageBaseClass;
  CallGuest(ctx, base, slots::NetMessageRelease, {m});
  if (flags & 1) CallGuest(ctx, base, slots::PoolFreeDefault, {m});
  ctx.r3.u64 = m;
}

TB_GUEST_FUNCTION(ReplicaSetupMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  auto& r = View<ReplicaSetupMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.sync, kSyncBits);
  bitstream::Write(base, s, r.peer_id, kPeerIdWireBits);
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
    bitstream::Write(base, s, width - 1, kWidthBits);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry));
      const auto& e = View<ReplicaSetupEntry>(base, at);
      CallGuest(ctx, base, slots::NetRefWrite, {at, s});
      for (int k = 0; k < 3; ++k) bitstream::Write(base, s, static_cast<uint32_t>(static_cast<int32_t>(e.values[k])), width);
      bitstream::Write(base, s, e.flag != 0 ? 1 : 0, 1);
      bitstream::Write(base, s, e.generation, kGenerationBits);
    }
  }
  bitstream::Write(base, s, r.has_time != 0 ? 1 : 0, 1);
  if (r.has_time != 0) {
    r.time = CallGuest(ctx, base, slots::NetTimedStampB, {});
    const uint32_t bits = std::max(1u, bitstream::BitsNeededUnsigned(r.time));
    bitstream::Write(base, s, bits - 1, kTimeWidthBits);
    bitstream::Write(base, s, r.time, bits);
  }
}

TB_GUEST_FUNCTION(ReplicaSetupMessageRead) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  auto& r = View<ReplicaSetupMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.sync = bitstream::Read(base, s, kSyncBits);
  r.peer_id = bitstream::Read(base, s, kPeerIdWireBits);
  r.peer_ready = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
  r.order = bitstream::Read(base, s, kOrderBits);
  const uint32_t n = bitstream::Read(base, s, kEntryCountBits);
  r.entry_count = n;
  if (n > 0) {
    const uint32_t width = bitstream::Read(base, s, kWidthBits) + 1;
    r.entries = entry_block(ctx, base, n);
    for (uint32_t i = 0; i < n; ++i) {
      // Without an array the entries are read past and dropped.
      const uint32_t at = r.entries != 0 ? r.entries + i * static_cast<uint32_t>(sizeof(ReplicaSetupEntry)) : 0;
      if (at == 0) {
        GuestFrame frame(ctx, sizeof(ReplicaSetupEntry));
        CallGuest(ctx, base, slots::NetRefRead, {frame.locals(), s});
      } else {
        CallGuest(ctx, base, slots::NetRefRead, {at, s});
      }
      int32_t values[3];
      for (int k = 0; k < 3; ++k) values[k] = bitstream::ReadSigned(base, s, width);
      const uint8_t flag = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
      const uint32_t generation = bitstream::Read(base, s, kGenerationBits);
      if (at == 0) continue;
      auto& e = View<ReplicaSetupEntry>(base, at);
      for (int k = 0; k < 3; ++k) e.values[k] = values[k];
      e.flag = flag;
      e.generation = generation;
    }
    if (r.entries == 0) r.entry_count = 0;
  }
  r.has_time = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
  if (r.has_time != 0) {
    const uint32_t bits = bitstream::Read(base, s, kTimeWidthBits) + 1;
    r.time = bitstream::Read(base, s, bits);
  }
}

TB_GUEST_FUNCTION(NetObjectBaseInit) {
  const uint32_t m = ctx.r3.u32, peer = ctx.r4.u32, sync = ctx.r5.u32, order = ctx.r6.u32;
  MessageHeaderDefaults(base, m, kHistoryResendClassWord);
  auto& r = View<HistoryResendMessage>(base, m);
  r.peer_id = Peer(base, peer).id_entry.key;
  r.order = order;
  r.sync = sync;
  ctx.r3.u64 = m;
}

TB_GUEST_FUNCTION(HistoryResendMessageClassId) { ctx.r3.u64 = kHistoryResendClassId; }
TB_GUEST_FUNCTION(HistoryResendMessageCreate) {
  ctx.r3.u64 = create(ctx, base, sizeof(HistoryResendMessage), kHistoryResendClassWord);
}

TB_GUEST_FUNCTION(HistoryResendMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& r = View<HistoryResendMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.sync, kSyncBits);
  bitstream::Write(base, s, r.peer_id, kPeerIdWireBits);
  bitstream::Write(base, s, r.order, kOrderBits);
}

TB_GUEST_FUNCTION(HistoryResendMessageRead) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  auto& r = View<HistoryResendMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.sync = bitstream::Read(base, s, kSyncBits);
  r.peer_id = bitstream::Read(base, s, kPeerIdWireBits);
  r.order = bitstream::Read(base, s, kOrderBits);
}

TB_GUEST_FUNCTION(PeerReadyMessageClassId) { ctx.r3.u64 = kPeerReadyClassId; }
TB_GUEST_FUNCTION(PeerReadyMessageCreate) {
  ctx.r3.u64 = create(ctx, base, sizeof(PeerReadyMessage), Load32(base, kPeerReadyClassWord));
}

TB_GUEST_FUNCTION(PeerReadyMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, View<PeerReadyMessage>(base, m).peer_id, kPeerIdWireBits);
}

TB_GUEST_FUNCTION(PeerReadyMessageRead) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  bitstream::Read(base, s, kClassIdBits);
  View<PeerReadyMessage>(base, m).peer_id = bitstream::Read(base, s, kPeerIdWireBits);
}
