// The message panel of a player's view frame: the current message on a bar
// near the top of the view, or, with none due, the debug menu's readout of
// the player's area, position and compass heading.
#include <bit>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"
#include "active_objects/active_objects.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "image_constants.h"

using namespace tb;
namespace tb {
namespace {

// Each call draws one thing at most for the current player: the message entry picked by the index
// word or, when any test for it fails, the readout if its switch byte is set. Both paths work out
// viewport positions, draw the bar first and then lay the text over it through the shared block
// draw. That draw takes its place from guest words and changes the y word, so the words live in a
// guest frame and are filled just before the call.
constexpr uint32_t kFixedPlacement = 0x82F1F8B8;
constexpr uint32_t kMessageOffsetX = 0x824241AC;
constexpr uint32_t kMessageOffsetY = 0x824241B0;
constexpr uint32_t kReadoutSwitch = 0x82F0CBA3;  // byte of the debug menu's state
constexpr uint32_t kBarStyle = 100;

constexpr uint32_t kCompassLabels = 0x82003BA0;  // nine labels of three bytes
constexpr uint32_t kCompassLabelBytes = 27;
constexpr uint32_t kAreaFormat = 0x82003B94;
constexpr uint32_t kPositionFormats[3] = {0x82003B84, 0x82003B74, 0x82003B64};
constexpr uint32_t kHeadingFormat = 0x82003B54;
// Bytes for each printed text, and also the character count of its 16-bit copy, which therefore
// needs twice the room.
constexpr uint32_t kReadoutBuffer = 16;
// Offsets from the view's left edge, in the order the texts are printed: area, three position
// values, heading.
constexpr int32_t kReadoutColumns[5] = {17, 87, 141, 195, 249};

void selection_bar(PPCContext& ctx, uint8_t* base, int32_t top, int32_t bottom) {
  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportAspectLeft);
  const int32_t right = ViewportHalfWord(ctx, base, slots::ViewportAspectWidth);
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(left), static_cast<int32_t>(top),
                               static_cast<int32_t>(right), static_cast<int32_t>(bottom), kBarStyle);
}

// The x and y words are written by the caller; the text is clipped to the
// viewport's text extent.
void text_block(PPCContext& ctx, uint8_t* base, uint32_t x_word, uint32_t y_word, uint32_t text, uint32_t font_word,
                uint32_t text_word) {
  const uint32_t clip_w = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t clip_h = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  // No locals, only room for the call's eleven arguments, more than the eight that travel in
  // integer registers.
  GuestFrame frame(ctx, 0, 11);
  slots::DrawMenuTextBlock.Call(ctx, base, x_word, y_word, text, Load32(base, font_word), Load32(base, text_word),
                                0xFFFFFFFFu, clip_w, clip_h, 0u, 0u, 0xFFFFFFFFu);
}

// A tick count of 0 still shows the message and a negative one hides it. A first 16-bit character
// of zero means the entry is empty.
bool message_due(uint8_t* base, uint32_t entry) {
  return Load32(base, kGlobalPlayerFlags) == 0 && static_cast<int32_t>(Load32(base, kBlinkTextTicks)) >= 0 &&
         Load16(base, entry) != 0 && CurrentPlayerRecord(base).pause_word == 0;
}

void draw_message(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  GuestFrame frame(ctx, 16);
  // The four words of the frame are height, width, x and y, in that order.
  const uint32_t height = frame.locals(), x_word = height + 8, y_word = height + 12;
  Store32(base, height, 0);
  Store32(base, height + 4, 0);
  slots::MeasureText.Call(ctx, base, height, height + 4, entry, Load32(base, kMainFontWord),
                          Load32(base, kMessageTextWord), 0u, ImageFloat(base, kImageMinusOne));
  const int32_t h = static_cast<int32_t>(Load32(base, height));
  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportOriginX);
  const int32_t top = ViewportHalfWord(ctx, base, slots::ViewportOriginY);
  int32_t x, y;
  if (Load32(base, kFixedPlacement) != 0) {
    // On a line of the 11-pixel grid below the view's top.
    x = left + 70;
    // Integer division snaps the line to the grid: a top of 0 gives 20, while tops from 1 to 11
    // all give 31.
    y = ((top + 32) / 11) * 11 - 2;
  } else {
    x = left + static_cast<int32_t>(Load32(base, kMessageOffsetX));
    y = top + static_cast<int32_t>(Load32(base, kMessageOffsetY));
  }
  // The bar reaches two pixels above the text and ends at its measured height: y 31 and height 20
  // give 29 to 51.
  selection_bar(ctx, base, y - 2, y + h);
  Store32(base, x_word, static_cast<uint32_t>(x));
  Store32(base, y_word, static_cast<uint32_t>(y));
  text_block(ctx, base, x_word, y_word, entry, kMainFontWord, kMessageTextWord);
}

