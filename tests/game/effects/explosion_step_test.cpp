// A running explosion: its updates grow it, deal damage in area steps,
// start its emitter and its ground mark at their ages, and end it.
#include <tuple>
#include <vector>

#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "effects/explosion_step.h"
#include "effects/sprite_effects.h"
#include "game/effects/effects_bench.h"
#include "player_control/player_control.h"
#include "player_control/player_hits.h"
#include "players/record_accessors.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;

constexpr uint32_t kThingList = 0x7FE01000;
constexpr uint32_t kObject = 0x7FE02000;

class ExplosionStepTest : public tb::test::EffectsBench {
 protected:
  void SetUp() override {
    EffectsBench::SetUp();
    WriteU32(kFrameStep, 1);
    Double(slots::PositionTypeStep);
    Double(slots::RoomVisibilityQuery, [](PPCContext&, uint8_t* b) { Store32(b, kRoomQueryListWord, kThingList); });
    placement_ = &Double(slots::PositionPlacementUpdate);
    emitters_ = &Double(slots::SpawnSpriteEffect);
    objects_ = &Double(slots::DamageObjectTree);
    characters_ = &Double(slots::CharacterBlastKnockdown);
    players_ = &Double(slots::PlayerTakeHit);
    DoubleReturning(slots::GetCurrentPlayerIndex, 1);
    DoubleReturning(slots::FindPlayerIndexByObject, 0);
    selected_ = &Double(slots::SelectCurrentPlayer);
    DoubleReturning(slots::GetAltControlMode, 0);
    WriteF32(kOnePlayerBlastFactor, 1.0f);
    Things({});
  }
  uint32_t Thing(uint32_t index) const { return kPositionPool + 80 * index; }
  // Things of the rooms: (index, type, offset from the explosion).
  struct Placed {
    uint32_t index;
    uint8_t type;
    float dx, dy, dz;
  };
  void Things(std::vector<Placed> things, uint32_t at = kPoint) {
    uint32_t n = 0;
    for (const Placed& t : things) {
      const uint32_t p = Thing(t.index);
      for (uint32_t i = 0; i < 80; i += 4) WriteU32(p + i, 0);
      WriteU8(p, t.type);
      const float x = ReadF32(at) + t.dx, y = ReadF32(at + 4) + t.dy, z = ReadF32(at + 8) + t.dz;
      if (IsObjectThing(t.type)) {
        WriteU32(p + 8, kObject);
        WritePoint(kObject + 88, x, y, z);
        WriteU32(kObject + 12, 0);
        WriteU32(kObject + 100, 0);
      } else {
        WriteU32(p + 8, kObject + 0x200 + 0x10 * t.index);
        WritePoint(p + 12, x, y, z);
      }
      WriteU16(kThingList + 2 * n++, static_cast<uint16_t>(t.index));
    }
    WriteU16(kThingList + 2 * n, 0xFFFF);
  }
  uint32_t Blast() { return ExplosionAt(0).position; }

  CallRecorder* placement_ = nullptr;
  CallRecorder* emitters_ = nullptr;
  CallRecorder* objects_ = nullptr;
  CallRecorder* characters_ = nullptr;
  CallRecorder* players_ = nullptr;
  CallRecorder* selected_ = nullptr;
};

