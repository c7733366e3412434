// The in-game menu's options page (two volume bars and the option rows, the
// selected row's change made while drawing) and its controls page (the
// layout row, one option row and the controller diagram).
#include <cmath>

#include "active_objects/active_objects.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "front_end_setup/later_screens.h"
#include "game_audio/game_audio.h"
#include "game_menus/menu_page_port_hooks.h"
#include "game_menus/upper_calls.h"
#include "game_menus/settings_page_hooks.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/menu_pad.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/player_slots.h"
#include "players/profile_progress.h"
#include "player_control/player_control.h"
#include "render_immediate/render_immediate.h"
#include "render_text/text_chain.h"
#include "stage_objects/setup_records.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

// Draws two pages of the in-game menu and applies the player's changes in the same pass, so
// drawing and input are one step here. Each page first draws the shared frame and stops there
// while the overlay moves, which holds back the volume and option changes too. The options page
// then adjusts and draws the music bar, calls the other bar's routine and walks the table of
// option rows; the controls page draws its layout row, record 0 of that same table and the
// diagram. Positions, colours and the selected row come from guest memory, and values shared with
// guest routines travel through words in a GuestFrame.
constexpr uint32_t kOptionRowSize = 8, kOptionRows = 10;
constexpr uint32_t kEmptyBar = 0x204020E0;
constexpr uint32_t kMusicLabel = 44085, kEffectsLabel = 44086, kLayoutLabel = 44082;

uint32_t font(const uint8_t* base) { return Load32(base, kMessageWord); }

// Measures without placing anything: the sized text object writes through the two frame addresses,
// and the first word comes back as the width. The inner braces end the chain before that word is
// read.
int32_t sized_width(PPCContext& ctx, uint8_t* base, uint32_t text) {
  GuestFrame sizes(ctx, 16);
  Store32(base, sizes.locals(), 0);
  Store32(base, sizes.locals() + 4, 0);
  {
    TextChain measure(ctx, base);
    measure.CreateSized(font(base), text, sizes.locals(), sizes.locals() + 4, ImageFloat(base, kImageMinusOne));
  }
  return S32(base, sizes.locals());
}

void text_at(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y, uint32_t colour) {
  TextChain chain(ctx, base);
  chain.Create(font(base), text);
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, colour);
}

// A label at (x, y): the outlined lines while the row's sub-selection runs,
// else a plain block.
void label(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t x, int32_t y, uint32_t colour, bool lines,
           bool keep_form) {
  // The text routines take addresses for the position and the sizes, so all four live in the guest
  // frame. The 12 matches the longest call below, which has twelve arguments; text_block in the
  // page drawing asks for 11 to cover its eleven.
  GuestFrame frame(ctx, 16, 12);
  const uint32_t xw = frame.locals(), yw = xw + 4, hw = xw + 8, ww = xw + 12;
  Store32(base, xw, static_cast<uint32_t>(x));
  Store32(base, yw, static_cast<uint32_t>(y));
  Store32(base, hw, 0);
  Store32(base, ww, 0);
  const uint32_t style = Load32(base, kReadoutTextWord);
  // Height is passed before width here, while the drawing calls below take width before height.
  slots::MeasureText.Call(ctx, base, hw, ww, text, font(base), style, 0u, ImageFloat(base, kImageMinusOne));
  const uint32_t w = Load32(base, ww), h = Load32(base, hw);
  if (lines && keep_form) {
    // DrawMenuTextLinesKeep has an extra first argument, so these four land in places 9 to 12,
    // behind the eight register arguments. They must be set before the call, since that routine
    // reads them from the stack.
    SetStackArgument(base, ctx, 9, w + 1);
    SetStackArgument(base, ctx, 10, h);
    SetStackArgument(base, ctx, 11, 0);
    SetStackArgument(base, ctx, 12, 0);
    CallGuest(ctx, base, slots::DrawMenuTextLinesKeep,
              {0, xw, yw, text, font(base), style, colour, Load32(base, kMenuTextColourSecond)});
  } else if (lines) {
    slots::DrawMenuTextLines.Call(ctx, base, xw, yw, text, font(base), style, colour, Load32(base,
                                  kMenuTextColourSecond), w + 1, h, 0u, 0u, 0xFFFFFFFFu);
  } else {
    slots::DrawMenuTextBlock.Call(ctx, base, xw, yw, text, font(base), style, colour, w, h, 0u, 0u, 0xFFFFFFFFu);
  }
}

