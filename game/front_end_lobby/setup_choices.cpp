// The lists the set-up hub opens: the game type (screen 20) with what a type
// implies for the rest of the set-up, the stage grid (19), the team grid
// (21) and the mode-table entries (32).
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "render_draw/render_draw.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_settings.h"
#include "game_menus/player_table.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;

namespace {

// Runs four choice screens as update and draw pairs that talk through words in guest memory. On
// the three pointer screens an update moves the highlight while the select buttons are up, acts on
// that stored highlight when select is pressed, and then steps back towards screen 15; the draw
// reads the same highlight. The team screen works from pad moves instead and writes a team byte
// for each of four players. ApplyGameType carries a type's consequences into the match limit, mode
// entry, item enable words and player count, so a type has to be set through it and not by storing
// the index alone.
constexpr uint32_t kSearchSetupScreen = 39, kTeamScreen = 21;
// Screens 20 and 32 share this row layout in both update and draw: row r starts at 131 + 22 * r,
// so row 3 starts at 197. Changing a number here moves the text and its pointer area together.
constexpr int32_t kTypeRowTop = 131, kTypeRowStep = 22, kEntryColumnB = 202;
// Stands in for the first choice's own name when the search set-up screen is in the screen
// history.
constexpr uint32_t kAnyText = 40317;

bool kind_check(PPCContext& ctx, uint8_t* base) { return slots::NetworkKindCheck.Call(ctx, base) != 0; }

// Gives -1 for a type outside the table, so a real player count cannot match the maximum of a type
// that has no row.
int32_t type_maximum(uint8_t* base, int32_t t) { return t >= 0 && t < kGameTypes ? GameType(base, t).maximum : -1; }

// Clears the three highlights before the pointer is tested again, so a highlight from an earlier
// frame cannot outlive the pointer leaving it. Callers skip this while select is held, which keeps
// the highlight in place for the press.
void clear_prompts(uint8_t* base) {
  for (uint32_t w : {kPointerOnPrompt1, kPointerOnPrompt2, kBackHighlight}) Store32(base, w, 0);
}

// Takes a mask, not a bit number, and leaves the other bits of the shared flags byte alone: with
// flags 0x23, switching mask 0x02 off stores 0x21.
void set_flag(uint8_t* base, uint32_t bit, bool on) {
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  Store8(base, kSetupFlagsByte, static_cast<uint8_t>(on ? flags | bit : flags & ~bit));
}

// A row at or past the given one falls back to row 2, not to the nearest row below. With a bound
// of 4, row 5 becomes 2 while row 3 stays.
void lower_limit(uint8_t* base, int32_t from) {
  if (LoadS32(base, kSetupRowIndex) >= from) Store32(base, kSetupRowIndex, 2);
}

// Pulls an index past the mode table back to 15. The comparison is signed, so a negative index is
// left as it is.
void lower_mode_entry(PPCContext& ctx, uint8_t* base) {
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::GetModeIndex.Call(ctx, base))) >= kModeEntries)
    slots::SetModeIndex.Call(ctx, base, static_cast<uint32_t>(15));
}

bool mode_entry_open(PPCContext& ctx, uint8_t* base, int32_t e) {
  return slots::ModeEntryAvailable.Call(ctx, base, static_cast<uint32_t>(e)) != 0;
}

}  // namespace

// The result depends on the current type and, for kTeamTypeB, on the fourth player's team byte, so
// both must be stored before the call. On the team screen that byte becomes 1 for this type when
// the pick is 3, and the minimum is then 4 whatever the table says. A type outside the table gives
// 0, which raises no count.
TB_GUEST_FUNCTION(GameTypeMinPlayers) {
  const int32_t t = LoadS32(base, kGameTypeIndex);
  if (t == kTeamTypeB && Load8(base, fe::kPlayerTeams + 3) == 1) ctx.r3.u64 = 4;
  else ctx.r3.u64 = t >= 0 && t < kGameTypes ? GameType(base, t).minimum : 0;
}

