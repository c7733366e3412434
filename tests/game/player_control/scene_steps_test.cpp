/*
 * Exercises small per-frame player and effect routines by writing guest memory, calling a routine
 * through its slot and reading the memory back. The fixture makes one player current, so routines
 * called without a player address work on the record at kStepsPlayer, whose fields are reached by
 * byte offset. Doubles replace selected callees, to record what they receive or to write the
 * output a real callee would leave. The pool tests share a fixed table of 20 records at kPoolFirst
 * instead of the player record.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/hand_effects.h"
#include "player_support/player_support.h"
#include "player_control/scene_steps.h"
#include "player_control/hand_effect_pieces.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kStepsPlayer = 0x40400000;
constexpr uint32_t kPoolFirst = 0x82F1E8C8;
constexpr uint32_t kStepsMatrix = 0x40480000;
constexpr uint32_t kStepsVectors = 0x40480100;

// Records are 104 bytes apart and the last word, at +100, marks use: zero means free, anything
// else means taken.
uint32_t PoolRecord(uint32_t i) { return kPoolFirst + 104 * i; }

class SceneStepsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kStepsPlayer).Slot(0).Current();
    WriteF32(0x82000A80, 0.0f);
    WriteF32(0x82000AD8, 1.0f);
  }
  // Leaves offset 4716, between the duration and the start value, unwritten, because that is where
  // the step puts its result.
  void Blend(float elapsed, float duration, float from, float to) {
    WriteF32(kStepsPlayer + 4708, elapsed);
    WriteF32(kStepsPlayer + 4712, duration);
    WriteF32(kStepsPlayer + 4720, from);
    WriteF32(kStepsPlayer + 4724, to);
  }
};

// Elapsed time grows by frame time times rate and stops at the duration; the value is interpolated
// from it. From 0.5 of 2.0, a frame of 0.25 at rate 2 gives 1.0, so 10 to 20 yields 15. In menus 5
// and 12 the rate is 1, giving 0.75 and 13.75.
TEST_F(SceneStepsTest, ViewAngleBlendMovesToTheEndValueAndHandsItOn) {
  CallRecorder& factor = Double(slots::SetCurrentPlayerFactor);
  CallRecorder& viewport = Double(slots::ViewportSetFloat8);
  WriteF32(0x82C8AAB0, 0.25f);  // frame time
  WriteF32(0x82424198, 2.0f);   // rate outside the menu states 5 and 12
  struct Case {
    float elapsed, duration;
    int32_t menu;
    float elapsed_after, value;
    uint32_t running;
  };
  // The last three cases end the blend: 1.9 + 0.5 overshoots and is held at 2.0, a zero duration
  // gives the end value without a division, and an elapsed time already past the duration is
  // pulled back to it.
  for (const Case& c : {Case{0.5f, 2.0f, 0, 1.0f, 15.0f, 1}, Case{0.5f, 2.0f, 5, 0.75f, 13.75f, 1},
                        Case{0.5f, 2.0f, 12, 0.75f, 13.75f, 1}, Case{1.9f, 2.0f, 0, 2.0f, 20.0f, 0},
                        Case{0.0f, 0.0f, 0, 0.0f, 20.0f, 0}, Case{3.0f, 2.0f, 0, 2.0f, 20.0f, 0}}) {
    Blend(c.elapsed, c.duration, 10.0f, 20.0f);
    WriteU32(kStepsPlayer + 744, uint32_t(c.menu));
    Call(slots::ViewAngleBlendStep);
    EXPECT_EQ(ReadF32(kStepsPlayer + 4708), c.elapsed_after) << c.elapsed << " menu " << c.menu;
    EXPECT_EQ(ReadF32(kStepsPlayer + 4716), c.value) << c.elapsed << " menu " << c.menu;
    EXPECT_EQ(float(factor.last().f[0]), c.value);
    EXPECT_EQ(float(viewport.last().f[0]), c.value);
    EXPECT_EQ(Call(slots::ViewAngleBlendRunning).u32(), c.running) << c.elapsed << " menu " << c.menu;
  }
  // Both callees get the value on each of the six steps, finished blends included.
  EXPECT_EQ(factor.count(), 6u);
  EXPECT_EQ(viewport.count(), 6u);
  // Comparisons with NaN are false, so the running test has to be of the form "elapsed below
  // duration"; its negated opposite would report this blend as running forever.
  Blend(std::numeric_limits<float>::quiet_NaN(), 2.0f, 0.0f, 1.0f);
  EXPECT_EQ(Call(slots::ViewAngleBlendRunning).u32(), 0u);
}

TEST_F(SceneStepsTest, AimRayStartsAtTheOriginThroughTheAimPoint) {
  // Stands in for the conversion by writing only z through the output pointer in r4, which shows
  // that the caller's second vector is passed on directly.
  CallRecorder& screen = Double(slots::ScreenPointToViewVector, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32 + 8, 1.0f);
  });
  // Nonzero filler, so that the zeros read back must have been written by the call.
  for (uint32_t i = 0; i < 3; ++i) WriteF32(kStepsVectors + 4 * i, 7.0f);
  Call(slots::AimRayFromScreenPoint, {kStepsVectors, kStepsVectors + 16});
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadF32(kStepsVectors + 4 * i), 0.0f);
  ASSERT_EQ(screen.count(), 1u);
  EXPECT_EQ(screen.last().r[0], kStepsPlayer + 4256);
  EXPECT_EQ(screen.last().r[1], kStepsVectors + 16);
  EXPECT_EQ(screen.last().f[0], 1.0);
  EXPECT_EQ(ReadF32(kStepsVectors + 24), 1.0f);
}

// A reload is queued only for an item with an ammunition type and a hand
// with nothing queued.
TEST_F(SceneStepsTest, IdleHandQueuesAReloadForAnItemWithAmmunition) {
  ItemTableBuilder items(base());
  items.Ammo(10, 3).Ammo(11, 0).Ammo(12, 0);
  items.UsesDefault(13, ItemTableBuilder::InfoAddress(11));
  // The default info has ammunition type 2 while item 11 has none, so the reload expected for item
  // 13 shows that the default entry was consulted.
  items.DefaultInfo().ammo_type = 2;
  struct Case {
    int32_t item, queued, queued_after;
  };
  // 9 is the queued value that stands for a reload; a value already waiting, such as 14 or 5, has
  // to survive.
  for (const Case& c : {Case{10, 0, 9}, Case{10, 14, 14}, Case{11, 0, 0}, Case{13, 0, 9}, Case{12, 5, 5}}) {
    // Hand records start at 2336 and are 936 bytes long, so these writes reach hand 1, the index
    // passed to the step.
    WriteU32(kStepsPlayer + 2336 + 936 + 8, uint32_t(c.item));
    WriteU32(kStepsPlayer + 2336 + 936 + 48, uint32_t(c.queued));
    Call(slots::HandIdleState9Step, {1});
    EXPECT_EQ(int32_t(ReadU32(kStepsPlayer + 2336 + 936 + 48)), c.queued_after) << c.item << " " << c.queued;
    EXPECT_EQ(ReadU32(kStepsPlayer + 2336 + 48), 0u);  // hand 0 untouched
  }
}

TEST_F(SceneStepsTest, PoolWalksVisitEveryRecordInUse) {
  // The first, a middle and the last record are marked, so a walk that stops at a gap or one
  // record short fails. The words are mere markers, which is enough because both piece routines
  // are doubled.
  for (uint32_t i : {0u, 5u, 19u}) WriteU32(PoolRecord(i) + 100, 0x40500000 + i);
  std::vector<uint32_t> drawn, stepped;
  Double(slots::HandEffectPieceDraw, [&](PPCContext& c, uint8_t*) { drawn.push_back(c.r3.u32); });
  Double(slots::HandEffectPieceStep, [&](PPCContext& c, uint8_t*) { stepped.push_back(c.r3.u32); });
  Call(slots::ModelPoolDrawStep);
  Call(slots::ModelPoolUpdateStep);
  const std::vector<uint32_t> expected = {PoolRecord(0), PoolRecord(5), PoolRecord(19)};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(stepped, expected);
}

TEST_F(SceneStepsTest, PoolAcquireTakesTheLowestFreeRecord) {
  // Element k holds k + 1, so each copied float tells which matrix element it came from: the
  // position must be elements 12 to 14, hence 13, 14, 15.
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kStepsMatrix + 4 * i, float(i + 1));
  WriteU32(PoolRecord(0) + 100, 1);
  WriteU32(PoolRecord(2) + 100, 1);
  EXPECT_EQ(Call(slots::ModelPoolAcquire, {0x40500000, kStepsMatrix}).u32(), PoolRecord(1));
  EXPECT_EQ(ReadU32(PoolRecord(1) + 100), 0x40500000u);
  EXPECT_EQ(ReadF32(PoolRecord(1) + 4), 13.0f);
  EXPECT_EQ(ReadF32(PoolRecord(1) + 8), 14.0f);
  EXPECT_EQ(ReadF32(PoolRecord(1) + 12), 15.0f);
  // The rotation rows, three floats each.
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col)
      EXPECT_EQ(ReadF32(PoolRecord(1) + 28 + 12 * row + 4 * col), float(4 * row + col + 1)) << row << col;
  EXPECT_EQ(ReadU32(PoolRecord(1) + 64), 0u);
  // Record 1 was taken by the call above and 2 was marked by hand, so the search now passes both.
  EXPECT_EQ(Call(slots::ModelPoolAcquire, {0x40500001, kStepsMatrix}).u32(), PoolRecord(3));

  // All in use: nothing is written.
  for (uint32_t i = 0; i < 20; ++i) WriteU32(PoolRecord(i) + 100, 1);
  // 20 records of 104 bytes, the whole pool.
  std::vector<uint8_t> before(2080);
  std::memcpy(before.data(), rex::GuestToHost(base(), kPoolFirst), before.size());
  EXPECT_EQ(Call(slots::ModelPoolAcquire, {0x40500002, kStepsMatrix}).u32(), 0u);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(base(), kPoolFirst), before.size()), 0);
  EXPECT_EQ(ReadU32(kPoolFirst + 2080), 0u);  // nothing past the pool either

  // A record the update freed is the first to come back.
  WriteU32(PoolRecord(7) + 100, 0);
  // Two records are free, and the lower index wins.
  WriteU32(PoolRecord(12) + 100, 0);
  EXPECT_EQ(Call(slots::ModelPoolAcquire, {0x40500003, kStepsMatrix}).u32(), PoolRecord(7));
}

TEST_F(SceneStepsTest, ImpactPointGoesIntoBothCopiesOnly) {
  WriteF32(kStepsVectors, 1.5f);
  WriteF32(kStepsVectors + 4, -2.0f);
  WriteF32(kStepsVectors + 8, 3.25f);
  // A snapshot of the whole record, so that a stray write anywhere in it is noticed.
  std::vector<uint8_t> before(PlayerRecordBuilder::kRecordBytes);
  std::memcpy(before.data(), rex::GuestToHost(base(), kStepsPlayer), before.size());
  Call(slots::SetPlayerImpactPoint, {kStepsVectors});
  for (uint32_t copy : {3268u, 4204u}) {
    EXPECT_EQ(ReadF32(kStepsPlayer + copy), 1.5f);
    EXPECT_EQ(ReadF32(kStepsPlayer + copy + 4), -2.0f);
    EXPECT_EQ(ReadF32(kStepsPlayer + copy + 8), 3.25f);
    // Patches the 12 expected bytes into the snapshot; the final comparison then covers everything
    // outside the two copies.
    std::memcpy(before.data() + copy, rex::GuestToHost(base(), kStepsPlayer + copy), 12);
  }
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(base(), kStepsPlayer), before.size()), 0);
}

}  // namespace
}  // namespace tb::test
