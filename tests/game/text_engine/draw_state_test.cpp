// The draw-state block: its reset, the setters, the screen matrix and the
// drawing entry points, with the test font element.
#include <cmath>

#include "console_d3d/console_d3d.h"
#include "game_pools/pools.h"
#include "text_engine_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {
namespace {

// Drives a draw-state block through its guest routines and checks the fields they leave behind and
// the runs that reach the test font element. Most tests work on the bench's block kBlock, seen
// through Block() and State(); two use a separate block at kOther that starts from a plain reset.
// Text goes from the draw routines through line layout to the element, whose runs are collected in
// runs_ and compared in drawing order.
class DrawStateTest : public TextEngineBench {};

TEST_F(DrawStateTest, ResetGivesTheInitialBlock) {
  // Dirty a fresh block, then reset it.
  constexpr uint32_t kOther = 0x82F20000;
  // The 0xCC fill makes a field that the reset skips stand out, and it also lets the test check
  // that bytes outside the state's own fields are left as they were.
  rex::FillBytes(base(), kOther, 0xCC, sizeof(DrawStateBlock));
  Call(slots::DrawStateBlockReset, {kOther});
  const auto& b = View<DrawStateBlock>(base(), kOther);
  EXPECT_EQ(b.depth, 0u);
  EXPECT_EQ(b.element, 0u);
  for (uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(b.draw_table[i].handler, 0u);
    EXPECT_EQ(b.measure_table[i].id, 0u);
    EXPECT_EQ(b.measure_table[i].unused[0], 0xCC) << "bytes +2, +3 are kept";
  }
  EXPECT_EQ(b.tags_on, 1);
  EXPECT_EQ(b.busy, 0);
  const auto& s = b.state;
  EXPECT_EQ(s.wrap, 0);
  EXPECT_EQ(s.shadow_on, 0);
  EXPECT_EQ(s.projection, 1);
  EXPECT_EQ(s.proportional, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.colour_bytes[i], 255);
  EXPECT_FLOAT_EQ(s.scale_x, 1.0f);
  EXPECT_FLOAT_EQ(s.scale_y, 1.0f);
  EXPECT_FLOAT_EQ(s.box_right, 1280.0f);
  EXPECT_FLOAT_EQ(s.tab_width, 4.0f);
  EXPECT_FLOAT_EQ(s.screen_scale_x, 1.0f);
  EXPECT_FLOAT_EQ(s.f484[0], 1.0f / std::sqrt(2.0f));
  // The pen, the box and the spacings start over from the dirtied values.
  const struct {
    const char* name;
    float value, expected;
  } floats[] = {{"pen_x", s.pen_x, 0},
                {"base_y", s.base_y, 0},
                {"box_left", s.box_left, 0},
                {"spacing_unit", s.spacing_unit, 1},
                {"char_spacing", s.char_spacing, 0},
                {"line_spacing", s.line_spacing, 0},
                {"line_height_factor", s.line_height_factor, 1},
                {"f380", s.f380, 1},
                {"depth_z", s.depth_z, 0},
                {"pair[0]", s.pair[0], 0},
                {"pair[1]", s.pair[1], 0},
                {"fixed_advance", s.fixed_advance, 1},
                {"f464", s.f464, 0},
                {"f484[1]", s.f484[1], 1.0f / std::sqrt(2.0f)},
                {"screen_width", s.screen_width, 1280},
                {"screen_height", s.screen_height, 720}};
  for (const auto& f : floats) EXPECT_FLOAT_EQ(f.value, f.expected) << f.name;
  EXPECT_EQ(s.alignment, 0u);
  EXPECT_EQ(s.break_flags, 0u);
  EXPECT_EQ(s.replacement, 0u);
  EXPECT_EQ(s.relative_to_pen, 0);
  EXPECT_EQ(s.small_caps, 0);
  EXPECT_EQ(s.switches453[0], 1);
  EXPECT_EQ(s.switches453[1], 1);
  EXPECT_EQ(s.clip_changed, 0) << "the last switch byte cleared";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.b496[i], 0) << i;
  const int shadow_colour[4] = {0, 0, 255, 255};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.shadow_colour[i], shadow_colour[i]) << i;
  EXPECT_EQ(s.unused461[0], 0xCC) << "bytes the state does not own are not written";
  // The pixel projection: (0,0) to (-1, 1), (1280, 720) to (1, -1).
  const float x = s.matrix[0] * 1280.0f + s.matrix[12];
  const float y = s.matrix[5] * 720.0f + s.matrix[13];
  EXPECT_NEAR(s.matrix[12], -1.0f, 1e-6);
  EXPECT_NEAR(s.matrix[13], 1.0f, 1e-6);
  EXPECT_NEAR(x, 1.0f, 1e-6);
  EXPECT_NEAR(y, -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(s.matrix2[0], 1.0f);
  EXPECT_FLOAT_EQ(s.matrix2[1], 0.0f);
}

