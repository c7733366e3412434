// The list screens' furniture: the caption that opens the frame's list area
// and finds the row under the cursor, the two prompts, and the row drawers
// that fill the area.
#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "front_end_setup/port_hooks.h"
#include "render_immediate/render_immediate.h"
#include "text_engine/text_engine.h"
#include "player_control/player_control.h"
#include "render_front/render_front.h"

using namespace tb;
using namespace tb::menu;

namespace {

constexpr int32_t kColumnEnd = 330;  // a row whose advance passes this starts a new column
constexpr uint32_t kRowColour = 255, kDimmedColour = 112;
constexpr uint32_t kStateOnColour = 0xA00000FF;
constexpr uint32_t kStateOnText = 40051, kStateOffText = 40052;
constexpr uint32_t kPromptIconRecord = 25, kModifierRowPicture = 27;
// The row number's buffer: three digits and the end.
constexpr uint32_t kMarkerBuffer = 4;
// Index of the set-up option that DrawModifierNameList never lists. Its number stays unused, so
// the options after it keep their own indexes.
constexpr uint32_t kSkippedSetupOption = 4;

// text_word, highlight and icon hold guest addresses, not values; icon points at three consecutive
// floats. centre is the midpoint of top and bottom, (51 + 117) / 2 = 84 for the first prompt, so a
// change to either bound must move it too.
struct Prompt {
  uint32_t text_id, text_word, highlight, top, bottom;
  int32_t centre;
  uint32_t icon;
};
constexpr Prompt kFirst{39940, kPromptFirstText, kPointerOnPrompt1, 51, 117, 84, kPromptIconFirst};
constexpr Prompt kSecond{39941, kPromptSecondText, kPointerOnPrompt2, 144, 210, 177, kPromptIconSecond};

// Draws the bar before the text, so the text lies over it. The highlight word is only read here;
// DrawMenuCaption tests the same word before it looks for a row under the cursor.
void draw_prompt(PPCContext& ctx, uint8_t* base, const Prompt& p, uint32_t text, bool icon) {
  Store32(base, p.text_word, text);
  const auto [h, w] = Measure(ctx, base, text, Load32(base, kFontB), Load32(base, kStyleB), ImageFloat(base, kTextSize));
  // A measured h of 14 gives y = 409 - 7 = 402, and the bar then runs from 402 - 14 + 1 = 389 to
  // 402.
  const int32_t y = 409 - h / 2;
  if (Load32(base, p.highlight) != 0)
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(y - h + 1), static_cast<int32_t>(p.top),
                                 static_cast<int32_t>(y),
                                 static_cast<int32_t>(p.bottom), kBarColour);
  const int32_t x = p.centre - w / 2;
  // The flag is raised for this one text and cleared before the early return below, so it never
  // stays on for texts drawn later, with or without an icon.
  slots::SetTextDrawFlag.Call(ctx, base, 1u);
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  TextBlock(ctx, base, x, y, text, Load32(base, kFontB), Load32(base, kStyleB), kRowColour, height, width);
  slots::SetTextDrawFlag.Call(ctx, base, 0u);
  if (!icon) return;
  const uint32_t texture =
      slots::PickAlternateOrDefault.Call(ctx, base, kFrontEndTextureTable + 16 * kPromptIconRecord);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float floats[11] = {one, one, one, one, ImageFloat(base, p.icon), ImageFloat(base, p.icon + 4),
                            ImageFloat(base, p.icon + 8), zero, zero, one, one};
  // CallGuest's list carries only the integer arguments, so the floats go into their registers by
  // hand. This must stay after PickAlternateOrDefault, since a guest call may overwrite those
  // registers.
  for (unsigned i = 0; i < 11; ++i) ctx.fpr(1 + i).f64 = floats[i];
  GuestFrame frame(ctx, 0, 14);
  // The texture and the eleven floats take positions 1 to 12.
  SetStackArgument(base, ctx, 13, 1);
  SetStackArgument(base, ctx, 14, 2);
  CallGuest(ctx, base, slots::DrawImageQuad, {texture, 0, 0, 0, 0, 0, 1, 2});
}

// DrawMenuHelpText with its x and y in words of this frame.
void help_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour, float size) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, kFontA), Load32(base, kStyleA), colour, width, height,
                               0u, 0u, size);
}

