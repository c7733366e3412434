// Creating, joining and deleting the session, through the console's session
// service or by its key alone, and the one-user member, context and property
// requests.
#include <array>

#include "matchmaking/matchmaking.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_requests.h"
#include "net_transport/net_clock.h"
#include "rex/logging.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// The eight setting bytes and two slot counts from argument `first` on.
void store_wanted(SessionRecord& r, const std::array<uint32_t, 8>& bytes, uint32_t wanted_public,
                  uint32_t wanted_private) {
  // These are only wishes so far; take_wanted_as_current makes them the current settings once a
  // create has been accepted.
  StoreSettingBytes(r.wanted_settings, bytes.data());
  r.wanted_public = wanted_public;
  r.wanted_private = wanted_private;
}

// Copies the 8-byte id, 16-byte key and 36-byte host address out of guest memory at once, so a
// join that has to wait does not depend on the caller's buffers.
void copy_target(uint8_t* base, SessionRecord& r, uint32_t id, uint32_t key, uint32_t host) {
  rex::ReadBytes(base, id, r.target_id, 8);
  rex::ReadBytes(base, key, r.target_key, 16);
  rex::ReadBytes(base, host, r.target_host, 36);
}

// Makes the stored target the record's own session info. A system join does this before the
// create, since the message points at info; a key-only join waits until the key is registered.
void take_target(SessionRecord& r) {
  std::memcpy(r.info.id, r.target_id, 8);
  std::memcpy(r.info.key, r.target_key, 16);
  std::memcpy(r.info.host, r.target_host, 36);
}

// The blocks of the session service's messages.
struct CreateBlock {
  uint8_t unknown0[4];
  be<uint32_t> flags;            // +4
  be<uint32_t> public_slots;     // +8
  be<uint32_t> private_slots;    // +12
  be<uint32_t> user;             // +16
  be<uint32_t> info;             // +20
  be<uint32_t> nonce;            // +24
};
// The service reads these fields by offset, so a shifted field would send wrong values without any
// error. The nonce address at 24 ends the block at the 28 bytes that are sent.
static_assert(offsetof(CreateBlock, nonce) == 24);
struct MemberBlock {
  uint8_t unknown0[4];
  be<uint32_t> count;            // +4
  be<uint32_t> ids;              // +8 remote members
  be<uint32_t> users;            // +12 local members
  be<uint32_t> private_flags;    // +16
  uint8_t unknown20[4];
  be<uint32_t> user;             // +24
  uint8_t unknown28[4];
  be<uint64_t> id;               // +32
  be<uint32_t> private_flag;     // +40
};
// Only the first 20 bytes, up to private_flags, go out as the message. The user, id and flag
// behind them are the one-entry arrays its pointers lead to.
static_assert(offsetof(MemberBlock, user) == 24 && offsetof(MemberBlock, id) == 32 && offsetof(MemberBlock, private_flag) == 40);
struct DeleteBlock {
  uint8_t unknown0[4];
  be<uint32_t> word4;            // +4
  be<uint64_t> word8;            // +8
};
// Shared by two requests that use +20 differently: a context has its value there and sends 24
// bytes, while a property has its size there and its value at +24, and sends 32.
struct UserValueBlock {
  be<uint32_t> user;
  uint8_t unknown4[4];
  be<uint64_t> zero;             // +8
  be<uint32_t> id;               // +16
  be<uint32_t> size_or_value;    // +20
  be<uint32_t> value;            // +24
};
static_assert(offsetof(UserValueBlock, id) == 16 && offsetof(UserValueBlock, value) == 24);

