/*
 * Checks the small routines that answer questions about a playing animation or store one setting,
 * by writing model and animation fields at raw offsets and reading them back the same way. The
 * animation record supplies the frame count and loop flag, while the model supplies the current
 * frame, speed and end frame. A negative end frame means none is set.
 */
#include "character_models/character_models.h"
#include "tb_pch/math_types.h"
#include "support/guest_bench.h"

namespace {

using namespace tb::test;

class AnimQueriesTest : public GuestBench {
 protected:
  static constexpr uint32_t kModel = 0x82E00000;
  static constexpr uint32_t kAnim = 0x82E01000;
  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(tb::kConstA80, 0.0f);
  }
  // The count is a halfword at +4 and looping is the low bit of the byte at +7.
  void SetAnim(uint16_t count, bool loops) {
    WriteU16(kAnim + 4, count);
    WriteU8(kAnim + 7, loops ? 1 : 0);
  }
};

// Looping wraps both ways, so -11 of 10 gives 9 and 23 gives 3; otherwise the index is held within
// 0 to count - 1.
TEST_F(AnimQueriesTest, FrameIndicesWrapByLoopAndEndFrame) {
  struct Case {
    int32_t k;
    uint16_t count;
    bool loops;
    float end;
    int32_t want;
  } cases[] = {
      {-1, 10, true, -1.0f, 9},  {-11, 10, true, -1.0f, 9}, {-1, 10, false, -1.0f, 0},
      {4, 10, false, -1.0f, 4},  {10, 10, false, -1.0f, 9}, {23, 10, true, -1.0f, 3},
      {6, 10, true, 5.5f, 6},    // past the end frame: its ceiling
      {5, 10, true, 5.5f, 5},    // not past its truncation
      {9, 10, true, 0.0f, 0},    // end frame 0 is a real end frame
      {3, 0, true, -1.0f, 0},    // no frames: held at 0
      {3, 0, false, -1.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " of " << c.count << " end " << c.end);
    SetAnim(c.count, c.loops);
    // The index is sign-extended to the full 64-bit register, so -1 arrives as a negative number.
    EXPECT_EQ(Call(tb::slots::AnimWrapFrameIndex, {uint64_t(int64_t(c.k)), kAnim}, {c.end}).s32(), c.want);
  }
}

TEST_F(AnimQueriesTest, AnswersAndSettings) {
  WriteF32(kModel + 40, 3.25f);
  WriteF32(kModel + 64, -2.0f);
  WriteU8(kModel + 36, 0xFF);
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimCurrentFrame, {kModel}).f32(), 3.25f);
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimSpeed, {kModel}).f32(), -2.0f);
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimSpeedMagnitude, {kModel}).f32(), 2.0f);
  // The mirror byte is read as signed: 0xFF comes back as -1, not 255.
  EXPECT_EQ(Call(tb::slots::AnimMirrored, {kModel}).s32(), -1);
  EXPECT_EQ(Call(tb::slots::AnimCurrentAnimation, {kModel}).u32(), 0u);
  WriteU32(kModel + 32, 0x40123400);
  EXPECT_EQ(Call(tb::slots::AnimCurrentAnimation, {kModel}).u32(), 0x40123400u);
  WriteU32(kModel + 32, 0);

  // End frame: its own when set, else the last frame, else zero without an animation.
  WriteF32(kModel + 60, 7.0f);
  // The model has no animation at this point, so a set end frame is answered without one.
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimEndFrame, {kModel}).f32(), 7.0f);
  WriteF32(kModel + 60, -1.0f);
  WriteU32(kModel + 32, 0);
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimEndFrame, {kModel}).f32(), 0.0f);
  SetAnim(12, false);
  WriteU32(kModel + 32, kAnim);
  // Twelve frames are numbered 0 to 11.
  EXPECT_FLOAT_EQ(Call(tb::slots::AnimEndFrame, {kModel}).f32(), 11.0f);

  // One call stores both floats and also raises the loop flag at +38.
  Call(tb::slots::AnimSetLoop, {kModel}, {4.0f, 6.0f});
  EXPECT_FLOAT_EQ(ReadF32(kModel + 144), 4.0f);
  EXPECT_FLOAT_EQ(ReadF32(kModel + 148), 6.0f);
  EXPECT_EQ(ReadU8(kModel + 38), 1);
  Call(tb::slots::AnimSetRootScale, {kModel}, {0.5f});
  EXPECT_FLOAT_EQ(ReadF32(kModel + 184), 0.5f);
  Call(tb::slots::AnimSetRootCallback, {kModel, 0x82123450});
  EXPECT_EQ(ReadU32(kModel + 160), 0x82123450u);
}

}  // namespace
