/*
 * Tests the step that carries a player-steered object along: it places the object from the
 * player's position, then pushes the characters and damages the objects its footprint meets. The
 * bench lays out the player, the object and a list of position indexes at fixed guest addresses,
 * and doubles the geometry queries so that a test chooses their answers. A test describes the
 * neighbours, names them with List, calls Step, then reads guest memory and the recorded calls.
 */
#include <cmath>
#include <map>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_life.h"
#include "player_control/footprint.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"

namespace tb::test {
namespace {

using namespace life;

constexpr uint32_t kCarryPlayer = 0x40490000;
constexpr uint32_t kCarryObject = 0x404A0000, kCarryModel = 0x404A1000, kCarryChain = 0x404A2000;
constexpr uint32_t kCarryList = 0x404B0000, kCarryCharacters = 0x404C0000, kCarryPolygon = 0x404D0000;
// Fields these tests use in a position record: a type byte at 0 (3 for a character, 1 for an
// object), the owner's address at 8, x, y and z from 12, and the room word at 24.
constexpr uint32_t Position(uint16_t index) { return kPositionPool + kPositionRecordBytes * index; }
constexpr uint16_t kOwnIndex = 5;

class AltCarryBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kCarryPlayer).Slot(0).Current().Position(10.0f, 0.0f, 20.0f, 0x77);
    WriteF32(kFullTurnRadians, 2 * 3.14159265f);
    WriteF32(kGroundKeep, 0.5f);
    WriteF32(kGroundWeight, 0.25f);
    WriteF32(kConst30B4, 1.0f);
    WriteF32(kImageThree, 9.0f);
    WriteF32(kConst36E8, 4.0f);
    WriteU32(tb::kFrameStep, 1);
    WriteF32(kAltHeading, 0.0f);
    WriteF32(kAltSeatOffset + 8, 2.0f);
    WriteF32(kAltViewLevel, 0.3f);
    WriteF32(kAltAimSmoothed, 0.6f);
    // The steered object: scale 2, ground clearance 1.5 down its model chain.
    WriteU32(kAltControlRecord, Position(kOwnIndex));
    WriteU32(Position(kOwnIndex) + 8, kCarryObject);
    WriteU32(kCarryObject + 16, Position(kOwnIndex));
    WriteU32(kCarryObject + 20, kCarryModel);
    WriteF32(kCarryModel + 20, 2.0f);
    // The clearance sits at the end of a pointer chain: model + 8, then + 8, + 20 and + 4, with
    // the float at + 12 of the last block. Times the scale it is 1.5 x 2 = 3.
    WriteU32(kCarryModel + 8, kCarryChain);
    WriteU32(kCarryChain + 8, kCarryChain + 0x100);
    WriteU32(kCarryChain + 0x100 + 20, kCarryChain + 0x200);
    WriteU32(kCarryChain + 0x200 + 4, kCarryChain + 0x300);
    WriteF32(kCarryChain + 0x300 + 12, 1.5f);
    // Hand 0 holds the mode's item with its byte set.
    PlayerRecord& p = View<PlayerRecord>(base(), kCarryPlayer);
    p.hands[0].item = static_cast<int32_t>(kAltControlItem);
    p.hands[0].shot = 1;

