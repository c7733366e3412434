// The network core's part of the network-player object: construction and
// destruction, the record id, the two replicated sub-objects, the hit
// tallies per source, the start values, the resets for a new life and a
// respawn, the detach and the small methods.
#include "game_state.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "players/player_record.h"
#include "net_records/id_maps.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_transport/net_clock.h"
#include "world_records/world_records.h"
#include "characters/characters.h"
#include "net_replication/upper_calls.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

// The no-id value is a word read from guest memory, not a compile-time constant, so code that sets
// or tests an object id goes through here.
uint32_t no_id(uint8_t* base) { return Load32(base, kInvalidIdWord); }
uint32_t now_ms(PPCContext& ctx, uint8_t* base) { return slots::NetTimeCachedGet.Call(ctx, base); }

// The object's first word is the address of its method table and slot is a byte offset into it.
// The object goes in r3 and the rest in r4 upward, so callers must copy their own register
// arguments out before the first call.
uint32_t call_slot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot, std::initializer_list<uint32_t> rest = {}) {
  SetArguments(ctx, {object});
  uint32_t r = 4;
  for (uint32_t v : rest) ctx.gpr(r++).u64 = v;
  rex::CallIndirect(ctx, base, Load32(base, Load32(base, object) + slot));
  return ctx.r3.u32;
}

// respawn[2] keeps its value here; only NetRecordRespawnDefaults and its option choose that one.
// Clearing the mark means the next default respawn of a remote record writes the defaults again.
void reset_common(PPCContext& ctx, uint8_t* base, uint32_t o, float value) {
  auto& r = View<NetRecord>(base, o);
  r.respawn[1] = value;
  r.respawn[0] = value;
  r.respawn_flag = 0;
  r.remote_respawn_mark = 0;
}

}  // namespace

// Sets up only the class words, the handles and the ids. The gameplay values come from
// NetRecordSetup, and the motion records from NetObjectCreateA.
TB_GUEST_SIGNED_FUNCTION(NetRecordConstruct, uint32_t o) {
  Store32(base, o, kNetRecordClass);
  // Clears the seven words at 4 to 28; word 0 keeps the class just stored.
  for (uint32_t at = 4; at < 32; at += 4) Store32(base, o + at, 0);
  auto& r = View<NetRecord>(base, o);
  r.handle[0] = kPropertyValueClass;
  r.handle[3] = 4;
  r.self_kind = 0;
  r.self_class = kPropertyValueClass;
  // With the no-id word in place, OwnerIdValidTest answers 0 and NetRecordDetach skips the release
  // slot until a real id is set.
  r.object_id = no_id(base);
  r.self_target = o;
  r.self_last = 0;
  // Index 0 is a valid tally index, so "none" has to be -1; LocalIndexAssign and NetRecordDetach
  // both test the sign.
  r.local_index = -1;
}

// Only steps the class words back to their base classes. The tally index and the two motion
// records are given back by NetRecordDetach, not here.
TB_GUEST_SIGNED_FUNCTION(NetRecordDestroy, uint32_t r_address) {
  auto& r = View<NetRecord>(base, r_address);
  r.self_class = kPropertyValueClass;
  r.handle[0] = kPropertyValueClass;
  r.class_word = kNetRecordBaseClass;
}

// With bit 0 set the returned address is already freed, so it serves only as a value and must not
// be read through.
TB_GUEST_SIGNED_FUNCTION(NetRecordDelete, uint32_t o, uint32_t flags) {
  slots::NetRecordDestroy.Call(ctx, base, o);
  if (flags & 1) slots::GameFree.Call(ctx, base, o);
  return o;
}

TB_GUEST_SIGNED_FUNCTION(NetRecordBaseDelete, uint32_t o, uint32_t flags) {
  Store32(base, o, kNetRecordBaseClass);
  if (flags & 1) slots::GameFree.Call(ctx, base, o);
  return o;
}

