// Asynchronous request records: collecting a finished request and calling
// its callback once, the statistics write built view by view and sent, the
// player slots' request records, and the link status poll.
#include "matchmaking/matchmaking.h"
#include "matchmaking/request_records.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/stats_tasks.h"
#include "net_transport/net_clock.h"
#include "rex/logging.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// The allocating routine's address comes from the record, so the record decides which heap serves
// it. The block is cleared because later code reads a zero properties word as a free view and a
// zero id as a free property. A failed allocation comes back as 0 and nothing is cleared.
uint32_t allocate(PPCContext& ctx, uint8_t* base, const RequestRecord& r, uint32_t bytes) {
  const uint32_t block = CallGuestAddress(ctx, base, r.allocate, {bytes});
  if (block != 0) std::memset(rex::GuestToHost(base, block), 0, bytes);
  return block;
}

// Blocks go back through the release routine stored beside the allocator that made them, so the
// two words must stay a matching pair while the record owns views.
void release(PPCContext& ctx, uint8_t* base, const RequestRecord& r, uint32_t block) {
  CallGuestAddress(ctx, base, r.release, {block});
}

// The shared poll of a record with its error, state, callback and context
// at the given offsets.
void collect(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t error_at, uint32_t state_at,
             uint32_t callback_at) {
  // The record's first word is the overlapped status. Both tests are needed: a record with no
  // request in flight has nothing to collect, and a pending one must wait until the system has
  // finished with it.
  if (Load32(base, record + state_at) != kRequestPending || Load32(base, record) == kSysPending) return;
  if (OverlappedResult(ctx, base, record) == kSysSuccess) {
    // The state leaves pending before the callback runs, so a later poll of the same request
    // returns early and the callback is not called twice.
    Store32(base, record + state_at, kRequestIdle);
  } else {
    Store32(base, record + state_at, kRequestFailed);
    Store32(base, record + error_at, OverlappedError(ctx, base, record));
  }
  // In both record layouts the context must sit in the word right after the callback. The callback
  // gets the record, that context, and 1 for success or 0 for failure.
  const uint32_t callback = Load32(base, record + callback_at);
  if (callback != 0)
    CallGuestAddress(ctx, base, callback,
                     {record, Load32(base, record + callback_at + 4),
                      Load32(base, record + state_at) != kRequestFailed ? 1u : 0u});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionTaskResultCollect, uint32_t arg1) {
  collect(ctx, base, arg1, static_cast<uint32_t>(offsetof(RequestRecord, error)), static_cast<uint32_t>(offsetof(RequestRecord, state)),
          static_cast<uint32_t>(offsetof(RequestRecord, callback)));
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotSessionWait, uint32_t arg1) {
  collect(ctx, base, arg1, static_cast<uint32_t>(offsetof(PlayerSlotRequest, error)), static_cast<uint32_t>(offsetof(PlayerSlotRequest, state)),
          static_cast<uint32_t>(offsetof(PlayerSlotRequest, callback)));
}

// The views and their count are zeroed before the reset because the reset frees whatever views the
// record names; leftover memory there would be released as if it were a block. The allocator and
// release words survive the reset.
TB_GUEST_SIGNED_FUNCTION(SessionTaskSetup, uint32_t record, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  auto& r = View<RequestRecord>(base, record);
  r.handle_word = arg2;
  r.allocate = arg3;
  r.release = arg4;
  r.error = 0;
  r.views = 0;
  r.view_count = 0;
  slots::SessionTaskRecordReset.Call(ctx, base, record);
  return record;
}

// Freeing comes first because it still needs the view count, which is cleared below. The handle
// word, both heap routines and the error are kept, so the record can be used again without another
// setup.
TB_GUEST_SIGNED_FUNCTION(SessionTaskRecordReset, uint32_t record) {
  slots::StatsWriteViewsFree.Call(ctx, base, record);
  auto& r = View<RequestRecord>(base, record);
  r.state = 0;
  r.view_count = 0;
  r.user_id = 0;
  r.callback = 0;
  r.context = 0;
  ClearOverlapped(r.overlapped);
}

