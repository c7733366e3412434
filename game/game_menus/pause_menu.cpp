// The pause menu's step for the current player: opening from the pad, the
// results page's cursor and confirms, the option rows, the network-end
// wait, the blink timers and two statistic maxima.
#include "consolelib/user_services.h"
#include "game_setup/game_setup.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "game_menus/menu_hooks.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_objects.h"
#include "net_records/peer_slots.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "players/player_options.h"
#include "player_control/player_view.h"
#include "render_front/render_front.h"
#include "tb_pch/signed_words.h"
#include "render_text/timed_overlay.h"
#include "matchmaking/net_player_objects.h"
#include "net_session/leaving.h"

using namespace tb;

namespace {

// Runs the menu from fields in the current player's record, reached through PauseFields: open,
// row, cursor and sticks_centred. While the menu is closed, PauseMenuUpdate waits for an opening
// press. Once it is open, the results row moves the cursor and takes confirms, and
// PauseOptionsUpdate walks and runs the option rows as long as kGameStateChangeB is 0. That word
// also holds the results countdown, which the first player's step advances for everyone. When all
// players have confirmed, or the network wait has run out, the front-end stage 90 is set as next.
constexpr uint32_t kPressStart = 0x1000, kPressBack = 0x100000, kPressConfirm = 0x9000, kPressCancel = 0x4000;
// kPressClose joins the two opening masks 0x1000 and 0x100000, so either button that opens the
// menu also closes it.
constexpr uint32_t kPressClose = 0x101000, kPressSelect = 0x8000;
constexpr uint32_t kPauseSound = 159, kPauseSoundLine = 170;
constexpr int32_t kPauseFrontEndStage = 90;
constexpr uint32_t kNetEndWaitMs = 5000;
constexpr int32_t kBlinkFastPeriod = 20, kBlinkSlowPeriod = 120;
constexpr uint32_t kLobbyObjectOffset = 728, kLobbyElementObjectOffset = 1232, kLobbyReadySlot = 6;
// Ends the element walk even if the list never reaches its end.
constexpr uint32_t kListWalkLimit = 0x10000;
constexpr int32_t kResultsGoingOn = 2;  // the countdown holds input from here up
constexpr int32_t kQuitPageLayout = 27;  // the front end's network state after a quit


void pause_sound(PPCContext& ctx, uint8_t* base) {
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kPauseSound, static_cast<uint32_t>(0),
                              Load32(base, kEffectsBankWord), kPauseSourceName,
             kPauseSoundLine);
}

uint32_t current_index(PPCContext& ctx, uint8_t* base) { return slots::GetCurrentPlayerIndex.Call(ctx, base); }
// Without a pad the answer is negative; callers cast it back to signed to test for that.
uint32_t user_of(PPCContext& ctx, uint8_t* base, uint32_t player) {
  return static_cast<uint32_t>(slots::UserIndexForPlayer.Call(ctx, base, player));
}
bool pressed(PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, user, mask) != 0;
}
bool network_mode(PPCContext& ctx, uint8_t* base) {
  return slots::IsNetworkGame.Call(ctx, base) != 0 && static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) != 0;
}

// A virtual byte answer of an object embedded in a lobby record.
bool lobby_ready(PPCContext& ctx, uint8_t* base, uint32_t object) {
  // The object's first word is the address of its function table. Entry 6, at +24, is called with
  // the object itself, and only the low byte of the answer counts.
  const uint32_t table = Load32(base, object);
  return (CallGuestAddress(ctx, base, Load32(base, table + 4 * kLobbyReadySlot), {object}) & 0xFF) != 0;
}

