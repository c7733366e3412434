// The multiplayer menu's enter and draw (screen 27) and the set-up hub
// (screen 15): local players joining and leaving, the eight items, the split
// picker, and the match start with its random stage and mode entry.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "players/player_slots.h"
#include "core_random/core_random.h"
#include "net_transport/net_state.h"
#include "render_text/render_text.h"
#include "game_menus/player_table.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;

namespace {

// Prepares a multiplayer match from the hub screen, whose update joins and drops local players,
// finds what the pointer is on, and turns one press into a step back, a match start or an item's
// screen. Entering the multiplayer menu resets the set-up to its defaults, while entering the hub
// keeps earlier choices and repairs a stage that is not available. The update runs in a fixed
// order: players first, then hover, then the split picker, which may take the hover away from the
// lower items, and the press last. Drawing reads the words these steps leave behind.
constexpr uint32_t kMenuMusic = 23;
// Byte positions within kModifierSelection that the reset clears; bytes at other positions keep
// their values.
constexpr uint32_t kMultiplayerModifiers[] = {11, 12, 15, 23, 24};
constexpr int32_t kHubLabelX = 57, kHubValueX = 160, kRowStep = 20;
// Item 7 has no fixed label: its text is built from the number of selected modifiers, so its 0 is
// not looked up.
constexpr uint32_t kItemLabels[kSetupItems] = {40014, 40015, 40016, 40017, 40018, 40019, 40222, 0};
// Item 2 opens no screen. The update handles it before using this table, by moving to the next
// match limit row in place, so the -1 is not requested as a screen.
constexpr int32_t kItemScreens[kSetupItems] = {20, 19, -1, 32, 16, 17, 18, 43};
// The order matters if more than one hover word is set: the first one found here is opened, and
// item 4 comes before item 3.
constexpr uint32_t kHoverOrder[kSetupItems] = {0, 1, 2, 4, 3, 5, 6, 7};
constexpr uint32_t kSplitBitA = 16, kSplitBitB = 15;
// Counted in two-byte text units, so the buffer in the draw takes 60 bytes. The buffer and the
// limit given to the formatter both come from this number.
constexpr uint32_t kModifierCountUnits = 30;
constexpr float kFirstPromptTop = 51.0f;  // DrawPromptFirst's band
constexpr float kViewWidth = 440.0f;

// The first item is one step below the list top: item 0 is at top + 20 and item 7 at top + 160.
int32_t item_y(const uint8_t* base, uint32_t k) {
  return LoadS32(base, kSetupListTop) + kRowStep * static_cast<int32_t>(k + 1);
}

// Item 0 is open without asking for an enable word, which also gives the hover search an item it
// can fall back on.
bool item_enabled(const uint8_t* base, uint32_t k) { return k == 0 || Load32(base, ItemEnableWord(k)) != 0; }

bool enough_players(PPCContext& ctx, uint8_t* base) {
  return slots::EnoughPlayersForGameType.Call(ctx, base) != 0;
}

// Run on entering the hub, so a choice left over from another screen cannot trigger a step back or
// a match start in the first update.
void clear_menu_words(uint8_t* base) {
  for (uint32_t w : {kMenuAltChosen, kMenuConfirmed, kMenuBackChosen, kPointerOnPrompt1, kPointerOnPrompt2,
                     kBackHighlight})
    Store32(base, w, 0);
}

void clear_hover(uint8_t* base) {
  for (uint32_t k = 0; k < kSetupItems; ++k) Store32(base, kSetupItemHover + 4 * k, 0);
}

// x := 2b + (a AND 1) from two draws, as an unsigned word.
uint32_t random_pair(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = slots::RandomInt.Call(ctx, base);
  const uint32_t b = slots::RandomInt.Call(ctx, base);
  return 2 * b + (a & 1);
}

bool entry_available(PPCContext& ctx, uint8_t* base, uint32_t e) {
  return slots::ModeEntryAvailable.Call(ctx, base, e) != 0;
}

// The random entry among 2..15: a bounded number of draws, then the first
// available entry; with none available the current entry stays.
void draw_mode_entry(PPCContext& ctx, uint8_t* base) {
  for (uint32_t n = 0; n < kModeDrawLimit; ++n) {
    const uint32_t e = random_pair(ctx, base) % 14 + 2;
    if (entry_available(ctx, base, e)) {
      slots::SetModeIndex.Call(ctx, base, e);
      return;
    }
  }
  for (uint32_t e = 2; e < static_cast<uint32_t>(kModeEntries); ++e)
    if (entry_available(ctx, base, e)) {
      slots::SetModeIndex.Call(ctx, base, e);
      return;
    }
}

void match_start(PPCContext& ctx, uint8_t* base) {
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  // The random row is 1 to 14, leaving out row 0, which stands for the random choice itself: 27 %
  // 14 + 1 is 14. It is stored first because the stage lookup below reads it back.
  if ((flags & kRandomStageBit) != 0) Store32(base, fe::kMultiplayerStage, random_pair(ctx, base) % 14 + 1);
  const int32_t row = LoadS32(base, fe::kMultiplayerStage);
  // A row past the table names no stage.
  const int32_t stage = row >= 0 && row <= kLastStageRow ? StageChoiceRow(base, row).stage.get() : -1;
  Store32(base, kStartStageNumber, static_cast<uint32_t>(stage));
  if ((flags & kRandomEntryBit) != 0) draw_mode_entry(ctx, base);
  Store32(base, kSelectedStageRow, static_cast<uint32_t>(-1));
  Store32(base, fe::kGameStartFlag, 1);
  Store32(base, kJumpScreen, static_cast<uint32_t>(fe::kMissionRunScreen));
}

// Start joins a pad that has no user, and the pad's back button drops one. The buttons are read as
// held, so the test for -1 keeps a held button from joining or dropping the same player again.
void local_players(PPCContext& ctx, uint8_t* base) {
  const int32_t menu_player = LoadS32(base, kMenuPlayerIndex);
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t word = PlayerWord(kUserPlayerIndex, p);
    if (slots::PadButtonsHeld.Call(ctx, base, p, kStartButton) != 0 && LoadS32(base, word) == -1)
      slots::AssignUserToPlayer.Call(ctx, base, p);
    // The player who controls the menu is left out, since that player's back button leaves the hub
    // instead.
    if (static_cast<int32_t>(p) != menu_player && slots::PadButtonsHeld.Call(ctx, base, p, kPadBackButton) != 0 &&
        LoadS32(base, word) != -1) {
      Store32(base, word, static_cast<uint32_t>(-1));
      slots::CompactUserAssignment.Call(ctx, base);
    }
    // The count is taken again for each pad after its join or drop, and passed on only when it
    // differs from the match's count.
    const uint32_t n = slots::AssignedUserCount.Call(ctx, base);
    if (static_cast<int32_t>(n) != MatchCount(ctx, base)) slots::SetFrontEndPlayerCount.Call(ctx, base,
                                                                                             static_cast<int32_t>(n));
  }
}

