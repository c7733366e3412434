/*
 * Runs the hit effect step against small hand-made tables in guest memory and checks the tint and
 * the health display it leaves in the player's record. The fixture writes the current player, the
 * tables and the time steps; a test then starts an effect by setting its timer to 0, calls Step,
 * and reads the record back. A timer of -1 means the effect is at rest. Both effects take their
 * table row from the player's health, and the tint also holds a flag bit while it runs. The last
 * two tests check what an angled hit passes on and what picked-up armour changes.
 */
#include <cmath>

#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/pad_response.h"
#include "player_control/player_hits.h"
#include "player_control/player_update.h"
#include "player_control/hit_effects.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/unplaced_notes.h"
#include "game_state.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kRecord2 = 0x40110000;

class HitEffectsTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Health(0.5f, 0.25f);
    WriteF32(kRampStart, 0.0f);
    WriteF32(kRampOff, -1.0f);
    WriteF32(kHitIndexScale, 8.0f);
    WriteF32(kFrameStepFloat, 1.0f);
    WriteF32(kMenuTimeStep, 0.5f);
    // The tint rows differ only in red, 200 + r, so the colour alone tells which row was read.
    // Rise is a length while start and end are times: the peak falls at 1 + 2 = 3 and the tint is
    // back to 0 at 5.
    for (uint32_t r = 0; r < 8; ++r) {
      const uint32_t row = kHitTintTable + 44 * r;
      WriteF32(row + 8, 6.0f);    // hold
      WriteF32(row + 16, 1.0f);   // start
      WriteF32(row + 20, 2.0f);   // rise
      WriteF32(row + 24, 5.0f);   // end
      WriteF32(row + 28, 0.8f);   // peak
      WriteU32(row + 32, 200 + r);
      WriteU32(row + 36, 10);
      WriteU32(row + 40, 20);
      const uint32_t d = kHitDisplayTable + 12 * r;
      WriteU32(d, 0);
      WriteU32(d + 4, 2);
      WriteU32(d + 8, 4);
    }
    flags_a_ = &Double(slots::ChangeCurrentPlayerFlagsA);
    flags_b_ = &Double(slots::ChangeCurrentPlayerFlagsB);
    game_flags_ = &Double(slots::ChangeGameFlagBits);
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void Step() { Call(slots::PlayerHitEffectsStep); }
  // True only with the bit in both the player's own word and the global word; it turns false as
  // soon as one of them lacks it.
  bool Held() {
    return (player().flag_word_c & kHitHoldBit) != 0 && (ReadU32(kGlobalPlayerFlags) & kHitHoldBit) != 0;
  }

  CallRecorder *flags_a_, *flags_b_, *game_flags_;
};

// A player's copy: without the off value a finished effect rests at the
// record's start value (-1), as a resting timer does, so the tint does not
// start again and the player may fire; without the tint's rows a hit tints
// nothing and holds the game for no step; without the display's rows the
// health after the hit shows at once.
TEST_F(HitEffectsTest, WithoutTheirImageDataTheEffectsEndAndRest) {
  WriteF32(kImageMinusOne, -1.0f);
  WriteU32(kRampOff, 0);
  {
    UnplacedNotes notes;
    player().hit_tint_timer = 0.0f;
    // The eighth step, at T = 7, ends the tint; the ninth meets a timer already at rest. Had the
    // zeroed off value been stored as it is, the timer would equal the start value 0 and the tint
    // would run again.
    for (int i = 0; i < 9; ++i) Step();
    EXPECT_FLOAT_EQ(player().hit_tint_timer, -1.0f);
    EXPECT_FALSE(Held());
    Step();
    EXPECT_FALSE(Held()) << "the tint does not start again";
    EXPECT_TRUE(notes.Named("kRampOff"));
  }
  for (uint32_t a = kHitTintTable; a < kHitTintTable + 8 * 44; a += 4) WriteU32(a, 0);
  for (uint32_t a = kHitDisplayTable; a < kHitDisplayTable + 8 * 12; a += 4) WriteU32(a, 0);
  UnplacedNotes notes;
  player().hit_tint_timer = 0.0f;
  player().hit_display_timer = 0.0f;
  player().shown_health = 0.75f;
  Step();
  EXPECT_FALSE(Held());
  EXPECT_FLOAT_EQ(player().hit_tint_timer, -1.0f);
  // A zeroed row has a rise length of 0, where a plain division for the ramp would give 0 / 0.
  EXPECT_FALSE(std::isnan(player().tint_alpha.get()));
  Step();
  EXPECT_FLOAT_EQ(player().hit_display_timer, -1.0f);
  EXPECT_TRUE(notes.Named("kHitTintTable"));
  EXPECT_TRUE(notes.Named("kHitDisplayTable"));
}

