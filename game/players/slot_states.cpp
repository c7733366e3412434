// The state machine of a player slot: one step a frame from sign-in through
// the profile, storage and save to the idle state, and back when asked.
#include <unordered_map>

#include "consolelib/file_io.h"
#include "consolelib/user_services.h"
#include "players/local_players.h"
#include "players/profile_progress.h"
#include "net_records/session_record.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "net_records/net_object_records.h"
#include "players/save_content.h"
#include "rex/logging.h"
#include "tb_pch/slot_named.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;
using user_services::kPending;

// Age in NetTimeCachedGet units; UpdatePlayerSlots drops a stamp that is older than this.
constexpr uint32_t kTimerSpan = 5000;
constexpr uint32_t kSaveRequest = offsetof(PlayerSlot, save_request);
constexpr uint32_t kSessionRecord = 1452, kSessionState = 1588;
constexpr uint32_t kFriendsService = 252, kFriendsMessage = 0x58020, kMaxFriends = 100;
// With kMaxFriends entries this leaves 19600 / 100 = 196 bytes for each; friends_list reads no
// list that reports a larger size.
constexpr uint32_t kFriendsBufferSize = 19600;
// The in-process request that starts the friends enumeration.
struct FriendsEnumerateRequest {
  be<uint32_t> user;
  be<uint32_t> unused4;
  be<uint32_t> count;       // +8 friends at most
  be<uint32_t> size_out;    // +12 where the buffer size goes
  be<uint32_t> handle_out;  // +16 where the enumerator goes
};
static_assert(offsetof(FriendsEnumerateRequest, handle_out) == 16 && sizeof(FriendsEnumerateRequest) == 20);
// Nothing leads out of the waiting states 15 and 28 but a release: after
// this many frames the slot settles idle instead of waiting for ever.
constexpr uint32_t kStuckFrames = 600;

// Frames spent waiting, keyed by slot address. The map is made on first use and not destroyed, so
// no destructor at exit can pull it away from a late update.
std::unordered_map<uint32_t, uint32_t>& waiting_frames() {
  static auto* frames = new std::unordered_map<uint32_t, uint32_t>;
  return *frames;
}

bool idle_request(int32_t s) { return s == kSlotStateIdle || s == kSlotStateIdleToo; }

// What one handler needs for one frame. entering is true on the first frame in a state: handlers
// with a request start it then and poll it on later frames. Handlers change requested_state, and
// UpdatePlayerSlots turns that into state after the handler returns, so the last request made in a
// frame wins.
struct Step {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t slot;
  bool entering;

  PlayerSlot& s() const { return SlotAt(base, slot); }
  uint32_t user() const { return static_cast<uint32_t>(s().user_index.get()); }
  uint32_t call(const rex::GuestFunctionSlot& f, std::initializer_list<uint32_t> args) const {
    return CallGuest(ctx, base, f, args);
  }
  // The idle request is written after AssignPlayerSlot, so it replaces whatever was requested
  // before or during that call.
  void release() const {
    s().user_index = kNoUser;
    slots::AssignPlayerSlot.Call(ctx, base, slot, kNoUser);
    s().requested_state = kSlotStateIdle;
  }
  // True means the slot has just been released. The caller must then stop, because a further write
  // to requested_state would replace the idle request.
  bool rule_e() const {
    if (s().release_pending == 0) return false;
    release();
    return true;
  }
  // Rule R: an idle request made earlier this frame on a slot to be released wins.
  void next(int32_t state) const {
    // A pending release alone does not stop the step: with no idle request made yet, the slot
    // still moves to the given state, and the release waits for a state that uses rule_e or
    // next_or_release.
    if (s().release_pending != 0 && idle_request(s().requested_state))
      release();
    else
      s().requested_state = state;
  }
  // "N = state (release when +3260 is set)".
  void next_or_release(int32_t state) const {
    if (s().release_pending != 0)
      release();
    else
      s().requested_state = state;
  }
  // Raises one flag byte in the notice block of the slot's user. The index is compared unsigned,
  // so a negative one becomes huge and fails the range test instead of writing outside the table.
  void notice(uint32_t offset) const {
    if (user() < kLocalUserCount) Store8(base, kUserNotices + kUserNoticeSize * user() + offset, 1);
  }
  bool option(uint32_t n) const { return slots::TestPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(n)) != 0; }
  // The count of lent buffers is shared by the slots. Clearing request.buffer makes a second call
  // do nothing, so one loan is not given back twice, and the test for zero keeps the count from
  // wrapping.
  void give_back_buffer() const {
    SaveRequest& request = View<SaveRequest>(base, slot + kSaveRequest);
    if (request.buffer == 0) return;
    const uint32_t in_use = Load32(base, kSlotBuffersInUse);
    if (in_use != 0) Store32(base, kSlotBuffersInUse, in_use - 1);
    request.buffer = 0;
  }
};

