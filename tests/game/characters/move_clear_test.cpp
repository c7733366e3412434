/*
 * Runs CorridorDetourTest and OrientSegmentEnds against scripted doubles, checking which line and
 * disc tests a move makes and which edge it reports when blocked. A test fills the line answers,
 * hits_ and circle_answer_, calls Move, then reads the recorded calls and the two edge vectors in
 * guest memory. The doubles consume their scripts in call order, so the order of entries is part
 * of each expectation.
 */
#include <optional>

#include "game/characters/character_bench.h"
#include "rex/thread.h"

namespace {

using namespace tb;
using namespace tb::test;

using Vec = std::vector<float>;
constexpr uint32_t kStart = 0x30006000, kEnd = 0x30006010, kEdgeA = 0x30006020, kEdgeB = 0x30006030;
constexpr uint32_t kStartTriangle = 0x500;

struct Edge {
  Vec a, b;
};

// A move from (0, 0) to (0, 10): u = (0, 0, 1), side direction +x. Radius 1,
// near factor 0.5 and far factor 2 give side offsets 0.5 at the start and 2
// at the end; the extension is -1.
class MoveClearTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    WriteVec(kStart, 0, 7, 0);
    WriteVec(kEnd, 0, 3, 10);
    // -9 is a sentinel: no expected edge contains it, so a test can tell an unwritten output from
    // one set to zeros.
    for (uint32_t a : {kEdgeA, kEdgeB}) WriteVec(a, -9, -9, -9);
    clear_ = &Double(slots::ClearCollisionResult);
    // Each call consumes one entry. A nullopt or an empty queue answers 0 and leaves both output
    // vectors unwritten.
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      if (hits_.empty() || !hits_.front()) {
        if (!hits_.empty()) hits_.erase(hits_.begin());
        c.r3.u64 = 0;
        return;
      }
      const Edge e = *hits_.front();
      hits_.erase(hits_.begin());
      // r3 and r4 hold the output addresses here, so both points must be stored before r3 is
      // overwritten with the answer.
      for (unsigned k = 0; k < 3; ++k) StoreF32(b, c.r3.u32 + 4 * k, e.a[k]), StoreF32(b, c.r4.u32 + 4 * k, e.b[k]);
      c.r3.u64 = 1;
    });
    circle_ = &Double(slots::CollisionDiscTest, [this](PPCContext& c, uint8_t* b) {
      // r3 points at the triangle word on entry and carries the result on return, so the word is
      // read first.
      circle_word_ = Load32(b, c.r3.u32);
      c.r3.s64 = circle_answer_;
    });
  }
  // The mask travels in the stack slot of argument position 9.
  uint32_t Move(uint32_t mask = 16) {
    const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
    rex::Store64(base(), StackArgumentSlot(sp, 9), mask);
    return Call(slots::CorridorDetourTest, {kChr, kStart, kStartTriangle, kEnd, kEdgeA, kEdgeB}, {-1.0, 1.0}).u32();
  }

  CallRecorder* clear_ = nullptr;
  CallRecorder* circle_ = nullptr;
  std::vector<std::optional<Edge>> hits_;
  int32_t circle_answer_ = -1;
  uint32_t circle_word_ = 0;
};

TEST_F(MoveClearTest, LinesOfTheBandInOrder) {
  EXPECT_EQ(Move(), 1u);
  ASSERT_EQ(lines_.size(), 5u);
  // Rows are start x, start z, end x, end z. Radius 1 gives offsets 1 * 0.5 = 0.5 and 1 * 2 = 2,
  // and the extension shortens the side lines to 10 - 1 = 9. The centre line still runs the full
  // 10.
  const Vec expected[] = {{0, 0, 0.5f, 0}, {0.5f, 0, 2, 9}, {0, 0, -0.5f, 0}, {-0.5f, 0, -2, 9}, {0, 0, 0, 10}};
  // Tests 1, 3 and 5 start from the start triangle, 2 and 4 from the word of the test before.
  const uint32_t words[] = {kStartTriangle, kTriangle + 0x100, kStartTriangle, kTriangle + 0x300, kStartTriangle};
  for (size_t i = 0; i < 5; ++i) {
    const LineCall& l = lines_[i];
    EXPECT_EQ((Vec{l.sx, l.sz, l.ex, l.ez}), expected[i]) << i;
    EXPECT_EQ(l.word_in, words[i]) << i;
    EXPECT_EQ((Vec{l.low, l.high, l.f3, l.f4}), (Vec{2.5f, 1.5f, 0, 1})) << i;
    EXPECT_EQ(l.mask, 16u);
  }
  ASSERT_EQ(circle_->count(), 1u);
  EXPECT_EQ(circle_word_, kTriangle + 0x500);
  const RecordedCall& c = circle_->last();
  // The disc sits at the unshortened end (0, 10) with radius 1.
  EXPECT_EQ((std::vector<double>{c.f[0], c.f[1], c.f[2], c.f[3]}), (std::vector<double>{0, 10, 1, 2.5}));
  EXPECT_EQ(c.r[6], 16u);
  EXPECT_EQ(clear_->count(), 1u);
  // Collision is switched off once before the tests and back on once after them.
  EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(ReadVec(kEdgeA), (Vec{-9, -9, -9}));  // untouched when clear
}