TB_GUEST_SIGNED_FUNCTION(NetRecordFieldSet, uint32_t arg1,
                         uint32_t arg2) { View<NetRecord>(base, arg1).object_id = arg2; }
TB_GUEST_SIGNED_FUNCTION(NetRecordFieldSetB, uint32_t arg1) { View<NetRecord>(base, arg1).object_id = no_id(base); }

// A non-zero byte builds the local player's motion record in kReplica, zero builds the remote
// history in kSecondObject. Both get the owning record as their second argument, and
// NetRecordDetach deletes both.
TB_GUEST_SIGNED_FUNCTION(NetObjectCreateA, uint32_t o, uint8_t arg2) {
  const bool replica = arg2 != 0;
  const uint32_t size = replica ? kReplicaBytes : kSecondObjectBytes;
  uint32_t block = slots::PoolAlloc.Call(ctx, base, size, static_cast<uint32_t>(0));
  // When the pool has no block, the initialiser is skipped and 0 is stored, which NetRecordDetach
  // reads as "no object".
  if (block != 0)
    block = replica ? slots::LocalPlayerMotionRecordInit.Call(ctx, base, block, o)
                    : slots::RemotePlayerMotionHistoryInit.Call(ctx, base, block, o);
  Store32(base, o + (replica ? kReplica : kSecondObject), block);
}

// Keeps two running sums for each source: A adds amount times weight, B adds the plain amount. A
// hit of 10 with weight 0.5 adds 5 to A and 10 to B. Each sum has its own time window and starts
// over when that has run out.
TB_GUEST_SIGNED_FUNCTION(NetObjectTimedUpdate, uint32_t o, uint32_t source, float a, float k) {
  // A source without a tally index (-1) or past the table has no entry.
  const int32_t s = View<NetRecord>(base, source).local_index;
  if (s < 0 || s >= static_cast<int32_t>(kTallySources)) return;
  // Entries are four bytes wide, so source 3 is found at byte 12 of each of the four arrays.
  const uint32_t i = 4 * static_cast<uint32_t>(s);
  const float w = a * k;
  const uint32_t time_a = Load32(base, o + kTallyATimes + i), time_b = Load32(base, o + kTallyBTimes + i);
  // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
  // 0x10 gives 0x20, or 32 ms.
  const uint32_t ta = now_ms(ctx, base) - time_a;
  const uint32_t tb = now_ms(ctx, base) - time_b;
  // A time of 0 means no hit since the last reset, so the sum starts from this hit instead of
  // adding to the reset value, even when the clock itself is still low.
  if (ta < kTallyAWindowMs && time_a != 0)
    StoreF32(base, o + kTallyAAmounts + i, LoadF32(base, o + kTallyAAmounts + i) + w);
  else
    StoreF32(base, o + kTallyAAmounts + i, w);
  // The stamp moves with each hit, so the window runs from the latest hit and not the first. A
  // steady series keeps adding up as long as each gap stays below the window.
  Store32(base, o + kTallyATimes + i, now_ms(ctx, base));
  if (tb < kTallyBWindowMs && time_b != 0)
    StoreF32(base, o + kTallyBAmounts + i, LoadF32(base, o + kTallyBAmounts + i) + a);
  else
    StoreF32(base, o + kTallyBAmounts + i, a);
  Store32(base, o + kTallyBTimes + i, now_ms(ctx, base));
}