TEST_F(ExplosionStepTest, ExplosionStepsDealsDamageLeavesItsMarkAndEnds) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 1).u32(), 1u);
  Things({{5, kThingCharacter, 1.0f, 0.0f, 0.0f}});
  std::vector<int16_t> ended_at;
  for (int i = 0; i < 40 && ExplosionAt(0).position != 0; ++i) {
    const uint32_t p = Blast();
    const auto r = Call(slots::ExplosionObjectStep, {p});
    ASSERT_FALSE(r.stopped);
    if (r.u32() == 1) ended_at.push_back(ExplosionAt(0).age);
  }
  // Growth from age 8 (40 steps, end margin 4): area steps at 8, 18, 28.
  EXPECT_EQ(ended_at, std::vector<int16_t>{36});
  ASSERT_EQ(characters_->count(), 3u);
  const float m = 1.0f - 1.0f / 5.8f;  // radius 5 + 4 x 8 / 40 at the first step
  EXPECT_NEAR(characters_->calls[0].f[0], 100.0f * m * m, 1e-3);
  EXPECT_EQ(characters_->calls[0].r[3], 1u);
  EXPECT_EQ(placement_->count(), 36u - 8u);

  // One emitter at age 20, of the type's kind, at the explosion.
  ASSERT_EQ(emitters_->count(), 1u);
  EXPECT_EQ(emitters_->last().r[0], kPositions + kPositionPoint);
  EXPECT_EQ(emitters_->last().r[2], 6u);
  // One ground mark at age 20, in room 4's frame (origin x 400, scale 2).
  const auto& mark = View<GroundMark>(base(), ReadU32(kGroundMarks));
  EXPECT_EQ(mark.room.get(), 4);
  EXPECT_FLOAT_EQ(mark.centre[0], 2.0f * 10.0f - 400.0f);
  EXPECT_EQ(ReadU32(kGroundMarkNext), 1u);
  // Flames thrown while growing: the budget is 2 x age / 40, plus one.
  uint32_t flames = 0;
  for (const auto& f : ExplosionAt(0).flames) flames += f.state > 0;
  EXPECT_EQ(flames, 40u);
}

// The growing blast places its position in a box of its reach about its
// point (10, 20, 30): sizes 4 and 2 and drift 1 give 4 / 2 + 1.5 = 3.5
// across and 2 / 2 + 1.5 = 2.5 up, the reach across also in f1.
TEST_F(ExplosionStepTest, TheGrowingBlastPlacesItsPositionInABoxOfItsReach) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 1).u32(), 1u);
  std::vector<std::vector<double>> boxes;
  std::vector<uint32_t> positions;
  Double(slots::PositionPlacementUpdate, [&](PPCContext& c, uint8_t*) {
    positions.push_back(c.r3.u32);
    std::vector<double> box;
    for (uint32_t at : {c.r4.u32, c.r5.u32})
      for (uint32_t i = 0; i < 3; ++i) box.push_back(ReadF32(at + 4 * i));
    box.push_back(c.f1.f64);
    boxes.push_back(box);
  });
  for (int i = 0; i < 12 && boxes.empty(); ++i) Call(slots::ExplosionObjectStep, {Blast()});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(positions[0], kPositions);
  EXPECT_EQ(boxes[0], (std::vector<double>{6.5, 17.5, 26.5, 13.5, 22.5, 33.5, 3.5}));
}

TEST_F(ExplosionStepTest, TheAreaStepTakesTheGrowingRadiusTwice) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 1).u32(), 1u);
  CallRecorder& area = Double(slots::ExplosionAreaStep);
  for (int i = 0; i < 12 && area.count() == 0; ++i) Call(slots::ExplosionObjectStep, {Blast()});
  ASSERT_GE(area.count(), 1u);
  // At age 8 of 40 steps the radius runs 5 + 4 x 8 / 40.
  EXPECT_FLOAT_EQ(static_cast<float>(area.calls[0].f[0]), 5.8f);
  EXPECT_FLOAT_EQ(static_cast<float>(area.calls[0].f[1]), 5.8f);
  EXPECT_EQ(area.calls[0].r[0], Blast());
}

TEST_F(ExplosionStepTest, NoStepNoChange) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  ExplosionAt(0).age = 39;
  WriteU32(kFrameStep, 0);
  EXPECT_EQ(Call(slots::ExplosionObjectStep, {Blast()}).u32(), 0u);
  EXPECT_EQ(ExplosionAt(0).age.get(), 39);
  EXPECT_NE(ExplosionAt(0).position.get(), 0u);
}

TEST_F(ExplosionStepTest, MultiTickUpdateStillMeetsTheEmitterAge) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 1).u32(), 1u);
  ExplosionAt(0).age = 18;
  WriteU32(kFrameStep, 3);  // 18 -> 21, each tick counted
  Call(slots::ExplosionObjectStep, {Blast()});
  EXPECT_EQ(ExplosionAt(0).age.get(), 21);
  EXPECT_EQ(emitters_->count(), 1u);
  EXPECT_EQ(ReadU32(kGroundMarkNext), 1u);
  Call(slots::ExplosionObjectStep, {Blast()});
  EXPECT_EQ(emitters_->count(), 1u);
}