    WriteU32(kRoomQueryListWord, kCarryList);
    WriteU16(kCarryList, 0xFFFF);
    // Adding one to the room word leaves a trace: the player's 0x77 must show up as 0x78 in the
    // position record, which proves that the walk's result was stored there.
    walk_ = &Double(slots::CollisionWalkTilesPlain,
                    [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, Load32(b, c.r3.u32) + 1); });
    Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = 3.0; });
    place_ = &Double(slots::PlaceObject);
    Double(slots::ObjectMatrixStep);
    corners_ = &Double(slots::AltFootprintCorners);
    Double(slots::PositionTypeStep);
    Double(slots::RoomVisibilityQuery);
    // This 0.75 has to come back as the radius that the CircleTouchesOutline double checks, which
    // ties the two calls together.
    Double(slots::PositionGroundValue, [](PPCContext& c, uint8_t* b) { StoreF32(b, c.r4.u32, 0.75f); });
    // The query is handed the address of the coordinates, 12 bytes into the record, so taking 12
    // off gives the map's key. A record no test described reads as 0, since the map's operator[]
    // adds missing keys with zero.
    Double(slots::PositionRangeScan, [this](PPCContext& c, uint8_t*) { c.r3.u64 = inside_[c.r3.u32 - 12]; });
    Double(slots::CircleTouchesOutline, [this](PPCContext& c, uint8_t*) {
      EXPECT_DOUBLE_EQ(c.f1.f64, 0.75);
      c.r3.u64 = reach_[c.r3.u32 - 12];
    });
    Double(slots::PositionCollisionDataFull, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r4.u32, kCarryPolygon);
      Store32(b, c.r5.u32, points_[c.r3.u32]);
    });
    // Outlines overlap on every call, so what spares an object in these tests is a point count of
    // zero, another type byte or being the steered object itself.
    Double(slots::OutlinesOverlap, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    pushes_ = &Double(slots::CharacterBlastKnockdown);
    damage_ = &Double(slots::DamageObjectTree);
    sounds_ = &Double(slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x9000 + c.r4.u32; });
    placed_sounds_ = &Double(slots::SetSoundPositionForward);
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  }
  void Step() { Call(slots::AltControlObjectPhase); }
  // A character at position `index`, action byte `action`, flags `flags`.
  void Character(uint16_t index, uint8_t action, uint32_t flags, uint32_t inside, uint32_t reach) {
    const uint32_t character = kCarryCharacters + 0x100 * index;
    WriteU8(Position(index), 3);
    WriteU32(Position(index) + 8, character);
    WriteF32(Position(index) + 16, 7.0f + index);
    WriteU8(character + 7, action);
    WriteU32(character + 20, flags);
    inside_[Position(index)] = inside;
    reach_[Position(index)] = reach;
  }
  // Writes from the start of the list each time and closes it with 0xFFFF, so a shorter list hides
  // older entries behind the mark; List({1}) leaves 1, 0xFFFF.
  void List(std::initializer_list<uint16_t> indexes) {
    uint32_t a = kCarryList;
    for (uint16_t i : indexes) {
      WriteU16(a, i);
      a += 2;
    }
    WriteU16(a, 0xFFFF);
  }

  CallRecorder *walk_, *place_, *corners_, *pushes_, *damage_, *sounds_, *placed_sounds_;
  std::map<uint32_t, uint32_t> inside_, reach_, points_;
};

TEST_F(AltCarryBench, ObjectIsPlacedUnderThePlayerAndFollowsTheGround) {
  WriteF32(kCarryObject + 208, 2.0f);
  Step();
  EXPECT_EQ(ReadU32(kCarryObject + 196), 1u);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 200), 0.3f);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 204), 0.6f);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 220), 0.0f);
  // A full turn is no turn: the pivot is twice the seat offset behind the player.
  EXPECT_NEAR(ReadF32(kCarryObject + 88), 10.0f, 1e-5f);
  EXPECT_NEAR(ReadF32(kCarryObject + 96), 16.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 212), 3.0f);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 208), 4.0f);               // 2 x 0.5 + 3
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 92), 1.0f - (3.0f - 1.0f));  // 1 - (1.5 x 2 - 0.25 x 4)
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_FLOAT_EQ(ReadF32(Position(kOwnIndex) + 12 + 4 * k), ReadF32(kCarryObject + 88 + 4 * k));
  EXPECT_NEAR(ReadF32(kCarryObject + 24), 2.0f, 1e-5f);  // the scaled matrix
  EXPECT_EQ(ReadU32(Position(kOwnIndex) + 24), 0x78u);   // the walk's room word
  EXPECT_DOUBLE_EQ(walk_->last().f[0], 10.0);
  EXPECT_NEAR(walk_->last().f[3], 16.0, 1e-5);
  EXPECT_EQ(place_->last().r[0], kCarryObject);
  EXPECT_EQ(corners_->last().r[1], kCarryPlayer + 1460);

  // No tick: the accumulator stays, the ground height is still refreshed.
  WriteU32(tb::kFrameStep, 0);
  Double(slots::TileFloorHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = 5.0; });
  Step();
  // By the sum above, a tick would have given 4 x 0.5 + 5 = 7, so 4 shows that the accumulator was
  // not advanced.
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 208), 4.0f);
  EXPECT_FLOAT_EQ(ReadF32(kCarryObject + 212), 5.0f);
}

