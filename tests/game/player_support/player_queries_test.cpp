/*
 * Runs the player query, view and tint routines one call at a time against player records laid out
 * by hand in guest memory. A test writes the words a routine reads, swaps the routines beneath it
 * for doubles where it needs scripted answers or recorded arguments, and then checks the returned
 * value and the record. The base fixture makes one record current before each test, and the view
 * fixture adds two rooms, a camera and a further matrix. Fields are reached both by raw byte
 * offset and through the typed record, so the two views must agree on the layout.
 */
#include <cmath>
#include <vector>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/view_panes.h"
#include "player_control/view_matrices.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "render_front/render_front.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace tb::frame;

// The two records lie 0x10000 bytes apart because one is at least 8512 bytes long: the combined
// matrix of sixteen floats starts at byte 8448.
constexpr uint32_t kRecord = 0x40100000, kOther = 0x40110000;
constexpr uint32_t kRoomA = 0x40140000, kRoomB = 0x40140100;
// Each vector has a 16-byte place of which Vec fills the first twelve bytes. The collision tests
// reuse the address of kEye for their outputs, which works because they build no view matrix.
constexpr uint32_t kEye = 0x40150000, kDir = kEye + 16, kUp = kEye + 32, kFurther = 0x40150100;
constexpr uint32_t kBody = 0x40160000, kCharacter = 0x40160100;

class PlayerQueriesTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current();
    WriteF32(0x820019B4, -1.0f);
    WriteF32(0x82001AB4, -1.0f);
  }
  RecordWords words() { return {base(), kRecord}; }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }
  void Vec(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }
};

// The two rooms carry different area numbers, 2 and 5, in byte 3, and the double for the area
// position turns that number into a distinct origin. A result therefore shows which room the build
// looked at.
class ViewMatrixTest : public PlayerQueriesTest {
 protected:
  void SetUp() override {
    PlayerQueriesTest::SetUp();
    WriteU8(kRoomA + 3, 2);
    WriteU8(kRoomB + 3, 5);
    words().u(180, kRoomA);
    words().u(1536, kRoomB);
    // Area n gets the origin (n, 2n, 3n), so area 5 lies at (5, 10, 15). A swapped component or a
    // wrong area gives a different number in the record.
    area_ = &Double(slots::RoomPositionScaled, [](PPCContext& c, uint8_t* b) {
      const float n = static_cast<float>(c.r3.u32);
      StoreF32(b, c.r4.u32, n);
      StoreF32(b, c.r4.u32 + 4, 2 * n);
      StoreF32(b, c.r4.u32 + 8, 3 * n);
    });
    Double(slots::ComputePlayerViewData);
    WriteF32(0x824240C8, 1.0f);
    WriteF32(0x82857F40, 0.5f);
    // These are the upper and lower limits that the combined matrix is clamped to.
    WriteF32(0x82003CBC, 100.0f);
    WriteF32(0x82003CC0, -100.0f);
    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity scaled by 1000. Unit
    // elements multiplied by it go far past the limit of 100, which makes the clamp visible.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kFurther + 4 * i, i % 5 == 0 ? 1000.0f : 0.0f);
    words().u(4500, kFurther);
    Vec(kDir, 0, 0, 1);
    Vec(kUp, 0, 1, 0);
  }
  // A fatal assertion in a helper returns from the helper only, so a test goes on to its own
  // checks after a stopped call.
  void Build() { ASSERT_FALSE(Call(slots::ViewMatrixBuild, {kEye, kDir, kUp}).stopped); }
  CallRecorder* area_;
};

TEST_F(ViewMatrixTest, AreaOriginComesFromTheRoomOfTheViewMode) {
  struct Case {
    int32_t mode;
    uint32_t word180;
    uint64_t area;
  };
  // Mode 1 takes the room at word 180 (area 2), but falls back to the one at word 1536 (area 5)
  // when word 180 is null. Mode 0 uses word 1536 even though word 180 is set.
  for (const Case& c : {Case{1, kRoomA, 2}, Case{1, 0, 5}, Case{0, kRoomA, 5}}) {
    words().s(128, c.mode);
    words().u(180, c.word180);
    Build();
    EXPECT_EQ(area_->last().r[0], c.area) << c.mode;
    EXPECT_EQ(words().u(4420), c.area);
    // Word 188 receives the second component of the origin and word 212 half of it: area 5 gives
    // 10 and 5.
    EXPECT_FLOAT_EQ(words().f(188), 2.0f * static_cast<float>(c.area));
    EXPECT_FLOAT_EQ(words().f(212), static_cast<float>(c.area));  // scaled by 0.5
  }
}