void net_end_wait(PPCContext& ctx, uint8_t* base) {
  // Goes on only in a network mode whose session is no longer active.
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0 ||
      slots::NetSessionActiveGet.Call(ctx, base) != 0)
    return;
  // A start word of 0 means that the wait has not begun. It begins once the manager's object and
  // every listed element answer ready; one that does not leaves the word at 0, and the next step
  // asks again.
  if (Load32(base, kNetEndWaitStart) == 0) {
    const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base);
    if (manager == 0 || !lobby_ready(ctx, base, manager + kLobbyObjectOffset)) return;
    // The iterator takes the manager itself (its list starts at +20) and
    // answers each element in r3.
    GuestFrame frame(ctx, 16);
    const uint32_t it = frame.locals();
    Store32(base, it, 0);
    uint32_t element = slots::ListIterBegin.Call(ctx, base, it, manager);
    for (uint32_t n = 0; element != 0 && n < kListWalkLimit; ++n) {
      if (!lobby_ready(ctx, base, element + kLobbyElementObjectOffset)) return;
      element = slots::ListIterNext.Call(ctx, base, it);
    }
    Store32(base, kNetEndWaitStart, slots::NetTimeCachedGet.Call(ctx, base));
  } else if (slots::NetTimeCachedGet.Call(ctx, base) - Load32(base, kNetEndWaitStart) >= kNetEndWaitMs) {
    // The start is cleared before the stage is set, so a later wait begins afresh. The elapsed
    // time is an unsigned difference, which stays right when the clock wraps.
    Store32(base, kNetEndWaitStart, 0);
    slots::SetNextStage.Call(ctx, base, static_cast<uint32_t>(kPauseFrontEndStage));
  }
}

void toggle(uint8_t* base, uint32_t ticks_word, uint32_t flag_word, int32_t period) {
  const int32_t ticks = LoadS32(base, ticks_word) + LoadS32(base, kFrameTicks);
  // The rest is carried over, so the blink keeps its rhythm at uneven frame times: 19 + 3 ticks
  // with a period of 20 flip the flag and leave 2. A call flips at most once.
  if (ticks >= period) {
    Store32(base, ticks_word, static_cast<uint32_t>(ticks - period));
    Store32(base, flag_word, Load32(base, flag_word) == 0 ? 1 : 0);
  } else {
    Store32(base, ticks_word, static_cast<uint32_t>(ticks));
  }
}

// A replicated player object names a player by index; only a present
// player 0..3 counts, so a peer's bad index reads no record outside the
// table.
uint32_t present_record(const uint8_t* base, uint32_t index) {
  return index < kMaxLocalPlayers ? PlayerRecordAddress(base, index) : 0;
}

bool everyone_confirmed_on_network(PPCContext& ctx, uint8_t* base) {
  GuestFrame frame(ctx, sizeof(NetObjectQuery));
  const uint32_t query = frame.locals();
  for (uint32_t k = 0; k < sizeof(NetObjectQuery); k += 4) Store32(base, query + k, 0);
  auto& q = View<NetObjectQuery>(base, query);
  // The query carries its class word while it is in use and gets the base class word at the end.
  // The loop leaves by break rather than return, so that last store is always reached.
  q.class_word = kNetObjectQueryClass;
  slots::NetObjectQueryFirst.Call(ctx, base, query, 2u, 0u, kNetObjectTypePlayer);
  bool all = true;
  while (q.current != 0) {
    const uint32_t record = present_record(base, slots::NetPlayerSettingGet.Call(ctx, base,
                                                                                 static_cast<uint32_t>(q.current)));
    // An object whose index leads to no record does not hold the others up, and with no objects at
    // all the answer is true.
    if (record != 0 && PauseFields(base, record).cursor != kConfirmedCursor) {
      all = false;
      break;
    }
    slots::NetObjectQueryNext.Call(ctx, base, query);
  }
  q.class_word = kNetObjectQueryBaseClass;
  return all;
}

void confirm(PPCContext& ctx, uint8_t* base, PauseMenuFields& me, uint32_t count) {
  pause_sound(ctx, base);
  // The player's own cursor is marked before the count, so the last one to confirm completes the
  // set in this same step.
  me.cursor = kConfirmedCursor;
  bool all;
  if (network_mode(ctx, base)) {
    all = everyone_confirmed_on_network(ctx, base);
  } else {
    uint32_t ready = 0;
    for (uint32_t i = 0; i < count && i < kMaxLocalPlayers; ++i) {
      const uint32_t r = PlayerRecordAddress(base, i);
      if (r != 0 && PauseFields(base, r).cursor == kConfirmedCursor) ++ready;
    }
    // Every counted player must have confirmed: with count 3 and two cursors at kConfirmedCursor,
    // the menu waits.
    all = ready == count;
  }
  if (all) slots::SetNextStage.Call(ctx, base, static_cast<uint32_t>(kPauseFrontEndStage));
}