// The choices of an option row: the chosen one lit, the others dim; two
// or three centres by the row's third text.
void choices(PPCContext& ctx, uint8_t* base, uint32_t record, int32_t value, bool selected, float y) {
  const uint32_t dim = Load32(base, kMenuTextColourDim);
  const uint32_t lit = Load32(base, selected ? kMenuTextColourHigh : kMenuTextColour);
  const bool variant = Load32(base, kVariantMode) != 0;
  // A record is four 16-bit text ids: the label at +0 and the choices at +2, +4 and +6. A zero in
  // the last one means the row has two choices.
  const bool three = Load16(base, record + 6) != 0;
  // Three choices centre on 180, 225 and 270, or 170, 220 and 270 in the variant mode; two centre
  // on 200 and 250, or 190 and 250. The third entry is not reached for a two-choice row.
  const int32_t centres[3] = {three ? (variant ? 170 : 180) : (variant ? 190 : 200),
                              three ? (variant ? 220 : 225) : 250, 270};
  for (int32_t c = 0; c < (three ? 3 : 2); ++c) {
    const uint32_t text = slots::TextById.Call(ctx, base, Load16(base, record + 2 + 2 * static_cast<uint32_t>(c)));
    const int32_t w = sized_width(ctx, base, text);
    // Halving is done in integers: a text 41 wide on centre 180 starts at 180 - 20 = 160. A value
    // that matches no choice leaves the whole row dim.
    text_at(ctx, base, text, static_cast<float>(centres[c] - w / 2), y, c == value ? lit : dim);
  }
}

void box(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  slots::DrawBox.Call(ctx, base, colour, x0, y0, x1, y1, 0u, 0u);
}

// Reads the current value of one option row through the getter that belongs to it. The row must be
// below kOptionRows, because the table lookup at the end has no check of its own.
int32_t option_value(PPCContext& ctx, uint8_t* base, uint32_t row, uint32_t user) {
  // The last two rows are options of the primary player, whoever asks.
  if (row == kOptionRows - 2) return static_cast<int32_t>(slots::GetPrimaryOption11.Call(ctx, base));
  if (row == kOptionRows - 1) return static_cast<int32_t>(slots::GetPrimaryOption13.Call(ctx, base));
  // Indexed by row, so the order must follow the option row table: row 0 reads bit 3 and row 7
  // reads bit 18. Rows 8 and 9 have returned before this point.
  static const OptionBitGetSlot* const kGetters[kOptionRows - 2] = {
      &slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4, &slots::GetPlayerOptionBit5,
      &slots::GetPlayerOptionBit6, &slots::GetPlayerOptionBit7, &slots::GetPlayerOptionBit8,
      &slots::GetPlayerOptionBit9, &slots::GetPlayerOptionBit18};
  return static_cast<int32_t>(kGetters[row]->Call(ctx, base, user));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawOptionsPage, uint32_t source) {
  slots::DrawInGameMenuFrame.Call(ctx, base, source, 0u);
  if (OverlayMoving(ctx, base)) return;
  // The game fetches the projection word for the two bars, which read no
  // argument.
  slots::CurrentPlayerWord4496.Call(ctx, base);
  slots::DrawMusicVolumeBar.Call(ctx, base);
  slots::VolumeSliderPage.Call(ctx, base);
  const uint32_t row = Load32(base, kOptionsPageRow);
  // Only the label of the selected bar may switch to the outlined form, so the sub-selection flag
  // is combined with the row test at each call.
  const bool sub = Load32(base, kMenuSubState) != 0;
  label(ctx, base, slots::TextById.Call(ctx, base, kMusicLabel), 64, 37,
        Load32(base, row == 0 ? kMenuTextColourSelected : kMenuTextColour), sub && row == 0, false);
  label(ctx, base, slots::TextById.Call(ctx, base, kEffectsLabel), 64, 59,
        Load32(base, row == 1 ? kMenuTextColourSelected : kMenuTextColour), sub && row == 1, false);
  TB_CALL(DrawOptionRows);
}

