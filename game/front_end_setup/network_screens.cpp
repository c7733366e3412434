// The roads into a network game: the multiplayer menu (27), host or join
// (28), the match start of screen 29, the LAN join screen (30) with the
// network status messages, and the online screens 38 to 42 with their
// session searches.
#include "net_records/properties.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_controls.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "front_end_setup/screen_hooks.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "players/user_presence.h"
#include "net_records/peer_table.h"
#include "lobby_control/lobby_cycle.h"
#include "matchmaking/session_search.h"
#include "net_session/discovery.h"
#include "net_session/hosting.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "render_text/render_text.h"
#include "consolelib/user_services.h"
#include "render_text/text_bank.h"
#include "rex/logging.h"
#include "game_menus/player_table.h"
#include "net_session/leaving.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Updates the multiplayer, host or join, LAN and online menus, turning the pointer's height into a
// highlighted row and a press into a requested screen. The LAN and online searches are state
// machines held in guest words: 0 starts, 1 waits, 2 offers the results, 3 waits for the join and
// 4 is a join that ended without success. Each update does one step and returns, so nothing here
// blocks. A finished join goes through join_step to the lobby screen. Network events run apart
// from this: their flags become timed messages, one at a time.
constexpr uint32_t kJoinedMode = 4;
constexpr uint32_t kLobbyScreen = 31, kHostScreen = 29;
constexpr uint32_t kSessionReadyByte = 132;
constexpr uint32_t kHostingProperty = 488, kSearchProperty = 988;
constexpr uint32_t kSignInOptionBit = 2;
constexpr uint32_t kOtherStatusText = 40362;
constexpr uint16_t kStatusTexts[18] = {40359, 40365, 40361, 40364, 40364, 40363, 40354, 40357, 40356,
                                       40254, 40360, 40358, 40355, 40368, 40370, 40371, 40367, 40369};
constexpr int32_t kBandFirst = 115, kBandSecond = 135, kListRowStep = 20;

float cursor_y(const uint8_t* base) { return LoadF32(base, kFrontEndCursorY); }
float band(const uint8_t* base, uint32_t top_word, int32_t offset) {
  return static_cast<float>(LoadS32(base, top_word) + offset);
}
void request(uint8_t* base, uint32_t screen) { Store32(base, kRequestedScreen, screen); }
uint32_t net_mode(PPCContext& ctx, uint8_t* base) { return static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)); }


// The join is complete once the network mode is the joined one and the
// session object says it is ready.
bool joined(PPCContext& ctx, uint8_t* base) {
  if (net_mode(ctx, base) != kJoinedMode) return false;
  const uint32_t session = slots::NetSessionObjectGetAlias.Call(ctx, base);
  return session != 0 && Load8(base, session + kSessionReadyByte) != 0;
}

// The back controls of the search screens: the select buttons in the back
// region, the back button elsewhere; a press leaves any network mode.
bool search_back(PPCContext& ctx, uint8_t* base, uint32_t fallback) {
  // One mask serves both cases: in the back region only select leaves, elsewhere only the back
  // button. On a true answer the caller must return at once, since the screen is already being
  // left.
  uint32_t mask = kBackButton;
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    mask = kSelectButtons;
  }
  if (!screen::Pressed(ctx, base, mask)) return false;
  screen::GoBack(base, fallback);
  CallGuest(ctx, base, slots::LobbyMessageSend, {});
  return true;
}

// Session i of the search, joined through its entry's three records; the
// results asked for are ten, and an empty entry is never called through.
bool join_session(PPCContext& ctx, uint8_t* base, uint32_t st, uint32_t i) {
  if (i >= kSearchResultsAsked) return false;
  const uint32_t word = slots::SearchEntryDataWordGet.Call(ctx, base, st, i);
  if (word == 0) return false;
  const uint32_t c = slots::SearchEntryHostAddressGet.Call(ctx, base, st, i);
  const uint32_t b = slots::StatusEntryCallB.Call(ctx, base, st, i);
  const uint32_t a = slots::SearchEntrySessionIdGet.Call(ctx, base, st, i);
  slots::SessionJoinStart.Call(ctx, base, a, b, c, word, 0u);
  return true;
}

