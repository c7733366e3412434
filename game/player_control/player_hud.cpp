// The player's HUD: per hand the ammunition icon with the loaded rounds and
// the reserve, for hand 0 also the held item's name or the item-88 clock;
// the same group on an in-game menu page; and the text, number and icon
// steps that the object overlay shares.
#include <cmath>

#include "tb_pch/math_types.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_items/items.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "players/player_record.h"
#include "game_items/hand_block.h"
#include "players/hand_items.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "consolelib/crt.h"
#include "active_objects/active_objects.h"
#include "player_control/player_control.h"
#include "player_control/player_hud.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

// Draws the current player's item readouts from a few shared steps. PlayerHudDraw places a group
// for each hand inside the visible part of the view, and MenuHudPanelDraw places hand 0's group at
// mostly fixed menu coordinates; both take their numbers from hand_counts. Numbers are formatted
// by HudNumberText and, like names and the clock, end in HudTextLine, which measures a text before
// it can anchor it. Icons go through HudIconDraw. All of it reads the current player and the
// current viewport, so both must be set before a draw.
constexpr uint32_t kMenuColour = 0x00FF00B0;
constexpr uint32_t kLineColour = 0xFFFFFFFF;
constexpr uint32_t kLineShadow = 0x646464FF;

// These are addresses of words in the image, read at each draw, and not the limits themselves.
constexpr uint32_t kNameLimitFlagged = 0x82423DF4;  // the top game flag bit set
constexpr uint32_t kNameLimit = 0x82423DF8;

constexpr int32_t kClockItem = 88;
constexpr int32_t kOwnItem = 1;
// Together with item 1, items from 33 up show a name. Items 2 to 32 show only their ammunition
// group, and item 88 shows the clock in place of a name.
constexpr int32_t kFirstNamedItem = 33;
constexpr int32_t kHiddenAmmoType = 29;  // hand 0 shows its name but no group
constexpr int32_t kSplitLayoutStage = 90;
// Stands in for the icon's width when an ammunition type has no icon, so the two numbers still
// keep a gap between them.
constexpr int32_t kNoIconWidth = 5;
constexpr uint32_t kIconWhite = 255;
constexpr uint32_t kIconAddressMode = 2;

constexpr int32_t kTextLift = 23;  // the baseline of text and icons above the view bottom
constexpr int32_t kIconLift = 25;
constexpr int32_t kMenuLine = 177;
// The loaded count ends left of this x and the total starts right of the next one, each moved
// outwards by half the icon's width.
constexpr int32_t kMenuLoadedX = 196;
constexpr int32_t kMenuTotalX = 203;

// The formatted texts' buffers, in 16-bit characters: the wide print takes
// its bound in characters, so each buffer holds two bytes a character.
constexpr uint32_t kNumberBuffer = 10;
// Counted in characters, so the frame that holds it reserves 40 bytes.
constexpr uint32_t kClockBuffer = 20;

// Where a text of `size` starts for its anchor. Modes other than 0..2 are
// drawn as mode 1 rather than at an unset position.
int32_t anchored(int32_t anchor, uint32_t mode, int32_t size) {
  switch (mode) {
    case 0: return anchor - size;
    case 2: return anchor - (size - size / 2);
    default: return anchor;
  }
}

// In either of these states the hand's item field may be set, yet nothing is drawn for it.
bool hand_hidden(const hands::HandBlock& hand) {
  return hand.state == hands::kItemAway || hand.state == hands::kAwaitItem;
}

struct ViewArea {
  int32_t x, y, w, h;
};
// Reads the viewport that is current at the time of the call, so the result holds only until
// another viewport is set.
ViewArea view_area(PPCContext& ctx, uint8_t* base) {
  return {ViewportHalfWord(ctx, base, slots::ViewportOriginX), ViewportHalfWord(ctx, base, slots::ViewportOriginY),
          ViewportHalfWord(ctx, base, slots::ViewportExtentWidth), ViewportHalfWord(ctx, base, slots::ViewportExtentHeight)};
}

