// The solo road's screens: the stage list, the difficulty, the Q88-mode
// sliders, the commit of the chosen stage, the objective and result screens,
// the modifier set-up entries, and the lobby's view layout row.
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "stage_words/stage_words.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "render_front/render_front.h"

using namespace tb;
using namespace tb::menu;

namespace {

// Leads the menu player from picking a stage to handing it over for play, and prepares the
// objective, result and modifier screens. Enter routines clear the choice flags; update routines
// turn the cursor into a highlight, button presses into flags, and flags into a requested screen,
// a jump or a step back. All state lives in words of guest memory shared between the screens, so
// the row chosen in the stage list must be stored before the difficulty, objective and commit
// steps read it. Grid cells are numbered row by row, and that number doubles as the progress index
// of a stage.
constexpr uint32_t kGridColumns = 5, kGridRows = 4;
constexpr uint32_t kUnlockSound = 258, kUnlockSoundLine = 6186;
constexpr uint32_t kMenuMusic = 23;
constexpr uint32_t kViewLayoutText = 40335;
constexpr uint32_t kViewLayoutTextures[4] = {13, 15, 16, 14};
constexpr uint32_t kViewColour = 0xFFFFFFFF, kViewDimmedColour = 0x555555FF;
constexpr uint32_t kMultiplayerMenu = 27;

uint32_t pad(const uint8_t* base) { return Load32(base, kMenuPadWord); }

bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, pad(base), mask) != 0;
}
bool held(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonsHeld.Call(ctx, base, pad(base), mask) != 0;
}

void set_f(uint8_t* base, uint32_t at, float v) { StoreF32(base, at, v); }

// The highlight of screen 9 on the row of difficulty d (-1 sits above them).
void difficulty_highlight(uint8_t* base, int32_t d) {
  set_f(base, kMenuHighlightX, ImageFloat(base, kDifficultyHighlightX));
  set_f(base, kMenuHighlightY, static_cast<float>(kDifficultyRowPitch * d + kDifficultyRowMiddle));
}

// The highest difficulty that may be played on the cell, or -1 when there is none. The result is
// cut to 32 bits before it is read as signed, so that -1 stays negative for the callers' ">= 0"
// tests.
int32_t available(PPCContext& ctx, uint8_t* base, uint32_t cell) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::StageAvailableState.Call(ctx, base, cell)));
}

// The cell index whose boundary to the next lies past v, over a table of
// positions.
uint32_t grid_index(const uint8_t* base, uint32_t table, uint32_t cells, float v) {
  // Five cells have four boundaries, so the result stays within 0 to cells - 1 without a clamp. A
  // v past the first two boundaries but not the third gives 2. The table has to rise, because the
  // walk stops at the first boundary greater than v; a v exactly on a boundary belongs to the
  // later cell.
  uint32_t index = 0;
  for (uint32_t i = 0; i + 1 < cells; ++i) {
    const float boundary = static_cast<float>(LoadS32(base, table + 4 * i) + LoadS32(base, table + 4 * i + 4)) *
                           ImageFloat(base, kImageHalf);
    if (boundary > v) break;
    index = i + 1;
  }
  return index;
}

void clear_words(uint8_t* base, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) Store32(base, w, 0);
}

// The stage's objective table and its text bank, for screens 11, 13 and 14.
void stage_objectives(PPCContext& ctx, uint8_t* base) {
  // Needs a row already chosen: StageListEnter leaves -1 in the word until a stage is picked, and
  // the index is used here as it stands.
  const StageRow& row = StageRowAt(base, Load32(base, kSelectedStageRow));
  Store32(base, kStageObjectives, row.objectives);
  slots::LoadTextBank.Call(ctx, base, slots::TextBankForStage.Call(ctx, base, static_cast<int32_t>(row.stage)));
}

