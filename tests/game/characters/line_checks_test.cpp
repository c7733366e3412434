/*
 * Checks which collision lines a character's clearance tests run, and what they make of the
 * answers. Tests queue results in answers_, call the function, and compare lines_ and
 * collidable_log_ with what is expected. The corridor check runs up to four lines from the
 * character, and the side-step test works out a target and hands it to that same check. The check
 * to a point runs a single line and also looks at the triangle it ends on. In both checks the
 * character is taken out of collision before the first line and put back after the last, whatever
 * the answer.
 */
#include <cmath>

#include "character_models/character_models.h"
#include "game/characters/character_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// Direction (0, 0, 1), radius 1, far factor 2: w = 2, ox = 2, oz = 0.
class LineCheckTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    // The lines start at x 10, z 20, so this point is 10 ahead along the direction. The long lines
    // run past it by w, to z = 30 + 2 = 32.
    WriteVec(kPoint, 10, 0, 30);
    WriteVec(kDir, 0, 0, 1);
  }
  uint32_t Check() { return Call(slots::CharacterLineCheck, {kPos, kPoint, kDir}).u32(); }
};

TEST_F(LineCheckTest, CorridorLinesInOrderWithChainedTriangles) {
  EXPECT_EQ(Check(), 1u);
  ASSERT_EQ(lines_.size(), 4u);
  struct Line {
    float sx, sz, ex, ez;
    uint32_t word_in;
  };
  // The double leaves kTriangle + 0x100 * n after its n-th line.
  const Line expected[] = {{10, 20, 12, 20, kTriangle},
                           {12, 20, 12, 32, kTriangle + 0x100},
                           {10, 20, 8, 20, kTriangle},
                           {8, 20, 8, 32, kTriangle + 0x300}};
  // On each side a short step sideways comes first, and the long line continues from the triangle
  // that step reached. The second side starts from the character's own triangle again, not from
  // the end of line two.
  for (size_t i = 0; i < 4; ++i) {
    const LineCall& l = lines_[i];
    EXPECT_EQ((std::vector<float>{l.sx, l.sz, l.ex, l.ez}),
              (std::vector<float>{expected[i].sx, expected[i].sz, expected[i].ex, expected[i].ez}))
        << i;
    EXPECT_EQ(l.word_in, expected[i].word_in) << i;
    EXPECT_EQ(l.mask, kCorridorKindMask);
    EXPECT_EQ((std::vector<float>{l.low, l.high, l.f3, l.f4}), (std::vector<float>{2.5f, 1.5f, 0, 1}));
  }
  // Collision is switched off once and on once for the whole corridor, not around each line.
  EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(Collidable());
}

TEST_F(LineCheckTest, StopsAtTheFirstBlockedLineAndRestoresCollision) {
  for (size_t blocked = 0; blocked < 4; ++blocked) {
    lines_.clear();
    collidable_log_.clear();
    // Queues as many clear answers as there are lines before the blocked one. Each call uses up
    // exactly what was queued, so nothing leaks into the next pass.
    for (size_t i = 0; i < blocked; ++i) answers_.push_back({1, kTriangle});
    answers_.push_back({0, kTriangle});
    EXPECT_EQ(Check(), 0u) << blocked;
    EXPECT_EQ(lines_.size(), blocked + 1);
    EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1})) << blocked;
    EXPECT_TRUE(Collidable());
  }
}

TEST_F(CharacterBench, LineToPointMustEndOnTheExpectedTriangle) {
  WriteVec(kPoint, 15, 0, 25);
  struct Case {
    LineAnswer answer;
    uint32_t expected_triangle;
    uint32_t result;
  };
  // The line must be clear and must also end on the expected triangle. The second case is clear
  // but ends on 0x41, and the third ends on the right triangle but is blocked.
  for (const Case& c : {Case{{1, 0x40}, 0x40, 1}, Case{{1, 0x41}, 0x40, 0}, Case{{0, 0x40}, 0x40, 0}}) {
    lines_.clear();
    collidable_log_.clear();
    answers_.push_back(c.answer);
    EXPECT_EQ(Call(slots::CharacterLineCheckToPoint, {kChr, kPoint, c.expected_triangle}).u32(), c.result);
    ASSERT_EQ(lines_.size(), 1u);
    const LineCall& l = lines_[0];
    EXPECT_EQ((std::vector<float>{l.sx, l.sz, l.ex, l.ez, l.low, l.high}),
              (std::vector<float>{10, 20, 15, 25, 2.5f, 2.5f}));
    EXPECT_EQ(l.word_in, kTriangle);
    EXPECT_EQ(l.mask, kSightKindMask);
    EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1}));
  }
  EXPECT_EQ(ReadU32(kPos + 24), kTriangle);  // the position's own word is not touched
}

TEST_F(CharacterBench, SideStepRunsTheCorridorAtTheCharactersHeight) {
  Double(slots::CharacterSideStepDirection, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r5.u32, 0.0f), StoreF32(b, c.r5.u32 + 4, 0.0f), StoreF32(b, c.r5.u32 + 8, 1.0f);
    c.r3.u64 = 1;
  });
  auto& check = Double(slots::CharacterLineCheck, [](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(LoadF32(b, c.r4.u32 + 4), 2.0f);  // the character's own y
    // The target is the character's z plus direction times distance: 20 + 1 x 3 = 23.
    EXPECT_EQ(LoadF32(b, c.r4.u32 + 8), 23.0f);
    EXPECT_EQ(LoadF32(b, c.r4.u32), 10.0f);
    c.r3.u64 = 0;
  });
  EXPECT_EQ(Call(slots::CharacterSideStepClear, {kChr, 1}, {3.0}).u32(), 0u);
  ASSERT_EQ(check.count(), 1u);
  EXPECT_EQ(check.last().r[0], kPos);
  // Only the corridor check gets its real code back; the direction double stays in place, so the
  // target is the same as before.
  rex::ClearDouble(slots::CharacterLineCheck);
  // With the real corridor behind it, its target and direction reach the lines.
  EXPECT_EQ(Call(slots::CharacterSideStepClear, {kChr, 1}, {3.0}).u32(), 1u);
  ASSERT_EQ(lines_.size(), 4u);
  // The second line ends one width to the side and one width past the target: x = 10 + 2, z = 23 +
  // 2.
  EXPECT_EQ((std::vector<float>{lines_[1].ex, lines_[1].ez}), (std::vector<float>{12, 25}));
}

TEST_F(CharacterBench, SideVectorsAreOppositeAcrossTheFacing) {
  const float angle = 0.5f;
  auto& root = Double(slots::ModelRootStateValue, [angle](PPCContext& c, uint8_t*) { c.f1.f64 = angle; });
  Call(slots::CharacterSideVector, {kChr, 1, kOut});
  Call(slots::CharacterSideVector, {kChr, 0, kOut2});
  EXPECT_EQ(root.last().r[0], kModel);
  // For an angle of 0.5 this is about (0.878, 0, -0.479), at right angles to (sin, 0, cos). A
  // second argument of 0 gives the same vector with both signs turned.
  EXPECT_EQ(ReadVec(kOut), (std::vector<float>{std::cos(angle), 0, -std::sin(angle)}));
  EXPECT_EQ(ReadVec(kOut2), (std::vector<float>{-std::cos(angle), 0, std::sin(angle)}));
}

}  // namespace
