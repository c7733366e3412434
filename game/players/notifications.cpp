// The per-frame poll of the system: the users' notices, the notification
// queue, one state of every slot, the sign-in check and the context values.
#include "consolelib/user_services.h"
#include "image_constants.h"
#include "players/local_players.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "game_setup/game_setup.h"
#include "net_records/peer_table.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "net_records/net_object_records.h"
#include "render_text/render_text.h"
#include "tb_pch/slot_named.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// Once a frame the poll shows waiting notices, empties the system's notification queue, updates
// the player slots in use and ends with the context flush. Queue entries become global state words
// or flag bytes in the slots. A sign-in change is merely noted in a mask, and the sign-in check
// runs after the queue is empty, so several such entries in one frame cost one check. The check
// compares each local user's state with the slots and network player objects and marks objects
// that no longer fit. All state lives in guest memory, and the scratch records share the poll's
// stack frame.
constexpr uint32_t kAllUsers = 15;
constexpr uint32_t kNotifyLinkState = 0x2000003, kNotifyLiveStatus = 0x2000001, kNotifyInvitation = 0x2000002;
constexpr uint32_t kNotifyFriendAdded = 0x4000002, kNotifyFriendRemoved = 0x4000003;
constexpr uint32_t kInvitationService = 252, kInvitationMessage = 0x58023;
constexpr uint32_t kLastNoticeText = 40352;

// offset is the place of the pending byte in a UserNotices record, and text is the id of the
// message shown for it.
struct NoticePair {
  uint32_t offset, text;
};
// The order in which a user's pending notices are shown.
constexpr NoticePair kNotices[] = {{4, 40347}, {6, 40348}, {2, 40350}, {0, 40349}, {8, 40351}};

// The unsigned compare also rejects a negative index: -1 becomes 0xFFFFFFFF, which is above 3, so
// the sign-in table is not read out of range. The stored words are used, so the answer is as fresh
// as the last sign-in check and the last link and live notices.
bool slot_user_online(const uint8_t* base, int32_t user) {
  return static_cast<uint32_t>(user) <= 3 &&
         static_cast<int32_t>(Load32(base, kUserSigninState + 4 * static_cast<uint32_t>(user))) == kSignedInOnline &&
         static_cast<int32_t>(Load32(base, kLinkState)) == 1 && Load32(base, kLiveConnectionStatus) == kLiveConnected;
}

// Calls f with the guest address of each slot that exists; empty entries are skipped.
template <typename F>
void each_slot(const uint8_t* base, F f) {
  for (uint32_t i = 0; i < kPlayerSlotCount; ++i)
    if (const uint32_t slot = PlayerSlotEntry(base, i)) f(slot);
}

// A local user's notices: five byte pairs, the first byte of each set while
// its notice waits, then the last notice's two bytes.
struct UserNotices {
  uint8_t pairs[10];
  uint8_t last_pending;  // +10
  uint8_t last_posted;   // +11
};
// Records are stepped by kUserNoticeSize, so a different struct size would shift the fields of
// every user after the first.
static_assert(sizeof(UserNotices) == kUserNoticeSize);

// Step 1: at most one notice ends a frame.
void show_notices(PPCContext& ctx, uint8_t* base) {
  for (uint32_t user = 0; user < kLocalUserCount; ++user) {
    const uint32_t record = kUserNotices + kUserNoticeSize * user;
    auto& notices = View<UserNotices>(base, record);
    bool over;
    // The five ordinary notices are looked at only while the last notice is not waiting; a set
    // last_pending holds them back for this user.
    if (notices.last_pending == 0) {
      const NoticePair* pending = nullptr;
      for (const auto& n : kNotices)
        if (Load8(base, record + n.offset) != 0) {
          pending = &n;
          break;
        }
      // A user with nothing waiting does not use up the frame; the next user gets a turn.
      if (!pending) continue;
      // The float argument travels in f1, apart from the integer words in the list, so it has to
      // be loaded before the call.
      ctx.f1.f64 = ImageFloat(base, kConstADC);
      over = CallGuest(ctx, base, slots::ShowUserNotice, {record + pending->offset, pending->text}) != 0;
    } else {
      // last_posted keeps the message from being posted again on each frame that it stays up.
      // While it is active, over stays false and the later users are still served; when it ends,
      // both bytes are cleared and the frame's turn is spent.
      if (notices.last_posted == 0) {
        slots::PostTimedMessage.Call(ctx, base, kLastNoticeText, static_cast<uint8_t>(0), 0u,
                                     ImageFloat(base, kImageThree));
        notices.last_posted = 1;
      }
      over = slots::TimedMessageActive.Call(ctx, base) == 0;
      if (over) {
        notices.last_pending = 0;
        notices.last_posted = 0;
      }
    }
    if (over) return;
  }
}

