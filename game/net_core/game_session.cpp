// The game session record: its members and the state machine that takes a
// match through the system session's create, registration, start, end and
// delete, with the peers told through class 0x58.
#include "net_core/game_session.h"

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "players/player_slots.h"
#include "players/player_identity.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_requests.h"
#include "net_core/link_upkeep.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_records/peer_slots.h"
#include "tb_pch/slot_named.h"
#include "matchmaking/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kHelloResendMs = 300;
// Both create routines pass these eight values, in this order, to their session task, so a change
// here reaches host and client alike.
constexpr uint8_t kHostSettings[8] = {0, 1, 0, 1, 1, 0, 0, 0};

GameSessionRecord& rec(uint8_t* base, uint32_t record) { return GameSessionAt(base, record); }
SessionRecord& task(uint8_t* base, uint32_t record) { return SessionAt(base, record); }

// SetArguments fills the registers with 32-bit words, so r4 gets a placeholder 0 that is then
// overwritten with the full 64-bit id. Setting r4 first would lose it. The extra words a and b
// land in r5 and r6.
void call_with_id(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, uint32_t record, uint64_t id,
                  uint32_t a = 0, uint32_t b = 0) {
  SetArguments(ctx, {record, 0, a, b});
  ctx.r4.u64 = id;
  slot.Call(ctx, base);
}

bool ready(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return Peer(base, peer).flag_a != 0 && slots::PeerConnectStep.Call(ctx, base, peer) == 0;
}

// Builds one class 0x58 message and queues it on the peer's connection. If the pool has no room
// the message is dropped without a sign to the caller.
void send_kind(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t peer, int32_t kind, uint8_t success = 0) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(SessionHelloMessage)));
  if (m == 0) return;
  const uint32_t id = record + static_cast<uint32_t>(offsetof(SessionRecord, info.id));
  const uint32_t key = record + static_cast<uint32_t>(offsetof(SessionRecord, info.key));
  SetArguments(ctx, {m, static_cast<uint32_t>(kind), id, key});
  // The nonce is 64 bits wide, so it goes into r7 by itself after the four word arguments are set.
  ctx.r7.u64 = rec(base, record).nonce;
  TB_CALL(SessionHelloMessageInit);
  // SessionHelloMessageInit copies the session's id and key whatever the kind. They are cleared
  // again here for the kinds that do not carry them on the wire.
  if (kind != kHelloSessionInfo) {
    auto& h = View<SessionHelloMessage>(base, m);
    std::memset(h.id, 0, sizeof h.id);
    std::memset(h.key, 0, sizeof h.key);
  }
  View<SessionHelloMessage>(base, m).success = success;
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kHelloResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection));
}

void send_to_ready(PPCContext& ctx, uint8_t* base, uint32_t record, int32_t kind) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if (ready(ctx, base, peer)) send_kind(ctx, base, record, peer, kind);
  });
}

// Zeroing the address after the free makes a second call harmless and marks the results as gone
// for registered_user, which answers false on 0.
void free_registration(PPCContext& ctx, uint8_t* base, uint32_t record) {
  auto& r = rec(base, record);
  if (r.registration != 0) slots::PoolFree.Call(ctx, base, static_cast<uint32_t>(r.registration),
                                                static_cast<uint32_t>(0));
  r.registration = 0;
}

// Clears what the last match left. The state and the nonce are left alone: both creates set state
// 1 themselves, a client stores the nonce it was given, and a host takes its own from the session
// task in state 1.
void reset_for_create(PPCContext& ctx, uint8_t* base, uint32_t record) {
  free_registration(ctx, base, record);
  auto& r = rec(base, record);
  r.member_count = 0;
  r.removal_count = 0;
  r.request_succeeded = 0;
  r.gather = 0;
}

void add_joined_players(PPCContext& ctx, uint8_t* base, uint32_t record) {
  // Picks up the players who joined before the session was open, since SessionJoinIfActive ignores
  // them until state 2. SessionMemberJoin skips ids already listed, so a repeat does no harm.
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    if (View<NetRecord>(base, o).joined == 0) return;
    const uint32_t local = slots::NetObjectIsLocal.Call(ctx, base, o) & 0xFF;
    call_with_id(ctx, base, slots::SessionMemberJoin, record, Load64(base, o + netplayer::kUserId), local,
                 Load32(base, o + netplayer::kUserWord));
  });
}

