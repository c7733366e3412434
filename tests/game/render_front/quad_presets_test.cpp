// Preset quads, one-quad batches, boxes and the caller-filled textured batch.
#include <gtest/gtest.h>

#include "front_bench.h"
#include "render_immediate/render_immediate.h"

namespace {

using namespace tb;
using tb::test::FrontBench;

class QuadPresetsTest : public FrontBench {};

TEST_F(QuadPresetsTest, TheFadeQuadIsTheUnitSquareInTheWordsColour) {
  WriteF32(0x820019C0, 1.0f / 255.0f);
  std::vector<double> f;
  uint32_t view = 0, world = 0;
  Double(slots::DrawQuadImmediate, [&](PPCContext& c, uint8_t* b) {
    for (unsigned i = 1; i <= 8; ++i) f.push_back(c.fpr(i).f64);
    view = StackArgument(b, c, 9);
    world = StackArgument(b, c, 10);
  });
  Call(slots::DrawViewFadeQuad, {0x80FF0000});
  const float k = 1.0f / 255.0f;
  EXPECT_EQ(f, (std::vector<double>{128.0f * k, 255.0f * k, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(view, 0x82062EB0u);
  EXPECT_EQ(world, 0x82F0CD00u);
}

TEST_F(QuadPresetsTest, OneQuadBatchesOpenTwoTrianglesAroundTheEmitter) {
  std::vector<std::string> order;
  Double(slots::ImmediateBatchBegin, [&](PPCContext& c, uint8_t*) {
    order.push_back("begin " + std::to_string(c.r5.u32));
  });
  Double(slots::EmitTexturedRect, [&](PPCContext& c, uint8_t*) {
    order.push_back("emit " + std::to_string(int(c.f8.f64)));
  });
  Double(slots::ImmediateBatchEnd, [&](PPCContext&, uint8_t*) { order.push_back("end"); });
  Call(slots::DrawImmediateQuad2D, {}, {1, 2, 3, 4});
  ctx().f8.f64 = 8;
  Call(slots::DrawImmediateQuad2D, {}, {1, 2, 3, 4});
  EXPECT_EQ(order[0], "begin 2");
  EXPECT_EQ(order[2], "end");
  EXPECT_EQ(order[4], "emit 8");
}

TEST_F(QuadPresetsTest, TheTexturedBatchSetsItsTargetFirstAndFinishClearsBoth) {
  uint32_t target_at_begin = 0;
  auto& states = Double(slots::ApplyTexturedDrawStates);
  Double(slots::ImmediateBatchBegin, [&](PPCContext&, uint8_t* b) {
    target_at_begin = Load32(b, front::kImmediateVertexTarget);
  });
  Double(slots::ImmediateBatchEnd);
  Call(slots::ImmediateBatchBeginTextured, {1, 2, 3, 2, 5, 6, 7});
  EXPECT_EQ(target_at_begin, 6u);
  EXPECT_EQ(states.last().r[3], 5u);
  EXPECT_EQ(states.last().r[5], 7u);
  WriteU32(front::kImmediateVertexCount, 4);
  Call(slots::ImmediateBatchFinish);
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 0u);
  EXPECT_EQ(ReadU32(front::kImmediateVertexTarget), 0u);
}

TEST_F(QuadPresetsTest, ABoxIsTwelveTrianglesInSixFaces) {
  constexpr uint32_t kBox = 0x82FD0000;
  const float box[6] = {1, 2, 10, 20, 100, 200};
  for (unsigned i = 0; i < 6; ++i) WriteF32(kBox + 4 + 4 * i, box[i]);
  auto& states = Double(slots::ApplyFlatColourStates);
  auto& begin = Double(slots::ImmediateBatchBegin);
  std::vector<std::array<double, 6>> faces;
  auto record = [&](PPCContext& c, uint8_t*) {
    faces.push_back({c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64});
  };
  Double(slots::EmitAxisQuad, record);
  Double(slots::EmitQuadConstantX, record);
  Double(slots::ImmediateBatchEnd);
  Call(slots::DrawBoxFaces, {kBox, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(states.last().r[4], 6u);
  EXPECT_EQ(states.last().r[5], 7u);
  EXPECT_EQ(begin.last().r[2], 12u);
  ASSERT_EQ(faces.size(), 6u);
  EXPECT_EQ(faces[2], (std::array<double, 6>{1, 10, 100, 1, 20, 200}));
  EXPECT_EQ(faces[5], (std::array<double, 6>{2, 20, 200, 2, 10, 100}));
}

TEST_F(QuadPresetsTest, TheDebugQuadMovesItsArgumentsForTheCore) {
  WriteF32(0x820019C0, 1.0f);
  std::vector<double> f;
  std::vector<uint32_t> r, stack;
  Double(slots::DrawTexturedQuadCore, [&](PPCContext& c, uint8_t* b) {
    for (unsigned i = 1; i <= 12; ++i) f.push_back(c.fpr(i).f64);
    for (unsigned i = 3; i <= 10; ++i) r.push_back(c.gpr(i).u32);
    for (unsigned p = 10; p <= 13; ++p) stack.push_back(StackArgument(b, c, p));
  });
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  WriteU32(StackArgumentSlot(sp, 9) + 4, 91);
  WriteU32(StackArgumentSlot(sp, 10) + 4, 92);
  Call(slots::DrawDebugTexturedQuad, {1, 0x01020304, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14});
  EXPECT_EQ(std::vector<double>(f.begin(), f.begin() + 8), (std::vector<double>{1, 2, 3, 4, 11, 12, 13, 14}));
  EXPECT_EQ(r[0], 1u);
  EXPECT_EQ(r[1], 0x01020304u);
  EXPECT_EQ(r[2], 3u);
  EXPECT_EQ(r[3], 91u);
  EXPECT_EQ(r[4], 5u);
  EXPECT_EQ(stack, (std::vector<uint32_t>{7, 8, 91, 92}));
}

}  // namespace