// How far in from each side of the view the screen shows it. The screen
// matrix spans the display aspect's width (its factor times the layout's
// height) about the layout's middle: on a display narrower than the layout
// that is less than the view, and a group placed by the view's own edges
// would be cut by the picture's.
int32_t shown_inset(PPCContext& ctx, uint8_t* base, const ViewArea& v) {
  // With a layout of 640 by 480 and a factor of 1.25, the display shows 600 units. A view 320 wide
  // has half a view unit per layout unit, so each side loses (640 - 600) / 2 * 0.5 = 10.
  const int32_t layout_w = ViewportHalfWord(ctx, base, slots::ViewportWidth);
  const float layout_h = static_cast<float>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  const float aspect_w = static_cast<float>(slots::DisplayAspectFactor.Call(ctx, base)) * layout_h;
  // A display as wide as the layout or wider needs no inset. The test also keeps a zero layout
  // width out of the division below, and the negated comparisons send values that are not numbers
  // to zero as well.
  if (layout_w <= 0 || !(aspect_w > 0) || !(aspect_w < static_cast<float>(layout_w))) return 0;
  const float per_unit = static_cast<float>(v.w) / static_cast<float>(layout_w);
  // Rounded up, so a fraction of a unit moves the group further in and not under the edge.
  return static_cast<int32_t>(std::ceil((static_cast<float>(layout_w) - aspect_w) * 0.5f * per_unit));
}

void text_line(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t x, uint32_t hmode, int32_t y,
               uint32_t vmode, uint32_t style) {
  CallGuest(ctx, base, slots::HudTextLine,
            {text, static_cast<uint32_t>(x), hmode, static_cast<uint32_t>(y), vmode, style});
}
void number_text(PPCContext& ctx, uint8_t* base, int32_t value, int32_t x, uint32_t hmode, int32_t y,
                 uint32_t vmode, uint32_t style) {
  slots::HudNumberText.Call(ctx, base, static_cast<uint32_t>(value), static_cast<uint32_t>(x), hmode,
                            static_cast<uint32_t>(y), vmode, style);
}
// The float values travel in f1 to f4, and the icon and mirror flag in the integer registers.
// HudIconDraw reads its four colour values from r10 and stack positions 9 to 11, so the places in
// the list and the frame's 11 positions must match what it reads.
void icon_draw(PPCContext& ctx, uint8_t* base, uint32_t icon, float x, float mode, float y, float offset,
               uint32_t mirror) {
  GuestFrame frame(ctx, 0, 11);
  ctx.f1.f64 = x;
  ctx.f2.f64 = mode;
  ctx.f3.f64 = y;
  ctx.f4.f64 = offset;
  for (unsigned position = 9; position <= 11; ++position) SetStackArgument(base, ctx, position, kIconWhite);
  CallGuest(ctx, base, slots::HudIconDraw, {icon, 0, 0, 0, mirror, 0, 0, kIconWhite});
}

// The numbers of one hand's group: the loaded rounds (none when the item
// shows one total) and the total, drawn unless it is below one with a
// loaded count beside it.
struct Counts {
  bool as_total;
  int32_t loaded, total;
};
Counts hand_counts(uint8_t* base, uint32_t hand) {
  const hands::HandBlock& own = HandItems(base, hand);
  const hands::HandBlock& other = HandItems(base, 1 - hand);
  const items::ItemInfo& info = items::ItemProperties(base, own.item);
  // The reserve belongs to the ammunition type, not to the hand, so two hands using the same type
  // show the same reserve.
  const int32_t reserve = CurrentPlayerRecord(base).ammo[static_cast<uint32_t>(info.ammo_type.get())];
  if ((info.flags & items::kItemAmmoAsTotal) == 0) return {false, own.rounds, reserve};
  int32_t total = own.rounds + reserve;
  // One total covers both hands if they hold the same item: 3 rounds here, 2 in the other hand and
  // 10 in reserve give 15, and each hand's group shows 15.
  if (other.item == own.item) total += other.rounds;
  return {true, 0, total};
}
// A reserve of zero is left out beside a loaded count, but an item that shows only a total still
// shows 0.
bool total_shown(const Counts& c) { return c.as_total || c.total >= 1; }

