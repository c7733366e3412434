// The draws of the options menu (33), the controls screen (34), the options
// page (35, or the port's PC page in its place) and the information pages
// (36).
#include "front_end_menus/options_draws.h"

#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/menu_calls.h"
#include "players/profile_progress.h"
#include "game_menus/menu_hooks.h"
#include "game_menus/settings_page_hooks.h"
#include "players/net_players.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "players/player_slots.h"
#include "unplaced_zero.h"
#include "players/player_options.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/text_chain.h"
#include "game_menus/menu_page_draws.h"
#include "tb_pch/unplaced_zero.h"

using namespace tb;
using namespace tb::menu;
using namespace tb::options;

namespace {

// A page of the information screen: the text ids of its title and paragraphs.
struct InfoPageRecord {
  be<uint32_t> title;
  be<uint32_t> paragraph;  // +4
  be<uint32_t> second;     // +8
};
static_assert(sizeof(InfoPageRecord) == 12);

constexpr uint32_t kTextColour = 0x000000FF, kBoxColour = 0x00000032;
constexpr uint32_t kInfoPages = 4;
constexpr int32_t kParagraphGap = 115;  // added to the measured height as a whole number
constexpr float kViewWidth = 440.0f;  // the menu viewport's

uint32_t menu_font(const uint8_t* base) { return Load32(base, kFontA); }

void draw_text(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y) {
  TextChain chain(ctx, base);
  chain.Create(menu_font(base), text);
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, kTextColour);
}

// (width, height) of a text laid out at the menus' measuring size.
std::pair<int32_t, int32_t> measure(PPCContext& ctx, uint8_t* base, uint32_t text, float wrap = 0.0f, float x = 0.0f,
                                    float y = 0.0f) {
  GuestFrame words(ctx, 16);
  const uint32_t width = words.locals(), height = words.locals() + 4;
  Store32(base, width, 0);
  Store32(base, height, 0);
  {
    TextChain chain(ctx, base);
    chain.CreateSized(menu_font(base), text, width, height, ImageFloat(base, kTextSize));
    if (wrap != 0.0f) {
      chain.Step(slots::TextSetPosition, {x, y});
      chain.Step(slots::TextSetWrapWidth, {wrap});
    }
  }
  return {LoadS32(base, width), LoadS32(base, height)};
}

// The box behind a highlighted label: the measured text grown by 4, starting
// one margin above and left of it.
void highlight(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y) {
  const float m = ImageFloat(base, kImageTwo);
  const auto [w, h] = measure(ctx, base, text);
  slots::DrawBox.Call(ctx, base, kBoxColour, x - m, y - m, static_cast<float>(x - m + static_cast<float>(w) + 4.0f),
                      static_cast<float>(y - m + static_cast<float>(h) + 4.0f), 0u, 0u);
}

uint32_t text_by_id(PPCContext& ctx, uint8_t* base, uint32_t id) { return slots::TextById.Call(ctx, base, id); }

uint32_t menu_player(PPCContext& ctx, uint8_t* base) {
  return static_cast<uint32_t>(slots::NetPlayerNumberForUser.Call(ctx, base, Load32(base, kMenuPadWord)));
}

uint32_t control_layout(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
  return slot == 0 ? 0 : slots::SlotControlLayout.Call(ctx, base, slot);
}

// The controls screen's rows as the game's own data gives them, or, where
// that data is a player's the port has not placed (it reads 0), what else
// the player's copy says of the same options: the in-game menu's texts of
// the layout row and of the option rows of bits 3, 4, 5 and 7 (records 0,
// 1, 2 and 4 of its table, whose choices 0 and 1 are off and on), at the
// options menu's x with the values a column to the right, as the PC pages
// set theirs.
constexpr uint32_t kInGameLayoutLabel = 44082;
constexpr uint32_t kInGameOptionRecord[5] = {0, 0, 1, 2, 4};
constexpr float kValueColumn = 175.0f;

bool controls_rows_placed(const uint8_t* base) {
  if (Load32(base, kControlsRows) != 0) return true;
  NoteUnplacedZero(kControlsRows, "kControlsRows",
                   "the controls screen names its rows with the in-game menu's texts of the same options");
  return false;
}

uint32_t controls_label(const uint8_t* base, bool placed, uint32_t row) {
  if (placed) return Load32(base, kControlsRows + 20 * row);
  return row == 0 ? kInGameLayoutLabel : Load16(base, kOptionRowTable + 8 * kInGameOptionRecord[row]);
}

uint32_t controls_value(const uint8_t* base, bool placed, uint32_t row, uint32_t bit) {
  if (placed) return Load32(base, kControlsRows + 20 * row + 4 + 4 * bit);
  return Load16(base, kOptionRowTable + 8 * kInGameOptionRecord[row] + 2 + 2 * bit);
}

