// The main menu (screen 7) and the menu backdrop that most menu screens draw
// first.
#include "consolelib/user_services.h"
#include "player_control/menu_text_draws.h"
#include "character_models/animated_model.h"
#include "core_matrix/matrix.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "render_text/text_bank.h"
#include "front_end_menus/upper_calls.h"
#include "game_menus/menu_hooks.h"
#include "game_pads/pads.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "game_pools/pools.h"
#include "render_immediate/render_immediate.h"
#include "game_state.h"
#include "player_control/player_control.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// Handles the main menu's input and drawing, and draws the model backdrop that other menu screens
// share. The update handler rebuilds the modifier availability, finds the slot under the pointer,
// and turns a choice into a mode or a requested screen. Drawing runs through a hooked loop; the
// item function takes a slot and the number of rows drawn so far and returns the new count, so
// hidden slots leave no gap. Hit testing and drawing both rely on layout and slot_shown, and must
// change together or the pointer will pick a different row from the one lit.
constexpr uint32_t kMenuModelParts[] = {0, 1, 7, 2};
constexpr uint32_t kShownColour = 0x000000FF, kDimmedColour = 0x00000070;
constexpr uint32_t kDescriptionColour = 0x00000070;
// Positions are counted from 1, so the availability bytes in use are 1 to 80 and byte 0 is left
// alone.
constexpr uint32_t kModifierPositions = 80;
constexpr uint32_t kMatrixBytes = 64;

// Slot 1 depends on a word that the update handler rebuilds on each run, before it does the hit
// test. The draw uses whatever the last update left there.
bool slot_shown(const uint8_t* base, int32_t slot) {
  return slot != 1 || Load32(base, kAnyModifierAvailable) != 0;
}

bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, Load32(base, kMenuPadWord), mask) != 0;
}

bool stick_outside(PPCContext& ctx, uint8_t* base, const PadAxisSlot& axis) {
  const float v = static_cast<float>(axis.Call(ctx, base, Load32(base, kMenuPadWord)));
  // The limits themselves do not count: a value of exactly 0.5 or -0.5 is still taken as a stick
  // at rest.
  return v < -kMainMenuStickLimit || v > kMainMenuStickLimit;
}

struct Layout {
  int32_t text_x, number_x, first_y, row_height, hit_height;
};
Layout layout(const uint8_t* base) {
  return {LoadS32(base, kMainMenuTextX), LoadS32(base, kMenuListX), LoadS32(base, kMenuListY), LoadS32(base, kMenuLineHeight),
          LoadS32(base, kMainMenuHitHeight)};
}

// Index 0 is the text size, 1 to 3 place the picture, and 4 to 6 place and wrap the description.
// That makes 28 bytes, the length checked before the description is drawn.
float panel(const uint8_t* base, uint32_t index) { return LoadF32(base, kMainMenuPanel + 4 * index); }

void choose(PPCContext& ctx, uint8_t* base, int32_t slot) {
  Sound(ctx, base, kChoiceSound, 0);
  // Slots 0 to 2 just store the mode; the switch at the end of the same update turns it into a
  // screen. Slot 5 requests its screen directly and slot 7 starts another title. The sound has
  // already played by then, whatever the slot.
  if (slot >= 0 && slot <= 2) Store32(base, kFrontEndMode, static_cast<uint32_t>(slot));
  else if (slot == 5) Store32(base, kRequestedScreen, 33);
  else if (slot == 7) CallGuest(ctx, base, slots::__imp__XamLoaderLaunchTitle, {kMainMenuLaunchPath, 0});
}

// The pointer's row: the rows below one another from the first, a slot not
// shown taking no room; below them all, the last slot. The port's step
// leaves out the slots that never show.
void hover_rows(PPCContext& ctx, uint8_t* base, float y) {
  const Layout l = layout(base);
  // Slot 7 is stored first as the answer for a pointer below all the rows, and is replaced when a
  // row matches.
  Store32(base, kHoveredItem, 7);
  // Starts one row height above the first row's lower edge, since the loop adds a row height
  // before it compares. With first_y 100, row height 20 and hit height 16 this is 98, so the first
  // row ends at 118 and the next shown one at 138. There is no upper limit: a pointer above the
  // list picks the first row.
  int32_t bottom = l.first_y + l.hit_height - l.row_height + (l.row_height - l.hit_height) / 2;
  GuestFrame frame(ctx, 16);
  // The slot index lives in guest memory because item_skip is given its address and steps it
  // there; it must be read again on each pass.
  const uint32_t index = frame.locals();
  Store32(base, index, 0);
  do {
    const int32_t slot = LoadS32(base, index);
    // In a do-while loop, continue goes to the condition, so item_skip still steps the index. The
    // row's height is not added, which keeps the hit areas level with the closed-up rows.
    if (!slot_shown(base, slot)) continue;
    bottom += l.row_height;
    if (y < static_cast<float>(bottom)) {
      Store32(base, kHoveredItem, static_cast<uint32_t>(slot));
      return;
    }
  } while (MainMenuCallsUp().item_skip.Call(ctx, base, index) != 0);
}