TEST_F(ExplosionStepTest, AreaStepBoxFacesSourceAndSparedBodies) {
  SetupPools();
  constexpr uint32_t kSource = 11;
  ASSERT_EQ(Start(Thing(kSource), kBang, 0).u32(), 1u);
  Things({{3, kThingCharacter, 2.0f, 0.0f, 0.0f},     // on the face: inside, no damage
          {4, kThingCharacter, 2.01f, 0.0f, 0.0f},    // just outside
          {5, kThingCharacter, 0.0f, 0.0f, -2.0f},
          {6, kThingObject, 0.0f, 2.0f, 0.0f},        // the top face
          {7, kThingPlayerBody, 0.0f, 1.0f, 0.0f},    // straight above
          {8, 9, 0.0f, 0.0f, 0.0f},                   // a kind that is not hit
          {kSource, kThingCharacter, 0.0f, 0.0f, 0.0f}});
  WriteU32(Thing(5) + 4, 1);  // not taking part
  ExplosionAt(0).age = 8;
  ExplosionAt(0).next_area_step = 8;
  Call(slots::ExplosionAreaStep, {Blast()}, {2.0, 2.0});
  ASSERT_EQ(characters_->count(), 1u);
  EXPECT_EQ(characters_->last().r[0], kObject + 0x200 + 0x30);
  EXPECT_EQ(characters_->last().f[0], 0.0);
  EXPECT_EQ(characters_->last().r[1], Blast() + kPositionPoint);
  ASSERT_EQ(objects_->count(), 1u);
  EXPECT_EQ(objects_->last().r[0], Thing(6));
  EXPECT_EQ(objects_->last().f[0], 0.0);
  EXPECT_EQ(objects_->last().r[2], kObject + 88);
  EXPECT_EQ(objects_->last().r[3], 29u);
  ASSERT_EQ(players_->count(), 1u);
  EXPECT_NEAR(players_->last().f[0], 100.0 * 0.25, 1e-4);
  EXPECT_EQ(players_->last().f[1], 0.0);
  EXPECT_EQ(players_->last().f[2], 0.0);
  EXPECT_EQ(players_->last().r[3], 2u);
  ASSERT_EQ(selected_->count(), 2u);
  EXPECT_EQ(selected_->calls[1].r[0], 1u);  // the current player again
  EXPECT_EQ(ExplosionAt(0).next_area_step.get(), 8 + 40 / 4);

  // Not due yet: nothing.
  characters_->calls.clear();
  ExplosionAt(0).age = 17;
  Call(slots::ExplosionAreaStep, {Blast()}, {2.0, 2.0});
  EXPECT_EQ(characters_->count(), 0u);
}

TEST_F(ExplosionStepTest, PeerExplosionSparesBodiesAndShortIntervalsComeAtOnce) {
  SetupPools();
  WriteType(kBang, {.duration = 3, .debris = 0, .sound = 0, .damage = 10.0f});
  ASSERT_EQ(Start(0, kBang, 0, kTile, 0, 0xFFFFFFFFu, 1).u32(), 1u);
  Things({{3, kThingCharacter, 0.5f, 0.0f, 0.0f}, {6, kThingObject, 0.5f, 0.0f, 0.0f}});
  ExplosionAt(0).age = 5;
  Call(slots::ExplosionAreaStep, {Blast()}, {2.0, 2.0});
  EXPECT_EQ(characters_->count(), 0u);
  EXPECT_EQ(objects_->count(), 1u);
  EXPECT_EQ(ExplosionAt(0).next_area_step.get(), 5);
}