// The back region is tested first, then the start prompt, then the items, and the first match ends
// the search, so just one highlight is set.
void hub_hover(PPCContext& ctx, uint8_t* base) {
  for (uint32_t w : {kPointerOnPrompt1, kPointerOnPrompt2, kBackHighlight}) Store32(base, w, 0);
  clear_hover(base);
  const float x = CursorX(base), y = CursorY(base);
  const bool right = x > ImageFloat(base, kPromptRegionLeft);
  if (right && y > ImageFloat(base, kBackRegionTop)) {
    Store32(base, kBackHighlight, 1);
    return;
  }
  // With too few players the start prompt does not react, and a pointer there falls through to the
  // item rows.
  if (enough_players(ctx, base) && right && y <= StartPromptBottom(base)) {
    Store32(base, kPointerOnPrompt1, 1);
    return;
  }
  // An enabled item covers its row and every disabled row below it.
  const int32_t py = menu::Truncate(y);
  uint32_t hovered = 0;
  // With a list top of 100, item 4 starts at 200 and item 3 at 180. At y = 205 the answer is item
  // 4, or item 3 when item 4 is closed.
  for (uint32_t k = kSetupItems - 1; k >= 1; --k)
    if (py >= item_y(base, k) && item_enabled(base, k)) {
      hovered = k;
      break;
    }
  Store32(base, kSetupItemHover + 4 * hovered, 1);
}