// State 1. A slot without a kept profile stays here and looks again next frame. A nonzero id_kind
// starts with no device chosen, which makes read_profile skip the profile read and settle.
void signed_in(const Step& t) {
  if (t.s().keeps_profile == 0) return;
  auto& s = t.s();
  s.identity_check_due = 1;
  s.device_chosen = s.id_kind != 0 ? 0 : 1;
  s.content_refused = 0;
  s.signin_flow_running = 1;
  t.next(20);
}

// States 7 and 8, reached from 16 and 17. Waits until the system screen is gone and the selector's
// request is complete, then compares the picked device with the one on which FindSaveOnDevice saw
// a save.
void selector_closed(const Step& t, int32_t state) {
  if (Load32(t.base, kSystemUiNotifyValue) != 0 || View<OverlappedRecord>(t.base, t.slot + static_cast<uint32_t>(offsetof(PlayerSlot, device_overlapped))).status == kPending) return;
  auto& s = t.s();
  uint32_t device = s.device_id;
  // Nothing picked and no earlier save to fall back on: the slot settles without a device.
  if (device == 0 && s.found_device_id == 0) {
    s.device_chosen = 0;
    t.notice(8);
    t.next_or_release(29);
    return;
  }
  // Nothing picked, but a save was found earlier, so that device is kept. With device_id 0 and
  // found_device_id 5, device becomes 5, the next test matches, and 5 is stored as the device.
  if (device == 0) device = s.found_device_id;
  if (device == s.found_device_id) {
    s.device_id = device;
    s.device_chosen = 1;
    s.found_device_id = 0;
    if (t.option(2))
      t.next_or_release(29);
    else
      t.next(9);
    return;
  }
  // A different device was picked. From state 7 its save is read through 10; from state 8 state 13
  // first looks whether it already holds one.
  if (state == 7) {
    t.next(10);
  } else {
    t.next(13);
    t.s().device_chosen = 1;
  }
}

// States 9 and 10 share the device check: 9 leads through 11 to the write in 22, 10 through 12 to
// the read in 19. The slot waits here while another slot is busy, so their storage requests do not
// overlap.
void check_device(const Step& t, int32_t state) {
  if (slots::AnyOtherSlotBusy.Call(t.ctx, t.base, t.slot) != 0) return;
  if (t.s().keeps_profile == 0 || t.s().device_chosen == 0) {
    t.next_or_release(29);
  } else if (t.s().device_id == 0) {
    t.next(6);
  } else {
    const bool started = slots::QueryStorageDeviceState.Call(t.ctx, t.base, t.slot) != 0;
    // A query that cannot start sends the slot back to choose a device: 9 goes to 17 and 10 to 16,
    // which keeps the write and read paths apart.
    t.next(started ? (state == 9 ? 11 : 12) : (state == 9 ? 17 : 16));
  }
}

// States 11 and 12, polling the query check_device started. An answer of 0 moves on to the write
// or the read, kFailed asks for a device again, and other answers leave the slot here to poll next
// frame.
void device_query(const Step& t, int32_t state) {
  const uint32_t r = slots::PollSlotRequest.Call(t.ctx, t.base, t.slot);
  if (r == 0) {
    t.s().device_missing = 0;
    if (state == 11) {
      t.notice(10);
      t.next(22);
    } else {
      t.next(19);
    }
  } else if (r == user_services::kFailed) {
    t.next(state == 11 ? 17 : 16);
  }
}