TB_GUEST_SIGNED_FUNCTION(ApplyGameType, int32_t t) {
  // The former type is kept because the player count rule at the end compares against its maximum
  // after the index has been overwritten.
  const int32_t old = LoadS32(base, kGameTypeIndex);
  Store32(base, kGameTypeIndex, static_cast<uint32_t>(t));
  // The items are opened first and the cases below close single ones again; without this an item
  // closed by the former type would stay closed.
  for (uint32_t w = 0; w < kSetupEnableWords - 1; ++w) Store32(base, kSetupItemEnabled + 4 * w, 1);
  Store32(base, ItemEnableWord(7), Load8(base, kYesNoChoice) == 0 ? 1 : 0);
  switch (t) {
    // This type fixes the limit at row 7 and closes item 2, the hub's match limit. The other cases
    // lower row 7 back to 2, so the fixed row does not leak into the next type.
    case 1:
      Store32(base, kSetupRowIndex, 7);
      lower_mode_entry(ctx, base);
      Store32(base, ItemEnableWord(2), 0);
      break;
    // This type allows the limit rows 0 to 3; a higher one becomes row 2.
    case 2:
      lower_limit(base, 4);
      lower_mode_entry(ctx, base);
      break;
    // The mode entry is fixed at 14 and its item closed. The random bit has to go as well, or the
    // match start would draw another entry over the fixed one.
    case 3:
      lower_limit(base, 7);
      slots::SetModeIndex.Call(ctx, base, static_cast<uint32_t>(14));
      set_flag(base, kRandomEntryBit, false);
      Store8(base, kAnyModeEntry, 0);
      Store32(base, ItemEnableWord(3), 0);
      break;
    // Entry 2 is a starting value here: item 3 stays open, so the list on screen 32 can still
    // change it. Item 5 is the one closed.
    case 4:
      lower_limit(base, 7);
      slots::SetModeIndex.Call(ctx, base, static_cast<uint32_t>(2));
      Store32(base, ItemEnableWord(5), 0);
      break;
    // Type 0 comes through here, and so does a value outside the table.
    default:
      lower_limit(base, 7);
      lower_mode_entry(ctx, base);
      break;
  }
  // The bit is on for a type other than 4 while the network kind check gives zero. For type 4 the
  // check is not called at all.
  set_flag(base, kTypeFlagBit, t != 4 && !kind_check(ctx, base));
  // A type past the table has no maximum to follow.
  if (t == kTeamTypeB || t < 0 || t >= kGameTypes) return;
  const int32_t count = LoadS32(base, kSetupPlayerCount), maximum = type_maximum(base, t);
  // A count that stood at the former maximum follows the new one, up or down; another count is
  // only clamped. With maxima going from 2 to 4, a count of 2 becomes 4. With maxima going from 4
  // to 2, a count of 3 becomes 2.
  if (count == type_maximum(base, old) || count > maximum) {
    Store32(base, kSetupPlayerCount, static_cast<uint32_t>(maximum));
  } else {
    // GameTypeMinPlayers reads the stored type index, so this gives the new type's minimum because
    // the index was written above.
    const int32_t minimum = static_cast<int32_t>(CallGuest(ctx, base, slots::GameTypeMinPlayers, {}));
    if (count < minimum) Store32(base, kSetupPlayerCount, static_cast<uint32_t>(minimum));
  }
}

