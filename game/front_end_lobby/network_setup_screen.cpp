// The network match set-up (screen 29): while the session comes up only a
// waiting text and the way back; once it runs, the player cards, the set-up
// rows under the pointer and the way on to the lobby.
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/screen_controls.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_transport/net_state.h"
#include "net_transport/property_core.h"
#include "render_text/text_chain.h"
#include "net_session/leaving.h"

using namespace tb;
using namespace tb::mp;
using namespace tb::netfront;

namespace {

// Updates and draws the network match set-up. Once the session runs, an update tries its targets
// in a fixed order: the prompt to the lobby, the way back, the player cards, then the rows. The
// first target that takes the pointer or the button ends the update. The row found goes into
// kNetSetupRow, which the draw passes to the summary, so the row shown and the row a press acts on
// come from the same test.
constexpr uint32_t kLobbyScreen = 31, kCardScreen = 37;
constexpr uint32_t kLobbyButtons = 0xB000, kLeaveButtons = 0xE000;
constexpr int32_t kRows = 7, kSessionRow = 5, kModifierRow = 6, kRowStep = 20, kRowLimit = 115;
// Indexed by row. Rows 0, 2 and 5 act in place in row_action, so their 0 is a filler that is never
// requested; row 1 opens screen 20 and row 6 screen 43.
constexpr uint32_t kRowScreens[kRows] = {0, 20, 0, 19, 32, 0, 43};

uint32_t play_word(PPCContext& ctx, uint8_t* base) { return slots::NetMultiplayerFlagGet.Call(ctx, base); }
uint32_t net_mode(PPCContext& ctx, uint8_t* base) { return static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)); }

// An index outside the table gives 0 instead of a read past its end.
int32_t type_maximum(const uint8_t* base) {
  const int32_t t = LoadS32(base, kGameTypeIndex);
  return t >= 0 && t < kGameTypes ? View<GameTypeRow>(const_cast<uint8_t*>(base), fe::kGameTypeTable + 4 * t).maximum : 0;
}

// The session row exists only with play word 2 and the yes/no choice at 0. When it is absent, the
// modifier row below moves up one step.
bool row_present(PPCContext& ctx, uint8_t* base, int32_t r) {
  return r != kSessionRow || (play_word(ctx, base) == 2 && Load8(base, kYesNoChoice) == 0);
}
bool row_selectable(PPCContext& ctx, uint8_t* base, int32_t r) {
  switch (r) {
    // The count runs from the larger of the match count and the type's minimum up to the maximum.
    // If the maximum equals either, the row has nothing to step through.
    case 0: {
      const int32_t maximum = type_maximum(base);
      return maximum != MatchCount(ctx, base) &&
             maximum != static_cast<int32_t>(CallGuest(ctx, base, slots::GameTypeMinPlayers, {}));
    }
    case 4:
      return LoadS32(base, kGameTypeIndex) != 3;
    case kModifierRow:
      return slots::NetworkKindCheck.Call(ctx, base) == 0;
    default:
      return true;
  }
}

// The row under the pointer: each selectable row reaches down to its limit,
// a row that cannot be chosen keeps its place, an absent row takes none.
int32_t row_under_pointer(PPCContext& ctx, uint8_t* base) {
  int32_t offset = 0, last = -1;
  for (int32_t r = 0; r < kRows; ++r) {
    if (!row_present(ctx, base, r)) continue;
    if (!row_selectable(ctx, base, r)) {
      offset += kRowStep;
      continue;
    }
    last = r;
    // No upper edge is tested, so a pointer above the list, or on a row that cannot be chosen,
    // falls to the next selectable row. With a list base of 0, row 0 reaches to 115 and row 1 to
    // 135; if row 0 is closed, a pointer at 110 gives row 1.
    const int32_t limit = LoadS32(base, kNetSetupListBase) + offset + kRowLimit;
    if (CursorY(base) <= static_cast<float>(limit)) return r;
    offset += kRowStep;
  }
  // Below the list the last selectable row holds. Rows 1 to 3 can always be chosen, so the result
  // here is never -1.
  return last;
}

void row_action(PPCContext& ctx, uint8_t* base, int32_t r) {
  if (r == 0) {
    const int32_t count = LoadS32(base, kSetupPlayerCount), maximum = type_maximum(base);
    const int32_t minimum = static_cast<int32_t>(CallGuest(ctx, base, slots::GameTypeMinPlayers, {}));
    const int32_t match = MatchCount(ctx, base);
    // Steps up and wraps to the larger of match count and minimum. With maximum 4, minimum 2 and
    // match count 3, the count goes 3, 4, 3; with match count 1 it wraps from 4 to 2.
    Store32(base, kSetupPlayerCount, static_cast<uint32_t>(count < maximum ? count + 1 : match > minimum ? match : minimum));
  } else if (r == 2) {
    TB_CALL(NextSetupRow);
  } else if (r == kSessionRow) {
    Store8(base, kSessionOptionFlag, Load8(base, kSessionOptionFlag) != 0 ? 0 : 1);
    // The joined byte keeps the property on even when the option itself is switched off.
    const bool on = Load8(base, kSessionOptionFlag) != 0 || Load8(base, kSessionJoinedFlag) != 0;
    slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance) + kSessionFlagsProperty, on ? 1u : 0u);
  } else {
    Store32(base, kRequestedScreen, kRowScreens[r]);
  }
}