// Both 0 and -1 count as rest. This fits pad_test, which takes a push above 0 or below -1, so each
// stick value is either centred or a push.
bool centred(int32_t v) { return v == 0 || v == -1; }

// The option rows of the image: the first with the wanted field, else the
// table's start.
uint32_t row_address(uint32_t i) { return kPauseOptionRows + kPauseOptionRowSize * i; }
uint32_t row_count(const uint8_t* base) {
  const int32_t n = LoadS32(base, kPauseOptionRowCount);
  // The stored count is cut to the room of the table, so no walk over the rows runs past its end.
  return n <= 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(n), kPauseOptionRowRoom);
}
int32_t row_id(const uint8_t* base, uint32_t i) { return LoadS32(base, row_address(i)); }
// A row's first word is its id and its second is the page it belongs to.
int32_t row_page(const uint8_t* base, uint32_t i) { return LoadS32(base, row_address(i) + 4); }

uint32_t first_row_where(const uint8_t* base, uint32_t field, int32_t value) {
  const uint32_t n = row_count(base);
  for (uint32_t i = 0; i < n; ++i)
    if (LoadS32(base, row_address(i) + field) == value) return row_address(i);
  return kPauseOptionRows;
}

int32_t index_of_id(const uint8_t* base, int32_t id) {
  const uint32_t n = row_count(base);
  for (uint32_t i = 0; i < n; ++i)
    if (row_id(base, i) == id) return static_cast<int32_t>(i);
  return -1;
}

uint32_t neighbour_row(const uint8_t* base, int32_t id, int step) {
  const int32_t at = index_of_id(base, id);
  // An unknown id gives the first row of the table, so callers always get a row address they can
  // read.
  if (at < 0) return kPauseOptionRows;
  const int32_t n = static_cast<int32_t>(row_count(base)), page = row_page(base, static_cast<uint32_t>(at));
  for (int32_t k = 1; k <= n; ++k) {
    // The double remainder keeps the index in range for both directions: from row 0 of 5 with step
    // -1 it gives (-1 + 5) % 5 = 4. At k = n the walk is back at its start, so a row alone on its
    // page is its own neighbour.
    const int32_t i = ((at + step * k) % n + n) % n;
    if (row_page(base, static_cast<uint32_t>(i)) == page) return row_address(static_cast<uint32_t>(i));
  }
  return row_address(static_cast<uint32_t>(at));
}

bool pad_test(PPCContext& ctx, uint8_t* base, uint32_t player, const PadStickLerpSlot& stick, uint32_t mask,
              bool above) {
  const uint32_t user = user_of(ctx, base, player);
  if (static_cast<int32_t>(user) < 0) return false;
  // A button press counts at once, while a stick push also needs sticks_centred from the step
  // before. A stick held over therefore moves once and must return to rest before it moves again.
  if (pressed(ctx, base, user, mask)) return true;
  const int32_t v = stick.Call(ctx, base, user, -2, 1);
  const bool pushed = above ? v > 0 : v < -1;
  return pushed && PauseFields(base, CurrentPlayerAddress(base)).sticks_centred != 0;
}

void select_row(PPCContext& ctx, uint8_t* base, PauseMenuFields& me, uint32_t row) {
  (void)ctx;
  // The row argument is an address, and the field keeps the id stored there; PauseOptionsUpdate
  // looks the address up again from that id.
  me.row = LoadS32(base, row);
}

void open_page(PPCContext& ctx, uint8_t* base, PauseMenuFields& me, int32_t page) {
  select_row(ctx, base, me, slots::FindOptionRowByGroup.Call(ctx, base, static_cast<int32_t>(page)));
}

void toggle_bit(PPCContext& ctx, uint8_t* base, uint32_t player, const OptionBitGetSlot& get,
                const OptionBitSetSlot& set) {
  // Any value other than 0 counts as on and becomes 0.
  const uint32_t v = get.Call(ctx, base, player);
  set.Call(ctx, base, player, v == 0 ? 1u : 0u);
}