void storage_changed(PPCContext& ctx, uint8_t* base) {
  each_slot(base, [&](uint32_t slot) {
    auto& s = SlotAt(base, slot);
    if (s.keeps_profile == 0) return;
    s.storage_changed = 1;
    // A missing device is handled before a chosen one. If no save content is found the slot stays
    // marked missing, so the next storage notice searches again.
    if (s.device_missing != 0) {
      if (slots::FindSaveContent.Call(ctx, base, slot) != 0) {
        auto& t = SlotAt(base, slot);
        t.device_missing = 0;
        t.device_chosen = 1;
        // Byte 2 of the first record is user 0's notice with text 40350. The notices were already
        // shown this frame, so it comes up on a later poll.
        Store8(base, kUserNotices + 2, 1);
      }
    } else if (s.device_chosen != 0) {
      s.storage_recheck = 1;
    }
  });
}

void invitation(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t block) {
  rex::FillBytes(base, block, 0, 80);
  // A nonzero answer means the call failed and the block holds no usable invitation.
  if (CallGuest(ctx, base, slots::__imp__XMsgInProcessCall, {kInvitationService, kInvitationMessage, user, block}) != 0)
    return;
  const uint32_t title = slots::NetTitleWordGet.Call(ctx, base);
  // The ids are compared only if there is a title record whose word at +8 is set; otherwise the
  // invitation is passed on directly.
  if (title != 0 && Load32(base, title + 8) != 0 &&
      PlayersCallsUp().id8_compare.Call(ctx, base, title + 17, block + 20) != 0)
    return;  // already in that session
  slots::NotificationDataCopy.Call(ctx, base, block + 20, block + 64, block + 28, Load64(base, block));
}

// Runs until the queue reports nothing more. Returns nonzero if a sign-in change was among the
// entries. The block for invitations starts at +16, clear of the id and parameter words.
uint32_t drain_queue(PPCContext& ctx, uint8_t* base, uint32_t words) {
  const uint32_t id_word = words, parameter_word = words + 4, block = words + 16;
  uint32_t mask = 0;
  while (CallGuest(ctx, base, slots::__imp__XNotifyGetNext, {Load32(base, kNotifyListener), 0, id_word, parameter_word}) != 0) {
    const uint32_t id = Load32(base, id_word);
    const uint32_t parameter = Load32(base, parameter_word);
    switch (id) {
      case user_services::kNotifySystemUi: Store32(base, kSystemUiNotifyValue, parameter); break;
      case user_services::kNotifySigninChanged: mask = kAllUsers; break;
      case user_services::kNotifyStorageChanged: storage_changed(ctx, base); break;
      case user_services::kNotifyProfileChanged:
        each_slot(base, [&](uint32_t slot) {
          const auto user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
          // The parameter is a bit mask of users: 5 marks users 0 and 2. The test against 32 keeps
          // an index of -1 out of the shift.
          if (user < 32 && ((parameter >> user) & 1) != 0) SlotAt(base, slot).profile_changed_elsewhere = 1;
        });
        break;
      case kNotifyLiveStatus: Store32(base, kLiveConnectionStatus, parameter); break;
      case kNotifyInvitation: invitation(ctx, base, parameter, block); break;
      case kNotifyLinkState: Store32(base, kLinkState, parameter); break;
      case kNotifyFriendAdded:
      case kNotifyFriendRemoved:
        each_slot(base, [&](uint32_t slot) {
          auto& s = SlotAt(base, slot);
          // The online test sees link and live changes taken from the queue earlier in this same
          // loop.
          if (s.in_use != 0 && slot_user_online(base, s.user_index)) s.friends_refresh = 1;
        });
        break;
      default: break;
    }
  }
  return mask;
}

