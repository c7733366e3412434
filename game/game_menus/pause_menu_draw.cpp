// The pause menu drawn into the current player's view: the waiting prompt,
// the option pages, and the results page with its blinking title, arrows,
// sub-pages and the table of the players.
#include <algorithm>
#include <utility>

#include "consolelib/crt.h"
#include "player_control/menu_text_draws.h"
#include "core_view/view.h"
#include "game_setup/game_setup.h"
#include "game_menus/game_menus.h"
#include "game_menus/pause_menu.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "active_objects/active_objects.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "player_control/player_life.h"
#include "player_control/view_panes.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "stage_objects/setup_records.h"
#include "text_engine/text_engine.h"
#include "image_constants.h"
#include "tb_pch/signed_words.h"

using namespace tb;

namespace {

constexpr uint32_t kTextColour = 0x00FF00B0, kLitArrow = 0xA0FFA0F0, kArrowOutline = 0x007000A0;
constexpr uint32_t kHeadingRed = 0xFF4040B0;
constexpr uint32_t kLeftArrow = 0x8201612C, kRightArrow = 0x82016128, kPauseHeadingFormat = 0x82016118;
constexpr uint32_t kMenuYOffset = 0x82DEDD6C, kTitleRow = 0x82DEDD68, kArrowRow = 0x82DEDD64,
                   kArrowSpread = 0x82DEDD60, kNameX = 0x82DEDD5C, kNameY = 0x82DEDD58, kHeadingX = 0x82DEDD54,
                   kHeadingY = 0x82DEDD50, kTableA = 0x82DEDD2C, kTableB = 0x82DEDD30, kTableC = 0x82DEDD24,
                   kTableD = 0x82DEDD28, kNameColumnMin = 0x82DEDD20, kNameFullWidth = 0x82DEDD1C,
                   kValueGap = 0x82DEDD18, kRightMargin = 0x82DEDD14, kNameValueGap = 0x82DEDD0C,
                   kRankRowHeight = 0x82DEDD10;
// Capacity in UTF-16 units, terminator included, of the stack buffers for the player label and the
// formatted heading. Their frames reserve 2 * 16 + 16 = 48 bytes.
constexpr uint32_t kHeadingUnits = 16;
constexpr uint32_t kNameBytes = 2 * kPauseNameUnits;

// px and py are the origin of the player's view. x and y are the extent used for centring and for
// the right edge, while w and h are only handed on to the text routines.
struct View2 {
  int32_t px, py, x, y, w, h;
};
View2 current_view(PPCContext& ctx, uint8_t* base) {
  return {ViewportHalfWord(ctx, base, slots::ViewportOriginX),      ViewportHalfWord(ctx, base, slots::ViewportOriginY),
          ViewportHalfWord(ctx, base, slots::ViewportExtentWidth),  ViewportHalfWord(ctx, base, slots::ViewportExtentHeight),
          ViewportHalfWord(ctx, base, slots::ViewportWidth),        ViewportHalfWord(ctx, base, slots::ViewportHeight)};
}

// The same address serves as the font argument of the text calls and as the FontRecord whose tag
// switch PlainText changes.
uint32_t menu_font(const uint8_t* base) { return Load32(base, kMessageWord); }

struct Size {
  int32_t w, h;
};
// The routine writes through two guest addresses, height into the first word and width into the
// second, so the two are swapped on return. The name measuring in PauseMenuPanelDraw uses another
// call, which puts the width first.
Size measure(PPCContext& ctx, uint8_t* base, uint32_t text) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), 0);
  Store32(base, frame.locals() + 4, 0);
  slots::MeasureText.Call(ctx, base, frame.locals(), frame.locals() + 4, text, menu_font(base),
                          Load32(base, kReadoutTextWord), 0u, ImageFloat(base, kImageMinusOne));
  return {LoadS32(base, frame.locals() + 4), LoadS32(base, frame.locals())};
}

// The position goes by address, so x and y are first stored in the guest frame. The frame's 11 is
// the number of arguments of the call, and has to follow it if arguments are added.
void block(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour, const View2& v) {
  GuestFrame frame(ctx, 16, 11);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuTextBlock.Call(ctx, base, frame.locals(), frame.locals() + 4, text, menu_font(base), Load32(base,
                                kReadoutTextWord), colour, static_cast<uint32_t>(v.w), static_cast<uint32_t>(v.h), 0u,
                                0u, 0xFFFFFFFFu);
}