// Must run after hub_hover, since it reads the highlights set there and may take the hover from
// items 4 to 7.
void split_picker(PPCContext& ctx, uint8_t* base) {
  // Reset on each call, so the early returns below leave no layout highlighted.
  Store32(base, kViewLayoutHighlight, static_cast<uint32_t>(-1));
  if (Load32(base, kBackHighlight) != 0 || Load32(base, kPointerOnPrompt1) != 0) return;
  if (LoadS32(base, kPointerLobbyPlayer) != -1 || MatchCount(ctx, base) != 2) return;
  // Of the four layouts, 1 and 2 are offered, the same two values the pointer can choose below.
  const uint8_t shown[4] = {0, 1, 1, 0};
  for (uint32_t i = 0; i < 4; ++i) Store8(base, kViewLayoutAvailable + i, shown[i]);
  // The picker's choices take the pointer from the top of their highlight
  // box, split between the two icons it draws.
  const float top = UnplacedFloatOr(base, kSplitPickerTop, ImageFloat(base, kViewBoxTop), "kSplitPickerTop",
                                    "the split-screen picker takes the pointer from its highlight box's top");
  // The fallback is the middle of the gap between the icons: with a width of 40 and a step of 60,
  // the gap runs from 40 to 60 and the split is at 50.
  const float half =
      UnplacedFloatOr(base, kSplitPickerHalf, (ImageFloat(base, kViewIconWidth) + ImageFloat(base, kViewIconStep)) / 2,
                      "kSplitPickerHalf", "the split-screen picker's choices part between its two icons");
  if (!(CursorY(base) > top)) return;
  const uint32_t choice = CursorX(base) > LoadF32(base, kSplitPickerX) + half ? 2 : 1;
  Store32(base, kViewLayoutHighlight, choice);
  // Without this, the press that picks a layout would also open the screen of the item lying under
  // the pointer.
  for (uint32_t k = 4; k < kSetupItems; ++k) Store32(base, kSetupItemHover + 4 * k, 0);
  if (!screen::Pressed(ctx, base, kSelectButtons)) return;
  const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  // The two option bits exclude each other, so one is cleared as the other is set: choice 1 clears
  // 15 and sets 16, and choice 2 does the reverse.
  const uint32_t off = choice == 1 ? kSplitBitB : kSplitBitA, on = choice == 1 ? kSplitBitA : kSplitBitB;
  slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(off), static_cast<uint32_t>(0));
  slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(on), static_cast<uint32_t>(1));
}

// None and one have fixed texts. From two on the text is formatted into the caller's buffer and
// that address is returned, so the buffer must live until the label has been drawn.
uint32_t modifier_count_text(PPCContext& ctx, uint8_t* base, uint32_t buffer) {
  const uint32_t n = slots::CountSelectedModifierFlags.Call(ctx, base);
  if (n == 0) return Text(ctx, base, 40323);
  if (n == 1) return Text(ctx, base, 40342);
  CallGuest(ctx, base, slots::FormatText, {buffer, kModifierCountUnits, Text(ctx, base, 40341), n});
  return buffer;
}

uint32_t entry_name(PPCContext& ctx, uint8_t* base, uint32_t entry) { return Text(ctx, base, Load16(base, entry)); }