TEST_F(AltCarryBench, FootprintPushesCharactersAndDamagesObjects) {
  Character(1, 4, 0, 1, 0);           // walking, under the footprint: bumped with a cry
  Character(2, 4, kBumpedBit, 1, 0);  // already cried out: pushed only
  Character(3, 4, 0, 0, 1);           // within reach only: pushed only
  Character(4, 4, 0, 0, 0);           // out of reach: left alone
  Character(6, 2, 0, 1, 0);           // not walking: pushed only
  WriteU8(Position(7), 1);            // objects: one overlapping, one without a polygon
  WriteU32(Position(7) + 8, 0x404E0000);
  points_[Position(7)] = 4;
  WriteU8(Position(8), 1);
  points_[Position(8)] = 0;
  // The steered object is listed with an outline of its own; the single damage call expected below
  // shows that it skips itself.
  WriteU8(Position(kOwnIndex), 1);
  points_[Position(kOwnIndex)] = 4;
  WriteU8(Position(9), 2);  // another kind: nothing
  List({1, 2, kOwnIndex, 3, 4, 6, 7, 8, 9});
  WriteU32(kRunFrameCount, 4);  // 4 mod 3 = 1: both cries
  Step();

  std::vector<uint32_t> pushed;
  for (const RecordedCall& c : pushes_->calls) pushed.push_back(static_cast<uint32_t>(c.r[0]));
  EXPECT_EQ(pushed, (std::vector<uint32_t>{kCarryCharacters + 0x100, kCarryCharacters + 0x200,
                                           kCarryCharacters + 0x300, kCarryCharacters + 0x600}));
  const RecordedCall& push = pushes_->calls[0];
  EXPECT_EQ(push.r[3], 1u);
  EXPECT_DOUBLE_EQ(push.f[0], 9.0);
  const uint32_t origin = static_cast<uint32_t>(push.r[1]);
  // Pushes share one origin buffer, so after the step the address taken from the first push holds
  // the last one's values: 7 + 6 = 13 for character 6, not 8 for character 1.
  EXPECT_FLOAT_EQ(ReadF32(origin + 4), 7.0f + 6);  // the last push's character height, the pivot's x and z
  EXPECT_FLOAT_EQ(ReadF32(origin), ReadF32(kCarryObject + 88));
  EXPECT_EQ(ReadU32(kCarryCharacters + 0x100 + 20), kBumpedBit);
  // Being pushed does not set the bit by itself: character 3 was within reach but not under the
  // footprint, and gave no cry.
  EXPECT_EQ(ReadU32(kCarryCharacters + 0x300 + 20), 0u);

  ASSERT_EQ(sounds_->count(), 2u);
  EXPECT_EQ(sounds_->calls[0].r[1], 183u);
  EXPECT_EQ(sounds_->calls[0].r[5], 7419u);
  EXPECT_EQ(sounds_->calls[1].r[1], 213u);
  EXPECT_EQ(placed_sounds_->last().r[1], Position(1) + 12);

  ASSERT_EQ(damage_->count(), 1u);
  const RecordedCall& hit = damage_->last();
  EXPECT_EQ((std::array<uint64_t, 5>{hit.r[0], hit.r[1], hit.r[2], hit.r[3], hit.r[4]}),
            (std::array<uint64_t, 5>{Position(7), 0, 0x404E0000 + 88, 32, 2}));
  EXPECT_DOUBLE_EQ(hit.f[0], 4.0);
  EXPECT_EQ(ReadU32(kAltImpactTimer), 90u);
}

TEST_F(AltCarryBench, BumpCryFollowsTheCounter) {
  // The counter's remainder by 3 picks the cry: 0 gives 183, 1 gives both, 2 gives 213. Counter 5
  // leaves 2, so it repeats the third case and shows a remainder at work, not a plain comparison.
  const std::pair<uint32_t, std::vector<uint64_t>> cases[] = {{0, {183}}, {1, {183, 213}}, {2, {213}}, {5, {213}}};
  for (const auto& [counter, expected] : cases) {
    // Set up anew for each counter because the step leaves kBumpedBit in the flags, and a
    // character carrying it would make no sound in the next case.
    Character(1, 4, 0, 1, 0);
    List({1});
    WriteU32(kRunFrameCount, counter);
    sounds_->calls.clear();
    Step();
    std::vector<uint64_t> ids;
    for (const RecordedCall& c : sounds_->calls) ids.push_back(c.r[1]);
    EXPECT_EQ(ids, expected) << counter;
  }
  // An empty list bumps and damages nothing.
  List({});
  pushes_->calls.clear();
  Step();
  EXPECT_EQ(pushes_->count(), 0u);
  // This recorder is not cleared in the test, so zero also covers the four steps of the loop,
  // whose list held a character and no object.
  EXPECT_EQ(damage_->count(), 0u);
}

}  // namespace
}  // namespace tb::test