// Works in two passes: the first records for each id whether it is open, the second appends the
// open ids that pass the restriction to the set-up list. The count is cleared first because it
// serves as the append position. If only ids 2 and 5 pass, list words 0 and 1 hold 2 and 5 and the
// count ends at 2.
void modifier_setup_enter(PPCContext& ctx, uint8_t* base, bool flagged_only) {
  clear_words(base, {kMenuAltChosen, kModifierSetupCount, kMenuConfirmed, kMenuBackChosen, kBackHighlight,
                     kPointerOnPrompt2, kPointerOnPrompt1});
  for (uint32_t id = 1; id <= kModifierIds; ++id) {
    const bool open = slots::ModifierListEntry.Call(ctx, base, id) != 0;
    Store8(base, kModifierAvailable + id, open ? 1 : 0);
    // Only ever raised here; finding no open modifier leaves the word as it was.
    if (open) Store32(base, kAnyModifierAvailable, 1);
  }
  for (uint32_t id = 1; id <= kModifierIds; ++id) {
    if (Load8(base, kModifierAvailable + id) == 0) continue;
    // Coming by way of the multiplayer menu narrows the list just as flagged_only does. The
    // history is not asked when flagged_only already decides it.
    const bool restrict = flagged_only || slots::ScreenHistoryContains.Call(ctx, base, kMultiplayerMenu) != 0;
    if (restrict && slots::ModifierFlagBit2.Call(ctx, base, id) == 0) continue;
    const uint32_t n = Load32(base, kModifierSetupCount);
    Store32(base, kModifierSetupList + 4 * n, id);
    Store32(base, kModifierSetupCount, n + 1);
  }
  EnsureMenuModel(ctx, base);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StageListEnter) {
  Store32(base, kSelectedStage, static_cast<uint32_t>(-1));
  Store32(base, kSelectedStageRow, static_cast<uint32_t>(-1));
  clear_words(base, {kMenuConfirmed, kMenuBackChosen});
  Store32(base, kViewLayout, 3);
  // A one-time request: the cue is started once and the word cleared, so coming back to the list
  // does not restart the music.
  if (Load32(base, kMenuMusicRestart) != 0) {
    slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kMenuMusic));
    Store32(base, kMenuMusicRestart, 0);
  }
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(StageListUpdate) {
  slots::ResetModelNodesOfKind18.Call(ctx, base, Load32(base, kFrontEndModel));
  SetNodeState(ctx, base, Load32(base, kFrontEndModel), 0, 1);
  SetNodeState(ctx, base, Load32(base, kFrontEndModel), 19, 1);

  Store32(base, kBackHighlight, 0);
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  // Stays -1 while the pointer is in the back region, so no cell is lit together with the back
  // prompt.
  Store32(base, kStageGridCell, static_cast<uint32_t>(-1));
  if (x > ImageFloat(base, kPromptRegionLeft) && y > ImageFloat(base, kBackRegionTop)) {
    Store32(base, kBackHighlight, 1);
  } else {
    const uint32_t column = grid_index(base, kMenuGridColumnX, kGridColumns, x);
    // A row without a playable cell passes the pointer upwards. With the cursor on row 3 and
    // stages open only in rows 0 and 1, row 1 is taken.
    uint32_t row = grid_index(base, kMenuGridRowY, kGridRows, y);
    // The nearest row above with a playable cell; row 0 is taken untested.
    for (; row > 0; --row) {
      bool playable = false;
      for (uint32_t c = 0; c < kGridColumns && !playable; ++c) playable = available(ctx, base, row * 5 + c) >= 0;
      if (playable) break;
    }
    // kGridColumns stands for "nothing found yet", as real columns end at 4.
    uint32_t pick = kGridColumns;
    // Searches from the pointed column leftwards. The counter is unsigned, so it is tested before
    // it is lowered; this way column 0 is still visited and the loop ends without wrapping. With
    // cells 0 and 4 playable and the cursor on column 3, cell 0 wins although 4 is nearer.
    for (uint32_t c = column + 1; c-- > 0;)
      if (available(ctx, base, row * 5 + c) >= 0) {
        pick = c;
        break;
      }
    // Reached only when nothing at or left of the pointed column is playable, so the first hit
    // here is the nearest one to the right.
    if (pick == kGridColumns)
      for (uint32_t c = 0; c < kGridColumns; ++c)
        if (available(ctx, base, row * 5 + c) >= 0) {
          pick = c;
          break;
        }
    Store32(base, kStageGridCell, row * 5 + pick);
  }

  if (pressed(ctx, base, kSelectButtons)) {
    const int32_t cell = LoadS32(base, kStageGridCell);
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
      Sound(ctx, base, kMenuSound, 11004);
    } else if (cell >= 0) {
      // Turns the grid cell into a table row by matching its progress index. The table ends at the
      // first row without a name or at kStageRowCount. If no row matches, nothing is confirmed and
      // no sound plays.
      for (uint32_t i = 0; i < kStageRowCount && StageRowAt(base, i).name_id != 0; ++i) {
        if (StageRowAt(base, i).progress != cell) continue;
        Store32(base, kSelectedStageRow, i);
        Store32(base, kMenuConfirmed, 1);
        Store32(base, kSelectedStage, static_cast<uint32_t>(static_cast<int32_t>(StageRowAt(base, i).stage)));
        Sound(ctx, base, kMenuSound, 11011);
        break;
      }
    }
  } else if (pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 11017);
  }

  slots::MenuStickInput.Call(ctx, base, 0u);

  // The flags are acted on in the same call that sets them, and a confirmed stage takes precedence
  // over going back.
  if (Load32(base, kMenuConfirmed) != 0) {
    Store32(base, kRequestedScreen, 9);
    set_f(base, kMenuHighlightX, ImageFloat(base, kDifficultyHighlightX));
    if (Load32(base, kVariantMode) != 0) {
      set_f(base, kMenuHighlightY, ImageFloat(base, kVariantHighlightY));
    } else {
      const int32_t row = LoadS32(base, kSelectedStageRow);
      // The highlight starts on the hardest difficulty the player may choose: a result of 2 puts
      // it two row pitches below the row of difficulty 0.
      const int32_t d = available(ctx, base, static_cast<uint32_t>(StageRowAt(base, static_cast<uint32_t>(row)).progress));
      set_f(base, kMenuHighlightY, static_cast<float>(kDifficultyRowPitch * d + kDifficultyRowMiddle));
    }
  } else if (Load32(base, kMenuBackChosen) != 0) {
    Store32(base, kBackSteps, 1);
    // The screen to fall back on depends on the modifier switch: 7 without modifiers, 22 with
    // them. Menu items are laid out anew only on the way to 7.
    if (Load32(base, kModifierSwitch) == 0) {
      Store32(base, kBackFallbackScreen, 7);
      slots::LayoutMenuItems.Call(ctx, base, 0);
    } else {
      Store32(base, kBackFallbackScreen, 22);
    }
  }
}