// The system create: a new handle and the create message; not 997 closes the
// handle again (it names no session).
uint32_t system_create(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t flags, uint32_t overlapped) {
  auto& r = SessionAt(base, record);
  CallGuest(ctx, base, slots::__imp__XamSessionCreateHandle, {record + static_cast<uint32_t>(offsetof(SessionRecord, handle))});
  GuestFrame frame(ctx, 32);
  const uint32_t block = frame.locals();
  auto& create = View<CreateBlock>(base, block);
  create.flags = flags;
  create.public_slots = r.wanted_public;
  create.private_slots = r.wanted_private;
  create.user = static_cast<uint32_t>(r.request_user);
  // Info and nonce are given as addresses inside the record, not in this frame, so they stay valid
  // when a pending create finishes after this function has returned.
  create.info = record + static_cast<uint32_t>(offsetof(SessionRecord, info));
  create.nonce = record + static_cast<uint32_t>(offsetof(SessionRecord, nonce));
  const uint32_t answer = SessionMessage(ctx, base, r.handle, kMsgSessionCreate, block, 28, overlapped);
  // What counts as success depends on the call: with an overlapped block the service must answer
  // pending (997), without one it must answer success straight away.
  const uint32_t accepted = overlapped != 0 ? kSysPending : kSysSuccess;
  if (answer != accepted) CloseSessionRecordHandle(ctx, base, r);
  return answer;
}

// Called only once a create has been accepted, so the current values always describe a session the
// service agreed to.
void take_wanted_as_current(SessionRecord& r) {
  std::memcpy(r.current_settings, r.wanted_settings, 8);
  r.current_public = r.wanted_public;
  r.current_private = r.wanted_private;
}

// One user's member request: count 1, the user's index or id, the flag as a word.
void member_request(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t message, bool remote, uint64_t who,
                    bool with_flag, uint32_t flag) {
  GuestFrame frame(ctx, 48);
  const uint32_t block = frame.locals();
  const uint32_t user = block + static_cast<uint32_t>(offsetof(MemberBlock, user));
  const uint32_t id = block + static_cast<uint32_t>(offsetof(MemberBlock, id));
  const uint32_t flag_word = block + static_cast<uint32_t>(offsetof(MemberBlock, private_flag));
  auto& member = View<MemberBlock>(base, block);
  member.user = static_cast<uint32_t>(who);
  member.id = who;
  member.private_flag = flag;
  member.count = 1;
  // Exactly one of the two array pointers is set, and that tells the service whether the member is
  // remote, by id, or local, by user index. The narrowed copy of a remote id in the user field is
  // therefore never pointed to.
  member.ids = remote ? id : 0;
  member.users = remote ? 0 : user;
  member.private_flags = with_flag ? flag_word : 0;
  SessionMessage(ctx, base, SessionAt(base, record).handle, message, block, 20, 0);
}

}  // namespace

// Records a request to host and tries it at once. The join flag is cleared because
// SessionCreateTask serves only one request. If the record already has a session, the request
// stays flagged for a later call.
TB_GUEST_SIGNED_FUNCTION(SessionHostTask, uint32_t record, uint32_t user, uint32_t s0, uint32_t s1, uint32_t s2,
                         uint32_t s3, uint32_t s4, uint32_t s5, uint32_t s6, uint32_t s7, uint32_t wanted_public,
                         uint32_t wanted_private) {
  auto& r = SessionAt(base, record);
  store_wanted(r, {s0, s1, s2, s3, s4, s5, s6, s7}, wanted_public, wanted_private);
  r.request_user = static_cast<int32_t>(user);
  r.host_request = 1;
  r.through_system = 1;
  r.join_request = 0;
  slots::SessionCreateTask.Call(ctx, base, record);
}

// The join counterpart of SessionHostTask; it also copies the target, since the request may be
// served after the caller's data has gone.
TB_GUEST_SIGNED_FUNCTION(SessionJoinTask, uint32_t record, uint32_t user, uint32_t id, uint32_t key, uint32_t host,
                         uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, uint32_t s4, uint32_t s5, uint32_t s6,
                         uint32_t s7, uint32_t wanted_public, uint32_t wanted_private) {
  auto& r = SessionAt(base, record);
  store_wanted(r, {s0, s1, s2, s3, s4, s5, s6, s7}, wanted_public, wanted_private);
  r.request_user = static_cast<int32_t>(user);
  copy_target(base, r, id, key, host);
  r.join_request = 1;
  r.through_system = 1;
  r.host_request = 0;
  slots::SessionCreateTask.Call(ctx, base, record);
}

