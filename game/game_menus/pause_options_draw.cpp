// The pause menu's options page: the rows of the selected row's page in a
// window of the table's rows, the selected label lit, each setting's value
// beside its label, all placed from the middle of the player's view (so a
// split screen's views each hold their menu, as the layout words expect).
#include <algorithm>

#include "core_view/view.h"
#include "player_control/menu_text_draws.h"
#include "game_setup/game_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "players/player_options.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "active_objects/active_objects.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/profile_progress.h"
#include "image_constants.h"
#include "tb_pch/signed_words.h"

using namespace tb;

namespace {

// These are addresses, not distances. The signed offsets stored there are loaded on each draw and
// added to the middle of the view.
constexpr uint32_t kLabelOffset = 0x82DEDD44, kValueOffset = 0x82DEDD48, kValueOffsetPage3 = 0x82DEDD4C;
constexpr uint32_t kLit = 0xA0FFA0F0, kOutline = 0x007000A0, kPlain = 0x00FF00B0;

// The fields follow the table row's first three words, at +0, +4 and +8. The id picks the value in
// value_text, the page groups the rows, and text is the number handed to TextById.
struct Row {
  int32_t id, page;
  uint32_t text;
};
// The result is a copy of the row, so changing it leaves the table as it was. Code that needs the
// row's identity must keep its address.
Row row_at(const uint8_t* base, uint32_t address) {
  return {LoadS32(base, address), LoadS32(base, address + 4), Load32(base, address + 8)};
}

// The middle of the view (its origin plus half its extent) and the clip.
struct Place {
  // x and y are the middle that every offset is added to, while w and h go unchanged to the text
  // routines.
  int32_t x, y, w, h;
};

void draw(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t x, int32_t y, bool lit, const Place& v) {
  GuestFrame frame(ctx, 16, 12);
  // The text routines take the position by address, so x and y are first put in guest memory, x at
  // +0 and y at +4 of the frame's locals.
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  const uint32_t font = Load32(base, kMessageWord), style = Load32(base, kReadoutTextWord);
  if (lit) {
    slots::DrawMenuTextLines.Call(ctx, base, frame.locals(), frame.locals() + 4, text, font, style, kLit, kOutline,
                                  static_cast<uint32_t>(v.w), static_cast<uint32_t>(v.h), 0u, 0u, 0xFFFFFFFFu);
  } else {
    slots::DrawMenuTextBlock.Call(ctx, base, frame.locals(), frame.locals() + 4, text, font, style, kPlain,
                                  static_cast<uint32_t>(v.w), static_cast<uint32_t>(v.h), 0u, 0u, 0xFFFFFFFFu);
  }
}

// The value text of a setting row, 0 for rows without one.
uint32_t value_text(PPCContext& ctx, uint8_t* base, int32_t id, uint32_t player) {
  auto bit = [&](const OptionBitGetSlot& getter) { return getter.Call(ctx, base, player) != 0; };
  // A set bit gives text 44057 and a clear one 44058. Rows whose two states have texts of their
  // own call TextById directly.
  auto on_off = [&](const OptionBitGetSlot& getter) {
    return slots::TextById.Call(ctx, base, bit(getter) ? 44057u : 44058u);
  };
  switch (id) {
    case 16:
      return slots::ControlLayoutNameText.Call(ctx, base, slots::GetPlayerControlLayout.Call(ctx, base, player));
    case 17: return slots::TextById.Call(ctx, base, bit(slots::GetPlayerOptionBit3) ? 44059u : 44060u);
    case 19: return slots::TextById.Call(ctx, base, bit(slots::GetPlayerOptionBit5) ? 44061u : 44062u);
    // Row ids and option bits do not run in step (18 reads bit 4, 20 reads bit 7, 21 reads bit 6),
    // so the bit cannot be computed from the id.
    case 18: return on_off(slots::GetPlayerOptionBit4);
    case 20: return on_off(slots::GetPlayerOptionBit7);
    case 21: return on_off(slots::GetPlayerOptionBit6);
    case 22: return on_off(slots::GetPlayerOptionBit8);
    case 23: return on_off(slots::GetPlayerOptionBit9);
    // With 0 the caller draws the label alone.
    default: return 0;
  }
}

}  // namespace