// The hovered word holds a type, or -1 for both the back region and the search's extra row. The
// back highlight tells the two apart, which is why a press tests it first.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen20Update) {
  SyncWhileNetworked(ctx, base);
  const bool search = InHistory(base, kSearchSetupScreen);
  if (!screen::Held(ctx, base, kSelectButtons)) {
    clear_prompts(base);
    if (screen::InBackRegion(base)) {
      Store32(base, kBackHighlight, 1);
      Store32(base, kHoveredGameType, static_cast<uint32_t>(-1));
    } else {
      // Row 0 is the answer when no lower row claims the pointer, including a pointer above the
      // list.
      Store32(base, kHoveredGameType, 0);
      // Only a search has this extra row above the types, and it ends at a height read from game
      // data.
      if (search && CursorY(base) < LoadF32(base, kAnyTypeRowBottom)) {
        Store32(base, kHoveredGameType, static_cast<uint32_t>(-1));
      } else {
        const int32_t y = menu::Truncate(CursorY(base));
        // Outside a search, a nonzero kind check takes the last type out of reach; a pointer on
        // its row then lands on the row above it.
        const bool skip_last = !search && kind_check(ctx, base);
        // Walking from the bottom, the first row whose top is at or above the pointer wins. At y =
        // 180, row 3 starts at 197 and fails, and row 2 starts at 175 and is taken.
        for (int32_t t = kGameTypes - 1; t >= 1; --t) {
          if (t == kGameTypes - 1 && skip_last) continue;
          if (y >= kTypeRowTop + kTypeRowStep * t) {
            Store32(base, kHoveredGameType, static_cast<uint32_t>(t));
            break;
          }
        }
      }
    }
  }
  bool to_teams = false;
  const int32_t hovered = LoadS32(base, kHoveredGameType);
  if (screen::Pressed(ctx, base, kSelectButtons)) {
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
    } else if (hovered == -1) {
      // The wildcard still needs a definite type behind it, so type 0 is applied along with the
      // flag.
      Store8(base, kAnyGameType, 1);
      slots::ApplyGameType.Call(ctx, base, 0);
      Store32(base, kMenuBackChosen, 1);
    } else {
      Store8(base, kAnyGameType, 0);
      slots::ApplyGameType.Call(ctx, base, static_cast<int32_t>(hovered));
      // The two team types go on to the team grid instead of back, except in a search, where the
      // choice of type ends the screen.
      to_teams = !search && (hovered == kTeamTypeA || hovered == kTeamTypeB);
      if (!to_teams) Store32(base, kMenuBackChosen, 1);
    }
    PressSound(ctx, base);
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 6});
  slots::MenuStickInput.Call(ctx, base, 0u);
  // The team grid request is tested first, so the step back is not taken in the same frame.
  if (to_teams) Store32(base, kRequestedScreen, kTeamScreen);
  else if (Load32(base, kMenuBackChosen) != 0) screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen20Draw) {
  TB_CALL(DrawMenuBackdrop);
  const bool search = InHistory(base, kSearchSetupScreen);
  const int32_t hovered = LoadS32(base, kHoveredGameType);
  if (search) {
    HelpText(ctx, base, 55, 90, Text(ctx, base, 40023), kOpaque);
    const uint32_t any = Text(ctx, base, kAnyText);
    // The extra row has its own bar because it lies outside the type table: a hover of -1 matches
    // none of the rows drawn below.
    if (hovered == -1) Bar(ctx, base, 55, 108, 57 + Measured(ctx, base, any).second + 3, 123, kBarColour);
    HelpText(ctx, base, 57, 109, any, kOpaque);
  } else {
    HelpText(ctx, base, 55, 102, Text(ctx, base, 40023), kOpaque);
  }
  const bool kind = slots::NetMultiplayerFlagGet.Call(ctx, base) == 2 && Load8(base, kYesNoChoice) != 0;
  const int32_t count = MatchCount(ctx, base);
  for (int32_t t = 0; t < kGameTypes; ++t) {
    // A row is dimmed when it is the last type under this network condition, or when more players
    // are present than the type takes. A search ignores the player count.
    const bool dimmed = (t == kGameTypes - 1 && kind) || (count > GameType(base, t).maximum && !search);
    ListRow(ctx, base, 57, kTypeRowTop + kTypeRowStep * t, GameTypeName(ctx, base, t),
            dimmed ? kDimmed : kOpaque, hovered == t);
  }
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}

namespace {

// Cells run left to right and then down, so cell 7 is row 1, column 2. Cell 0 is the random
// choice, and the rest are row numbers as kMultiplayerStage stores them.
constexpr int32_t kGridColumns = 5, kGridCells = 15;
constexpr int32_t kBandTops[3] = {108, 178, 248};
constexpr uint32_t kBandColour = 0x101010FF;

// The thresholds fall in the gaps between the bands: the first band ends at 160 and the second
// starts at 178, with the split at 170. Heights above the first band or below the last still give
// row 0 or 2.
int32_t pointer_row(int32_t y) { return y < 170 ? 0 : y <= 239 ? 1 : 2; }

// Builds the left edges of columns 1 to 4 from game data and returns the rightmost one the pointer
// has reached, or 0 when it is left of them all. The edges are truncated like the pointer, so both
// sides compare as whole units.
int32_t pointer_column(const uint8_t* base) {
  const float x = static_cast<float>(menu::Truncate(CursorX(base))) + LoadF32(base, kStageChoiceOffsetX);
  const float k = LoadF32(base, kStageColumnBounds), step = LoadF32(base, kStageChoiceGrid + 4);
  const float m[3] = {LoadF32(base, kStageColumnBounds + 4), LoadF32(base, kStageColumnBounds + 8),
                      LoadF32(base, kStageColumnBounds + 12)};
  const float bounds[4] = {k + step, k + step * m[0], k + step * m[1], k + step * m[2]};
  for (int32_t c = 4; c >= 1; --c)
    if (x >= static_cast<float>(menu::Truncate(bounds[c - 1]))) return c;
  return 0;
}

bool stage_open(PPCContext& ctx, uint8_t* base, int32_t cell) {
  return slots::StageAvailable.Call(ctx, base, static_cast<uint32_t>(cell)) != 0;
}

}  // namespace