// Joins by key alone: with through_system at 0, SessionCreateTask registers the key itself and
// sends no create message. No settings, slot counts or user are taken.
TB_GUEST_SIGNED_FUNCTION(SessionJoinLinkTask, uint32_t record, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  auto& r = SessionAt(base, record);
  copy_target(base, r, arg2, arg3, arg4);
  r.join_request = 1;
  r.host_request = 0;
  r.through_system = 0;
  slots::SessionCreateTask.Call(ctx, base, record);
}

// Creates the session in one blocking call and goes straight from none to joined, with no creating
// or joining state between. A record that already has a session is left untouched.
TB_GUEST_FUNCTION(SessionCreateNoKeyTask) {
  const uint32_t record = ctx.r3.u32;
  auto& r = SessionAt(base, record);
  if (r.state != kSessionNone) return;
  const uint32_t user = ctx.r4.u32;
  const uint32_t id = ctx.r5.u32, key = ctx.r6.u32, host = ctx.r7.u32;
  uint32_t bytes[8];
  for (unsigned i = 0; i < 8; ++i) bytes[i] = ArgumentAt(ctx, base, 6 + i);
  const uint32_t pub = ArgumentAt(ctx, base, 14), priv = ArgumentAt(ctx, base, 15);
  // Drops requests still waiting, so that SessionCreateTask or SessionDeleteTask does not act on
  // an old one afterwards.
  r.delete_request = r.host_request = r.join_request = 0;
  rex::ReadBytes(base, id, r.info.id, 8);
  rex::ReadBytes(base, key, r.info.key, 16);
  rex::ReadBytes(base, host, r.info.host, 36);
  ClearOverlapped(r.request);
  uint8_t settings[8];
  StoreSettingBytes(settings, bytes);
  // The request goes out with the given values; the record takes them only
  // when it succeeds.
  const SessionRecord before = r;
  // system_create reads the slot counts and user from the record, so they must be in place before
  // the call and are put back if it fails.
  std::memcpy(r.wanted_settings, settings, 8);
  r.wanted_public = pub;
  r.wanted_private = priv;
  r.request_user = static_cast<int32_t>(user);
  if (system_create(ctx, base, record, SessionFlagsOf(settings), 0) != kSysSuccess) {
    std::memcpy(r.wanted_settings, before.wanted_settings, 8);
    r.wanted_public = before.wanted_public;
    r.wanted_private = before.wanted_private;
    r.request_user = before.request_user;
    return;
  }
  r.state = kSessionJoined;
  // A host user of -1 means that no local user hosts; the create and join branches below follow
  // the same rule.
  r.host_user = -1;
  r.system_session = 1;
  take_wanted_as_current(r);
}

// Serves one waiting request, and only when the record has no session. Two flags choose among four
// ways: host or join, each through the system service or by key alone. System requests end in
// creating or joining, as their answer is still pending; key-only ones reach hosting or joined at
// once.
TB_GUEST_SIGNED_FUNCTION(SessionCreateTask, uint32_t record) {
  auto& r = SessionAt(base, record);
  if (r.state != kSessionNone) return;
  const uint32_t request = record + static_cast<uint32_t>(offsetof(SessionRecord, request));
  if (r.host_request && r.through_system) {
    // A new host has no id or key yet, so info is blanked to keep an earlier session's values out
    // of the create; a join fills it from the target instead.
    std::memset(&r.info, 0, sizeof r.info);
    ClearOverlapped(r.request);
    if (system_create(ctx, base, record, kSessionFlagHost | SessionFlagsOf(r.wanted_settings), request) ==
        kSysPending) {
      r.state = kSessionCreating;
      r.host_user = r.request_user;
      r.system_session = 1;
      take_wanted_as_current(r);
    }
    // Cleared whether or not the create was accepted, so a refused request is not repeated until
    // someone asks again.
    r.host_request = 0;
  } else if (r.join_request && r.through_system) {
    take_target(r);
    ClearOverlapped(r.request);
    if (system_create(ctx, base, record, SessionFlagsOf(r.wanted_settings), request) == kSysPending) {
      r.state = kSessionJoining;
      r.host_user = -1;
      r.system_session = 1;
      take_wanted_as_current(r);
    }
    r.join_request = 0;
  } else if (r.host_request) {
    GuestFrame frame(ctx, 32);
    // The frame holds the 8-byte id with the 16-byte key right behind it. Both go into the record
    // only after the key has been created and registered, so a failure leaves info as it was.
    const uint32_t id = frame.locals(), key = id + 8;
    bool ok = CallGuest(ctx, base, slots::__imp__XNetCreateKey, {id, key}) == 0;
    ok = ok && CallGuest(ctx, base, slots::__imp__XNetRegisterKey, {id, key}) == 0;
    if (ok) {
      rex::ReadBytes(base, id, r.info.id, 8);
      rex::ReadBytes(base, key, r.info.key, 16);
      std::memcpy(r.info.host, r.target_host, 36);
      // SessionDeleteTask relies on this flag: at 0 it unregisters the key, otherwise it sends a
      // delete message for the handle.
      r.system_session = 0;
      r.host_user = r.request_user;
      r.state = kSessionHosting;
    }
    r.host_request = 0;
  } else if (r.join_request) {
    // Registers straight from the stored target, so info changes only when the key is accepted.
    if (CallGuest(ctx, base, slots::__imp__XNetRegisterKey,
                  {record + static_cast<uint32_t>(offsetof(SessionRecord, target_id)),
                   record + static_cast<uint32_t>(offsetof(SessionRecord, target_key))}) == 0) {
      take_target(r);
      r.system_session = 0;
      r.host_user = -1;
      r.state = kSessionJoined;
    }
    r.join_request = 0;
  }
}