// States 16 and 17. If the selector cannot be shown, no state is requested and the next frame
// tries again.
void choose_again(const Step& t, int32_t state) {
  if (t.rule_e()) return;
  if (slots::AnyOtherSlotBusy.Call(t.ctx, t.base, t.slot) != 0 || Load32(t.base, kSystemUiNotifyValue) != 0) return;
  // Cleared before the selector opens, because selector_closed reads 0 as nothing picked. The
  // earlier device survives in found_device_id if FindSaveOnDevice put it there.
  t.s().device_id = 0;
  if (slots::ShowStorageDeviceSelector.Call(t.ctx, t.base, t.slot) != 0) t.next(state == 16 ? 7 : 8);
}

// State 18: removes the save left on the earlier device once the new one is written. A delete that
// cannot start counts as finished, so a failure here does not hold the slot back.
void delete_old_save(const Step& t) {
  bool finished;
  if (t.entering) {
    const uint32_t request = t.slot + kSaveRequest;
    SaveRequest& r = View<SaveRequest>(t.base, request);
    r.user = t.user();
    r.buffer = 0;
    r.size = Load32(t.base, kSlotBufferSizeWord);
    r.device = t.s().found_device_id;
    finished = slots::DeleteSaveContent.Call(t.ctx, t.base, Load32(t.base, t.slot + 3236), t.slot + 3192, request) == 0;
  } else {
    finished = slots::PollDeleteSaveContent.Call(t.ctx, t.base, t.slot + kSaveRequest) != 0;
  }
  if (finished) t.next_or_release(30);
}

// The checksum in the first word covers the 228 bytes from +4 to +231, and so the magic as well.
// Both must match before read_save hands the block to the slot.
bool save_data_good(const Step& t, uint32_t buffer) {
  if (buffer == 0) return false;
  const uint32_t crc = slots::Crc32Block.Call(t.ctx, t.base, buffer + 4, kSaveCheckedBytes);
  return Load32(t.base, buffer) == crc && Load32(t.base, buffer + 4) == kSaveMagic;
}

// State 19. The failing paths go to 4, which asks for a save check; the work buffer is kept while
// the read is pending and given back on every way out.
void read_save(const Step& t) {
  if (t.entering) {
    if (slots::StartReadSaveContent.Call(t.ctx, t.base, t.slot) == 0) {
      t.next(4);
      t.give_back_buffer();
    }
    return;
  }
  const uint32_t r = t.call(slots::ReadSaveContent, {t.slot + kSaveRequest});
  if (r == kPending) return;
  if (r != 0) {
    t.next(4);
  } else {
    const uint32_t buffer = View<SaveRequest>(t.base, t.slot + kSaveRequest).buffer;
    if (save_data_good(t, buffer)) {
      // Must come before the buffer is given back, since the settings are taken from that buffer.
      slots::SetPlayerSlotSettings.Call(t.ctx, t.base, t.slot, buffer);
      t.next_or_release(29);
    } else {
      t.next(4);
    }
  }
  t.give_back_buffer();
}