void bar(PPCContext& ctx, uint8_t* base, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(left), static_cast<int32_t>(top),
                               static_cast<int32_t>(right), static_cast<int32_t>(bottom), kBarColour);
}

// Flags arrive as whole register words of which only the low byte counts: 0x100 reads as false,
// 0x101 as true.
bool low_byte(uint64_t r) { return (r & 0xFF) != 0; }

}  // namespace

// Has to run before the frame's row drawers, which read and advance the area it resets. A zero
// caption skips only the text; the area is still opened. fixed_place shifts the caption alone, and
// the rows start at x either way.
TB_GUEST_SIGNED_FUNCTION(DrawMenuCaption, uint32_t caption, int32_t x, int32_t top, int32_t height, int32_t value_a,
                         int32_t value_b, uint8_t fixed_place) {
  const bool fixed = fixed_place != 0;
  if (caption != 0) {
    const float cx = fixed ? ImageFloat(base, kCaptionFixedX) : static_cast<float>(x);
    TextChain chain(ctx, base);
    chain.Create(Load32(base, kFontA), caption);
    chain.Step(slots::TextSetPosition, {cx, ImageFloat(base, kCaptionY)});
    chain.Step(slots::TextSetColour, {}, kRowColour);
  }
  // The step and the row marker are both reset here, so a screen that wants shifted or numbered
  // rows has to set them after this call.
  Store32(base, kRowStep, 0);
  auto& area = ListArea(base);
  area.x = x;
  area.row_y = top;
  area.row_height = height;
  area.value_b = value_b;
  area.top_y = top;
  area.value_a = value_a;
  area.row_marker = -1;
  // The count is saved before it is cleared. The pointer row is worked out before any row of this
  // frame exists, so last frame's count is the only limit to hold it against.
  area.rows_before = area.rows;
  area.rows = 0;
  Store32(base, kRowHighlighted, 0);

  int32_t row = -1;
  // The cursor picks a row only while it is on neither prompt, the back highlight is off and the
  // lobby player word is -1. Otherwise the row stays -1.
  if (Load32(base, kBackHighlight) == 0 && Load32(base, kPointerOnPrompt1) == 0 &&
      Load32(base, kPointerOnPrompt2) == 0 && LoadS32(base, kPointerLobbyPlayer) == -1) {
    const float offset = static_cast<float>(LoadS32(base, kPointerRowOffset));
    const float along = (LoadF32(base, kFrontEndCursorY) + offset) - static_cast<float>(top);
    // With the cursor at 165, offset 0, top 100 and height 20, 65 / 20 = 3.25 gives row 3. A
    // height of zero yields an infinity or NaN, which Truncate turns into an integer limit that
    // the clamps below bring back into range.
    row = Truncate(along / static_cast<float>(height));
    if (row < 0) row = 0;
    // This clamp comes second so that an empty list ends at -1; in the other order it would end at
    // row 0.
    if (row >= area.rows_before) row = area.rows_before - 1;
  }
  Store32(base, kMenuPointerRow, static_cast<uint32_t>(row));
}

TB_GUEST_SIGNED_FUNCTION(DrawPromptFirst) {
  uint32_t text = slots::TextById.Call(ctx, base, kFirst.text_id);
  // The port's lobby shows the player's ready state in this prompt.
  text = CallGuest(ctx, base, slots::PromptTextHook, {text});
  draw_prompt(ctx, base, kFirst, text, true);
}

// The caller decides whether the icon is drawn, while the first prompt always has one.
TB_GUEST_SIGNED_FUNCTION(DrawPromptSecond, uint64_t icon_word) {
  const bool icon = low_byte(icon_word);
  draw_prompt(ctx, base, kSecond, slots::TextById.Call(ctx, base, kSecond.text_id), icon);
}