int32_t icon_width_or_default(uint8_t* base, uint32_t icon) {
  return icon != 0 ? static_cast<int32_t>(Load32(base, icon + 8)) : kNoIconWidth;
}

// The width of a text as a measuring text object reports it.
int32_t measured_width(PPCContext& ctx, uint8_t* base, uint32_t text) {
  GuestFrame frame(ctx, 16);
  const uint32_t handle = frame.locals(), width = handle + 4, height = handle + 8;
  // Cleared first, so the width reads as zero if the call stores nothing.
  Store32(base, width, 0);
  Store32(base, height, 0);
  slots::TextCreateSized.Call(ctx, base, handle, Load32(base, kMessageWord), text, width, height,
                              ImageFloat(base, kImageMinusOne));
  slots::ObjectRelease.Call(ctx, base, handle);
  return static_cast<int32_t>(Load32(base, width));
}

void clock_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // The statistics record's ticks are the item-88 clock.
  const float ticks = static_cast<float>(View<PlayerStatsRecord>(base, PlayerStatsRecordAt(index)).ticks.get());
  // Minutes and seconds are each floored from the full tick count. The seconds are therefore the
  // whole time, and 60 per minute is taken off when printing: 125 seconds with 2 minutes prints 2
  // and 5.
  const int32_t minutes = view_detail::TruncateToS32(std::floor(ticks * ImageFloat(base, kConst3784)));
  const int32_t seconds = view_detail::TruncateToS32(std::floor(ticks * ImageFloat(base, kConst19B0)));
  GuestFrame frame(ctx, 2 * kClockBuffer);
  const uint32_t buffer = frame.locals();
  CallGuest(ctx, base, slots::CrtWideSnprintf,
            {buffer, kClockBuffer, kClockFormat, static_cast<uint32_t>(minutes),
             static_cast<uint32_t>(seconds) - 60u * static_cast<uint32_t>(minutes)});
  text_line(ctx, base, buffer, x, 1, y, 2, 1);
}

// The item's name; answers how far a name past the width limit pushes the
// group to the right.
int32_t name_text(PPCContext& ctx, uint8_t* base, int32_t item, int32_t x, int32_t y) {
  const uint32_t position = slots::InventoryPositionOfKey.Call(ctx, base, static_cast<uint32_t>(item));
  const uint32_t text = slots::InventoryEntryText.Call(ctx, base, position);
  const int32_t width = measured_width(ctx, base, text);
  const uint32_t limit_word = slots::GameFlagsAllClear.Call(ctx, base) == 0 ? kNameLimitFlagged : kNameLimit;
  const int32_t limit = static_cast<int32_t>(Load32(base, limit_word));
  // A name 150 wide against a limit of 120 gives a shift of 30. The caller has to add the same
  // shift to the icon and the numbers, or the name and its group would drift apart.
  const int32_t shift = width > limit ? width - limit : 0;
  // In layouts 1 and 3 the name ends at the given x; in the others it starts there.
  const uint32_t hmode = slots::GameSetupValueIsThreeOrOne.Call(ctx, base) == 1 ? 0 : 1;
  text_line(ctx, base, text, x + shift, hmode, y, 2, 1);
  return shift;
}

// Hand 0's margin is measured from the right edge of the visible view, hand 1's from the left.
struct Margins {
  int32_t hand0, hand1;
};
Margins side_margins(PPCContext& ctx, uint8_t* base) {
  // The layout is tested first, so the split between odd and even player indices applies only
  // outside layouts 1 and 3.
  if (slots::GameSetupValueIsThreeOrOne.Call(ctx, base) == 1) return {59, 59};
  if (slots::GetCurrentPlayerIndex.Call(ctx, base) % 2 != 0) return {127, 43};
  return {109, 59};
}

}  // namespace
}  // namespace tb