// Asks the platform twice: first with no buffer to learn the size, then with the real buffer as an
// overlapped request. A return before the second request leaves the state unchanged, so a host
// still in state 6 comes back here on its next step.
void registration_start(PPCContext& ctx, uint8_t* base, uint32_t record, bool host) {
  auto& r = rec(base, record);
  r.request_succeeded = 0;
  GuestFrame frame(ctx, 32);
  // The size word lies just behind the 24-byte request block, at offset 24 of the 32-byte frame.
  // Both requests point at it, so the second one passes on the size the first one reported.
  const uint32_t block = frame.locals(), size_word = block + kRegistrationBlock;
  auto issue = [&](uint32_t buffer, uint32_t request) {
    Store32(base, block + 4, 0);
    Store64(base, block + 8, r.nonce);
    Store32(base, block + 16, size_word);
    Store32(base, block + 20, buffer);
    return SessionMessage(ctx, base, task(base, record).handle, kMsgRegistration, block, kRegistrationBlock, request);
  };
  Store32(base, size_word, 0);
  // With size 0 and no buffer, "buffer too small" is the good answer: it means the needed size has
  // been written. Any other answer ends the attempt.
  if (issue(0, 0) != kSysBufferTooSmall) return;
  // The buffer is always of the size the results are read against.
  const uint32_t size = Load32(base, size_word);
  if (size == 0 || size > kRegistrationBufferSize) return;
  free_registration(ctx, base, record);
  r.registration = slots::PoolAllocRaw.Call(ctx, base, kRegistrationBufferSize, static_cast<uint32_t>(0));
  if (r.registration == 0) return;
  // The same overlapped record serves each registration, so what the last request left in it is
  // cleared before the platform gets it again.
  rex::FillBytes(base, record + static_cast<uint32_t>(offsetof(GameSessionRecord, request)), 0, sizeof(OverlappedRecord));
  const uint32_t answer = issue(r.registration, record + static_cast<uint32_t>(offsetof(GameSessionRecord, request)));
  // While the request is pending the platform owns both the buffer and the overlapped record.
  // SessionHandle notes the end of it, and state 7 (host) or 4 (client) waits for that.
  if (answer == kSysPending) {
    r.request_pending = 1;
    r.state = host ? 7 : 4;
    return;
  }
  // Any answer but pending counts as failure, and the buffer is given back. The host still enters
  // state 7 with both request bytes clear, which sends its next step to teardown in state 15. The
  // client returns to state 2, where another register message can start a new attempt.
  free_registration(ctx, base, record);
  if (host) {
    r.request_pending = 0;
    r.request_succeeded = 0;
    r.state = 7;
  } else {
    r.state = 2;
  }
}

// The registrants' users that fit inside the buffer the platform filled.
bool registered_user(uint8_t* base, uint32_t record, uint64_t user) {
  const auto& r = rec(base, record);
  if (r.registration == 0) return false;
  const uint32_t buffer = r.registration;
  // The end is kept in 64 bits so that address plus length cannot wrap. With the buffer at 0x1000
  // the end is 0x1E08: two registrants (48 bytes) at 0x1DD8 just fit, while at 0x1DE0 they would
  // reach 0x1E10 and are refused.
  const uint64_t end = uint64_t{buffer} + kRegistrationBufferSize;
  const auto within = [&](uint32_t at, uint64_t bytes) { return at >= buffer && uint64_t{at} + bytes <= end; };
  // Read as signed, so a count with the top bit set turns negative and is refused along with 0.
  const int32_t count = static_cast<int32_t>(Load32(base, buffer + offsetof(RegistrationResults, count)));
  if (count <= 0) return false;
  const uint32_t registrants = Load32(base, buffer + offsetof(RegistrationResults, registrants));
  if (!within(registrants, uint64_t(count) * sizeof(Registrant))) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = registrants + static_cast<uint32_t>(i) * sizeof(Registrant);
    const int32_t users = static_cast<int32_t>(Load32(base, e + offsetof(Registrant, user_count)));
    const uint32_t ids = Load32(base, e + offsetof(Registrant, users));
    // A registrant whose id list is empty or lies outside the buffer is passed over, and the
    // search goes on with the next.
    if (users <= 0 || !within(ids, uint64_t(users) * 8)) continue;
    for (int32_t u = 0; u < users; ++u)
      if (Load64(base, ids + 8 * static_cast<uint32_t>(u)) == user) return true;
  }
  return false;
}

// True once every live peer visited has flag_a set and every player object has joined. The
// callbacks cannot end their loops early, so they can only lower the shared flag. With no peers
// and no players the answer is true.
bool all_joined(PPCContext& ctx, uint8_t* base) {
  bool all = true;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if (Peer(base, peer).flag_a == 0) all = false;
  });
  if (!all) return false;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    if (View<NetRecord>(base, o).joined == 0) all = false;
  });
  return all;
}