TEST_F(HitEffectsTest, TintRisesFallsHoldsItsColourAndReleasesTheHoldAtTheEnd) {
  player().hit_tint_timer = 0.0f;
  std::vector<float> strength;
  std::vector<int32_t> red;
  for (int i = 0; i < 8; ++i) {
    Step();
    strength.push_back(player().tint_alpha);
    red.push_back(player().tint_colour[0]);
    if (i == 0) {
      EXPECT_TRUE(Held());
      EXPECT_EQ(flags_a_->last().r[0], 8u);
      EXPECT_EQ(flags_b_->last().r[0], 16u);
      // The second argument tells the two calls apart: 0 when the hold begins, 1 when it is
      // released at the end of the tint.
      EXPECT_EQ(game_flags_->last().r[0], 8u);
      EXPECT_EQ(game_flags_->last().r[1], 0u);
    }
  }
  EXPECT_EQ(player().hit_tint_index, 4);  // 0.5 x 8
  // T = 0 before the window, 1..3 rising 0, 0.4, 0.8, then falling to 0 at 5;
  // 6 holds the colour; 7 is past hold and end.
  EXPECT_FLOAT_EQ(strength[0], 0.0f);
  EXPECT_EQ(red[0], 0);
  EXPECT_FLOAT_EQ(strength[1], 0.0f);
  EXPECT_FLOAT_EQ(strength[2], 0.4f);
  EXPECT_FLOAT_EQ(strength[3], 0.8f);
  EXPECT_FLOAT_EQ(strength[4], 0.4f);
  EXPECT_FLOAT_EQ(strength[5], 0.0f);
  EXPECT_EQ(red[6], 204);  // outside the window the last colour stays
  EXPECT_EQ(red[7], 255);
  EXPECT_FLOAT_EQ(player().hit_tint_timer, -1.0f);
  EXPECT_FALSE(Held());
  EXPECT_EQ(game_flags_->last().r[1], 1u);
}

// The first step both starts the hold and ends the tint. Blue is 255 instead of the row's 20, so
// the colour is already reset, and the single game flag call shows that no release followed.
TEST_F(HitEffectsTest, ADownedPlayerEndsTheTintButKeepsTheHold) {
  player().hit_tint_timer = 0.0f;
  player().death_state = 1;
  Step();
  EXPECT_TRUE(Held());
  EXPECT_FLOAT_EQ(player().hit_tint_timer, -1.0f);
  EXPECT_EQ(player().tint_colour[2], 255);
  EXPECT_EQ(game_flags_->count(), 1u);
}

// The row is health x 8 with the fraction dropped, kept within 0 to 7: 0.99 gives 7.92 and row 7,
// 0.2 gives 1.6 and row 1, -0.3 gives row 0. 1e12 x 8 does not fit a 32-bit integer and must still
// end at row 7.
TEST_F(HitEffectsTest, TableRowsComeFromTheHealthClampedToTheTable) {
  const std::pair<float, int32_t> cases[] = {{0.99f, 7}, {5.0f, 7}, {-0.3f, 0}, {0.2f, 1}, {1e12f, 7}};
  for (const auto& [health, row] : cases) {
    player().health = health;
    player().hit_tint_timer = 0.0f;
    player().hit_display_timer = 0.0f;
    Step();
    EXPECT_EQ(player().hit_tint_index, row) << health;
    EXPECT_EQ(player().hit_display_index, row) << health;
  }
}

// The menu time, 0.5, moves the tint alone; the display keeps to the frame step of 1.
TEST_F(HitEffectsTest, MenuSequenceStepsTheTintByTheMenuTime) {
  player().hit_tint_timer = 0.0f;
  player().hit_display_timer = 0.0f;
  player().menu_state = 3;
  Step();
  EXPECT_FLOAT_EQ(player().hit_tint_timer, 0.5f);
  EXPECT_FLOAT_EQ(player().hit_display_timer, 1.0f);
}

