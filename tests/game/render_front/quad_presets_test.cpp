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
  // Stands in for the core so that its arguments can be read: eight floats from registers, then
  // the view and world words from stack positions nine and ten.
  Double(slots::DrawQuadImmediate, [&](PPCContext& c, uint8_t* b) {
    for (unsigned i = 1; i <= 8; ++i) f.push_back(c.fpr(i).f64);
    view = StackArgument(b, c, 9);
    world = StackArgument(b, c, 10);
  });
  Call(slots::DrawViewFadeQuad, {0x80FF0000});
  const float k = 1.0f / 255.0f;
  // The word is ARGB and the floats keep that order: 0x80 gives 128/255 for alpha and 0xFF gives
  // 255/255 for red. The last four values are the corners (0, 0) and (1, 1).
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
  // The call below passes four floats, so f8 keeps this value, and the emitter must receive it
  // unchanged through the routine.
  ctx().f8.f64 = 8;
  Call(slots::DrawImmediateQuad2D, {}, {1, 2, 3, 4});
  // Each call adds three entries, so index 4 is the emit of the second call.
  EXPECT_EQ(order[0], "begin 2");
  EXPECT_EQ(order[2], "end");
  EXPECT_EQ(order[4], "emit 8");
}

// The shape's batch keeps the emitter's twelve float arguments across its
// begin, which may use those registers, and opens two triangles of the
// immediate state around the one emit.
TEST_F(QuadPresetsTest, TheShapesBatchKeepsItsTwelveArgumentsAcrossTheBegin) {
  std::vector<std::string> order;
  Double(slots::ImmediateBatchBegin, [&](PPCContext& c, uint8_t*) {
    order.push_back("begin " + std::to_string(c.r3.u32) + " " + std::to_string(c.r4.u32) + " " +
                    std::to_string(c.r5.u32));
    // Overwrites f1 to f13, so an argument can reach the emitter only if it was saved before the
    // begin and reloaded after it.
    for (unsigned i = 1; i <= 13; ++i) c.fpr(i).f64 = -1;
  });
  std::vector<double> emitted;
  Double(slots::EmitColouredTexturedRect, [&](PPCContext& c, uint8_t*) {
    order.push_back("emit");
    for (unsigned i = 1; i <= 13; ++i) emitted.push_back(c.fpr(i).f64);
  });
  Double(slots::ImmediateBatchEnd, [&](PPCContext&, uint8_t*) { order.push_back("end"); });
  // Sets f1 to f13 to 11 to 23 directly in the context. The call passes no floats of its own and
  // so leaves them in place.
  for (unsigned i = 1; i <= 13; ++i) ctx().fpr(i).f64 = 10.0 + i;
  Call(slots::DrawImmediateShape, {});
  EXPECT_EQ(order, (std::vector<std::string>{"begin " + std::to_string(tb::kImmediateDrawState) + " 4 2", "emit",
                                             "end"}));
  EXPECT_EQ(emitted, (std::vector<double>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1}))
      << "the twelve come back; the thirteenth is the begin's";
}

TEST_F(QuadPresetsTest, TheTexturedBatchSetsItsTargetFirstAndFinishClearsBoth) {
  uint32_t target_at_begin = 0;
  auto& states = Double(slots::ApplyTexturedDrawStates);
  Double(slots::ImmediateBatchBegin, [&](PPCContext&, uint8_t* b) {
    // Read while the begin runs, which proves the target was stored before the batch opened and
    // not after.
    target_at_begin = Load32(b, front::kImmediateVertexTarget);
  });
  Double(slots::ImmediateBatchEnd);
  Call(slots::ImmediateBatchBeginTextured, {1, 2, 3, 2, 5, 6, 7});
  // Two triangles need 6 vertices.
  EXPECT_EQ(target_at_begin, 6u);
  // The fifth and seventh arguments arrive one place earlier, in fourth and sixth position,
  // because the triangle count between them is not passed on.
  EXPECT_EQ(states.last().r[3], 5u);
  EXPECT_EQ(states.last().r[5], 7u);
  // Four vertices are short of the target of 6, and finishing still clears both words.
  WriteU32(front::kImmediateVertexCount, 4);
  Call(slots::ImmediateBatchFinish);
  EXPECT_EQ(ReadU32(front::kImmediateVertexCount), 0u);
  EXPECT_EQ(ReadU32(front::kImmediateVertexTarget), 0u);
}