TEST_F(DrawStateTest, ScreenSizeRebuildsTheMatrixOnlyWithProjectionOn) {
  // The screen scale is the screen size over the design size, so the design size is set first:
  // 1280 / 1280 = 1, later 640 / 1280 = 0.5.
  Call(slots::DrawStateSetDesignSize, {kBlock}, {1280, 720});
  Call(slots::DrawStateSetScreenSize, {kBlock}, {1280, 720});
  EXPECT_EQ(State().screen_scale_x, 1.0f);
  EXPECT_EQ(State().screen_scale_y, 1.0f);
  EXPECT_NEAR(State().matrix[0], 2.0f / 1280.0f, 1e-9);
  Call(slots::DrawStateSetScreenSize, {kBlock}, {640, 360});
  EXPECT_FLOAT_EQ(State().screen_scale_x, 0.5f);
  Call(slots::DrawStateSetScreenProjection, {kBlock, 0x100});  // low byte 0
  Call(slots::DrawStateSetScreenSize, {kBlock}, {640, 360});
  // Elements 0, 5, 10 and 15 are the diagonal, so this expects the identity: with the projection
  // off, a new screen size must not bring the pixel matrix back.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(State().matrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(DrawStateTest, SettersStoreTheirFields) {
  // The x position also becomes the left edge of the box, which is where later lines of a left
  // aligned text start.
  Call(slots::DrawStateSetPosition, {kBlock}, {10, 20});
  EXPECT_EQ(State().pen_x, 10.0f);
  EXPECT_EQ(State().base_y, 20.0f);
  EXPECT_EQ(State().box_left, 10.0f);
  // Only the low byte of a colour argument counts: 0x180 becomes 0x80. The byte and the float copy
  // (128 / 255) have to change together.
  Call(slots::DrawStateSetAlpha, {kBlock, 0x180});
  EXPECT_EQ(State().colour_bytes[3], 0x80);
  EXPECT_FLOAT_EQ(State().colour[3], 128.0f / 255.0f);
  Call(slots::DrawStateSetColourRgb, {kBlock, 0x1FF, 1, 2});
  EXPECT_EQ(State().colour_bytes[0], 0xFF);
  EXPECT_FLOAT_EQ(State().colour[0], 1.0f);
  EXPECT_EQ(State().colour_bytes[3], 0x80) << "alpha kept";
  EXPECT_FLOAT_EQ(State().colour[3], 128.0f / 255.0f);
  Call(slots::DrawStateSetColourRgba, {kBlock, 255, 128, 0, 255});
  EXPECT_FLOAT_EQ(State().colour[1], 128.0f / 255.0f);
  EXPECT_EQ(State().colour[2], 0.0f);
  Call(slots::DrawStateSetShadowColour, {kBlock, 1, 2, 3, 4});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(State().shadow_colour[i], i + 1);
  // The mode is stored whole as the alignment and also decides break_flags: all bits set gives 5,
  // mode 0 gives 1, so bit 0 is set in both cases and bit 2 follows the mode.
  Call(slots::DrawStateSetDrawMode, {kBlock, 0xFFFFFFFF});
  EXPECT_EQ(State().alignment, 0xFFFFFFFFu);
  EXPECT_EQ(State().break_flags, 5u);
  Call(slots::DrawStateSetDrawMode, {kBlock, 0});
  EXPECT_EQ(State().break_flags, 1u);
  Call(slots::DrawStateSetValuePair, {kBlock}, {3, 4});
  EXPECT_EQ(State().pair[1], 4.0f);
  Call(slots::DrawStateSetSmallCapsScale, {kBlock}, {0.25});
  EXPECT_EQ(State().small_caps_scale, 0.25f);
}