// Draws one row at the area's current place and then moves the area on to the next. The other list
// row drawers go through here, so the row count, the highlight mark and the column change are kept
// in one place.
TB_GUEST_SIGNED_FUNCTION(DrawLobbyPanel, uint32_t text, uint32_t highlight_word, uint32_t enabled_word,
                         uint32_t small_word) {
  const bool highlight = low_byte(highlight_word), enabled = low_byte(enabled_word), small = low_byte(small_word);
  uint32_t colour = kDimmedColour;
  // Highlight wins over enabled, so a highlighted row has the full colour even when it is not
  // enabled. The mark set here stops DrawPointedListRow from highlighting a second row.
  if (highlight) {
    colour = kRowColour;
    Store32(base, kRowHighlighted, 1);
  } else if (enabled) {
    colour = kRowColour;
  }
  int32_t x = ListArea(base).x;
  const int32_t y = ListArea(base).row_y;
  const int32_t marker = ListArea(base).row_marker;
  if (marker >= 0) {
    // The image's format is a byte string, the text objects draw 16-bit
    // units: the byte print's number is widened a unit per byte.
    GuestFrame frame(ctx, 16);
    // The sixteen bytes are used in full: the byte text has the first eight, and four 16-bit units
    // fill the other eight.
    const uint32_t buffer = frame.locals(), wide = buffer + 8;
    CallGuest(ctx, base, slots::CrtSnprintf, {buffer, kMarkerBuffer, kRowMarkerFormat, static_cast<uint32_t>(marker)});
    WidenText(base, wide, buffer, kMarkerBuffer);
    TextChain chain(ctx, base);
    chain.Create(Load32(base, kFontA), wide);
    chain.Step(slots::TextSetPosition, {static_cast<float>(x), static_cast<float>(y)});
    chain.Step(slots::TextSetColour, {}, colour);
    if (small) chain.Step(slots::TextSetScale, {ImageFloat(base, kSmallTextSize)});
  }
  if (marker >= 0) {
    // Makes room for the number; the next row's number is stored at once.
    x += 15;
    ListArea(base).row_marker = marker + 1;
  }
  const float size = ImageFloat(base, small ? kSmallTextSize : kTextSize);
  if (highlight) {
    const int32_t w = Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), size).second;
    // The bar starts from the area's x, not the shifted one, so it covers the number too. With
    // area x 50, a number and a width of 80, it runs from 48 to 65 + 80 + 3 = 148.
    bar(ctx, base, ListArea(base).x - 2, y - 1, x + w + 3, y + 14);
  }
  help_text(ctx, base, x, y, text, colour, size);

  auto& area = ListArea(base);
  area.last_colour = colour;
  // The place is saved before the area advances, because DrawRowValueText runs after the row and
  // needs this row's y, not the next one's.
  Store32(base, kLastRowY, static_cast<uint32_t>(static_cast<int32_t>(area.row_y)));
  Store32(base, kLastRowX, static_cast<uint32_t>(static_cast<int32_t>(area.x)));
  area.row_y += area.row_height;
  area.rows += 1;
  const int32_t step = LoadS32(base, kRowStep);
  area.x += step;
  area.value_a += step;
  // With top 100 and height 20, the row at 320 advances to 340, which passes 330, so the next row
  // starts a new column at y 100. An advance to exactly 330 stays in the column.
  if (area.row_y > kColumnEnd) {
    area.x += area.value_b;
    area.value_a += area.value_b;
    area.row_y = area.top_y;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawLobbyPanelPlain, uint32_t text, uint32_t highlight, uint32_t enabled, uint32_t small) {
  // A name from the network must not run inline tags: the font's block draws
  // and measures this row with them off.
  const uint32_t block = View<FontRecord>(base, Load32(base, kFontA)).block;
  if (block == 0) {
    slots::DrawLobbyPanel.Call(ctx, base, static_cast<uint32_t>(text), static_cast<uint32_t>(highlight),
                               static_cast<uint32_t>(enabled), static_cast<uint32_t>(small));
    return;
  }
  // The old setting is put back afterwards instead of a fixed 1, so a block that already had tags
  // off keeps them off.
  const uint8_t tags = View<DrawStateBlock>(base, block).tags_on;
  View<DrawStateBlock>(base, block).tags_on = 0;
  slots::DrawLobbyPanel.Call(ctx, base, static_cast<uint32_t>(text), static_cast<uint32_t>(highlight),
                             static_cast<uint32_t>(enabled), static_cast<uint32_t>(small));
  View<DrawStateBlock>(base, block).tags_on = tags;
}

// Highlights the first enabled row at or below the pointer's row. If the pointer is on row 2 and
// that row is disabled, row 3 takes the highlight when enabled. Depends on DrawMenuCaption having
// set the pointer row and cleared the mark this frame.
TB_GUEST_SIGNED_FUNCTION(DrawPointedListRow, uint32_t text, uint32_t enabled) {
  const bool highlight = low_byte(enabled) && ListArea(base).rows >= LoadS32(base, kMenuPointerRow) &&
                         Load32(base, kRowHighlighted) == 0;
  slots::DrawLobbyPanel.Call(ctx, base, text, highlight ? 1u : 0u, enabled, static_cast<uint32_t>(0));
}

