// The in-game menu's inventory page (a circling view of the highlighted
// item over a scrolling list) and its briefing page (the mission's title,
// four briefing sections and the objectives with their status).
#include <cmath>

#include "active_objects/active_objects.h"
#include "player_control/menu_text_draws.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_page_draws.h"
#include "game_menus/menu_pad.h"
#include "stage_objects/item_list_pages.h"
#include "stage_objects/player_items.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/player_options.h"
#include "render_text/text_chain.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "image_constants.h"
#include "tb_pch/guest_signature.h"
#include "effects/held_items.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kItemListX = 0x82003E0C;
// Buffer sizes here count 16-bit units, so frame sizes and offsets must double them to get bytes.
constexpr uint32_t kNameBufferUnits = 2000;
constexpr uint32_t kItemBarColour = 0x800050;
constexpr int32_t kItemRowStep = 12;

constexpr uint32_t kHeadingUnits = 30, kSectionUnits = 3000, kLineUnits = 200, kLetterUnits = 16;
constexpr uint32_t kStatusDone = 44072, kStatusOpen = 44073, kStatusThird = 44087;
constexpr uint32_t kSectionHeading = 44088, kObjectivesHeading = 44092;
// Bits 16 to 23 are left clear for the pulse value that an open objective's status ORs in.
constexpr uint32_t kOpenGreen = 0x400040FF;

// An item value of the list position; it comes back in f1, which the
// routines' declarations leave out.
float item_float(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<double(uint32_t)>>& slot,
                 uint32_t position) {
  return static_cast<float>(slot.Call(ctx, base, position));
}

// CallGuest is handed only the integer arguments, so the floats must already be in f1 onwards, in
// the order listed, before it runs.
void call_f(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> ints,
            std::initializer_list<double> floats) {
  unsigned f = 1;
  for (double v : floats) ctx.fpr(f++).f64 = v;
  CallGuest(ctx, base, slot, ints);
}
// A routine with declared registers is called through its slot's Call.
template <typename Signature>
void call_f(PPCContext&, uint8_t*, const SignedGuestSlot<Signature>&, std::initializer_list<uint32_t>,
            std::initializer_list<double>) = delete;

uint32_t font(const uint8_t* base) { return Load32(base, kMessageWord); }

void text_at(PPCContext& ctx, uint8_t* base, uint32_t text, float x, float y, uint32_t colour) {
  TextChain chain(ctx, base);
  chain.Create(font(base), text);
  chain.Step(slots::TextSetPosition, {x, y});
  chain.Step(slots::TextSetColour, {}, colour);
}

struct Size {
  int32_t w, h;
};
// The first out word is read as the height and the second as the width, which is why the return
// swaps them. Both are cleared first, so the call never starts from stale stack contents.
Size measure(PPCContext& ctx, uint8_t* base, uint32_t text) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), 0);
  Store32(base, frame.locals() + 4, 0);
  slots::MeasureText.Call(ctx, base, frame.locals(), frame.locals() + 4, text, font(base),
                          Load32(base, kReadoutTextWord), 0u, ImageFloat(base, kImageMinusOne));
  return {S32(base, frame.locals() + 4), S32(base, frame.locals())};
}

// DrawMenuTextBlock at the x and y words given, y offset 0, default size.
void block(PPCContext& ctx, uint8_t* base, uint32_t x_word, uint32_t y_word, uint32_t text, uint32_t colour,
           int32_t width, int32_t height) {
  // x_word and y_word are guest addresses, not values, so the draw can move the caller's position;
  // BriefingPageDraw reads its y word back for this. The frame is opened for the eleven arguments
  // passed.
  GuestFrame frame(ctx, 16, 11);
  slots::DrawMenuTextBlock.Call(ctx, base, x_word, y_word, text, font(base), Load32(base, kReadoutTextWord), colour,
                                static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0u, 0u, 0xFFFFFFFFu);
}