TEST_F(DrawStateTest, SizeComesFromTheElementHeight) {
  // Height 12, factor 1, spacing 0: size 24 gives scales 2.
  Call(slots::DrawStateSetSize, {kBlock}, {24});
  EXPECT_EQ(State().scale_x, 2.0f);
  EXPECT_EQ(State().scale_y, 2.0f);
  // The pixel size is split by axis over the element height of 12: 12 / 12 = 1 across and 6 / 12 =
  // 0.5 down.
  Call(slots::DrawStateSetPixelSize, {kBlock}, {12, 6});
  EXPECT_EQ(State().scale_x, 1.0f);
  EXPECT_EQ(State().scale_y, 0.5f);
}

TEST_F(DrawStateTest, FontElementKeepsThePixelSize) {
  // A fresh block (element 0) takes the element's advance and replacement
  // and leaves the scales alone.
  constexpr uint32_t kOther = 0x82F20000;
  Call(slots::DrawStateBlockReset, {kOther});
  View<DrawStateBlock>(base(), kOther).state.scale_x = 3.0f;
  // The block has no element yet, so there is no earlier pixel size to carry over and the scale of
  // 3 written by hand must survive.
  Call(slots::DrawStateSetFontElement, {kOther, kElement});
  const auto& s = View<DrawStateBlock>(base(), kOther).state;
  EXPECT_EQ(s.fixed_advance, 8.0f);
  EXPECT_EQ(s.replacement, '?');
  EXPECT_EQ(s.scale_x, 3.0f);
  // Replacing the element by one of the same height keeps the scales.
  Call(slots::DrawStateSetSize, {kBlock}, {24});
  // Here an element is already set: the pixel size is 2 x 12 = 24, and over the new height of 12
  // that is a scale of 2 again.
  Call(slots::DrawStateSetFontElement, {kBlock, kElement});
  EXPECT_FLOAT_EQ(State().scale_x, 2.0f);
}

TEST_F(DrawStateTest, BeginAndEndCountPassesAndCallTheElement) {
  Call(slots::DrawStateBegin, {0x1234, kBlock});
  EXPECT_EQ(Block().depth, 1u);
  // While a pass is open the element holds the device word at +12; the end of the pass sets it
  // back to 0.
  EXPECT_EQ(ReadU32(kElement + 12), 0x1234u);
  ASSERT_EQ(begins_->count(), 1u);
  // The element receives the address of the text state inside the block, not the address of the
  // block.
  EXPECT_EQ(begins_->last().r[1], kBlock + kTextStateOffset);
  Call(slots::DrawStateEnd, {kBlock});
  EXPECT_EQ(Block().depth, 0u);
  EXPECT_EQ(ReadU32(kElement + 12), 0u);
  EXPECT_EQ(ends_->count(), 1u);
}

TEST_F(DrawStateTest, ClippedTextSetsUpAndDropsTheStencil) {
  auto& clip = Double(slots::ApplyTextClipMask);
  auto& stencil = Double(slots::D3DDevice_SetRenderState_StencilEnable);
  Call(slots::DrawStateBegin, {0x1234, kBlock});
  Call(slots::DrawStateEnd, {kBlock});
  // One sum covers both recorders: without clip_on neither the mask nor the stencil state is
  // touched.
  EXPECT_EQ(clip.count() + stencil.count(), 0u);
  State().clip_on = 1;
  Call(slots::DrawStateBegin, {0x1234, kBlock});
  Call(slots::DrawStateEnd, {kBlock});
  ASSERT_EQ(clip.count(), 1u);
  EXPECT_EQ(clip.last().r[0], kElement);
  ASSERT_EQ(stencil.count(), 1u);
  EXPECT_EQ(stencil.last().r[0], 0x1234u);
  // The single stencil call of the clipped pass carries 0, which turns the stencil test off on the
  // same device.
  EXPECT_EQ(stencil.last().r[1], 0u);
}

