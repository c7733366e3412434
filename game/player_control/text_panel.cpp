// The scrolling text panel of stage 54: a list of one- or two-column lines
// rolled up through the view, one unit per drawn frame, each text on a bar.
#include "core_view/view.h"
#include "player_control/menu_text_draws.h"
#include "stage_words/stage_words.h"
#include "render_text/text_bank.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "player_control/player_control.h"
#include "player_control/text_panel.h"
#include "render_text/render_text.h"
#include "image_constants.h"
#include "game_state.h"

using namespace tb;
namespace tb {
namespace {

constexpr int32_t kRollStage = 54;
constexpr uint32_t kAllButtons = 0xFFFFFFFF;
// A column holding this id is skipped both when drawn and when set, so its x and alignment carry
// on from earlier lines. It differs from id 0, which ends the list when both columns hold it.
constexpr uint16_t kEmptyColumn = 0x5011;
constexpr int32_t kLineSpacing = 16;
constexpr int16_t kStartX = 220;

// Placement carried from line to line: an entry overrides just the fields it gives as zero or
// more, so reading has to begin at the list's first line.
struct Column {
  int32_t x = kStartX;
  int32_t align = 0;
  // Negative fields keep what the lines above set.
  void Apply(int16_t new_x, int16_t new_align) {
    if (new_x >= 0) x = new_x;
    if (new_align >= 0) align = new_align;
  }
  // Turns the anchor x into a left edge. For x 220 and a width of 100, align 1 ends the text at x
  // (120), align 2 centres it on x (170), and other values start it there (220).
  int32_t Left(int32_t width) const {
    if (align == 1) return x - width;
    if (align == 2) return x - (width >> 1);
    return x;
  }
};

// Both ids must be 0; a line with one text beside a 0 is still a line.
bool is_end(const TextPanelEntry& e) { return e.text[0] == 0 && e.text[1] == 0; }

void apply_line(const TextPanelEntry& e, Column (&columns)[2]) {
  for (unsigned c = 0; c < 2; ++c)
    if (e.text[c] != kEmptyColumn) columns[c].Apply(e.column[c].x, e.column[c].align);
}

void draw_text(PPCContext& ctx, uint8_t* base, uint16_t id, const Column& column, int32_t y) {
  const uint32_t text = slots::TextById.Call(ctx, base, id);
  const uint32_t font = Load32(base, kMainFontWord), word = Load32(base, kMessageTextWord);
  // The 16 bytes hold four words: measured height and width, then the left and y that the text
  // draw reads through their addresses.
  GuestFrame frame(ctx, 16, 11);
  const uint32_t height = frame.locals(), width = height + 4, left_word = height + 8, y_word = height + 12;
  Store32(base, height, 0);
  Store32(base, width, 0);
  slots::MeasureText.Call(ctx, base, height, width, text, font, word, 0u, ImageFloat(base, kImageMinusOne));
  const int32_t w = static_cast<int32_t>(Load32(base, width)), h = static_cast<int32_t>(Load32(base, height));
  const int32_t left = column.Left(w);
  // Drawn before the text so that the text lies over it.
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(left), static_cast<int32_t>(y - 1),
                               static_cast<int32_t>(left + w + 1), static_cast<int32_t>(y + h + 1), 0u);
  Store32(base, left_word, static_cast<uint32_t>(left));
  Store32(base, y_word, static_cast<uint32_t>(y));
  const uint32_t clip_w = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t clip_h = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  slots::DrawMenuTextBlock.Call(ctx, base, left_word, y_word, text, font, word, 0xFFFFFFFFu, clip_w, clip_h, 0u, 0u,
                                0xFFFFFFFFu);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ViewFrameTextPanel) {
  if (static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) != kRollStage) return;
  if (static_cast<int32_t>(Load32(base, kTextPanelState)) != kTextPanelRolling) return;
  const uint32_t list = Load32(base, kTextPanelList);
  if (list == 0) return;
  // The buttons end the roll just while this word is set. The current frame is still drawn; the
  // next call stops at the state test.
  if (Load32(base, kAchievementsRoll) != 0 && slots::PadButtonsHeld.Call(ctx, base, 0u, kAllButtons) != 0)
    Store32(base, kTextPanelState, kTextPanelFinished);

  Column columns[2];
  const int32_t t = static_cast<int32_t>(Load32(base, kTextPanelCounter)) + 1;
  Store32(base, kTextPanelCounter, static_cast<uint32_t>(t));
  const int32_t pane_height = ViewportHalfWord(ctx, base, slots::ViewportExtentHeight);
  const int32_t pane_top = ViewportHalfWord(ctx, base, slots::ViewportOriginY);
  int32_t first = (t - pane_height) / kLineSpacing;
  if (first < 0) first = 0;
  const int32_t end = t / kLineSpacing + 1;

  auto entry = [&](int32_t i) -> const TextPanelEntry& {
    // No length is kept with the list, so both loops must test for the end entry before they use a
    // line.
    return View<TextPanelEntry>(base, list + sizeof(TextPanelEntry) * static_cast<uint32_t>(i));
  };
  // Lines already above the pane still set the columns of the lines below.
  for (int32_t i = 0; i < first; ++i) {
    // The end entry has itself passed above the pane, so no text is left in view and the roll is
    // over.
    if (is_end(entry(i))) {
      Store32(base, kTextPanelState, kTextPanelFinished);
      return;
    }
    apply_line(entry(i), columns);
  }
  for (int32_t i = first; i < end; ++i) {
    const TextPanelEntry& line = entry(i);
    // An end entry still in view stops this frame's drawing but not the roll; the lines above it
    // have yet to leave.
    if (is_end(line)) return;
    const int32_t y = pane_height + pane_top + kLineSpacing * i - t;
    for (unsigned c = 0; c < 2; ++c) {
      const uint16_t id = line.text[c];
      if (id == kEmptyColumn) continue;
      columns[c].Apply(line.column[c].x, line.column[c].align);
      draw_text(ctx, base, id, columns[c], y);
    }
  }
}