// The rising kind: below age 32 its point climbs 0.5 a step (a frame
// counts at most 15 steps), at 32 it keeps the type's sizes, past 32 it
// widens to 3 x age + 1 up to 120 across and 6 up. The placement box shows
// each: half the size plus 1.5 about the point.
TEST_F(ExplosionStepTest, TheRisingKindClimbsThenWidensUpToItsCap) {
  SetupPools();
  WriteType(kRisingExplosion, {.duration = 200, .debris = 0, .sound = 0, .damage = 10.0f});
  WriteF32(kConstB88, 0.5f);
  WriteF32(kImageThree, 3.0f);
  WriteF32(kConstB8C, 1.0f);
  WriteF32(kConst2EF4, 120.0f);
  WriteF32(kConstB84, 6.0f);
  std::vector<double> box;
  Double(slots::PositionPlacementUpdate, [&](PPCContext& c, uint8_t*) {
    box.clear();
    for (uint32_t at : {c.r4.u32, c.r5.u32})
      for (uint32_t i = 0; i < 3; ++i) box.push_back(ReadF32(at + 4 * i));
  });
  const struct {
    int16_t age;
    uint32_t step;
    float y, across, up;  // the point's height after, the box's half sizes
  } cases[] = {
      {31, 1, 20.5f, 3.5f, 2.5f},   {31, 14, 27.0f, 3.5f, 2.5f}, {31, 15, 27.5f, 3.5f, 2.5f},
      {31, 20, 27.5f, 3.5f, 2.5f},  {32, 1, 20.0f, 3.5f, 2.5f},  {33, 1, 20.0f, 51.5f, 4.5f},
      {39, 1, 20.0f, 60.5f, 4.5f},  {40, 1, 20.0f, 61.5f, 4.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " step " << c.step);
    ExplosionAt(0).position = 0;
    ASSERT_EQ(Start(0, kRisingExplosion, 0).u32(), 1u);
    ExplosionAt(0).age = c.age;
    WriteU32(kFrameStep, c.step);
    box.clear();
    Call(slots::ExplosionObjectStep, {Blast()});
    EXPECT_EQ(ReadF32(Blast() + 16), c.y);
    const std::vector<double> want{10.0 - c.across, c.y - c.up, 30.0 - c.across,
                                   10.0 + c.across, c.y + c.up, 30.0 + c.across};
    EXPECT_EQ(box, want);
  }
}

// The emitter of the rising kind starts at age 15; where its source stands
// on the ground it starts at the source: an object's place, another
// thing's point, with the source's triangle and rooms.
TEST_F(ExplosionStepTest, TheRisingKindsEmitterStartsAtItsSourceWhereTheSourceStands) {
  SetupPools();
  WriteType(kRisingExplosion, {.duration = 200, .debris = 0, .sound = 0, .damage = 10.0f});
  const uint32_t source = Thing(12);
  const struct {
    const char* name;
    uint8_t type;
    uint32_t triangle;
    int16_t age;
    bool at_source;
  } cases[] = {
      {"object on the ground", kThingObject, 0x7FE03000, 14, true},
      {"character on the ground", kThingCharacter, 0x7FE03000, 14, true},
      {"source off the ground", kThingCharacter, 0, 14, false},
      {"a step early", kThingCharacter, 0x7FE03000, 13, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 80; i += 4) WriteU32(source + i, 0);
    WriteU8(source, c.type);
    WriteU32(source + 8, kObject);
    WriteU32(source + 24, c.triangle);
    ExplosionAt(0).position = 0;
    ASSERT_EQ(Start(0, kRisingExplosion, 0).u32(), 1u);
    ExplosionAt(0).source = source;
    ExplosionAt(0).age = c.age;
    WriteU32(kFrameStep, 1);
    emitters_->calls.clear();
    Call(slots::ExplosionObjectStep, {Blast()});
    if (c.age != 14) {
      EXPECT_EQ(emitters_->count(), 0u);
      continue;
    }
    ASSERT_EQ(emitters_->count(), 1u);
    const auto& e = emitters_->last();
    if (c.at_source) {
      EXPECT_EQ(e.r[0], c.type == kThingObject ? kObject + 88 : source + kPositionPoint);
      EXPECT_EQ(e.r[1], c.triangle);
      EXPECT_EQ(e.r[3], source + kPositionRooms);
    } else {
      EXPECT_EQ(e.r[0], Blast() + kPositionPoint);
      EXPECT_EQ(e.r[3], Blast() + kPositionRooms);
    }
    EXPECT_EQ(e.r[2], 6u);
  }
}