void quit(PPCContext& ctx, uint8_t* base, PauseMenuFields& me) {
  pause_sound(ctx, base);
  // The menu is shut before either way out, so the player does not come back to an open menu.
  me.open = 0;
  me.close_timer = 0;
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != 0) {
    TB_CALL(LobbyMessageSend);
    slots::SetFrontEndNetState.Call(ctx, base, static_cast<uint32_t>(kQuitPageLayout));
    slots::SetNextStage.Call(ctx, base, static_cast<uint32_t>(kPauseFrontEndStage));
  } else {
    TB_CALL(GameStateTransition);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PauseMenuUpdate) {
  const uint32_t player = current_index(ctx, base);
  const uint32_t count = slots::CountPlayers.Call(ctx, base);
  const uint32_t user = user_of(ctx, base, player);
  const bool has_pad = static_cast<int32_t>(user) >= 0;
  // Without a pad both axes stay 0, which counts as centred.
  int32_t a = 0, b = 0;
  if (has_pad) {
    a = static_cast<int32_t>(static_cast<uint32_t>(slots::PadStickLerpX.Call(ctx, base, user,
                                                                             static_cast<int32_t>(-2), 1)));
    b = static_cast<int32_t>(static_cast<uint32_t>(slots::PadStickLerpY.Call(ctx, base, user,
                                                                             static_cast<int32_t>(-2), 1)));
  }
  // An active overlay holds back the whole step, including the countdown and the network wait.
  if (slots::TimedOverlayActive.Call(ctx, base) != 0) return;
  net_end_wait(ctx, base);
  // The step runs per player, but the countdown and the blink timers are shared, so only the first
  // player's step advances them; otherwise they would run faster with more players.
  const bool first_player = slots::PlayerOrdinal.Call(ctx, base, static_cast<int32_t>(player)) == 0;
  if (first_player && LoadS32(base, life::kGameStateChangeB) >= kResultsGoingOn) {
    const int32_t left = LoadS32(base, life::kGameStateChangeB) - LoadS32(base, kFrameTicks);
    // The countdown stops at 1 and not at 0, because 0 stands for no results: 5 left and 8 ticks
    // passed gives 1, and from then on input is taken.
    Store32(base, life::kGameStateChangeB, static_cast<uint32_t>(left <= 0 ? 1 : left));
  }
  // With a single player just the network wait and the countdown above apply.
  if (count == 1) return;
  const uint32_t record = CurrentPlayerAddress(base);
  auto& me = PauseFields(base, record);
  // Outside the results, a set state word together with a zero answer from the check forces the
  // menu shut, and no closing delay is started.
  if (LoadS32(base, record + kPauseStateWord) != 0 && Load32(base, life::kGameStateChangeB) == 0 &&
      slots::PlayerWord480Check.Call(ctx, base, current_index(ctx, base)) == 0) {
    me.open = 0;
    me.close_timer = 0;
    return;
  }
  if (LoadS32(base, life::kGameStateChangeB) >= kResultsGoingOn) return;
  if (first_player) {
    toggle(base, kBlinkFastTicks, kBlinkFast, kBlinkFastPeriod);
    toggle(base, kBlinkSlowTicks, kBlinkSlow, kBlinkSlowPeriod);
  }
  auto& stats = View<PlayerStatsRecord>(base, Load32(base, kMissionStats));
  // Both statistics are maxima: they are replaced only by a larger value, whether the menu is open
  // or not.
  if (me.event_counter > stats.word_84) stats.word_84 = me.event_counter;
  const int32_t interval = static_cast<int32_t>(slots::GetFrameStamp.Call(ctx, base)) - me.life_stamp;
  if (interval > stats.word_76) stats.word_76 = interval;

  if (me.open == 0) {
    if (!has_pad) return;
    int32_t page;
    // The opening button chooses where the menu starts: kPressStart on the options and kPressBack
    // on the results.
    if (pressed(ctx, base, user, kPressStart)) {
      page = kOptionsFirstRow;
    } else if (pressed(ctx, base, user, kPressBack)) {
      page = kResultsRow;
    } else {
      return;
    }
    pause_sound(ctx, base);
    me.open = 1;
    me.cursor = 3;
    me.row = page;
    me.sticks_centred = 1;
    // The health and armour shown start from the values, bit for bit.
    auto& player = View<PlayerRecord>(base, record);
    player.shown_health = player.health;
    player.shown_armour = player.armour;
    // Leaves before any other input is read. The opening press is also in kPressClose, so going on
    // could close the menu again in the same step.
    return;
  }
  if (me.row == kResultsRow) {
    // The unsigned comparison also shuts out negative cursors. The cursor rises to 3 at most, so
    // the special values above it cannot be reached by moving.
    if (slots::PauseMenuInputIncrease.Call(ctx, base, player) != 0 &&
        static_cast<uint32_t>(me.cursor) <= 2) {
      pause_sound(ctx, base);
      me.cursor = me.cursor + 1;
    } else if (slots::PauseMenuInputDecrease.Call(ctx, base, player) != 0 &&
               CallGuest(ctx, base, slots::PlayerMenuStateCheck, {}) != 0) {
      pause_sound(ctx, base);
      // Tested only when no cursor move was taken, so a step either moves or confirms.
      me.cursor = me.cursor - 1;
    } else if (Load32(base, life::kGameStateChangeB) != 0 && has_pad) {
      const int32_t c = me.cursor;
      // Cursor 5, and cursor 6 with option_value 1, do not take the confirm buttons; the cancel
      // button confirms from any cursor.
      const bool held_row = c == 5 || (c == 6 && me.option_value == 1);
      if ((pressed(ctx, base, user, kPressConfirm) && !held_row) || pressed(ctx, base, user, kPressCancel))
        confirm(ctx, base, me, count);
    }
  }
  if (Load32(base, life::kGameStateChangeB) == 0) TB_CALL(PauseOptionsUpdate);
  // Stored after the input tests because they need the value of the previous step. Setting it
  // earlier would let a stick pushed in this step block itself.
  me.sticks_centred = centred(a) && centred(b) ? 1 : 0;
}