TEST_F(HitEffectsTest, DisplayShowsTheValuesBeforeThenAfterTheHit) {
  PlayerRecord& p = player();
  p.health_before = 0.9f;
  p.armour_before = 0.6f;
  p.hit_display_timer = 0.0f;
  std::vector<float> shown;
  for (int i = 0; i < 6; ++i) {
    Step();
    shown.push_back(p.shown_health);
  }
  // With the row 0, 2, 4 the old health shows at T = 0, 1 and 2, and the current one from T = 3.
  // The last value stays when the timer goes to rest.
  EXPECT_EQ(shown, (std::vector<float>{0.9f, 0.9f, 0.9f, 0.5f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(p.shown_armour, 0.25f);
  EXPECT_FLOAT_EQ(p.hit_display_timer, -1.0f);

  // Health 0.5 selects row 4. Its start of 1 lies after T = 0, so the effect ends without touching
  // the shown health.
  WriteU32(kHitDisplayTable + 12 * 4, 1);  // a row starting later ends at once
  p.hit_display_timer = 0.0f;
  p.shown_health = 0.0f;
  Step();
  EXPECT_FLOAT_EQ(p.hit_display_timer, -1.0f);
  EXPECT_FLOAT_EQ(p.shown_health, 0.0f);
}

TEST_F(HitEffectsTest, HitFromAnAngleHandsSineAndCosineToTheHit) {
  auto& hit = Double(slots::PlayerTakeHit);
  Call(slots::PlayerTakeHitChecked, {0, 0, 3, 4}, {7.5, 0.0});
  const RecordedCall& c = hit.last();
  EXPECT_EQ(c.r[3], 3u);  // the attacker and the armour flag where the hit reads them
  EXPECT_EQ(c.r[4], 4u);
  EXPECT_DOUBLE_EQ(c.f[0], 7.5);
  EXPECT_DOUBLE_EQ(c.f[1], 0.0);
  EXPECT_DOUBLE_EQ(c.f[2], 1.0);
  Call(slots::PlayerTakeHitChecked, {0, 0, 3, 4}, {1.0, 0.5});
  // The expected sine is rounded to single precision before it is widened, so a sine kept in
  // double precision would not match.
  EXPECT_DOUBLE_EQ(hit.last().f[1], static_cast<float>(std::sin(0.5f)));
}

// The amount replaces the armour, 0.25 to 0.75, but adds to the mission total, 1.0 to 1.75. The
// "before" armour also takes the new 0.75, not the old 0.25.
TEST_F(HitEffectsTest, PickedUpArmourStartsTheDisplayOnlyWithOnePlayer) {
  auto& hook = Double(slots::tb_pick_up);
  const uint32_t stats = ReadU32(kMissionStats);
  WriteF32(stats + 64, 1.0f);
  Call(slots::ObjectPlayerRecordCopy, {}, {0.75});
  EXPECT_FLOAT_EQ(ReadF32(stats + 64), 1.75f);
  EXPECT_FLOAT_EQ(player().armour, 0.75f);
  EXPECT_FLOAT_EQ(player().armour_before, 0.75f);
  EXPECT_FLOAT_EQ(player().health_before, 0.5f);
  EXPECT_FLOAT_EQ(player().hit_display_timer, 0.0f);
  EXPECT_EQ(hook.last().r[0], kRecord);
  EXPECT_DOUBLE_EQ(hook.last().f[0], 0.75);

  // A second record makes the player count 2. Armour still changes, while the "before" value and
  // the timer stay as they were.
  PlayerRecordBuilder(base(), kRecord2).Slot(2);
  player().hit_display_timer = -1.0f;
  Call(slots::ObjectPlayerRecordCopy, {}, {0.5});
  EXPECT_FLOAT_EQ(player().armour, 0.5f);
  EXPECT_FLOAT_EQ(player().armour_before, 0.75f);
  EXPECT_FLOAT_EQ(player().hit_display_timer, -1.0f);
}

}  // namespace
}  // namespace tb::test
