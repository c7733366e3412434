/*
 * Keeps the network's peer records in one table that is allocated once and whose records are
 * reused. A record is constructed, waits on a free list, is taken by SlotAllocate and tied to a
 * connection, gets an id in PeerActivate, and goes back through PeerRecordClear and SlotRelease.
 * Ids live apart from records: they come from a free list, are found through the id map while in
 * use, and return through PeerIdRelease. Two global words name the host's record and an auxiliary
 * one, and releasing a record has to clear them.
 */
#include "net_records/peer_table.h"

#include "consolelib/net_library.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_records/id_maps.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_lists.h"
#include "rex/logging.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kProperty6 = 6, kProperty9 = 9, kProperty10 = 10;

float start_float(uint8_t* base) { return LoadF32(base, kPeerStartFloat); }
uint32_t now_ms(PPCContext& ctx, uint8_t* base) { return slots::NetTimeCachedGet.Call(ctx, base); }
uint32_t property_block(uint32_t r) { return r + kPeerProperties; }

// Brings a record back to its starting values for a new use. The connection, the local flag, the
// list links and the id entry are left alone, so whoever takes the record has to set them
// separately.
void restart(PPCContext& ctx, uint8_t* base, uint32_t r) {
  auto& p = Peer(base, r);
  const uint32_t table = Load32(base, kPeerTableWord);
  const float z = start_float(base);
  p.live_state = 0;
  p.float_a = kPeerFloatAStart;
  p.lobby_owner = 0;
  p.peer_key = 0;
  // The record's place in the table, from its byte distance to the first record: two record sizes
  // in gives 2. Without a table it is -1.
  p.record_index = table != 0 ? static_cast<int32_t>((r - table) / sizeof(PeerRecord)) : -1;
  // Both times start at the present, not at zero, so that a fresh peer does not look as if it had
  // been silent since the clock began.
  p.send_time = now_ms(ctx, base);
  p.seen_time = now_ms(ctx, base);
  p.seen = 0;
  p.pending_heartbeat = 0;
  p.latency = z;
  p.hand_over_state = -1;
  p.state_byte = 0;
  p.time_base_flipped = 0;
  p.local_base_selector = 0;
  p.local_bases[0] = 0;
  p.local_bases[1] = 0;
  p.pending_time_base = 0;
  p.time_base_delivered = 0;
  p.remote_base_received = 0;
  p.remote_base_selector = 0;
  p.remote_bases[0] = 0;
  p.remote_bases[1] = 0;
  p.flag_a = 0;
  p.flag_b = 0;
  p.flag_c = 0;
  p.connect_retries = 0;
  p.retry_started = 0;
  p.wait_flag = 0;
  p.wait_start = 0;
  p.registration_acked = 0;
  p.send_budget = kPeerSendBudgetStart;
  p.floats_bc[0] = kPeerSendFactorStart;
  p.floats_bc[1] = kPeerSendFactorStart;
  p.restart_time = now_ms(ctx, base);
  p.word172 = 0;
  p.countdown_active = 0;
  p.countdown = z;
  p.idle_time = z;
  p.session_time = z;
  p.two_bytes[0] = 0;
  p.two_bytes[1] = 0;
  p.send_interval_factor = kPeerSendFactorStart;
  p.state_words[0] = 0;
  p.state_words[1] = 0;
  p.counted_vote = kPeerIdInvalid;
  p.vote_seen_time = 0;
  p.counter_byte = 0;
  p.counter_word = 0;
  p.counter_clear = 0;
  p.check_byte = 0;
  p.last_float = z;
  // This comes after the plain fields are set. The list is handed the address of the record's
  // self_ref, the reference that PeerActivate makes live and deactivate makes stale.
  slots::PropertyListInit.Call(ctx, base, property_block(r), kPeerDefinitionBlock,
                               r + static_cast<uint32_t>(offsetof(PeerRecord, self_ref)));
  Peer(base, r).id_list_selector = 0;
}

// Takes the peer's id out of use but keeps the record. The map entry goes while its key still
// holds the id it was filed under, and only then is the key overwritten. The id is not put on a
// free list here; PeerIdRelease does that.
void deactivate(PPCContext& ctx, uint8_t* base, uint32_t r) {
  slots::IdMapEraseObject.Call(ctx, base, kPeerIdMap, r + static_cast<uint32_t>(offsetof(PeerRecord, id_entry)));
  auto& p = Peer(base, r);
  p.self_ref.kind = kPeerRefStale;
  p.id_entry.key = kPeerIdInvalid;
  slots::PropertyListReleaseAll.Call(ctx, base, property_block(r));
}

