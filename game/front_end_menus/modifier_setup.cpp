// The modifier set-up's update (screen 22): two columns of modifiers toggled
// with the pointer, on to the stage list or back to the main menu.
#include <algorithm>

#include "front_end_menus/front_end_menus.h"
#include "player_control/menu_text_draws.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "render_text/render_text.h"
#include "player_control/player_control.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// Handles one menu screen in two passes over words in guest memory. The update first works out
// what the pointer is over, turns a button press into a confirm, back or toggle request, and then
// acts on one of those requests. The draw reads the hovered row the update left behind, along with
// the same selection bytes, one per modifier id. Both passes clamp the list count to the number of
// ids. Entries 0 to 11 form the left column and later ones the right, so hover and draw must share
// the same row geometry.
constexpr int32_t kColumnRows = 12, kRightColumnX = 220, kFirstRowY = 53, kRowStep = 20;
constexpr uint32_t kUnlistedModifier = 23;  // listed, dimmed, never hovered
constexpr uint32_t kPairA = 26, kPairB = 27;  // each switches the other off
constexpr uint32_t kSetupParts[] = {0, 42, 6};
constexpr uint32_t kOnToStagesText = 40353;
constexpr uint32_t kOnText = 40051, kOffText = 40052;
constexpr uint32_t kRowColour = 0x000000FF, kDimmedRow = 0x00000070, kOnColour = 0xA00000FF;

bool setup_pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}

uint32_t listed(const uint8_t* base, int32_t entry) { return Load32(base, kModifierSetupList + 4 * static_cast<uint32_t>(entry)); }

// The lowest row of a column whose top lies above the pointer.
bool column_row(uint8_t* base, int32_t first, int32_t rows, int32_t py) {
  // Scanning from the bottom lets a single comparison with each row's top suffice: a pointer at y
  // 100 fails row 3 (top 113) and takes row 2 (top 93). There is no lower limit, so a pointer
  // below the last row still takes that row, and one over a skipped row takes the next listed row
  // above it. Above y 53 nothing is stored.
  for (int32_t i = rows - 1; i >= 0; --i) {
    if (listed(base, first + i) == kUnlistedModifier) continue;
    if (py >= kFirstRowY + kRowStep * i) {
      Store32(base, kSetupHoveredRow, static_cast<uint32_t>(first + i));
      return true;
    }
  }
  return false;
}

// Clearing the hovered row to 0 makes entry 0 the default whenever no row is found or a prompt
// takes the pointer. The prompt flags therefore have to be checked before the row is trusted.
void setup_hover(uint8_t* base, bool any_on) {
  for (uint32_t w : {kBackHighlight, kPointerOnPrompt1, kPointerOnPrompt2, kSetupHoveredRow}) Store32(base, w, 0);
  const float x = LoadF32(base, kFrontEndCursorX), y = LoadF32(base, kFrontEndCursorY);
  if (x > ImageFloat(base, kPromptRegionLeft)) {
    // Both prompt tests have only an upper edge, so their order decides which one wins when the
    // pointer is below both tops.
    if (y > ImageFloat(base, kBackRegionTop)) {
      Store32(base, kBackHighlight, 1);
      return;
    }
    // Without a modifier on, this prompt is not offered and the pointer falls through to the rows.
    if (any_on && y > ImageFloat(base, kSecondPromptTop)) {
      Store32(base, kPointerOnPrompt2, 1);
      return;
    }
  }
  const int32_t px = Truncate(x), py = Truncate(y);
  const int32_t n = std::min(LoadS32(base, kModifierSetupCount), static_cast<int32_t>(kModifierIds));
  // With 15 entries the right column holds entries 12 to 14. If it yields no row, the left column
  // is tried at the same height.
  if (n > kColumnRows && px >= kRightColumnX && column_row(base, kColumnRows, n - kColumnRows, py)) return;
  column_row(base, 0, std::min(n, kColumnRows), py);
}

void toggle(uint8_t* base, uint32_t id) {
  if (id < 1 || id > kModifierIds) return;  // list words outside the ids name no modifier
  const uint8_t on = Load8(base, kModifierSelection + id) == 0 ? 1 : 0;
  Store8(base, kModifierSelection + id, on);
  // The partner is cleared only when one of the pair is switched on; switching one off leaves the
  // other as it is.
  if (on != 0 && id == kPairA) Store8(base, kModifierSelection + kPairB, 0);
  if (on != 0 && id == kPairB) Store8(base, kModifierSelection + kPairA, 0);
}

// A row text as the help text draws it, with no extra scaling.
void setup_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  // The text call takes x and y by guest address, so they need stack words that live until it
  // returns.
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, kFontA), Load32(base, kStyleA), colour, width, height,
                               0u, 0u, -1.0f);
}