// dst must already hold a terminated string, so callers store a zero unit first. units is the size
// of the whole buffer, not the room left in it.
void append(PPCContext& ctx, uint8_t* base, uint32_t dst, uint32_t units, uint32_t src) {
  CallGuest(ctx, base, slots::CrtWcscatBounded, {dst, units, src});
}

int16_t viewport_width(PPCContext& ctx, uint8_t* base) {
  return ViewportHalfWord(ctx, base, slots::ViewportWidth);
}

}  // namespace

// While the overlay moves, only the frame is drawn and the page's input routines are skipped as
// well. The cursor is read once into p, so the model and the highlighted name stay on one entry
// even if the input routine changes the cursor word in between.
TB_GUEST_SIGNED_FUNCTION(InventoryPageDraw, uint32_t source) {
  slots::DrawInGameMenuFrame.Call(ctx, base, source, 0u);
  if (OverlayMoving(ctx, base)) return;
  const uint32_t p = Load32(base, kItemPageCursor);
  const float fov = static_cast<float>(slots::ItemListFloatConst.Call(ctx, base));
  const float z0 = item_float(ctx, base, slots::InventoryItemFloatAt44, p);
  const float h = item_float(ctx, base, slots::ItemListFloatAt48, p);
  const float r = item_float(ctx, base, slots::ItemListFloatAt52, p);
  const float spin = item_float(ctx, base, slots::ItemListFloatAt36, p);
  const float tilt = item_float(ctx, base, slots::InventoryItemFloatAt32, p);
  const uint32_t key = slots::ItemCodeAtListIndex.Call(ctx, base, p);

  if (slots::ItemViewEditMode.Call(ctx, base) != 0) TuneHeldItemView(ctx, base, 44, 44, 48, 52, kItemPageTuneFormat);

  GuestFrame frame(ctx, 4 * 64 + 16 + 2 * kNameBufferUnits + 16);
  // Rounding up to 16 can use up to 15 bytes, which the extra 16 in the frame size cover. The four
  // matrices of 64 bytes follow one another and the name buffer starts after them.
  const uint32_t proj = (frame.locals() + 15) & ~15u, y_rot = proj + 64, z_rot = proj + 128, view = proj + 192;
  const uint32_t names = proj + 256;
  // The factor comes back in f1 and has to be picked up before any other call reuses that
  // register.
  slots::DisplayAspectFactor.Call(ctx, base);
  const double aspect = ctx.f1.f64;
  slots::Matrix4Perspective.Call(ctx, base, proj, static_cast<float>(fov), static_cast<float>(aspect),
                                 ImageFloat(base, kConstB88), ImageFloat(base, kConst36E8));
  const float k = ImageFloat(base, kDegreesToRadians);
  slots::MatrixRotationY.Call(ctx, base, k * spin, y_rot);
  slots::MatrixRotationZ.Call(ctx, base, -(tilt * k - ImageFloat(base, kFullTurnRadians)), z_rot);
  // y_rot collects the products: first the tilt, later the view. It is the one matrix handed to
  // the model draw, so the order of these multiplies decides how the item appears.
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, z_rot, y_rot);
  const float phase = LoadF32(base, kMenuPhase);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const auto cs = static_cast<float>(std::cos(static_cast<double>(phase)));
  const auto sn = static_cast<float>(std::sin(static_cast<double>(phase)));
  // The eye circles the point (0, h, z0) at radius r and at the same height h, so the view stays
  // level. At phase 0 it stands at (r, h, z0), and kMenuPhase alone carries it round.
  call_f(ctx, base, slots::MatrixLookAt, {view}, {r * cs, h, r * sn + z0, zero, h, z0, zero, one, zero});
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, view, y_rot);

  const uint32_t kept = slots::CurrentPlayerWord4496.Call(ctx, base);
  // The player's word points at proj only for the model draw. proj lives in this routine's frame,
  // so the kept value must be put back before returning or the word would point at released stack.
  slots::CurrentPlayerSetWord4496.Call(ctx, base, proj);
  slots::MenuItemModelDraw.Call(ctx, base, key, y_rot);
  slots::CurrentPlayerSetWord4496.Call(ctx, base, kept);

  // The timer stops at 0; while it is not 0, the highlighted name below uses the selected colour.
  if (S32(base, kItemPageSelectTimer) > 0) Store32(base, kItemPageSelectTimer, Load32(base, kItemPageSelectTimer) - 1);
  TB_CALL(ItemPageInput);

  const bool variant = Load32(base, kVariantMode) != 0;
  const int32_t b = variant ? 130 : 140;
  const float list_x = ImageFloat(base, kItemListX);
  const int32_t top = S32(base, kItemPageBandTop), bottom = S32(base, kItemPageBandBottom);
  // The buffer must be terminated before the first append, and with no entries it is measured as
  // an empty string.
  Store16(base, names, 0);
  for (uint32_t i = 0; i < slots::CountInventoryEntries.Call(ctx, base); ++i) {
    const uint32_t name = slots::InventoryEntryText.Call(ctx, base, i);
    // Every name is appended, even one whose row falls outside the band, so the bar's width does
    // not change as rows scroll in and out.
    append(ctx, base, names, kNameBufferUnits, name);
    // With scroll 0 and b = 140, entry 2 lands at 140 + 24 = 164. Both band edges are exclusive,
    // so a row exactly on one is not drawn.
    const int32_t y = S32(base, kItemPageScroll) + kItemRowStep * static_cast<int32_t>(i) + b;
    if (top < y && y < bottom) {
      text_at(ctx, base, name, list_x, static_cast<float>(y), Load32(base, kItemPageRowColour));
    }
  }
  int32_t width = 0;
  {
    GuestFrame sizes(ctx, 16);
    Store32(base, sizes.locals(), 0);
    Store32(base, sizes.locals() + 4, 0);
    {
      TextChain chain(ctx, base);
      chain.CreateSized(font(base), names, sizes.locals(), sizes.locals() + 4, ImageFloat(base, kImageMinusOne));
    }
    // Here the width is taken from the first out word, the opposite of the order measure() reads
    // from MeasureText.
    width = S32(base, sizes.locals());
  }
  // The bar has a fixed height on screen and the list scrolls behind it: y 165 to 175 normally,
  // 159 to 171 in the variant mode. Only its right edge depends on the names.
  slots::DrawSelectionBar.Call(ctx, base, 75, static_cast<int32_t>(b + (variant ? 29 : 25)),
                               static_cast<int32_t>(82 + width), static_cast<int32_t>(b + (variant ? 41 : 35)), kItemBarColour);
  // The highlighted name is drawn over the bar only once scrolling has settled, at a fixed y that
  // does not use the scroll word.
  if (Load32(base, kItemPageScrollSettled) != 0) {
    const uint32_t name = slots::InventoryEntryText.Call(ctx, base, p);
    const uint32_t colour =
        Load32(base, Load32(base, kItemPageSelectTimer) != 0 ? kMenuTextColourSelected : kMenuTextColourHigh);
    text_at(ctx, base, name, list_x, static_cast<float>(b + (variant ? 28 : 24)), colour);
  }
  TB_CALL(ItemPageSelect);
}