// Draws one line of text at an anchored position. Style 0 draws in the menu colour; any other
// style draws with a line colour and a shadow colour.
TB_GUEST_FUNCTION(HudTextLine) {
  // The arguments are copied out of the registers before the first call, since the calls below
  // pass their own arguments in the same ones.
  const uint32_t text = ctx.r3.u32;
  const int32_t x = ctx.r4.s32, y = ctx.r6.s32;
  const uint32_t hmode = ctx.r5.u32, vmode = ctx.r7.u32, style = ctx.r8.u32;
  GuestFrame frame(ctx, 16, 12);
  const uint32_t height = frame.locals(), width = height + 4, x_word = height + 8, y_word = height + 12;
  const uint32_t font = Load32(base, kMessageWord), word = Load32(base, kReadoutTextWord);
  Store32(base, height, 0);
  Store32(base, width, 0);
  // Measured with the same font and text word that the draw uses, otherwise the anchoring would be
  // off. The height's address comes before the width's.
  slots::MeasureText.Call(ctx, base, height, width, text, font, word, 0u, ImageFloat(base, kImageMinusOne));
  // The draw routines take the addresses of x and y and not their values, so both are stored in
  // the frame.
  Store32(base, x_word, static_cast<uint32_t>(anchored(x, hmode, static_cast<int32_t>(Load32(base, width)))));
  Store32(base, y_word, static_cast<uint32_t>(anchored(y, vmode, static_cast<int32_t>(Load32(base, height)))));
  // The clip size is that of the whole layout, not of the player's view.
  const uint32_t clip_w = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t clip_h = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  if (style == 0) {
    slots::DrawMenuTextBlock.Call(ctx, base, x_word, y_word, text, font, word, kMenuColour, clip_w, clip_h, 0u, 0u,
                                  0xFFFFFFFFu);
  } else {
    slots::DrawMenuTextLines.Call(ctx, base, x_word, y_word, text, font, word, kLineColour, kLineShadow, clip_w,
                                  clip_h, 0u, 0u, 0xFFFFFFFFu);
  }
}

TB_GUEST_SIGNED_FUNCTION(HudNumberText, uint32_t value, uint32_t x, uint32_t hmode, uint32_t y, uint32_t vmode,
                         uint32_t style) {
  // Two bytes a character, while the print below is given its bound in characters.
  GuestFrame frame(ctx, 2 * kNumberBuffer);
  const uint32_t buffer = frame.locals();
  CallGuest(ctx, base, slots::CrtWideSnprintf, {buffer, kNumberBuffer, kHudNumberFormat, value});
  CallGuest(ctx, base, slots::HudTextLine, {buffer, x, hmode, y, vmode, style});
}

// Turns an icon and an anchor into a centre position and half sizes for the textured quad. The
// icon record is read without a test for zero, so callers check the icon first.
TB_GUEST_FUNCTION(HudIconDraw) {
  const uint32_t icon = ctx.r3.u32;
  const bool mirror = ctx.r7.u32 != 0;
  const uint32_t colour[4] = {ctx.r10.u32, StackArgument(base, ctx, 9), StackArgument(base, ctx, 10),
                              StackArgument(base, ctx, 11)};
  const float x = static_cast<float>(ctx.f1.f64), mode = static_cast<float>(ctx.f2.f64);
  const float y = static_cast<float>(ctx.f3.f64), offset = static_cast<float>(ctx.f4.f64);
  const int32_t w = static_cast<int32_t>(Load32(base, icon + 8)), h = static_cast<int32_t>(Load32(base, icon + 12));
  const float k = ImageFloat(base, kImageHalf);
  const float half_w = static_cast<float>(w) * k, half_h = static_cast<float>(h) * k;
  // Corrects for odd widths: 15 gives 7.5 - 7 = 0.5, 16 gives 0. Mirroring turns the correction to
  // the other side.
  float dx = half_w - static_cast<float>(w / 2);
  if (mirror) dx = -dx;
  // A negative mode puts the icon on y, with the same odd-size correction and the icon's own
  // offset. Any other mode lifts it by half its height and ignores the offset.
  const float qy = mode < ImageFloat(base, kConstA80) ? (y - (half_h - static_cast<float>(h / 2))) + offset
                                                       : y - half_h;
  GuestFrame frame(ctx, 16, 13);
  const uint32_t position = frame.locals(), size = position + 8;
  StoreF32(base, position, x + dx);
  StoreF32(base, position + 4, qy);
  StoreF32(base, size, half_w);
  StoreF32(base, size + 4, half_h);
  // The four colour values fill stack positions 9 to 12 and the address mode takes 13, which is
  // why the frame reserves 13 positions.
  for (unsigned n = 0; n < 4; ++n) SetStackArgument(base, ctx, 9 + n, colour[n]);
  SetStackArgument(base, ctx, 13, kIconAddressMode);
  CallGuest(ctx, base, slots::DrawTextureRecordQuad,
            {icon, position, size, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 0, 0});
}