// The count is read as signed and held to 0..kSearchResultsAsked, so a negative count is an empty
// list and no caller walks past the entries join_session accepts.
uint32_t sessions_found(PPCContext& ctx, uint8_t* base, uint32_t st) {
  const int32_t n = static_cast<int32_t>(slots::SearchResultCountGet.Call(ctx, base, st));
  return n <= 0 ? 0 : n > static_cast<int32_t>(kSearchResultsAsked) ? kSearchResultsAsked : static_cast<uint32_t>(n);
}

// State 1 of both searches: the status record is done (0 or 2) and the
// results are counted.
bool search_done(PPCContext& ctx, uint8_t* base, uint32_t st) {
  // Any status but 0 or 2 means the search still runs. With lookup_running set a finished status
  // is not enough: at least one result must be counted, or state 1 goes on waiting.
  const auto& search = View<SessionSearchRecord>(base, st);
  const uint32_t status = search.state;
  if (status != 0 && status != 2) return false;
  return search.lookup_running == 0 || slots::SearchResultCountGet.Call(ctx, base, st) >= 1;
}

// Runs on each update in state 3. A mode that is neither the joined one nor 0 changes nothing, so
// the wait goes on; a mode back at 0 ends the attempt and puts the screen's own state word at 4.
void join_step(PPCContext& ctx, uint8_t* base, uint32_t state_word) {
  if (joined(ctx, base)) {
    slots::MatchStartPrepare.Call(ctx, base);
    request(base, kLobbyScreen);
  } else if (net_mode(ctx, base) == 0) {
    Store32(base, state_word, 4);
  }
}

// A guest object's virtual routine at `slot`, answering r3; none for an
// object without a table.
uint32_t virtual_call(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  // The table is the object's first word and slot is a byte offset into it, so 8 is its third
  // entry and 24 its seventh. Without a table r3 is cleared too, to agree with the returned 0.
  const uint32_t table = Load32(base, object);
  if (table == 0) {
    ctx.r3.u64 = 0;
    return 0;
  }
  return CallRoutine(ctx, base, Load32(base, table + slot), {object});
}

void search_common(PPCContext& ctx, uint8_t* base, uint32_t st) {
  slots::NetEventFlagsClearAll.Call(ctx, base);
  virtual_call(ctx, base, st, 8);
  slots::SessionFixedPropertySet.Call(ctx, base, st, slots::NetConfigGet.Call(ctx, base));
}

// Comes last in both search starts, when the contexts are already on the record. Without an online
// player no search starts and the state skips the wait, going straight to 2, where the results are
// counted.
void search_request(PPCContext& ctx, uint8_t* base, uint32_t st, uint32_t state_word) {
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  if (slot != 0) {
    slots::SearchStart.Call(ctx, base, st, static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index), 1u,
                            kSearchResultsAsked);
    Store32(base, state_word, 1);
  } else {
    Store32(base, state_word, 2);
  }
}

// A text as the log shows it: its characters up to the first 0, those
// outside ASCII as '?', at most 120 of them.
std::string log_text(PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t at = slots::TextById.Call(ctx, base, id);
  std::string out;
  for (uint32_t i = 0; at != 0 && i < 120; ++i) {
    const uint16_t c = Load16(base, at + 2 * i);
    if (c == 0) break;
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return out;
}

// A network event's text as a timed message, and in the log.
void post_status(PPCContext& ctx, uint8_t* base, uint32_t code) {
  const uint32_t id = slots::StatusTextId.Call(ctx, base, code);
  rex::GetLogger("net")->info("TBLINK the front end shows network event {}: text {} \"{}\"", code, id,
                              log_text(ctx, base, id));
  slots::PostTimedMessage.Call(ctx, base, id, static_cast<uint8_t>(0), 1u, ImageFloat(base, kConst30B4));
}

}  // namespace