// The four row lookups answer the address of a row, not its id, and callers read the words at +0
// and +4 from it.
TB_GUEST_SIGNED_FUNCTION(FindOptionEntry, int32_t id) { return first_row_where(base, 0, id); }
TB_GUEST_SIGNED_FUNCTION(FindOptionRowByGroup, int32_t group) { return first_row_where(base, 4, group); }
TB_GUEST_SIGNED_FUNCTION(NextOptionRowInGroup, int32_t id) { return neighbour_row(base, id, 1); }
TB_GUEST_SIGNED_FUNCTION(PrevOptionRowInGroup, int32_t id) { return neighbour_row(base, id, -1); }

TB_GUEST_SIGNED_FUNCTION(PauseMenuInputPrev,
                         uint32_t player) { return pad_test(ctx, base, player, slots::PadStickLerpY, 0x0808, true); }
TB_GUEST_SIGNED_FUNCTION(PauseMenuInputNext,
                         uint32_t player) { return pad_test(ctx, base, player, slots::PadStickLerpY, 0x0404, false); }
TB_GUEST_SIGNED_FUNCTION(PauseMenuInputIncrease,
                         uint32_t player) { return pad_test(ctx, base, player, slots::PadStickLerpX, 0x0101, true); }
TB_GUEST_SIGNED_FUNCTION(PauseMenuInputDecrease,
                         uint32_t player) { return pad_test(ctx, base, player, slots::PadStickLerpX, 0x0202, false); }

TB_GUEST_SIGNED_FUNCTION(ClosePauseMenu) {
  auto& me = PauseFields(base, CurrentPlayerAddress(base));
  me.open = 0;
  // A normal close starts the timer at 60, while quitting or being forced shut sets it to 0.
  me.close_timer = 60;
  // Only the player who paused the game lets it run on; another player closing a menu leaves it
  // paused.
  if (current_index(ctx, base) == Load32(base, kPausingPlayer)) {
    Store32(base, kGamePausedWord, 0);
    slots::SetPauseWord.Call(ctx, base, 0u);
  }
}

TB_GUEST_FUNCTION(PlayerMenuStateCheck) {
  switch (PauseFields(base, CurrentPlayerAddress(base)).cursor) {
    // Tells whether the cursor may go down: 2 and 3 always may, 1 and 8 only while the state word
    // is set, and other values may not. The answer goes straight into r3.
    case 2: case 3: ctx.r3.u64 = 1; break;
    case 1: case 8: ctx.r3.u64 = Load32(base, life::kGameStateChangeB) != 0 ? 1 : 0; break;
    default: ctx.r3.u64 = 0; break;
  }
}