// Turns away the remote peers that fail PeerRegisteredTest, and lists their ids so that state 9
// can wait until they are gone.
void remove_unregistered(PPCContext& ctx, uint8_t* base, uint32_t record) {
  auto& r = rec(base, record);
  r.removal_count = 0;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    auto& p = Peer(base, peer);
    // This relies on the results buffer still being there, which is why the host keeps it after
    // state 7 succeeds. A peer that never acknowledged, or that has no players, fails the test
    // too.
    if (p.local != 0 || slots::PeerRegisteredTest.Call(ctx, base, record, peer) != 0) return;
    const uint32_t id = p.id_entry.key;
    // A peer with no valid id, or one beyond the 64 entries, is not waited for in state 9, but it
    // is still told and dropped below.
    if (id != kPeerIdInvalid && r.removal_count < static_cast<int32_t>(kSessionRemovalLimit)) {
      r.removals[r.removal_count] = id;
      r.removal_count = r.removal_count + 1;
    }
    send_kind(ctx, base, record, peer, kHelloNotRegistered);
    slots::PropertySetBool.Call(ctx, base, PeerProperty(peer, kPeerDropProperty), static_cast<uint32_t>(1));
  });
}

// Makes at most one transition per call. A host goes 1, 2, 3, 6, 7, 8, 9, 10, 11, 12; a client
// goes 1, 2, 4, 5. Closing then takes either through 13, 14, 15, 16 and back to 0. States 0, 5 and
// 12 have no step of their own: a create leaves 0, and SessionStateSetClosing leaves 5 and 12.
void handle_step(PPCContext& ctx, uint8_t* base, uint32_t record) {
  auto& r = rec(base, record);
  auto& t = task(base, record);
  const uint32_t request = record + static_cast<uint32_t>(offsetof(GameSessionRecord, request));
  switch (r.state) {
    case 1:
      // The nonce must be copied before the broadcast, because send_kind reads it from the record.
      // A client's session ends up joined instead of hosting, so it skips this and keeps the nonce
      // from SessionClientCreate.
      if (t.state == kSessionHosting) {
        r.nonce = t.nonce;
        send_to_ready(ctx, base, record, kHelloSessionInfo);
      }
      if (t.state == kSessionHosting || t.state == kSessionJoined) {
        r.state = 2;
        add_joined_players(ctx, base, record);
      }
      return;
    case 2:
      if (r.gather != 0) r.state = 3;
      return;
    case 3:
      if (!all_joined(ctx, base)) return;
      r.wait_start = slots::NetTimeElapsedMs.Call(ctx, base);
      // Registration results are accepted in state 6 alone, so the state is set before any request
      // goes out. Each peer's old acknowledgement is cleared before its own request for the same
      // reason: it must not count for this round.
      r.state = 6;
      ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
        Peer(base, peer).registration_acked = 0;
        if (ready(ctx, base, peer)) send_kind(ctx, base, record, peer, kHelloRegister);
      });
      return;
    case 4: {
      if (r.request_pending != 0) return;
      // The client needs just the outcome, not the list, so the buffer is freed at once. The
      // outcome then goes to the lobby owner, if that is another machine, under the kind the host
      // awaits in state 6.
      r.state = r.request_succeeded != 0 ? 5 : 2;
      free_registration(ctx, base, record);
      const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
      if (owner != 0 && Peer(base, owner).local == 0)
        send_kind(ctx, base, record, owner, kHelloRegistrationResult, r.state == 5 ? 1 : 0);
      return;
    }
    case 6: {
      bool waiting = false;
      ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
        // Peers that are not ready are not waited for, so one that loses its connection cannot
        // hold up the others.
        if (Peer(base, peer).registration_acked == 0 && ready(ctx, base, peer)) waiting = true;
      });
      const uint32_t now = slots::NetTimeElapsedMs.Call(ctx, base);
      // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x100 is 0x200,
      // or 512 ms. At exactly 30000 ms the host still waits; at 30001 it registers without the
      // missing peers.
      if (!waiting || now - r.wait_start > kRegistrationAckWaitMs) slots::SessionHostRegistrationStart.Call(ctx, base,
                                                                                                            record);
      return;
    }
    case 7:
      if (r.request_pending != 0) return;
      if (r.request_succeeded != 0) {
        r.state = 8;
        return;
      }
      // A host whose registration failed goes straight to teardown, past states 13 and 14, since
      // no request is pending any more.
      free_registration(ctx, base, record);
      slots::SessionRecordFlagReset.Call(ctx, base, record);
      r.state = 15;
      return;
    case 8:
      remove_unregistered(ctx, base, record);
      r.state = 9;
      return;
    case 9:
      // SessionIdListRemove shortens the list, and the match does not start while an id is left on
      // it.
      if (r.removal_count == 0) r.state = 10;
      return;
    case 10:
      r.state = 11;
      return;
    case 11:
      // The host sets its own flag first and then tells the peers. A client sets its flag when the
      // start message reaches it in state 5.
      slots::SessionRecordFlagSet.Call(ctx, base, record);
      send_to_ready(ctx, base, record, kHelloStart);
      r.state = 12;
      return;
    case 13: {
      // The session control record stands in the lobby control above the core.
      static const rex::GuestFunctionSlot& control_get = SlotNamed("SessionControlGet");
      static const rex::GuestFunctionSlot& work_pending = SlotNamed("SessionWorkPending");
      if (CallGuest(ctx, base, work_pending, {CallGuest(ctx, base, control_get, {})}) == 0) r.state = 14;
      return;
    }
    case 14:
      // A pending request may still write to the results buffer and the overlapped record, so
      // teardown holds until it has ended.
      if (r.request_pending != 0) return;
      slots::SessionRecordFlagReset.Call(ctx, base, record);
      r.state = 15;
      return;
    case 15:
      // Once play_step is 0 the member list is emptied from the front. SessionMemberLeave removes
      // the entry whose id it is given, so the count falls on each turn and the loop ends. The
      // delete request follows when no member is left.
      if (t.play_step != 0) return;
      while (r.member_count > 0) call_with_id(ctx, base, slots::SessionMemberLeave, record, r.members[0].id);
      slots::SessionDeleteRequest.Call(ctx, base, record);
      r.state = 16;
      return;
    case 16:
      if (t.state == kSessionNone) r.state = 0;
      return;
    default:
      (void)request;
      return;
  }
}

}  // namespace