TEST_F(DrawStateTest, DrawTextLaysOutAndDrawsEachLine) {
  Call(slots::DrawStateSetPosition, {kBlock}, {100, 50});
  Call(slots::DrawStateDrawText, {kBlock, Text(u"ab\ncd")});
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[0].text, u"ab");
  EXPECT_EQ(runs_[0].pen_x, 100.0f);
  EXPECT_EQ(runs_[0].line_y, 50.0f + kDepth) << "the line's depth is its offset";
  EXPECT_EQ(runs_[1].text, u"cd") << "the line feed is never drawn";
  EXPECT_EQ(runs_[1].pen_x, 100.0f) << "left aligned lines start at the box";
  EXPECT_EQ(runs_[1].line_y, 50.0f + kHeight + kDepth);
  EXPECT_EQ(Block().busy, 0);
}

TEST_F(DrawStateTest, EmptyAndNullTexts) {
  Call(slots::DrawStateDrawText, {kBlock, Text(u"")});
  // A null text must draw nothing even though the last argument is 5 and not 0.
  Call(slots::DrawStateDrawTextRange, {kBlock, 0, 0, 5});
  EXPECT_TRUE(runs_.empty());
  // The 7s make sure the zeros below were really written and not just left over.
  WriteF32(kScratch, 7);
  WriteF32(kScratch + 4, 7);
  Call(slots::DrawStateMeasureText, {kBlock, Text(u""), kScratch, kScratch + 4});
  EXPECT_EQ(ReadF32(kScratch), 0.0f);
  EXPECT_EQ(ReadF32(kScratch + 4), 0.0f);
}

TEST_F(DrawStateTest, MeasureGivesWidestLineAndSummedHeights) {
  State().line_spacing = 3.0f;
  Call(slots::DrawStateMeasureText, {kBlock, Text(u"abc\nd"), kScratch, kScratch + 4});
  EXPECT_EQ(ReadF32(kScratch), 30.0f);
  // The widest line is "abc" with three advances of 10. The extra spacing counts for every line,
  // the last one included, hence two times height plus 3.
  EXPECT_EQ(ReadF32(kScratch + 4), 2 * (kHeight + 3.0f));
  EXPECT_TRUE(runs_.empty());
}

TEST_F(DrawStateTest, ShadowDrawsTwiceAndRestoresTheBlock) {
  State().shadow_on = 1;
  Call(slots::DrawStateSetShadowColour, {kBlock, 1, 2, 3, 4});
  Call(slots::DrawStateSetShadowOffset, {kBlock}, {2, 3});
  Call(slots::DrawStateSetScales, {kBlock}, {2, 2});
  Block().handler_words[0] = 0x11;
  Block().shadow_words[0] = 0x22;
  Call(slots::DrawStateSetPosition, {kBlock}, {100, 50});
  // A copy, not a reference, so the fields can be compared after the draw has changed and restored
  // the block.
  const TextState before = State();
  Call(slots::DrawStateDrawText, {kBlock, Text(u"ab")});
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_TRUE(runs_[0].shadow);
  // The shadow offset is multiplied by the scales: 2 x 2 = 4 to the right and 3 x 2 = 6 down. The
  // shadow run comes first so that the text covers it.
  EXPECT_EQ(runs_[0].pen_x, 104.0f);
  EXPECT_EQ(runs_[0].line_y, 50.0f + kDepth + 6.0f);
  EXPECT_EQ(runs_[0].colour[0], 1);
  EXPECT_EQ(runs_[0].colour[3], 4);
  EXPECT_FALSE(runs_[1].shadow);
  // The text starts at 100 again, so the pen movement of the shadow run has been undone.
  EXPECT_EQ(runs_[1].pen_x, 100.0f);
  EXPECT_EQ(runs_[1].colour[0], 255);
  EXPECT_EQ(Block().handler_words[0], 0x11u);
  // Two characters of advance 10 at scale 2 move the pen by 40. The shadow's own advance must not
  // be added on top.
  EXPECT_EQ(State().pen_x, 140.0f) << "only the pen advance remains";
  EXPECT_EQ(State().base_y, before.base_y);
  EXPECT_EQ(State().box_right, before.box_right);
  EXPECT_EQ(std::memcmp(State().colour, before.colour, 16), 0);
}