// State 20 reads the profile at sign-in, state 23 reads it again after a change elsewhere. State
// 23 goes on to 24 whether the read worked or not; only state 20 looks for a save afterwards.
void read_profile(const Step& t, int32_t state) {
  bool failed = false;
  if (t.entering) {
    if (t.s().keeps_profile != 0 && t.s().device_chosen != 0) {
      // Nonzero means the read has started, and later frames poll it. Zero falls through to the
      // failure handling below in the same frame.
      if (slots::StartReadProfileSettings.Call(t.ctx, t.base, t.slot) != 0) return;
      if (state == 23) t.notice(4);
      failed = true;
    } else {
      if (state == 20)
        t.next_or_release(29);
      else
        t.next(24);
      return;
    }
  } else {
    const int32_t r = static_cast<int32_t>(slots::FinishReadProfileSettings.Call(t.ctx, t.base, t.slot));
    if (r == -1) return;
    slots::ReadUserPrivileges.Call(t.ctx, t.base, t.slot);
    failed = r == 0;
  }
  if (state == 23) {
    t.next(24);
    return;
  }
  const uint32_t signin = kUserSigninState + 4 * t.user();
  // The range test comes first so that the sign-in word is read only for a real local user.
  // Zeroing the word before going back to state 1 limits the retry: if the read fails again with
  // the word still 0, the slot goes on to the save instead of looping.
  if (failed && t.user() < kLocalUserCount && Load32(t.base, signin) != 0) {
    Store32(t.base, signin, 0);
    t.next(1);
    return;
  }
  t.next(slots::FindSaveContent.Call(t.ctx, t.base, t.slot) != 0 ? 10 : 2);
}

// State 21, after a successful write. If the save was found on device 3 and the new one went to
// device 5, state 18 deletes the one on 3; with equal devices or none found the slot goes idle.
void save_written(const Step& t) {
  auto& s = t.s();
  const bool other = t.entering && s.found_device_id != 0 && s.found_device_id != s.device_id;
  s.settings_changed = 0;
  s.second_change_mark = 0;
  if (other)
    t.next(18);
  else
    t.next_or_release(30);
  rex::FillBytes(t.base, t.slot + 1372, 0, 28);
}

// State 22. A nonzero start means the write is running and is polled from the next frame on.
// Success goes to 21; a failure gives up the device, so that check_device settles the slot instead
// of trying to write again.
void write_save(const Step& t) {
  bool failed = false;
  if (t.entering) {
    if (slots::StartWriteSaveContent.Call(t.ctx, t.base, t.slot) != 0) return;
    // Kept on the slot because FindSaveOnDevice refuses to run while it is set; signed_in clears
    // it.
    t.s().content_refused = View<SaveRequest>(t.base, t.slot + kSaveRequest).denied;
    failed = true;
  } else {
    const uint32_t r = slots::WriteSaveContent.Call(t.ctx, t.base, t.slot + kSaveRequest);
    if (r == kPending) return;
    if (r == 0) {
      t.next(21);
      t.give_back_buffer();
      return;
    }
    failed = true;
  }
  if (failed) {
    t.next_or_release(30);
    t.s().device_chosen = 0;
    t.give_back_buffer();
  }
}

// State 25, asked for by storage_recheck. That flag is cleared only once there is a result,
// together with the return to idle; otherwise idle would send the slot straight back here.
void recheck_device(const Step& t) {
  bool gone = false, finish = false;
  if (t.entering) {
    gone = slots::QueryStorageDeviceState.Call(t.ctx, t.base, t.slot) == 0;
  } else {
    const uint32_t r = slots::PollSlotRequest.Call(t.ctx, t.base, t.slot);
    if (r == 0) {
      // The device is back after an earlier check reported it gone, so it becomes usable again and
      // the user is told once.
      if (t.s().device_missing == 1) {
        t.notice(2);
        t.s().device_chosen = 1;
        t.s().device_missing = 0;
      }
      finish = true;
    } else if (r == user_services::kDeviceNotConnected) {
      gone = true;
    } else if (r == user_services::kFailed) {
      // A failed query is started afresh and polled next frame. The device counts as gone only if
      // the new query cannot start.
      gone = slots::QueryStorageDeviceState.Call(t.ctx, t.base, t.slot) == 0;
    }
  }
  if (gone) {
    t.notice(0);
    t.s().device_chosen = 0;
    t.s().device_missing = 1;
    finish = true;
  }
  if (finish) {
    t.s().storage_recheck = 0;
    t.next_or_release(30);
  }
}