// Moves the highlight onto a grid cell, using the same numbering as kStageGridCell: cell 13 is row
// 2, column 3. The cell must lie within 0 to 19, since both position tables are indexed without a
// check.
TB_GUEST_SIGNED_FUNCTION(MenuGridEntry, int32_t cell) {
  const int32_t row = cell / 5, column = cell - 5 * row;
  set_f(base, kMenuHighlightY, static_cast<float>(LoadS32(base, kMenuGridRowY + 4 * static_cast<uint32_t>(row))));
  set_f(base, kMenuHighlightX, static_cast<float>(LoadS32(base, kMenuGridColumnX + 4 * static_cast<uint32_t>(column))));
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen12Enter) {
  // A network game uses neither word, so both are set to -1.
  if (LoadS32(base, kFrontEndMode) == kNetworkMode) {
    Store32(base, kUnlockNoticeRow, static_cast<uint32_t>(-1));
    Store32(base, kReplayStageRow, static_cast<uint32_t>(-1));
  } else {
    // Compares the chosen row r with the notice row u. With u = 4, choosing 4 marks it as the
    // replayed row, choosing 5 leaves both words alone, and any other row resets both to -1.
    const int32_t r = LoadS32(base, kSelectedStageRow), u = LoadS32(base, kUnlockNoticeRow);
    if (r == u) {
      Store32(base, kReplayStageRow, static_cast<uint32_t>(r));
    } else if (r != u + 1) {
      Store32(base, kUnlockNoticeRow, static_cast<uint32_t>(-1));
      Store32(base, kReplayStageRow, static_cast<uint32_t>(-1));
    }
  }
  // Here the menu's choice is passed on to the game, so both selection words must be final by now.
  slots::SetNextStage.Call(ctx, base, Load32(base, kSelectedStage));
  slots::SetCurrentDifficulty.Call(ctx, base, Load32(base, kSelectedDifficulty));
  ReleaseMenuModel(ctx, base);
  Store8(base, kScreen12Byte, 0);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen09Enter) {
  Store32(base, kSelectedDifficulty, static_cast<uint32_t>(-1));
  clear_words(base, {kMenuConfirmed, kMenuBackChosen});
  EnsureMenuModel(ctx, base);
  const StageRow& row = StageRowAt(base, Load32(base, kSelectedStageRow));
  // Places the highlight afresh from the stage's availability, so it is right whichever way the
  // screen was reached.
  difficulty_highlight(base, available(ctx, base, static_cast<uint32_t>(static_cast<int32_t>(row.progress))));
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen10Enter) {
  clear_words(base, {kMenuAltChosen, kMenuConfirmed, kMenuBackChosen, kBackHighlight, kPointerOnPrompt2,
                     kPointerOnPrompt1, kQ88Row4Hover, kQ88Row1Hover, kQ88Row2Hover, kQ88Row3Hover});
  EnsureMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen10Update) {
  // Hover is worked out only while the select buttons are up. During a drag the slider it began on
  // therefore keeps the input, even if the cursor strays over another row or prompt.
  if (!held(ctx, base, kSelectButtons)) {
    clear_words(base, {kBackHighlight, kPointerOnPrompt2, kPointerOnPrompt1, kQ88Row1Hover, kQ88Row2Hover,
                       kQ88Row3Hover, kQ88Row4Hover});
    const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
    const float x0 = ImageFloat(base, kPromptRegionLeft);
    if (x > x0 && y > ImageFloat(base, kBackRegionTop)) {
      Store32(base, kBackHighlight, 1);
    } else if (slots::CursorOnSecondPrompt.Call(ctx, base) != 0) {
      Store32(base, kPointerOnPrompt2, 1);
    } else if (x > x0 && y <= ImageFloat(base, kSecondPromptTop)) {
      Store32(base, kPointerOnPrompt1, 1);
    } else {
      // Each of the first three rows is 33 units high: 164 to 196, 197 to 229 and 230 to 262, with
      // everything from 263 down belonging to row 4. A y of 229.9 is cut to 229 and still means
      // row 2. Above 164 the pointer counts as being on prompt 2, so selecting there confirms.
      const int32_t n = Truncate(y);
      const uint32_t word = n >= 263   ? kQ88Row4Hover
                            : n >= 230 ? kQ88Row3Hover
                            : n >= 197 ? kQ88Row2Hover
                            : n >= 164 ? kQ88Row1Hover
                                       : kPointerOnPrompt2;
      Store32(base, word, 1);
    }
  }
  if (pressed(ctx, base, kFurtherButton)) {
    Store32(base, kMenuAltChosen, 1);
    Sound(ctx, base, kMenuSound, 5503);
  } else if (pressed(ctx, base, kSelectButtons)) {
    // A press on a slider row matches none of these; it only plays the sound, and the value is set
    // by the drag step below.
    if (Load32(base, kPointerOnPrompt2) != 0) Store32(base, kMenuConfirmed, 1);
    else if (Load32(base, kBackHighlight) != 0) Store32(base, kMenuBackChosen, 1);
    else if (Load32(base, kPointerOnPrompt1) != 0) Store32(base, kMenuAltChosen, 1);
    Sound(ctx, base, kMenuSound, 5519);
  } else if (pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 5524);
  }
  if (held(ctx, base, kSelectButtons)) {
    const float k0 = ImageFloat(base, kConstA80), k2 = ImageFloat(base, kConstAD8);
    float v = (LoadF32(base, kFrontEndCursorX) - ImageFloat(base, kCaptionFixedX)) * ImageFloat(base, kSliderScale);
    // Clamped before it is squared, so a cursor beyond either end of the slider gives the end
    // value and not a square that keeps growing.
    v = v > k2 ? k2 : v < k0 ? k0 : v;
    // Rows 1 to 3 follow a square curve for finer control at the low end: half of a given v yields
    // a quarter of its rate. Row 4 takes v directly.
    const float curve = (v * v) * ImageFloat(base, kConstB88);
    if (Load32(base, kQ88Row4Hover) != 0) set_f(base, kQ88Rate4, v);
    else if (Load32(base, kQ88Row1Hover) != 0) set_f(base, kQ88Rate1, curve);
    else if (Load32(base, kQ88Row2Hover) != 0) set_f(base, kQ88Rate2, curve);
    else if (Load32(base, kQ88Row3Hover) != 0) set_f(base, kQ88Rate3, curve);
  }
  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  for (uint32_t e : {0u, 1u, 3u, 6u}) SetNodeState(ctx, base, Load32(base, kFrontEndModel), e, 1);
  slots::MenuStickInput.Call(ctx, base, 0u);
  // The further choice skips the objective screen and jumps straight to screen 12, while
  // confirming goes to 11 first. It is tested first, so it wins over the other two.
  if (Load32(base, kMenuAltChosen) != 0) {
    Store32(base, kQ88AltFlag, 1);
    Store32(base, kJumpScreen, 12);
  } else if (Load32(base, kMenuConfirmed) != 0) {
    Store32(base, kRequestedScreen, 11);
  } else if (Load32(base, kMenuBackChosen) != 0) {
    set_f(base, kMenuHighlightX, ImageFloat(base, kDifficultyHighlightX));
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, 9);
    // Going back puts the highlight on the difficulty that was chosen, not on the highest one
    // available.
    const int32_t d = LoadS32(base, kSelectedDifficulty);
    set_f(base, kMenuHighlightY, static_cast<float>(kDifficultyRowPitch * d + kDifficultyRowMiddle));
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen11Enter) {
  clear_words(base, {kMenuConfirmed, kMenuBackChosen});
  Store32(base, kScreen11WordA, 5);
  Store32(base, kScreen11WordB, 0);
  EnsureMenuModel(ctx, base);
  stage_objectives(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen11Leave) {
  // A jump screen of 0 or more means the menu flow is being left, so the model is released; a
  // negative word keeps it for the next menu screen.
  if (LoadS32(base, kJumpScreen) >= 0) ReleaseMenuModel(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen13Enter) {
  clear_words(base, {kMenuConfirmed, kMenuBackChosen});
  EnsureMenuModel(ctx, base);
  stage_objectives(ctx, base);
  set_f(base, kMenuHighlightX, ImageFloat(base, kResultsHighlightX));
  set_f(base, kMenuHighlightY, ImageFloat(base, kResultsHighlightY));
  if (Load32(base, kMenuMusicRestart) != 0) {
    // The slot word is cleared before the cue is started; StageListEnter starts the same cue
    // without this step.
    Store32(base, kMusicSlotWords, 0);
    slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kMenuMusic));
    Store32(base, kMenuMusicRestart, 0);
  }
}