TEST_F(QuadPresetsTest, ABoxIsTwelveTrianglesInSixFaces) {
  constexpr uint32_t kBox = 0x82FD0000;
  const float box[6] = {1, 2, 10, 20, 100, 200};
  // The bounds start at +4 of the box and come in pairs: x from 1 to 2, y from 10 to 20, z from
  // 100 to 200.
  for (unsigned i = 0; i < 6; ++i) WriteF32(kBox + 4 + 4 * i, box[i]);
  auto& states = Double(slots::ApplyFlatColourStates);
  auto& begin = Double(slots::ImmediateBatchBegin);
  std::vector<std::array<double, 6>> faces;
  // One recorder serves both face emitters, so faces holds their calls in drawing order.
  auto record = [&](PPCContext& c, uint8_t*) {
    faces.push_back({c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64, c.f5.f64, c.f6.f64});
  };
  Double(slots::EmitAxisQuad, record);
  Double(slots::EmitQuadConstantX, record);
  Double(slots::ImmediateBatchEnd);
  Call(slots::DrawBoxFaces, {kBox, 2, 3, 4, 5, 6, 7});
  // The box itself is not handed on, so the state arguments move down by one: 6 and 7 are the box
  // routine's sixth and seventh.
  EXPECT_EQ(states.last().r[4], 6u);
  EXPECT_EQ(states.last().r[5], 7u);
  EXPECT_EQ(begin.last().r[2], 12u);
  ASSERT_EQ(faces.size(), 6u);
  EXPECT_EQ(faces[2], (std::array<double, 6>{1, 10, 100, 1, 20, 200}));
  // The face at x = 2 gets its corners in the opposite order to the one at x = 1, from (20, 200)
  // down to (10, 100) in y and z.
  EXPECT_EQ(faces[5], (std::array<double, 6>{2, 20, 200, 2, 10, 100}));
}

// The debug quad and the core together: the debug quad's view, world, filter
// and address mode are the words the core hands to the texture set-up, not
// whatever its stack held.
TEST_F(QuadPresetsTest, TheDebugQuadDrawsThroughTheCoreWithItsFourWords) {
  constexpr uint32_t kTexture = 0x83320000;
  WriteF32(0x820019C0, 1.0f / 255.0f);
  std::vector<uint32_t> words;
  Double(slots::ApplyTextureAndShaders, [&](PPCContext& c, uint8_t*) {
    for (unsigned r = 3; r <= 7; ++r) words.push_back(c.gpr(r).u32);
  });
  Double(slots::ImmediateBatchBegin);
  Double(slots::ImmediateBatchEnd);
  // The stack pointer the call starts from, needed to place stack arguments where the routine will
  // look for them.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // Stale words wherever a callee could look for its stack positions.
  for (uint32_t a = sp - 0x400; a < StackArgumentSlot(sp, 9); a += 4) WriteU32(a, 0xDEADBEEF);
  // A 32-bit argument sits in the second half of its stack slot, hence the + 4. The filter is 1
  // and the address mode 2, distinct so that a swap would show.
  WriteU32(StackArgumentSlot(sp, 9) + 4, 1);
  WriteU32(StackArgumentSlot(sp, 10) + 4, 2);
  ASSERT_FALSE(Call(slots::DrawDebugTexturedQuad, {kTexture, 0xFF0000FF, 0, 0, 0, 0, 0x1000, 0x2000},
                    {10, 20, 30, 40, 0.25, 0.5, 0.75, 1.0})
                   .stopped);
  EXPECT_EQ(words, (std::vector<uint32_t>{kTexture, 0x1000, 0x2000, 1, 2}));
  // Red and alpha full; the first corner (x0, y0) at (uA, vA), the third
  // (x1, y1) at (uB, vB).
  const auto& first = View<ColourTexVertex>(base(), kWriteArea);
  const auto& third = View<ColourTexVertex>(base(), kWriteArea + 2 * sizeof(ColourTexVertex));
  // The colour 0xFF0000FF is passed as RGBA and stored as ARGB, so the alpha byte moves from the
  // bottom to the top.
  EXPECT_EQ(first.colour, 0xFFFF0000u);
  EXPECT_EQ((std::array<float, 4>{first.x, first.y, first.u, first.v}), (std::array<float, 4>{10, 20, 0.25f, 0.5f}));
  EXPECT_EQ((std::array<float, 4>{third.x, third.y, third.u, third.v}), (std::array<float, 4>{30, 40, 0.75f, 1.0f}));
}

}  // namespace