TB_GUEST_SIGNED_FUNCTION(DrawMusicVolumeBar) {
  GuestFrame frame(ctx, 16);
  const uint32_t level_word = frame.locals();
  uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  const uint32_t v = MenusCallsUp().music_volume_read.Call(ctx, base, slot);
  // The stored volume is a byte-sized step, but the adjusting routine works on a 16-bit level in
  // guest memory, so the volume goes in the high byte: 128 becomes 0x8000.
  Store16(base, level_word, static_cast<uint16_t>(v << 8));
  if (Load32(base, kOptionsPageRow) == 0) slots::AdjustMenuLevel.Call(ctx, base, level_word);
  const uint32_t level = Load16(base, level_word);
  const float frac = static_cast<float>(level) * ImageFloat(base, kStickFloatFactor);
  slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  // Only the high byte is written back, so a level of 0x80C0 is kept as 0x80 and the next draw
  // starts again from 0x8000. The bar below still shows the finer level of this draw.
  MenusCallsUp().music_volume_write.Call(ctx, base, slot, level >> 8);
  slot = slots::PrimaryPlayerSlot.Call(ctx, base);
  const uint32_t stored = MenusCallsUp().music_volume_read.Call(ctx, base, slot);
  // The sound level is built from the volume read back after the write, so it follows what the
  // profile call returns and not the local level.
  slots::SetMusicVolume.Call(ctx, base, (stored << 8) & 0xFFFFu);

  const float x0 = ImageFloat(base, kMusicBarRect), width = ImageFloat(base, kMusicBarRect + 4);
  const float height = ImageFloat(base, kMusicBarRect + 8), y0 = ImageFloat(base, kMusicBarRect + 12);
  // Both colour parts grow linearly with the level and are cut to one byte. The constants are
  // shared numbers: kInGameOptionsLabelX is a colour offset here and an x position in
  // DrawOptionRows, so a change to it moves both.
  const uint32_t c1 =
      static_cast<uint32_t>(ToS32(std::fmaf(frac, ImageFloat(base, kSliderRedScale), ImageFloat(base, kInGameOptionsLabelX)))) & 0xFFu;
  const uint32_t c2 = static_cast<uint32_t>(
                          ToS32(std::fmaf(frac, ImageFloat(base, kItemLineX), ImageFloat(base, kViewFadeWidthScale)))) &
                      0xFFu;
  // The lit box ends at this x and the empty one begins there, which keeps the two joined at any
  // level.
  const float filled = std::fmaf(width, frac, x0);
  box(ctx, base, (c1 << 24) | (c2 << 16) | (c1 << 8) | 0xE0u, x0, y0, filled, y0 + height);
  box(ctx, base, kEmptyBar, filled, y0, filled + (ImageFloat(base, kConstAD8) - frac) * width, y0 + height);
}