// Cancels any create or join still waiting, then asks for the delete. If that can't happen yet,
// because the session is still being created or is in play, the flag stays set for a later run of
// SessionDeleteTask.
TB_GUEST_SIGNED_FUNCTION(SessionDeleteRequest, uint32_t record) {
  auto& r = SessionAt(base, record);
  r.host_request = 0;
  r.join_request = 0;
  if (r.state == kSessionDeleting || r.state == kSessionNone) return;
  r.delete_request = 1;
  CallGuest(ctx, base, slots::SessionDeleteTask, {record});
}

TB_GUEST_FUNCTION(SessionDeleteTask) {
  const uint32_t record = ctx.r3.u32;
  auto& r = SessionAt(base, record);
  if (!r.delete_request) return;
  // While a create, join or delete is still running the request is kept; when there is no session
  // left it is dropped.
  if (r.state != kSessionHosting && r.state != kSessionJoined) {
    if (r.state == kSessionNone) r.delete_request = 0;
    return;
  }
  // A session in play is deleted once its play has ended.
  if (r.start_wanted || r.play_step != 0) return;
  if (r.system_session) {
    ClearOverlapped(r.request);
    GuestFrame frame(ctx, 16);
    const uint32_t block = frame.locals();
    auto& request = View<DeleteBlock>(base, block);
    request.word4 = 0;
    request.word8 = 0;
    if (SessionMessage(ctx, base, r.handle, kMsgSessionDelete, block, 16, record + static_cast<uint32_t>(offsetof(SessionRecord, request))) ==
        kSysPending) {
      // From here the delete is in the service's hands. The handle stays open and the remaining
      // fields keep their values, as the request has not finished.
      r.state = kSessionDeleting;
      r.delete_request = 0;
      return;
    }
    // A delete that was not accepted as pending is not tried again: the handle is closed and the
    // record goes back to having no session.
    CloseSessionRecordHandle(ctx, base, r);
  } else {
    // A key-only session has no handle. Its id sits at the start of info, so the address of info
    // serves as the address of the id.
    CallGuest(ctx, base, slots::__imp__XNetUnregisterKey, {record + static_cast<uint32_t>(offsetof(SessionRecord, info))});
  }
  r.system_session = 0;
  r.host_user = -1;
  r.state = kSessionNone;
  r.delete_request = 0;
}

// While this flag is set SessionDeleteTask puts off the delete. Resetting it leaves play_step
// alone, and that must reach 0 as well.
TB_GUEST_SIGNED_FUNCTION(SessionRecordFlagSet, uint32_t record) { SessionAt(base, record).start_wanted = 1; }
TB_GUEST_SIGNED_FUNCTION(SessionRecordFlagReset, uint32_t record) { SessionAt(base, record).start_wanted = 0; }
// The last step of teardown: the record is left with the base class's word, so its virtual calls
// no longer reach the derived operations.
TB_GUEST_SIGNED_FUNCTION(SessionObjectBaseDestroy, uint32_t record) { Store32(base, record, kSessionBaseClass); }