TEST_F(ViewMatrixTest, EyeAtTheOriginShiftsOnlyTheAreaMatrix) {
  words().s(128, 0);  // area 5: origin (5, 10, 15)
  Vec(kEye, 5, 10, 15);
  Build();
  // Translation row of the area matrix is zero; the eye matrices keep it.
  for (uint32_t i = 0; i < 3; ++i) {
    // A matrix is sixteen floats in 64 bytes, so its fourth row starts at byte 48. Bytes 0 and 64
    // of the record start two matrices relative to the area, and byte 224 starts an eye matrix.
    EXPECT_NEAR(words().f(48 + 4 * i), 0.0f, 1e-5f) << i;
    EXPECT_NEAR(words().f(64 + 48 + 4 * i), 0.0f, 1e-5f) << i;
  }
  // The magnitudes are summed so that the check does not depend on which axis or sign carries the
  // offset.
  EXPECT_GT(std::fabs(words().f(224 + 48)) + std::fabs(words().f(224 + 52)) + std::fabs(words().f(224 + 56)), 1.0f);
  // These words hold guest addresses that point back into the same record, so a record cannot be
  // moved by copying its bytes alone.
  EXPECT_EQ(words().u(352), kRecord);
  EXPECT_EQ(words().u(364), kRecord + 288);
  EXPECT_EQ(words().u(4480), kRecord);
  EXPECT_EQ(words().u(4476), kRecord + 64);
  EXPECT_EQ(words().u(4504), kRecord + 8448);
  // The combined matrix is clamped; the others are not.
  EXPECT_FLOAT_EQ(std::fabs(words().f(8448)), 100.0f);  // 1000 times a unit element
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_LE(words().f(8448 + 4 * i), 100.0f);
    EXPECT_GE(words().f(8448 + 4 * i), -100.0f);
  }
  // A second build moves the first one's eye matrices to the previous words.
  Build();
  EXPECT_EQ(words().u(4508), kRecord + 224);
  EXPECT_EQ(words().u(4512), kRecord + 288);
}

TEST_F(PlayerQueriesTest, AccessorsReadTheRightFields) {
  // The eye level is the sum of three fields. With 1, 2 and 4 any missing or doubled term gives a
  // total other than 7.
  words().f(8252, 1.0f);
  words().f(420, 2.0f);
  words().f(396, 4.0f);
  EXPECT_FLOAT_EQ(Call(slots::PlayerEyeLevel, {kRecord}).f32(), 7.0f);
  words().f(376, 3.5f);
  EXPECT_FLOAT_EQ(Call(slots::GetPlayerFloat376, {kRecord}).f32(), 3.5f);
  WriteU8(kRoomA + 3, 9);
  WriteU8(kRoomB + 3, 4);
  words().u(1536, kRoomB);
  words().s(128, 1);
  words().u(180, 0);
  EXPECT_EQ(Call(slots::PlayerRoomKind).u32(), 4u);
  EXPECT_EQ(Call(slots::PlayerViewPosition).u32(), kRecord + 132);
  EXPECT_EQ(Call(slots::PlayerViewRoom).u32(), kRecord + 168);
  words().u(180, kRoomA);
  EXPECT_EQ(Call(slots::PlayerRoomKind).u32(), 9u);
  words().s(128, 0);
  EXPECT_EQ(Call(slots::PlayerViewPosition).u32(), kRecord + 1500);
  // Any non-zero byte counts as on: 2 becomes 0, and the next call turns 0 into 1. Flipping the
  // lowest bit would have given 3.
  WriteU8(kRecord + 1764, 2);
  ASSERT_FALSE(Call(slots::ToggleCurrentPlayerByte1764).stopped);
  EXPECT_EQ(ReadU8(kRecord + 1764), 0);
  ASSERT_FALSE(Call(slots::ToggleCurrentPlayerByte1764).stopped);
  EXPECT_EQ(ReadU8(kRecord + 1764), 1);
  ASSERT_FALSE(Call(slots::SetSharedGameWord, {77}).stopped);
  EXPECT_EQ(Call(slots::GetSharedGameWord).u32(), 77u);
}

