// Class 0x0f: the lists of peers and players in the online session that the
// lobby's console sends at the end of a session change.
#include "net_replication/session_player_list.h"

#include "game_pools/pools.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

// The id an empty list is sent with: the reader keeps it, and it names no
// peer the receiver can match, so the receiver reports a mismatch instead
// of reading 64 entries that were never sent.
constexpr uint32_t kEmptyListEntry = 0x7F;

// Counts the message as alive, so it must run once for each list that SessionPlayerListDestroy
// will later take off the count. Create and Build both run it, so Build expects bare memory, not a
// list from Create. The entry arrays are not cleared; the two zero counts mark them as empty. The
// class word is loaded from the place that SessionPlayerListClassRegister sets up, so registration
// comes first.
void list_defaults(uint8_t* base, uint32_t m) {
  MessageHeaderDefaults(base, m, Load32(base, kSessionListClassWord));
  auto& l = View<SessionPlayerListMessage>(base, m);
  l.peer_count = 0;
  l.player_count = 0;
  Store32(base, kSessionListCount, Load32(base, kSessionListCount) + 1);
}

// The count travels as count - 1, so six bits cover 1 to 64: a full list sends 63. Zero has no
// code of its own, which is why an empty list needs the stand-alone branch.
void write_list(uint8_t* base, uint32_t s, int32_t count, const be<uint32_t>* entries) {
  if (count <= 0) {
    // A count field of 0 means one entry, so an entry must follow it or the reader would take the
    // next field's bits as the entry.
    bitstream::Write(base, s, 0, kSessionListCountBits);
    bitstream::Write(base, s, kEmptyListEntry, kSessionListEntryBits);
    return;
  }
  // The cap keeps n - 1 within six bits and the loop within the 64-entry array.
  const uint32_t n = count > static_cast<int32_t>(kSessionListEntries) ? kSessionListEntries : static_cast<uint32_t>(count);
  bitstream::Writer w(base, s);
  w.Put(n - 1, kSessionListCountBits);
  // The mask keeps each entry to its seven bits: 130 would go out as 2.
  for (uint32_t i = 0; i < n; ++i) w.Put(entries[i] & 0x7F, kSessionListEntryBits);
}

// Six bits plus one give 1 to 64, so whatever the stream holds, the loop stays inside the 64-entry
// array. The result is never 0: an empty list comes back as count 1 with entry 127.
int32_t read_list(uint8_t* base, uint32_t s, be<uint32_t>* entries) {
  bitstream::Reader r(base, s);
  const uint32_t n = r.Get(kSessionListCountBits) + 1;
  for (uint32_t i = 0; i < n; ++i) entries[i] = r.Get(kSessionListEntryBits);
  return static_cast<int32_t>(n);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(SessionPlayerListMessage)));
  // When the pool gives nothing, the live count stays as it was and the caller gets 0.
  if (m != 0) list_defaults(base, m);
  return m;
}

// The memory goes back to the pool only if bit 0 of flags is set. The address is returned in both
// cases, so after a freeing call it must not be used to reach the message.
TB_GUEST_SIGNED_FUNCTION(SessionPlayerListDestroy, uint32_t m, uint32_t flags) {
  Store32(base, kSessionListCount, Load32(base, kSessionListCount) - 1);
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListClassId) { return kSessionListClassId; }

// One walk over the live peers fills both lists. For example, a peer with two players in the
// session adds two player indices and one peer id.
TB_GUEST_SIGNED_FUNCTION(SessionPlayerListBuild, uint32_t m) {
  list_defaults(base, m);
  auto& l = View<SessionPlayerListMessage>(base, m);
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    // A peer with flag_c 0 is left out together with its players.
    if (Peer(base, peer).flag_c == 0) return;
    bool found = false;
    // The iterator lives in a guest stack frame because the list calls take its guest address.
    GuestFrame frame(ctx, sizeof(ChildListIterator));
    for (uint32_t o = slots::ListIterBegin.Call(ctx, base, frame.locals(), peer); o != 0;
         o = slots::ListIterNext.Call(ctx, base, frame.locals())) {
      // Players beyond the 64th are passed over without setting found, so a peer whose players all
      // came too late is not listed either.
      if (Load8(base, o + netplayer::kInSession) == 0 || l.player_count >= static_cast<int32_t>(kSessionListEntries)) continue;
      l.player_indices[l.player_count] = Load32(base, o + netplayer::kHandleIndex);
      l.player_count = l.player_count + 1;
      found = true;
    }
    // Only a peer with at least one stored player gets its id into the list.
    if (found && l.peer_count < static_cast<int32_t>(kSessionListEntries)) {
      l.peer_ids[l.peer_count] = Peer(base, peer).id_entry.key;
      l.peer_count = l.peer_count + 1;
    }
  });
  return m;
}

TB_GUEST_FUNCTION(SessionPlayerListWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& l = View<SessionPlayerListMessage>(base, m);
  // SessionPlayerListRead takes the fields in this same order: class id, peers, players. A change
  // here needs the same change there.
  bitstream::Write(base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  write_list(base, s, l.peer_count, l.peer_ids);
  write_list(base, s, l.player_count, l.player_indices);
}

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListRead, uint32_t m, uint32_t s) {
  auto& l = View<SessionPlayerListMessage>(base, m);
  // The class id is read only to move the stream on to the peer count; its value is dropped.
  bitstream::Read(base, s, kClassIdBits);
  l.peer_count = read_list(base, s, l.peer_ids);
  l.player_count = read_list(base, s, l.player_indices);
}

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListApply, uint32_t m) {
  const auto& l = View<SessionPlayerListMessage>(base, m);
  const uint32_t lists = m + static_cast<uint32_t>(offsetof(SessionPlayerListMessage, peer_ids));
  const uint32_t players = m + static_cast<uint32_t>(offsetof(SessionPlayerListMessage, player_indices));
  // The two list arguments are guest addresses inside m, so they hold only as long as the message
  // does.
  ReplicationCallsUp().peer_list_update_forward.Call(ctx, base, static_cast<uint32_t>(l.header.connection),
                                                     static_cast<uint32_t>(l.peer_count), lists,
                                                     static_cast<uint32_t>(l.player_count), players);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListCountGet) { return Load32(base, kSessionListCount); }

TB_GUEST_SIGNED_FUNCTION(SessionPlayerListClassRegister) {
  UsePortClassTable(base, kSessionListClassWord, kSessionListClassTable,
                    {{kMessageOpDestroy, &slots::SessionPlayerListDestroy},
                     {kMessageOpClassId, &slots::SessionPlayerListClassId},
                     {kMessageOpWrite, &slots::SessionPlayerListWrite},
                     {kMessageOpRead, &slots::SessionPlayerListRead},
                     {kMessageOpApply, &slots::SessionPlayerListApply}});
  slots::NetClassRegister.Call(ctx, base, kSessionListClassRecord, kSessionListClassId, 0u,
                               rex::GuestRoutineAddress(slots::SessionPlayerListCreate), kSessionListSequenceBits, 0u);
}
