// The draws of the custom difficulty's sliders (screen 10), the mission
// status page (13) and the debrief (14).
#include "front_end_menus/mission_pages.h"
#include "player_control/menu_text_draws.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#include "consolelib/crt.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_menus/in_game_menu.h"
#include "render_text/text_bank.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/player_hud.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::fe;
using namespace tb::menu;

namespace {

// Builds three front-end pages in the same way: the backdrop first, then the stage panel, then
// labels with their values, then the prompts and last the cursor. Labels come from the text bank
// by id, while numbers are formatted by print into one guest buffer per page and drawn by
// page_text. The page's rows share that buffer, so a value has to be drawn before the next one is
// printed. Positions are fixed except where measure supplies a line height or a width to align
// against.
constexpr uint32_t kBlack = 0x000000FF, kDarkRed = 0x780000FF, kRed = 0xA00000FF;
constexpr uint32_t kTrackAlpha = 50, kFillAlpha = 100, kHighlightAlpha = 50;
constexpr int32_t kTrackLeft = 55, kTrackRight = 355, kHighlightRight = 199, kValueRight = 285;

// The label is a text bank id, while value and hover are guest addresses: an f32 for the slider
// and a word that is non-zero while the row is highlighted. y is the label's pen, and the track
// hangs 17 to 28 below it.
struct CustomRow {
  uint32_t label, value, hover;
  int32_t y;
  bool square_root;  // rows 0..2 store the square of the slider's place
};
// Rows lie 33 apart, which leaves room for the track: the first one covers 181 to 192 and the next
// label starts at 197.
constexpr CustomRow kCustomRows[] = {
    {39978, kQ88Rate1, kQ88Row1Hover, 164, true},
    {39979, kQ88Rate2, kQ88Row2Hover, 197, true},
    {39980, kQ88Rate3, kQ88Row3Hover, 230, true},
    {39977, kQ88Rate4, kQ88Row4Hover, 263, false},
};
constexpr uint32_t kCustomTitle = 39976;

constexpr uint32_t kStatusTitle = 40034, kStatusLead = 40035;
constexpr uint32_t kStatusLost = 40036, kStatusAbandoned = 40037, kStatusWon = 40038, kStatusOpen = 40039;
constexpr int32_t kObjectivesTop = 191;

constexpr uint32_t kDebriefTitle = 40040, kMissionTimeLabel = 40041, kUnlockNotice = 40211;
constexpr uint32_t kTargetLabel = 40210, kBestLabel = 40209, kAccuracyLabel = 40042;
constexpr uint32_t kItemLabel = 40043, kShotsLabel = 40044, kLastLabel = 40049;
constexpr uint32_t kHitLabels[] = {40045, 40046, 40047, 40048};
constexpr int32_t kCustomDifficulty = 3;
constexpr int32_t kTicksPerSecond = 60;
constexpr int32_t kNoBestTime = 0, kBestWithoutTime = 1023;

uint32_t text_of(PPCContext& ctx, uint8_t* base, uint32_t id) { return slots::TextById.Call(ctx, base, id); }

// DrawMenuHelpText at a pen of its own.
void page_text(PPCContext& ctx, uint8_t* base, int32_t x, int32_t y, uint32_t text, uint32_t colour = kBlack) {
  const uint32_t width = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth));
  const uint32_t height = static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight));
  // The callee takes the pen by address, so x and y need guest memory: x in the first word of the
  // frame, y in the second.
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), static_cast<uint32_t>(x));
  Store32(base, frame.locals() + 4, static_cast<uint32_t>(y));
  slots::DrawMenuHelpText.Call(ctx, base, frame.locals(), frame.locals() + 4, text,
                               Load32(base, kFontA), Load32(base, kStyleA), colour, width, height,
                               0u, 0u, ImageFloat(base, kTextSize));
}

// Gives the height first and the width second, for the same font, style and size that page_text
// draws with. A change to one of these has to be made in both, or aligned texts drift.
std::pair<int32_t, int32_t> measure(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), ImageFloat(base, kTextSize));
}