TEST_F(MoveClearTest, BlockedOutcomesAndTheirEdges) {
  struct Case {
    const char* what;
    // Answers in test order, 0 for blocked. A blocked first line skips that side's second, and the
    // centre line runs only when both sides pass: {1, 0, 0} ends after three tests.
    std::vector<uint32_t> lines;
    std::vector<std::optional<Edge>> hits;
    // -1 means the disc touches nothing; 0 counts as blocked.
    int32_t circle;
    size_t lines_run;
    Edge out;
  };
  // With both blocked, the larger first x (7 over 5) and the smaller second x (3 under 6) survive,
  // so the result mixes ends of two edges.
  const Edge e51{{5, 0, 1}, {3, 0, 2}}, e73{{7, 0, 3}, {6, 0, 4}};
  const Case cases[] = {
      // Each side's edge comes back with its second end on the positive
      // side; with both blocked, the widest pair of ends.
      {"side 1 start line blocked, side 2 still runs", {0, 1, 1}, {e51}, -1, 3, {{5, 0, 1}, {3, 0, 2}}},
      {"only side 2 blocked", {1, 1, 1, 0}, {Edge{{1, 0, 1}, {4, 0, 2}}}, -1, 4, {{4, 0, 2}, {1, 0, 1}}},
      {"both sides blocked", {1, 0, 0}, {e51, e73}, -1, 3, {{7, 0, 3}, {3, 0, 2}}},
      {"only the centre blocked", {1, 1, 1, 1, 0}, {Edge{{1, 0, 5}, {2, 0, 5}}}, -1, 5, {{2, 0, 5}, {1, 0, 5}}},
      {"something within the width at the end", {1, 1, 1, 1, 1}, {Edge{{1, 0, 5}, {0, 0, 5}}}, 0, 5,
       {{1, 0, 5}, {0, 0, 5}}},
      {"blocked with no recorded hit", {0, 1, 1}, {std::nullopt}, -1, 3, {{0, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    lines_.clear();
    collidable_log_.clear();
    answers_.clear();
    for (uint32_t a : c.lines) answers_.push_back({a, kTriangle});
    hits_ = c.hits;
    circle_answer_ = c.circle;
    for (uint32_t a : {kEdgeA, kEdgeB}) WriteVec(a, -9, -9, -9);
    EXPECT_EQ(Move(), 0u) << c.what;
    EXPECT_EQ(lines_.size(), c.lines_run) << c.what;
    EXPECT_EQ(ReadVec(kEdgeA), c.out.a) << c.what;
    EXPECT_EQ(ReadVec(kEdgeB), c.out.b) << c.what;
    // A blocked move must restore collision too, however early it stops.
    EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1})) << c.what;
    EXPECT_TRUE(hits_.empty()) << c.what;
    EXPECT_TRUE(Collidable());
  }
}

TEST_F(MoveClearTest, ZeroLengthMoveIsClearWithoutTests) {
  // Only the height differs from the start (50 against 7), so length is measured in x and z alone.
  WriteVec(kEnd, 0, 50, 0);
  EXPECT_EQ(Move(), 1u);
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(clear_->count(), 0u);
  EXPECT_TRUE(collidable_log_.empty());
}

TEST_F(CharacterBench, OrderEdgeBySideLeavesTheSecondPointOnThePositiveSide) {
  constexpr uint32_t kA = 0x30007000, kB = 0x30007010, kD = 0x30007020;
  struct Case {
    float bx;
    bool swapped;
  };
  // d = (0, 0, 1): the side value of (a, b) is a.x - b.x.
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, true}}) {
    WriteVec(kA, 0, 1, 2);
    WriteVec(kB, c.bx, 3, 4);
    WriteVec(kD, 0, 0, 1);
    Call(slots::OrientSegmentEnds, {kA, kB, kD});
    EXPECT_EQ(ReadVec(c.swapped ? kB : kA), (Vec{0, 1, 2})) << c.bx;
    EXPECT_EQ(ReadVec(c.swapped ? kA : kB), (Vec{c.bx, 3, 4})) << c.bx;
  }
}

}  // namespace