TB_GUEST_SIGNED_FUNCTION(GameTypeCheck, uint32_t v) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  // Type 1 passes only for v = 0. The other types up to 6 pass for any v, and larger ones fail.
  return type == 1 ? (v == 0 ? 1 : 0) : type <= 6 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PauseOptionsUpdate) {
  const uint32_t p = current_index(ctx, base);
  const uint32_t user = user_of(ctx, base, p);
  auto& me = PauseFields(base, CurrentPlayerAddress(base));
  // A move ends the step, so a button pressed together with it does not act on the row just
  // reached.
  if (slots::PauseMenuInputNext.Call(ctx, base, p) != 0) {
    pause_sound(ctx, base);
    select_row(ctx, base, me, slots::NextOptionRowInGroup.Call(ctx, base, static_cast<int32_t>(me.row)));
    return;
  }
  if (slots::PauseMenuInputPrev.Call(ctx, base, p) != 0) {
    pause_sound(ctx, base);
    select_row(ctx, base, me, slots::PrevOptionRowInGroup.Call(ctx, base, static_cast<int32_t>(me.row)));
    return;
  }
  if (static_cast<int32_t>(user) < 0) return;
  const uint32_t row = slots::FindOptionEntry.Call(ctx, base, static_cast<int32_t>(me.row));
  // Closing is tested before select and cancel, so it wins when they come together.
  if (pressed(ctx, base, user, kPressClose)) {
    TB_CALL(ClosePauseMenu);
    return;
  }
  if (pressed(ctx, base, user, kPressSelect)) {
    // The id is read from the row found, not from me.row: an id missing from the table acts as the
    // first row.
    switch (LoadS32(base, row)) {
      // This row leads to one of two pages by mode; cancel brings both back to row 5.
      case 5: open_page(ctx, base, me, network_mode(ctx, base) ? 5 : 4); break;
      case 8: TB_CALL(ClosePauseMenu); break;
      case 9: open_page(ctx, base, me, 6); break;
      case 10: open_page(ctx, base, me, 1); break;
      case 12:
        // The request is made only for a user whose sign-in state is not 0.
        if (CallGuest(ctx, base, slots::__imp__XamUserGetSigninState, {user}) != 0)
          CallGuest(ctx, base, slots::SystemUiRequestHook, {user});
        break;
      case 14: open_page(ctx, base, me, 2); break;
      case 15: open_page(ctx, base, me, 3); break;
      case 16: {
        const uint32_t layout = slots::GetPlayerControlLayout.Call(ctx, base, p);
        // Steps through the layouts 0..3 and from 3 back to 0.
        slots::SetPlayerControlLayout.Call(ctx, base, p, (layout + 1) % 4);
        break;
      }
      case 17: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit3, slots::SetPlayerOptionBit3); break;
      case 18: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit4, slots::SetPlayerOptionBit4); break;
      case 19: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit5, slots::SetPlayerOptionBit5); break;
      // Row 20 changes bit 7 and row 21 bit 6, so row and bit numbers do not rise together here.
      case 20: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit7, slots::SetPlayerOptionBit7); break;
      case 21: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit6, slots::SetPlayerOptionBit6); break;
      case 22: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit8, slots::SetPlayerOptionBit8); break;
      case 23: toggle_bit(ctx, base, p, slots::GetPlayerOptionBit9, slots::SetPlayerOptionBit9); break;
      case 24: case 26: quit(ctx, base, me); break;
      // Both of these rows return to page 0.
      case 25: case 27: open_page(ctx, base, me, 0); break;
      default: break;
    }
    return;
  }
  // Cancel does nothing while the state word is set; in the results the same button confirms
  // instead.
  if (Load32(base, life::kGameStateChangeB) != 0 || !pressed(ctx, base, user, kPressCancel)) return;
  int32_t back_to = -1;
  // The reverse of the open_page calls above: each page leads back to the row that opened it, for
  // example page 2 to row 14. A new page needs an entry in both switches, or cancel has no effect
  // on it.
  switch (LoadS32(base, row + 4)) {
    case 0: TB_CALL(ClosePauseMenu); return;
    case 1: back_to = 10; break;
    case 2: back_to = 14; break;
    case 3: back_to = 15; break;
    case 4: case 5: back_to = 5; break;
    case 6: back_to = 9; break;
    default: return;
  }
  me.row = back_to;
}