// The pointer's height picks screen 15, screen 28 or a third row left to a guest routine. The back
// region is tested before the rows, so a press there cannot also choose one; the back button is
// read after them and works wherever the pointer is.
TB_GUEST_SIGNED_FUNCTION(MultiplayerMenuUpdate) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    Store32(base, kMultiplayerMenuHighlight, static_cast<uint32_t>(-1));
    if (screen::Pressed(ctx, base, kSelectButtons)) {
      screen::GoBack(base, 7);
      slots::LayoutMenuItems.Call(ctx, base, 2);
      Sound(ctx, base, kMenuSound, 12776);
    }
  } else {
    Store32(base, kBackHighlight, 0);
    const float y = cursor_y(base);
    if (y < band(base, kMultiplayerMenuTop, kBandFirst)) {
      Store32(base, kMultiplayerMenuHighlight, 1);
      if (screen::Pressed(ctx, base, kSelectButtons)) {
        Store32(base, kNetworkMultiplayerChosen, 0);
        slots::NetMultiplayerFlagSet.Call(ctx, base, 0u);
        request(base, 15);
      }
    } else if (y < band(base, kMultiplayerMenuTop, kBandSecond)) {
      Store32(base, kMultiplayerMenuHighlight, 2);
      if (screen::Pressed(ctx, base, kSelectButtons)) {
        slots::NetMultiplayerFlagSet.Call(ctx, base, 1u);
        Store32(base, kNetworkMultiplayerChosen, 1);
        request(base, 28);
      }
    } else {
      Store32(base, kMultiplayerMenuHighlight, 0);
      screen::Pressed(ctx, base, kSelectButtons);
      CallGuest(ctx, base, slots::tb_fix_mp_menu_branch, {});
    }
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 7);
    slots::LayoutMenuItems.Call(ctx, base, 2);
    Sound(ctx, base, kMenuSound, 12831);
  }
}

namespace {

// A host or join choice is taken on its press while no network game runs.
// One pressed while the last game still ends (its leave's grace) the port's
// hook keeps, and hands back once that game has ended, so the press is not
// lost.
bool choice_taken(PPCContext& ctx, uint8_t* base, uint32_t row) {
  // The hook is also called on updates without a press, so that it can hand back one it kept; row
  // 1 is host and row 2 is join. A press in mode 0 returns first, without the hook.
  const bool pressed = screen::Pressed(ctx, base, kSelectButtons);
  const uint32_t mode = net_mode(ctx, base);
  if (pressed && mode == 0) return true;
  return slots::NetChoiceHeldHook.Call(ctx, base, row, pressed ? 1u : 0u, mode) != 0;
}

}  // namespace

// Above the first band edge is host, everything below it is join. Both go through choice_taken, so
// a screen can be requested on an update with no new press. The back button is read last, after
// any request made by the rows.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen28Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kBackHighlight, 0);
  Store32(base, kStageGridCell, static_cast<uint32_t>(-1));
  screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    if (screen::Pressed(ctx, base, kSelectButtons)) {
      screen::GoBack(base, 27);
      Sound(ctx, base, kMenuSound, 13190);
    }
  } else if (cursor_y(base) < band(base, kHostJoinMenuTop, kBandFirst)) {
    Store8(base, kHostJoinHighlight, 1);
    if (choice_taken(ctx, base, 1)) {
      request(base, kHostScreen);
      Store8(base, kHostingChosen, 1);
    }
  } else {
    Store8(base, kHostJoinHighlight, 0);
    if (choice_taken(ctx, base, 2)) request(base, 30);
  }
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 27);
    Sound(ctx, base, kMenuSound, 13218);
  }
}

// Each call takes the match start one step further. Past the player count check it works only in
// network mode 0, so the set-up is not repeated once a network game runs.
TB_GUEST_SIGNED_FUNCTION(PrepareNetworkMatchStart) {
  if (LoadS32(base, kSetupPlayerCount) < 2) Store32(base, kSetupPlayerCount, 4);
  if (net_mode(ctx, base) != 0) return;
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(screen::MenuPad(base)));
  auto signed_out = [&] { return slots::TestPlayerOptionBit.Call(ctx, base, slot,
                                                                 static_cast<int32_t>(kSignInOptionBit)) != 0; };
  auto ui_showing = [&] { return slots::AnySlotFlagSet.Call(ctx, base) != 0; };
  switch (Load32(base, kMatchStartState)) {
    // With the option bit set, the sign-in screen is asked for on each call until ui_showing() is
    // true, and state 1 then waits for it. The wait ends when the bit clears or the screen closes.
    // With the bit clear, state 2 follows at once and the next call takes the default branch.
    case 0:
      if (!signed_out()) Store32(base, kMatchStartState, 2);
      else if (ui_showing()) Store32(base, kMatchStartState, 1);
      else CallGuest(ctx, base, slots::__imp__XamShowSigninUI, {4, 1});
      break;
    case 1:
      if (!signed_out() || !ui_showing()) Store32(base, kMatchStartState, 2);
      break;
    default:
      slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance) + kHostingProperty,
                                  static_cast<uint32_t>(1));
      slots::MatchStartPlayersSetup.Call(ctx, base, screen::MenuPad(base));
      slots::MatchStartPrepare.Call(ctx, base);
      break;
  }
}