// The number of a drawn row, 1-based, as at most 4 characters.
void number_text(uint8_t* base, uint32_t out, int32_t n) {
  char digits[5] = {};
  int32_t len = 0;
  // Digits come out lowest first and are reversed by the next loop: 12 gives '2', '1' and is
  // written as "12". The len == 0 test lets 0 produce one digit. Beyond four digits the low four
  // remain, so 12345 becomes "2345".
  for (int32_t v = n; len < 4 && (v > 0 || len == 0); v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
  for (int32_t i = 0; i < len; ++i) Store16(base, out + 2 * i, static_cast<uint8_t>(digits[len - 1 - i]));
  Store16(base, out + 2 * len, 0);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MainMenuUpdate) {
  // Any button, or either stick axis beyond its limit, restarts the idle count; otherwise it grows
  // by the frame step and not by one per update.
  if (pressed(ctx, base, 0xFFFF) || stick_outside(ctx, base, slots::PadAxis0) || stick_outside(ctx, base, slots::PadAxis1))
    Store32(base, kScreenTicks, 0);
  else
    Store32(base, kScreenTicks, static_cast<uint32_t>(LoadS32(base, kScreenTicks) + LoadS32(base, kFrameStep)));

  Store32(base, kNetworkMultiplayerChosen, 0);
  // Cleared before the loop and set by the first available modifier. This has to be finished
  // before hover_rows, which asks slot_shown about slot 1.
  Store32(base, kAnyModifierAvailable, 0);
  for (uint32_t i = 1; i <= kModifierPositions; ++i) {
    const bool on = slots::ModifierListEntry.Call(ctx, base, i) != 0;
    Store8(base, kModifierAvailable + i, on ? 1 : 0);
    if (on) Store32(base, kAnyModifierAvailable, 1);
  }

  const uint32_t model = Load32(base, kFrontEndModel);
  slots::ResetModelNodesOfKind18.Call(ctx, base, model);
  slots::SetModelNodesOfKind18.Call(ctx, base, model);
  for (uint32_t part : kMenuModelParts) SetNodeState(ctx, base, model, part, 1);

  Store32(base, kBackHighlight, 0);
  // Stays -1 while the pointer is on the back region, so no row is lit and no item can be chosen
  // there.
  Store32(base, kHoveredItem, static_cast<uint32_t>(-1));
  if (slots::CursorOnBackRegion.Call(ctx, base) != 0) {
    Store32(base, kBackHighlight, 1);
    if (pressed(ctx, base, kSelectButtons)) {
      Store32(base, kMenuBackChosen, 1);
      Sound(ctx, base, kMenuSound, 0);
    }
  } else {
    hover_rows(ctx, base, LoadF32(base, kFrontEndCursorY));
    if (pressed(ctx, base, kSelectButtons)) choose(ctx, base, LoadS32(base, kHoveredItem));
  }
  // Tested outside the pointer branches, so the back button works wherever the pointer is.
  if (pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    Sound(ctx, base, kMenuSound, 0);
  }
  slots::MenuStickInput.Call(ctx, base, 0u);

  // Runs on each update, after the input, so a mode stored by choose takes effect at once.
  switch (LoadS32(base, kFrontEndMode)) {
    case 0:
      Store32(base, kRequestedScreen, 8);
      // The stage grid opens with the pointer on its first cell. The grid's place is kept as
      // integers and the highlight as floats, hence the conversion.
      StoreF32(base, kMenuHighlightX, static_cast<float>(LoadS32(base, kStageGridFirstX)));
      StoreF32(base, kMenuHighlightY, static_cast<float>(LoadS32(base, kStageGridFirstY)));
      break;
    case 1:
      Store32(base, kRequestedScreen, 22);
      break;
    case 2:
      Store32(base, kRequestedScreen, 27);
      break;
    default:
      // The idle jump is reached when the mode is none of 0, 1 and 2, and the count must pass
      // 1800, not just equal it.
      if (LoadS32(base, kScreenTicks) > kMainMenuIdleLimit) {
        Store32(base, kBackSteps, 1);
        Store32(base, kBackFallbackScreen, 0);
        Store32(base, kJumpScreen, 1);
      }
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawMainMenuItems, int32_t slot, int32_t drawn) {
  // Slots 3, 4 and 6 have no row. Returning the count unchanged gives their place to the next slot
  // shown.
  if (slot < 0 || slot > 7 || slot == 3 || slot == 4 || slot == 6) return drawn;
  if (MainMenuCallsUp().item_hidden.Call(ctx, base, slot_shown(base, slot) ? 1u : 0u) != 0) return drawn;
  const Layout l = layout(base);
  // The row's place follows the count, not the slot. With slot 1 hidden, slot 2 arrives with drawn
  // = 1, takes the second row and shows the number 2.
  const int32_t y = l.first_y + l.row_height * drawn;
  const uint32_t colour = kShownColour;  // every shown slot is enabled
  const uint32_t font = Load32(base, kFontA), style = Load32(base, kStyleA);
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 16);
  number_text(base, frame.locals(), drawn + 1);
  TextBlock(ctx, base, l.number_x, y, frame.locals(), font, style, colour, width, height);

  // Without its text ids (a player's copy, which no block file fills) a row
  // shows its number alone: text 0 is some other text of the game.
  const bool named = !UnplacedDataMissing(base, kMainMenuItemTexts, 16, "kMainMenuItemTexts",
                                          "the main menu's rows show their numbers without the items' names");
  const uint32_t text = named ? slots::TextById.Call(ctx, base, Load16(base, kMainMenuItemTexts + 2 * slot)) : 0;
  const bool hovered = LoadS32(base, kHoveredItem) == slot;
  if (hovered) {
    // Without a name the width is 0, and the bar then ends 5 past the text's x, still covering the
    // number.
    const int32_t w = named ? Measure(ctx, base, text, font, style, LoadF32(base, kMainMenuPanel)).second : 0;
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(l.number_x - 2), static_cast<int32_t>(y - 2),
                                 static_cast<int32_t>(l.text_x + w + 5), static_cast<int32_t>(y + 14), kBarColour);
  }
  if (named) TextBlock(ctx, base, l.text_x, y, text, font, style, colour, width, height);
  if (hovered) {
    const uint32_t picture =
        slots::PickAlternateOrDefault.Call(ctx, base, kButtonPictureTable + 8 * kMainMenuPicture);
    if (picture == 0)
      NoteUnplacedZero(kButtonPictureTable, "kButtonPictureTable",
                       "the buttons' pictures (beside the hovered main-menu item, on the stage strips, the "
                       "leaderboard's icon) are not drawn");
    const float k0 = ImageFloat(base, kConstA80), k1 = ImageFloat(base, kConstAD8);
    const float quad[11] = {k1, k1, k1, k1, panel(base, 1), panel(base, 2), panel(base, 3), k0, k0, k1, k1};
    // Float arguments go in registers f1 to f11 under the PowerPC calling convention, so they are
    // loaded by hand before the call, whose list holds the integers alone.
    for (unsigned i = 0; i < 11; ++i) ctx.fpr(1 + i).f64 = quad[i];
    if (picture != 0) CallGuest(ctx, base, slots::DrawImageQuad, {picture, 0, 0});
    // The description needs its text and its place.
    const bool described =
        !UnplacedDataMissing(base, kMainMenuItemDescriptions, 16, "kMainMenuItemDescriptions",
                             "the hovered main-menu item shows no description") &&
        !UnplacedDataMissing(base, kMainMenuPanel, 28, "kMainMenuPanel",
                             "the main menu's rows are measured at the font's own size and the hovered item "
                             "shows no picture or description");
    const uint32_t description =
        described ? slots::TextById.Call(ctx, base, Load16(base, kMainMenuItemDescriptions + 2 * slot)) : 0;
    if (described)
      TextBlock(ctx, base, Truncate(panel(base, 4)), Truncate(panel(base, 5)), description, font, style,
                kDescriptionColour, static_cast<uint32_t>(Truncate(panel(base, 6))), height);
  }
  // Reached just for rows that were really drawn; the early returns above skip this hook as well
  // as the count.
  MainMenuCallsUp().item_drawn.Call(ctx, base);
  return drawn + 1;
}