TEST_F(DrawStateTest, BlockWithoutElementDrawsNothing) {
  // A font that did not load has no element.
  Block().element = 0;
  Call(slots::DrawStateBegin, {0x1234, kBlock});
  Call(slots::DrawStateDrawText, {kBlock, Text(u"ab")});
  WriteF32(kScratch, 7);
  Call(slots::DrawStateMeasureText, {kBlock, Text(u"ab"), kScratch, kScratch + 4});
  Call(slots::DrawStateEnd, {kBlock});
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(measured_.empty());
  EXPECT_EQ(ReadF32(kScratch), 0.0f);
  // Begin and end still balance the depth when there is no element to call.
  EXPECT_EQ(Block().depth, 0u);
}

// The home slot of an id is its low byte. A lookup starts there and moves on slot by slot until it
// meets the id or an empty slot, so entries that collide have to sit without a gap behind their
// home.
TEST_F(DrawStateTest, HandlerTableProbesFromTheHomeSlot) {
  // Any routine with a guest address can serve as a handler; this double records the registers it
  // was called with.
  auto& handler = Double(slots::TestFontDestroy);
  const uint32_t table = kBlock + 32;
  // Writes an entry straight into a 12-byte slot, so that a test can lay out collisions and gaps
  // of its own choosing.
  auto put = [&](uint32_t slot, uint16_t id, uint32_t fn, uint32_t arg) {
    auto& e = View<HandlerEntry>(base(), table + 12 * slot);
    e.id = id;
    e.handler = fn;
    e.argument = arg;
  };
  const uint32_t fn = slots::TestFontDestroy.guest_address();
  put(0x41, 0x0041, fn, 1);
  put(0x42, 0x0141, fn, 2);  // home 0x41 taken: the next slot
  struct Case {
    uint32_t id;
    uint32_t result;
    uint32_t argument;
  } cases[] = {{0x0041, 1, 1}, {0x10141, 1, 2}, {0x0241, 0, 0}, {0x0042, 0, 0}};
  for (const Case& c : cases) {
    const size_t before = handler.count();
    // 0x10141 is looked up by its low 16 bits and matches 0x0141 in slot 0x42. 0x0241 passes slots
    // 0x41 and 0x42 and stops at the empty 0x43, and 0x0042 meets a foreign id in its home and
    // stops there too.
    EXPECT_EQ(Call(slots::HandlerTableDispatch, {table, 7, 8, c.id}).u32(), c.result) << c.id;
    if (c.result) {
      // The handler gets the id as the caller passed it, with the bits above 16 still in place.
      EXPECT_EQ(handler.last().r[0], c.id);
      EXPECT_EQ(handler.last().r[1], 7u);
      EXPECT_EQ(handler.last().r[3], c.argument);
    } else {
      EXPECT_EQ(handler.count(), before);
    }
  }
  // The same id further on is not found when its home slot is empty.
  put(0x50, 0x0051, fn, 3);
  // The home slot 0x51 is empty, which ends the search at once; the entry in slot 0x50 is not
  // looked at.
  EXPECT_EQ(Call(slots::HandlerTableDispatch, {table, 0, 0, 0x51}).u32(), 0u);
  // A home slot holding the id without a handler.
  put(0x60, 0x0060, 0, 0);
  // A matching id alone is not enough: with no handler to call, the dispatch reports 0.
  EXPECT_EQ(Call(slots::HandlerTableDispatch, {table, 0, 0, 0x60}).u32(), 0u);
}

TEST_F(DrawStateTest, AvailableWidthFollowsTheWrapFlag) {
  State().box_right = 300.0f;
  // Without wrapping the width is a huge number in place of a limit, so the box edge plays no
  // part. With it, the width is 300 - 100 = 200.
  EXPECT_EQ(Call(slots::TextAvailableWidth, {kBlock}, {100}).f32(), 1.0e30f);
  State().wrap = 1;
  EXPECT_EQ(Call(slots::TextAvailableWidth, {kBlock}, {100}).f32(), 200.0f);
}

}  // namespace
}  // namespace tb::test