// The edges arrive as 64-bit values so that a caller's sums and differences are finished before
// the cut to int32.
void bar(PPCContext& ctx, uint8_t* base, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t alpha) {
  slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                               static_cast<int32_t>(x1), static_cast<int32_t>(y1), alpha);
}

// The C library's wide print into `units` units at `out`, the values as a
// variable-argument call hands them on (a double by its bits).
void wide_print(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t units, uint32_t format,
                std::initializer_list<uint64_t> values) {
  // The values go into a copy of the registers, from r3 upward, so the caller's own context stays
  // as it was. The pages pass three values at most.
  PPCContext call = ctx;
  unsigned i = 0;
  for (uint64_t v : values) call.gpr(3 + i++).u64 = v;
  // Ends the string before printing, so that the buffer does not keep the previous row's value if
  // nothing is printed. This writes one unit even when units is 0.
  Store16(base, out, 0);
  if (units != 0) crt::FormatBoundedWide(base, out, units, format, crt::GuestArgs::FromCall(call, 0));
}

// Widens with the sign, so a negative int fills the whole 64-bit register as a 32-bit argument
// should.
uint64_t word(int32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(v)); }

// The page's text buffer, cleared before each value. A player's copy has
// none of the formats: every value prints as nothing.
void print(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t format, std::initializer_list<uint64_t> values) {
  // The check treats the eight formats as one stretch of 8 x 32 units x 2 bytes = 512 bytes, so
  // they have to stay adjacent, with kCustomNumberFormat first and kHitFormat last.
  UnplacedDataMissing(base, kCustomNumberFormat, kHitFormat + 2 * kFormatUnits - kCustomNumberFormat,
                      "kCustomNumberFormat, kTimeFormat, kNoticeFormat, kBestTimeFormat, kAccuracyFormat, "
                      "kItemSuffixFormat, kCountFormat, kHitFormat",
                      "the mission pages print no numbers: no times, counts, shares or slider values");
  wide_print(ctx, base, buffer, kPanelBufferUnits, format, values);
}

void time_at(PPCContext& ctx, uint8_t* base, uint32_t buffer, int32_t x, int32_t y, int32_t seconds) {
  // 125 seconds hands the format 2 and 5; any padding of the seconds is up to the format.
  print(ctx, base, buffer, kTimeFormat, {word(seconds / 60), word(seconds % 60)});
  page_text(ctx, base, x, y, buffer);
}

// A result equal to limit means that no terminator was found within limit units, so the text and
// its end mark do not fit a buffer of that size.
uint32_t text_units(const uint8_t* base, uint32_t text, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && Load16(base, text + 2 * n) != 0) ++n;
  return n;
}

// A row outside the stage table gives -1. The debrief then skips the record lookup, and its target
// comes out as 0.
int32_t chosen_progress(uint8_t* base) {
  const int32_t row = LoadS32(base, kSelectedStageRow);
  if (row < 0 || row >= static_cast<int32_t>(kStageRowCount)) return -1;
  return StageRowAt(base, static_cast<uint32_t>(row)).progress;
}

// The stage's target at the difficulty, the custom one reading the hardest's;
// 0 without a stage.
int32_t target_seconds(const uint8_t* base, int32_t progress, int32_t difficulty) {
  return TargetTimeSeconds(base, progress, difficulty == kCustomDifficulty ? 2 : difficulty);
}

// 0 is no completion and 1023 a completion without a time.
bool usable_best(int32_t seconds) { return seconds > kNoBestTime && seconds < kBestWithoutTime; }

void prompts_and_cursor(PPCContext& ctx, uint8_t* base) {
  slots::DrawPromptSecond.Call(ctx, base, 0u);
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawMenuCursor);
}

}  // namespace