void print_double(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t format, float value) {
  // A variadic double travels as its bits in the next integer register.
  SetArguments(ctx, {buffer, kReadoutBuffer, format});
  // The three fixed arguments fill r3 to r5, so the value goes in r6 as raw bits: 1.0 travels as
  // 0x3FF0000000000000. The same double is also put in f1.
  ctx.r6.u64 = std::bit_cast<uint64_t>(static_cast<double>(value));
  ctx.f1.f64 = value;
  TB_CALL(CrtSnprintf);
}

void draw_readout(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  slots::AngleOfVector2.Call(ctx, base, -p().facing_x.get(), p().facing_z.get());
  // The angle is returned in f1 and must be taken before later guest calls, since printing the
  // position overwrites that register.
  const float degrees = static_cast<float>(ctx.f1.f64) * ImageFloat(base, kRadiansToDegrees);
  const int32_t heading = view_detail::TruncateToS32(degrees);

  // The five printed texts, the labels, the place words, then the texts'
  // 16-bit copies the text blocks draw.
  GuestFrame frame(ctx, 5 * kReadoutBuffer + 32 + 8 + 5 * 2 * kReadoutBuffer);
  // From the frame's start the texts lie at 0, the labels at 80, the x and y words at 112 and the
  // 16-bit copies at 120.
  const uint32_t texts = frame.locals(), labels = texts + 5 * kReadoutBuffer, xy = labels + 32, wide = xy + 8;
  for (uint32_t n = 0; n < kCompassLabelBytes; ++n) Store8(base, labels + n, Load8(base, kCompassLabels + n));
  // Adding 22 centres each 45-degree sector on its label: 22 gives label 0 and 23 gives label 1.
  // Headings from 338 to 359 give label 8, which is why there are nine labels and no wrap back to
  // 0.
  const int32_t label = (heading + 22) / 45;

  // The area number is the byte at offset 3 of the player's floor triangle, so the triangle word
  // must point at a valid record here.
  const uint32_t area = slots::RoomDebugText.Call(ctx, base,
                                                  static_cast<int32_t>(Load8(base, p().floor_triangle.get() + 3)));
  CallGuest(ctx, base, slots::CrtSnprintf, {texts, kReadoutBuffer, kAreaFormat, area});
  const float scale = ImageFloat(base, kStageScale);
  // Text 0 holds the area, so the three scaled coordinates go to texts 1 to 3 and the heading to
  // text 4.
  for (uint32_t n = 0; n < 3; ++n)
    print_double(ctx, base, texts + kReadoutBuffer * (n + 1), kPositionFormats[n], p().position[n] * scale);
  CallGuest(ctx, base, slots::CrtSnprintf,
            {texts + 4 * kReadoutBuffer, kReadoutBuffer, kHeadingFormat,
             labels + 3 * static_cast<uint32_t>(label), static_cast<uint32_t>(heading)});

  const int32_t left = ViewportHalfWord(ctx, base, slots::ViewportOriginX);
  const int32_t top = ViewportHalfWord(ctx, base, slots::ViewportOriginY);
  selection_bar(ctx, base, top + 17, top + 28);
  for (uint32_t n = 0; n < 5; ++n) {
    Store32(base, xy, static_cast<uint32_t>(left + kReadoutColumns[n]));
    // Both words are set again on each pass because the block draw moves y down by the text's
    // height; without this the columns would step downwards.
    Store32(base, xy + 4, static_cast<uint32_t>(top + 18));
    // Printing yields single bytes but the text draw reads 16-bit characters. Text 2, for example,
    // is widened from offset 32 of the texts to offset 64 of the copies.
    WidenText(base, wide + 2 * kReadoutBuffer * n, texts + kReadoutBuffer * n, kReadoutBuffer);
    text_block(ctx, base, xy, xy + 4, wide + 2 * kReadoutBuffer * n, kMessageWord, kReadoutTextWord);
  }
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ViewFrameMessagePanel) {
  // Entries have a fixed size, and the text starts at the entry's first byte, so this one address
  // serves the emptiness test, the measuring and the drawing.
  const uint32_t entry = kBlinkTexts + kBlinkTextBytes * Load32(base, kBlinkTextIndex);
  if (message_due(base, entry)) {
    draw_message(ctx, base, entry);
    return;
  }
  if (Load8(base, kReadoutSwitch) != 0) draw_readout(ctx, base);
}