// A player's body in reach takes the full damage times the square of its
// nearness to the box's faces, pushed along its level direction from the
// blast; alone it takes the one-player factor, in the other control mode
// twice. Blast-proof or unhurt objects are skipped.
TEST_F(ExplosionStepTest, APlayersBodyIsHitByItsNearnessAlongItsLevelDirection) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  WriteF32(kOnePlayerBlastFactor, 0.5f);
  const struct {
    const char* name;
    float dx, dy, dz;
    uint32_t players, mode;
    float damage, hx, hz;
  } cases[] = {
      {"ahead and right", 3, 0, 4, 2, 0, 4, 0.6f, 0.8f},
      {"behind and left", -3, 0, -4, 2, 0, 4, -0.6f, -0.8f},
      {"below", 0, -1, 0, 2, 0, 25, 0, 0},
      {"alone", 0, -1, 0, 1, 0, 12.5f, 0, 0},
      {"other mode", 0, 1, 0, 2, 1, 50, 0, 0},
      {"on the lower face", 0, -2, 0, 2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoubleReturning(slots::CountPlayers, c.players);
    DoubleReturning(slots::GetAltControlMode, c.mode);
    Things({{7, kThingPlayerBody, c.dx, c.dy, c.dz}});
    ExplosionAt(0).next_area_step = 0;
    players_->calls.clear();
    Call(slots::ExplosionAreaStep, {Blast()}, {5.0, 2.0});
    ASSERT_EQ(players_->count(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(players_->last().f[0]), c.damage);
    EXPECT_FLOAT_EQ(static_cast<float>(players_->last().f[1]), c.hx);
    EXPECT_FLOAT_EQ(static_cast<float>(players_->last().f[2]), c.hz);
  }
  // Just past each face nothing is hit.
  for (const auto& [dx, dy, dz] : {std::tuple{0.0f, -2.01f, 0.0f}, {0.0f, 2.01f, 0.0f}, {0.0f, 0.0f, 5.01f},
                                   {0.0f, 0.0f, -5.01f}, {-5.01f, 0.0f, 0.0f}}) {
    Things({{7, kThingPlayerBody, dx, dy, dz}});
    ExplosionAt(0).next_area_step = 0;
    players_->calls.clear();
    Call(slots::ExplosionAreaStep, {Blast()}, {5.0, 2.0});
    EXPECT_EQ(players_->count(), 0u) << dx << " " << dy << " " << dz;
  }
}

// A frame of 15 steps or more counts the image's cap in their place, for
// the climb and the age alike; 14 count as they are.
TEST_F(ExplosionStepTest, AFrameOfFifteenStepsOrMoreCountsTheImagesCap) {
  SetupPools();
  WriteType(kRisingExplosion, {.duration = 200, .debris = 0, .sound = 0, .damage = 10.0f});
  WriteF32(kConstB88, 0.5f);
  WriteF32(kConst3864, 12.0f);
  for (const auto& [step, steps] : {std::pair{14u, 14}, {15u, 12}, {40u, 12}}) {
    SCOPED_TRACE(step);
    ExplosionAt(0).position = 0;
    ASSERT_EQ(Start(0, kRisingExplosion, 0).u32(), 1u);
    ExplosionAt(0).age = 31;
    WriteU32(kFrameStep, step);
    Call(slots::ExplosionObjectStep, {Blast()});
    EXPECT_EQ(ReadF32(Blast() + 16), 20.0f + 0.5f * static_cast<float>(steps));
    EXPECT_EQ(ExplosionAt(0).age.get(), 31 + steps);
  }
}

TEST_F(ExplosionStepTest, UnhurtAndBlastProofObjectsAreSkipped) {
  SetupPools();
  ASSERT_EQ(Start(0, kBang, 0).u32(), 1u);
  const struct {
    uint32_t state, exclusion;
    bool hit;
  } cases[] = {{0x1000, 0, false}, {0, 0x200000, false}, {0, 0x400, false},
               {0xEFFF, 0xFFDFFBFF, true}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.state << " " << c.exclusion);
    Things({{6, kThingObject, 0.5f, 0.0f, 0.0f}});
    WriteU32(kObject + 100, c.state);
    WriteU32(kObject + 12, c.exclusion);
    ExplosionAt(0).next_area_step = 0;
    objects_->calls.clear();
    Call(slots::ExplosionAreaStep, {Blast()}, {2.0, 2.0});
    EXPECT_EQ(objects_->count(), c.hit ? 1u : 0u);
  }
}

}  // namespace
