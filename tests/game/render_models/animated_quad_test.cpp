// The animated quad node: its script over frames, its ramps and its draw,
// against the Direct3D stand-in's call log.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "support/d3d_fixture.h"
#include "game_state.h"

namespace {

using namespace tb;
using rex::PPCContext;

constexpr uint32_t kModel = 0x30000000;
constexpr uint32_t kNode = 0x30000100;
constexpr uint32_t kNodeData = 0x30000140;
constexpr uint32_t kTemplate = 0x30000200;
constexpr uint32_t kState = 0x30000400;
constexpr uint32_t kScript = 0x30001000;
constexpr uint32_t kOtherScript = 0x30002000;

// A state as the stage reset builds it: window unturned, opaque white,
// extents 1 and centres 0.5 (rest 0, full 1, half extent 0.5).
class AnimatedQuadTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    device_ = CreateDevice(1280, 720, kRenderDeviceWord);
    WriteF32(0x82000A80, 0.0f);   // rest
    WriteF32(0x82000AD8, 1.0f);   // full
    WriteF32(0x82004544, 0.01f);  // ramp unit
    WriteF32(0x8200414C, 0.5f);   // angle unit
    WriteF32(0x820019BC, 4.0f);   // angle wrap
    WriteF32(0x82000A84, 0.5f);   // half extent
    WriteF32(0x820036F4, 2.0f);   // rotate scale
    WriteU32(0x82426060, 4);      // max anisotropy
    WriteU32(0x8242605C, 0x3F000000);
    WriteU32(0x82426058, 0x3E800000);
    WriteU32(kModel + 12, 0x30008000);
    WriteU8(kNode + 1, 24);
    WriteU32(kNode + 4, kNodeData);
    WriteU32(kNodeData + 8, kTemplate);
    for (uint32_t k = 0; k < 4; ++k) {
      WriteF32(kTemplate + 28 * k, static_cast<float>(k));
      WriteU16(kTemplate + 28 * k + 12, 0xABCD);
    }
    WriteU32(kState, kScript);
    WriteU16(kState + 6, 0xFFFF);
    for (uint32_t r : {16u, 36u}) {
      WriteF32(kState + r, 1), WriteF32(kState + r + 12, 1), WriteF32(kState + r + 16, 1);
    }
    for (uint32_t r : {56u, 76u}) {
      WriteF32(kState + r, 0.5f), WriteF32(kState + r + 12, 0.5f), WriteF32(kState + r + 16, 0.5f);
    }
    for (uint32_t k = 0; k < 12; ++k) WriteU8(kState + 96 + k, 255);
    WriteF32(kState + 108, 1);
    Step(1);
    DoubleReturning(slots::CurrentPlayerWord4496, 0x30009000);
    pick_ = &DoubleReturning(slots::PickAlternateOrDefault, 0x3000A000);
    states_a_ = &Double(slots::ApplyModelRenderStatesA);
    Double(slots::ApplyModelRenderStatesB);
    draw_ = &Double(slots::DrawIndexedTriangles, [this](PPCContext& c, uint8_t* b) {
      drawn_.clear();
      for (unsigned pos = 9; pos <= 19; ++pos) drawn_.push_back(StackArgument(b, c, pos));
      for (uint32_t k = 0; k < 4; ++k)
        uv_.push_back({LoadF32(b, c.r6.u32 + 28 * k + 16), LoadF32(b, c.r6.u32 + 28 * k + 20)});
      template_kept_ = LoadF32(b, c.r6.u32 + 28 * 3) == 3.0f && Load16(b, c.r6.u32 + 12) == 0xABCD;
      alpha_ = Load8(b, c.r6.u32 + 27);
    });
  }
  void Step(uint32_t ticks) {
    WriteU32(kFrameStep, ticks);
    WriteF32(kFrameStepFactor, static_cast<float>(ticks));
  }
  void Script(uint32_t at, std::vector<uint32_t> words) {
    for (uint32_t w : words) WriteU32(at, w), at += 4;
  }
  void Run(uint32_t pass = 1) {
    uv_.clear();
    ASSERT_FALSE(Call(slots::RunAnimatedQuadNode, {kModel, kNode, kState, pass}).stopped);
  }
  float UCentre() const { return ReadF32(kState + 56); }
  uint16_t Index() const { return ReadU16(kState + 4); }

  uint32_t device_ = 0;
  tb::test::CallRecorder *pick_ = nullptr, *states_a_ = nullptr, *draw_ = nullptr;
  std::vector<uint32_t> drawn_;
  std::vector<std::array<float, 2>> uv_;
  bool template_kept_ = false;
  uint8_t alpha_ = 0;
};

