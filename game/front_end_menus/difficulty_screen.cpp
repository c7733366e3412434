// The difficulty select screen (9) and the heading panel of the mission
// screens.
#include "front_end_menus/front_end_menus.h"
#include "player_control/menu_text_draws.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "player_control/player_control.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// Runs and draws the screen where a difficulty row, 0 to 3, is picked for the stage row chosen
// earlier. The update handler turns cursor and buttons into shared guest words (hovered row, back
// highlight, confirmed and back flags) and then into the next screen; the draw handler reads the
// hovered row back from those words. Both ask open_difficulty for the highest row on offer, so the
// rows drawn and the rows that can be hovered must keep the same test. Heading lines are built by
// PanelLine in one guest buffer, which the draw handler owns and reuses from text to text.
constexpr uint32_t kDifficultyTitle = 39971, kDifficultyNames = 39972, kVariantRowLabels = 40201;
constexpr uint32_t kDifficultyNameTexts = 39955, kDifficultyLineEnd = 39968;
constexpr uint32_t kMarkedStageLine = 39969, kChosenStageLine = 39970;
constexpr uint32_t kConfirmSound = 77;
constexpr uint32_t kDifficultyParts[] = {0, 1, 3, 4};
// While this modifier is active, rows 0 to 2 are marked without looking at the player's
// completion, though closed rows still stay out.
constexpr uint32_t kAnyStageModifier = 75;
constexpr uint32_t kCompleted = 3;
constexpr uint32_t kPanelX = 55;

bool pad_pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}

// The chosen row's highest open difficulty, -1 when it is not open.
int32_t open_difficulty(PPCContext& ctx, uint8_t* base) {
  const int32_t row = LoadS32(base, kSelectedStageRow);
  // The row word can hold a value outside the table, so it is checked before StageRowAt indexes
  // with it. Callers then see -1, which leaves row 0 alone on offer.
  if (row < 0 || row >= static_cast<int32_t>(kStageRowCount)) return -1;
  const int32_t progress = StageRowAt(base, static_cast<uint32_t>(row)).progress;
  return static_cast<int32_t>(static_cast<uint32_t>(slots::StageAvailableState.Call(ctx, base,
                                                                                    static_cast<uint32_t>(progress))));
}

// DrawMenuHelpText takes x and y by address, so they are put in two words of a guest stack frame
// and their addresses passed. Font, style and text size are the menu's shared ones; the viewport's
// width and height go along as well.
void panel_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, kFontA), Load32(base, kStyleA), colour, width, height,
                               0u, 0u, ImageFloat(base, kTextSize));
}

// A line built in a bounded buffer: a part that does not fit leaves the
// line empty rather than cut.
class PanelLine {
 public:
  // The terminator is stored at once, so a line that gets no parts reads as empty text and not as
  // what the buffer held before.
  PanelLine(uint8_t* base, uint32_t buffer) : base_(base), buffer_(buffer) { Store16(base, buffer, 0); }
  PanelLine& Add(uint32_t text) {
    // A text address of 0 adds nothing, which lets callers pass an absent separator. After a
    // failure, later parts are ignored too; otherwise a short last part would appear alone as if
    // it were the whole line.
    if (failed_ || text == 0) return *this;
    uint32_t n = 0;
    while (Load16(base_, text + 2 * n) != 0) {
      // One unit is kept for the terminator: with 3000 units the last character may go to index
      // 2998 and the terminator to 2999. A line of 2999 characters fits, and one more empties it.
      if (length_ + n + 1 >= kPanelBufferUnits) {
        failed_ = true;
        length_ = 0;
        Store16(base_, buffer_, 0);
        return *this;
      }
      Store16(base_, buffer_ + 2 * (length_ + n), Load16(base_, text + 2 * n));
      ++n;
    }
    // The length moves on after the whole part is copied, so the units above were written relative
    // to the old end. The terminator then closes the line, and the next Add overwrites it.
    length_ += n;
    Store16(base_, buffer_ + 2 * length_, 0);
    return *this;
  }

 private:
  uint8_t* base_;
  uint32_t buffer_, length_ = 0;
  bool failed_ = false;
};