// Tears down the contents without freeing memory, so that it serves both a single record and each
// element of the table. The class words step back to their base classes as the parts go.
void destroy(PPCContext& ctx, uint8_t* base, uint32_t r) {
  auto& p = Peer(base, r);
  p.class_word = kPeerRecordClass;
  slots::PeerPropertyListDestroy.Call(ctx, base, property_block(r));
  Store32(base, r + offsetof(PeerRecord, self_ref), kPropertyValueClass);
  Store32(base, r + offsetof(PeerRecord, id_entry), kPropertyValueClass);
  p.class_word = kPeerRecordBaseClass;
}

}  // namespace


// Builds the table as a counted array: the number of records in the first word, the records from
// +8 on. PeerRecordDelete finds the count again by stepping 8 bytes back.
TB_GUEST_SIGNED_FUNCTION(SlotTableCreate) {
  const uint32_t block = slots::GameAlloc.Call(ctx, base, kPeerTableBytes);
  // A zero table word marks the missing table, and restart tests for it before working out an
  // index.
  if (block == 0) {
    Store32(base, kPeerTableWord, 0);
    rex::GetLogger("net")->error("The peer table could not be allocated; the network stays off");
    return;
  }
  Store32(base, block, kPeerRecords);
  const uint32_t first = block + 8;
  for (uint32_t i = 0; i < kPeerRecords; ++i)
    slots::PeerRecordConstruct.Call(ctx, base, first + i * static_cast<uint32_t>(sizeof(PeerRecord)));
  // The table word is set once every record is constructed and before the first one goes on the
  // free list, so a record that can be taken has a table to belong to.
  Store32(base, kPeerTableWord, first);
  for (uint32_t i = 0; i < kPeerRecords; ++i)
    slots::SlotFreeListPush.Call(ctx, base, first + i * static_cast<uint32_t>(sizeof(PeerRecord)));
}

// The values a record has before its first use: no connection, no id, no table index, local. The
// constructor does not run again when a record is reused; restart does that work.
TB_GUEST_SIGNED_FUNCTION(PeerRecordConstruct, uint32_t r) {
  auto& p = Peer(base, r);
  const float z = start_float(base);
  p.connection = -1;
  p.local = 1;
  p.class_word = kPeerRecordClass;
  p.next = 0;
  p.previous = 0;
  p.first_player = 0;
  p.last_player = 0;
  p.id_entry.class_word = kPropertyValueClass;
  p.id_entry.object = 0;
  p.id_entry.kind = static_cast<uint32_t>(-1);
  p.id_entry.key = kPeerIdInvalid;
  p.countdown = z;
  p.idle_time = z;
  p.record_index = -1;
  p.session_time = z;
  p.countdown_active = 0;
  p.self_ref.class_word = kPropertyValueClass;
  p.self_ref.kind = kPeerRefStale;
  slots::PeerPropertyListConstruct.Call(ctx, base, property_block(r));
  auto& q = Peer(base, r);
  // The id entry now points back at its own record, which is how a lookup by id in the map arrives
  // at the peer.
  q.id_entry.object = r;
  q.id_entry.kind = 1;
  q.owner = r;
  return r;
}