// Property blocks are released before the view array, because their addresses are stored in that
// array. Zeroing the array address at the end makes a second call return at once.
TB_GUEST_SIGNED_FUNCTION(StatsWriteViewsFree, uint32_t record) {
  auto& r = View<RequestRecord>(base, record);
  if (r.views == 0) return;
  for (uint32_t v = 0; v < r.view_count; ++v) {
    auto& view = View<StatsViewEntry>(base, r.views + 12 * v);
    if (view.properties == 0) continue;
    release(ctx, base, r, view.properties);
    view.properties = 0;
    view.count = 0;
  }
  release(ctx, base, r, r.views);
  r.views = 0;
  r.view_count = 0;
}

// Views of an earlier write are dropped first, so a record can be reused. A count of 3 asks for 36
// bytes, 12 for each view, and the cleared block makes all three entries start out free.
TB_GUEST_SIGNED_FUNCTION(StatsWriteViewsBegin, uint32_t record, uint32_t count, uint64_t user) {
  slots::StatsWriteViewsFree.Call(ctx, base, record);
  auto& r = View<RequestRecord>(base, record);
  // An allocation that fails leaves the request with no views rather than a
  // view count over nothing.
  const uint32_t views = count != 0 ? allocate(ctx, base, r, 12 * count) : 0;
  r.views = views;
  r.view_count = views != 0 ? count : 0;
  r.user_id = user;
}

// Takes the first entry that is free or already carries this id. A matching entry with the same
// count keeps its values; another count releases the old properties and starts with empty ones.
// When no entry fits, nothing changes.
TB_GUEST_SIGNED_FUNCTION(StatsWriteViewSet, uint32_t record, uint32_t id, uint32_t count) {
  auto& r = View<RequestRecord>(base, record);
  for (uint32_t v = 0; v < r.view_count; ++v) {
    auto& view = View<StatsViewEntry>(base, r.views + 12 * v);
    const bool free_entry = view.properties == 0;
    if (!free_entry && view.id != id) continue;
    if (!free_entry && view.count == count) return;
    if (!free_entry) release(ctx, base, r, view.properties);
    const uint32_t properties = count != 0 ? allocate(ctx, base, r, 24 * count) : 0;
    view.id = id;
    view.properties = properties;
    // With a count of 0 or a failed allocation the properties word is 0, so the entry is free
    // again and another id may take it.
    view.count = properties != 0 ? count : 0;
    return;
  }
}

