// Privilege answers and presence context values of the local users.
#include "consolelib/user_services.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/user_presence.h"
#include "net_records/session_record.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "players/upper_calls.h"

namespace {

using namespace tb;

// Keeps a table of context values for each local user in step with the game and sends the changes
// as asynchronous system requests. UpdatePresence picks the values from the stage and net mode;
// they pass through LookupIdTable or SetPresenceMode to store_context, which only marks an entry
// as changed. FlushUserContexts turns marked entries into requests later, and has to be called
// repeatedly to drain them. ReadUserPrivileges stands apart and fills a slot's privilege answers.
constexpr uint32_t kSessionInterfaceOffset = 596;
constexpr uint32_t kVirtualSlot6 = 6 * 4;

// A changed value, or one forced, is marked to be sent.
void store_context(UserContextEntry& e, uint32_t value) {
  // An early return leaves dirty as it was, so a value still waiting to be sent keeps waiting.
  if (e.value == value && e.force == 0) return;
  e.value = value;
  e.dirty = 1;
  e.force = 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ReadUserPrivileges, uint32_t slot) {
  GuestFrame frame(ctx, 16);
  const uint32_t result = frame.locals();
  for (uint32_t i = 0; i < 10; ++i) {
    // A slot that is not online gets 0 for all ten privileges without the system being asked.
    uint8_t held = 0;
    if (slots::IsPlayerSlotOnline.Call(ctx, base, slot) != 0) {
      // Cleared before each query, so an answer left over from the previous privilege cannot be
      // read as this one's.
      Store32(base, result, 0);
      CallGuest(ctx, base, slots::__imp__XamUserCheckPrivilege,
                {static_cast<uint32_t>(SlotAt(base, slot).user_index.get()), kPrivilegeIds[i], result});
      held = Load32(base, result) != 0 ? 1 : 0;
    }
    SlotAt(base, slot).privileges[i] = held;
  }
}

TB_GUEST_SIGNED_FUNCTION(LookupIdTable, uint32_t user, uint32_t id, uint32_t value) {
  for (uint32_t k = 0; k < kContextIdCount; ++k) {
    if (ImageWord(base, kContextIds + 4 * k) != id) continue;
    // Only the four local users have entries.
    if (user < kLocalUserCount) store_context(ContextEntry(base, user, k), value);
    return;
  }
}

TB_GUEST_SIGNED_FUNCTION(SetPresenceMode, uint32_t slot, uint32_t mode) {
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  slots::LookupIdTable.Call(ctx, base, user, kPresenceModeContext, mode);
  // If the lookup already stored the mode in this entry, the value is equal and force is 0, so
  // this second store does nothing.
  if (user < kLocalUserCount) store_context(ContextEntry(base, user, kPresenceModeEntry), mode);
}

TB_GUEST_SIGNED_FUNCTION(UpdatePresence, uint32_t slot) {
  const uint32_t user = static_cast<uint32_t>(SlotAt(base, slot).user_index.get());
  // The front end is tested first, so an online lobby reports a front-end mode, not the
  // network-game one.
  if (slots::IsFrontEndStage.Call(ctx, base) != 0) {
    const uint32_t mode = slots::NetModeGet.Call(ctx, base) == kOnlineNetMode ? kPresenceOnlineFrontEnd
                                                                                        : kPresenceFrontEnd;
    slots::SetPresenceMode.Call(ctx, base, slot, mode);
    return;
  }
  if (slots::IsNetworkGame.Call(ctx, base) != 0) {
    slots::SetPresenceMode.Call(ctx, base, slot, kPresenceNetworkGame);
    const uint32_t object = Load32(base, kLobbyManagerInstance);
    const uint32_t iface = Load32(base, object + kSessionInterfaceOffset);
    // The interface's first word is its method table; the entry at byte 24 is called with the
    // interface itself as argument.
    const uint32_t answer = CallGuestAddress(ctx, base, Load32(base, Load32(base, iface) + kVirtualSlot6), {iface});
    const uint32_t title = slots::NetTitleWordGet.Call(ctx, base);
    PlayersCallsUp().session_option_apply_a.Call(ctx, base, title, user, answer & 0xFF);
    return;
  }
  slots::SetPresenceMode.Call(ctx, base, slot, kPresenceGame);
  const uint32_t stage = slots::CurrentStage.Call(ctx, base);
  slots::LookupIdTable.Call(ctx, base, user, kStageContext, slots::ClampContext20.Call(ctx, base, stage));
  const uint32_t difficulty = slots::CurrentDifficulty.Call(ctx, base);
  slots::LookupIdTable.Call(ctx, base, user, kDifficultyContext,
                            slots::ClampContext4.Call(ctx, base, difficulty));
}

// Out-of-range values fall to 0 instead of the nearest limit: 4 gives 0, not 3.
TB_GUEST_SIGNED_FUNCTION(ClampContext4, uint32_t value) { return value <= 3 ? value : 0; }
TB_GUEST_SIGNED_FUNCTION(ClampContext20, uint32_t value) { return value <= 19 ? value : 0; }

TB_GUEST_SIGNED_FUNCTION(FlushUserContexts) {
  GuestFrame frame(ctx, 32);
  const uint32_t block = frame.locals();
  for (uint32_t user = 0; user < kLocalUserCount; ++user) {
    for (uint32_t k = 0; k < kContextIdCount; ++k) {
      auto& e = ContextEntry(base, user, k);
      const uint32_t record = UserContextAddress(user, k) + offsetof(UserContextEntry, completion);
      // The completion record belongs to the running request, so the entry is reused only once its
      // first word is no longer pending.
      if (e.in_flight != 0 && Load32(base, record) != user_services::kPending) {
        e.in_flight = 0;
        rex::FillBytes(base, record, 0, 28);
      }
      // A value changed during a send sets dirty again and waits here until that send has
      // completed.
      if (e.in_flight == 0 && e.dirty != 0) {
        e.in_flight = 1;
        rex::FillBytes(base, record, 0, 28);
        rex::FillBytes(base, block, 0, 24);
        auto& request = View<SetContextRequest>(base, block);
        request.user = user;
        request.context_id = ImageWord(base, kContextIds + 4 * k);
        request.value = e.value;
        CallGuest(ctx, base, slots::__imp__XMsgStartIORequest,
                  {user_services::kContextService, user_services::kSetContextMessage, record, block, 24});
        ContextEntry(base, user, k).dirty = 0;
        // Ends this user's scan, so later entries wait for another call and lower indexes go
        // first.
        break;
      }
    }
  }
}
