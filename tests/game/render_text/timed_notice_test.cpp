/*
 * Tests two timed notices built on the text chain. The overlay has a shown flag, a fade level and
 * a pad: updates move the level towards 1 or 0, and its text and its dismiss button count only at
 * full strength. The message is a single record that is posted, counted down and, if held, kept
 * until a button is pressed; drawing it measures the text first, derives a box from that size and
 * a style row, then draws the quad and the text over it. Both fixtures write the constants the
 * code reads, so the expected numbers follow from the values in SetUp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_audio/game_audio.h"
#include "render_text/text_bank.h"
#include "render_text/timed_message.h"
#include "render_text/timed_overlay.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "game/render_text/text_bench.h"
#include "rex/thread.h"
#include "support/immediate_batch_recorder.h"
#include "players/local_players.h"
#include "players/pad_rumble.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace {

using tb::test::CallRecorder;
using tb::test::TextBench;
namespace slots = tb::slots;

constexpr uint32_t kMessageText = 0x82F80100;
// Global because the double below is a plain function with no fixture to store into. The message
// fixture resets it so that no id carries over from another test.
uint32_t g_text_id;

void TextByIdDouble(tb::PPCContext& ctx, uint8_t*) {
  // The id has to be read first, as r3 also carries the answer.
  g_text_id = ctx.r3.u32;
  ctx.r3.u64 = kMessageText;
}

class TimedOverlayTest : public TextBench {
 protected:
  void SetUp() override {
    TextBench::SetUp();
    // The first constant serves as x for both lines and as y for the first, the second as y for
    // the second line. Drawing puts text one above its given line, so the tests expect y values of
    // 39 and 59.
    WriteF32(tb::kConstB80, 40.0f);
    WriteF32(tb::kConstBD8, 60.0f);
    WriteF32(tb::kImageOverlayTextSize, 0.6f);
    WriteF32(tb::kImageTimedOverlayRate, 2.0f);
    WriteU32(tb::kTimedOverlayPad, 2);
    held_ = &Double(slots::PadButtonsHeld, [this](tb::PPCContext& c, uint8_t*) {
      // Answers the asked-for buttons that are held, so a call with a different mask would get a
      // different answer.
      c.r3.u64 = c.r4.u32 & held_buttons_;
    });
  }
  CallRecorder* held_ = nullptr;
  uint32_t held_buttons_ = 0;
};

TEST_F(TimedOverlayTest, TextIsDrawnOnlyAtExactlyFullStrength) {
  // The two nextafter values are the floats directly beside 1.0, so a comparison with a tolerance
  // or with \"at least\" would draw here and fail.
  for (float level : {0.5f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f)}) {
    WriteF32(tb::kTimedOverlayFadeLevel, level);
    Call(slots::DrawTimedOverlayText);
  }
  EXPECT_TRUE(finishes_.empty());

  WriteF32(tb::kTimedOverlayFadeLevel, 1.0f);
  ASSERT_FALSE(Call(slots::DrawTimedOverlayText).stopped);
  ASSERT_EQ(finishes_.size(), 2u);
  EXPECT_EQ(finishes_[0].text, tb::kImageOverlayTextFirst);
  EXPECT_EQ(finishes_[0].state.x, 40.0);
  EXPECT_EQ(finishes_[0].state.y, 39.0);
  EXPECT_EQ(finishes_[1].text, tb::kImageOverlayTextSecond);
  EXPECT_EQ(finishes_[1].state.x, 40.0);
  EXPECT_EQ(finishes_[1].state.y, 59.0);
  // The size is a float widened to double, which is not the same number as the double 0.6.
  for (const auto& f : finishes_) EXPECT_EQ(f.state.size, double(0.6f));
  EXPECT_EQ(freed_->count(), 2u);
}

// The level moves by rate times time, up while shown and down otherwise, and is kept within 0 to
// 1. From 0.9 a step of 2 x 0.1 reaches 1.1 and is capped at 1, and the button is checked in that
// same call. The expected values use fmaf because a fused multiply-add rounds once, and the
// comparison is exact.
TEST_F(TimedOverlayTest, UpdateFadesAndChecksTheButtonAtFullStrength) {
  struct Case {
    uint8_t shown;
    float level, dt;
    uint32_t buttons;
    float level_after;
    bool checked;
    uint8_t shown_after;
  } cases[] = {
      {1, 0.5f, 0.1f, 0x4000, std::fmaf(2.0f, 0.1f, 0.5f), false, 1},  // rising
      {1, 0.9f, 0.1f, 0x4000, 1.0f, true, 0},                          // capped, dismissed
      {1, 1.0f, 0.0f, 0x0000, 1.0f, true, 1},   // full, no button: checked every frame
      {1, 1.0f, 0.0f, 0x1000, 1.0f, true, 1},   // only X dismisses
      {0, 0.5f, 0.1f, 0x4000, std::fmaf(-2.0f, 0.1f, 0.5f), false, 0},  // falling
      {0, 0.1f, 0.1f, 0x4000, 0.0f, false, 0},  // floored at zero
  };
  for (const Case& k : cases) {
    WriteU8(tb::kTimedOverlayShown, k.shown);
    WriteF32(tb::kTimedOverlayFadeLevel, k.level);
    held_buttons_ = k.buttons;
    // The recorder's count runs on through the cases, so each case compares the difference.
    const size_t before = held_->count();
    Call(slots::UpdateTimedOverlay, {}, {k.dt});
    EXPECT_EQ(ReadF32(tb::kTimedOverlayFadeLevel), k.level_after) << k.level;
    EXPECT_EQ(held_->count() - before, k.checked ? 1u : 0u) << k.level;
    if (k.checked) {
      EXPECT_EQ(held_->last().r[0], 2u);
      EXPECT_EQ(held_->last().r[1], 0x4000u);
    }
    EXPECT_EQ(ReadU8(tb::kTimedOverlayShown), k.shown_after) << k.level;
  }
}

// Showing the overlay again during a fade carries on from the current level instead of jumping to
// 0, and the new pad replaces the old one. The overlay is inactive only once it is both hidden and
// at level 0.
TEST_F(TimedOverlayTest, ShowKeepsTheLevelAndActiveCoversTheFades) {
  WriteF32(tb::kTimedOverlayFadeLevel, 0.4f);
  Call(slots::ShowTimedOverlay, {3});
  EXPECT_EQ(ReadU8(tb::kTimedOverlayShown), 1u);
  EXPECT_EQ(ReadU32(tb::kTimedOverlayPad), 3u);
  EXPECT_EQ(Call(slots::TimedOverlayValue).f32(), 0.4f);
  EXPECT_EQ(Call(slots::TimedOverlayActive).u32(), 1u);
  WriteU8(tb::kTimedOverlayShown, 0);
  EXPECT_EQ(Call(slots::TimedOverlayActive).u32(), 1u);  // still fading out
  WriteF32(tb::kTimedOverlayFadeLevel, 0.0f);
  EXPECT_EQ(Call(slots::TimedOverlayActive).u32(), 0u);
}

class TimedMessageTest : public TextBench {
 protected:
  static constexpr uint32_t kIcon = 0x82F82000;
  static constexpr uint32_t kIconTexture = 0x82F83000;

  void SetUp() override {
    TextBench::SetUp();
    Double(slots::TextById, TextByIdDouble);
    g_text_id = 0;

    // Style 1 of the table, the message size and the box constants.
    const uint32_t style = tb::kImageMessageBoxStyles + 20;
    WriteF32(style + 0, 100.0f);
    WriteF32(style + 4, 50.0f);
    WriteF32(style + 8, -0.5f);
    WriteF32(style + 12, 0.25f);
    WriteF32(style + 16, 200.0f);
    // The text size is stored as an integer, while the block receives it as 1.0.
    WriteU32(tb::kImageMessageTextSize, 1);
    WriteF32(tb::kImageMessageBoxAlpha, 0.8f);
    WriteF32(tb::kImageMinusOne, -1.0f);
    WriteF32(tb::kImageHalf, 0.5f);
    WriteF32(tb::kImageTwo, 2.0f);
    WriteF32(0x82000AD4, 4.0f);
    WriteF32(0x820030B4, 6.0f);

    pads_ = &Double(slots::PadHeldButtons, [this](tb::PPCContext& c, uint8_t*) {
      c.r3.u64 = held_[c.r3.u32 & 3];
    });
    quads_ = &Double(slots::DrawQuadImmediate, [this](tb::PPCContext& c, uint8_t* b) {
      // The quad's edges arrive in f5 to f8 as left, top, right and bottom; the two arguments
      // after those in registers are read from the stack.
      quad_.assign({c.f5.f64, c.f6.f64, c.f7.f64, c.f8.f64});
      quad_stack_ = {tb::StackArgument(b, c, 9), tb::StackArgument(b, c, 10)};
    });
    Double(slots::PickAlternateOrDefault, [](tb::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kIcon);
      c.r3.u64 = kIconTexture;
    });
    // Stale words where the frames' outgoing stack slots will lie.
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    // An outgoing stack argument that the code forgets to write reads back as this pattern instead
    // of a chance 0. The part above the stack pointer serves as a guard for the caller's memory.
    for (uint32_t a = sp - 0x800; a < sp + 0x40; a += 4) WriteU32(a, 0x5A5A5A5A);
    // The icon goes through the textured quad core itself, so what it draws
    // shows that both sides agree on the stack arguments.
    WriteF32(tb::kConst19C4, 255.0f);
    batches_.Install(*this, base());
    icons_ = &Double(slots::ApplyTextureAndShaders);
  }

  // A view of the record in guest memory, so each use after a call sees what that call stored.
  tb::TimedMessageRecord& Message() {
    return tb::View<tb::TimedMessageRecord>(base(), tb::kTimedMessage);
  }

  uint32_t held_[4] = {};
  CallRecorder *pads_ = nullptr, *quads_ = nullptr, *icons_ = nullptr;
  tb::test::ImmediateBatchRecorder batches_;
  std::vector<double> quad_;
  std::vector<uint32_t> quad_stack_;
};

// The hold argument 0x101 is stored as 1 and not as given. The two suppressed ids must leave the
// id and the remaining time of the current message alone.
TEST_F(TimedMessageTest, PostReplacesTheMessageExceptForTheSuppressedIds) {
  Call(slots::PostTimedMessage, {500, 0x101, 2}, {3.0});
  EXPECT_EQ(Message().text_id, 500u);
  EXPECT_EQ(Message().time_left, 3.0f);
  EXPECT_EQ(Message().style, 2);
  EXPECT_EQ(Message().hold, 1u);
  for (uint64_t id : {40352, 40353}) Call(slots::PostTimedMessage, {id, 0, 0}, {9.0});
  EXPECT_EQ(Message().text_id, 500u);
  EXPECT_EQ(Message().time_left, 3.0f);
  // Without hold it is active while any time is left.
  Call(slots::PostTimedMessage, {501, 0, 0}, {0.5});
  EXPECT_EQ(Call(slots::TimedMessageActive).u32(), 1u);
}

TEST_F(TimedMessageTest, AHeldMessageRunsOutItsTimeThenWaitsForAButton) {
  Call(slots::PostTimedMessage, {500, 1, 0}, {0.25});
  held_[1] = 0x3010;  // held while the time runs: does not end it
  Call(slots::UpdateTimedMessage, {}, {0.1});
  EXPECT_EQ(Message().time_left, 0.25f - 0.1f);
  // 0.15 less 0.2 would be negative; the time stops at 0. Pads are not asked in this call either,
  // so a button is looked at from the next update on.
  Call(slots::UpdateTimedMessage, {}, {0.2});
  EXPECT_EQ(Message().time_left, 0.0f);
  EXPECT_EQ(pads_->count(), 0u);
  EXPECT_EQ(Call(slots::TimedMessageActive).u32(), 1u);

  held_[1] = 0x0800;  // not one of A, B, START
  Call(slots::UpdateTimedMessage, {}, {0.1});
  // No pad holds a button that counts, so the search goes through all four.
  EXPECT_EQ(pads_->count(), 4u);
  EXPECT_EQ(Message().hold, 1u);
  // Pad 1 now holds START and pad 2 holds A. Pads 0 and 1 are asked and pad 2 is not, which takes
  // the count from 4 to 6.
  held_[1] = 0x0010;
  held_[2] = 0x1000;
  Call(slots::UpdateTimedMessage, {}, {0.1});
  EXPECT_EQ(pads_->count(), 6u) << "stops at the first pad holding a button";
  EXPECT_EQ(Message().hold, 0u);
  EXPECT_EQ(Call(slots::TimedMessageActive).u32(), 0u);
  // With the hold gone there is nothing to wait for, so the pads are not asked again.
  Call(slots::UpdateTimedMessage, {}, {0.1});
  EXPECT_EQ(pads_->count(), 6u);
}

TEST_F(TimedMessageTest, NothingActiveDrawsNothing) {
  const auto r = Call(slots::DrawTimedMessage);
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(r.f32(), 0.0f);
  EXPECT_TRUE(finishes_.empty());
  EXPECT_EQ(quads_->count(), 0u);
}

// The measured 120.4 x 30.7 is cut to 120 x 30, and the height loses 2 more. The place follows as
// x = 100 - 0.5 x 120 = 40 and y = 50 + 0.25 x 28 = 57.
TEST_F(TimedMessageTest, TheBoxIsTheMeasuredTextPlacedByItsStyle) {
  Call(slots::PostTimedMessage, {77, 0, 1}, {2.0});
  measured_[0] = 120.4f;
  measured_[1] = 30.7f;
  const auto r = Call(slots::DrawTimedMessage);
  ASSERT_FALSE(r.stopped);
  EXPECT_EQ(g_text_id, 77u);
  // Box 120 x 28 at (40, 57): style factors times the size plus offsets.
  ASSERT_EQ(finishes_.size(), 2u);
  EXPECT_EQ(finishes_[0].kind, "measure");
  EXPECT_EQ(finishes_[0].text, kMessageText);
  EXPECT_EQ(finishes_[0].state.size, 1.0);
  // Measuring wraps at the style's 200, while the draw below wraps at 240, twice the measured
  // width. The text was already broken into lines to get that width.
  EXPECT_EQ(finishes_[0].state.wrap_width, 200.0);
  ASSERT_EQ(quads_->count(), 1u);
  EXPECT_EQ(quads_->last().f[3], double(0.8f));
  EXPECT_EQ(quads_->last().f[0], 0.0);
  // The quad starts 2 left of and 2 above the box and is 4 wider and 6 higher: 38 + 124 = 162 and
  // 55 + 34 = 89.
  EXPECT_EQ(quad_, (std::vector<double>{38, 55, 162, 89}));
  EXPECT_EQ(quad_stack_, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(finishes_[1].kind, "draw");
  EXPECT_EQ(finishes_[1].text, kMessageText);
  EXPECT_EQ(finishes_[1].state.x, 40.0);
  EXPECT_EQ(finishes_[1].state.y, 56.0);
  EXPECT_EQ(finishes_[1].state.wrap_width, 240.0);
  EXPECT_EQ(icons_->count(), 0u);
  EXPECT_EQ(r.f32(), -48.0f);  // (-1 - 2 x 0.25) x (28 + 4)
  // The chain's handles lie inside the box's own frame: the caller's words
  // above the stack pointer are untouched.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t a = sp; a < sp + 0x40; a += 4) EXPECT_EQ(ReadU32(a), 0x5A5A5A5Au) << a - sp;
}

// Without a record the box is the text's height (two under the measured
// one), never below 0, at style 1's place for that height.
TEST_F(TimedMessageTest, WithoutARecordTheBoxIsTheTextsHeightAndNoLess) {
  // In the first case the text counts as -2 high in a box of 0. Centring moves it down by half the
  // difference, 1, which cancels the one-above rule and gives 50 instead of 49. For a measured 3
  // the box is 1 high, so y is 50 + 0.25 = 50.25.
  struct Case {
    float measured;
    double box_y, box_height, text_y;
    float icon_y;
  } cases[] = {
      {0, 50, 0, 50, -6},  // an empty text: 0 high, not -2
      {2, 50, 0, 49, -6},
      {3, 50.25, 1, 49.25, -7.5f},
      {30, 57, 28, 56, -48},
  };
  for (const Case& c : cases) {
    measured_[0] = 120.0f;
    measured_[1] = c.measured;
    // The count of two finishes is checked per case, so the previous case's measure and draw have
    // to go.
    finishes_.clear();
    const auto r = Call(slots::DrawTimedMessageBox, {0, 5, 1}, {0.0});
    ASSERT_EQ(finishes_.size(), 2u) << c.measured;
    // The quad reaches 2 past the box on three sides and 4 below it.
    EXPECT_EQ(quad_, (std::vector<double>{38, c.box_y - 2, 162, c.box_y + c.box_height + 4})) << c.measured;
    EXPECT_EQ(finishes_[1].state.x, 40.0) << c.measured;
    EXPECT_EQ(finishes_[1].state.y, c.text_y) << c.measured;
    EXPECT_EQ(r.f32(), c.icon_y) << c.measured;
  }
}

TEST_F(TimedMessageTest, ARecordWidensTheBoxAndCentresTheTextInItsMinimumHeight) {
  WriteU32(kIcon + 8, 16);   // extra width, and the icon's height
  WriteU32(kIcon + 12, 24);  // minimum height, and the icon's width
  measured_[0] = 120.0f;
  measured_[1] = 10.0f;
  // The last argument lifts the box and is added to the answer. The width is 120 + 16 = 136, so x
  // = 100 - 68 = 32; the height is 24, so y = 50 + 6 - 10 = 46.
  const auto r = Call(slots::DrawTimedMessageBox, {kIcon, 5, 1}, {10.0});
  ASSERT_FALSE(r.stopped);
  // Box 136 x 24 at (32, 46); the 8-high text 8 lower in it; text x past the
  // extra width.
  ASSERT_EQ(finishes_.size(), 2u);
  // x is 32 + 16. y is 46 plus half of 24 - 8, less the 1 that text is drawn above its line.
  EXPECT_EQ(finishes_[1].state.x, 48.0);
  EXPECT_EQ(finishes_[1].state.y, 53.0);
  EXPECT_EQ(quad_, (std::vector<double>{30, 44, 30 + 140, 44 + 30}));
  // Texture, no view or world matrix, filter 1, address mode 2.
  ASSERT_EQ(icons_->count(), 1u);
  EXPECT_EQ(std::vector<uint64_t>(icons_->last().r, icons_->last().r + 5),
            (std::vector<uint64_t>{kIconTexture, 0, 0, 1, 2}));
  ASSERT_EQ(batches_.batches().size(), 1u);
  const auto corners = batches_.Vertices(0, 24);
  ASSERT_EQ(corners.size(), 6u);
  // Corners 0 and 2 are opposite each other, so these two checks fix the icon's place and size: it
  // starts at the box's own corner, not at the quad's, which lies 2 further out.
  EXPECT_EQ(corners[0].x, 32.0f);
  EXPECT_EQ(corners[0].y, 46.0f);
  EXPECT_EQ(corners[2].x, 32.0f + 16);
  EXPECT_EQ(corners[2].y, 46.0f + 24);
  EXPECT_EQ(corners[2].u, 1.0f);
  EXPECT_EQ(corners[2].colour, 0xFFFFFFFFu);
  // -42 + 10 = -32, where 28 is the box's height of 24 plus 4.
  EXPECT_EQ(r.f32(), -1.5f * 28.0f + 10.0f);

  // A minimum below the text's height is ignored.
  WriteU32(kIcon + 12, 3);
  finishes_.clear();
  Call(slots::DrawTimedMessageBox, {kIcon, 5, 1}, {10.0});
  // The height falls back to the text's 8, which puts the box at 50 + 2 - 10 = 42 and the quad's
  // top at 40. The text is then at 41, with no centring left to add.
  EXPECT_EQ(quad_[3] - quad_[1], 8.0 + 6.0);  // the text's height and the pad
  EXPECT_EQ(finishes_[1].state.y, quad_[1] + 1.0);
}

}  // namespace
