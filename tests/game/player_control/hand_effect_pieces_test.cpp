/*
 * Tests small model pieces that are thrown off a held item, from their start in a pool slot
 * through falling and landing to drawing. HandEffectDraw fills a free slot, HandEffectPieceStep
 * moves it and frees it on landing, and HandEffectPieceDraw builds its matrices and submits the
 * model. The three share a 104-byte slot layout whose word at +100 holds the model and doubles as
 * the in-use mark. Random draws are scripted and the game's constants are written by the fixture,
 * so positions and velocities can be checked exactly.
 */
#include <cstring>
#include <deque>
#include <vector>

#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "player_control/hand_effects.h"
#include "player_control/hand_effect_pieces.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"

namespace tb::test {
namespace {

constexpr uint32_t kPiecesPlayer = 0x40D60000;
constexpr uint32_t kPiecesHeader = 0x40D70000;
constexpr uint32_t kPiecesMats = 0x40D72000;
constexpr uint32_t kPiecesCamera = 0x40D73000;
constexpr uint32_t kPieceModel = 0x40D74000;
constexpr uint32_t kPiecesPool = 0x82F1E8C8;
constexpr uint32_t kLandSoundWord = 0x82F1E8C0;
// The frame step exists twice, as an integer and as a float, and the stepping code reads both, so
// a test can set them apart.
constexpr uint32_t kStepInt = 0x82F1E710;
constexpr uint32_t kStepFloat = 0x82F1E720;
constexpr uint32_t kHand0 = kPiecesPlayer + 2336;

// Slot layout as the tests use it: landing height at +0, position at +4, velocity at +16, 3x3
// orientation at +28, 3x3 spin at +64 and model at +100.
uint32_t Piece(uint32_t i) { return kPiecesPool + 104 * i; }

class HandEffectPiecesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kPiecesPlayer).Slot(0).Current();
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
    WriteF32(0x82003744, 0.5f);  // gravity
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x82003760, 2.0f);  // piece scale
  }
  void Frame(int32_t ticks) {
    WriteU32(kStepInt, uint32_t(ticks));
    WriteF32(kStepFloat, float(ticks));
  }
  void Matrix3(uint32_t at, float a, float b, float c) {
    const float m[9] = {a, 0, 0, 0, b, 0, 0, 0, c};
    for (uint32_t i = 0; i < 9; ++i) WriteF32(at + 4 * i, m[i]);
  }
  // The translation goes in the last row, bytes 48 to 56, because the matrices here transform row
  // vectors.
  void Identity4(uint32_t at, float tx, float ty, float tz) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(at + 48, tx);
    WriteF32(at + 52, ty);
    WriteF32(at + 56, tz);
  }
  // RandomInt answers from a script, 0 once it runs out.
  CallRecorder& ScriptRandom(std::deque<uint32_t> values) {
    script_ = std::move(values);
    // The double reads the member rather than the parameter, because it runs long after this
    // function has returned.
    return Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = NextScriptedDraw(script_);
    });
  }
  std::deque<uint32_t> script_;
};