TEST_F(PlayerQueriesTest, PositionEnabledOnlyForAPlayersBody) {
  PlayerRecordBuilder(base(), kOther).Slot(1);
  WriteU32(kBody + 8, kCharacter);
  WriteU32(kAltControlRecord, 0x40170000);
  int32_t index = 1;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) {
    // The index is widened with its sign first, so that -1 fills the whole 64-bit register as a
    // negative guest result does. The lambda holds index by reference, which lets the test change
    // the answer between calls.
    c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(index));
  });
  auto& collidable = Double(slots::CharacterSetCollidable);
  auto& enabled = Double(slots::SetObjectEnabled);
  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kBody, 1}).stopped);
  EXPECT_EQ(ReadU32(kOther + 432), 1u);
  EXPECT_EQ(ReadU32(kRecord + 432), 0u);
  EXPECT_EQ(collidable.last().r[0], kCharacter);
  EXPECT_EQ(enabled.last().r[0], 0x40170000u);
  // With no player found the call must touch neither the record nor the two doubles, so the flag
  // stays 1 although 0 was passed.
  index = -1;
  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kBody, 0}).stopped);
  EXPECT_EQ(ReadU32(kOther + 432), 1u);
  EXPECT_EQ(collidable.count(), 1u);
  EXPECT_EQ(enabled.count(), 1u);
}

TEST_F(PlayerQueriesTest, TheViewTintIsDrawnInUnitColours) {
  WriteF32(kImageByteToUnit, 1.0f / 255.0f);
  auto& quad = Double(slots::DrawQuadPreset);
  // The colour parts are scaled from bytes, 51 / 255 = 0.2, while the opacity of 0.25 is passed on
  // as it is.
  ASSERT_FALSE(Call(slots::SetViewTint, {255, 51, 0}, {0.25}).stopped);
  ASSERT_FALSE(Call(slots::ViewFrameRenderHelper).stopped);
  ASSERT_EQ(quad.count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(quad.last().f[0]), 1.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quad.last().f[1]), 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(quad.last().f[2]), 0.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(quad.last().f[3]), 0.25f);
}

TEST_F(PlayerQueriesTest, TintFadeStepsToTheTargetsExactly) {
  ASSERT_FALSE(Call(slots::SetViewTint, {10, 20, 30}, {0.5}).stopped);
  EXPECT_EQ(player().tint_colour[2], 30);
  ASSERT_FALSE(Call(slots::StartViewTintFade, {999, 255, 0, 30}, {10.0, 1.0}).stopped);
  // The fade keeps a pair for each channel, start first and target second. The start is the tint
  // at the time of the call, here 10 for the first channel.
  EXPECT_EQ(player().tint_fade_colour[0][0], 10);
  EXPECT_EQ(player().tint_fade_colour[0][1], 255);
  EXPECT_FLOAT_EQ(player().tint_fade_alpha[0], 0.5f);
  WriteF32(kFrameStepFloat, 0.0f);
  ASSERT_FALSE(Call(slots::PlayerUpdatePreStep).stopped);
  EXPECT_EQ(player().tint_colour[0], 10);
  WriteF32(kFrameStepFloat, 3.0f);
  ASSERT_FALSE(Call(slots::PlayerUpdatePreStep).stopped);
  // Three of ten steps make a fraction of 0.3. The change is cut towards zero before it is added:
  // 245 x 0.3 = 73.5 gives 10 + 73 = 83, and -20 x 0.3 gives 20 - 6 = 14.
  EXPECT_EQ(player().tint_colour[0], 10 + static_cast<int32_t>(245 * 0.3f));
  EXPECT_EQ(player().tint_colour[1], 20 + static_cast<int32_t>(-20 * 0.3f));
  EXPECT_FLOAT_EQ(player().tint_alpha, 0.5f + 0.5f * 0.3f);
  // Overwriting the tint in mid-fade has no effect on the result, because the fade works from its
  // stored start and target. A step far past the duration lands exactly on the targets and sets
  // the duration to -1, which marks the fade as ended.
  ASSERT_FALSE(Call(slots::SetViewTint, {0, 0, 0}, {0.0}).stopped);
  WriteF32(kFrameStepFloat, 1000.0f);
  ASSERT_FALSE(Call(slots::PlayerUpdatePreStep).stopped);
  EXPECT_EQ(player().tint_colour[0], 255);
  EXPECT_EQ(player().tint_colour[1], 0);
  EXPECT_EQ(player().tint_colour[2], 30);
  EXPECT_EQ(player().tint_alpha, 1.0f);
  EXPECT_FLOAT_EQ(player().tint_fade_duration, -1.0f);
  // Finished: later steps leave the tint alone.
  ASSERT_FALSE(Call(slots::SetViewTint, {1, 2, 3}, {0.25}).stopped);
  ASSERT_FALSE(Call(slots::PlayerUpdatePreStep).stopped);
  EXPECT_EQ(player().tint_colour[0], 1);

  // The ramp takes its start from word 4716 and its target and length from the two float
  // arguments, and its value begins at the start.
  words().f(4716, 0.75f);
  ASSERT_FALSE(Call(slots::StartZoomRampTimed, {}, {2.0, 8.0}).stopped);
  EXPECT_FLOAT_EQ(player().field_ramp_length, 8.0f);
  EXPECT_FLOAT_EQ(player().field_ramp_from, 0.75f);
  EXPECT_FLOAT_EQ(player().field_ramp_to, 2.0f);
  EXPECT_FLOAT_EQ(player().field_ramp_value, 0.75f);
}