void setup_row(PPCContext& ctx, uint8_t* base, int32_t entry, bool right) {
  const uint32_t id = listed(base, entry);
  // Entry 14 on the right becomes row 2, at y 53 + 40 = 93.
  const int32_t i = right ? entry - kColumnRows : entry, y = kFirstRowY + kRowStep * i;
  const int32_t name_x = right ? kRightColumnX : 55, state_x = right ? 344 : 179;
  const uint32_t colour = id == kUnlistedModifier ? kDimmedRow : kRowColour;
  const uint32_t name = slots::ModifierNameText.Call(ctx, base, id);
  const int32_t w = Measure(ctx, base, name, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize)).second;
  if (LoadS32(base, kSetupHoveredRow) == entry) {
    // The hovered row reads 0 while the pointer is on a prompt, so without this test entry 0 would
    // show a bar there.
    const bool over_prompt = slots::CursorOnBackRegion.Call(ctx, base) != 0 ||
                             (!right && slots::CursorOnSecondPrompt.Call(ctx, base) != 0);
    const int32_t left = right ? 218 : 53, extra = right ? 225 : 60;
    if (!over_prompt)
      slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(left), static_cast<int32_t>(y - 1),
                                   static_cast<int32_t>(w + extra), static_cast<int32_t>(y + 14), kBarColour);
  }
  setup_text(ctx, base, name_x, y, name, colour);
  // The range test keeps the load inside the selection bytes; an id outside it is shown as off.
  const bool on = id >= 1 && id <= kModifierIds && Load8(base, kModifierSelection + id) != 0;
  setup_text(ctx, base, state_x, y, slots::TextById.Call(ctx, base, on ? kOnText : kOffText),
             on ? kOnColour : colour);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModifierSetupDraw) {
  TB_CALL(DrawMenuBackdrop);
  const int32_t n = std::min(LoadS32(base, kModifierSetupCount), static_cast<int32_t>(kModifierIds));
  for (int32_t entry = 0; entry < n; ++entry) setup_row(ctx, base, entry, entry >= kColumnRows);
  bool any_on = false;
  // Counted afresh here, so a toggle made by the update already shows in this prompt.
  for (uint32_t id = 1; id <= kModifierIds; ++id) any_on = any_on || Load8(base, kModifierSelection + id) != 0;
  if (any_on) slots::DrawPromptSecond.Call(ctx, base, 1u);
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(ModifierSetupUpdate) {
  // Cleared on every update so that one press toggles a row once.
  Store32(base, kSetupToggleRequest, 0);
  Store32(base, kAnyModifierAvailable, 1);
  bool any_on = false;
  // Taken before any toggle below, so the hover and button tests see the selection as it stood
  // when the update began.
  for (uint32_t id = 1; id <= kModifierIds; ++id) any_on = any_on || Load8(base, kModifierSelection + id) != 0;

  // A held select keeps last frame's hover, so the press acts on it.
  if (slots::PadButtonsHeld.Call(ctx, base, Load32(base, kMenuPadWord), kSelectButtons) == 0)
    setup_hover(base, any_on);

  if (setup_pressed(ctx, base, kSelectButtons)) {
    // A select that is on neither prompt becomes a toggle of the hovered row, which is entry 0 if
    // the pointer is above the rows.
    if (Load32(base, kPointerOnPrompt2) != 0) Store32(base, kMenuConfirmed, 1);
    else if (Load32(base, kBackHighlight) != 0) Store32(base, kMenuBackChosen, 1);
    else Store32(base, kSetupToggleRequest, 1);
    Sound(ctx, base, kMenuSound, 0);
  } else if (any_on && setup_pressed(ctx, base, kFurtherButton)) {
    Store32(base, kMenuConfirmed, 1);
    Sound(ctx, base, kMenuSound, 0);
  } else if (setup_pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 0);
  }

  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  for (uint32_t part : kSetupParts) SetNodeState(ctx, base, model, part, 1);
  slots::MenuStickInput.Call(ctx, base, 0u);

  // Confirm is tested before back, and both before the toggle, so at most one request is acted on
  // per update.
  if (Load32(base, kMenuConfirmed) != 0) {
    Store32(base, kRequestedScreen, 8);
    StoreF32(base, kMenuHighlightX, static_cast<float>(LoadS32(base, kStageGridFirstX)));
    StoreF32(base, kMenuHighlightY, static_cast<float>(LoadS32(base, kStageGridFirstY)));
    // A zero time is only noted; the message is posted either way.
    if (Load32(base, kSetupMessageTime) == 0)
      NoteUnplacedZero(kSetupMessageTime, "kSetupMessageTime",
                       "the modifier set-up's message on the way to the stage grid is not shown");
    slots::PostTimedMessage.Call(ctx, base, kOnToStagesText, static_cast<uint8_t>(0), 0u,
                                 LoadF32(base, kSetupMessageTime));
  } else if (Load32(base, kMenuBackChosen) != 0) {
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, 7);
    slots::LayoutMenuItems.Call(ctx, base, 1);
  } else if (Load32(base, kSetupToggleRequest) != 0) {
    const int32_t row = LoadS32(base, kSetupHoveredRow);
    // The bound keeps the list read within the possible entries; the id found there is checked
    // again by the toggle itself.
    if (row >= 0 && row < static_cast<int32_t>(kModifierIds)) toggle(base, listed(base, row));
  }
}