TB_GUEST_SIGNED_FUNCTION(PeerRecordRestart, uint32_t arg1) { restart(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PeerRecordDestroy, uint32_t arg1) {
  destroy(ctx, base, arg1);
  return ctx.r3.u32;
}

// Only the base part: it sets the class word and frees on bit 0. The property list is not torn
// down here, unlike in PeerRecordDelete.
TB_GUEST_SIGNED_FUNCTION(PeerRecordBaseDelete, uint32_t r, uint32_t flags) {
  Peer(base, r).class_word = kPeerRecordBaseClass;
  if (flags & 1) slots::GameFree.Call(ctx, base, r);
  return r;
}

// Bit 0 frees and bit 1 says that r is the first record of a counted array. With flags 3 all
// records are destroyed from the last to the first and the block at r - 8 is freed, since that is
// the address the allocator gave out.
TB_GUEST_SIGNED_FUNCTION(PeerRecordDelete, uint32_t r, uint32_t flags) {
  if ((flags & 2) == 0) {
    destroy(ctx, base, r);
    if (flags & 1) slots::GameFree.Call(ctx, base, r);
    return r;
  }
  const uint32_t block = r - 8;
  const uint32_t count = Load32(base, block);
  for (uint32_t i = count; i-- > 0;) destroy(ctx, base, r + i * static_cast<uint32_t>(sizeof(PeerRecord)));
  if (flags & 1) slots::GameFree.Call(ctx, base, block);
  return block;
}

// Takes a record and enters it in the connection's slot, so that the connection leads to its peer.
// A negative connection means none, and when no record could be taken the slot keeps what it had.
TB_GUEST_SIGNED_FUNCTION(SlotAllocate, uint8_t arg1, int32_t connection) {
  const uint32_t local = arg1;
  const uint32_t r = slots::SlotTake.Call(ctx, base, static_cast<uint8_t>(local), static_cast<int32_t>(connection));
  if (r != 0 && connection >= 0) {
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
    Store32(base, slot, r);
  }
  return r;
}

TB_GUEST_SIGNED_FUNCTION(SlotListLinkAlias, uint32_t arg1) { slots::SlotListLink.Call(ctx, base, arg1); }

// Gives the record its id. The key is written before the entry goes into the map, which files it
// by that key, and the id leaves the free list so that FreePeerIdFirst cannot offer it again.
TB_GUEST_SIGNED_FUNCTION(PeerActivate, uint32_t r, uint32_t id) {
  Peer(base, r).id_entry.key = id;
  slots::IdListRemove.Call(ctx, base, kFreePeerIdList, id);
  Peer(base, r).id_list_selector = 0;
  slots::IdMapInsertObject.Call(ctx, base, kPeerIdMap, r + static_cast<uint32_t>(offsetof(PeerRecord, id_entry)));
  auto& p = Peer(base, r);
  p.self_ref.key = id;
  p.self_ref.kind = kPeerRefLive;
}

TB_GUEST_SIGNED_FUNCTION(PeerDeactivate, uint32_t arg1) { deactivate(ctx, base, arg1); }

// Hands an id back once its peer is gone, after taking it off the session's removal list. A
// non-zero selector parks it instead of freeing it, and FreePeerIdFirst does not look at parked
// ids.
TB_GUEST_SIGNED_FUNCTION(PeerIdRelease, uint32_t id, uint32_t selector_word) {
  // The selector is the low byte of its register, as the guest tests it.
  const uint8_t selector = static_cast<uint8_t>(selector_word);
  slots::SessionIdListRemove.Call(ctx, base, kGameSessionRecord, id);
  const uint32_t list = selector != 0 ? kParkedPeerIdList : kFreePeerIdList;
  // An id no node of the list can hold is not given back.
  const uint32_t range = Load32(base, list + offsetof(IdList, count));
  // One unsigned comparison covers both ends. With a first key of 1 and a count of 10, id 10 gives
  // 9 and passes, 11 gives 10 and is refused, and 0 wraps to a huge number and is refused too.
  if (id - Load32(base, list + offsetof(IdList, first_key)) >= range) return;
  // An id already on the list is not added again; listed twice, it could go to two peers.
  if (slots::IdListLacks.Call(ctx, base, list, id) != 0)
    slots::IdListAddUnique.Call(ctx, base, list, id);
}

// Empties a record before its release. Deactivation is skipped when there is no id, so a record
// that was never activated can be cleared as well.
TB_GUEST_SIGNED_FUNCTION(PeerRecordClear, uint32_t r) {
  if (Peer(base, r).id_entry.key != kPeerIdInvalid) deactivate(ctx, base, r);
  slots::PropertyListReleaseAll.Call(ctx, base, property_block(r));
  slots::PropertyListClear.Call(ctx, base, property_block(r));
  slots::SlotListUnlink.Call(ctx, base, r);
}

// Everything that may still point at the record, the two global words and the connection's slot,
// is cleared before it goes on the free list. Otherwise they would lead to whichever peer takes
// the record next.
TB_GUEST_SIGNED_FUNCTION(SlotRelease, uint32_t r) {
  if (Load32(base, kLobbyManagerPtr) == r) Store32(base, kLobbyManagerPtr, 0);
  if (Load32(base, kLobbyAuxWord) == r) Store32(base, kLobbyAuxWord, 0);
  const int32_t connection = Peer(base, r).connection;
  if (connection >= 0) {
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
    Store32(base, slot, 0);
  }
  slots::SlotFreeListPush.Call(ctx, base, r);
}

// Makes r the host or ends its being so. Clear the old host before setting a new one: its own
// lobby_owner is not touched when another record is set, and clearing it later would wipe the word
// that already names the new host.
TB_GUEST_SIGNED_FUNCTION(LobbyManagerSetActive, uint32_t r, uint8_t flag) {
  auto& p = Peer(base, r);
  if (p.lobby_owner != 0) Store32(base, kLobbyManagerPtr, 0);
  p.lobby_owner = flag;
  if (flag != 0) Store32(base, kLobbyManagerPtr, r);
}

TB_GUEST_SIGNED_FUNCTION(LobbyAuxGet) { return Load32(base, kLobbyAuxWord); }
TB_GUEST_SIGNED_FUNCTION(LobbyAuxSet, uint32_t arg1) { Store32(base, kLobbyAuxWord, arg1); }

// A sort key made of a group and the id: id 5 gives 133, 261 or 389 for groups 1, 2 and 3. Ids
// below 128 keep the groups apart. A peer without an id, or whose property 6 has no sync state
// yet, gives -1.
TB_GUEST_SIGNED_FUNCTION(PeerHostRankKey, uint32_t r) {
  const uint32_t id = Peer(base, r).id_entry.key;
  const uint32_t p6 = PeerProperty(r, kProperty6);
  if (id == kPeerIdInvalid || Load32(base, p6 + kPropertySyncState) == 0) {
    return -1;
  }
  const uint32_t get_value = Load32(base, Load32(base, p6) + kPropertyGetValueSlot);
  int32_t k = 1;
  // A set property 6 puts the peer in the lowest group whatever 9 and 10 say. Its value is asked
  // through its class, while the other two are read from their stored bytes.
  if ((CallGuestAddress(ctx, base, get_value, {p6}) & 0xFF) != 0)
    k = 1;
  else if (Load8(base, PeerProperty(r, kProperty9) + kPropertyValueByte) != 0)
    k = 3;
  else if (Load8(base, PeerProperty(r, kProperty10) + kPropertyValueByte) != 0)
    k = 2;
  return static_cast<int32_t>(id) + 128 * k;
}

TB_GUEST_SIGNED_FUNCTION(PeerByteGet, uint32_t arg1) { return Peer(base, arg1).wait_flag; }

TB_GUEST_SIGNED_FUNCTION(PeerRecordStateWrite, uint32_t p_address) {
  auto& p = Peer(base, p_address);
  p.send_interval_factor = kPeerSendFactorStart;
  p.state_byte = 0;
  p.state_words[0] = 0;
  p.state_words[1] = 0;
}

// Only looks at the head of the list. The id stays there until PeerActivate removes it, so two
// calls without an activation between them give the same id. An empty list gives the invalid id.
TB_GUEST_SIGNED_FUNCTION(FreePeerIdFirst) {
  const uint32_t node = Load32(base, kFreePeerIdList + offsetof(IdList, first));
  return node != 0 ? Load32(base, node) : kPeerIdInvalid;
}

// Forgets the pending heartbeat if it is the one given; a newer one that has replaced it stays.
TB_GUEST_SIGNED_FUNCTION(PeerListFindWord, uint32_t arg1, uint32_t arg2) {
  auto& p = Peer(base, arg1);
  if (p.pending_heartbeat == arg2) p.pending_heartbeat = 0;
}

// Notes when the pending time base was delivered. Any other message is ignored, so a late one
// cannot stamp a newer time base.
TB_GUEST_SIGNED_FUNCTION(PeerMessageTimeStamp, uint32_t r, uint32_t arg2) {
  if (Peer(base, r).pending_time_base != arg2) return;
  Peer(base, r).pending_time_base = 0;
  Peer(base, r).time_base_delivered = now_ms(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampRecord, uint32_t arg1, uint32_t s) {
  auto& p = Peer(base, arg1);
  const uint32_t c = p.remote_base_selector & 1;
  // The first time base is taken as it is; after that only a newer one, counted across the 32-bit
  // wrap. From 0xFFFFFFF0 to 0x10 the step is 0x20 and passes. An equal value gives 0xFFFFFFFF
  // after the subtraction and is refused, as is an older one.
  const bool accept = p.remote_base_received == 0 || s - p.remote_bases[c] - 1 <= 0x7FFFFFFEu;
  if (!accept) return;
  p.remote_base_received = 1;
  // The new base goes into the other of the two places, so the one before it remains readable.
  p.remote_base_selector = 1 - c;
  p.remote_bases[1 - c] = s;
}

TB_GUEST_SIGNED_FUNCTION(PeerAddressText, uint32_t address, uint32_t buffer, uint32_t size) {
  if (size == 0) return;
  // A non-zero result means the conversion failed, and the fallback text is copied instead, at
  // most size - 1 characters of it.
  if (CallGuest(ctx, base, slots::__imp__XNetInAddrToString, {Load32(base, address), buffer, size}) != 0) {
    uint32_t i = 0;
    for (; i + 1 < size; ++i) {
      const uint8_t c = Load8(base, kPeerAddressFallbackText + i);
      Store8(base, buffer + i, c);
      if (c == 0) break;
    }
  }
  // Ends the text in the last byte on both paths, so a text that fills the buffer is cut and still
  // terminated.
  Store8(base, buffer + size - 1, 0);
}

// The replication layer below reaches this through its interface.
const tb::UpperRoutineFill fill_peer_id_release{tb::ReplicationCallsUp().peer_id_release, tb::slots::PeerIdRelease};