// The layout's name: the screen's own table, else the in-game layout table.
uint32_t layout_name(PPCContext& ctx, uint8_t* base, uint32_t layout) {
  const uint32_t id = Load16(base, kLayoutNameTable + 4 * (layout & 7));
  if (id != 0) return text_by_id(ctx, base, id);
  NoteUnplacedZero(kLayoutNameTable, "kLayoutNameTable", "the controls screen names the layout as the in-game menu does");
  return slots::ControlLayoutNameText.Call(ctx, base, layout & 7);
}

void slider_part(PPCContext& ctx, uint8_t* base, float grey, float alpha, float x0, float y0, float x1, float y1) {
  slots::DrawQuadImmediate.Call(ctx, base, grey, grey, grey, alpha, x0, y0, x1, y1, 0u, 0u);
}

void volume_slider(PPCContext& ctx, uint8_t* base, uint32_t row, uint32_t level) {
  const float v = static_cast<float>(static_cast<float>(level) * ImageFloat(base, kVolumeFraction));
  const float left = ImageFloat(base, kSliderLeft), width = ImageFloat(base, kSliderWidth);
  const float top = static_cast<float>(LoadF32(base, kVolumeRowY + 4 * row) + ImageFloat(base, kVolumeSliderYOffset));
  const float bottom = static_cast<float>(top + ImageFloat(base, kVolumeSliderHeight));
  const float grey = ImageFloat(base, kSliderGrey), full = ImageFloat(base, kSliderFullScale);
  const float split = static_cast<float>(left + static_cast<float>(width * v));
  slider_part(ctx, base, grey, ImageFloat(base, kSliderFilledAlpha), left, top, split, bottom);
  slider_part(ctx, base, grey, ImageFloat(base, kSliderRestAlpha), split, top,
              static_cast<float>(split + static_cast<float>(width * static_cast<float>(full - v))), bottom);
}

}  // namespace

namespace tb::options {

float ControlsLabelX(const uint8_t* base) {
  const float x = LoadF32(base, fe::kControlsLabelX);
  if (x != 0.0f) return x;
  NoteUnplacedZero(fe::kControlsLabelX, "kControlsLabelX", "the controls screen's rows stand at the options menu's x");
  return LoadF32(base, kOptionsMenuX);
}

float ControlsValueX(const uint8_t* base) {
  const float x = LoadF32(base, kControlsValueX);
  if (x != 0.0f) return x;
  NoteUnplacedZero(kControlsValueX, "kControlsValueX", "the controls screen's values stand a column right of its labels");
  return ControlsLabelX(base) + kValueColumn;
}

}  // namespace tb::options