// The user's network player objects are told to send their identity again.
void refresh_player_objects(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t slot, uint32_t query) {
  rex::FillBytes(base, query, 0, 20);
  Store32(base, query, ImageWord(base, kNetObjectQueryClass));
  slots::NetObjectQueryFirst.Call(ctx, base, query, 2u, 0u, 2u);
  for (uint32_t object; (object = View<NetObjectQuery>(base, query).current) != 0; slots::NetObjectQueryNext.Call(ctx,
                                                                                                                  base, query)) {
    NetPlayer& player = View<NetPlayer>(base, object);
    if (player.user_gone != 0) continue;
    const bool same_user = player.user_word == user;
    const bool same_id = slot != 0 && player.user_id.get() == SlotAt(base, slot).online_id;
    // An object is marked when exactly one of the two matches: this user's object with another
    // online id, or this online id under another user. Both or neither leaves it alone. With no
    // slot, same_id is false, so any object of the user is marked.
    if (same_user != same_id) player.user_gone = 1;
  }
  Store32(base, query, ImageWord(base, kPlayerQueryDoneWord));
}

void signin_check(PPCContext& ctx, uint8_t* base, uint32_t query) {
  for (uint32_t user = 0; user < kLocalUserCount; ++user) {
    bool identity = false, online_identity = false;
    uint32_t who = user;
    const uint32_t state = CallGuest(ctx, base, slots::__imp__XamUserGetSigninState, {user});
    Store32(base, kUserSigninState + 4 * user, state);
    if (state == user_services::kSignedOut) {
      const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
      if (slot != 0 && SlotAt(base, slot).keeps_profile != 0) {
        // The object is looked up by the user index stored in the slot. Clearing the profile flag
        // below makes a sign-out count once, not on every later check.
        who = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
        identity = true;
        slots::SetPlayerSlotKeepsProfile.Call(ctx, base, slot, uint8_t{0});
      }
    } else if (state == user_services::kSignedInLocally) {
      identity = true;
      // A local sign-in counts as an identity event even when this call answers 0; an online one
      // counts only on a nonzero answer.
      online_identity = CallGuest(ctx, base, slots::UpdatePlayerIdentities, {user}) != 0;
    } else if (state == user_services::kSignedInOnline) {
      Store32(base, kLinkState, 1);
      if (CallGuest(ctx, base, slots::UpdatePlayerIdentities, {user}) != 0) identity = online_identity = true;
      if (const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user)))
        slots::ReadUserPrivileges.Call(ctx, base, slot);
    }
    if (identity) {
      if (const uint32_t object = PlayersCallsUp().net_object_find_by_user_word.Call(ctx, base, who)) {
        View<NetPlayer>(base, object).user_gone = 1;
        slots::SetFrontEndNoticeByte.Call(ctx, base, 1u);
      }
    }
    if (!online_identity) continue;
    const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
    if (slot != 0 && static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == kOnlineNetMode) {
      if (const uint32_t session = slots::NetSessionObjectGetAlias.Call(ctx, base)) {
        bool recheck = true;
        // The lobby cycle's active-state test sits above the players' layer.
        static const rex::GuestFunctionSlot& active_test = SlotNamed("NetStateActiveTest");
        // When the active test answers nonzero, the session's interface decides through its
        // routine table, entry +24, whether the recheck is wanted. In any other state the recheck
        // is due.
        if (CallGuest(ctx, base, active_test, {}) != 0) {
          const uint32_t iface = Load32(base, session + 728);
          recheck = CallGuestAddress(ctx, base, Load32(base, Load32(base, iface) + 24), {iface}) != 0;
        }
        if (recheck) SlotAt(base, slot).identity_check_due = 1;
      }
    }
    refresh_player_objects(ctx, base, user, slot, query);
  }
}

}  // namespace

// The sign-in check comes after the queue because the queue supplies its mask.
TB_GUEST_SIGNED_FUNCTION(PollSystemNotifications) {
  GuestFrame frame(ctx, 160);
  // The 160 bytes hold the id and parameter words at +0 and +4, the 80-byte invitation block at
  // +16 to +95 and the object query from +128.
  const uint32_t words = frame.locals();
  show_notices(ctx, base);
  uint32_t mask = drain_queue(ctx, base, words);
  each_slot(base, [&](uint32_t slot) {
    if (SlotAt(base, slot).in_use != 0) slots::UpdatePlayerSlots.Call(ctx, base, slot);
  });
  if (Load8(base, kForceSigninCheck) != 0) {
    Store8(base, kForceSigninCheck, 0);
    mask = kAllUsers;
  }
  // The mask is only tested for nonzero; the check goes through all local users whichever bits are
  // set.
  if (mask != 0) signin_check(ctx, base, words + 128);
  Store8(base, kFrameSystemFlag, 0);
  TB_CALL(FlushUserContexts);
}
