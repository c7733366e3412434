// The session record's base: construction, the per-frame driver that
// finishes what completed and starts what was asked for, settings updates,
// and the small requests made from outside the driver.
#include "matchmaking/matchmaking.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_requests.h"
#include "rex/logging.h"

namespace {

using namespace tb;

// Marks the record as holding no session. The handle is left alone, so callers close it first.
void reset_to_idle(SessionRecord& r) {
  r.system_session = 0;
  r.host_user = -1;
  r.state = kSessionNone;
}

// The play step: begin while play is wanted, end once it is not.
void play_step(PPCContext& ctx, uint8_t* base, uint32_t record) {
  auto& r = SessionAt(base, record);
  const uint32_t play = record + static_cast<uint32_t>(offsetof(SessionRecord, play_request));
  GuestFrame frame(ctx, 16);
  const uint32_t block = frame.locals();
  // Steps 0 and 2 are at rest, out of play and in play; steps 1 and 3 wait for a start or an end
  // request. A wish that changes during a wait is acted on at the next rest step.
  switch (r.play_step) {
    case 0:
      if (!r.start_wanted) return;
      ClearOverlapped(r.play_request);
      Store32(base, block + 4, 0);
      // Only a pending answer moves the step on. A refused start, such as one on a handle that
      // names no session, leaves step 0 and is tried again on the next call.
      if (SessionMessage(ctx, base, r.handle, kMsgSessionStart, block, 8, play) == kSysPending) r.play_step = 1;
      return;
    case 1:
      if (r.play_request.status == kSysPending) return;
      r.play_step = OverlappedResult(ctx, base, play) == kSysSuccess ? 2 : 0;
      return;
    case 2:
      if (r.start_wanted) return;
      ClearOverlapped(r.play_request);
      if (SessionMessage(ctx, base, r.handle, kMsgSessionEnd, block, 4, play) == kSysPending) r.play_step = 3;
      return;
    case 3:
      if (r.play_request.status == kSysPending) return;
      // The outcome of the end is not used: the step returns to 0 even if the request failed.
      OverlappedResult(ctx, base, play);
      r.play_step = 0;
      return;
    default:
      return;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionBaseInit, uint32_t record) {
  auto& r = SessionAt(base, record);
  // The settings and play blocks are cleared before each use.
  const OverlappedRecord settings = r.settings_request, play = r.play_request;
  const uint32_t reserved = r.reserved;
  // Clears only the part before qos_listening; that field and what follows keep their contents.
  // The saved blocks and the reserved word lie inside the cleared part, so they are put back
  // afterwards, and the class word must be set after the clear.
  std::memset(&r, 0, static_cast<uint32_t>(offsetof(SessionRecord, qos_listening)));
  r.settings_request = settings;
  r.play_request = play;
  r.reserved = reserved;
  r.class_word = kSessionBaseClass;
  r.host_user = -1;
  r.request_user = -1;
  return record;
}

// The order matters. Finished requests are collected before new ones start, and a completed delete
// resets the record before SessionCreateTask runs, so a waiting create can see an idle record in
// the same pass.
TB_GUEST_SIGNED_FUNCTION(SessionLifecycleDriver, uint32_t record) {
  auto& r = SessionAt(base, record);
  CallGuest(ctx, base, slots::SessionDeleteTask, {record});

  const uint32_t settings = record + static_cast<uint32_t>(offsetof(SessionRecord, settings_request));
  if (r.settings_pending && r.settings_request.status != kSysPending) {
    if (OverlappedResult(ctx, base, settings) == kSysSuccess) {
      // What was sent becomes current, not what is wanted now. If 4 public places were sent and 6
      // were asked for meanwhile, current becomes 4 and the update further down sends 6. After a
      // failure current stays as it was, so the difference remains.
      std::memcpy(r.current_settings + 4, r.sent_changeable, 4);
      r.current_public = r.sent_public;
      r.current_private = r.sent_private;
    }
    r.settings_pending = 0;
    CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotSettingsDone), {record});
  }

  const uint32_t request = record + static_cast<uint32_t>(offsetof(SessionRecord, request));
  // The handle is shared by the settings, play and delete requests, so it is closed only when none
  // is in flight. Play steps 1 and 3 are the waiting ones and hold this back.
  if (r.state == kSessionDeleting && !r.settings_pending && (r.play_step == 0 || r.play_step == 2) &&
      r.request.status != kSysPending) {
    if (OverlappedResult(ctx, base, request) == kSysSuccess)
      CallGuest(ctx, base, slots::__imp__XNetUnregisterKey, {record + static_cast<uint32_t>(offsetof(SessionRecord, info))});
    else
      OverlappedError(ctx, base, request);
    // The handle is closed and the record reset even when the delete failed, so the record does
    // not stay stuck in the deleting state.
    CloseSessionRecordHandle(ctx, base, r);
    r.play_step = 0;
    r.start_wanted = 0;
    reset_to_idle(r);
  }

  slots::SessionCreateTask.Call(ctx, base, record);

  // A create or join started just above is normally still pending here and is picked up by a later
  // pass.
  if ((r.state == kSessionCreating || r.state == kSessionJoining) && r.request.status != kSysPending) {
    if (OverlappedResult(ctx, base, request) == kSysSuccess) {
      r.state = r.state == kSessionCreating ? kSessionHosting : kSessionJoined;
    } else {
      // The handle of a create that failed names no session; closing it
      // keeps failed creates from using up handles.
      CloseSessionRecordHandle(ctx, base, r);
      reset_to_idle(r);
    }
  }