TEST_F(PlayerQueriesTest, CollisionShapeOnlyForAPresentCollidablePlayer) {
  constexpr uint32_t kOutline = 0x40150000, kCount = kOutline + 4, kTop = kOutline + 8, kBottom = kOutline + 12;
  int32_t index = 0;
  uint32_t players = 1;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(index));
  });
  Double(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  WriteF32(0x82000B88, 0.5f);
  words().u(432, 1);
  words().f(372, 1.0f);
  words().f(396, 2.0f);
  words().f(420, 4.0f);
  words().f(8252, 8.0f);
  // Each call starts from a marker outline and a count of 0, so a refused call can be seen to
  // leave the outline untouched.
  auto shape = [&] {
    WriteU32(kOutline, 0xAAAA);
    WriteU32(kCount, 0);
    EXPECT_FALSE(Call(slots::PlayerCollisionShape, {kBody, kOutline, kCount, kTop, kBottom}).stopped);
    return ReadU32(kCount);
  };
  EXPECT_EQ(shape(), 4u);
  EXPECT_EQ(ReadU32(kOutline), kRecord + 436);
  EXPECT_FLOAT_EQ(ReadF32(kBottom), 1.0f);
  // The top is 0.5 + 1 + 2 + 4 + 8 = 15.5, the constant plus the bottom and the three height
  // fields. The powers of two show up any term left out.
  EXPECT_FLOAT_EQ(ReadF32(kTop), 15.5f);
  player().death_state = 1;
  EXPECT_EQ(shape(), 4u);  // dead counts only with two or more players
  players = 2;
  EXPECT_EQ(shape(), 0u);
  EXPECT_EQ(ReadU32(kOutline), 0xAAAAu);
  player().death_state = 0;
  words().s(128, 1);
  EXPECT_EQ(shape(), 0u);
  words().s(128, 0);
  WriteU32(kBody + 8, kCharacter);
  // This single flag bit in the character's word at byte 20 is enough to refuse the shape.
  WriteU32(kCharacter + 20, 0x20000000);
  EXPECT_EQ(shape(), 0u);
  WriteU32(kCharacter + 20, 0);
  index = -1;
  EXPECT_EQ(shape(), 0u);
}

// With the real player look-up: each of the four players' bodies gives that
// player's own outline and heights, the last player's included, and a body no
// player owns gives none.
TEST_F(PlayerQueriesTest, EachPlayersBodyGivesThatPlayersShapeAndSwitch) {
  constexpr uint32_t kOutline = 0x40150000, kCount = kOutline + 4, kTop = kOutline + 8, kBottom = kOutline + 12;
  constexpr uint32_t kPlayers = 0x40200000, kBodies = 0x40300000, kStray = kBodies + 0x400;
  WriteF32(0x82000B88, 0.5f);
  auto record = [](uint32_t i) { return kPlayers + 0x4000 * i; };
  for (uint32_t i = 0; i < 4; ++i) {
    PlayerRecordBuilder(base(), record(i)).Slot(i).Body(kBodies + 0x100 * i);
    RecordWords w{base(), record(i)};
    w.u(432, 1);
    // Every player gets its own bottom and top, so a record mixed up with another is noticed.
    // Player 0 spans 10 to 13.5 and player 3 spans 40 to 46.5.
    w.f(372, 10.0f * static_cast<float>(i + 1));
    w.f(396, 1.0f);
    w.f(420, 2.0f);
    w.f(8252, static_cast<float>(i));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    WriteU32(kOutline, 0);
    WriteU32(kCount, 0);
    ASSERT_FALSE(Call(slots::PlayerCollisionShape, {kBodies + 0x100 * i, kOutline, kCount, kTop, kBottom}).stopped);
    EXPECT_EQ(ReadU32(kCount), 4u) << i;
    EXPECT_EQ(ReadU32(kOutline), record(i) + 436) << i;
    EXPECT_FLOAT_EQ(ReadF32(kBottom), 10.0f * static_cast<float>(i + 1)) << i;
    EXPECT_FLOAT_EQ(ReadF32(kTop), 0.5f + 10.0f * static_cast<float>(i + 1) + 3.0f + static_cast<float>(i)) << i;
  }
  // Starting from 7 shows that a refusal writes a count of 0 and does not merely leave the old
  // one.
  WriteU32(kCount, 7);
  ASSERT_FALSE(Call(slots::PlayerCollisionShape, {kStray, kOutline, kCount, kTop, kBottom}).stopped);
  EXPECT_EQ(ReadU32(kCount), 0u);

  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kBodies + 0x300, 0}).stopped);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU32(record(i) + 432), i == 3 ? 0u : 1u) << i;
  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kStray, 0}).stopped);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(record(i) + 432), 1u) << i;
}