// Prepares the record for a new life: a character flag is cleared, the tallies emptied, the local
// or remote side told through its slot, and the next placement made a snap.
TB_GUEST_FUNCTION(NetPlayerStateUpdate) {
  const uint32_t o = ctx.r3.u32;
  View<NetRecord>(base, o).f4 = 0;
  if (call_slot(ctx, base, o, kNetRecordClassIdSlot) == kNetObjectTypePlayer) {
    const int32_t i = static_cast<int32_t>(slots::NetPlayerSettingGet.Call(ctx, base, o));
    // The setting can be negative when no player is driven, and only four player records exist, so
    // both ends are tested before the index is used.
    if (i >= 0 && i < 4) {
      const uint32_t player = PlayerRecordWord(base, static_cast<uint32_t>(i));
      const uint32_t body = player != 0 ? View<PlayerRecord>(base, player).body_object.get() : 0;
      if (body != 0) {
        const uint32_t target = View<PositionRecord>(base, body).owner;
        // Clears this one bit and keeps the others. Player record, body and owner may each be 0 on
        // the way here, and each is tested before it is followed.
        if (target != 0) View<CharacterRecord>(base, target).flags20 &= ~0x20000000u;
      }
    }
  }
  const float reset = ImageFloat(base, kTallyResetFloat);
  for (uint32_t s = 0; s < kTallySources; ++s) {
    StoreF32(base, o + kTallyAAmounts + 4 * s, reset);
    StoreF32(base, o + kTallyBAmounts + 4 * s, reset);
    // The zero time is what makes the next hit start a new sum; NetObjectTimedUpdate does not add
    // to the amount while it is 0.
    Store32(base, o + kTallyATimes + 4 * s, 0);
    Store32(base, o + kTallyBTimes + 4 * s, 0);
  }
  if (slots::NetObjectIsLocal.Call(ctx, base, o) & 0xFF) {
    const uint32_t replica = View<NetRecord>(base, o).owned;
    if (replica != 0) {
      // A replica still in its new state is taken through state 2 before state 4; one in another
      // state goes straight to 4.
      if (Load32(base, replica + kReplicaStateWord) == kReplicaNew) call_slot(ctx, base, replica, kReplicaStateSlot, {2});
      call_slot(ctx, base, replica, kReplicaStateSlot, {4});
    }
  } else {
    call_slot(ctx, base, o, kNetRecordFrameSlot);
  }
  // RemotePlayersPlace reads this flag as a request to snap, so a remote player appears at its new
  // place instead of gliding there from the old one.
  View<NetRecord>(base, o).f0 = 1;
}

// Object and value are copied out of r3 and r4 first, because the slot call below reuses those
// registers. The value is a signed integer turned into a float, so 100 becomes 100.0 in respawn[0]
// and respawn[1].
TB_GUEST_FUNCTION(NetPlayerResetWithValue) {
  const uint32_t o = ctx.r3.u32;
  const int32_t v = ctx.r4.s32;
  View<NetRecord>(base, o).v2 = ImageFloat(base, kConst3690);
  reset_common(ctx, base, o, static_cast<float>(v));
  call_slot(ctx, base, o, kNetRecordAfterResetSlot);
  View<NetRecord>(base, o).f2 = 0;
}

TB_GUEST_SIGNED_FUNCTION(NetRecordRespawnDefaults, uint32_t o) {
  auto& r = NetRecordAt(base, o);
  // A remote record whose owner marked its respawn keeps the owner's values.
  if ((slots::NetObjectIsLocal.Call(ctx, base, o) & 0xFF) != 0 || r.remote_respawn_mark == 0) {
    const float d2 = ImageFloat(base, kRecordDefaultD2);
    const uint32_t lobby = Load32(base, kLobbyManagerInstance);
    // Without a lobby manager the option counts as off, and all three respawn values then get the
    // same default.
    const bool option = lobby != 0 && Load8(base, lobby + kLobbySnapshot) != 0;
    r.respawn[0] = d2;
    r.respawn[1] = d2;
    r.respawn[2] = option ? ImageFloat(base, kRecordDefaultD1) : d2;
    r.respawn_flag = 0;
  }
  // Cleared on both paths, so a mark protects the owner's values for one respawn only.
  r.remote_respawn_mark = 0;
  return call_slot(ctx, base, o, kNetRecordAfterResetSlot);
}