// The values beside items 0..3: game type, stage, match limit, mode entry.
uint32_t item_value(PPCContext& ctx, uint8_t* base, uint32_t k) {
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  switch (k) {
    case 0: {
      const int32_t t = LoadS32(base, kGameTypeIndex);
      return GameTypeName(ctx, base, t);
    }
    case 1: {
      // While the random bit is set the hub shows row 0's name, and the stored stage stays
      // untouched behind it.
      const int32_t r = (flags & kRandomStageBit) != 0 ? 0 : LoadS32(base, fe::kMultiplayerStage);
      return StageChoiceName(ctx, base, r, false);
    }
    case 2:
      // This can be 0 for a row without a name, which the draw then leaves out.
      return MatchLimitName(ctx, base);
    default:
      return entry_name(ctx, base,
                        (flags & kRandomEntryBit) != 0 ? slots::ModeEntry.Call(ctx, base, 0u)
                                                       : slots::CurrentModeEntry.Call(ctx, base));
  }
}

void start_warning(PPCContext& ctx, uint8_t* base) {
  const bool network = LoadS32(base, kFrontEndMode) == kNetworkMode && LoadS32(base, fe::kMatchPlayerCount) >= 2;
  const uint32_t text = Text(ctx, base, network ? 40255 : 40338);
  GuestFrame frame(ctx, 32);
  const uint32_t h = frame.locals();
  // One word per text step: creation gets the first, and each later call is handed its own word
  // and the one before it. The five are released in reverse order at the end.
  for (uint32_t i = 0; i < 5; ++i) Store32(base, h + 4 * i, 0);
  // Without its box the warning stands in the start prompt's place: the
  // prompt column from the first prompt's top, wrapped at the view's edge
  // (the wrap width is a right edge), in the font's own size.
  float box[4] = {LoadF32(base, kSetupWarningBox), LoadF32(base, kSetupWarningBox + 4),
                  LoadF32(base, kSetupWarningBox + 8), LoadF32(base, kSetupWarningBox + 12)};
  if (UnplacedDataMissing(base, kSetupWarningBox, 16, "kSetupWarningBox",
                          "the set-up hub's warning stands in the start prompt's place")) {
    // Position and wrap edge are replaced, but box[2], the scale, keeps the value loaded above.
    box[0] = ImageFloat(base, kPromptRegionLeft);
    box[1] = kFirstPromptTop;
    box[3] = kViewWidth;
  }
  slots::TextCreate.Call(ctx, base, h, Load32(base, menu::kFontA), text);
  slots::TextSetPosition.Call(ctx, base, h + 4, h, box[0], box[1]);
  slots::TextSetScale.Call(ctx, base, h + 8, h + 4, box[2]);
  slots::TextSetColourRgb.Call(ctx, base, h + 12, h + 8, 200u, 50u, 50u);
  slots::TextSetWrapWidth.Call(ctx, base, h + 16, h + 12, box[3]);
  for (uint32_t i = 5; i-- > 0;) slots::ObjectRelease.Call(ctx, base, h + 4 * i);
}

}  // namespace

// The start prompt is the first: its band ends where the second's begins,
// as on the solo screens.
float tb::mp::StartPromptBottom(const uint8_t* base) {
  return UnplacedFloatOr(base, kStartPromptBottom, ImageFloat(base, kSecondPromptTop), "kStartPromptBottom",
                         "the set-up screens' start prompt ends where the second prompt begins");
}

TB_GUEST_SIGNED_FUNCTION(InitMultiplayerSetup) {
  Store32(base, kGameTypeIndex, 0);
  for (uint32_t w = 0; w < kSetupEnableWords - 1; ++w) Store32(base, kSetupItemEnabled + 4 * w, 1);
  // Offset 24 is the seventh enable word, left out of the loop above because it depends on the yes
  // or no choice: 1 when that byte is 0, otherwise 0.
  Store32(base, kSetupItemEnabled + 24, Load8(base, kYesNoChoice) == 0 ? 1 : 0);
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::GetModeIndex.Call(ctx, base))) >= kModeEntries)
    slots::SetModeIndex.Call(ctx, base, static_cast<uint32_t>(15));
  Store32(base, kSetupPlayerCount, 4);
  Store32(base, kSetupRowIndex, 2);
  Store8(base, kSessionOptionFlag, 0);
  // Keeps the top three bits, clears bits 2 to 4 and switches on bits 0, 1 and 5. An old value of
  // 0x5C becomes 0x40 | 0x23 = 0x63.
  Store8(base, kSetupFlagsByte, static_cast<uint8_t>((Load8(base, kSetupFlagsByte) & 0xE0) | 0x23));
  for (uint32_t m : kMultiplayerModifiers) Store8(base, kModifierSelection + m, 0);
}

