// Drawing of the current page in columns, the kinds' draw operations, the
// status text, and the message page's lines.
#include <bit>

#include "active_objects/active_objects.h"
#include "consolelib/crt.h"
#include "debug_menu/debug_menu.h"
#include "debug_menu/menu_drawing.h"
#include "game_audio/game_audio.h"
#include "players/modifier_records.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "stage_objects/setup_records.h"
#include "game_resource_startup/upper_calls.h"

namespace tb {
namespace {

// Draws the menu's current page and the status text, and adds lines to the message page.
// DebugMenuDraw passes the current page to DebugMenuDrawPage, which walks the items from top to
// bottom and calls the draw entry of the table each item points to. The draw operations take their
// arguments from guest registers, add a check box or a formatted value where the kind has one, and
// leave the text to draw_text. DebugMenuAddMessage works on the same page and item records, so a
// posted message shows up as an ordinary item at the next draw.
constexpr uint32_t kShadowColour = 0x000000FF;
constexpr uint32_t kStatusY = kConstB94;
constexpr uint32_t kMessagePool = 4;
constexpr uint32_t kFormatScratch = 128;  // narrow format and text, each

uint32_t title_font(const uint8_t* base) { return Load32(base, kMainFontWord); }
uint32_t line_font(const uint8_t* base) { return Load32(base, kMessageWord); }

// One text chain: created, placed, coloured and sized when asked, then
// every handle released, the last-made first, which draws it.
void draw_text(PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, float x, float y,
               const uint32_t* colour = nullptr, const float* size = nullptr) {
  // The 16 bytes hold four 4-byte handles, one for each possible step: create, position, colour
  // and scale. Each step reads the handle before it and writes the next, so a fifth step would
  // need a larger frame.
  GuestFrame frame(ctx, 16);
  const uint32_t h = frame.locals();
  uint32_t made = 0;
  slots::TextCreate.Call(ctx, base, h, font, text);
  ++made;
  slots::TextSetPosition.Call(ctx, base, h + 4 * made, h + 4 * (made - 1), x, y);
  ++made;
  if (colour) {
    slots::TextSetColour.Call(ctx, base, h + 4 * made, h + 4 * (made - 1), *colour);
    ++made;
  }
  if (size) {
    slots::TextSetScale.Call(ctx, base, h + 4 * made, h + 4 * (made - 1), *size);
    ++made;
  }
  while (made > 0) slots::ObjectRelease.Call(ctx, base, h + 4 * --made);
}

// The item's own Draw operation, from its kind's table.
void draw_item(PPCContext& ctx, uint8_t* base, uint32_t item, uint32_t colour, float x, float y) {
  const uint32_t table = View<DebugMenuItem>(base, item).operations;
  // Position travels in the floating-point registers and the item and colour as integer arguments,
  // the layout draw_args reads back on the other side.
  ctx.fpr(1).f64 = x;
  ctx.fpr(2).f64 = y;
  CallGuestAddress(ctx, base, Load32(base, table + kOpDraw), {item, colour});
}

void draw_line(PPCContext& ctx, uint8_t* base, uint32_t item, uint32_t colour, float x, float y) {
  ctx.fpr(1).f64 = x;
  ctx.fpr(2).f64 = y;
  CallGuest(ctx, base, slots::DebugMenuDrawLine, {item, colour});
}

struct DrawArgs {
  uint32_t item, colour;
  float x, y;
};
// Must run before a draw operation calls anything else, since draw_item and draw_line load the
// same registers for their own calls.
DrawArgs draw_args(PPCContext& ctx) {
  return {ctx.r3.u32, ctx.r4.u32, static_cast<float>(ctx.fpr(1).f64), static_cast<float>(ctx.fpr(2).f64)};
}

void box_and_label(PPCContext& ctx, uint8_t* base, const DrawArgs& a, bool on) {
  const uint32_t texture =
      slots::PickAlternateOrDefault.Call(ctx, base, on ? kCheckBoxOnTexture : kCheckBoxOffTexture);
  const float s = ImageFloat(base, kConstADC);
  const float lower = ImageFloat(base, kConstA80), upper = ImageFloat(base, kConstAD8);
  // The box is a square of side s with its corner at the item's position. The label then starts at
  // the box's right edge, so changing s moves the text too.
  const float right = a.x + s, bottom = a.y + s;
  slots::DrawDebugTexturedQuad.Call(ctx, base, texture, a.colour, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 2u, a.x, a.y, right,
                                    bottom, lower, lower, upper, upper);
  draw_line(ctx, base, a.item, a.colour, right, a.y);
}

// The bounded 16-bit formatting of one value: a text that needs more than
// units - 1 characters leaves the buffer empty.
void format_wide(PPCContext& ctx, uint8_t* base, uint32_t dst, uint32_t units, uint32_t format,
                 uint64_t slot_value) {
  // Two 128-byte texts, the narrowed format and the result, are followed by 16 bytes whose first
  // eight hold the single argument slot.
  GuestFrame frame(ctx, 2 * kFormatScratch + 16);
  const uint32_t narrow_format = frame.locals(), text = narrow_format + kFormatScratch;
  const uint32_t list = text + kFormatScratch;
  uint32_t n = 0;
  for (; n + 1 < kFormatScratch; ++n) {
    const uint16_t unit = Load16(base, format + 2 * n);
    if (unit == 0) break;
    // Units from 0x100 up have no 8-bit form and become '?'. The loop stops at 127 characters to
    // leave room for the terminator.
    Store8(base, narrow_format + n, unit < 0x100 ? static_cast<uint8_t>(unit) : '?');
  }
  Store8(base, narrow_format + n, 0);
  Store64(base, list, slot_value);
  const uint32_t length =
      crt::FormatBounded(base, text, kFormatScratch, narrow_format, crt::GuestArgs::FromList(list));
  // The terminator counts: a 5-character result needs units of at least 6. The second test keeps
  // the copy below within the scratch text.
  if (length + 1 > units || length + 1 > kFormatScratch) {
    Store16(base, dst, 0);
    return;
  }
  for (uint32_t i = 0; i < length; ++i) Store16(base, dst + 2 * i, Load8(base, text + i));
  Store16(base, dst + 2 * length, 0);
}

void label_and_value(PPCContext& ctx, uint8_t* base, const DrawArgs& a, double value, uint32_t format,
                     uint32_t buffer) {
  draw_line(ctx, base, a.item, a.colour, a.x, a.y);
  // The value goes into the slot as the bits of a double, so the item's format has to use a
  // floating-point conversion, even for integer and byte items. Items of one kind share the
  // buffer, which keeps only the last value formatted.
  format_wide(ctx, base, buffer, kDebugMenuValueUnits, format, std::bit_cast<uint64_t>(value));
  draw_text(ctx, base, line_font(base), buffer, a.x + ImageFloat(base, kConstBD8), a.y, &a.colour);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(DebugMenuDraw) {
  slots::DebugMenuDrawPage.Call(ctx, base, Load32(base, kDebugMenuCurrentPage));
  const uint32_t status = Load32(base, kDebugMenuStatusText);
  if (status != 0) {
    draw_text(ctx, base, line_font(base), status, ImageFloat(base, kConstB90), ImageFloat(base, kStatusY));
  }
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuDrawPage, uint32_t page_address) {
  const auto& page = View<DebugMenuPage>(base, page_address);
  const float x0 = ImageFloat(base, kConstB8C);
  draw_text(ctx, base, title_font(base), page.title, x0, ImageFloat(base, kConstB88));
  const float y0 = ImageFloat(base, kConstB84);
  const float step = ImageFloat(base, kImageBoxPadWidth);
  const float limit = ImageFloat(base, kConstB7C);
  const float column = ImageFloat(base, kConstB80);
  const float shadow = ImageFloat(base, kConstAD8);
  float x = x0, y = y0;
  for (uint32_t item = page.top; item != 0; item = View<DebugMenuItem>(base, item).below) {
    if (item == page.cursor) {
      // The cursor item is drawn twice, first in the shadow colour at a small offset and then in
      // the cursor colour. Swapping the calls would put the shadow on top.
      draw_item(ctx, base, item, kShadowColour, static_cast<float>(double(x) + shadow),
                static_cast<float>(double(y) + shadow));
      draw_item(ctx, base, item, Load32(base, kDebugMenuCursorColour), x, y);
    } else {
      draw_item(ctx, base, item, Load32(base, kDebugMenuItemColour), x, y);
    }
    y = y + step;
    // An item exactly on the limit still belongs to this column. If y0 were 60, the step 20 and
    // the limit 100, items would sit at 60, 80 and 100, and the fourth would start the next column
    // at 60.
    if (y > limit) {
      x = x + column;
      y = y0;
    }
  }
}

TB_GUEST_FUNCTION(DebugMenuDrawLine) {
  const DrawArgs a = draw_args(ctx);
  draw_text(ctx, base, line_font(base), View<DebugMenuItem>(base, a.item).label, a.x, a.y, &a.colour);
}

TB_GUEST_FUNCTION(DebugMenuItemDrawLabel) {
  const DrawArgs a = draw_args(ctx);
  draw_line(ctx, base, a.item, a.colour, a.x, a.y);
}

TB_GUEST_FUNCTION(DebugMenuItemDrawLabelSized) {
  const DrawArgs a = draw_args(ctx);
  // The text size is the same image float that DebugMenuDrawPage uses as its row step. This kind
  // calls draw_text itself because DebugMenuDrawLine passes no size.
  const float size = ImageFloat(base, kImageBoxPadWidth);
  draw_text(ctx, base, line_font(base), View<DebugMenuItem>(base, a.item).label, a.x, a.y, &a.colour, &size);
}

TB_GUEST_FUNCTION(DebugMenuCallbackItemDraw) {
  const DrawArgs a = draw_args(ctx);
  // The box shows the state word kept in the item, which the build sets to 0, and not a value read
  // from the game.
  box_and_label(ctx, base, a, View<DebugMenuCallbackItem>(base, a.item).state != 0);
}

TB_GUEST_FUNCTION(DebugMenuToggleItemDraw) {
  const DrawArgs a = draw_args(ctx);
  // The item holds the address of a flag byte. Reading it at every draw also shows changes made
  // outside the menu.
  box_and_label(ctx, base, a, Load8(base, View<DebugMenuToggleItem>(base, a.item).flag) != 0);
}

TB_GUEST_FUNCTION(DebugMenuModifierItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const uint32_t code = View<DebugMenuModifierItem>(base, a.item).code;
  box_and_label(ctx, base, a, slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, code) != 0);
}

TB_GUEST_FUNCTION(DebugMenuBodyItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const int32_t row = View<DebugMenuRowItem>(base, a.item).row;
  // The body items compare their own row with one shared word, so ticking one row clears the box
  // of the row chosen before.
  box_and_label(ctx, base, a, static_cast<int32_t>(Load32(base, kBodyOverrideRow)) == row);
}

TB_GUEST_FUNCTION(DebugMenuModelItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const int32_t row = View<DebugMenuRowItem>(base, a.item).row;
  box_and_label(ctx, base, a, static_cast<int32_t>(Load32(base, kCarriedModelOverride)) == row);
}

TB_GUEST_FUNCTION(DebugMenuIntItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const auto& item = View<DebugMenuIntItem>(base, a.item);
  const int32_t value = static_cast<int32_t>(Load32(base, item.variable));
  // Going through float keeps whole numbers exact up to 16777216; 16777217 would show as 16777216.
  label_and_value(ctx, base, a, static_cast<float>(value), item.format, kDebugMenuIntText);
}

TB_GUEST_FUNCTION(DebugMenuFloatItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const auto& item = View<DebugMenuFloatItem>(base, a.item);
  label_and_value(ctx, base, a, LoadF32(base, item.variable), item.format, kDebugMenuFloatText);
}

TB_GUEST_FUNCTION(DebugMenuByteItemDraw) {
  const DrawArgs a = draw_args(ctx);
  const auto& item = View<DebugMenuByteItem>(base, a.item);
  label_and_value(ctx, base, a, Load8(base, item.variable), item.format, kDebugMenuByteText);
}

TB_GUEST_SIGNED_FUNCTION(DebugMenuAddMessage, uint32_t text) {
  // The count includes the terminator: a 3-character text gives 4 units and takes 8 bytes. The
  // copy frees the caller to reuse its own text.
  const uint32_t units = crt::WideLength(base, text) + 1;
  const uint32_t copy = slots::PoolAlloc.Call(ctx, base, 2 * units, kMessagePool);
  // 16 bytes is the bare item head of four words: operations, label, below and above.
  const uint32_t item = copy != 0 ? slots::PoolAlloc.Call(ctx, base, static_cast<uint32_t>(16), kMessagePool) : 0;
  const uint32_t page = Load32(base, kDebugMenuMessagePage);
  // Before the build there is no page to hold the line.
  if (item != 0 && page != 0) {
    for (uint32_t i = 0; i < units; ++i) Store16(base, copy + 2 * i, Load16(base, text + 2 * i));
    auto& line = View<DebugMenuItem>(base, item);
    line.operations = kMessageItemOps;
    line.label = copy;
    line.below = 0;
    line.above = 0;
    auto& p = View<DebugMenuPage>(base, page);
    line.above = p.bottom;
    if (p.bottom != 0) {
      View<DebugMenuItem>(base, p.bottom).below = item;
    } else {
      // The first line on an empty page is also its top and cursor, so navigation has an item to
      // start from.
      p.cursor = item;
      p.top = item;
    }
    p.bottom = item;
  }
  // This runs whether or not a line was linked, so the number counts posted messages, not the
  // items on the page.
  const uint32_t count = Load32(base, kDebugMenuMessageCount) + 1;
  Store32(base, kDebugMenuMessageCount, count);
  // The message page's title and its link in the root both point at this buffer, so one rewrite
  // updates both. The count is passed as an integer, unlike the values in label_and_value.
  format_wide(ctx, base, kDebugMenuMessageTitle, kDebugMenuLabelUnits, kDebugMenuTitleFormat, count);
}

namespace {
// A named resource or a model's part that is not found says so in the debug menu.
const tb::UpperRoutineFill fill_debug_menu_add_message{tb::ResourceCallsUp().debug_menu_add_message,
                                                       tb::slots::DebugMenuAddMessage};
}  // namespace