// Writes the full set of start values, including the four histories. NetRecordReset below restarts
// only the placement part and leaves the respawn and join fields alone.
TB_GUEST_SIGNED_FUNCTION(NetRecordSetup, uint32_t arg1) {
  auto& r = NetRecordAt(base, arg1);
  const float d1 = ImageFloat(base, kRecordDefaultD1);
  r.f1 = 0;
  r.w1 = 0;
  for (uint32_t i = 0; i < 3; ++i) r.start[i] = ImageFloat(base, kRecordStartTriple + 4 * i);
  // RemotePlayersPlace keeps its catch-up factor in v1 and clamps it before use, so this is only
  // the starting point.
  r.v1 = d1;
  r.f0 = 1;
  r.v2 = d1;
  r.w2 = 0;
  r.f2 = 0;
  r.v3 = d1;
  r.joined = 0;
  r.w3 = 0;
  r.respawn_flag = 0;
  r.w4 = 0;
  r.f3 = 0;
  r.w5 = 0;
  // The four histories are parallel arrays of the same length, cleared together so that an index
  // means the same entry in each.
  for (uint32_t i = 0; i < kRecordHistory; ++i) {
    r.history1[i] = d1;
    r.history2[i] = 0;
    r.history3[i] = d1;
    r.history4[i] = 0;
  }
  r.w6 = 0;
  r.marker = kRecordMarkerStart;
  r.v4 = d1;
  r.w7 = 0;
  r.remote_respawn_mark = 0;
  r.f4 = 0;
  r.w8 = 0;
  r.w9 = 0;
  r.v5 = ImageFloat(base, kRecordDefaultD3);
}

TB_GUEST_SIGNED_FUNCTION(NetRecordReset, uint32_t o) {
  auto& r = NetRecordAt(base, o);
  const float d1 = ImageFloat(base, kRecordDefaultD1);
  // Together with the emptied history below, this makes the first sample that arrives afterwards a
  // snap: RemotePlayersPlace does nothing while the history is empty and leaves the flag set.
  r.f0 = 1;
  for (uint32_t i = 0; i < 3; ++i) r.start[i] = ImageFloat(base, kRecordStartTriple + 4 * i);
  r.v1 = d1;
  r.v4 = d1;
  r.w8 = 0;
  if (const uint32_t history = r.attached) {
    View<SampleHistory>(base, history).resync_pending = 1;
    // Removes the first sample until none is left. The count is asked again each time, so the loop
    // ends only because each removal lowers it.
    while (static_cast<int32_t>(slots::SampleHistoryCount.Call(ctx, base, history)) > 0)
      slots::SampleHistoryRemoveAt.Call(ctx, base, history, 0);
  }
  r.f2 = 0;
  r.f4 = 1;
  r.w9 = 0;
  r.v5 = ImageFloat(base, kRecordDefaultD3);
}

// The list entry goes first, then the tally index, the object id and the motion records. Each
// field is put back to its "none" value or tested first, so a second detach finds no index or
// motion record to give back.
TB_GUEST_SIGNED_FUNCTION(NetRecordDetach, uint32_t o) {
  slots::NetObjectListRemove.Call(ctx, base, o);
  const int32_t index = NetRecordAt(base, o).local_index;
  if (index >= 0) {
    // An index past the table is only dropped, never used to index it.
    if (index < static_cast<int32_t>(kTallySources)) Store8(base, kLocalIndexTable + static_cast<uint32_t>(index), 0);
    // Forgetting the index matters because LocalIndexAssign may hand the freed one to another
    // record; a later detach here must not free it again.
    NetRecordAt(base, o).local_index = -1;
  }
  if (NetRecordAt(base, o).object_id != no_id(base)) call_slot(ctx, base, o, kNetRecordReleaseSlot);
  for (uint32_t at : {kReplica, kSecondObject}) {
    const uint32_t object = Load32(base, o + at);
    if (object == 0) continue;
    // Slot 0 is the deleting destructor and the 1 asks it to free the memory too, so the pointer
    // has to be zeroed straight after.
    call_slot(ctx, base, object, 0, {1});
    Store32(base, o + at, 0);
  }
}