TEST_F(HandEffectPiecesTest, StepFallsMovesAndSpinsOncePerTick) {
  // Two ticks show that the spin is applied per tick; zero ticks show that nothing moves.
  for (int32_t ticks : {2, 0}) {
    const uint32_t p = Piece(3);
    WriteU32(p + 100, kPieceModel);
    WriteF32(p + 0, 0.0f);
    WriteF32(p + 4, 1.0f);
    WriteF32(p + 8, 10.0f);
    WriteF32(p + 12, 3.0f);
    WriteF32(p + 16, 0.5f);
    WriteF32(p + 20, 1.0f);
    WriteF32(p + 24, -1.0f);
    Matrix3(p + 28, 1, 1, 1);
    Matrix3(p + 64, 2, 1, 3);
    Frame(ticks);
    Call(slots::HandEffectPieceStep, {p});
    const float dt = float(ticks);
    EXPECT_EQ(ReadF32(p + 20), 1.0f - 0.5f * dt) << ticks;
    // Height uses the mean of the old and new fall speeds: with 2 ticks the speed goes from 1 to
    // 0, so y becomes 10 + (1 + 0) x 2 x 0.5 = 11.
    EXPECT_EQ(ReadF32(p + 8), 10.0f + (2.0f - 0.5f * dt) * dt * 0.5f) << ticks;
    EXPECT_EQ(ReadF32(p + 4), 1.0f + 0.5f * dt);
    EXPECT_EQ(ReadF32(p + 12), 3.0f - dt);
    // The spin matrix is multiplied in once per tick, so its diagonal 2 and 3 become 4 and 9 after
    // two ticks.
    EXPECT_EQ(ReadF32(p + 28), ticks == 2 ? 4.0f : 1.0f);
    EXPECT_EQ(ReadF32(p + 60), ticks == 2 ? 9.0f : 1.0f);
    EXPECT_EQ(ReadU32(p + 100), kPieceModel);
  }
}

TEST_F(HandEffectPiecesTest, LandingFreesThePieceAndPlaysOneSoundAtMost) {
  // Writing the handle through the third argument matters: without it the second piece would find
  // the word still zero and play another sound.
  CallRecorder& sound = Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r5.u32, 0x40D7F000);  // the handle word takes the slot
  });
  WriteU32(0x83064DE8, 0x40D7E000);
  struct Case {
    int32_t ticks;
    int32_t hand1_state;
    size_t sounds;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{0, 0, 0}, Case{1, 2, 0}}) {
    sound.calls.clear();
    // The handle left by the previous case would silence this one.
    WriteU32(kLandSoundWord, 0);
    WriteU32(kHand0 + 936 + 44, uint32_t(c.hand1_state));
    Frame(c.ticks);
    WriteF32(kStepFloat, 1.0f);  // the piece still falls; only the integer step stops the sound
    // Two pieces land in one frame: the second finds the handle word set.
    for (uint32_t i : {0u, 1u}) {
      WriteU32(Piece(i) + 100, kPieceModel);
      // In one tick the speed goes from -2 to -2.5, so y drops from 5.5 to 5.5 - 2.25 = 3.25,
      // below the landing height of 5.
      WriteF32(Piece(i) + 0, 5.0f);
      WriteF32(Piece(i) + 8, 5.5f);
      WriteF32(Piece(i) + 20, -2.0f);
      Call(slots::HandEffectPieceStep, {Piece(i)});
      // The slot is freed in all three cases, whether or not a sound was allowed.
      EXPECT_EQ(ReadU32(Piece(i) + 100), 0u) << c.ticks << " " << c.hand1_state;
    }
    ASSERT_EQ(sound.count(), c.sounds) << c.ticks << " " << c.hand1_state;
    if (c.sounds == 1) {
      EXPECT_EQ(sound.last().r[1], 122u);
      EXPECT_EQ(sound.last().r[2], kLandSoundWord);
      EXPECT_EQ(sound.last().r[3], 0x40D7E000u);
      EXPECT_EQ(sound.last().r[5], 6919u);
    }
  }
}