// A look-up answering past the four players names no record: no shape, and
// nothing is read from the word past the player table or from address 0 up.
TEST_F(PlayerQueriesTest, APlayerIndexPastTheTableGivesNoShapeAndChangesNothing) {
  constexpr uint32_t kOutline = 0x40150000, kCount = kOutline + 4, kTop = kOutline + 8, kBottom = kOutline + 12;
  PlayerRecordBuilder(base(), kOther).Slot(3);
  RecordWords{base(), kOther}.u(432, 1);
  WriteU32(kPlayerRecords + 16, kRecord);  // the word past the table
  // Guest words are big-endian, so byte 3 is the lowest byte of word 432. Setting it makes a
  // record wrongly taken from address 0 or 1 look enabled.
  for (uint32_t low : {0u, 1u}) WriteU8(low + 432 + 3, 1);  // what records at 0 or 1 would answer
  words().u(432, 1);
  int32_t index = 3;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(index));
  });
  Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  WriteU32(kCount, 0);
  ASSERT_FALSE(Call(slots::PlayerCollisionShape, {kBody, kOutline, kCount, kTop, kBottom}).stopped);
  EXPECT_EQ(ReadU32(kCount), 4u);
  EXPECT_EQ(ReadU32(kOutline), kOther + 436);
  // Index 4 is the first one past the table, where the test has put the address of an enabled
  // record. Index 3 just before it must still work.
  index = 4;
  WriteU32(kOutline, 0xAAAA);
  ASSERT_FALSE(Call(slots::PlayerCollisionShape, {kBody, kOutline, kCount, kTop, kBottom}).stopped);
  EXPECT_EQ(ReadU32(kCount), 0u);
  EXPECT_EQ(ReadU32(kOutline), 0xAAAAu);
  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kBody, 0}).stopped);
  EXPECT_EQ(words().u(432), 1u);
  index = 3;
  ASSERT_FALSE(Call(slots::SetPlayerPositionEnabled, {kBody, 0}).stopped);
  EXPECT_EQ(ReadU32(kOther + 432), 0u);
}

TEST_F(PlayerQueriesTest, SmallAccessorsOfTheCurrentPlayer) {
  WriteU32(kAltControlRecord, 0x40170000);
  for (uint32_t mode : {0u, 1u, 2u}) {
    WriteU32(kAltControlMode, mode);
    EXPECT_EQ(Call(slots::GetAltControlRecord).u32(), mode == 1 ? 0x40170000u : 0u) << mode;
  }
  player().stance = 5;
  // The answer is the smaller of stance and headroom, tried with each of the two as the smaller
  // one.
  player().headroom = 3;
  EXPECT_EQ(Call(slots::ShotPlayerLeaf).s32(), 3);
  player().stance = 3;
  player().headroom = 5;
  EXPECT_EQ(Call(slots::ShotPlayerLeaf).s32(), 3);
  words().f(508, -0.5f);
  EXPECT_EQ(Call(slots::CurrentPlayerGaugeNonNegative).u32(), 0u);
  // NaN answers 1, so the test behind this is whether the gauge is below zero, not whether it is
  // at least zero. The two differ for NaN alone.
  words().f(508, NAN);
  EXPECT_EQ(Call(slots::CurrentPlayerGaugeNonNegative).u32(), 1u);
  WriteF32(0x824240CC, 4.0f);
  words().f(1460, 8.0f);
  ASSERT_FALSE(Call(slots::PlayerStageSetupLeaf, {}, {2.0}).stopped);
  EXPECT_FLOAT_EQ(words().f(1460), 16.0f);  // (1 / 2) x 4
  EXPECT_FLOAT_EQ(ReadF32(0x824240D0), 0.5f);
  // The first call scales 8 by 4 / 2 = 2. Repeating it with the same argument must leave 16, so
  // the factor is not applied twice.
  ASSERT_FALSE(Call(slots::PlayerStageSetupLeaf, {}, {2.0}).stopped);
  EXPECT_FLOAT_EQ(words().f(1460), 16.0f);
}

}  // namespace
}  // namespace tb::test