TB_GUEST_SIGNED_FUNCTION(PlayerHudDraw) {
  {
    const PlayerRecord& p = CurrentPlayerRecord(base);
    // Either word being non-zero hides the groups of both hands.
    if (p.flag_word_a != 0 || p.pause_word != 0) return;
  }
  if (static_cast<int32_t>(slots::GameWordE704.Call(ctx, base)) == kSplitLayoutStage) return;
  ViewArea v = view_area(ctx, base);
  const int32_t inset = shown_inset(ctx, base, v);
  // The origin moves in by one inset and the width shrinks by two, keeping the area centred: x 0
  // and width 320 with inset 10 become 10 and 300. All positions below rest on these values.
  v.x += inset;
  v.w -= 2 * inset;
  const Margins m = side_margins(ctx, base);
  const int32_t text_y = v.y + v.h - kTextLift;
  const float icon_y = static_cast<float>(v.y + v.h - kIconLift);
  const float icon_mode = ImageFloat(base, kImageMinusOne);
  // Stays zero unless hand 0's name is too wide. Hand 1's group never uses it.
  int32_t shift = 0;

  const hands::HandBlock& hand0 = HandItems(base, 0);
  const int32_t item0 = hand0.item;
  if (item0 != 0 && !hand_hidden(hand0) &&
      (items::ItemProperties(base, item0).flags & items::kItemNoHudGroup) == 0) {
    // The centre line of hand 0's group: the icon sits on it, the loaded count to its left and the
    // total to its right.
    const int32_t right = v.x + v.w - m.hand0;
    if (item0 == kClockItem) {
      clock_text(ctx, base, right - 4, text_y);
    } else if (item0 == kOwnItem || item0 >= kFirstNamedItem) {
      shift = name_text(ctx, base, item0, right - 4, text_y);
    }
    const int32_t type = items::ItemProperties(base, item0).ammo_type;
    // Tested after the name is drawn, so an item without ammunition still shows its name or clock.
    if (type != 0 && type != kHiddenAmmoType) {
      const items::AmmoTypeEntry& ammo = items::AmmoType(base, type);
      const uint32_t icon = ammo.icon;
      if (icon != 0) icon_draw(ctx, base, icon, static_cast<float>(v.x + v.w + shift - m.hand0), icon_mode, icon_y,
                               ammo.icon_offset, 0);
      const int32_t iw = icon_width_or_default(base, icon);
      const Counts c = hand_counts(base, 0);
      // The loaded count ends left of the icon and the total starts right of it. With right at
      // 251, an icon 15 wide and no shift, they lie at 251 - 7 - 4 = 240 and 251 + 8 + 3 = 262;
      // the two halves, 7 and 8, add up to the full width.
      if (!c.as_total) number_text(ctx, base, c.loaded, right - iw / 2 + shift - 4, 0, text_y, 2, 1);
      if (total_shown(c)) number_text(ctx, base, c.total, right + (iw + 1) / 2 + shift + 3, 1, text_y, 2, 1);
    }
  }

  const hands::HandBlock& hand1 = HandItems(base, 1);
  const int32_t item1 = hand1.item;
  // Returning here is fine because hand 0 is already drawn. Nothing above returns for an empty
  // hand 0, so hand 1 shows on its own.
  if (item1 == 0) return;
  const items::ItemInfo& info1 = items::ItemProperties(base, item1);
  const int32_t type = info1.ammo_type;
  if (type == 0 || hand_hidden(hand1) || (info1.flags & items::kItemNoHudGroup) != 0) return;
  const items::AmmoTypeEntry& ammo = items::AmmoType(base, type);
  const uint32_t icon = ammo.icon;
  const int32_t left = v.x + m.hand1;
  if (icon != 0) {
    // This origin comes straight from the player's record and lacks the inset, which is therefore
    // added here, while left already contains it.
    const float origin = CurrentPlayerRecord(base).view.origin_x;
    icon_draw(ctx, base, icon, origin + static_cast<float>(inset + m.hand1), icon_mode, icon_y, ammo.icon_offset, 1);
  }
  const int32_t iw = icon_width_or_default(base, icon);
  const Counts c = hand_counts(base, 1);
  // The mirror image of hand 0: the loaded count starts right of the icon and the total ends left
  // of it. With left at 69 and an icon 15 wide they lie at 79 and 57.
  if (!c.as_total) number_text(ctx, base, c.loaded, left + iw / 2 + 3, 1, text_y, 2, 1);
  if (total_shown(c)) number_text(ctx, base, c.total, left - (iw + 1) / 2 - 4, 0, text_y, 2, 1);
}