// The highlight stays on a listed row, and a game that left the list before
// the press is not joined.
TB_GUEST_SIGNED_FUNCTION(LanJoinUpdate) {
  // A nonzero low byte means the refresh routine has taken this update; nothing below runs then,
  // not even the stick input.
  if ((CallGuest(ctx, base, slots::tb_lan_refresh_update, {}) & 0xFF) != 0) return;
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kBackHighlight, 0);
  if (Load32(base, kLanJoinState) != 4) Store32(base, kLanJoinDetail, 0);
  uint32_t mask = kBackButton;
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    mask = kSelectButtons;
  }
  if (screen::Pressed(ctx, base, mask)) {
    screen::GoBack(base, 28);
    CallGuest(ctx, base, slots::LobbyMessageSend, {});
    return;
  }
  switch (Load32(base, kLanJoinState)) {
    case 0:
      slots::FoundGamesClear.Call(ctx, base);
      slots::DiscoveryProbeSend.Call(ctx, base);
      Store32(base, kLanJoinState, 1);
      slots::NetEventFlagsClearAll.Call(ctx, base);
      break;
    case 1:
      // A discovery that has stopped is started again through state 0. Otherwise the list opens
      // once more than 2000 ms have passed; games found sooner wait until then.
      if (slots::DiscoveryActiveGet.Call(ctx, base) == 0) Store32(base, kLanJoinState, 0);
      else if (slots::DiscoveryElapsedMs.Call(ctx, base) > 2000) Store32(base, kLanJoinState, 2);
      break;
    case 2: {
      const int32_t found = static_cast<int32_t>(slots::FoundGamesCount.Call(ctx, base));
      const uint32_t n = found <= 0 ? 0 : found > static_cast<int32_t>(kLanListedGames) ? kLanListedGames : static_cast<uint32_t>(found);
      if (n > 0 && Load32(base, kBackHighlight) == 0) {
        const float y = cursor_y(base);
        // Starts at the last row, so a pointer below the whole list keeps it: with three games
        // that is row 2. The loop takes the first row whose bottom edge lies below the pointer,
        // which makes it row 0 for a pointer above the list.
        uint32_t row = n - 1;
        for (uint32_t i = 0; i < n; ++i) {
          const float top = static_cast<float>(static_cast<float>(kListRowStep * i) + LoadF32(base, kLanJoinListTop));
          if (static_cast<float>(top + ImageFloat(base, kLanRowBottom)) > y) {
            row = i;
            break;
          }
        }
        Store32(base, kLanJoinHighlight, row);
        if (screen::Pressed(ctx, base, kSelectButtons)) {
          const uint32_t e = slots::FoundGameEntry.Call(ctx, base, static_cast<int32_t>(row));
          if (e != 0) {
            // The entry's records at 8, 16 and 32 and its first word take the places of a, b, c
            // and word in join_session; the last argument is 1 here and 0 for the online searches.
            slots::SessionJoinStart.Call(ctx, base, e + 8, e + 16, e + 32, Load32(base, e), 1u);
            Store32(base, kLanJoinState, 3);
          }
        }
      } else {
        Store32(base, kLanJoinHighlight, static_cast<uint32_t>(-1));
        // Reached with no game listed, or with the pointer on back, which the test rules out. The
        // press heads for the host screen through the back words instead of a direct request.
        if (Load32(base, kPointerOnPrompt1) == 0 && Load32(base, kBackHighlight) == 0 &&
            screen::Pressed(ctx, base, kSelectButtons)) {
          Store32(base, kBackSteps, 2);
          Store32(base, kBackReplaceScreen, kHostScreen);
          Store32(base, kBackFallbackScreen, kHostScreen);
          Store8(base, kHostingChosen, 1);
        }
      }
      break;
    }
    case 3:
      join_step(ctx, base, kLanJoinState);
      break;
    case 4:
      if (screen::Pressed(ctx, base, kSelectButtons) && Load32(base, kBackHighlight) == 0) Store32(base, kLanJoinState, 0);
      break;
    default:
      break;
  }
}