TEST_F(HandEffectPiecesTest, DrawPlacesThePieceInViewAndSkipsItOutsideTheCube) {
  // Two parts need two 64-byte matrices, hence the 128 bytes expected from the pool.
  WriteU16(kPiecesHeader + 14, 2);
  CallRecorder& alloc = DoubleReturning(slots::CurrentPoolAlloc, kPiecesMats);
  CallRecorder& prepare = Double(slots::ModelPrepareStates);
  CallRecorder& init = Double(slots::ModelRecordInit);
  CallRecorder& draw = Double(slots::DrawModel, [](PPCContext& c, uint8_t* b) {
    // Checked inside the double, while the model record is certain to be still filled in.
    EXPECT_EQ(rex::Load32(b, c.r3.u32 + 12), kPiecesMats);  // the record carries the part matrices
  });
  Identity4(kPiecesCamera, 0, 0, 10);
  WriteU32(kPiecesPlayer + 4484, kPiecesCamera);
  const uint32_t p = Piece(2);
  WriteU32(p + 100, kPiecesHeader);
  Matrix3(p + 28, 1, 1, 1);
  WriteF32(p + 4, 1.0f);
  WriteF32(p + 8, 2.0f);
  WriteF32(p + 12, 3.0f);
  WriteF32(0x82003764, -100.0f);
  // The piece's z of 3 plus the camera's 10 is 13, inside an upper bound of 100 but outside 12.
  // Allocation and record set-up are expected in both passes; just the final draw is skipped.
  for (float upper : {100.0f, 12.0f}) {
    WriteF32(0x82003768, upper);
    draw.calls.clear();
    Call(slots::HandEffectPieceDraw, {p});
    EXPECT_EQ(alloc.last().r[0], 128u);
    EXPECT_EQ(prepare.last().r[0], kPiecesHeader);
    EXPECT_EQ(init.last().r[1], kPiecesHeader);
    EXPECT_EQ(init.last().r[2], 0u);
    // The scale of 2 reaches the rotation part but not the translation, which stays at 1.
    EXPECT_EQ(ReadF32(kPiecesMats + 0), 2.0f);
    EXPECT_EQ(ReadF32(kPiecesMats + 40), 2.0f);
    EXPECT_EQ(ReadF32(kPiecesMats + 48), 1.0f);
    EXPECT_EQ(ReadF32(kPiecesMats + 56), 13.0f);
    ASSERT_EQ(draw.count(), upper > 13.0f ? 1u : 0u) << upper;
    if (upper > 13.0f) {
      EXPECT_EQ(draw.last().r[0], init.last().r[0]);
      EXPECT_EQ(draw.last().r[1], 0u);
      EXPECT_EQ(draw.last().r[2], 255u);
    }
  }
}

class HandEffectStartTest : public HandEffectPiecesTest {
 protected:
  void SetUp() override {
    HandEffectPiecesTest::SetUp();
    // Item 4 is given an info record whose word at +40 names the piece model; hand 0 then holds
    // that item.
    ItemTableBuilder(base()).Info(4);
    WriteU32(ItemTableBuilder::InfoAddress(4) + 40, kPieceModel);
    WriteU32(kHand0 + 8, 4);
    // Item matrix turned a quarter about y, at (5, 6, 7); last frame at (4, 6, 7).
    const float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 6, 7, 1};
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kHand0 + 624 + 4 * i, m[i]);
    // The item's position one frame ago. Its difference from the matrix translation is the motion
    // the piece inherits.
    WriteF32(kHand0 + 736, 4.0f);
    WriteF32(kHand0 + 740, 6.0f);
    WriteF32(kHand0 + 744, 7.0f);
    WriteF32(0x820036CC, 1.0f);
    WriteF32(0x8200373C, 1.0f);  // x kick of the small items
    WriteF32(0x82003734, 3.0f);  // y kick
    WriteF32(0x82003730, 0.5f);  // sub-tick scale
    players_ = &DoubleReturning(slots::CountPlayers, 1);
  }
  CallRecorder* players_ = nullptr;
};