// State 26. The previous result is saved before it is overwritten, so a notice appears only on a
// change: 0 to 1 raises 6, 1 to 0 raises 4, and an equal result raises none.
void profile_write_test(const Step& t) {
  const uint8_t before = t.s().write_test_accepted;
  int32_t result;
  if (t.entering) {
    if (slots::StartProfileWriteTest.Call(t.ctx, t.base, t.slot) != 0) return;
    result = 0;
  } else {
    const int32_t r = static_cast<int32_t>(slots::PollProfileWriteTest.Call(t.ctx, t.base, t.slot));
    if (r == -1) return;
    result = r == 1 ? 1 : 0;
  }
  t.s().write_test_accepted = static_cast<uint8_t>(result);
  t.s().storage_changed = 0;
  t.next_or_release(30);
  if (result == 1 && before == 0) t.notice(6);
  if (result == 0 && before == 1) t.notice(4);
}

// Calls the seventh entry of the object's function table: the first word of the object is the
// table's address, and 24 / 4 = 6 is the index counted from zero. The object itself is the only
// argument.
uint32_t virtual6(const Step& t, uint32_t iface) {
  return CallGuestAddress(t.ctx, t.base, Load32(t.base, Load32(t.base, iface) + 24), {iface});
}

// State 30, also run at the end of settled. Does the identity check once when due, updates
// presence, and then starts at most one follow-up. query is scratch memory of at least 20 bytes.
void idle(const Step& t, uint32_t query) {
  auto& s = t.s();
  if (s.identity_check_due != 0) {
    bool walk = false;
    if (slots::NetModeGet.Call(t.ctx, t.base) == kOnlineNetMode) {
      // The lobby cycle's active-state test sits above the players' layer.
      static const rex::GuestFunctionSlot& active_test = SlotNamed("NetStateActiveTest");
      if (const uint32_t session = slots::NetSessionObjectGetAlias.Call(t.ctx, t.base))
        walk = CallGuest(t.ctx, t.base, active_test, {}) == 0 ||
               virtual6(t, Load32(t.base, session + 728)) != 0;
    }
    if (walk) {
      bool seen = false;
      rex::FillBytes(t.base, query, 0, 20);
      Store32(t.base, query, ImageWord(t.base, kNetObjectQueryClass));
      slots::NetObjectQueryFirst.Call(t.ctx, t.base, query, 2u, 0u, 2u);
      for (uint32_t o; (o = View<NetObjectQuery>(t.base, query).current) != 0; slots::NetObjectQueryNext.Call(t.ctx, t.base, query)) {
        NetPlayer& player = View<NetPlayer>(t.base, o);
        const bool same_user = player.user_word == t.user();
        const bool same_id = player.user_id.get() == t.s().online_id;
        // A player that matches in just one of user and online id is out of date. If user 1 now
        // has another id, the player with user 1 and the old id is marked gone. Matching both
        // confirms the player; matching neither leaves it alone.
        if (same_user != same_id) {
          player.user_gone = 1;
          seen = true;
        } else if (same_user) {
          seen = true;
          t.s().identity_check_due = 0;
        }
      }
      // No player belongs to this user in either way, so the join check is run for the user.
      if (!seen) PlayersCallsUp().signin_and_join_check.Call(t.ctx, t.base, t.user(), 0u);
    }
    t.s().identity_check_due = 0;
  }
  if (slots::IsPlayerSlotOnline.Call(t.ctx, t.base, t.slot) != 0 && t.s().id_kind == 0) slots::UpdatePresence.Call(t.ctx, t.base, t.slot);
  // One request fits in a frame, so the order sets the priority. Flags not served stay set and are
  // found when the slot is idle again.
  if (t.s().profile_changed_elsewhere != 0)
    t.next(23);
  else if (t.s().storage_changed != 0)
    t.next(26);
  else if (t.s().storage_recheck != 0)
    t.next(25);
}