// Centres on both axes by halving the measured size with a shift, which rounds down: a text 31
// wide centred on 160 starts at 160 - 15 = 145.
void centred(PPCContext& ctx, uint8_t* base, int32_t cx, int32_t cy, uint32_t text, uint32_t colour, const View2& v) {
  const Size s = measure(ctx, base, text);
  block(ctx, base, cx - (s.w >> 1), cy - (s.h >> 1), text, colour, v);
}

// While kBlinkFast is zero the arrow is ordinary text. Otherwise it goes through the
// twelve-argument routine, which takes a second colour for the outline.
void arrow(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, const View2& v) {
  if (Load32(base, kBlinkFast) == 0) {
    block(ctx, base, x, y, text, kTextColour, v);
    return;
  }
  GuestFrame frame(ctx, 16, 12);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuTextLines.Call(ctx, base, frame.locals(), frame.locals() + 4, text, menu_font(base), Load32(base,
                                kReadoutTextWord), kLitArrow, kArrowOutline, static_cast<uint32_t>(v.w),
                                static_cast<uint32_t>(v.h), 0u, 0u, 0xFFFFFFFFu);
}

// Offset 36 + 4 * q in a player's record is that player's count against player q. Reading one
// record across q gives a player's own counts; reading one q across the records gives the counts
// against q.
uint32_t stats_word(const uint8_t* base, uint32_t player, uint32_t offset) {
  return Load32(base, PlayerStatsRecordAt(player) + offset);
}
uint8_t team_of(const uint8_t* base, uint32_t player) {
  return Load8(base, PlayerStatsRecordAt(player) + 105);
}

// The font's tag switch off while a name from outside the game is
// measured or drawn.
class PlainText {
 public:
  // The block's address is kept, so the destructor restores the same block even if the font word
  // changes meanwhile. A font without a block is left alone in both places.
  PlainText(uint8_t* base) : base_(base), block_(View<FontRecord>(base, menu_font(base)).block) {
    if (block_ != 0) {
      saved_ = View<DrawStateBlock>(base, block_).tags_on;
      View<DrawStateBlock>(base, block_).tags_on = 0;
    }
  }
  ~PlainText() {
    if (block_ != 0) View<DrawStateBlock>(base_, block_).tags_on = saved_;
  }

 private:
  uint8_t* base_;
  uint32_t block_;
  uint8_t saved_ = 0;
};