// Codes 1 to 18 index the table from 0, so code 6 gives entry 5, text 40363. The subtraction is
// unsigned: code 0 wraps to a huge value and takes the fallback text, as 19 and above do.
TB_GUEST_SIGNED_FUNCTION(StatusTextId, uint32_t code) {
  return static_cast<uint32_t>(code - 1 <= 17 ? kStatusTexts[code - 1] : kOtherStatusText);
}

// Finds the lowest set flag of 0 to 13, with flag 6 giving way to any other: 6 and 9 set answer 9,
// and 6 is answered only when it stands alone. With no flag set the answer is 0, the same as for
// flag 0.
TB_GUEST_SIGNED_FUNCTION(FirstSelectableNetEntry) {
  uint32_t remembered = 0;
  for (uint32_t i = 0; i < 14; ++i) {
    if (slots::NetEventFlagGet.Call(ctx, base, i) == 0) continue;
    if (i != 6) {
      return i;
    }
    remembered = i;
  }
  return remembered;
}

// A pending flag 0 carries no message: it sets the notice byte but does not
// hold back the messages of the flags above it.
TB_GUEST_SIGNED_FUNCTION(PostNetworkStatusMessages) {
  // Becomes the lowest set flag above 0, or stays 0 if there is none. The loop only reads the
  // flags; the chosen one is cleared further down, when its message is taken up.
  uint32_t f = 0;
  for (uint32_t i = 0; i < kNetEventFlags; ++i) {
    if (slots::NetEventFlagGet.Call(ctx, base, i) == 0) continue;
    Store8(base, kNetStatusFlags, 1);
    if (i != 0) {
      f = i;
      break;
    }
  }
  // A nonzero code is the message in hand. The pending byte tells whether it still waits for
  // another timed message to end or has been posted. Once it is over the code returns to 0 and
  // this same call can take up flag f; until then that flag stays set for a later call.
  if (Load32(base, kStatusMessageCode) != 0) {
    const bool active = slots::TimedMessageActive.Call(ctx, base) != 0;
    if (Load8(base, kStatusMessagePending) != 0) {
      if (!active) {
        Store8(base, kStatusMessagePending, 0);
        post_status(ctx, base, Load32(base, kStatusMessageCode));
      }
    } else if (!active) {
      Store32(base, kStatusMessageCode, 0);
    }
    if (Load32(base, kStatusMessageCode) != 0) return;
  }
  if (f == 0) return;
  Store32(base, kStatusMessageCode, f);
  // Cleared as the code word takes the event over, so one event is not posted twice. If another
  // message is active, the pending byte leaves the posting to a later call.
  slots::NetEventFlagClear.Call(ctx, base, f);
  if (slots::TimedMessageActive.Call(ctx, base) != 0) {
    Store8(base, kStatusMessagePending, 1);
  } else {
    post_status(ctx, base, f);
    Store8(base, kStatusMessagePending, 0);
  }
}