// State 29, the end of the sign-in flow. After a release here, the later next calls do not undo
// it: while release_pending is set, next finds the idle request and releases again.
void settled(const Step& t, uint32_t query, uint32_t value_word) {
  t.s().signin_flow_running = 0;
  t.next_or_release(30);
  if (slots::FindPlayerSlot.Call(t.ctx, t.base, 0) == t.slot) slots::ApplyProfileSettings.Call(t.ctx, t.base);
  if (t.option(2) && t.s().keeps_profile != 0) {
    Store32(t.base, value_word, t.call(slots::ProfileSettingValue, {t.slot, 0}) == 1 ? 1 : 0);
    PlayersCallsUp().force_option_bit3.Call(t.ctx, t.base, value_word);
    // The word is read back from memory because force_option_bit3 was given its address and may
    // have changed it.
    slots::SetPlayerOptionBit.Call(t.ctx, t.base, t.slot, 3, Load32(t.base, value_word));
    slots::SetPlayerOptionBit.Call(t.ctx, t.base, t.slot, 1, 1u);
    if (t.s().device_chosen != 0)
      t.next(9);
    else
      slots::SetPlayerOptionBit.Call(t.ctx, t.base, t.slot, 2, 0u);
  }
  idle(t, query);
}

// The counter starts at 0 on the entering frame and grows by one on each later frame, so the slot
// leaves on the 600th frame after entry. States 3 and 5 have no such limit and react here only to
// a release.
void waiting(const Step& t, int32_t state) {
  if (t.rule_e()) return;
  if (state != 15 && state != 28) return;
  uint32_t& frames = waiting_frames()[t.slot];
  frames = t.entering ? 0 : frames + 1;
  if (frames < kStuckFrames) return;
  rex::GetLogger("players")->warn("Player slot of user {} left waiting state {} after {} frames", t.s().user_index.get(),
                                  state, frames);
  t.next_or_release(30);
}

// The buffer that the current friends list is not in.
uint32_t other_friends_list(const Step& t) {
  const uint32_t a = t.slot + static_cast<uint32_t>(offsetof(PlayerSlot, friends_a));
  return t.s().friends_list == a ? t.slot + static_cast<uint32_t>(offsetof(PlayerSlot, friends_b)) : a;
}

// Keeps two lists: a new one fills the spare buffer while friends_list still points at the
// finished one, so readers do not see a half-filled list. words gives 28 bytes of scratch: count,
// size and the 20-byte request.
void friends_list(const Step& t, uint32_t words) {
  auto& s = t.s();
  const uint32_t count = words, size = words + 4, block = words + 8;
  if (s.enumeration_running != 0) {
    const uint32_t record = t.slot + offsetof(PlayerSlot, friends_overlapped);
    if (Load32(t.base, record) == kPending) return;
    Store32(t.base, count, 0);
    const uint32_t result = t.call(slots::__imp__XGetOverlappedResult, {record, count, 0});
    const uint32_t filling = other_friends_list(t);
    // The pointer is switched only for a good result that nobody asked to discard. The enumerator
    // is closed in either case.
    if (result == 0 && t.s().discard_enumeration == 0) {
      t.s().friends_list = filling;
      t.s().friend_count = static_cast<int32_t>(std::min(Load32(t.base, count), kMaxFriends));
    }
    t.call(slots::SystemHandleClose, {t.s().friends_enumerator});
    t.s().enumeration_running = 0;
    return;
  }
  // The refresh flag stays set until an enumeration is really running, so a failed start is tried
  // again next frame.
  if (s.friends_refresh == 0 || slots::IsPlayerSlotOnline.Call(t.ctx, t.base, t.slot) == 0) return;
  Store32(t.base, size, 0);
  rex::FillBytes(t.base, block, 0, 20);
  auto& request = View<FriendsEnumerateRequest>(t.base, block);
  request.user = t.user();
  request.count = kMaxFriends;
  request.size_out = size;
  request.handle_out = t.slot + static_cast<uint32_t>(offsetof(PlayerSlot, friends_enumerator));
  if (t.call(slots::__imp__XMsgInProcessCall, {kFriendsService, kFriendsMessage, block, 0}) != 0) {
    if (t.s().friends_enumerator != 0) t.call(slots::SystemHandleClose, {t.s().friends_enumerator});
    t.s().friends_enumerator = 0;
    return;
  }
  const uint32_t handle = t.s().friends_enumerator;
  // Sizes up to and including 19600 pass.
  if (Load32(t.base, size) < kFriendsBufferSize + 1) {
    const uint32_t record = t.slot + static_cast<uint32_t>(offsetof(PlayerSlot, friends_overlapped));
    // The record must be cleared before it is handed over, since its first word is what later
    // frames test for completion.
    rex::FillBytes(t.base, record, 0, 28);
    if (t.call(slots::__imp__XamEnumerate, {handle, 0, other_friends_list(t), Load32(t.base, size), 0, record}) ==
        kPending) {
      t.s().enumeration_running = 1;
      t.s().friends_refresh = 0;
      t.s().discard_enumeration = 0;
      return;
    }
  }
  // A list too large for the buffers is not read; its enumerator is not kept either.
  t.call(slots::SystemHandleClose, {handle});
  t.s().friends_enumerator = 0;
}

}  // namespace