// The user index goes out as a local member, with the private flag telling which kind of slot it
// takes. SessionJoinRemote does the same with a 64-bit id.
TB_GUEST_SIGNED_FUNCTION(SessionJoinLocal, uint32_t arg1, uint32_t arg2, uint8_t arg3) {
  const uint32_t record = arg1, user = arg2, flag = arg3;
  rex::GetLogger("net")->debug("Session join of local user {} (private {})", user, flag);
  member_request(ctx, base, record, kMsgSessionJoin, false, user, true, flag);
}

TB_GUEST_SIGNED_FUNCTION(SessionJoinRemote, uint32_t record, uint64_t id, uint8_t flag) {
  rex::GetLogger("net")->debug("Session join of remote user {:016X} (private {})", id, flag);
  member_request(ctx, base, record, kMsgSessionJoin, true, id, true, flag);
}

// A leave needs no slot kind, so the private flag pointer is sent as 0.
TB_GUEST_SIGNED_FUNCTION(SessionLeaveLocal, uint32_t record, uint32_t user) {
  rex::GetLogger("net")->debug("Session leave of local user {}", user);
  member_request(ctx, base, record, kMsgSessionLeave, false, user, false, 0);
}

// The record argument is unused, as the property belongs to the user and not to the session. The
// request passes no overlapped block.
TB_GUEST_SIGNED_FUNCTION(UserPropertySetTask, uint32_t, uint32_t user, uint32_t id, uint32_t size, uint32_t value) {
  GuestFrame frame(ctx, 32);
  const uint32_t block = frame.locals();
  auto& request = View<UserValueBlock>(base, block);
  request.user = user;
  request.zero = 0;
  request.id = id;
  request.size_or_value = size;
  request.value = value;
  CallGuest(ctx, base, slots::__imp__XMsgStartIORequest, {kSessionServiceId, kMsgUserProperty, 0, block, 32});
}

// Sends unconditionally; repeated values are filtered earlier, in SessionRecordContextSet.
TB_GUEST_SIGNED_FUNCTION(UserContextSetTask, uint32_t, uint32_t user, uint32_t id, uint32_t value) {
  rex::GetLogger("net")->debug("User context {:X} = {}", id, value);
  GuestFrame frame(ctx, 32);
  const uint32_t block = frame.locals();
  auto& request = View<UserValueBlock>(base, block);
  request.user = user;
  request.zero = 0;
  request.id = id;
  request.size_or_value = value;
  CallGuest(ctx, base, slots::__imp__XMsgStartIORequest, {kSessionServiceId, kMsgUserContext, 0, block, 24});
}

// Compares two 8-byte ids in guest memory, stopping at the first difference, and answers 1 in r3
// when they are equal.
TB_GUEST_FUNCTION(Id8Compare) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  uint32_t equal = 1;
  for (uint32_t i = 0; i < 8 && equal; ++i) equal = Load8(base, a + i) == Load8(base, b + i);
  ctx.r3.u64 = equal;
}

// Starts the network stack before asking it for the link status. The time of this first check is
// stored beside the result.
TB_GUEST_SIGNED_FUNCTION(LinkStatusInit) {
  CallGuest(ctx, base, slots::__imp__XNetStartup, {kNetStartupParameters});
  TB_CALL(NetTimeElapsedSeconds);
  // The elapsed time comes back in f1, so it is read before the next guest call can overwrite that
  // register.
  StoreF32(base, kLinkCheckTime, static_cast<float>(ctx.f1.f64));
  // Only bit 0 of the status is kept, so the stored byte is 0 or 1 whatever other bits are set.
  Store8(base, kLinkUp, CallGuest(ctx, base, slots::__imp__XNetGetEthernetLinkStatus, {}) & 1);
}

// The players' code reaches this through its interface.
const tb::UpperRoutineFill fill_id8_compare{tb::PlayersCallsUp().id8_compare, tb::slots::Id8Compare};