// Counterpart of PauseMenuPanelDraw's argument reading: eight values go in registers and the three
// styles in stack arguments 9 to 11. Both sides must keep the same numbering.
void panel(PPCContext& ctx, uint8_t* base, uint32_t cell, int32_t x, int32_t y, uint32_t player,
           const int32_t (&values)[4], uint32_t own, uint32_t ally, uint32_t other) {
  GuestFrame frame(ctx, 16, 11);
  SetStackArgument(base, ctx, 9, own);
  SetStackArgument(base, ctx, 10, ally);
  SetStackArgument(base, ctx, 11, other);
  CallGuest(ctx, base, slots::PauseMenuPanelDraw,
            {cell, static_cast<uint32_t>(x), static_cast<uint32_t>(y), player, static_cast<uint32_t>(values[0]),
             static_cast<uint32_t>(values[1]), static_cast<uint32_t>(values[2]), static_cast<uint32_t>(values[3])});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PauseMenuDraw) {
  const uint32_t player = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t count = slots::CountPlayers.Call(ctx, base);
  // One player has no such menu. The index bound protects the per-player records read below.
  if (count == 1 || player >= kMaxLocalPlayers) return;
  const uint32_t record = CurrentPlayerAddress(base);
  auto& me = PauseFields(base, record);
  const View2 v = current_view(ctx, base);
  const bool results = Load32(base, life::kGameStateChangeB) != 0;
  // With the menu closed, only the waiting prompt can appear, and only once this player's death
  // view has finished and neither game-state word is set.
  if (me.open == 0) {
    const auto& pl = View<PlayerRecord>(base, record);
    if (pl.death_state == 0 || pl.death_fade_started == 0 || pl.death_view_finished == 0 ||
        Load32(base, kGameStateChangeA) != 0 || results)
      return;
    if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == 1) {
      // In game type 1 the prompt is withheld once the counts against this player, summed over the
      // records including their own, reach 2. One count each from players 0 and 2 is enough.
      int32_t against = 0;
      for (uint32_t p = 0; p < count && p < kMaxLocalPlayers; ++p)
        against += static_cast<int32_t>(stats_word(base, p, 36 + 4 * player));
      if (against >= 2) return;
    }
    const uint32_t prompt = slots::TextById.Call(ctx, base, 40994u);
    const Size s = measure(ctx, base, prompt);
    const int32_t x = v.px + (v.x >> 1) - (s.w >> 1), y = v.py + (v.y >> 1) - (s.h >> 1);
    // The bar reaches one unit beyond the text on each side and is drawn first, so that the prompt
    // lies over it.
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x - 1), static_cast<int32_t>(y - 1),
                                 static_cast<int32_t>(x + s.w + 1), static_cast<int32_t>(y + s.h + 1), 0u);
    block(ctx, base, x, y, prompt, kTextColour, v);
    return;
  }
  int32_t yo = LoadS32(base, kMenuYOffset), xo = 0;
  if (me.row != kResultsRow) TB_CALL(PauseOptionsDraw);
  // The layout is centred 80 to the right of the view's origin. With two players it moves by
  // another 80 either down or right, so in the second case the title centres on px + 160.
  if (count == 2) {
    if (slots::GameSetupValueIsTwo.Call(ctx, base) != 0) {
      yo += 80;
    } else {
      xo = 80;
    }
  }
  if (me.row != kResultsRow) return;
  const int32_t cursor = me.cursor;
  // The unsigned comparison also rejects a negative cursor. Only pages 0 to 3 of the results blink
  // between the two titles; the confirmed cursor 7 takes kConstCDC.
  const uint32_t title = static_cast<uint32_t>(cursor) <= 3 && results
                             ? slots::TextById.Call(ctx, base, Load32(base, kBlinkSlow) == 0 ? 40983u : 40982u)
                             : kConstCDC;
  const Size ts = measure(ctx, base, title);
  block(ctx, base, v.px + xo - (ts.w >> 1) + 80, v.py + LoadS32(base, kTitleRow) + yo, title, kTextColour, v);
  // The spread pushes both arrows outwards by the same amount. With xo 0 and a spread of 10 they
  // stand at 30 and 122 instead of 40 and 112.
  const int32_t spread = results ? LoadS32(base, kArrowSpread) : 0;
  const int32_t ay = v.py + (results ? LoadS32(base, kTitleRow) : LoadS32(base, kArrowRow)) + yo;
  if (CallGuest(ctx, base, slots::PlayerMenuStateCheck, {}) != 0)
    arrow(ctx, base, v.px + xo - spread + 40, ay, kLeftArrow, v);
  // Page 3 is the last, so only cursors 0 to 2 get the right arrow. The cast excludes negative
  // values.
  if (static_cast<uint32_t>(cursor) <= 2) arrow(ctx, base, v.px + spread + xo + 112, ay, kRightArrow, v);

  // 1 only while neither game-state word is set, that is, while the match has not moved to its
  // end. Both game type checks below take it.
  const uint32_t gate = !results && Load32(base, kGameStateChangeA) == 0 ? 1 : 0;
  auto name_line = [&]() {
    if (slots::GameTypeCheck.Call(ctx, base, gate) == 0) return;
    GuestFrame frame(ctx, 2 * kHeadingUnits + 16);
    // The buffer starts as an empty string before the label routine fills it.
    Store16(base, frame.locals(), 0);
    slots::PlayerLabelText.Call(ctx, base, frame.locals(), kHeadingUnits, static_cast<int32_t>(player));
    centred(ctx, base, v.px + LoadS32(base, kNameX) + xo, v.py + LoadS32(base, kNameY) + yo, frame.locals(),
            kTextColour, v);
  };
  const int32_t hx = v.px + LoadS32(base, kHeadingX) + xo, hy = v.py + LoadS32(base, kHeadingY) + yo;
  switch (cursor) {
    case 3: case 4: {
      // Entries of absent players stay 0, because the loop stops at the player count.
      int32_t values[4] = {};
      for (uint32_t i = 0; i < count && i < kMaxLocalPlayers; ++i)
        values[i] = static_cast<int32_t>(slots::PlayerScore.Call(ctx, base, i));
      name_line();
      // The name line is already drawn here, so it can appear without the scores.
      if (CallGuest(ctx, base, slots::GameTypeCheckB, {gate}) == 0) return;
      const uint32_t type = slots::GetGameTypeIndex.Call(ctx, base);
      centred(ctx, base, hx, hy, slots::TextById.Call(ctx, base, 40987u), kTextColour, v);
      uint32_t own = 2;
      // In these types the viewer's own style depends on the team byte: 4 for team 0, 6 for any
      // other. In the remaining types it is 2.
      if (type == 3 || type == 5 || type == 6) own = team_of(base, player) != 0 ? 6 : 4;
      // Both routines are called through the panel with the same arguments, so another cell
      // routine must accept x, y, value, style and the final word in that order.
      const auto& cell = type == 2 ? slots::DrawTimeText : slots::NumberCellDraw;
      panel(ctx, base, cell.guest_address(), v.px + xo, v.py + yo, player, values, own, 1, 1);
      break;
    }
    // One page read in two directions: cursor 2 shows the player's counts against each player,
    // cursor 1 each player's counts against this one.
    case 1: case 2: {
      name_line();
      const uint32_t third = slots::TextById.Call(ctx, base, cursor == 2 ? 40989u : 40990u);
      const uint32_t first = slots::TextById.Call(ctx, base, 40988u);
      GuestFrame frame(ctx, 2 * kHeadingUnits + 16);
      Store16(base, frame.locals(), 0);
      CallGuest(ctx, base, slots::CrtWideSnprintf, {frame.locals(), kHeadingUnits, kPauseHeadingFormat, first, player + 1, third});
      centred(ctx, base, hx, hy, frame.locals(), cursor == 2 ? kTextColour : kHeadingRed, v);
      int32_t values[4];
      for (uint32_t q = 0; q < 4; ++q)
        values[q] = static_cast<int32_t>(cursor == 2 ? stats_word(base, player, 36 + 4 * q) : stats_word(base, q, 36 + 4 * player));
      // The viewer's own cell changes style when they have a count against themselves.
      const uint32_t own = cursor == 2 && static_cast<int32_t>(stats_word(base, player, 36 + 4 * player)) > 0 ? 4 : 0;
      panel(ctx, base, slots::NumberCellDraw.guest_address(), v.px + xo, v.py + yo, player, values, own, 1, 1);
      break;
    }
    case 0: {
      // With more than two players, indices 0 and 2 shift 7 right and 1 and 3 shift 7 left. The
      // heading's x is computed again below because hx was taken before this shift.
      if (count > 2) xo += (player & 1) == 0 ? 7 : -7;
      const int32_t cx = v.px + LoadS32(base, kHeadingX) + xo;
      const int32_t row = v.py + LoadS32(base, kNameY) + yo;
      centred(ctx, base, cx, row - 5, slots::TextById.Call(ctx, base, 40991u), kTextColour, v);
      const int32_t line = row + 3 + (Load32(base, kVariantMode) != 0 ? 4 : 0);
      centred(ctx, base, cx, line, slots::PlayerItemName.Call(ctx, base, player, 0u), kTextColour, v);
      // Each award has its own fixed row, so the second stays at 88 even when the first is absent.
      if (me.award_text[0] != 0) centred(ctx, base, cx, v.py + yo + 75, me.award_text[0], kTextColour, v);
      if (me.award_text[1] != 0) centred(ctx, base, cx, v.py + yo + 88, me.award_text[1], kTextColour, v);
      break;
    }
    // The confirmed cursor 7 ends here, with no sub-page.
    default: break;
  }
}

