// Menu text on the text object chain: the six styles of the in-game menus,
// time and number cells and a player's placement text.
#include <cmath>

#include "consolelib/crt.h"
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "player_control/menu_text_draws.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "text_engine/text_engine.h"
#include "active_objects/active_objects.h"
#include "image_constants.h"
#include "player_support/player_support.h"

using namespace tb;

namespace {

float as_float(int32_t v) { return static_cast<float>(v); }

// Rows are indexed by style. The second colour is read only for the even styles, which draw
// through DrawMenuTextLines; row 0 is a filler, as style 0 returns before the lookup.
constexpr uint32_t kStyleColours[7][2] = {
    {0, 0},
    {0x00FF00B0, 0},
    {0xA0FFA0F0, 0x007000A0},
    {0xFF4040B0, 0},
    {0xFFA0A0F0, 0x700000A0},
    {0x4040FFB0, 0},
    {0xA0A0FFF0, 0x000070A0},
};

}  // namespace

// The arguments arrive in r3 to r8: x, y, text, style, centring flag and scale. The text is first
// built in a chain to get its width, then drawn from the position worked out with it. r3 answers 0
// for style 0 and 1 otherwise, even for styles above 6, where nothing is drawn.
TB_GUEST_FUNCTION(DrawMenuTextStyled) {
  const int32_t x = ctx.r3.s32, y = ctx.r4.s32;
  const uint32_t text = ctx.r5.u32, style = ctx.r6.u32;
  const bool centred = (ctx.r7.u32 & 0xFF) != 0;
  const int32_t scale = ctx.r8.s32;
  const uint32_t font = Load32(base, kMessageWord);
  GuestFrame frame(ctx, 16, 12);
  const uint32_t width = frame.locals(), height = width + 4, x_word = width + 8, y_word = width + 12;
  Store32(base, width, 0);
  Store32(base, height, 0);
  {
    TextChain chain(ctx, base);
    chain.CreateSized(font, text, width, height, ImageFloat(base, kImageMinusOne));
    chain.Step(slots::TextSetScale, {as_float(scale)});
  }
  const int32_t w = static_cast<int32_t>(Load32(base, width));
  // With x = 320 and a width of 101, centred text starts at 320 - 50 = 270; without centring, x is
  // already the left edge.
  Store32(base, x_word, static_cast<uint32_t>(centred ? x - (w >> 1) : x));
  Store32(base, y_word, static_cast<uint32_t>(y));
  if (style == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (style > 6) {
    ctx.r3.u64 = 1;
    return;
  }
  const int32_t vh = ViewportHalfWord(ctx, base, slots::ViewportHeight);
  const int32_t vw = ViewportHalfWord(ctx, base, slots::ViewportWidth);
  const uint32_t style_word = Load32(base, kReadoutTextWord);
  if (style % 2 == 1) {
    slots::DrawMenuTextBlock.Call(ctx, base, x_word, y_word, text, font, style_word, kStyleColours[style][0],
                                  static_cast<uint32_t>(vw), static_cast<uint32_t>(vh), 0u, 0u,
                                  static_cast<uint32_t>(scale));
  } else {
    slots::DrawMenuTextLines.Call(ctx, base, x_word, y_word, text, font, style_word, kStyleColours[style][0],
                                  kStyleColours[style][1], static_cast<uint32_t>(vw), static_cast<uint32_t>(vh), 0u,
                                  0u, static_cast<uint32_t>(scale));
  }
  ctx.r3.u64 = 1;
}

namespace {

// Converting a float outside the int range is undefined in C++, so such values are pinned first.
// 2147483647.0f rounds up to 2147483648, hence >= in the upper test.
int32_t to_int(float v) {
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawTimeText, int32_t x, int32_t y, int32_t seconds, uint32_t style_word, uint32_t scale_word) {
  const float t = static_cast<float>(seconds);
  const uint32_t style = style_word, scale = scale_word;
  // Both counts are floored separately from the same float, and the second number printed is what
  // the first leaves over: m = 2 and s = 125 print as 2 and 5.
  const int32_t m = to_int(static_cast<float>(std::floor(static_cast<float>(t * ImageFloat(base, kConst3784)))));
  const int32_t s = to_int(static_cast<float>(std::floor(static_cast<float>(t * ImageFloat(base, kConst19B0)))));
  GuestFrame frame(ctx, 32);
  const uint32_t buffer = frame.locals();
  CallGuest(ctx, base, slots::CrtWideSnprintf,
            {buffer, 20, kClockFormat, static_cast<uint32_t>(m), static_cast<uint32_t>(s - 60 * m)});
  const int32_t offset = static_cast<int32_t>(Load32(base, kTimeTextOffset));
  CallGuest(ctx, base, slots::DrawMenuTextStyled, {static_cast<uint32_t>(x + offset), static_cast<uint32_t>(y), buffer, style, 0, scale});
}

TB_GUEST_FUNCTION(NumberCellDraw) {
  const uint32_t x = ctx.r3.u32, y = ctx.r4.u32, value = ctx.r5.u32, style = ctx.r6.u32, size = ctx.r7.u32;
  GuestFrame frame(ctx, 16);
  const uint32_t buffer = frame.locals();
  // Eight 2-byte units fill the 16-byte local exactly, so the two sizes must change together.
  CallGuest(ctx, base, slots::CrtWideSnprintf, {buffer, 8, kImageFormatInt, value});
  ctx.r3.u64 = CallGuest(ctx, base, slots::DrawMenuTextStyled, {x, y, buffer, style, 1, size});
}

// Ranks the first four players at most by score and writes the text for the given player's place.
// The buffer stays untouched when that player is not among those counted.
TB_GUEST_SIGNED_FUNCTION(PlayerLabelText, uint32_t buffer, uint32_t size, int32_t player) {
  const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(slots::CountPlayers.Call(ctx, base)), 4);
  int32_t value[4] = {}, order[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    value[i] = static_cast<int32_t>(slots::PlayerScore.Call(ctx, base, static_cast<uint32_t>(i)));
    order[i] = i;
  }
  // The swaps move player indices, not scores. The strict > keeps equal scores in player order,
  // and n passes are enough to sort n entries.
  for (int32_t pass = 0; pass < n; ++pass)
    for (int32_t k = 0; k + 1 < n; ++k)
      if (value[order[k + 1]] > value[order[k]]) std::swap(order[k], order[k + 1]);
  int32_t e = -1;
  for (int32_t k = 0; k < n; ++k)
    if (order[k] == player) e = k;
  // A player that is not present has no placement.
  if (e < 0) return;
  // Tied players share the better place: scores 5, 9, 9, 2 give the order 1, 2, 0, 3, so player 2
  // gets f = 0 and player 0 gets f = 2. The loop stops at e at the latest.
  int32_t f = 0;
  while (value[order[f]] != value[order[e]]) ++f;
  if (f > 3) return;
  uint32_t id = 40977;
  if (f == 1) id = 40978;
  // Third place takes the second place's text in types 5 and 6; for fourth place only type 6 does
  // so.
  if (f == 2) id = (type == 5 || type == 6) ? 40978 : 40979;
  if (f == 3) id = type == 6 ? 40978 : 40980;
  const uint32_t label = slots::TextById.Call(ctx, base, id);
  CallGuest(ctx, base, slots::CrtWideSnprintf, {buffer, size, label});
}