TB_GUEST_FUNCTION(PauseOptionsDraw) {
  const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t me = CurrentPlayerAddress(base);
  // This is the address of the selected row, not an index. It gives the page to show, the start of
  // the window and the test for the lit label.
  const uint32_t selected = slots::FindOptionEntry.Call(ctx, base,
                                                        static_cast<int32_t>(PauseFields(base, me).row.get()));
  const Row s = row_at(base, selected);
  // With an origin of 320 and an extent of 321, the middle is 320 + 160 = 480, as the shift drops
  // the half.
  const Place v{ViewportHalfWord(ctx, base, slots::ViewportOriginX) + (ViewportHalfWord(ctx, base, slots::ViewportExtentWidth) >> 1),
                ViewportHalfWord(ctx, base, slots::ViewportOriginY) + (ViewportHalfWord(ctx, base, slots::ViewportExtentHeight) >> 1),
                ViewportHalfWord(ctx, base, slots::ViewportWidth), ViewportHalfWord(ctx, base, slots::ViewportHeight)};

  // The title sits one row above the first, at the labels' offset.
  const uint32_t title = (s.page == 4 || s.page == 5) ? slots::TextById.Call(ctx, base, 44107u) : kConstCDC;
  const int32_t first_y = v.y + LoadS32(base, kFirstRowY), spacing = LoadS32(base, kRowSpacing);
  draw(ctx, base, title, v.x + LoadS32(base, kLabelOffset), first_y - spacing, false, v);

  const uint32_t count = PauseOptionRowsCounted(base);
  const int32_t window = LoadS32(base, kPauseWindowRows);
  const int32_t first = PauseOptionsFirstShown(base, selected);

  const int32_t value_x = v.x + LoadS32(base, s.page == 3 ? kValueOffsetPage3 : kValueOffset);
  // index counts the page's rows met so far and shown counts those drawn. With five rows, first =
  // 1 and a window of 3, row 0 is passed over, rows 1 to 3 are drawn and the loop ends.
  int32_t index = 0, shown = 0;
  for (uint32_t i = 0; i < count && shown < window; ++i) {
    const uint32_t at = kPauseOptionRows + kPauseOptionRowSize * i;
    const Row r = row_at(base, at);
    // This test must come before index is raised, since first counts rows of this page only.
    if (r.page != s.page) continue;
    if (index++ < first) continue;
    const int32_t y = first_y + shown * spacing;
    ++shown;
    // The value is drawn plain even on the selected row.
    if (const uint32_t value = value_text(ctx, base, r.id, player); value != 0) draw(ctx, base, value, value_x, y, false, v);
    draw(ctx, base, slots::TextById.Call(ctx, base, r.text), v.x + LoadS32(base, kLabelOffset), y, at == selected, v);
  }
}

// The comparison is unsigned, so a word with its top bit set is also cut to the table's room.
uint32_t tb::PauseOptionRowsCounted(const uint8_t* base) {
  // A table word past the room of the table counts no further rows.
  return std::min(Load32(base, kPauseOptionRowCount), kPauseOptionRowRoom);
}

int32_t tb::PauseOptionsFirstShown(const uint8_t* base, uint32_t selected) {
  const int32_t page = row_at(base, selected).page;
  const uint32_t count = PauseOptionRowsCounted(base);
  int32_t total = 0, position = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = kPauseOptionRows + kPauseOptionRowSize * i;
    if (row_at(base, at).page != page) continue;
    // Rows lie in table order, so a lower address means an earlier row.
    if (at < selected) ++position;
    ++total;
  }
  const int32_t window = LoadS32(base, kPauseWindowRows);
  // The selected row is kept on the window's second line where the ends allow. With 10 rows and a
  // window of 4, position 5 gives first = 4, while position 9 gives 8, cut to 6 so that the window
  // stays full.
  int32_t first = std::max(position - 1, 0);
  if (first > total - window) first = total - window;
  // This clamp has to be last: 3 rows in a window of 4 make total - window -1.
  return std::max(first, 0);
}