// Play word 1 goes back to screen 28 and 2 to screen 38; with another value no screen is
// requested.
void leave(PPCContext& ctx, uint8_t* base) {
  const uint32_t word = play_word(ctx, base);
  if (word == 1) screen::GoBack(base, 28);
  else if (word == 2) screen::GoBack(base, 38);
}

bool on_back_prompt(const uint8_t* base) { return screen::InBackRegion(base); }
bool on_second_prompt(const uint8_t* base) {
  const float y = CursorY(base);
  return CursorX(base) > ImageFloat(base, kPromptRegionLeft) && ImageFloat(base, kSecondPromptTop) < y &&
         y <= ImageFloat(base, kBackRegionTop);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen29Update) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  TB_CALL(PrepareNetworkMatchStart);
  // Cleared on each update because the branches below return early; otherwise a highlight from an
  // earlier frame would stay lit.
  Store32(base, kBackHighlight, 0);
  Store32(base, kPointerOnPrompt2, 0);
  Store32(base, kNetSetupRow, static_cast<uint32_t>(-1));
  screen::ModelSwitches(ctx, base, {0, 1, 5});
  if (play_word(ctx, base) != 0) TB_CALL(SyncMatchSetup);
  const uint32_t mode = net_mode(ctx, base);
  if (mode != kSessionMode) {
    bool back;
    if (on_back_prompt(base)) {
      Store32(base, kBackHighlight, 1);
      // On the prompt the select buttons count as well; elsewhere only the back button leaves.
      back = screen::Pressed(ctx, base, kSelectButtons);
    } else {
      back = screen::Pressed(ctx, base, kBackButton);
    }
    if (!back) return;
    // Sent only when the mode is not 0, and before the change of screen is requested.
    if (mode != 0) TB_CALL(LobbyMessageSend);
    leave(ctx, base);
    return;
  }
  if (on_second_prompt(base) || screen::Pressed(ctx, base, kFurtherButton)) {
    Store32(base, kPointerOnPrompt2, 1);
    if (screen::Pressed(ctx, base, kLobbyButtons)) Store32(base, kRequestedScreen, kLobbyScreen);
    return;
  }
  if (on_back_prompt(base) || screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kBackHighlight, 1);
    if (screen::Pressed(ctx, base, kLeaveButtons)) {
      TB_CALL(LobbyMessageSend);
      leave(ctx, base);
    }
    return;
  }
  // A non-zero scan ends the update even without a press, so the row stays at -1 while a card has
  // the pointer.
  if (slots::LobbyPlayerScan.Call(ctx, base) != 0) {
    if (screen::Pressed(ctx, base, kSelectButtons) && LoadS32(base, kPointerLobbyPlayer) >= 0) {
      Store32(base, kRequestedScreen, kCardScreen);
      PressSound(ctx, base);
    }
    return;
  }
  const int32_t row = row_under_pointer(ctx, base);
  Store32(base, kNetSetupRow, static_cast<uint32_t>(row));
  if (row >= 0 && screen::Pressed(ctx, base, kSelectButtons)) row_action(ctx, base, row);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen29Draw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPlayerCard);
  TB_CALL(DrawPromptThird);
  slots::DrawPromptSecond.Call(ctx, base, 1u);
  const uint32_t word = play_word(ctx, base);
  HelpText(ctx, base, 50, 96, Text(ctx, base, word == 1 ? 40248 : 40333), kOpaque);
  if (net_mode(ctx, base) == kSessionMode) slots::DrawMatchSetupSummary.Call(ctx, base,
                                                                             static_cast<int32_t>(Load32(base, kNetSetupRow)), 1u);
  else HelpText(ctx, base, 50, 115, Text(ctx, base, 40252), 0xFFFFFF90);
  if (Load8(base, kSessionJoinedFlag) != 0 && word == 2) {
    TextChain chain(ctx, base);
    chain.Create(Load32(base, menu::kFontA), Text(ctx, base, 40346));
    // The wrap width comes first in the note's three floats, so the position starts at +4.
    chain.Step(slots::TextSetPosition, {LoadF32(base, kNetSetupNote + 4), LoadF32(base, kNetSetupNote + 8)});
    chain.Step(slots::TextSetColour, {}, kDimmed);
    chain.Step(slots::TextSetDrawMode, {}, 0);
    chain.Step(slots::TextSetWrapWidth, {LoadF32(base, kNetSetupNote)});
  }
  // Drawn last so that the cursor lies over the rest of the screen.
  TB_CALL(DrawMenuCursor);
}