// Runs one frame of one slot: the handler of the current state, then the two stamps, then the
// change of state, and last the session and friends work for slots whose id_kind is 0.
TB_GUEST_SIGNED_FUNCTION(UpdatePlayerSlots, uint32_t slot) {
  GuestFrame frame(ctx, 96);
  // The 96 bytes are shared out by offset: the query uses 0 to 19, the option word 40 to 43, the
  // save name 48 to 89 and the friends scratch 64 to 91. The last two overlap, which works because
  // the name is no longer needed when friends_list runs.
  const uint32_t words = frame.locals();
  const auto& s = SlotAt(base, slot);
  const int32_t state = s.state;
  const Step t{ctx, base, slot, s.previous_state != state};
  switch (state) {
    case 0: break;
    case 1: signed_in(t); break;
    case 2:
      if (t.rule_e()) break;
      // A fallback: FindSaveOnDevice replaces it with 17 unless its own conditions turn the search
      // down, and then the slot waits in 3.
      t.s().requested_state = 3;
      slots::FindSaveOnDevice.Call(t.ctx, t.base, slot);
      break;
    case 3: case 5: case 15: case 28: waiting(t, state); break;
    case 4:
      if (t.rule_e()) break;
      // Set first so that RequestSaveCheck can replace it with 9 or 29 when it finds this slot for
      // the user.
      t.s().requested_state = 5;
      slots::RequestSaveCheck.Call(t.ctx, t.base, 0u, t.user());
      break;
    case 6:
      if (!t.rule_e()) t.s().requested_state = 29;
      break;
    case 7: case 8: selector_closed(t, state); break;
    case 9: case 10: check_device(t, state); break;
    case 11: case 12: device_query(t, state); break;
    case 13: {
      const uint32_t name = words + 48;
      // No save on the newly picked device leads to a save check, which can go on to write one. An
      // existing save leads through 14 to the wait in 15.
      if (slots::EnumerateSaveContent.Call(t.ctx, t.base, slot, t.s().device_id.get(), 0u, name, 42u) == 0)
        slots::RequestSaveCheck.Call(t.ctx, t.base, 0u, t.user());
      else
        t.next(14);
      break;
    }
    case 14:
      if (!t.rule_e()) t.next(15);
      break;
    case 16: case 17: choose_again(t, state); break;
    case 18: delete_old_save(t); break;
    case 19: read_save(t); break;
    case 20: case 23: read_profile(t, state); break;
    case 21: save_written(t); break;
    case 22: write_save(t); break;
    case 24:
      if (t.rule_e()) break;
      // Cleared before going idle; otherwise idle would ask for state 23 again.
      t.s().profile_changed_elsewhere = 0;
      t.s().requested_state = 30;
      break;
    case 25: recheck_device(t); break;
    case 26: profile_write_test(t); break;
    case 27:
      if (!t.rule_e()) t.s().requested_state = 28;
      break;
    case 29: settled(t, words, words + 40); break;
    case 30: idle(t, words); break;
    default: t.rule_e(); break;
  }

  auto& now = SlotAt(base, slot);
  if (now.stamp_a != 0 || now.stamp_b != 0) {
    const uint32_t time = slots::NetTimeCachedGet.Call(ctx, base);
    // A stamp of 0 means not running. The unsigned difference stays right when the clock wraps:
    // 0x10 - 0xFFFFFFF0 gives 0x20, an age of 32.
    if (now.stamp_a != 0 && time - now.stamp_a > kTimerSpan) now.stamp_a = 0;
    if (now.stamp_b != 0 && time - now.stamp_b > kTimerSpan) {
      now.stamp_b = 0;
      now.timer_toggle = now.timer_toggle == 0 ? 1 : 0;
    }
  }
  // Going from 9 to 11 leaves previous_state 9 and state 11, so the next frame is an entering one;
  // the frame after that finds 11 in both.
  now.previous_state = now.state.get();
  if (now.requested_state != -1) {
    const int32_t old = now.state;
    now.state = now.requested_state.get();
    // Asking for the current state again counts as a fresh entry: -1 differs from the state, so
    // the handler starts over.
    if (now.state == old) now.previous_state = -1;
  }
  now.requested_state = -1;
  if (now.id_kind == 0) {
    PlayersCallsUp().player_slot_session_wait.Call(ctx, base, slot + kSessionRecord);
    if (Load32(base, slot + kSessionState) == 2) PlayersCallsUp().player_slot_session_clear.Call(ctx, base, slot + kSessionRecord);
    friends_list(t, words + 64);
  }
}