TB_GUEST_SIGNED_FUNCTION(DrawMainMenuBackground) { TB_CALL(DrawMenuCursor); }

TB_GUEST_SIGNED_FUNCTION(MainMenuDraw) {
  TB_CALL(DrawMenuBackdrop);
  // The port's loop draws the items, its version line and the tail.
  MainMenuCallsUp().draw_loop.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawMenuBackdrop) {
  TB_CALL(tb_frontend_backdrop);
  // Must come before the model word is read, since the lines below use that model without a
  // further test.
  EnsureMenuModel(ctx, base);
  const uint32_t model = Load32(base, kFrontEndModel);
  // Room for three 64-byte matrices, which SetMenuCameraMatrices is given to fill; the first is
  // the one copied for the model.
  GuestFrame frame(ctx, 3 * kMatrixBytes);
  slots::SetMenuCameraMatrices.Call(ctx, base, frame.locals());
  // The 16-bit node count at offset 14 of the model's header sizes the array at one 64-byte matrix
  // per node: 10 nodes take 640 bytes.
  const uint32_t nodes = Load16(base, View<AnimatedModel>(base, model).header + 14);
  const uint32_t matrices = slots::CurrentPoolAlloc.Call(ctx, base, nodes * kMatrixBytes);
  slots::MatrixCopy.Call(ctx, base, frame.locals(), matrices);
  // The model is pointed at a newly allocated array on each draw, so the pointer must be set
  // before DrawModel and not be kept for later. Both passes, 0 and then 1, share the array.
  View<AnimatedModel>(base, model).part_matrices = matrices;
  for (uint32_t pass : {0u, 1u}) slots::DrawModel.Call(ctx, base, model, pass, 255u, 1u, 0u, 0u, 0u);
}