// Row 2 is the default, so everything below the second band edge hosts. Row 0 asks for the quick
// search of screen 41 only in network mode 0, while the other two rows do not test the mode.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen38Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kBackHighlight, 0);
  Store32(base, kStageGridCell, static_cast<uint32_t>(-1));
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    if (screen::Pressed(ctx, base, kSelectButtons)) {
      screen::GoBack(base, 27);
      Sound(ctx, base, kMenuSound, 14850);
    }
  } else {
    const float y = cursor_y(base);
    uint32_t item = 2;
    if (y < band(base, kOnlineMenuTop, kBandFirst)) item = 0;
    else if (y < band(base, kOnlineMenuTop, kBandSecond)) item = 1;
    Store32(base, kOnlineMenuHighlight, item);
    if (screen::Pressed(ctx, base, kSelectButtons)) {
      if (item == 0) {
        if (net_mode(ctx, base) == 0) request(base, 41);
      } else if (item == 1) {
        request(base, 39);
      } else {
        request(base, kHostScreen);
        Store8(base, kHostingChosen, 1);
      }
    }
  }
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 27);
    Sound(ctx, base, kMenuSound, 14889);
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen39Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kPointerOnPrompt1, 0);
  Store32(base, kBackHighlight, 0);
  screen::ModelSwitches(ctx, base, {0, 1, 3, 5});
  for (uint32_t b : kSearchRowHighlights) Store8(base, b, 0);
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    if (screen::Pressed(ctx, base, kSelectButtons)) screen::GoBack(base, 38);
    return;
  }
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 38);
    return;
  }
  const float y = cursor_y(base);
  // Without the type row its band falls to row 3: a pointer 160 below the top gives row 2 as a
  // rule, but row 3 when the index is 3. From 215 down it is row 5, which starts the search.
  const bool type_row = Load32(base, kGameTypeIndex) != 3;
  uint32_t row = 5;
  if (y < band(base, kSearchSetupTop, 135)) row = 0;
  else if (y < band(base, kSearchSetupTop, 155)) row = 1;
  else if (type_row && y < band(base, kSearchSetupTop, 175)) row = 2;
  else if (y < band(base, kSearchSetupTop, 195)) row = 3;
  else if (y < band(base, kSearchSetupTop, 215)) row = 4;
  Store8(base, kSearchRowHighlights[row], 1);
  if (!screen::Pressed(ctx, base, kSelectButtons)) return;
  switch (row) {
    case 0: request(base, 19); break;
    case 1: request(base, 20); break;
    case 2: request(base, 32); break;
    case 3: Store8(base, kSearchOptionByte, Load8(base, kSearchOptionByte) == 0 ? 1 : 0); break;
    case 4: request(base, 43); break;
    default:
      if (net_mode(ctx, base) == 0) request(base, 40);
      break;
  }
}

// The back check comes before the states, so the screen can be left in each of them. State 0
// stores nothing here: StartSessionSearch itself moves the word on to 1 or 2.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen40Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kPointerOnPrompt1, 0);
  Store32(base, kBackHighlight, 0);
  const uint32_t st = slots::NetStatusBlockAddr.Call(ctx, base);
  if (search_back(ctx, base, 39)) return;
  switch (Load32(base, kSessionSearchState)) {
    case 0:
      slots::StartSessionSearch.Call(ctx, base);
      break;
    case 1:
      if (search_done(ctx, base, st)) Store32(base, kSessionSearchState, 2);
      break;
    case 2: {
      const uint32_t n = sessions_found(ctx, base, st);
      if (n == 0) {
        if (screen::Pressed(ctx, base, kSelectButtons)) {
          const int32_t caption_row = LoadS32(base, kMenuPointerRow);
          if (caption_row == 0) {
            request(base, kHostScreen);
            Store8(base, kHostingChosen, 1);
          } else if (caption_row == 1) {
            Store32(base, kSessionSearchState, 0);
          }
        }
        break;
      }
      const float y = cursor_y(base);
      for (uint32_t i = 0; i < n; ++i) {
        // Rows that end at or above the pointer are passed over. With a top of 100 and the pointer
        // at 240, row 0 ends at 215 and row 1 at 235, so row 2 is taken. Below the last row the
        // highlight keeps its old value and a press joins nothing.
        if (static_cast<float>(LoadS32(base, kSearchResultTop) + kBandFirst + kListRowStep * static_cast<int32_t>(i)) <= y)
          continue;
        Store32(base, kSearchResultHighlight, i);
        if (screen::Pressed(ctx, base, kSelectButtons) && join_session(ctx, base, st, i)) Store32(base, kSessionSearchState, 3);
        break;
      }
      break;
    }
    case 3:
      join_step(ctx, base, kSessionSearchState);
      break;
    case 4:
      if (screen::Pressed(ctx, base, kSelectButtons)) screen::GoBack(base, 39);
      break;
    default:
      break;
  }
}