TB_GUEST_FUNCTION(PauseMenuPanelDraw) {
  const uint32_t cell = ctx.r3.u32;
  const int32_t x = ctx.r4.s32, y = ctx.r5.s32;
  const uint32_t viewer = ctx.r6.u32;
  const int32_t values[4] = {ctx.r7.s32, ctx.r8.s32, ctx.r9.s32, ctx.r10.s32};
  const uint32_t styles[3] = {StackArgument(base, ctx, 9), StackArgument(base, ctx, 10), StackArgument(base, ctx, 11)};
  // Capped at four, the size of the values, order and width arrays.
  const uint32_t n = std::min<uint32_t>(slots::CountPlayers.Call(ctx, base), kMaxLocalPlayers);
  const int32_t a = LoadS32(base, kTableA), b = LoadS32(base, kTableB), c = LoadS32(base, kTableC),
                d = LoadS32(base, kTableD);
  // The viewer's own style takes precedence over the team match. A viewer outside the local range
  // has no team to compare, so everyone else gets the third style.
  auto style_of = [&](uint32_t p) {
    if (p == viewer) return styles[0];
    return viewer < kMaxLocalPlayers && team_of(base, p) == team_of(base, viewer) ? styles[1] : styles[2];
  };
  // Only the low byte of the cell routine's result counts. The ranked list uses it to tell whether
  // a row was drawn.
  auto draw_cell = [&](int32_t cx, int32_t cy, uint32_t p) {
    return CallGuestAddress(ctx, base, cell,
                            {static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), static_cast<uint32_t>(values[p]),
                             style_of(p), 0xFFFFFFFFu}) &
           0xFF;
  };
  // Without the network flag the cells have fixed places by player index: two players one above
  // the other, more in a two by two grid. The grid branch draws players 0 to 2 untested, relying
  // on PauseMenuDraw having returned for a count of 1.
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) == 0) {
    if (n == 2) {
      draw_cell(x + a, y + c - d, 0);
      draw_cell(x + a, y + c + d, 1);
    } else {
      draw_cell(x + a - b, y + c - d, 0);
      draw_cell(x + a + b, y + c - d, 1);
      draw_cell(x + a - b, y + c + d, 2);
      if (n == 4) draw_cell(x + a + b, y + c + d, 3);
    }
    return;
  }
  // Selection sort of player indices by value, largest first. Values 3, 7, 7, 5 give the order 1,
  // 2, 3, 0. Equal values need not keep index order: 5, 5, 7 gives 2, 1, 0.
  uint32_t order[4] = {0, 1, 2, 3};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t best = i;
    for (uint32_t j = i + 1; j < n; ++j)
      if (values[order[j]] > values[order[best]]) best = j;
    std::swap(order[i], order[best]);
  }
  // Each name is copied to 17 units, terminator included, whatever the peer
  // sent, and measured and drawn with the font's inline tags off.
  GuestFrame frame(ctx, kNameBytes * kMaxLocalPlayers + 16);
  // Both arrays are indexed by player, not by rank, as are the name buffers in the frame.
  int32_t width[4] = {}, size[4] = {};
  int32_t column = LoadS32(base, kNameColumnMin);
  PlainText plain(base);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t name = frame.locals() + kNameBytes * i;
    const uint32_t record = PlayerRecordAddress(base, i);
    // A player without a record counts as ended from the start, so the record is never read and
    // the name is empty. After the first zero unit the rest of the buffer is zeroed.
    bool ended = record == 0;
    for (uint32_t u = 0; u < kPauseNameUnits; ++u) {
      const uint16_t unit = ended || u + 1 == kPauseNameUnits ? 0 : PauseFields(base, record).name[u].get();
      ended = ended || unit == 0;
      Store16(base, name + 2 * u, unit);
    }
    // The two size words lie after the four names, at byte 34 * 4 = 136 of the frame.
    const uint32_t sizes = frame.locals() + kNameBytes * kMaxLocalPlayers;
    auto measure_name = [&](bool small) {
      Store32(base, sizes, 0);
      TextChain chain(ctx, base);
      chain.CreateSized(menu_font(base), name, sizes, sizes + 4, ImageFloat(base, kImageMinusOne));
      if (small) chain.Step(slots::TextSetScale, {ImageFloat(base, kConst2FF0)});
    };
    measure_name(false);
    width[i] = LoadS32(base, sizes);
    size[i] = 10;
    // A name too wide at size 10 drops to 8 and is measured again at the smaller scale, so that
    // the column and the right alignment use the width actually drawn.
    if (width[i] > LoadS32(base, kNameFullWidth)) {
      size[i] = 8;
      measure_name(true);
      width[i] = LoadS32(base, sizes);
    }
    column = std::max(column, width[i]);
  }
  // The widest name, or the minimum if larger, fixes one value column for all rows.
  int32_t vx = x + a + column + LoadS32(base, kValueGap);
  const uint32_t word424 = slots::ReadFrontEndWord424.Call(ctx, base);
  const int32_t menu_word = PauseFields(base, CurrentPlayerAddress(base)).menu_word;
  if ((word424 == 0 || word424 == 4 || word424 == 2) && (menu_word == 1 || menu_word == 3)) {
    const View2 v = current_view(ctx, base);
    // Keeps the column within the view: for a view from 0 to 320 and a margin of 40, a column at
    // 300 moves back to 280.
    vx = std::min(vx, v.px + v.x - LoadS32(base, kRightMargin));
  }
  int32_t ry = y + c - d;
  const int32_t gap = LoadS32(base, kNameValueGap);
  for (uint32_t r = 0; r < n; ++r) {
    const uint32_t p = order[r];
    // When the cell reports 0, the name is skipped and ry stays, so the next rank takes this row
    // and no gap is left.
    if (draw_cell(vx + gap, ry, p) == 0) continue;
    // Subtracting the name's own width lines the names up on the right at vx - gap, while the
    // values start at vx + gap.
    CallGuest(ctx, base, slots::DrawMenuTextStyled,
              {static_cast<uint32_t>(vx - width[p] - gap), static_cast<uint32_t>(ry), frame.locals() + kNameBytes * p,
               style_of(p), 0, static_cast<uint32_t>(size[p])});
    ry += LoadS32(base, kRankRowHeight);
  }
}
