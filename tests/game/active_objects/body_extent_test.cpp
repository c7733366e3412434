// A player's body asked for its size through the world's position query.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "active_objects/body_extent.h"
#include "active_objects/position_queries.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "support/unplaced_notes.h"
#include "image_constants.h"

namespace tb::test {
namespace {

// The first player owns kExtentOtherBody and the second owns kExtentBody, so most queries below
// ask about a body that is not the current player's.
constexpr uint32_t kExtentPlayer = 0x40100000, kExtentSecond = 0x40110000;
constexpr uint32_t kExtentBody = 0x40130000, kExtentOtherBody = 0x40131000, kExtentOut = 0x40150000;

class BodyExtentTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kExtentPlayer).Slot(0).Current().Body(kExtentOtherBody);
    PlayerRecordBuilder(base(), kExtentSecond).Slot(1).Body(kExtentBody);
    WriteU8(kExtentBody, kThingPlayerBody);
    WriteU8(kExtentOtherBody, kThingPlayerBody);
    WriteF32(kBodyExtentMargin, 0.5f);
    WriteF32(kBodyExtentBase, 2.0f);
    // The sizes go into the second player's record only. A query that answered from the current
    // player would not find the 1.25 radius here.
    auto& p = View<PlayerRecord>(base(), kExtentSecond);
    p.collision_radius = 1.25f;
    p.head_height = 3.0f;
    p.head_height_2 = 10.0f;
    p.dip_offset = -1.0f;
    // -7 is a value no expected size has, so a test can tell an output that was written as 0 from
    // one that was left alone.
    for (uint32_t k = 0; k < 3; ++k) WriteF32(kExtentOut + 4 * k, -7.0f);
  }
  float Out(uint32_t k) { return ReadF32(kExtentOut + 4 * k); }
};

// The body's own player answers, not the current one.
TEST_F(BodyExtentTest, TheBodysPlayerGivesRadiusHeightAndBase) {
  ASSERT_FALSE(Call(slots::PositionGroundValue, {kExtentBody, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(0), 1.25f);
  // The height is both head heights plus the dip offset plus the margin, less the base: 3 + 10 - 1
  // + 0.5 - 2 = 10.5. The base is also handed out by itself as the third output.
  EXPECT_FLOAT_EQ(Out(1), 3.0f + 10.0f - 1.0f + 0.5f - 2.0f);
  EXPECT_FLOAT_EQ(Out(2), 2.0f);
  View<PlayerRecord>(base(), kExtentPlayer).collision_radius = 0.75f;  // the first player's body
  ASSERT_FALSE(
      Call(slots::PositionGroundValue, {kExtentOtherBody, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(0), 0.75f);
}

// On a player's copy: from the floor to the eye's height.
TEST_F(BodyExtentTest, WithoutItsMarginAndBaseTheBodyReachesFromTheFloorToTheEye) {
  UnplacedNotes notes;
  // SetUp gave both words values, so they are cleared here before the call. The height then loses
  // its + 0.5 and - 2 and comes to 12.
  WriteF32(kBodyExtentMargin, 0.0f);
  WriteF32(kBodyExtentBase, 0.0f);
  ASSERT_FALSE(Call(slots::PositionGroundValue, {kExtentBody, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(1), 3.0f + 10.0f - 1.0f);
  EXPECT_FLOAT_EQ(Out(2), 0.0f);
  EXPECT_EQ(notes.About("kBodyExtentBase"),
            "kBodyExtentMargin, kBodyExtentBase read 0: a player's body reaches from the floor to the eye's height");
}

// The last of the four players' bodies gives that player's size; a look-up
// answering past the four gives none, whatever the word after the table holds.
TEST_F(BodyExtentTest, TheFourthPlayersBodyGivesItsOwnSizeAndNoIndexPastIt) {
  constexpr uint32_t kExtentFourth = 0x40120000, kExtentFourthBody = 0x40133000;
  // Slot 2 gets a record as well, so the table has no gap before the fourth player.
  PlayerRecordBuilder(base(), kExtentSecond + 0x4000).Slot(2);
  PlayerRecordBuilder(base(), kExtentFourth).Slot(3).Body(kExtentFourthBody);
  WriteU8(kExtentFourthBody, kThingPlayerBody);
  View<PlayerRecord>(base(), kExtentFourth).collision_radius = 2.5f;
  ASSERT_FALSE(
      Call(slots::PositionGroundValue, {kExtentFourthBody, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(0), 2.5f);
  // The table is four words of 4 bytes, so +16 is the first word past it. It points at a real
  // record with radius 1.25, and the doubled look-up answers 4: reading that entry would give 1.25
  // instead of the expected 0.
  WriteU32(kPlayerRecords + 16, kExtentSecond);
  DoubleReturning(slots::FindPlayerIndexByObject, 4);
  ASSERT_FALSE(Call(slots::PositionGroundValue, {kExtentBody, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(0), 0.0f);
}

TEST_F(BodyExtentTest, ABodyNoPlayerOwnsHasNoSize) {
  constexpr uint32_t kExtentStray = 0x40132000;
  // The stray has the type byte of a player's body but stands in no player's record, so the
  // failure comes from the owner search and not from the type.
  WriteU8(kExtentStray, kThingPlayerBody);
  ASSERT_FALSE(Call(slots::PositionGroundValue, {kExtentStray, kExtentOut, kExtentOut + 4, kExtentOut + 8}).stopped);
  EXPECT_FLOAT_EQ(Out(0), 0.0f);
  // Only the radius is set to 0 on this path. The height and base outputs keep what the caller had
  // in them, so a caller has to look at the radius first.
  EXPECT_FLOAT_EQ(Out(1), -7.0f);
  EXPECT_FLOAT_EQ(Out(2), -7.0f);
}

}  // namespace
}  // namespace tb::test