// Call it right after the row the value belongs to, since it takes the y and colour which
// DrawLobbyPanel left behind.
TB_GUEST_SIGNED_FUNCTION(DrawRowValueText, uint32_t text) {
  help_text(ctx, base, ListArea(base).value_a, LoadS32(base, kLastRowY), text, ListArea(base).last_colour,
            ImageFloat(base, kTextSize));
}

// counter is the guest address of the row number. DrawModifierRow reads and advances it, so the
// caller must set its start value first.
TB_GUEST_SIGNED_FUNCTION(DrawModifierNameList, int32_t highlighted, uint32_t edit_word, uint32_t counter) {
  const bool edit = low_byte(edit_word);
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t id = Load16(base, kSetupOptionWords + 2 * i);
    const bool on = (flags >> i) & 1;
    if (id == 0 || (!on && !edit) || i == kSkippedSetupOption) continue;
    const uint32_t text = slots::TextById.Call(ctx, base, id);
    slots::DrawModifierRow.Call(ctx, base, text, counter, edit_word, edit ? 1u : 0u,
                                static_cast<int32_t>(i) == highlighted ? 1u : 0u, on ? 1u : 0u);
  }
  // Options match highlighted by their fixed index 0 to 5, listed or not, while pack entries count
  // from 6 and only when listed. If the first pack entry is left out, the second one is number 6.
  int32_t n = 6;
  for (uint8_t id : kModifierPack) {
    const bool selected = Load8(base, kModifierSelection + id) != 0;
    // A selected entry is listed in both modes, available or not; an unselected one needs both
    // edit mode and availability.
    if (!(edit && Load8(base, kModifierAvailable + id) != 0) && !selected) continue;
    const uint32_t text = slots::ModifierNameText.Call(ctx, base, id);
    slots::DrawModifierRow.Call(ctx, base, text, counter, edit_word, edit ? 1u : 0u, n == highlighted ? 1u : 0u,
                                selected ? 1u : 0u);
    ++n;
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawModifierRow, uint32_t text, uint32_t counter, uint64_t edit_word, uint64_t available_word, uint64_t highlight_word,
                         uint64_t on_word) {
  const bool edit = low_byte(edit_word), available = low_byte(available_word);
  const bool highlight = low_byte(highlight_word), on = low_byte(on_word);
  // Leaves before the counter moves, so a row that is not drawn makes no gap in the list.
  if (!edit && !on) return;
  const int32_t n = LoadS32(base, counter);
  int32_t x = 50, y = 20 * n + 125;
  // Full colour needs both edit mode and availability; outside edit mode each row is dimmed.
  uint32_t colour = edit ? (available ? kRowColour : kDimmedColour) : kDimmedColour;
  const float size = ImageFloat(base, kTextSize);
  if (!edit) {
    if (n >= 9) x = 230, y = 20 * n + 25;
    const uint32_t record = kFrontEndTextureTable + 16 * (kModifierRowPicture + Load32(base, kModifierRowPictureWord));
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, record);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), side = ImageFloat(base, kConstB88);
    const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
    slots::DrawDebugTexturedQuad.Call(ctx, base, texture, colour, 0u, 0u, 1u, 2u, 0u, 0u, 1u, 2u, fx, fy, fx + side,
                                      fy + side, zero, zero, one, one);
    // The text moves right of the picture, and the bar below starts from this shifted x, so it
    // leaves the picture out.
    x += 15;
  }
  const int32_t w = Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), size).second;
  if (highlight) bar(ctx, base, x - 2, y - 1, x + w + 3, y + 14);
  help_text(ctx, base, x, y, text, colour, size);
  if (edit) {
    const uint32_t state = slots::TextById.Call(ctx, base, on ? kStateOnText : kStateOffText);
    // Edit mode keeps one column, so the state text repeats the row's own y: row 3 gives 20 * 3 +
    // 125 = 185 for both.
    help_text(ctx, base, 255, 20 * n + 125, state, on ? kStateOnColour : colour, size);
  }
  Store32(base, counter, static_cast<uint32_t>(n + 1));
}