TB_GUEST_SIGNED_FUNCTION(OptionsMenuDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  // The two hooks pass the list through r26 and its end through r11; both
  // are the caller's to keep.
  const uint64_t saved_r26 = ctx.r26.u64, saved_r11 = ctx.r11.u64;
  ctx.r26.u64 = kOptionsMenuItems;
  TB_CALL(PcMenuTextTableHook);
  const uint32_t table = ctx.r26.u32;
  ctx.r11.u64 = table + 20;
  TB_CALL(PcMenuItemListEndHook);
  const uint32_t end = ctx.r11.u32;
  ctx.r26.u64 = saved_r26;
  ctx.r11.u64 = saved_r11;

  const int32_t selected = LoadS32(base, kOptionsMenuHighlight);
  const float x = LoadF32(base, kOptionsMenuX), step = LoadF32(base, kOptionsMenuRowHeight);
  float y = LoadF32(base, kOptionsMenuTop);
  int32_t i = 0;
  for (uint32_t entry = table; entry < end; entry += 4, ++i) {
    const uint32_t text = text_by_id(ctx, base, Load32(base, entry));
    if (i == selected) highlight(ctx, base, text, x, y);
    draw_text(ctx, base, text, x, y);
    y = static_cast<float>(y + step);
  }
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(ControlsScreenDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  const uint32_t player = menu_player(ctx, base);
  const int32_t selected = LoadS32(base, kControlsHighlight);
  const bool placed = controls_rows_placed(base);
  const float label_x = ControlsLabelX(base), value_x = ControlsValueX(base);
  const float step = LoadF32(base, kControlsRowHeight);
  const OptionBitGetSlot* bits[4] = {&slots::GetPlayerOptionBit3, &slots::GetPlayerOptionBit4,
                                          &slots::GetPlayerOptionBit5, &slots::GetPlayerOptionBit7};
  float y = LoadF32(base, kControlsMenuTop);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t label = text_by_id(ctx, base, controls_label(base, placed, i));
    if (static_cast<int32_t>(i) == selected) highlight(ctx, base, label, label_x, y);
    draw_text(ctx, base, label, label_x, y);
    uint32_t value = 0;
    if (i == 0) {
      value = layout_name(ctx, base, control_layout(ctx, base, player));
    } else {
      const uint32_t bit = bits[i - 1]->Call(ctx, base, player) != 0 ? 1 : 0;
      value = text_by_id(ctx, base, controls_value(base, placed, i, bit));
    }
    draw_text(ctx, base, value, value_x, y);
    y = static_cast<float>(y + step);
  }
  const uint32_t layout = control_layout(ctx, base, player);
  const uint32_t second_form = slots::GetPlayerOptionBit3.Call(ctx, base, player);
  const auto at = [&](uint32_t i) { return kDiagramPlacement + 4 * i; };
  // At a scale of 0 every label of the picture would stand on its origin,
  // over the rows: without its placement the picture is left out.
  if (LoadF32(base, at(2)) != 0.0f) {
    slots::DrawControlLayoutDiagram.Call(ctx, base, layout, second_form, 0u, 0u, 0u, Load32(base, at(3)),
                                         Load32(base, at(5)), Load32(base, at(6)), menu_font(base), 0u,
                                         Load32(base, at(7)), LoadF32(base, at(0)), LoadF32(base, at(1)),
                                         LoadF32(base, at(2)), LoadF32(base, at(4)));
  } else {
    NoteUnplacedZero(kDiagramPlacement, "kDiagramPlacement", "the controls screen shows no controller picture");
  }
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(OptionsScreenDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  if ((CallGuest(ctx, base, slots::SettingsPageDrawHook, {}) & 0xFF) == 0) {
    const int32_t selected = LoadS32(base, kOptionsRow);
    const float x = LoadF32(base, kVolumeLabelX);
    for (uint32_t r = 0; r < 2; ++r) {
      const uint32_t label = text_by_id(ctx, base, Load32(base, kOptionsTexts + 16 * r));
      const float y = LoadF32(base, kVolumeRowY + 4 * r);
      if (selected == static_cast<int32_t>(r)) highlight(ctx, base, label, x, y);
      draw_text(ctx, base, label, x, y);
    }
    volume_slider(ctx, base, 0, slots::GetPrimaryVolumeB.Call(ctx, base));
    volume_slider(ctx, base, 1, slots::GetPrimaryVolumeA.Call(ctx, base));
    TB_CALL(ExtraRowsDrawHook);
  }
  TB_CALL(DrawMenuCursor);
}

namespace {

// A page's title and two paragraphs.
void info_page_texts(PPCContext& ctx, uint8_t* base, uint32_t page) {
  const uint32_t record = kInfoPagesTable + 12 * page;
  const float x = ImageFloat(base, kCaptionFixedX), paragraph_y = ImageFloat(base, kInfoParagraphY);
  float second_width = ImageFloat(base, kInfoPagesLayout), width = ImageFloat(base, kInfoPagesLayout + 4);
  // The wrap widths are right edges: the texts keep the caption's margin on
  // both sides; the second paragraph, which runs down towards the prompts,
  // ends at their column.
  if (UnplacedDataMissing(base, kInfoPagesLayout, 8, "kInfoPagesLayout",
                          "screen 36 wraps its title and first paragraph within the caption's margins and its "
                          "second paragraph at the prompts' column")) {
    width = kViewWidth - x;
    second_width = ImageFloat(base, kPromptRegionLeft);
  }
  const auto wrapped = [&](uint32_t id, float y, float wrap) {
    TextChain chain(ctx, base);
    chain.Create(menu_font(base), text_by_id(ctx, base, id));
    chain.Step(slots::TextSetPosition, {x, y});
    chain.Step(slots::TextSetColour, {}, kTextColour);
    chain.Step(slots::TextSetWrapWidth, {wrap});
  };
  const auto& texts = View<InfoPageRecord>(base, record);
  wrapped(texts.title, ImageFloat(base, kCaptionY), width);
  const int32_t h1 = measure(ctx, base, text_by_id(ctx, base, texts.paragraph), width, x, paragraph_y).second;
  wrapped(texts.paragraph, paragraph_y, width);
  wrapped(texts.second, static_cast<float>(kParagraphGap + h1), second_width);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen36Draw) {
  TB_CALL(DrawMenuBackdrop);
  const uint32_t page = Load32(base, kScreen36Page);
  // The update keeps the page within the table; a page outside it would read
  // past the table's texts, so it draws nothing of the page. Without the
  // pages' text ids (a player's copy) text 0 would stand for every title and
  // paragraph: the page keeps only its prompts.
  if (page < kInfoPages) {
    if (!UnplacedDataMissing(base, kInfoPagesTable, 12 * kInfoPages, "kInfoPagesTable",
                             "the information pages (screen 36) show their prompts only"))
      info_page_texts(ctx, base, page);
    if (page <= 2) {
      slots::DrawPromptSecond.Call(ctx, base, 0u);
    } else {
      TB_CALL(DrawPromptFirst);
    }
  }
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}