// Looks a property up and claims a place for it if it is new. Entries fill from the front, so the
// first zero id ends the used part; it receives the id and then passes the match test below. A
// full view without the id gives 0.
TB_GUEST_SIGNED_FUNCTION(StatsWritePropertyFind, uint32_t record, uint32_t view_id, uint32_t id) {
  const auto& r = View<RequestRecord>(base, record);
  uint32_t result = 0;
  if (r.views == 0) return result;
  for (uint32_t v = 0; v < r.view_count; ++v) {
    const auto& view = View<StatsViewEntry>(base, r.views + 12 * v);
    if (view.id != view_id || view.properties == 0) continue;
    for (uint32_t p = 0; p < view.count; ++p) {
      const uint32_t at = view.properties + 24 * p;
      auto& property = View<StatsProperty>(base, at);
      if (property.id == 0) property.id = id;
      if (property.id == id) {
        // The typed value starts 8 bytes into the 24-byte property, after the id.
        return at + 8;
      }
    }
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(StatsWriteValueSetInt32, uint32_t record, uint32_t view, uint32_t id, uint32_t value) {
  const uint32_t slot = slots::StatsWritePropertyFind.Call(ctx, base, record, view, id);
  if (slot != 0) {
    auto& v = View<StatsValue>(base, slot);
    v.int32 = value;
    // The type tells a reader which form the value has: 1 for 32 bits here, 2 for 64 bits in the
    // sibling routine.
    v.type = 1;
  }
  return slot != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsWriteValueSetInt64, uint32_t record, uint32_t view, uint32_t id, uint64_t value) {
  const uint32_t slot = slots::StatsWritePropertyFind.Call(ctx, base, record, view, id);
  if (slot != 0) {
    auto& v = View<StatsValue>(base, slot);
    v.int64 = value;
    v.type = 2;
  }
  return slot != 0 ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(SessionWriteStatsTask, uint32_t record, uint32_t callback, uint32_t context) {
  auto& r = View<RequestRecord>(base, record);
  ClearOverlapped(r.overlapped);
  GuestFrame frame(ctx, 32);
  const uint32_t block = frame.locals();
  auto& write = View<StatsWriteBlock>(base, block);
  write.user_id = r.user_id.get();
  write.view_count = r.view_count.get();
  write.views = r.views.get();
  // SessionMessage writes the session object into the block's first word, so that word is not
  // filled here. The record holds the address of the handle, not the handle, so the current one is
  // read at each send.
  const uint32_t answer = SessionMessage(ctx, base, Load32(base, r.handle_word), kMsgStatsWrite, block, 24, record);
  auto log = rex::GetLogger("net");
  log->debug("Statistics write for user {:016X}", static_cast<uint64_t>(r.user_id));
  if (r.views != 0 && r.view_count != 0) {
    const auto& view = View<StatsViewEntry>(base, r.views);
    for (uint32_t p = 0; p < view.count && view.properties != 0; ++p) {
      const auto& property = View<StatsProperty>(base, view.properties + 24 * p);
      if (property.type == 1) log->debug("  property {:X} = {}", static_cast<uint32_t>(property.id),
                                         Load32(base, view.properties + 24 * p + 16));
    }
  }
  if (answer == kSysPending) {
    // The callback is stored only for a request in flight, where SessionTaskResultCollect will
    // call it. Any other answer is reported right here with 0 as the last argument, after error
    // and state are set.
    r.callback = callback;
    r.context = context;
    r.state = kRequestPending;
    return;
  }
  r.error = answer;
  r.state = kRequestFailed;
  if (callback != 0) CallGuestAddress(ctx, base, callback, {record, context, 0});
}

TB_GUEST_SIGNED_FUNCTION(PlayerSlotSessionClear, uint32_t r_address) {
  auto& r = View<PlayerSlotRequest>(base, r_address);
  std::memset(r.data, 0, sizeof r.data);
  ClearOverlapped(r.overlapped);
  r.word28 = 0;
  r.state = 0;
  r.callback = 0;
  r.context = 0;
  r.setup = -1;
}

// The error is zeroed here because PlayerSlotSessionClear leaves it alone; a clear by itself
// therefore keeps the last error readable.
TB_GUEST_SIGNED_FUNCTION(PlayerSlotSessionReset, uint32_t record) {
  View<PlayerSlotRequest>(base, record).error = 0;
  slots::PlayerSlotSessionClear.Call(ctx, base, record);
  return record;
}

TB_GUEST_SIGNED_FUNCTION(LinkStatusPoll) {
  TB_CALL(NetTimeElapsedSeconds);
  const float now = static_cast<float>(ctx.f1.f64);
  // Asks the system again only when strictly more than kLinkCheckSeconds have passed since the
  // stored time. The time is in f1, left there by the clock call above.
  if (!(now - LoadF32(base, kLinkCheckTime) > kLinkCheckSeconds)) return;
  StoreF32(base, kLinkCheckTime, now);
  Store8(base, kLinkUp, CallGuest(ctx, base, slots::__imp__XNetGetEthernetLinkStatus, {}) & 1);
}

// The players' code reaches these through its interface.
const tb::UpperRoutineFill fill_player_slot_session_clear{tb::PlayersCallsUp().player_slot_session_clear,
                                                          tb::slots::PlayerSlotSessionClear};
const tb::UpperRoutineFill fill_player_slot_session_wait{tb::PlayersCallsUp().player_slot_session_wait,
                                                         tb::slots::PlayerSlotSessionWait};
const tb::UpperRoutineFill fill_player_slot_session_reset{tb::PlayersCallsUp().player_slot_session_reset,
                                                          tb::slots::PlayerSlotSessionReset};