TB_GUEST_SIGNED_FUNCTION(ModifierListEnter) {
  clear_words(base, {kMenuConfirmed, kMenuBackChosen});
  EnsureMenuModel(ctx, base);
  stage_objectives(ctx, base);
  if (Load32(base, kModifierJustUnlocked) != 0) Sound(ctx, base, kUnlockSound, kUnlockSoundLine);
}

TB_GUEST_SIGNED_FUNCTION(ModifierSetupEnter) { modifier_setup_enter(ctx, base, false); }
// Lists only modifiers that pass ModifierFlagBit2, whatever screens came before.
TB_GUEST_SIGNED_FUNCTION(ModifierSetupAltEnter) { modifier_setup_enter(ctx, base, true); }

TB_GUEST_SIGNED_FUNCTION(DrawViewLayoutRow, float x0) {
  {
    // The inner block ends the text chain's lifetime before any quad of the row is drawn.
    const uint32_t text = slots::TextById.Call(ctx, base, kViewLayoutText);
    TextChain chain(ctx, base);
    chain.Create(Load32(base, kFontA), text);
    chain.Step(slots::TextSetPosition, {x0, ImageFloat(base, kViewLabelY)});
    chain.Step(slots::TextSetColour, {}, 255);
  }
  const float k0 = ImageFloat(base, kConstA80), k2 = ImageFloat(base, kConstAD8);
  float x = x0;
  for (uint32_t i = 0; i < 4; ++i) {
    // Skipped before x moves on, so a missing layout leaves no gap: with only 0 and 2 available,
    // they stand at x0 and one step to its right.
    if (Load8(base, kViewLayoutAvailable + i) == 0) continue;
    // The box is drawn ahead of the icon so that the icon lies on top. Highlighted and chosen are
    // separate states: the box follows the highlight, the bright colour the current layout.
    if (LoadS32(base, kViewLayoutHighlight) == static_cast<int32_t>(i)) {
      const float left = x - ImageFloat(base, kImageTwo);
      slots::DrawQuadImmediate.Call(ctx, base, k0, k0, k0, ImageFloat(base, kImageHalf), left,
                                    ImageFloat(base, kViewBoxTop), left + ImageFloat(base, kViewBoxWidth),
                                    ImageFloat(base, kViewBoxBottom), 0u, 0u);
    }
    const uint32_t colour = LoadS32(base, kViewLayout) == static_cast<int32_t>(i) ? kViewColour : kViewDimmedColour;
    const uint32_t texture =
        slots::PickAlternateOrDefault.Call(ctx, base, kFrontEndTextureTable + 16 * kViewLayoutTextures[i]);
    slots::DrawDebugTexturedQuad.Call(ctx, base, texture, colour, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 2u, x,
                                      ImageFloat(base, kViewIconTop), x + ImageFloat(base, kViewIconWidth),
                                      ImageFloat(base, kConst2EF4), k0, k0, k2, k2);
    x = x + ImageFloat(base, kViewIconStep);
  }
}

// An option counts only if its word is nonzero and its bit in the flags byte is set. With flags 5
// and words 0, 1 and 2 nonzero, options 0 and 2 count. Every selected id of kModifierPack then
// adds one more.
TB_GUEST_SIGNED_FUNCTION(CountSelectedModifierFlags) {
  uint32_t c = 0;
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  for (uint32_t j = 0; j < 6; ++j)
    if (Load16(base, kSetupOptionWords + 2 * j) != 0 && ((flags >> j) & 1) != 0) ++c;
  for (uint8_t id : kModifierPack)
    if (Load8(base, kModifierSelection + id) != 0) ++c;
  return c;
}