// Each entry to this menu starts the set-up afresh, so choices made in the hub are lost after
// stepping back here and entering again.
TB_GUEST_SIGNED_FUNCTION(MultiplayerMenuEnter) {
  menu::EnsureMenuModel(ctx, base);
  slots::NetMultiplayerFlagSet.Call(ctx, base, 0u);
  TB_CALL(InitMultiplayerSetup);
}

TB_GUEST_SIGNED_FUNCTION(MultiplayerMenuDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  slots::DrawMenuCaption.Call(ctx, base, Text(ctx, base, 40306), 50, 115, 20, 200, 200, static_cast<uint8_t>(0));
  ListArea(base).row_marker = 1;
  // Values 1 and 2 light the first or second panel; another value lights neither.
  const int32_t choice = LoadS32(base, kMultiplayerMenuHighlight);
  slots::DrawLobbyPanel.Call(ctx, base, Text(ctx, base, 40307), choice == 1 ? 1u : 0u, static_cast<uint32_t>(1),
                             static_cast<uint32_t>(0));
  slots::DrawLobbyPanel.Call(ctx, base, Text(ctx, base, 40308), choice == 2 ? 1u : 0u, static_cast<uint32_t>(1),
                             static_cast<uint32_t>(0));
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen15Enter) {
  clear_menu_words(base);
  // The flag is cleared when the hub is left by going back, not when an item's screen opens.
  // Returning from such a screen therefore keeps the joined players instead of starting again with
  // one.
  if (Load8(base, kUserAssignmentActive) == 0) {
    const int32_t menu_player = LoadS32(base, kMenuPlayerIndex);
    if (menu_player != -1) slots::AssignUserToPlayer.Call(ctx, base, static_cast<uint32_t>(menu_player));
    Store8(base, kUserAssignmentActive, 1);
    Store32(base, fe::kMatchPlayerCount, 1);
    // Defaults are filled in where the word is -1, so an earlier choice of character or value row
    // survives.
    if (LoadS32(base, kPlayerCharacter) == -1) Store32(base, kPlayerCharacter, 0);
    if (LoadS32(base, kPlayerValueRow) == -1) Store32(base, kPlayerValueRow, 5);
  }
  // A one-time request: the word is cleared once the cue has started, so coming back from an
  // item's screen does not restart the music.
  if (Load32(base, kMenuMusicRestart) != 0) {
    Store32(base, kMusicSlotWords, 0);
    slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kMenuMusic));
    Store32(base, kMenuMusicRestart, 0);
  }
  // A stored stage that is not available gives way to the first available row from 1 up, or to row
  // 1 when none is.
  if (slots::StageAvailable.Call(ctx, base, Load32(base, fe::kMultiplayerStage)) == 0) {
    uint32_t r = 1;
    while (r <= static_cast<uint32_t>(kLastStageRow) && slots::StageAvailable.Call(ctx, base, r) == 0) ++r;
    Store32(base, fe::kMultiplayerStage, r <= static_cast<uint32_t>(kLastStageRow) ? r : 1);
  }
  clear_hover(base);
  Store32(base, kFrontEndNetState, 15);
  menu::EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen15Update) {
  Store32(base, kSetupItemEnabled + 24, slots::NetworkKindCheck.Call(ctx, base) != 0 ? 0 : 1);
  TB_CALL(LobbyPlayerScan);
  // Joins and drops come before the tests for enough players, so a player who joins in this frame
  // already counts.
  local_players(ctx, base);
  Store32(base, kSetupPlayerCount, 4);
  // While select is held the hover stays as it was, so the press acts on what was highlighted
  // before it.
  if (!screen::Held(ctx, base, kSelectButtons)) hub_hover(ctx, base);
  TB_CALL(UpdateViewLayout);
  split_picker(ctx, base);

  int32_t chosen = -1;
  // Start works wherever the pointer is, but with too few players it falls through to the tests
  // for the other buttons.
  if (screen::Pressed(ctx, base, kStartButton) && enough_players(ctx, base)) {
    Store32(base, kMenuAltChosen, 1);
    PressSound(ctx, base);
  } else if (screen::Pressed(ctx, base, kSelectButtons)) {
    // The prompts are tested before the items, so a press on one of them opens no item screen.
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
    } else if (Load32(base, kPointerOnPrompt1) != 0) {
      Store32(base, kMenuAltChosen, 1);
    } else {
      for (uint32_t k : kHoverOrder)
        if (Load32(base, kSetupItemHover + 4 * k) != 0) {
          chosen = static_cast<int32_t>(k);
          break;
        }
    }
    PressSound(ctx, base);
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  }

  screen::ModelSwitches(ctx, base, {0, 1, 5});
  slots::MenuStickInput.Call(ctx, base, 0u);

  // Stepping back wins over starting a match, and an item is looked at when neither was chosen.
  if (Load32(base, kMenuBackChosen) != 0) {
    screen::GoBack(base, 27);
    // Makes the next entry assign the menu player again and put the match count back to 1.
    Store8(base, kUserAssignmentActive, 0);
  } else if (Load32(base, kMenuAltChosen) != 0) {
    match_start(ctx, base);
  } else if (chosen == 2) {
    TB_CALL(NextSetupRow);
  } else if (chosen >= 0) {
    Store32(base, kRequestedScreen, static_cast<uint32_t>(kItemScreens[chosen]));
  }
  // By this second call split_picker may have changed the layout bits, which the first call came
  // too early to see.
  TB_CALL(UpdateViewLayout);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen15Draw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPlayerCard);
  HelpText(ctx, base, 55, 95, Text(ctx, base, 40012), kOpaque);
  // The frame is opened for the whole function because item 7's label may point into it until it
  // has been drawn.
  GuestFrame frame(ctx, 2 * kModifierCountUnits);
  for (uint32_t k = 0; k < kSetupItems; ++k) {
    const int32_t y = item_y(base, k);
    const uint32_t label = k == 7 ? modifier_count_text(ctx, base, frame.locals()) : Text(ctx, base, kItemLabels[k]);
    // The bar goes first so that the text lies on top, and its width follows the label, not the
    // value beside it.
    if (Load32(base, kSetupItemHover + 4 * k) != 0)
      Bar(ctx, base, 55, y - 1, kHubLabelX + Measured(ctx, base, label).second + 3, y + 14, kBarColour);
    HelpText(ctx, base, kHubLabelX, y, label, item_enabled(base, k) ? kOpaque : kDimmed);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t value = item_value(ctx, base, k);
    // A value takes its item's dimming, and a text of 0 is skipped, so an unknown name leaves the
    // place beside the label empty.
    if (value != 0) HelpText(ctx, base, kHubValueX, item_y(base, k), value, item_enabled(base, k) ? kOpaque : kDimmed);
  }
  if (LoadS32(base, kFrontEndMode) == kNetworkMode && LoadS32(base, fe::kMatchPlayerCount) == 2) {
    slots::DrawViewLayoutRow.Call(ctx, base, LoadF32(base, kSplitPickerX));
  }
  TB_CALL(DrawPromptThird);
  // The prompt and the warning are alternatives, decided by the same test that lets the update
  // start a match.
  if (enough_players(ctx, base)) TB_CALL(DrawPromptFirst);
  else start_warning(ctx, base);
  TB_CALL(DrawMenuCursor);
}
