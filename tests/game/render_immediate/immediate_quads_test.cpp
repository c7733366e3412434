/*
 * Runs the guest's immediate quad, box, solid-colour batch and full-screen pass calls on a bench,
 * then checks the vertices, device words and call order they leave behind. A draw sets device
 * states and matrices, opens a batch through ImmediateBatchBegin, writes vertices at the pointer
 * held in kImmediateDrawState and moves that pointer on. The tests read the vertices back from
 * kWriteArea and compare the log of calls as strings. Because the pointer and the log outlive a
 * call, tests that loop over cases reset both before drawing again.
 */
#include <algorithm>

#include "game/render_front/front_bench.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace {

using tb::test::FrontBench;
namespace front = tb::front;
namespace slots = tb::slots;

// Builds a log entry in the form the bench records, with the value in decimal: S("stride", 12)
// gives "stride=12".
std::string S(const char* name, uint32_t v) { return std::string(name) + "=" + std::to_string(v); }

class ImmediateQuadsTest : public FrontBench {
 protected:
  void SetUp() override {
    FrontBench::SetUp();
    WatchDevice();
  }
  // The caller's words of positions 9 and 10 (+84 and +92 from the stack
  // pointer the bench calls with).
  void SetStackMatrices(uint32_t view, uint32_t world) {
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    WriteU32(sp + 84, view);
    WriteU32(sp + 92, world);
  }
};

TEST_F(ImmediateQuadsTest, QuadPutsColourInC0AndWritesSixPositions) {
  // Bit 0 is pending beforehand, so the expected 0x8000000000000001 shows that the quad ORs bit 63
  // in and does not overwrite the mask.
  WriteU64(kDevice + 8, 0x1);
  auto& begin = Double(slots::ImmediateBatchBegin);
  WriteU32(kDevice + 0x1790, 0x5A5A5A5A);
  // The second x (5) is below the first (10), so the expected vertices also show that the corners
  // are used as given and not sorted.
  Call(slots::DrawQuadImmediate, {}, {0.25, 2.0, -1.0, 0.5, 10, 20, 5, 40});
  EXPECT_EQ(begin.count(), 1u);
  EXPECT_EQ(ReadFloats(kDevice + 0x1780, 4), (std::vector<float>{0.25f, 2.0f, -1.0f, 0.5f}));
  EXPECT_EQ(ReadU32(kDevice + 0x1790), 0x5A5A5A5Au) << "c1 is left alone";
  EXPECT_EQ(ReadU64(kDevice + 8), 0x8000000000000001ull);
  const std::vector<std::vector<float>> want = {{10, 20, 0}, {5, 20, 0}, {5, 40, 0},
                                                {10, 20, 0}, {5, 40, 0}, {10, 40, 0}};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(ReadFloats(kWriteArea + 12 * i, 3), want[i]);
  // Six vertices of three floats take 6 * 12 = 72 bytes, and the write pointer must stop right
  // after them.
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 72);
}

TEST_F(ImmediateQuadsTest, QuadReadsItsMatricesFromTheStack) {
  // A given matrix is used as it is. With no world matrix, the choice depends on the view: none
  // gives the screen pixel matrix, a given one gives kCamera.
  struct Case {
    uint32_t view, world, want_world, want_view;
  } cases[] = {{0, 0, front::kScreenPixelMatrix, tb::kConst62EB0},
               {0x63000000, 0, kCamera, 0x63000000},
               {0x63000000, 0x63000100, 0x63000100, 0x63000000}};
  for (const auto& c : cases) {
    log.clear();
    // The previous case moved the pointer on by 72 bytes, so each case starts again at the write
    // area.
    WriteU32(tb::kImmediateDrawState, kWriteArea);
    SetStackMatrices(c.view, c.world);
    // Garbage in the registers of positions 9 and 10 must not be read.
    Call(slots::DrawQuadImmediate, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 0, 0, 1, 1});
    const std::vector<std::string> want = {
        S("stride", 12), S("cull", 0),  S("src", 6),    S("dest", 7),  S("blend", 1),
        S("atest", 0),   S("zwrite", 0), S("vs#", 0),    S("ps#", 1),   S("world", c.want_world),
        S("view", c.want_view), S("proj", tb::kConst62EB0), "begin=4,2", "end"};
    // Comparing the whole log fixes the order as well as the values: states, shaders and matrices
    // all come before the batch opens.
    EXPECT_EQ(log, want);
  }
}