TEST_F(AnimatedQuadTest, DrawsTheUnturnedWindowWithTheDeviceStatesOfItsPass) {
  Script(kScript, {12});
  Run(8);
  ASSERT_EQ(draw_->count(), 1u);
  const auto& d = draw_->last();
  EXPECT_EQ(d.r[0], 0x3000A000u);
  EXPECT_EQ(d.r[1], 0x30008000u);
  EXPECT_EQ(d.r[2], 0x30009000u);
  EXPECT_EQ(std::vector<uint64_t>(d.r + 4, d.r + 8), (std::vector<uint64_t>{0, 1, 2, 0}));
  EXPECT_EQ(drawn_, (std::vector<uint32_t>{2, 3, 0, 0, 0, 0, 0, 0, 4, 0, 1}));
  EXPECT_TRUE(template_kept_);
  EXPECT_EQ(alpha_, 255);
  // a = b = 0.5 x 1: corners on the window's diagonals around (0.5, 0.5).
  EXPECT_EQ(uv_, (std::vector<std::array<float, 2>>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(pick_->last().r[0], kQuadImageEntries);  // image 0
  EXPECT_GE(states_a_->count(), 1u);

  const auto bias = Calls("D3DDevice_SetRenderState_DepthBias");
  ASSERT_EQ(bias.size(), 2u);
  EXPECT_EQ(bias[0].r[1], 0x3F000000u);
  EXPECT_EQ(bias[1].r[1], 0u);
  const auto slope = Calls("D3DDevice_SetRenderState_SlopeScaleDepthBias");
  ASSERT_EQ(slope.size(), 2u);
  EXPECT_EQ(slope[0].r[1], 0x3E800000u);
  EXPECT_EQ(slope[1].r[1], 0u) << "put back after the draw";
  ASSERT_EQ(Calls("D3DDevice_SetRenderState_CullMode").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_CullMode")[0].r[1], 2u);
  EXPECT_EQ(Calls("D3DDevice_SetSamplerState_MaxAnisotropy")[0].r[2], 4u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_CullMode")[0].r[0], device_);

  // Another pass: only the reset of the biases.
  Run(1);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_DepthBias").size(), 3u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_DepthBias")[2].r[1], 0u);
}

TEST_F(AnimatedQuadTest, ImageNumbersTurnedWindowAndOtherNodes) {
  Script(kScript, {7, 99, 14, 1, 12});
  Run();
  EXPECT_EQ(pick_->last().r[0], kQuadImageEntries + 16 * 99);
  // Angle 0.5: s = 2 sin, c = 2 cos around the centre.
  const float s = 2.0f * static_cast<float>(std::sin(0.5)), c = 2.0f * static_cast<float>(std::cos(0.5));
  EXPECT_FLOAT_EQ(uv_[0][0], 0.5f + 0.5f * c);
  EXPECT_FLOAT_EQ(uv_[1][0], 0.5f - 0.5f * s);
  Script(kScript, {7, 100, 12});
  WriteU16(kState + 4, 0);
  Run();
  EXPECT_EQ(pick_->last().r[0], 100u);

  WriteU8(kNode + 1, 23);
  Run();
  Call(slots::RunAnimatedQuadNode, {kModel, 0, kState, 1});
  EXPECT_EQ(draw_->count(), 2u);
}

TEST_F(AnimatedQuadTest, RampsWaitsAndJumpsOverFrames) {
  // Relative move of +50 units over 4 ticks, wait 2, jump to a script that
  // freezes the centres and ends.
  Script(kScript, {1, 50, 4, 8, 2, 9, kOtherScript});
  Script(kOtherScript, {0, 12});
  std::vector<float> centre;
  std::vector<uint16_t> index;
  for (int frame = 0; frame < 5; ++frame) {
    Run();
    centre.push_back(UCentre());
    index.push_back(Index());
  }
  // Arming call, two counting calls, then the wait ends in the fourth.
  EXPECT_EQ(index, (std::vector<uint16_t>{3, 3, 3, 1, 1}));
  EXPECT_FLOAT_EQ(centre[0], 0.5f + 0.5f * 0.25f);
  EXPECT_FLOAT_EQ(centre[2], 0.5f + 0.5f * 0.75f);
  // Code 0 froze the ramp before its last step.
  EXPECT_FLOAT_EQ(centre[3], 0.5f + 0.5f * 0.75f);
  EXPECT_FLOAT_EQ(centre[4], centre[3]);
  EXPECT_EQ(ReadU32(kState), kOtherScript);
  EXPECT_EQ(draw_->count(), 5u);
}

TEST_F(AnimatedQuadTest, ZeroTicksReachTheTargetAtOnceEvenWhileHeld) {
  Step(0);
  Script(kScript, {3, 20, 0, 13, 0x10203000, 0, 12});
  Run();
  EXPECT_FLOAT_EQ(UCentre(), 0.2f);
  // Colour reached at once; alpha 0 animates but draws nothing.
  EXPECT_EQ(ReadU8(kState + 96), 0x10);
  EXPECT_EQ(ReadU8(kState + 105), 0);
  EXPECT_EQ(draw_->count(), 0u);
  EXPECT_TRUE(Calls("D3DDevice_SetRenderState_CullMode").empty());
}

// Code 13 starts a colour ramp over op2 ticks from the current colour, its
// progress back at rest although the last ramp had finished: a tick goes a
// quarter of the way (truncated toward the start), the next one half; the
// fourth reaches the target and stops the ramp.
TEST_F(AnimatedQuadTest, AColourRampStartsOverFromTheCurrentColour) {
  WriteU8(kState + 96, 200), WriteU8(kState + 97, 100), WriteU8(kState + 98, 50);  // red now, start, target
  Script(kScript, {13, 0x10203000, 4, 12});
  Run();
  EXPECT_FLOAT_EQ(ReadF32(kState + 108), 0.25f);
  EXPECT_EQ(ReadU8(kState + 97), 200) << "the ramp starts from the current red";
  EXPECT_EQ(ReadU8(kState + 98), 0x10);
  EXPECT_EQ(ReadU8(kState + 96), 200 - 46);   // 200 + (16 - 200) / 4
  EXPECT_EQ(ReadU8(kState + 105), 255 - 63);  // alpha toward 0
  Run();
  EXPECT_EQ(ReadU8(kState + 96), 200 - 92);
  Run();
  EXPECT_GT(ReadF32(kState + 112), 0.0f);
  Run();
  EXPECT_EQ(ReadU8(kState + 96), 0x10);
  EXPECT_EQ(ReadF32(kState + 112), 0.0f) << "the ramp stops once progress reaches one";
  EXPECT_EQ(ReadF32(kState + 108), 1.0f);
}

// Without a rate the colour stays as it is, whatever its progress.
TEST_F(AnimatedQuadTest, AColourWithoutARateStaysAsItIs) {
  WriteU8(kState + 96, 200), WriteU8(kState + 97, 100), WriteU8(kState + 98, 50);
  WriteF32(kState + 108, 0.5f);
  WriteF32(kState + 112, 0.0f);
  Script(kScript, {12});
  Run();
  EXPECT_EQ(ReadU8(kState + 96), 200);
  EXPECT_EQ(ReadF32(kState + 108), 0.5f);
}

TEST_F(AnimatedQuadTest, UnknownCodesAndLoopsWithoutAWaitEndTheRun) {
  Script(kScript, {16});
  Run();
  EXPECT_EQ(Index(), 0u);
  EXPECT_EQ(draw_->count(), 1u);

  // Code 11 restarts for ever: the run is cut and the quad still drawn.
  Script(kScript, {14, 1, 11});
  Run();
  EXPECT_EQ(draw_->count(), 2u);
  EXPECT_FLOAT_EQ(ReadF32(kState + 12), 0.5f);
}

// Code 15 turns the window by its step in angle units and keeps the angle
// within one turn: a full turn reached wraps to 0, below 0 adds a turn.
TEST_F(AnimatedQuadTest, TheTurnKeepsTheAngleWithinOneTurn) {
  struct Case {
    int32_t start, turn;
    float angle;
  };
  for (const Case& c : {Case{2, 2, 2.0f}, Case{6, 1, 3.5f}, Case{6, 2, 0.0f}, Case{6, 4, 1.0f}, Case{2, -2, 0.0f},
                        Case{2, -4, 3.0f}}) {
    WriteU16(kState + 4, 0);
    Script(kScript, {14, static_cast<uint32_t>(c.start), 15, static_cast<uint32_t>(c.turn), 12});
    Run();
    EXPECT_FLOAT_EQ(ReadF32(kState + 12), c.angle) << c.start << " " << c.turn;
  }
}

TEST_F(AnimatedQuadTest, RandomJumpTakesTheHighHalfOfTheMixedDraws) {
  // a = 1, b = 0x4000: R = ((0x4000 << 1) + 1) >> 16 = 0; b = 0x80000000:
  // R = (0 + 1) >> 16 = 0 too; b = 0x10000: R = 2.
  Script(kScript, {10, kOtherScript, 2, 12});
  Script(kOtherScript, {12});
  std::vector<uint32_t> draws = {1, 0x10000};
  size_t n = 0;
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = draws[n++ % 2]; });
  Run();
  EXPECT_EQ(ReadU32(kState), kScript);  // R = 2 is not below the chance 2
  EXPECT_EQ(Index(), 3u);
  Script(kScript, {10, kOtherScript, 3, 12});
  WriteU16(kState + 4, 0);
  Run();
  EXPECT_EQ(ReadU32(kState), kOtherScript);
}

}  // namespace
