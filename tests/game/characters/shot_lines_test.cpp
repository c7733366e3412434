// Shot lines and ray crossings in the ground plane, characters hearing the
// player's noise, the cries of hit characters and turning toward a point.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/shot_lines.h"
#include "core_matrix/matrix.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "stage_objects/stage_objects.h"
#include "game/characters/character_bench.h"
#include "render_models/render_models.h"

namespace {

using namespace tb;
using namespace tb::test;
using Vec = std::vector<float>;

// Adds a scripted blocking edge to the bench. Tests move the edge's two end points, and the code
// under test reads them back through the collision-result call after a line test reports a hit.
class ShotLinesTest : public CharacterBench {
 protected:
  void SetUp() override {
    CharacterBench::SetUp();
    WriteF32(kConstAD8, 1.0f);
    Double(slots::ClearCollisionResult);
    // The double writes three floats through each of r3 and r4 and returns 1, which says there is
    // an edge. It captures the fixture, so an edge set later in a test takes effect on the next
    // call without a new double.
    Double(slots::GetCollisionResult, [this](PPCContext& c, uint8_t* b) {
      for (unsigned k = 0; k < 3; ++k) {
        StoreF32(b, c.r3.u32 + 4 * k, edge_a_[k]);
        StoreF32(b, c.r4.u32 + 4 * k, edge_b_[k]);
      }
      c.r3.u64 = 1;
    });
  }
  Vec edge_a_{0, 0, 0}, edge_b_{0, 0, 0};
};

// The character's own collision must be off while its line is tested and on again afterwards,
// which the log 0, 1 shows. With no wall the whole requested length comes back; with one, the
// distance to the crossing of the heading and the reported edge.
TEST_F(ShotLinesTest, ShotLineRunsToTheFirstWallOrItsFullLength) {
  // Heading 0 looks along +z from (10, 2, 20).
  const auto run = [&](float dist) {
    // The floats are heading, length, low and high: 3 and 4 reach the line test unchanged as its
    // height range, and 0x13 as its mask. From z = 20 with length 50 the line ends at z = 70.
    return Call(slots::CharacterShotLineTest, {kPos, 0, 0, 0x13}, {0.0, dist, 3.0, 4.0}).f32();
  };
  EXPECT_EQ(run(50.0f), 50.0f);
  ASSERT_EQ(lines_.size(), 1u);
  const LineCall& l = lines_[0];
  EXPECT_EQ(l.word_in, kTriangle);
  EXPECT_EQ((Vec{l.sx, l.sz, l.ex, l.ez, l.low, l.high, l.f3, l.f4}), (Vec{10, 20, 10, 70, 3, 4, 0, 1}));
  EXPECT_EQ(l.mask, 0x13u);
  EXPECT_EQ(collidable_log_, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(ReadU32(kPos + 24), kTriangle);  // the test's word is a copy
  // A wall across at z = 32: 12 units free.
  edge_a_ = {0, 0, 32};
  edge_b_ = {30, 0, 32};
  // This queued answer makes the next line test report a block and hand back another triangle
  // word. The position's own word must still be kTriangle afterwards.
  answers_.push_back({0, kTriangle + 0x40});
  EXPECT_FLOAT_EQ(run(50.0f), 12.0f);
  EXPECT_EQ(ReadU32(kPos + 24), kTriangle);
  EXPECT_TRUE(Collidable());
}

TEST_F(ShotLinesTest, RayCrossingOfALine) {
  // Each case is a line through A and B, a ray from C along D, and the expected point. In the
  // second, x = 5 - t must equal z = t, so t = 2.5. The last two have no crossing to solve for and
  // check which input point is returned instead. The inputs give exact binary fractions, so the
  // results can be compared without a tolerance.
  const struct {
    Vec a, b, c, d, out;
  } cases[] = {
      {{0, 0, 10}, {10, 0, 10}, {2, 1, 0}, {0, 2, 1}, {2, 21, 10}},  // t = 10 carries y along
      {{0, 0, 0}, {10, 0, 10}, {5, 0, 0}, {-1, 0, 1}, {2.5f, 0, 2.5f}},
      {{1, 2, 3}, {11, 2, 3}, {5, 5, 5}, {1, 9, 0}, {1, 2, 3}},      // parallel: A
      {{1, 2, 3}, {11, 2, 3}, {5, 5, 5}, {0, 9, 0}, {5, 5, 5}},      // no ground direction: C
  };
  constexpr uint32_t kA = 0x30005000, kB = 0x30005010, kC = 0x30005020, kD = 0x30005030, kR = 0x30005040;
  for (const auto& c : cases) {
    WriteVec(kA, c.a[0], c.a[1], c.a[2]);
    WriteVec(kB, c.b[0], c.b[1], c.b[2]);
    WriteVec(kC, c.c[0], c.c[1], c.c[2]);
    WriteVec(kD, c.d[0], c.d[1], c.d[2]);
    Call(slots::IntersectLineWithRayXZ, {kA, kB, kC, kD, kR});
    EXPECT_EQ(ReadVec(kR), c.out);
  }
}

// The height here is taken from the edge: the ray stays at y = 0, while the edge rises from 4 to 8
// and gives 6 at its middle. The plain ray crossing tested above carries the ray's own height
// along.
TEST_F(ShotLinesTest, EdgeCrossingUsesTheLastBlockedEdge) {
  edge_a_ = {0, 4, 10};
  edge_b_ = {10, 8, 10};
  WriteVec(kPoint, 5, 0, 0);
  WriteVec(kDir, 0, 0, 1);
  Call(slots::CollisionEdgeCrossing, {kPoint, kDir, kOut});
  EXPECT_EQ(ReadVec(kOut), (Vec{5, 6, 10}));  // half way along the edge, its height too
}

TEST_F(ShotLinesTest, NoiseReachesCharactersWithinTheirScaledHearing) {
  constexpr uint32_t kSlots = 0x30010000;
  WriteU32(kChrSlotsWord, kSlots);
  WriteF32(0x82000B80, 10.0f);
  // Slots 0 and 1 hear equally well, so the free slot's zero model word alone can keep slot 1 out
  // of the result.
  const float hearing[] = {2.0f, 2.0f, 1.0f, 5.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t chr = kSlots + kCharacterRecordSize * i;
    WriteU32(chr + 28, i == 1 ? 0 : kModel);  // slot 1 is free
    WriteF32(chr + 236, hearing[i]);
  }
  Double(slots::AiDistanceToPlayer, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
  std::vector<uint64_t> heard;
  Double(slots::CharacterHearPlayer, [&](PPCContext& c, uint8_t*) { heard.push_back(c.r3.u64); });
  // Clears the list first, so each returned copy holds the characters of one alert. A character
  // hears when hearing x noise x the constant 10 is strictly above its distance, which the double
  // fixes at 20.
  const auto alert = [&](int32_t count, float noise) {
    heard.clear();
    WriteU32(kChrSlotCountWord, uint32_t(count));
    Call(slots::AlertCharactersToNoise, {}, {noise});
    return heard;
  };
  // 2 x 1.5 x 10 = 30 and 5 x 1.5 x 10 exceed 20; 1 x 1.5 x 10 does not.
  EXPECT_EQ(alert(4, 1.5f), (std::vector<uint64_t>{kSlots, kSlots + 3 * kCharacterRecordSize}));
  EXPECT_EQ(alert(4, 1.0f), (std::vector<uint64_t>{kSlots + 3 * kCharacterRecordSize}));  // 20 is not above 20
  EXPECT_TRUE(alert(4, 0.0f).empty());
  EXPECT_TRUE(alert(0, 9.0f).empty());
  // The count is stored as 0xFFFFFFFF and has to be read as signed; taken as unsigned it would
  // send the scan far past the four slots.
  EXPECT_TRUE(alert(-1, 9.0f).empty());
}

// Each voice set keeps its own counter. The first set has ids 13 to 15, so four cries play 13, 14,
// 15, 13 and leave its counter at 1. The second starts at 134: counter 23 gives 157, 24 gives 158,
// and the next cry wraps to 134.
TEST_F(ShotLinesTest, HitCriesRotateThroughTheVoiceSetOfTheHead) {
  constexpr uint32_t kHeads = 0x82729038;
  WriteU32(kAudioEngineRecordWord, 0xE1);
  WriteU32(kEffectsBankWord, 0xB1);
  WriteU8(kHeads + 36 * 4, 1);  // head 4 speaks with set B
  std::vector<uint64_t> ids;
  // The returned handle is built from the sound id, so the positioning call can be matched to the
  // cry that started it: the last one must get 0x5000 + 134 and the address of the position's
  // coordinates.
  auto& play = Double(slots::PlaySoundEffect, [&](PPCContext& c, uint8_t*) {
    ids.push_back(c.r4.u64);
    c.r3.u64 = 0x5000 + c.r4.u64;
  });
  auto& place = Double(slots::SetSoundPositionForward);
  const auto cry = [&](uint8_t head, int times) {
    // The byte at +15 selects the 36-byte table record whose first byte picks the voice set.
    WriteU8(kChr + 15, head);
    for (int i = 0; i < times; ++i) Call(slots::CharacterPlayHitSound, {kChr});
  };
  cry(0, 4);
  WriteU32(0x83062BF8, 23);
  cry(4, 3);
  EXPECT_EQ(ids, (std::vector<uint64_t>{13, 14, 15, 13, 157, 158, 134}));
  EXPECT_EQ(play.last().r[0], 0xE1u);
  EXPECT_EQ(play.last().r[2], 0u);
  EXPECT_EQ(play.last().r[3], 0xB1u);
  EXPECT_EQ(play.last().r[4], 0x82006F44u);
  EXPECT_EQ(play.last().r[5], 2666u);
  EXPECT_EQ(play.calls[0].r[5], 2678u);
  EXPECT_EQ(place.last().r[0], 0x5000u + 134);
  EXPECT_EQ(place.last().r[1], kPos + 12);
  EXPECT_EQ(ReadU32(0x83062BF4), 1u);
  // A counter beyond its set starts the set again.
  WriteU32(0x83062BF4, 99);
  cry(0, 1);
  EXPECT_EQ(ids.back(), 13u);
}

// For a player's body, the owning player's record comes first: a nonzero word at +480 silences the
// cry.
TEST_F(ShotLinesTest, PlayersBodiesCryByTheirPlayer) {
  constexpr uint32_t kPlayer = 0x30020000;
  WriteU8(kPos, kThingPlayerBody);
  WriteU32(kPlayerRecords + 4, kPlayer);
  std::vector<uint64_t> ids;
  Double(slots::PlaySoundEffect, [&](PPCContext& c, uint8_t*) { ids.push_back(c.r4.u64); });
  Double(slots::SetSoundPositionForward);
  int32_t index = 1;
  Double(slots::FindPlayerIndexByObject, [&](PPCContext& c, uint8_t*) { c.r3.u64 = uint32_t(index); });
  uint32_t players = 2;
  Double(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  auto& flag = Double(slots::PlayerCharacterByte2, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x101; });
  WriteU32(kPlayer + 480, 1);
  Call(slots::CharacterPlayHitSound, {kChr});
  EXPECT_TRUE(ids.empty());
  WriteU32(kPlayer + 480, 0);
  Call(slots::CharacterPlayHitSound, {kChr});  // the player's flag byte 0x01: set B
  // A count of one after two calls shows that the silenced call ended before it asked for the
  // flag.
  ASSERT_EQ(flag.count(), 1u);
  EXPECT_EQ(flag.last().r[0], 1u);
  players = 1;
  index = -1;  // no player owns it: no flag to read, the head decides
  Call(slots::CharacterPlayHitSound, {kChr});
  EXPECT_EQ(ids, (std::vector<uint64_t>{134, 13}));
}

// The turn uses ground offsets only, so the point's height of 99 must not matter: (13 - 10, 24 -
// 20) = (3, 4) goes to the angle routine and its length 5 is stored at +60. Byte 0 and the float
// at +56 start with other values so that their resetting shows.
TEST_F(ShotLinesTest, AdjustRootTurnsTowardThePointAndRecordsTheDistance) {
  constexpr uint32_t kBlock = 0x30006000;
  WriteVec(kPoint, 13, 99, 24);  // 3 and 4 away from (10, 20)
  WriteU8(kBlock, 9);
  WriteF32(kBlock + 56, 5.0f);
  auto& angle = Double(slots::AngleOfVector2, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0.75; });
  auto& turn = Double(slots::ModelSetRootAngle);
  Call(slots::CharacterAdjustRoot, {kChr, kBlock, kPoint});
  EXPECT_EQ((Vec{float(angle.last().f[0]), float(angle.last().f[1])}), (Vec{3, 4}));
  EXPECT_EQ(ReadU8(kBlock), 6);
  EXPECT_EQ(ReadF32(kBlock + 56), 0.0f);
  EXPECT_EQ(ReadF32(kBlock + 60), 5.0f);
  ASSERT_EQ(turn.count(), 1u);
  EXPECT_EQ(turn.last().r[0], kModel);
  EXPECT_EQ(turn.last().f[0], 0.75);
}

}  // namespace