// States 9, 10, 16 and 17 count as free because they themselves wait for the other slots; if they
// counted as busy, two slots waiting there would block each other for ever.
TB_GUEST_FUNCTION(PlayerSlotBusy) {
  switch (SlotAt(base, ctx.r3.u32).state.get()) {
    case -1: case 0: case 1: case 9: case 10: case 16: case 17: case 29: case 30: ctx.r3.u64 = 0; break;
    default: ctx.r3.u64 = 1; break;
  }
}

TB_GUEST_SIGNED_FUNCTION(AnyOtherSlotBusy, uint32_t self) {
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i) {
    const uint32_t slot = PlayerSlotEntry(base, i);
    if (slot == 0 || slot == self || SlotAt(base, slot).in_use == 0) continue;
    if (CallGuest(ctx, base, slots::PlayerSlotBusy, {slot}) != 0) {
      return 1;
    }
  }
  return 0;
}

// Acts on whichever slot the user has, and does nothing if there is none. Without option 2 the
// slot goes to the write path at 9, otherwise it settles.
TB_GUEST_SIGNED_FUNCTION(RequestSaveCheck, uint32_t, uint32_t user) {
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
  if (slot == 0) return;
  const Step t{ctx, base, slot, false};
  if (!t.option(2))
    t.next(9);
  else
    t.next_or_release(29);
  // Needed for the write path, because check_device settles a slot whose device_chosen is 0.
  t.s().device_chosen = 1;
}

// Looks for a save on the current device and remembers the device in found_device_id, or 0 if it
// holds none. State 17 then opens the selector, and selector_closed compares the new pick with
// this value.
TB_GUEST_SIGNED_FUNCTION(FindSaveOnDevice, uint32_t slot) {
  GuestFrame frame(ctx, 64);
  const Step t{ctx, base, slot, false};
  auto& s = t.s();
  const int32_t state = s.state;
  if (s.content_refused != 0 || s.id_kind != 0 || (state != 2 && state != 3 && state != 30)) return;
  s.found_device_id = s.device_id.get();
  const uint32_t name = frame.locals();
  if (slots::EnumerateSaveContent.Call(t.ctx, t.base, slot, t.s().device_id.get(), 0u, name, 42u) != 0)
    slots::BoundedNarrowCopy.Call(t.ctx, t.base, slot + static_cast<uint32_t>(offsetof(PlayerSlot, found_file_name)), name, 42);
  else
    t.s().found_device_id = 0;
  t.s().device_chosen = 1;
  t.next(17);
}