// Shows hand 0 only, without name or clock, and draws its numbers in style 0. Ammunition type 29,
// which PlayerHudDraw leaves out for hand 0, is drawn here.
TB_GUEST_SIGNED_FUNCTION(MenuHudPanelDraw) {
  const hands::HandBlock& hand0 = HandItems(base, 0);
  const int32_t item = hand0.item;
  if (item == 0 || hand_hidden(hand0)) return;
  const items::ItemInfo& info = items::ItemProperties(base, item);
  const int32_t type = info.ammo_type;
  if ((info.flags & items::kItemNoHudGroup) != 0 || type == 0) return;
  const items::AmmoTypeEntry& ammo = items::AmmoType(base, type);
  const uint32_t icon = ammo.icon;
  if (icon != 0) {
    const ViewArea v = view_area(ctx, base);
    // The icon's x is a fixed image constant, but its height follows the bottom of the current
    // view, unlike the numbers on their fixed line.
    icon_draw(ctx, base, icon, ImageFloat(base, kConstB7C), ImageFloat(base, kConst3788),
              static_cast<float>(v.y + v.h - kIconLift), ammo.icon_offset, 0);
  }
  const int32_t iw = icon_width_or_default(base, icon);
  const Counts c = hand_counts(base, 0);
  // With an icon 15 wide the loaded count ends at 196 - 7 = 189 and the total starts at 203 + 8 =
  // 211.
  if (!c.as_total) number_text(ctx, base, c.loaded, kMenuLoadedX - iw / 2, 0, kMenuLine, 2, 0);
  if (total_shown(c)) number_text(ctx, base, c.total, kMenuTotalX + (iw + 1) / 2, 1, kMenuLine, 2, 0);
}

// Answers 1 for layouts 1 and 3 and 0 for the others. Margins and name anchoring both ask it, so a
// group and its name follow the same layout rule.
TB_GUEST_SIGNED_FUNCTION(GameSetupValueIsThreeOrOne) {
  const uint32_t layout = slots::ReadFrontEndWord424.Call(ctx, base);
  return layout == 3 || layout == 1 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(GetStatisticCounter, uint32_t arg1) {
  // The argument counts words, not bytes: 3 reads the word at offset 12 of the current statistics
  // record.
  return Load32(base, CurrentStatistics(base) + 4 * arg1);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_game_setup_value_is_three_or_one{
    tb::StageObjectsCallsUp().game_setup_value_is_three_or_one, tb::slots::GameSetupValueIsThreeOrOne};
// The entries filled here let the object overlay use the same number and text steps as the HUD, so
// a change to their arguments reaches that overlay too.
const tb::UpperRoutineFill fill_hud_number_text{tb::StageObjectsCallsUp().hud_number_text, tb::slots::HudNumberText};
const tb::UpperRoutineFill fill_hud_text_line{tb::StageObjectsCallsUp().hud_text_line, tb::slots::HudTextLine};
}  // namespace