TB_GUEST_SIGNED_FUNCTION(DrawOptionRows) {
  const uint32_t user = slots::NetPlayerNumberForUser.Call(ctx, base, MenuPlayer(ctx, base));
  GuestFrame frame(ctx, 16);
  const uint32_t value_word = frame.locals(), row_word = value_word + 4, user_word = value_word + 8;
  // The hooks get the addresses of these words and may rewrite them. Only the value and row words
  // are read back; the user number is taken from the local.
  Store32(base, user_word, user);
  Store32(base, row_word, 1);
  for (uint32_t r = 1; r < kOptionRows; r = Load32(base, row_word)) {
    // Page rows 0 and 1 are the volume bars, so record r answers to page row r + 2: page row 3
    // selects record 1. The comparison is signed because the bars give -2 and -1.
    const bool selected = static_cast<int32_t>(r) == S32(base, kOptionsPageRow) - 2;
    const uint32_t record = kOptionRowTable + kOptionRowSize * r;
    // Rows sit 15 units apart, from 85 for record 1 to 205 for record 9. Record 0 is drawn by the
    // controls page instead.
    const float y = static_cast<float>(15 * static_cast<int32_t>(r) + 70);
    const uint32_t text = slots::TextById.Call(ctx, base, Load16(base, record));
    sized_width(ctx, base, text);
    text_at(ctx, base, text, ImageFloat(base, kInGameOptionsLabelX), y,
            Load32(base, selected ? kMenuTextColourSelected : kMenuTextColour));
    Store32(base, value_word, static_cast<uint32_t>(option_value(ctx, base, r, user)));
    if (selected) {
      CallGuest(ctx, base, slots::OptionsItemHook, {value_word, row_word, user_word});
      // The value word was filled before this change, so the row shows the old choice for this
      // draw unless the hook has replaced the word.
      slots::ChangeOptionByIndex.Call(ctx, base, user, r);
    } else {
      CallGuest(ctx, base, slots::OptionsItemHookTwin, {value_word, row_word, user_word});
    }
    choices(ctx, base, record, S32(base, value_word), selected, y);
    // The next row goes to guest memory so that the loop hook can alter it, for example to pass
    // over a row. The loop then continues from the word and not from r.
    Store32(base, row_word, r + 1);
    MenusCallsUp().option_row_loop.Call(ctx, base, row_word);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawControlsPage, uint32_t source) {
  slots::DrawInGameMenuFrame.Call(ctx, base, source, 0u);
  const bool moving = OverlayMoving(ctx, base);
  // The hook is called first, so it runs on each draw even while the overlay moves. Only the low
  // byte of its result counts, and a nonzero one ends the page here.
  if ((CallGuest(ctx, base, slots::KeyboardControlsHook, {}) & 0xFF) != 0 || moving) return;
  const uint32_t focus = Load32(base, kInGameMenuFocus);
  const uint32_t layout_label = slots::TextById.Call(ctx, base, kLayoutLabel);
  const auto lx = static_cast<int32_t>(Load32(base, kLayoutRowX));
  label(ctx, base, layout_label, lx, S32(base, kLayoutRowY),
        Load32(base, focus == 0 ? kMenuTextColourSelected : kMenuTextColour),
        Load32(base, kMenuSubState) != 0 && focus == 0, true);
  slots::ControlLayoutSelector.Call(ctx, base, static_cast<int32_t>(Load32(base, kLayoutRowY)));

  const uint32_t user = slots::NetPlayerNumberForUser.Call(ctx, base, MenuPlayer(ctx, base));
  // The stored y is cut to a whole unit before use, so 52.7 would place the row at 52.
  const auto y = static_cast<float>(ToS32(ImageFloat(base, kOptionRowY)));
  const uint32_t text = slots::TextById.Call(ctx, base, Load16(base, kOptionRowTable));
  sized_width(ctx, base, text);
  text_at(ctx, base, text, static_cast<float>(lx), y,
          Load32(base, focus == 2 ? kMenuTextColourSelected : kMenuTextColour));
  // Read ahead of the change on the next line, so a new choice first appears on the following
  // draw. Focus 2 is this row and focus 0 the layout row.
  const auto value = static_cast<int32_t>(slots::GetPlayerOptionBit3.Call(ctx, base, user));
  if (focus == 2) slots::ChangeOptionByIndex.Call(ctx, base, user, 0u);
  choices(ctx, base, kOptionRowTable, value, focus == 2, y);

  // One guard bit belongs to each colour copy. A copy is filled on the first draw only, so later
  // changes to the menu colours do not reach the diagram through these words.
  const uint32_t guard = Load32(base, kControlsColourGuard);
  if ((guard & 1) == 0) Store32(base, kControlsStickCopy, Load32(base, kMenuTextColour));
  if ((guard & 2) == 0) Store32(base, kControlsOverlayCopy, Load32(base, kMenuTextColourHigh));
  if ((guard & 4) == 0) Store32(base, kControlsLabelCopy, Load32(base, kMenuTextColour));
  Store32(base, kControlsColourGuard, guard | 7);

  const uint32_t me = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, me);
  // Without a player slot the option cannot be tested, and the diagram falls back to its first
  // form.
  const uint32_t second_form = slot != 0 ? slots::TestPlayerOptionBit.Call(ctx, base, slot, 3) : 0;
  const uint32_t layout = slots::GetPlayerControlLayout.Call(ctx, base, me);
  slots::DrawControlLayoutDiagram.Call(ctx, base, layout, second_form, 0u, 0u, 0u, Load32(base, kControlsBodyColour),
                                       Load32(base, kControlsStickCopy), Load32(base, kControlsOverlayCopy), font(base),
                                       0u, Load32(base, kControlsLabelCopy), ImageFloat(base, kDiagramOriginX),
                                       ImageFloat(base, kDiagramOriginY), ImageFloat(base, kDiagramScale),
                                       static_cast<float>(S32(base, kDiagramTextScale)));
}