// The states are those of screen 40, but state 2 joins entry 0 without a press. If join_session
// refuses, the state stays 2 and the next update tries again; the captions answer a press only
// when the list is empty.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen41Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kPointerOnPrompt1, 0);
  Store32(base, kBackHighlight, 0);
  const uint32_t st = slots::NetStatusBlockAddr.Call(ctx, base);
  if (search_back(ctx, base, 39)) return;
  switch (Load32(base, kQuickSearchState)) {
    case 0:
      slots::StartQuickSearch.Call(ctx, base);
      break;
    case 1:
      if (search_done(ctx, base, st)) Store32(base, kQuickSearchState, 2);
      break;
    case 2:
      if (sessions_found(ctx, base, st) >= 1) {
        if (join_session(ctx, base, st, 0)) Store32(base, kQuickSearchState, 3);
      } else if (screen::Pressed(ctx, base, kSelectButtons)) {
        const int32_t caption_row = LoadS32(base, kMenuPointerRow);
        if (caption_row == 1) Store32(base, kQuickSearchState, 0);
        else if (caption_row == 0) request(base, kHostScreen);
      }
      break;
    case 3:
      join_step(ctx, base, kQuickSearchState);
      break;
    case 4:
      if (screen::Pressed(ctx, base, kSelectButtons) && LoadS32(base, kMenuPointerRow) == 0) Store32(base, kQuickSearchState, 0);
      break;
    default:
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen42Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  Store32(base, kPointerOnPrompt1, 0);
  Store32(base, kBackHighlight, 0);
  slots::NetStatusBlockAddr.Call(ctx, base);
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
    if (screen::Pressed(ctx, base, kSelectButtons)) screen::GoBack(base, 38);
    return;
  }
  if (screen::Pressed(ctx, base, kBackButton)) {
    screen::GoBack(base, 38);
    return;
  }
  // At or above the band edge the choice is 1, below it 0. The byte follows the pointer on each
  // update, but the property changes only on a press in network mode 0.
  const uint32_t first = cursor_y(base) > band(base, kYesNoTop, kBandFirst) ? 0 : 1;
  Store8(base, kYesNoChoice, first);
  if (screen::Pressed(ctx, base, kSelectButtons) && net_mode(ctx, base) == 0) {
    slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance) + kSearchProperty, first);
    request(base, 38);
  }
}

TB_GUEST_SIGNED_FUNCTION(StartSessionSearch) {
  const uint32_t st = slots::NetStatusBlockAddr.Call(ctx, base);
  search_common(ctx, base, st);
  const uint32_t option = Load8(base, kSearchOptionByte);
  slots::SessionContextSetA.Call(ctx, base, st, static_cast<uint8_t>(option));
  slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance) + kSearchProperty, option);
  // Each skip byte guards one context: zero applies the set-up value, nonzero leaves that context
  // out.
  if (Load8(base, kSearchSkipB) == 0)
    slots::SessionContextApplyB.Call(ctx, base, st, Load32(base, kSearchSetupWord));
  if (Load8(base, kSearchSkipA) == 0)
    slots::SessionContextApplyA.Call(ctx, base, st, Load32(base, kGameTypeIndex));
  if (Load8(base, kSearchSkipC) == 0)
    slots::SessionContextApplyC.Call(ctx, base, st, static_cast<uint32_t>(slots::GetModeIndex.Call(ctx, base)));
  search_request(ctx, base, st, kSessionSearchState);
}

TB_GUEST_SIGNED_FUNCTION(StartQuickSearch) {
  const uint32_t st = slots::NetStatusBlockAddr.Call(ctx, base);
  search_common(ctx, base, st);
  // The property's routine at offset 24 supplies the option here in place of the search option
  // byte; screen 42 and StartSessionSearch write that same property.
  const uint32_t v = virtual_call(ctx, base, Load32(base, kLobbyManagerInstance) + kSearchProperty, 24);
  slots::SessionContextSetA.Call(ctx, base, st, static_cast<uint8_t>(v));
  search_request(ctx, base, st, kQuickSearchState);
}