// The back region leaves the highlighted cell as it was, so the back highlight has to be tested
// before the cell when select is pressed.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen19Update) {
  SyncWhileNetworked(ctx, base);
  if (!screen::Held(ctx, base, kSelectButtons)) {
    clear_prompts(base);
    if (screen::InBackRegion(base)) {
      Store32(base, kBackHighlight, 1);
    } else {
      // Row 1 and column 3 give cell 8. The walk below stops at cell 0 without asking whether it
      // is open, so it ends on a usable index.
      int32_t cell = pointer_row(menu::Truncate(CursorY(base))) * kGridColumns + pointer_column(base);
      // A closed stage hands the pointer to the nearest open one before it.
      while (cell > 0 && !stage_open(ctx, base, cell)) --cell;
      Store32(base, kScreen19Highlight, static_cast<uint32_t>(cell));
    }
  }
  if (screen::Pressed(ctx, base, kSelectButtons)) {
    const int32_t cell = LoadS32(base, kScreen19Highlight);
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
    } else if (cell >= 0) {
      Store32(base, kMenuConfirmed, 1);
      // Cell 0 sets the random bit and keeps the stored stage; the hub draws a real one when the
      // match starts. Storing 0 here would overwrite the last definite stage.
      if (cell > 0) Store32(base, fe::kMultiplayerStage, static_cast<uint32_t>(cell));
      set_flag(base, kRandomStageBit, cell == 0);
      // The byte gets the masked bit, so it should be tested for nonzero and not compared with 1.
      if (InHistory(base, kSearchSetupScreen)) Store8(base, kAnyStage, Load8(base, kSetupFlagsByte) & kRandomStageBit);
    }
    PressSound(ctx, base);
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  }
  screen::ModelSwitches(ctx, base, {0, 42, 3});
  slots::MenuStickInput.Call(ctx, base, 0u);
  if (Load32(base, kMenuConfirmed) != 0 || Load32(base, kMenuBackChosen) != 0) screen::GoBack(base, 15);
}

namespace {

constexpr uint32_t kStripPicture = 10;

// The frame strips: two quads a row of the button picture 10, at the game
// data's places.
void frame_strips(PPCContext& ctx, uint8_t* base) {
  // The seven floats at kStageStripPlaces are read as two x places, three y places, then a width
  // and a height, which are the 28 bytes the draw checks before calling this.
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t q = 0; q < 2; ++q) {
      GuestFrame frame(ctx, 16, 13);
      StoreF32(base, frame.locals(), LoadF32(base, kStageStripPlaces + 4 * q));
      StoreF32(base, frame.locals() + 4, LoadF32(base, kStageStripPlaces + 8 + 4 * row));
      StoreF32(base, frame.locals() + 8, LoadF32(base, kStageStripPlaces + 20));
      StoreF32(base, frame.locals() + 12, LoadF32(base, kStageStripPlaces + 24));
      // The quad takes thirteen arguments: eight go in the call's list, and these five are placed
      // as stack arguments 9 to 13.
      const uint32_t words[5] = {107, 103, 83, 255, 0};
      for (unsigned i = 0; i < 5; ++i) SetStackArgument(base, ctx, 9 + i, words[i]);
      CallGuest(ctx, base, slots::DrawTextureRecordQuad,
                {fe::kButtonPictureTable + 8 * kStripPicture, frame.locals(), frame.locals() + 8, 752, 18, 0, 0, 0});
    }
}

}  // namespace