// Picks one of three slots. A non-zero d wins whatever c is and passes d and e; otherwise c
// chooses between the other two, which get a and b. With d = 0 and c = 1 the C slot runs. b is
// stored in w5 in each case.
TB_GUEST_FUNCTION(NetPlayerDispatch) {
  const uint32_t o = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32, d = ctx.r7.u32, e = ctx.r8.u32;
  const bool c = ctx.r6.u8 != 0;
  View<NetRecord>(base, o).w5 = b;
  if (d != 0)
    ctx.r3.u64 = call_slot(ctx, base, o, kNetRecordDispatchSlotD, {d, e});
  else
    ctx.r3.u64 = call_slot(ctx, base, o, c ? kNetRecordDispatchSlotC : kNetRecordDispatchSlot, {a, b});
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerFlagByteSet, uint32_t arg1,
                         uint8_t arg2) { View<NetRecord>(base, arg1).joined = arg2; }

TB_GUEST_SIGNED_FUNCTION(OwnerIdValidTest, uint32_t arg1) {
  const uint32_t object = View<NetPlayerPropertyBlock>(base, arg1).owner;
  return object != 0 && View<NetRecord>(base, object).object_id != no_id(base) ? 1 : 0;
}

// Leaves the registers as they are, so a caller that reads r3 gets its own first argument back.
TB_GUEST_FUNCTION(NetRecordEmptyMethod) {}

TB_GUEST_SIGNED_FUNCTION(PropertyValueDelete, uint32_t v, uint32_t flags) {
  Store32(base, v, kPropertyValueClass);
  if (flags & 1) slots::GameFree.Call(ctx, base, v);
  return v;
}

TB_GUEST_SIGNED_FUNCTION(NetObjectQueryDelete, uint32_t q, uint32_t flags) {
  Store32(base, q, kNetObjectQueryBaseClass);
  if (flags & 1) slots::GameFree.Call(ctx, base, q);
  return q;
}

// One byte for each tally index: 0 is free, 1 is taken. Clearing does not touch records that still
// hold an index, so they keep theirs.
TB_GUEST_SIGNED_FUNCTION(LocalIndexTableClear) {
  for (uint32_t i = 0; i < kTallySources; ++i) Store8(base, kLocalIndexTable + i, 0);
}

// Takes the lowest free index: with bytes 1, 1, 0 the record gets 2. When all are taken it stays
// at -1, and hits from this source are then not tallied.
TB_GUEST_SIGNED_FUNCTION(LocalIndexAssign, uint32_t o) {
  auto& r = View<NetRecord>(base, o);
  // A record that already has an index keeps it; taking a second would leave the first marked as
  // used with no owner to give it back.
  if (r.local_index >= 0) return;
  for (uint32_t i = 0; i < kTallySources; ++i) {
    if (Load8(base, kLocalIndexTable + i) != 0) continue;
    Store8(base, kLocalIndexTable + i, 1);
    r.local_index = static_cast<int32_t>(i);
    return;
  }
}

// Looks the object up at the time of the call by the index in the reference. A reference of
// another kind gives 0, so callers must test the result.
TB_GUEST_FUNCTION(NetRefResolve) {
  const auto& ref = View<NetRef>(base, ctx.r3.u32);
  ctx.r3.u64 = ref.kind == kNetRefObject ? slots::NetObjectMapFind.Call(ctx, base,
                                                                        static_cast<uint32_t>(ref.index)) : 0;
}

// The replication layer below reaches these through its interface.
const tb::UpperRoutineFill fill_net_ref_resolve{tb::ReplicationCallsUp().net_ref_resolve, tb::slots::NetRefResolve};
const tb::UpperRoutineFill fill_net_object_timed_update{tb::ReplicationCallsUp().net_object_timed_update,
                                                        tb::slots::NetObjectTimedUpdate};
const tb::UpperRoutineFill fill_net_player_dispatch{tb::ReplicationCallsUp().net_player_dispatch, tb::slots::NetPlayerDispatch};