// Each row is drawn from the back forward: track, fill, highlight, then the texts. The stage panel
// is handed the same buffer as the rows, so nothing printed before that call can be relied on
// after it.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen10Draw) {
  TB_CALL(DrawMenuBackdrop);
  GuestFrame frame(ctx, 2 * kPanelBufferUnits);
  const uint32_t buffer = frame.locals();
  slots::DrawStageInfoPanel.Call(ctx, base, buffer);
  page_text(ctx, base, 55, 143, text_of(ctx, base, kCustomTitle));
  // A full slider fills the track: the update stores its position squared
  // times the image's curve scale, which the square undoes.
  float square = ImageFloat(base, kCustomFillSquare);
  // A zero means the constant is not there, and the factor is derived from the curve's scale
  // instead. With a scale of 2, a slider at 0.5 is stored as 0.5 x 0.5 x 2 = 0.5; times 1/2 that
  // is 0.25, whose root is 0.5 again. If the scale is zero as well, square stays 0 and the first
  // three rows have no fill.
  if (square == 0.0f) {
    NoteUnplacedZero(kCustomFillSquare, "kCustomFillSquare",
                     "screen 10's first three sliders take the inverse of the slider curve's scale");
    const float curve = ImageFloat(base, kConstB88);
    square = curve != 0.0f ? 1.0f / curve : 0.0f;
  }
  const float width = ImageFloat(base, kCustomFillWidth);
  const float scale = ImageFloat(base, kCustomValueScale);
  if (scale == 0.0f) NoteUnplacedZero(kCustomValueScale, "kCustomValueScale", "screen 10's slider values read 0");
  for (const CustomRow& row : kCustomRows) {
    const int32_t y = row.y;
    const float value = LoadF32(base, row.value);
    bar(ctx, base, kTrackLeft, y + 17, kTrackRight, y + 28, kTrackAlpha);
    const float fill = row.square_root ? std::sqrt(value * square) * width : value * width;
    // A value the root cannot take (below zero, not a number) fills nothing.
    const int32_t w = std::isnan(fill) ? 0 : Truncate(fill);
    // The width is subtracted from the left edge, so a negative w carries the fill to the right
    // and a positive one to the left. Done in 64 bits, the difference cannot overflow for any w.
    bar(ctx, base, kTrackLeft, y + 17, kTrackLeft - static_cast<int64_t>(w), y + 28, kFillAlpha);
    // The highlight ends at y + 14, above the track's top at y + 17, so it marks the label's line
    // only.
    if (Load32(base, row.hover) != 0) bar(ctx, base, kTrackLeft, y - 1, kHighlightRight, y + 14, kHighlightAlpha);
    page_text(ctx, base, 57, y, text_of(ctx, base, row.label));
    print(ctx, base, buffer, kCustomNumberFormat, {word(Truncate(value * scale))});
    const int32_t text_width = measure(ctx, base, buffer).second;
    // Lines up the number's right edge at 285: a text 30 wide starts at 255.
    page_text(ctx, base, kValueRight - text_width, y, buffer);
  }
  // This page has the first prompt too and draws the third before the second, so
  // prompts_and_cursor does not fit here.
  TB_CALL(DrawPromptFirst);
  TB_CALL(DrawPromptThird);
  slots::DrawPromptSecond.Call(ctx, base, 0u);
  TB_CALL(DrawMenuCursor);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen13Draw) {
  TB_CALL(DrawMenuBackdrop);
  GuestFrame frame(ctx, 2 * kPanelBufferUnits);
  const uint32_t buffer = frame.locals();
  slots::DrawStageInfoPanel.Call(ctx, base, buffer);
  page_text(ctx, base, 55, 143, text_of(ctx, base, kStatusTitle));
  const uint32_t lead = text_of(ctx, base, kStatusLead);
  // The lead's width places the outcome directly behind it on the same line, whatever the length
  // of the text in the bank.
  const int32_t w = measure(ctx, base, lead).second;
  page_text(ctx, base, 55, 167, lead);
  // The tests below go by precedence: a death hides an abandoned mission, and either hides
  // completed objectives. The objectives are queried only when both flags are clear, and only a
  // win turns the text black.
  uint32_t outcome = kStatusOpen, colour = kDarkRed;
  if (Load32(base, kPlayerDiedFlag) != 0) outcome = kStatusLost;
  else if (Load32(base, kQuitToFrontEnd) != 0) outcome = kStatusAbandoned;
  else if (slots::StageObjectivesAllComplete.Call(ctx, base) == 1) outcome = kStatusWon, colour = kBlack;
  page_text(ctx, base, 55 + w, 167, text_of(ctx, base, outcome), colour);
  slots::DrawObjectivesPanel.Call(ctx, base, static_cast<int32_t>(kObjectivesTop), buffer, 1u);
  prompts_and_cursor(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(MissionDebriefDraw) {
  TB_CALL(DrawMenuBackdrop);
  const int32_t ticks = static_cast<int32_t>(slots::GetFrameStamp.Call(ctx, base));
  const int32_t last = static_cast<int32_t>(slots::GetEndScreenWord.Call(ctx, base));
  // Counter 0 holds the shots fired and 1 to 6 the hits. Counter 6 has no row of its own but does
  // count towards the accuracy.
  int32_t counter[7];
  for (uint32_t i = 0; i < 7; ++i) counter[i] = static_cast<int32_t>(slots::GetStatisticCounter.Call(ctx, base, i));
  GuestFrame frame(ctx, 2 * kPanelBufferUnits);
  const uint32_t buffer = frame.locals();
  slots::DrawStageInfoPanel.Call(ctx, base, buffer);

  const uint32_t title = text_of(ctx, base, kDebriefTitle);
  page_text(ctx, base, 55, 143, title);
  // The title's height becomes the line step for the time row and for the hit rows further down.
  const int32_t h = measure(ctx, base, title).first;

  page_text(ctx, base, 55, 167, text_of(ctx, base, kMissionTimeLabel));
  // 7500 ticks make 125 seconds, shown as 2 and 5; a started second is dropped by the integer
  // division.
  time_at(ctx, base, buffer, 130, 167, ticks / kTicksPerSecond);
  if (Load32(base, kModifierJustUnlocked) != 0) {
    print(ctx, base, buffer, kNoticeFormat, {text_of(ctx, base, kUnlockNotice)});
    page_text(ctx, base, 130, 167, buffer, kRed);
  }

  const int32_t progress = chosen_progress(base);
  const int32_t difficulty = LoadS32(base, kSelectedDifficulty);
  const int32_t target = target_seconds(base, progress, difficulty);
  // Without a stage best keeps this value, which usable_best refuses, and the target is 0, so
  // neither time row appears.
  int32_t best = kNoBestTime;
  if (progress >= 0) {
    const uint32_t slot = slots::MenuPlayerSlot.Call(ctx, base);
    best = static_cast<int32_t>(slots::StageRecordFor.Call(ctx, base, slot, static_cast<uint32_t>(progress),
                                                           static_cast<uint32_t>(difficulty)));
  }
  // target_seconds also gives the custom difficulty a figure, but this test keeps it off the page.
  // Custom games and stages without a target show a usable best time in this row instead.
  if (target > 0 && difficulty != kCustomDifficulty) {
    page_text(ctx, base, 55, h + 169, text_of(ctx, base, kTargetLabel));
    time_at(ctx, base, buffer, 130, h + 169, target);
    if (usable_best(best)) {
      print(ctx, base, buffer, kBestTimeFormat, {text_of(ctx, base, kBestLabel), word(best / 60), word(best % 60)});
      page_text(ctx, base, 130, h + 169, buffer);
    }
  } else if (usable_best(best)) {
    page_text(ctx, base, 55, h + 169, text_of(ctx, base, kBestLabel));
    time_at(ctx, base, buffer, 130, h + 169, best);
  }

  UnplacedDataMissing(base, kHitShareScale, 12, "kHitShareScale, kHitShareRounding, kNoShotAccuracy",
                      "the debrief's accuracy and hit shares are 0");
  const float share_scale = ImageFloat(base, kHitShareScale);
  page_text(ctx, base, 55, 204, text_of(ctx, base, kAccuracyLabel));
  int32_t all_hits = 0;
  for (int i = 1; i <= 6; ++i) all_hits += counter[i];
  // No shot fired: the game's own figure, no division.
  const float accuracy = counter[0] > 0 ? (static_cast<float>(all_hits) * share_scale) / static_cast<float>(counter[0])
                                        : ImageFloat(base, kNoShotAccuracy);
  // The accuracy is widened to a double, as a variable-argument call does, and travels by its bits
  // because the values go through the general registers.
  print(ctx, base, buffer, kAccuracyFormat, {std::bit_cast<uint64_t>(static_cast<double>(accuracy))});
  page_text(ctx, base, 130, 204, buffer);

  page_text(ctx, base, 55, 220, text_of(ctx, base, kItemLabel));
  const uint32_t first = Load32(base, kPlayerCarryPairs), second = Load32(base, kPlayerCarryPairs + 4);
  const uint32_t name = slots::ItemNameText.Call(ctx, base, first);
  // Empties the line first, so that an item without a name draws nothing instead of the accuracy
  // printed above.
  Store16(base, buffer, 0);
  uint32_t length = 0;
  if (name != 0 && (length = text_units(base, name, kPanelBufferUnits)) < kPanelBufferUnits) {
    // The bound includes the terminator. The test above holds length to kPanelBufferUnits - 1 at
    // most, so the terminator still lands inside the buffer.
    for (uint32_t i = 0; i <= length; ++i) Store16(base, buffer + 2 * i, Load16(base, name + 2 * i));
  } else {
    length = 0;  // a name that does not fit leaves the line empty
  }
  // Two equal words in the carry pair mark a paired item; an id of zero or below gets no suffix.
  if (static_cast<int32_t>(first) > 0 && second == first) {
    // The suffix starts on the name's last unit: for a name of 5 units at is 4, and the limit of
    // kPanelBufferUnits - 5 keeps the print inside the buffer.
    const uint32_t at = length > 0 ? length - 1 : 0;
    wide_print(ctx, base, buffer + 2 * at, kPanelBufferUnits - length, kItemSuffixFormat, {});
  }
  page_text(ctx, base, 190, 220, buffer);

  page_text(ctx, base, 55, 244, text_of(ctx, base, kShotsLabel));
  print(ctx, base, buffer, kCountFormat, {word(counter[0])});
  page_text(ctx, base, 130, 244, buffer);

  int32_t body_hits = 0;
  for (int i = 1; i <= 5; ++i) body_hits += counter[i];
  // The divisor is at least 1, so a mission without such hits divides 0 by 1 rather than by 0.
  const float n = static_cast<float>(body_hits > 0 ? body_hits : 1);
  const float rounding = ImageFloat(base, kHitShareRounding);
  // Counters 4 and 5 share the last row. With hits of 2, 3, 4, 0 and 1 the rows read 2, 3, 4 and
  // 1, and the shares are taken of 10.
  const int32_t rows[] = {counter[1], counter[2], counter[3], counter[4] + counter[5]};
  for (int32_t i = 0; i < 4; ++i) {
    // The rounding term is added before the cut to a whole number, so it decides which fractions
    // move up. Each share is rounded on its own, and the four need not add up to the whole.
    const int32_t share = Truncate((static_cast<float>(rows[i]) * share_scale) / n + rounding);
    // The first hit row lies on the line of the shots label at 244, and the second on that of the
    // last label at h + 244.
    page_text(ctx, base, 180, i * h + 244, text_of(ctx, base, kHitLabels[i]));
    print(ctx, base, buffer, kHitFormat, {word(rows[i]), word(share)});
    page_text(ctx, base, 300, i * h + 244, buffer);
  }

  page_text(ctx, base, 55, h + 244, text_of(ctx, base, kLastLabel));
  print(ctx, base, buffer, kCountFormat, {word(last)});
  page_text(ctx, base, 130, h + 244, buffer);
  prompts_and_cursor(ctx, base);
}