// Later layers cover earlier ones, so the order is backdrop, bands, strips, pictures, names, then
// the prompt and cursor on top.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen19Draw) {
  TB_CALL(DrawMenuBackdrop);
  for (int32_t top : kBandTops) Bar(ctx, base, 37, top, 389, top + 52, kBandColour);
  // Without their places (a player's copy) every picture, strip and name
  // would stand at the view's corner: the bands show alone.
  const bool grid_missing =
      UnplacedDataMissing(base, kStageChoiceOffsetX, kStripScrollSpeed - kStageChoiceOffsetX,
                          "kStageChoiceOffsetX, kStageColumnBounds, kStageChoiceGrid, kStageChoiceShades, "
                          "kStagePictureRows",
                          "the multiplayer stage choice draws no stage pictures or names");
  // The strips are checked apart from the grid, so missing data for one does not hide the other.
  const bool strips_missing = UnplacedDataMissing(base, kStageStripPlaces, 28, "kStageStripPlaces",
                                                  "the multiplayer stage choice draws no frame strips");
  if (!strips_missing) frame_strips(ctx, base);
  // The prompt and cursor are still drawn on this short path, since the update goes on taking
  // input.
  if (grid_missing) {
    TB_CALL(DrawPromptThird);
    TB_CALL(DrawMenuCursor);
    return;
  }
  const int32_t hovered = LoadS32(base, kScreen19Highlight);
  const float first_x = LoadF32(base, kStageChoiceGrid), step = LoadF32(base, kStageChoiceGrid + 4);
  const float k = LoadF32(base, kStageColumnBounds);
  for (int32_t cell = 0; cell < kGridCells; ++cell) {
    const int32_t row = cell / kGridColumns, column = cell % kGridColumns;
    const bool open = stage_open(ctx, base, cell);
    // The hovered cell is at full brightness; the others take the first shade when open and the
    // second when closed. A closed stage therefore keeps its picture, while the name loop leaves
    // it out.
    const uint32_t grey = cell == hovered ? 255 : Load32(base, kStageChoiceShades + (open ? 0 : 4));
    // The picture is looked up by the stage number in the cell's table row, not by the cell number
    // itself.
    const uint32_t picture = slots::StageSettingsPicture.Call(ctx, base,
                                                              static_cast<int32_t>(StageChoiceRow(base, cell).stage.get()));
    GuestFrame frame(ctx, 16, 13);
    StoreF32(base, frame.locals(), first_x + k + step * static_cast<float>(column));
    StoreF32(base, frame.locals() + 4,
             LoadF32(base, kStagePictureRows) + LoadF32(base, kStagePictureRows + 4) * static_cast<float>(row));
    StoreF32(base, frame.locals() + 8, 34.0f);
    StoreF32(base, frame.locals() + 12, 22.0f);
    const uint32_t words[5] = {grey, grey, grey, 255, 2};
    for (unsigned i = 0; i < 5; ++i) SetStackArgument(base, ctx, 9 + i, words[i]);
    CallGuest(ctx, base, slots::DrawTextureRecordQuad, {picture, frame.locals(), frame.locals() + 8, 68, 44, 0, 0, 0});
  }
  const bool search = InHistory(base, kSearchSetupScreen);
  // Names have a loop of their own after the pictures, so a neighbouring picture drawn later
  // cannot cover one.
  for (int32_t cell = 0; cell < kGridCells; ++cell) {
    if (!stage_open(ctx, base, cell)) continue;
    const int32_t row = cell / kGridColumns, column = cell % kGridColumns;
    const uint32_t name = cell == 0 && search ? Text(ctx, base, kAnyText) : StageChoiceName(ctx, base, cell, true);
    const auto [height, width] = menu::Measure(ctx, base, name, Load32(base, menu::kFontB), Load32(base, menu::kStyleB),
                                               ImageFloat(base, menu::kTextSize));
    // The step is truncated before it is multiplied, unlike the picture's float position. A step
    // of 70.5 would put column 4's name 280 units along and its picture 282.
    const int32_t ax = menu::Truncate(first_x) + 37 + menu::Truncate(step) * column;
    const int32_t ay = menu::Truncate(LoadF32(base, kStageChoiceGrid + 8)) + 152 + 70 * row;
    // Names are anchored at their bottom edge, so a taller name grows upwards from the same line.
    const int32_t left = ax - 31, top = ay - height;
    Bar(ctx, base, left, top, left + width, ay, 0);
    const uint32_t colour = cell == hovered ? 0xFFFFFF00 : 0x96969600;
    // The name is drawn twice in one place with different alpha. The colours above leave their low
    // byte empty for it: 0xFFFFFF00 with 100 gives 0xFFFFFF64.
    for (uint32_t alpha : {255u, 100u})
      menu::TextBlock(ctx, base, left, top, name, Load32(base, menu::kFontB), Load32(base, menu::kStyleB), colour | alpha,
                      440, 330);
  }
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}