uint32_t text_of(PPCContext& ctx, uint8_t* base, uint32_t id) { return slots::TextById.Call(ctx, base, id); }

// A separator text of the player's data; a line goes on without one.
uint32_t separator(uint8_t* base, uint32_t word, std::string_view name) {
  const uint32_t text = Load32(base, word);
  if (text == 0) NoteUnplacedZero(word, name, "the mission panels' stage lines go without it");
  return text;
}

// Builds the line as lead text, label, separator, stage name, separator, and draws it before
// returning, so the caller can hand the same buffer to the next line. The row must already be
// inside the stage table.
void stage_line(PPCContext& ctx, uint8_t* base, uint32_t buffer, int32_t y, uint32_t lead, uint32_t row) {
  const StageRow& r = StageRowAt(base, row);
  PanelLine(base, buffer)
      .Add(text_of(ctx, base, lead))
      .Add(r.label)
      .Add(separator(base, kPanelSeparatorA, "kPanelSeparatorA"))
      .Add(text_of(ctx, base, r.name_id))
      .Add(separator(base, kPanelSeparatorB, "kPanelSeparatorB"));
  panel_text(ctx, base, kPanelX, y, buffer, 0x000000FF);
}

// The slot whose progress marks the rows: the menu pad's, or the primary
// one when that slot asks for it (option bit 2).
uint32_t marks_slot(PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(Load32(base, kMenuPadWord)));
  // Slot 0 means that no player was found, and it is returned as it is without the option test;
  // the draw handler then shows no completion for it.
  if (slot != 0 && slots::TestPlayerOptionBit.Call(ctx, base, slot, 2) != 0)
    return slots::PrimaryPlayerSlot.Call(ctx, base);
  return slot;
}

// The cursor start of the next screen is the player's data; without it the
// pointer stays where the player left it rather than jumping to the corner.
void next_screen_cursor(uint8_t* base) {
  const uint32_t x = Load32(base, kDifficultyNextCursor), y = Load32(base, kDifficultyNextCursor + 4);
  // The words are compared as raw bits, and both must be zero to count as absent. A start of x 0
  // and y 120 is therefore still used.
  if (x == 0 && y == 0) {
    NoteUnplacedZero(kDifficultyNextCursor, "kDifficultyNextCursor",
                     "the briefing and the custom difficulty open with the pointer where screen 9 left it");
    return;
  }
  StoreF32(base, kMenuHighlightX, LoadF32(base, kDifficultyNextCursor));
  StoreF32(base, kMenuHighlightY, LoadF32(base, kDifficultyNextCursor + 4));
}