// Draws the title, then either one of four text sections or the objectives, and last the heading
// and section text shared by both paths. Each path runs its input routine after the cursor was
// read, so a section change shows on the next draw.
TB_GUEST_SIGNED_FUNCTION(BriefingPageDraw, uint32_t source) {
  slots::DrawInGameMenuFrame.Call(ctx, base, source, 0u);
  if (OverlayMoving(ctx, base)) return;
  const uint32_t done = slots::TextById.Call(ctx, base, kStatusDone);
  const uint32_t open = slots::TextById.Call(ctx, base, kStatusOpen);
  const uint32_t third = slots::TextById.Call(ctx, base, kStatusThird);
  GuestFrame frame(ctx, 2 * (kHeadingUnits + kSectionUnits + 2 * kLineUnits + kLetterUnits) + 32);
  const uint32_t words = frame.locals(), heading = words + 16, section = heading + 2 * kHeadingUnits,
                 line = section + 2 * kSectionUnits, status = line + 2 * kLineUnits,
                 letter = status + 2 * kLineUnits;
  const uint32_t x_word = words, y_word = words + 4, row_x = words + 8, row_y = words + 12;
  // Copies are appends to an emptied buffer: always terminated in bounds.
  Store16(base, section, 0);
  // This text survives only on the objectives path; the section path empties the buffer and fills
  // it again.
  append(ctx, base, section, kSectionUnits, kPickupClosingText);

  const uint32_t title = slots::BriefingText.Call(ctx, base, 0u);
  const Size t = measure(ctx, base, title);
  // Centres the title in the 170 units from x = 75: a width of 100 starts at 110, and a width of
  // 190 starts at 65.
  Store32(base, x_word, static_cast<uint32_t>(75 + (170 - t.w) / 2));
  Store32(base, y_word, 30);
  block(ctx, base, x_word, y_word, title, Load32(base, kMenuTextColourHigh), t.w, t.h);
  // Read back after the draw because block() passes the word's address; the objectives are placed
  // from this value.
  const int32_t title_bottom = S32(base, y_word);

  Store32(base, x_word, 65);
  const uint32_t cursor = Load32(base, kMenuSection);
  // Together with the test below, this keeps the cursor inside the four-entry table of input
  // routines.
  if (cursor > 4) return;
  const bool variant = Load32(base, kVariantMode) != 0;
  if (cursor < 4) {
    const uint32_t text = slots::TextById.Call(ctx, base, kSectionHeading + cursor);
    CallGuest(ctx, base, slots::CrtWideSnprintf, {heading, kHeadingUnits, text});
    Store16(base, section, 0);
    // Text 0 is the title, so section n takes text n + 1 while its heading is id 44088 + n.
    append(ctx, base, section, kSectionUnits, slots::BriefingText.Call(ctx, base, cursor + 1));
    static const SignedGuestSlot<GuestFn<void()>>* const kSteps[4] = {
        &slots::MenuSectionMove0, &slots::BriefingSection1Input, &slots::MenuSectionMove2, &slots::MenuSectionMove3};
    kSteps[cursor]->Call(ctx, base);
  } else {
    const uint32_t text = slots::TextById.Call(ctx, base, kObjectivesHeading);
    CallGuest(ctx, base, slots::CrtWideSnprintf, {heading, kHeadingUnits, text});
    // lines and count are the numbers of the two prefix strings put before a text. All objectives
    // are drawn from the same y, so these prefixes are what sets one apart from the next, and both
    // values carry over between passes.
    int32_t lines = 1, count = 0;
    // Declared outside the loop, so a status other than 0 to 2 keeps the previous objective's
    // colour and prints only the prefixes.
    uint32_t colour = 0;
    const uint32_t normal = Load32(base, kMenuTextColour), high = Load32(base, kMenuTextColourHigh);
    for (uint32_t i = 0; i < static_cast<uint32_t>(slots::ObjectiveCount.Call(ctx, base)); ++i) {
      const auto start = static_cast<int32_t>(static_cast<uint32_t>(slots::ObjectiveStartField.Call(ctx, base,
                                                                                                    static_cast<int32_t>(i))));
      // A skipped objective advances neither count nor lines, so the letters stay consecutive: if
      // the second is skipped, the third becomes b.
      if (start > static_cast<int32_t>(slots::CurrentDifficulty.Call(ctx, base))) continue;
      auto prefixes = [&](uint32_t buffer) {
        Store16(base, buffer, 0);
        for (int32_t n = 0; n < lines; ++n) append(ctx, base, buffer, kLineUnits, kBriefingPrefixA);
        for (int32_t n = 0; n < count; ++n) append(ctx, base, buffer, kLineUnits, kBriefingPrefixB);
      };
      prefixes(line);
      // The length of the prefixes alone, so that the later scan for line feeds starts at the
      // objective's own text.
      const uint32_t own = crt::WideLength(base, line);
      CallGuest(ctx, base, slots::CrtWideSnprintf,
                {letter, kLetterUnits, kBriefingLetterFormat, static_cast<uint32_t>('a' + count)});
      append(ctx, base, line, kLineUnits, letter);
      append(ctx, base, line, kLineUnits, slots::ObjectiveDescription.Call(ctx, base, static_cast<int32_t>(i)));
      const int32_t y = title_bottom + (variant ? 1 : 5);
      const int16_t vw = viewport_width(ctx, base);
      Store32(base, row_x, 60);
      Store32(base, row_y, static_cast<uint32_t>(y));
      block(ctx, base, row_x, row_y, line, normal, vw, 0);

      // The status goes on the description's last line when that line
      // leaves room, else on the line below it.
      const uint32_t end = crt::WideLength(base, line);
      uint32_t last = own;
      // Each line feed raises lines, but one at the very end does not move last, so the line
      // measured next is never an empty tail.
      for (uint32_t c = own; c < end; ++c) {
        if (Load16(base, line + 2 * c) == 10) {
          ++lines;
          if (c + 1 < end) last = c + 1;
        }
      }
      // 60 is the row's x, so with a viewport width of 320 the last line must be narrower than 100
      // for the status to share it.
      if (measure(ctx, base, line + 2 * last).w + 60 < vw / 2) --lines;

      // The prefixes are rebuilt with the adjusted lines but the same count, since count rises
      // only after the status is drawn.
      prefixes(status);
      switch (static_cast<uint32_t>(slots::ObjectiveStatus.Call(ctx, base, static_cast<int32_t>(i)))) {
        case 0:
          append(ctx, base, status, kLineUnits, open);
          // A pulse of 0x80 gives 0x408040FF; a value above 255 would spill into the top byte.
          colour = (Load32(base, kMenuPulseValue) << 16) | kOpenGreen;
          break;
        case 1:
          append(ctx, base, status, kLineUnits, done);
          colour = high;
          break;
        case 2:
          append(ctx, base, status, kLineUnits, third);
          colour = variant ? high : normal;
          break;
        default: break;
      }
      const Size s = measure(ctx, base, status);
      // In the variant mode the status is right-aligned to x = 245, so a width of 50 starts at
      // 195.
      Store32(base, row_x, static_cast<uint32_t>(variant ? 245 - s.w : 175));
      Store32(base, row_y, static_cast<uint32_t>(y));
      block(ctx, base, row_x, row_y, status, colour, 210, s.h);
      ++count;
    }
    TB_CALL(BriefingObjectivesInput);
  }

  // Raises only a to z to capitals, and does so in the frame's copy, leaving the source text
  // alone. Accented letters and the heading keep their case.
  for (uint32_t c = 0;; ++c) {
    const uint16_t u = Load16(base, section + 2 * c);
    if (u == 0 || c >= kSectionUnits) break;
    if (u >= 'a' && u <= 'z') Store16(base, section + 2 * c, static_cast<uint16_t>(u - 0x20));
  }
  const Size hs = measure(ctx, base, heading);
  block(ctx, base, x_word, y_word, heading, Load32(base, kMenuTextColourHigh), 210, hs.h);
  // Adds a gap of 5 to whatever y the heading's draw left in the word, so the heading must be
  // drawn first.
  Store32(base, y_word, Load32(base, y_word) + 5);
  Store32(base, x_word, 60);
  const Size ss = measure(ctx, base, section);
  block(ctx, base, x_word, y_word, section, Load32(base, kMenuTextColour), 210, ss.h);
}