  if (r.state == kSessionHosting || r.state == kSessionJoined)
    slots::SessionUpdateSettingsTask.Call(ctx, base, record);
  play_step(ctx, base, record);
}

// Sends the wanted settings when they differ from the current ones. One update runs at a time,
// since there is a single settings request block; a change made meanwhile is found by a later
// driver pass.
TB_GUEST_SIGNED_FUNCTION(SessionUpdateSettingsTask, uint32_t record) {
  auto& r = SessionAt(base, record);
  if ((r.state != kSessionHosting && r.state != kSessionJoined) || !r.system_session || r.settings_pending) return;
  if (std::memcmp(r.current_settings + 4, r.wanted_settings + 4, 4) == 0 && r.current_public == r.wanted_public &&
      r.current_private == r.wanted_private)
    return;
  ClearOverlapped(r.settings_request);
  CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotSettingsChanging),
                   {record, r.current_public, r.wanted_public, r.current_private, r.wanted_private});
  uint8_t bytes[8];
  // The first four setting bytes keep their current values and only the last four can change. With
  // bytes 0 and 4 set, the flags are 0x002 | 0x010 = 0x012, before the host flag is added.
  std::memcpy(bytes, r.current_settings, 4);
  std::memcpy(bytes + 4, r.wanted_settings + 4, 4);
  uint32_t flags = SessionFlagsOf(bytes);
  if (r.state == kSessionHosting) flags |= kSessionFlagHost;
  GuestFrame frame(ctx, 16);
  const uint32_t block = frame.locals();
  // The words start at +4 because SessionMessage puts the session object at +0.
  Store32(base, block + 4, flags);
  Store32(base, block + 8, r.wanted_public);
  Store32(base, block + 12, r.wanted_private);
  const uint32_t answer = SessionMessage(ctx, base, r.handle, kMsgSessionModify, block, 16,
                                         record + static_cast<uint32_t>(offsetof(SessionRecord, settings_request)));
  if (answer == kSysPending) {
    r.settings_pending = 1;
    // A copy of what was sent is kept because the wanted values may change before the answer
    // arrives.
    std::memcpy(r.sent_changeable, r.wanted_settings + 4, 4);
    r.sent_public = r.wanted_public;
    r.sent_private = r.wanted_private;
    return;
  }
  // The changing slot has already been called, so a refused request must still be followed by the
  // done slot.
  CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotSettingsDone), {record});
}

// Stores the wishes first and then tries to send them at once. If the session is not ready or an
// update is running, they stay stored for the driver.
TB_GUEST_FUNCTION(SessionSettingsRequest) {
  const uint32_t record = ctx.r3.u32;
  auto& r = SessionAt(base, record);
  r.wanted_settings[4] = ctx.r4.u8;
  r.wanted_settings[5] = ctx.r5.u8;
  r.wanted_settings[6] = ctx.r6.u8;
  r.wanted_settings[7] = ctx.r7.u8;
  r.wanted_public = ctx.r8.u32;
  r.wanted_private = ctx.r9.u32;
  slots::SessionUpdateSettingsTask.Call(ctx, base, record);
}

// All fields of the wish are filled in before the create task runs, because the task works from
// the record. Clearing the join wish makes this request replace a waiting join.
TB_GUEST_SIGNED_FUNCTION(SessionCreateForHost, uint32_t record, int32_t arg2, uint32_t arg3) {
  auto& r = SessionAt(base, record);
  r.request_user = arg2;
  r.join_request = 0;
  r.host_request = 1;
  r.through_system = 0;
  rex::ReadBytes(base, arg3, r.target_host, sizeof r.target_host);
  slots::SessionCreateTask.Call(ctx, base, record);
}

TB_GUEST_SIGNED_FUNCTION(SessionLeaveRemote, uint32_t record, uint64_t id) {
  auto& r = SessionAt(base, record);
  if (r.state != kSessionHosting && r.state != kSessionJoined) return;
  GuestFrame frame(ctx, 32);
  // The message takes 20 bytes; the user id follows at +24, so the 8-byte value is aligned and
  // ends exactly at the frame's 32 bytes.
  const uint32_t block = frame.locals(), ids = block + 24;
  Store64(base, ids, id);
  Store32(base, block + 4, 1);
  Store32(base, block + 8, ids);
  Store32(base, block + 12, 0);
  Store32(base, block + 16, 0);
  rex::GetLogger("net")->debug("Session leave of remote user {:016X}", id);
  // The record address is 0, so no completion is tracked, and the answer is not used.
  SessionMessage(ctx, base, r.handle, kMsgSessionLeave, block, 20, 0);
}

TB_GUEST_SIGNED_FUNCTION(SessionUserPropertySet, uint32_t record, uint32_t user, uint32_t id, uint32_t value) {
  // The slot takes a size and an address, so the value is put into guest memory for the length of
  // the call.
  GuestFrame frame(ctx, 16);
  const uint32_t word = frame.locals();
  Store32(base, word, value);
  CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotUserProperty), {record, user, id, 4, word});
}

TB_GUEST_SIGNED_FUNCTION(UserSigninStateGet, uint32_t record, uint8_t flag) {
  SessionAt(base, record).user_context_flag = flag;
  for (uint32_t user = 0; user < 4; ++user) {
    // Users whose sign-in state is not 2 are skipped. For the others the context gets the inverse
    // of the flag: 0 when it is set and 1 when it is clear.
    if (CallGuest(ctx, base, slots::__imp__XamUserGetSigninState, {user}) != 2) continue;
    CallGuestAddress(ctx, base, SessionVirtual(base, record, kSlotUserContext),
                     {record, user, kContextGameType, flag != 0 ? 0u : 1u});
  }
}