// The completion mark's picture, scale and x are the player's data: without
// any of them no mark is drawn (nor a picture record read at address 0).
bool mark_known(uint32_t picture, float scale, float x) {
  // The three values are tested in turn and the first one missing is the one noted, all with the
  // same message. The caller must ask before it reads the picture's size fields.
  constexpr std::string_view kNoMarks = "screen 9 draws no completion marks";
  if (picture == 0) {
    NoteUnplacedZero(kCompletionPicture, "kCompletionPicture", kNoMarks);
  } else if (scale == 0) {
    NoteUnplacedZero(kCompletionMarkScale, "kCompletionMarkScale", kNoMarks);
  } else if (x == 0) {
    NoteUnplacedZero(kCompletionMarkX, "kCompletionMarkX", kNoMarks);
  } else {
    return true;
  }
  return false;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawStageInfoPanel, uint32_t buffer) {
  const int32_t difficulty = LoadS32(base, kSelectedDifficulty);
  // The range check keeps the text id within the four names, 39955 to 39958. With another value
  // the line at y 87 is left out and the stage lines keep their places.
  if (difficulty >= 0 && difficulty <= 3) {
    PanelLine(base, buffer)
        .Add(text_of(ctx, base, kDifficultyNameTexts + static_cast<uint32_t>(difficulty)))
        .Add(text_of(ctx, base, kDifficultyLineEnd));
    panel_text(ctx, base, kPanelX, 87, buffer, 0x000000FF);
  }
  // Without a chosen stage the panel names no stage.
  const int32_t stage = LoadS32(base, kSelectedStageRow);
  if (stage < 0 || stage >= static_cast<int32_t>(kStageRowCount)) return;
  // Searches back from the chosen stage, itself included, for the nearest row with a nonzero
  // word16. With stage 7 and such rows at 2 and 5, row 5 is named; if there is none down to row 0,
  // the line at y 103 stays blank.
  for (int32_t r = stage; r >= 0; --r)
    if (StageRowAt(base, static_cast<uint32_t>(r)).word16 != 0) {
      stage_line(ctx, base, buffer, 103, kMarkedStageLine, static_cast<uint32_t>(r));
      break;
    }
  stage_line(ctx, base, buffer, 119, kChosenStageLine, static_cast<uint32_t>(stage));
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen09Update) {
  const int32_t n = open_difficulty(ctx, base);
  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  // The node states are set after the reset above, which would otherwise undo them.
  for (uint32_t part : kDifficultyParts) SetNodeState(ctx, base, model, part, 1);

  Store32(base, kBackHighlight, 0);
  // Hover is worked out anew on each update. Over the back region it stays -1, so the draw handler
  // shows no selection bar and a select press means back.
  Store32(base, kHoveredItem, static_cast<uint32_t>(-1));
  if (slots::CursorOnBackRegion.Call(ctx, base) != 0) {
    Store32(base, kBackHighlight, 1);
  } else {
    const float y = LoadF32(base, kFrontEndCursorY);
    int32_t row = 0;
    // Rows are tried from the lowest on screen upward, and the first open one whose top is at or
    // above the cursor wins. With n = 1, a cursor down at row 3 lands on row 1. Row 0 needs no
    // test: it is the fallback even when n is -1.
    for (int32_t r = 3; r >= 1; --r)
      if (n >= r && y >= DifficultyRowTop(r)) {
        row = r;
        break;
      }
    Store32(base, kHoveredItem, static_cast<uint32_t>(row));
  }

  if (pad_pressed(ctx, base, kSelectButtons)) {
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
      Sound(ctx, base, kMenuSound, 0);
    } else if (LoadS32(base, kHoveredItem) >= 0) {
      // The selected difficulty is written here, on confirmation, and not while hovering, so the
      // heading panel keeps the earlier value until then.
      Store32(base, kSelectedDifficulty, Load32(base, kHoveredItem));
      Store32(base, kMenuConfirmed, 1);
      Sound(ctx, base, kConfirmSound, 0);
    }
  } else if (pad_pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 0);
  }
  slots::MenuStickInput.Call(ctx, base, 0u);

  // The flags are read after all the input above, so a press takes effect in the same update.
  // Confirmation is tested first and wins if both flags are set.
  if (Load32(base, kMenuConfirmed) != 0) {
    // Row 3 leads to screen 10, the custom difficulty; rows 0 to 2 go to the briefing, screen 11.
    Store32(base, kRequestedScreen, LoadS32(base, kSelectedDifficulty) == 3 ? 10 : 11);
    next_screen_cursor(base);
  } else if (Load32(base, kMenuBackChosen) != 0) {
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, 8);
    // Going back passes the chosen row's progress index to the stage grid, but just for a row
    // inside the table.
    const int32_t row = LoadS32(base, kSelectedStageRow);
    if (row >= 0 && row < static_cast<int32_t>(kStageRowCount))
      slots::MenuGridEntry.Call(ctx, base,
                                static_cast<int32_t>(static_cast<int32_t>(StageRowAt(base, static_cast<uint32_t>(row)).progress)));
  }
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen09Draw) {
  const int32_t n = open_difficulty(ctx, base);
  const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
  slots::DrawQuadPreset.Call(ctx, base, k0, k0, k0, k1);
  TB_CALL(DrawMenuBackdrop);
  // The buffer is counted in 16-bit units, so the frame takes two bytes for each: 6000 in all. It
  // lives as long as this handler runs.
  GuestFrame frame(ctx, 2 * kPanelBufferUnits);
  const uint32_t buffer = frame.locals();
  slots::DrawStageInfoPanel.Call(ctx, base, buffer);
  panel_text(ctx, base, 55, 143, text_of(ctx, base, kDifficultyTitle), 0x000000FF);

  const bool variant = Load32(base, kVariantMode) != 0;
  const int32_t hovered = LoadS32(base, kHoveredItem);
  // The bar starts further left in variant mode, at 76 and not 126, because the row labels there
  // are words and reach further left than a single digit.
  if (hovered >= 0)
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(variant ? 76u : 126u),
                                 kDifficultyBarTop + kDifficultyRowPitch * hovered, 240,
                                 kDifficultyBarBottom + kDifficultyRowPitch * hovered, kBarColour);
  for (int32_t r = 0; r <= 3; ++r) {
    // Row 0 is drawn even when n is -1, matching the update handler's fallback row.
    if (r > 0 && r > n) continue;
    const int32_t y = kDifficultyTextTop + kDifficultyRowPitch * r;
    if (variant) {
      const uint32_t label = text_of(ctx, base, kVariantRowLabels + static_cast<uint32_t>(r));
      const int32_t w = Measure(ctx, base, label, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize)).second;
      // The label is set right-aligned against x 140: one measured 40 wide starts at 100.
      panel_text(ctx, base, 140 - w, y, label, 0x000000FF);
    } else {
      // Rows count from 0 but are shown from 1, so row 0 gives "1". The digit and its terminator
      // overwrite the heading text, which has been drawn by now.
      Store16(base, buffer, static_cast<uint16_t>('1' + r));
      Store16(base, buffer + 2, 0);
      panel_text(ctx, base, 130, y, buffer, 0x000000FF);
    }
    panel_text(ctx, base, 150, y, text_of(ctx, base, kDifficultyNames + static_cast<uint32_t>(r)), 0x000000FF);
  }
  TB_CALL(DrawPromptThird);

  // Row 3, the custom difficulty, never shows a mark.
  const bool every_row = slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kAnyStageModifier) != 0;
  const int32_t row = LoadS32(base, kSelectedStageRow);
  // With no valid stage row the progress is -1, which skips the completion lookup; marks can then
  // come from the modifier alone.
  const int32_t progress = row >= 0 && row < static_cast<int32_t>(kStageRowCount)
                               ? StageRowAt(base, static_cast<uint32_t>(row)).progress
                               : -1;
  for (int32_t r = 0; r <= 2; ++r) {
    if (r > 0 && r > n) continue;
    bool marked = every_row;
    if (!marked && progress >= 0) {
      const uint32_t slot = marks_slot(ctx, base);
      marked = slot != 0 && slots::StageCompletionState.Call(ctx, base, slot, static_cast<uint32_t>(progress),
                                                             static_cast<uint32_t>(r)) == kCompleted;
    }
    if (!marked) continue;
    const uint32_t picture = slots::PickAlternateOrDefault.Call(ctx, base, kCompletionPicture);
    const float scale = LoadF32(base, kCompletionMarkScale);
    if (!mark_known(picture, scale, LoadF32(base, kCompletionMarkX))) continue;
    GuestFrame quad(ctx, 16, 13);
    // The 16 local bytes hold two float pairs, the centre at offset 0 and the size at offset 8.
    const uint32_t centre = quad.locals(), size = centre + 8;
    Vec2& at = View<Vec2>(base, centre);
    at.x = LoadF32(base, kCompletionMarkX);
    at.y = static_cast<float>(kDifficultyRowMiddle + kDifficultyRowPitch * r);
    Vec2& extent = View<Vec2>(base, size);
    // The picture record keeps its size as integers at offsets 8 and 12. The quad is scaled, so 32
    // units at a scale of 0.5 cover 16, while the call below also gets the unscaled size.
    extent.x = static_cast<float>(LoadS32(base, picture + 8)) * scale;
    extent.y = static_cast<float>(LoadS32(base, picture + 12)) * scale;
    // These words are arguments 9 to 13. The first eight are in the call's list, and the rest must
    // be on the guest stack before the call is made.
    const uint32_t words[5] = {255, 255, 255, 255, 2};
    for (unsigned i = 0; i < 5; ++i) SetStackArgument(base, ctx, 9 + i, words[i]);
    CallGuest(ctx, base, slots::DrawTextureRecordQuad,
              {picture, centre, size, Load32(base, picture + 8), Load32(base, picture + 12), 0, 0, 0});
  }
  TB_CALL(DrawMenuCursor);
}