namespace tb {

void BindSessionHelloOperations(uint8_t* base) {
  // Write and apply have no known addresses: they answer at the entries the
  // image's table names.
  BindIndirectEntry(base, Load32(base, kSessionHelloClassWord + 4 * kMessageOpWrite), &ThroughSlot<slots::SessionHelloMessageWrite>);
  BindIndirectEntry(base, Load32(base, kSessionHelloClassWord + 4 * kMessageOpApply), &ThroughSlot<slots::SessionHelloMessageReceive>);
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(GameSessionRecordConstruct, uint32_t record) {
  slots::SessionBaseInit.Call(ctx, base, record);
  auto& r = rec(base, record);
  // Stored after the base set-up, so that this class's word is the one that stays.
  task(base, record).class_word = kGameSessionRecordClass;
  r.member_count = 0;
  // This has to be 0 before the first create, because free_registration hands any other value to
  // the pool.
  r.registration = 0;
  r.request_pending = 0;
  r.request_succeeded = 0;
  r.nonce = 0;
  r.state = 0;
  r.gather = 0;
  r.wait_start = 0;
  r.removal_count = 0;
}

TB_GUEST_SIGNED_FUNCTION(GameSessionRecordDestroy,
                         uint32_t arg1) { slots::SessionObjectBaseDestroy.Call(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(GameSessionRecordDelete, uint32_t record, uint32_t flags) {
  slots::SessionObjectBaseDestroy.Call(ctx, base, record);
  // Bit 0 alone decides: flags 1 or 3 free the record, 0 or 2 just tear it down. The address is
  // returned either way and must not be used after a free.
  if (flags & 1) slots::GameFree.Call(ctx, base, record);
  return record;
}

TB_GUEST_FUNCTION(SessionMemberJoin) {
  // The arguments are copied out of the registers first, since the guest calls further down reuse
  // them.
  const uint32_t record = ctx.r3.u32, user = ctx.r6.u32;
  const uint64_t id = ctx.r4.u64;
  const uint8_t local = ctx.r5.u8;
  auto& r = rec(base, record);
  const int32_t n = r.member_count;
  for (int32_t i = 0; i < n; ++i)
    if (r.members[i].id == id) return;
  // A full list ignores the newcomer in silence, and the system session is not told of it either.
  if (n >= static_cast<int32_t>(kSessionMemberLimit) || n < 0) return;
  auto& m = r.members[n];
  m.id = id;
  m.local = local;
  m.user = user;
  m.leave_pending = 0;
  r.member_count = n + 1;
  // A local player is joined by user index and a remote one by user id. SessionMemberLeave makes
  // the same choice from the stored local byte, so the two must stay paired.
  if (local != 0)
    slots::SessionJoinLocal.Call(ctx, base, record, user, uint8_t{0});
  else
    slots::SessionJoinRemote.Call(ctx, base, record, id, uint8_t{0});
}

TB_GUEST_SIGNED_FUNCTION(SessionMemberLeave, uint32_t record, uint64_t id) {
  auto& r = rec(base, record);
  for (int32_t i = 0; i < r.member_count && i < static_cast<int32_t>(kSessionMemberLimit); ++i) {
    if (r.members[i].id != id) continue;
    if (r.members[i].local != 0)
      slots::SessionLeaveLocal.Call(ctx, base, record, static_cast<uint32_t>(r.members[i].user));
    else
      slots::SessionLeaveRemote.Call(ctx, base, record, id);
    // The last entry fills the gap, so order is not kept: A, B, C, D without B becomes A, D, C.
    // The moved entry is not tested in this pass, which relies on SessionMemberJoin keeping ids
    // unique.
    r.members[i] = r.members[r.member_count - 1];
    r.member_count = r.member_count - 1;
  }
}

TB_GUEST_SIGNED_FUNCTION(GameSessionNoOp) {}

TB_GUEST_SIGNED_FUNCTION(SessionLeaveIfActive, uint32_t record, uint64_t id) {
  auto& r = rec(base, record);
  const int32_t s = r.state;
  // In these states no registration or match is under way, so the member leaves at once. From 3 to
  // 14 the entry is just marked: it still counts as a member and goes when state 15 empties the
  // list.
  if (s == 0 || s == 1 || s == 2 || s == 15 || s == 16) {
    call_with_id(ctx, base, slots::SessionMemberLeave, record, id);
    return;
  }
  for (int32_t i = 0; i < r.member_count && i < static_cast<int32_t>(kSessionMemberLimit); ++i)
    if (r.members[i].id == id) {
      r.members[i].leave_pending = 1;
      return;
    }
}

TB_GUEST_SIGNED_FUNCTION(SessionEntryByteGet, uint32_t arg1, uint32_t i) {
  // The index is held to the 64 slots, not to the member count, so callers should stay below
  // SessionMemberCountGet to get a live entry. SessionEntryIdGet works the same way.
  return i < kSessionMemberLimit ? rec(base, arg1).members[i].leave_pending : 0;
}

// This is what moves the record from state 2 to 3. Set during state 1 it is kept until the session
// is open, but the next create clears it.
TB_GUEST_SIGNED_FUNCTION(SessionDirtyFlagSet, uint32_t record) { rec(base, record).gather = 1; }
TB_GUEST_SIGNED_FUNCTION(SessionMemberCountGet,
                         uint32_t arg1) { return static_cast<uint32_t>(rec(base, arg1).member_count); }

TB_GUEST_SIGNED_FUNCTION(SessionEntryIdGet, uint32_t arg1, uint32_t i) {
  return i < kSessionMemberLimit ? static_cast<uint64_t>(rec(base, arg1).members[i].id) : 0;
}

TB_GUEST_SIGNED_FUNCTION(SessionIdListRemove, uint32_t r_address, uint32_t id) {
  auto& r = rec(base, r_address);
  for (int32_t j = 0; j < r.removal_count && j < static_cast<int32_t>(kSessionRemovalLimit); ++j)
    if (r.removals[j] == id) {
      // The last id fills the gap, and an id not on the list changes nothing. When the count
      // reaches 0, state 9 lets the match go on.
      r.removals[j] = r.removals[r.removal_count - 1];
      r.removal_count = r.removal_count - 1;
      return;
    }
}

TB_GUEST_FUNCTION(SessionJoinIfActive) {
  // The registers pass through untouched as the arguments of SessionMemberJoin. Earlier players
  // are collected on entry to state 2, and from state 3 on the member list takes no newcomers by
  // this path.
  if (rec(base, ctx.r3.u32).state == 2) TB_CALL(SessionMemberJoin);
}

TB_GUEST_SIGNED_FUNCTION(SessionHandle, uint32_t record) {
  // The order matters: the lifecycle driver runs first, then a finished request is noted, and
  // handle_step comes last, so it acts on both in the same frame.
  slots::SessionLifecycleDriver.Call(ctx, base, record);
  auto& r = rec(base, record);
  if (r.request_pending != 0 && r.request.status != kSysPending) {
    r.request_pending = 0;
    const uint32_t request = record + static_cast<uint32_t>(offsetof(GameSessionRecord, request));
    // The last argument 0 asks for the result without waiting, and a return of 0 means success.
    // Otherwise request_succeeded keeps the 0 that registration_start gave it.
    if (CallGuest(ctx, base, slots::__imp__XGetOverlappedResult, {request, 0, 0}) == 0) r.request_succeeded = 1;
  }
  handle_step(ctx, base, record);
}

TB_GUEST_SIGNED_FUNCTION(SessionHostCreate, uint32_t record, uint32_t user) {
  reset_for_create(ctx, base, record);
  const auto s = [](unsigned i) { return static_cast<uint32_t>(kHostSettings[i]); };
  slots::SessionHostTask.Call(ctx, base, record, user, s(0), s(1), s(2), s(3), s(4), s(5), s(6), s(7),
                              kSessionMemberLimit, 0u);
  rec(base, record).state = 1;
}

TB_GUEST_FUNCTION(SessionClientCreate) {
  // All six arguments are read before reset_for_create, whose call to free a buffer can overwrite
  // the registers.
  const uint32_t record = ctx.r3.u32, user = ctx.r4.u32, id = ctx.r5.u32, key = ctx.r6.u32, host = ctx.r7.u32;
  const uint64_t nonce = ctx.r8.u64;
  reset_for_create(ctx, base, record);
  rec(base, record).nonce = nonce;
  const auto s = [](unsigned i) { return static_cast<uint32_t>(kHostSettings[i]); };
  slots::SessionJoinTask.Call(ctx, base, record, user, id, key, host, s(0), s(1), s(2), s(3), s(4), s(5), s(6), s(7),
                              kSessionMemberLimit, 0u);
  rec(base, record).state = 1;
}

TB_GUEST_SIGNED_FUNCTION(SessionRegistrationStart, uint32_t record) { registration_start(ctx, base, record, false); }
TB_GUEST_SIGNED_FUNCTION(SessionHostRegistrationStart, uint32_t record) { registration_start(ctx, base, record, true); }

TB_GUEST_SIGNED_FUNCTION(PeerHelloSend, uint32_t record, uint32_t peer) {
  const int32_t s = rec(base, record).state;
  // Serves peers that become ready after the broadcast in state 1. Once registration has begun, in
  // state 6, a new peer is no longer invited.
  if ((s != 2 && s != 3) || task(base, record).state != kSessionHosting) return;
  if (!ready(ctx, base, peer) || Peer(base, peer).local != 0) return;
  send_kind(ctx, base, record, peer, kHelloSessionInfo);
}

TB_GUEST_SIGNED_FUNCTION(SessionStateSetClosing, uint32_t r_address) {
  auto& r = rec(base, r_address);
  // State 0 has no session to close and stays as it is. From any other state the teardown starts
  // at 13.
  if (r.state != 0) r.state = 13;
}

TB_GUEST_SIGNED_FUNCTION(SessionStateBelow3Test, uint32_t arg1) {
  const int32_t s = rec(base, arg1).state;
  return s >= 0 && s <= 2 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PeerRegisteredTest, uint32_t record, uint32_t peer) {
  // Without an acknowledgement the list is not even searched.
  if (Peer(base, peer).registration_acked == 0) {
    return 0;
  }
  GuestFrame frame(ctx, sizeof(ChildListIterator));
  const uint32_t it = frame.locals();
  bool any = false, all = true;
  for (uint32_t o = slots::ListIterBegin.Call(ctx, base, it, peer); o != 0;
       o = slots::ListIterNext.Call(ctx, base, it)) {
    any = true;
    if (slots::RegistrationResultsHasUser.Call(ctx, base, record, o) == 0) {
      all = false;
      break;
    }
  }
  // One missing player fails the whole peer, and so does having no players at all: two players
  // with one registered gives 0.
  return any && all ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(RegistrationResultsHasUser, uint32_t arg1, uint32_t arg2) {
  return registered_user(base, arg1, Load64(base, arg2 + netplayer::kUserId)) ? 1 : 0;
}

// Class 0x58.

namespace {

void hello_defaults(uint8_t* base, uint32_t m) {
  rex::FillBytes(base, m, 0, sizeof(SessionHelloMessage));
  auto& h = View<SessionHelloMessage>(base, m);
  h.header.class_word = kSessionHelloClassWord;
  // -1 stands for no connection. hello_receive then finds no sender, and none of the kinds acts
  // without one.
  h.header.connection = -1;
}

bool same_bytes(const uint8_t* base, uint32_t a, uint32_t b, uint32_t n) {
  return std::memcmp(base + a, base + b, n) == 0;
}

// Returns 1 when the message is finished with, which includes those it ignores, and 0 when it
// should be held and tried again later.
uint32_t hello_receive(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const auto& h = View<SessionHelloMessage>(base, m);
  const uint32_t record = kGameSessionRecord;
  auto& r = rec(base, record);
  const int32_t connection = h.header.connection;
  const uint32_t sender =
      connection >= 0 ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection)) : 0;
  const bool from_host = sender != 0 && Peer(base, sender).lobby_owner != 0;
  switch (h.kind) {
    case kHelloSessionInfo: {
      if (!from_host) return 1;
      const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
      if (slot == 0) return 1;
      const uint32_t address = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(connection));
      if (address == 0) return 1;
      auto& t = task(base, record);
      // With no session yet, the client joins the one described. The nonce goes into r8 after the
      // five word arguments, as SessionClientCreate expects it there at full width.
      if (t.state == kSessionNone) {
        SetArguments(ctx, {record, static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index),
                           m + static_cast<uint32_t>(offsetof(SessionHelloMessage, id)),
                           m + static_cast<uint32_t>(offsetof(SessionHelloMessage, key)), address});
        ctx.r8.u64 = h.nonce;
        TB_CALL(SessionClientCreate);
        return 1;
      }
      // The same host and nonce mean a repeat of the session already held. Otherwise the old
      // session is deleted and the message held, so a later try finds no session and joins the new
      // one.
      if (same_bytes(base, address, record + static_cast<uint32_t>(offsetof(SessionRecord, info.host)), kXnAddrSize) &&
          h.nonce == r.nonce)
        return 1;
      if (t.state == kSessionJoined) slots::SessionDeleteRequest.Call(ctx, base, record);
      return 0;
    }
    case kHelloRegister:
      if (!from_host) return 1;
      // A different nonce may mean that the session information has not been handled yet, so the
      // request is held. States 0 and 1 hold it too, until the session is open; past state 2 it is
      // a repeat and is dropped.
      if (h.nonce != r.nonce) return 0;
      if (r.state == 2) {
        slots::SessionRegistrationStart.Call(ctx, base, record);
        return 1;
      }
      return r.state == 0 || r.state == 1 ? 0 : 1;
    case kHelloRegistrationResult:
      if (sender == 0 || Peer(base, sender).lobby_owner != 0) return 1;
      if (slots::NetSessionActiveGet.Call(ctx, base) == 0) return 1;
      if (h.nonce != r.nonce || r.state != 6) return 1;
      // A reported failure stores 0, which looks the same as no answer: the host waits out its
      // time while that peer stays ready, and remove_unregistered then turns it away.
      Peer(base, sender).registration_acked = h.success;
      return 1;
    case kHelloStart:
      if (from_host && r.state == 5 && h.nonce == r.nonce) slots::SessionRecordFlagSet.Call(ctx, base, record);
      return 1;
    case kHelloNotRegistered:
      if (from_host && h.nonce == r.nonce) {
        slots::NetEventFlagSet.Call(ctx, base, kNetEventNotRegistered);
        slots::NetPendingFlagSet.Call(ctx, base);
      }
      return 1;
    default:
      return 1;
  }
}

}  // namespace

TB_GUEST_FUNCTION(SessionHelloMessageInit) {
  const uint32_t m = ctx.r3.u32, id = ctx.r5.u32, key = ctx.r6.u32;
  const int32_t kind = ctx.r4.s32;
  const uint64_t value = ctx.r7.u64;
  hello_defaults(base, m);
  auto& h = View<SessionHelloMessage>(base, m);
  h.kind = kind;
  std::memcpy(h.id, base + id, sizeof h.id);
  std::memcpy(h.key, base + key, sizeof h.key);
  h.nonce = value;
  h.success = 0;
  ctx.r3.u64 = m;
}

TB_GUEST_SIGNED_FUNCTION(SessionHelloMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(SessionHelloMessage)));
  if (m != 0) {
    hello_defaults(base, m);
    // Zero would already mean session information, so an unread message gets -1, a kind that
    // hello_receive ignores.
    View<SessionHelloMessage>(base, m).kind = -1;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(SessionHelloMessageClassId) { return kSessionHelloClassId; }

// After the class id and the 3-bit kind, the payload is 32 bytes for session information, 8 for
// register, start and refusal, and 8 plus one bit for a result. SessionHelloMessageRead must take
// the same fields in the same order, or the rest of the stream is misread.
TB_GUEST_FUNCTION(SessionHelloMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& h = View<SessionHelloMessage>(base, m);
  bitstream::Write(base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const int32_t kind = h.kind;
  bitstream::Write(base, s, static_cast<uint32_t>(kind), kSessionHelloKindBits);
  const uint32_t nonce = m + static_cast<uint32_t>(offsetof(SessionHelloMessage, nonce));
  switch (kind) {
    case kHelloSessionInfo:
      bitstream::WriteBytes(base, s, m + static_cast<uint32_t>(offsetof(SessionHelloMessage, id)), 8);
      bitstream::WriteBytes(base, s, m + static_cast<uint32_t>(offsetof(SessionHelloMessage, key)), 16);
      bitstream::WriteBytes(base, s, nonce, 8);
      break;
    case kHelloRegister:
    case kHelloStart:
    case kHelloNotRegistered:
      bitstream::WriteBytes(base, s, nonce, 8);
      break;
    case kHelloRegistrationResult:
      bitstream::WriteBytes(base, s, nonce, 8);
      bitstream::Write(base, s, h.success != 0 ? 1 : 0, 1);
      break;
    default:
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(SessionHelloMessageRead, uint32_t m, uint32_t s) {
  auto& h = View<SessionHelloMessage>(base, m);
  // The class id is read just to step over it. Fields that the kind does not carry keep the zeros
  // from SessionHelloMessageCreate.
  bitstream::Read(base, s, kClassIdBits);
  const int32_t kind = static_cast<int32_t>(bitstream::Read(base, s, kSessionHelloKindBits));
  h.kind = kind;
  const uint32_t nonce = m + static_cast<uint32_t>(offsetof(SessionHelloMessage, nonce));
  switch (kind) {
    case kHelloSessionInfo:
      bitstream::ReadBytes(base, s, m + static_cast<uint32_t>(offsetof(SessionHelloMessage, id)), 8);
      bitstream::ReadBytes(base, s, m + static_cast<uint32_t>(offsetof(SessionHelloMessage, key)), 16);
      bitstream::ReadBytes(base, s, nonce, 8);
      break;
    case kHelloRegister:
    case kHelloStart:
    case kHelloNotRegistered:
      bitstream::ReadBytes(base, s, nonce, 8);
      break;
    case kHelloRegistrationResult:
      bitstream::ReadBytes(base, s, nonce, 8);
      h.success = bitstream::Read(base, s, 1) == 1 ? 1 : 0;
      break;
    default: {
      // The game never writes kinds 5 to 7: the read fails, which ends the
      // datagram here.
      auto& st = View<BitStream>(base, s);
      st.byte_index = st.capacity;
      st.bit_offset = kStreamFailedOffset;
      break;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(SessionHelloMessageDelete, uint32_t m, uint32_t flags) {
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::GameFree.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(SessionHelloMessageReceive, uint32_t message) { return hello_receive(ctx, base, message); }

TB_GUEST_SIGNED_FUNCTION(SessionHelloClassRegister) {
  // Bound before the class is registered, so that write and apply have their routines by the time
  // messages of this class can arrive.
  BindSessionHelloOperations(base);
  slots::NetClassRegister.Call(ctx, base, kSessionHelloClassRecord, kSessionHelloClassId, 0u,
                               slots::SessionHelloMessageCreate.guest_address(), 0u, 0u);
}

TB_GUEST_SIGNED_FUNCTION(NetBlobRead, uint32_t s, uint32_t destination, uint32_t count, uint32_t enough) {
  const uint64_t left = bitstream::BitsLeft(View<BitStream>(base, s));
  // Multiplied in 64 bits, because a count of 0x20000000 times 8 would wrap to 0 in 32 and pass as
  // available.
  const bool all = uint64_t{count} * 8 <= left;
  if (enough != 0) Store8(base, enough, all ? 1 : 0);
  // Never past the stream's end: a short stream gives what it has, the rest
  // of the destination cleared, and is left failed.
  const uint32_t whole = all ? count : static_cast<uint32_t>(left / 8);
  bitstream::ReadBytes(base, s, destination, whole);
  if (!all) {
    rex::FillBytes(base, destination + whole, 0, count - whole);
    auto& st = View<BitStream>(base, s);
    st.byte_index = st.capacity;
    st.bit_offset = kStreamFailedOffset;
  }
}

// The network players below reach this through their interface.
const tb::UpperRoutineFill fill_session_join_if_active{tb::MatchmakingCallsUp().session_join_if_active,
                                                       tb::slots::SessionJoinIfActive};