TEST_F(ImmediateQuadsTest, BoxHandsItsMatricesToTheQuadInTheStackSlots) {
  struct Case {
    uint32_t view, world, want_world, want_view;
  } cases[] = {{0, 0, front::kScreenPixelMatrix, tb::kConst62EB0},
               {0x63000000, 0x63000100, 0x63000100, 0x63000000}};
  for (const auto& c : cases) {
    log.clear();
    WriteU32(tb::kImmediateDrawState, kWriteArea);
    // Stale words wherever the box's frame may put its outgoing slots.
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    // A slot the box left unfilled would reach the quad as 0x5A5A5A5A and appear in the log as
    // matrix 1515870810.
    for (uint32_t a = sp - 0x400; a < sp + 0x100; a += 4) WriteU32(a, 0x5A5A5A5A);
    // The colour and four floats take the first five argument positions, so view and world arrive
    // in r8 and r9, while the quad expects them on the stack.
    Call(slots::DrawBox, {0xFF000000, 0, 0, 0, 0, c.view, c.world}, {0, 0, 1, 1});
    EXPECT_NE(std::find(log.begin(), log.end(), S("world", c.want_world)), log.end()) << c.view;
    EXPECT_NE(std::find(log.begin(), log.end(), S("view", c.want_view)), log.end()) << c.view;
  }
}

TEST_F(ImmediateQuadsTest, SolidColourBatchTakesMatricesInR8AndR9) {
  Call(slots::ImmediateBatchBeginSolidColour, {5, 0, 0, 0, 0, 0x63000000, 0x63000100},
       {1, 0.5, 0.25, 0.125});
  EXPECT_EQ(ReadFloats(kDevice + 0x1780, 4), (std::vector<float>{1, 0.5f, 0.25f, 0.125f}));
  // The last four entries are enough here: the matrices are set right before the batch opens with
  // the count 5 from the first argument.
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{S("world", 0x63000100), S("view", 0x63000000),
                                      S("proj", tb::kConst62EB0), "begin=4,5"}));
  log.clear();
  Call(slots::SubmitOverlayBatch);
  EXPECT_EQ(log, (std::vector<std::string>{"end"}));
}

TEST_F(ImmediateQuadsTest, FullScreenPassDrawsTheUnitSquareClamped) {
  // Both sampler words start at zero, so the exact comparison below shows that no bits beyond the
  // two address fields were set.
  WriteU32(kDevice + 0x480, 0);
  WriteU32(kDevice + 0x48C, 0);
  Call(slots::DrawFullScreenPass, {0x66000000, 4});
  EXPECT_EQ((ReadU32(kDevice + 0x48C) >> 23) & 3, 0u);
  EXPECT_EQ(ReadU32(kDevice + 0x480), (2u << 10) | (2u << 13));
  const std::vector<std::string> want = {
      S("mag", 4),  S("min", 4),    S("cull", 0),  S("src", 6),     S("dest", 7),
      S("blend", 1), S("atest", 0), S("zwrite", 0), S("vs#", 2),     S("ps", 0x66000000),
      S("world", front::kScreenUnitMatrix), S("view", tb::kConst62EB0),
      S("proj", tb::kConst62EB0), S("stride", 20), "begin=4,2", "end"};
  EXPECT_EQ(log, want);
  const std::vector<std::vector<float>> corners = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  for (unsigned i = 0; i < 6; ++i) {
    const uint32_t p = kWriteArea + 20 * i;
    const float x = corners[i][0], y = corners[i][1];
    // The unit-square position serves as the texture coordinate too, giving x, y, 0, u, v in 20
    // bytes; the third vertex is 1, 1, 0, 1, 1.
    EXPECT_EQ(ReadFloats(p, 5), (std::vector<float>{x, y, 0, x, y}));
  }
  EXPECT_EQ(ReadU32(tb::kImmediateDrawState), kWriteArea + 120);
}

// A refused batch (write pointer 0) writes no vertex anywhere and leaves the
// pointer at 0.
TEST_F(ImmediateQuadsTest, RefusedBatchWritesNoVertex) {
  Double(slots::ImmediateBatchBegin, [](tb::PPCContext&, uint8_t* b) { rex::Store32(b, tb::kImmediateDrawState, 0); });
  for (const bool full_screen : {false, true}) {
    // A draw that ignored the zero pointer would write from guest address 0. The range covers six
    // 20-byte vertices, which also takes in the quad's 72 bytes.
    for (uint32_t a = 0; a < 6 * 20; a += 4) WriteU32(a, 0x5A5A5A5A);
    if (full_screen)
      Call(slots::DrawFullScreenPass, {0x66000000, 4});
    else
      Call(slots::DrawQuadImmediate, {}, {1, 1, 1, 1, 10, 20, 5, 40});
    for (uint32_t a = 0; a < 6 * 20; a += 4) ASSERT_EQ(ReadU32(a), 0x5A5A5A5Au) << full_screen << " " << a;
    EXPECT_EQ(ReadU32(tb::kImmediateDrawState), 0u) << full_screen;
  }
}

}  // namespace