TEST_F(HandEffectStartTest, PieceStartsAtTheItemWithKickSubTickAndInheritedMotion) {
  // x and y kicks, three spins and the divisor draw nothing; the remainder is 1 + 2 x 5.
  ScriptRandom({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5});
  Frame(2);
  Call(slots::HandEffectDraw, {0}, {-4.0});
  const uint32_t p = Piece(0);
  ASSERT_EQ(ReadU32(p + 100), kPieceModel);
  EXPECT_EQ(ReadF32(p + 0), -4.0f);
  // Kick (-1, 3, 0) turned by the item to (0, 3, 1); tau = 5.5.
  EXPECT_EQ(ReadF32(p + 4), 5.0f);
  // The remainder 11 times the scale 0.5 gives tau 5.5. Gravity takes the speed from 3 to 3 - 2.75
  // = 0.25 in that time, and the height again uses the mean of both.
  EXPECT_EQ(ReadF32(p + 8), 6.0f + 5.5f * (0.25f + 3.0f) * 0.5f);
  // 7 + 5.5 x 1. The x position stays at 5 although the piece ends with an x speed of 0.5, so
  // inherited motion takes no part in this early advance.
  EXPECT_EQ(ReadF32(p + 12), 12.5f);
  EXPECT_EQ(ReadF32(p + 16), 0.5f);  // the item moved 1 in x over 2 ticks
  EXPECT_EQ(ReadF32(p + 20), 0.25f);
  EXPECT_EQ(ReadF32(p + 24), 1.0f);
  EXPECT_EQ(ReadF32(p + 28 + 8), -1.0f);  // the item's orientation
}

TEST_F(HandEffectStartTest, NodeZeroMovesTheStartAndAStillFrameKeepsTheKick) {
  WriteU32(kPiecesPlayer + 2336, kPiecesHeader);  // hand 0's model
  WriteU32(kPiecesHeader + 8, kPiecesHeader + 0x100);
  WriteU16(kPiecesHeader + 12, 1);
  WriteU32(kPiecesHeader + 0x100, kPiecesHeader + 0x200);
  WriteU32(kPiecesHeader + 0x204, kPiecesHeader + 0x300);
  // The offset becomes (2, 0, 0), which the item's quarter turn maps to (0, 0, -2), so z starts at
  // 7 - 2 = 5.
  WriteF32(kPiecesHeader + 0x300, 1.0f);  // node 0 offset (1, 0, 0), scaled by 2
  ScriptRandom({});
  // With zero ticks there is no early advance and no inherited motion, which would need a division
  // by the tick count. The velocity is then the turned kick (0, 3, 1) alone.
  Frame(0);
  Call(slots::HandEffectDraw, {0}, {0.0});
  const uint32_t p = Piece(0);
  EXPECT_EQ(ReadF32(p + 4), 5.0f);
  EXPECT_EQ(ReadF32(p + 8), 6.0f);
  EXPECT_EQ(ReadF32(p + 12), 5.0f);
  EXPECT_EQ(ReadF32(p + 16), 0.0f);
  EXPECT_EQ(ReadF32(p + 20), 3.0f);
  EXPECT_EQ(ReadF32(p + 24), 1.0f);
}

TEST_F(HandEffectStartTest, NothingStartsInMultiplayerOrWithAFullPoolOrNoPieceModel) {
  CallRecorder& random = ScriptRandom({});
  DoubleReturning(slots::CountPlayers, 2);
  Call(slots::HandEffectDraw, {0}, {0.0});
  EXPECT_EQ(ReadU32(Piece(0) + 100), 0u);
  // No draw may be used up when nothing starts, so the refusal has to come before the first
  // RandomInt call.
  EXPECT_EQ(random.count(), 0u);

  DoubleReturning(slots::CountPlayers, 1);
  // The pool has 20 slots, and a nonzero model word marks one as taken.
  for (uint32_t i = 0; i < 20; ++i) WriteU32(Piece(i) + 100, 1);
  Call(slots::HandEffectDraw, {0}, {0.0});
  EXPECT_EQ(random.count(), 0u);
  // The word just past the last slot must stay untouched when the search finds nothing.
  EXPECT_EQ(ReadU32(kPiecesPool + 20 * 104), 0u);

  // One slot is opened again so that the missing piece model is the sole reason left to refuse.
  WriteU32(Piece(9) + 100, 0);
  WriteU32(ItemTableBuilder::InfoAddress(4) + 40, 0);
  Call(slots::HandEffectDraw, {0}, {0.0});
  EXPECT_EQ(ReadU32(Piece(9) + 100), 0u);
  EXPECT_EQ(random.count(), 0u);
}

}  // namespace
}  // namespace tb::test