namespace {

constexpr uint32_t kTeamRight = 0x0101, kTeamUp = 0x0808, kTeamLeft = 0x0202, kTeamDown = 0x0404;

template <typename Sig>
int32_t stick(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& axis) {
  // The axis is read over the range -2 to 1. Callers move on values above 0 or below -1, so 0 and
  // -1 count as no movement.
  return axis.Call(ctx, base, screen::MenuPad(base), -2, 1);
}

// The pick after one move: the first direction that fires decides.
uint32_t team_move(PPCContext& ctx, uint8_t* base, uint32_t pick, bool type_a) {
  const int32_t sa = stick(ctx, base, slots::PadStickLerpX), sb = stick(ctx, base, slots::PadStickLerpY);
  if (screen::Pressed(ctx, base, kTeamRight) || sa > 0) return pick | 1;
  if (screen::Pressed(ctx, base, kTeamUp) || sb > 0) return (pick & 2) == 0 ? pick : type_a ? 1 : pick & ~2u;
  if (screen::Pressed(ctx, base, kTeamLeft) || sa < -1) return (pick & 1) == 0 ? pick : type_a ? 2 : pick & ~1u;
  if (screen::Pressed(ctx, base, kTeamDown) || sb < -1) return pick | 2;
  return pick;
}

// Type A pairs player 0 with the pick and puts the others on the second side, so pick 2 gives
// sides 0, 1, 0, 1. Type B puts the pick there alone: 0, 0, 1, 0.
bool second_side(uint32_t i, uint32_t pick, bool type_a) { return type_a ? i != 0 && i != pick : i == pick; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen21Update) {
  // The counter runs from 0 to 19, and the draw hides the picked label from 10 on, so it blinks
  // ten updates on and ten off.
  Store32(base, kScreen21BlinkCounter, (Load32(base, kScreen21BlinkCounter) + 1) % 20);
  SyncWhileNetworked(ctx, base);
  const bool type_a = LoadS32(base, kGameTypeIndex) == kTeamTypeA;
  const uint32_t pick = Load32(base, kScreen21OptionBits) & 3;
  const uint32_t moved = team_move(ctx, base, pick, type_a);
  if (moved != pick) {
    Store32(base, kScreen21OptionBits, moved);
    PressSound(ctx, base);
  }
  screen::ModelSwitches(ctx, base, {0, 42});
  slots::MenuStickInput.Call(ctx, base, 0u);
  // The team bytes are written before the press is handled, because GameTypeMinPlayers reads the
  // fourth one for type B.
  for (uint32_t i = 0; i < 4; ++i) Store8(base, fe::kPlayerTeams + i, second_side(i, moved, type_a) ? 1 : 0);
  if (screen::Pressed(ctx, base, kSelectButtons)) {
    const int32_t m = static_cast<int32_t>(CallGuest(ctx, base, slots::GameTypeMinPlayers, {}));
    // ApplyGameType leaves the count alone for type B, so this is where its minimum takes effect.
    // The count is raised here but not lowered.
    if (LoadS32(base, kSetupPlayerCount) < m) Store32(base, kSetupPlayerCount, static_cast<uint32_t>(m));
    // Two steps back, because the type list that opened this screen lies between it and the hub.
    Store32(base, kBackSteps, 2);
    Store32(base, kBackFallbackScreen, 29);
    PressSound(ctx, base);
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen21Draw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPlayerCard);
  const int32_t x = LoadS32(base, kTeamGridRect), y = LoadS32(base, kTeamGridRect + 4);
  const int32_t w = LoadS32(base, kTeamGridRect + 8), h = LoadS32(base, kTeamGridRect + 12);
  // The two bars cross at the middle of the rectangle and divide it into the four quadrants the
  // players stand in.
  Bar(ctx, base, x, y + (h >> 1) - 1, x + w, y + (h >> 1) + 1, 0x00000090);
  Bar(ctx, base, x + (w >> 1) - 1, y, x + (w >> 1) + 1, y + h, 0x00000080);
  const bool type_a = LoadS32(base, kGameTypeIndex) == kTeamTypeA;
  const uint32_t pick = Load32(base, kScreen21OptionBits) & 3;
  const bool blink_hidden = Load32(base, kScreen21BlinkCounter) > 9;
  for (uint32_t i = 0; i < 4; ++i) {
    // The player number splits into column and row bits exactly as the pick does, so player 3 is
    // at the lower right.
    const int32_t top = i >= 2 ? y + (h >> 1) : y, left = (i & 1) != 0 ? x + (w >> 1) : x;
    const int32_t cx = left + (w >> 2), cy = top + (h >> 2);
    if (i == 0) {
      const uint32_t caption = Text(ctx, base, 40024);
      HelpText(ctx, base, cx - (Measured(ctx, base, caption).second >> 1), top + 5, caption, kOpaque);
    }
    // The caption above is drawn before this skip, so player 0's caption stays steady even while
    // its label blinks.
    if (i == pick && blink_hidden) continue;
    const bool second = second_side(i, pick, type_a);
    const uint32_t label = Text(ctx, base, second ? 40026 : 40025);
    const auto [lh, lw] = Measured(ctx, base, label);
    HelpText(ctx, base, cx - (lw >> 1), cy - (lh >> 1), label, second ? 0x0000FFFF : 0xFF0000FF);
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen32Update) {
  SyncWhileNetworked(ctx, base);
  if (!screen::Held(ctx, base, kSelectButtons)) {
    clear_prompts(base);
    if (screen::InBackRegion(base)) {
      Store32(base, kBackHighlight, 1);
      Store32(base, kHoveredModeEntry, static_cast<uint32_t>(-1));
    } else {
      // The second column's rows take the pointer from their own x.
      const float split = UnplacedFloatOr(base, kModeColumnSplit, static_cast<float>(kEntryColumnB), "kModeColumnSplit",
                                          "the mode entries' second column takes the pointer from its rows' x");
      // Column two starts at entry 8, and the row found below is added to this base.
      const int32_t c = CursorX(base) > split ? 8 : 0;
      // The column's top entry is the fallback for a pointer above the lower rows; when it is
      // closed the one below it is used.
      int32_t hovered = mode_entry_open(ctx, base, c) ? c : c + 1;
      const int32_t y = menu::Truncate(CursorY(base));
      // An entry that is not available hands the hover to the nearest one above.
      for (int32_t r = 7; r >= 1; --r)
        if (y >= kTypeRowTop + kTypeRowStep * r && c + r <= 15 && mode_entry_open(ctx, base, c + r)) {
          hovered = c + r;
          break;
        }
      Store32(base, kHoveredModeEntry, static_cast<uint32_t>(hovered));
    }
  }
  if (screen::Pressed(ctx, base, kSelectButtons)) {
    if (Load32(base, kBackHighlight) == 0) {
      const int32_t e = LoadS32(base, kHoveredModeEntry);
      slots::SetModeIndex.Call(ctx, base, static_cast<uint32_t>(e));
      // Entry 0 means random. The bit makes the match start draw an actual entry, and meanwhile
      // the hub shows entry 0's name.
      set_flag(base, kRandomEntryBit, e == 0);
      if (InHistory(base, kSearchSetupScreen)) Store8(base, kAnyModeEntry, e == 0 ? 1 : 0);
    }
    // Choosing an entry and choosing back both leave the screen; they differ in whether the mode
    // index was written above.
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  }
  screen::ModelSwitches(ctx, base, {0, 1, 3, 6});
  slots::MenuStickInput.Call(ctx, base, 0u);
  if (Load32(base, kMenuBackChosen) != 0) screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen32Draw) {
  TB_CALL(DrawMenuBackdrop);
  HelpText(ctx, base, 55, 102, Text(ctx, base, 40243), kOpaque);
  const bool search = InHistory(base, kSearchSetupScreen);
  const int32_t hovered = LoadS32(base, kHoveredModeEntry);
  for (int32_t i = 0; i < kModeEntries; ++i) {
    const uint32_t text = i == 0 && search ? Text(ctx, base, kAnyText)
                                           : Text(ctx, base, Load16(base, slots::ModeEntry.Call(ctx, base,
                                                                                                static_cast<uint32_t>(i))));
    // Entries 0 to 7 fill the first column and the rest the second: entry 11 stands at x 202, y
    // 131 + 22 * 3 = 197. The update's column base plus row must keep to the same layout.
    ListRow(ctx, base, i < 8 ? 57 : kEntryColumnB, kTypeRowTop + kTypeRowStep * (i % 8), text,
            mode_entry_open(ctx, base, i) ? kOpaque : kDimmed, hovered == i);
  }
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}
