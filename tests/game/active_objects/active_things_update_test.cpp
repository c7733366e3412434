/*
 * Drives one pass of UpdateActiveThings over a small hand-built world and checks which things are
 * visited, in what order, and what becomes of each after its update answers. The fixture replaces
 * the per-type updates with doubles that log the visit and answer from a script kept per thing, so
 * a test sets up things, fills in codes, makes the call, then reads list, room and link words back
 * from guest memory. Two tests call DeactivatePosition directly, and the last builds room-list
 * blocks by hand to check how CompactRoomLists packs them.
 */
#include <algorithm>
#include <map>

#include "effects/effects.h"
#include "effects/effect_pools.h"
#include "active_objects/active_objects.h"
#include "active_objects/active_things_update.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "player_control/player_control.h"
#include "player_control/body_frame.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/world_bench.h"

namespace {

using namespace tb;
using namespace tb::test;

// A world of listed things whose updates answer scripted result codes.
class ActiveThingsTest : public WorldBench {
 protected:
  static constexpr uint32_t kObjects = kFixture + 0x10000;  // 0x200 apart

  void SetUp() override {
    WorldBench::SetUp();
    for (auto* slot : SlotList{&slots::CharacterFrameUpdate, &slots::UpdateActiveObject, &slots::EffectObjectDepthKey,
                       &slots::PlayerBodyFrameUpdate}) {
      // One handler serves all four updates; slot is captured by value so that each visit is
      // logged under the name of the update that was really called.
      Double(*slot, [this, slot](PPCContext& c, uint8_t*) {
        const uint32_t thing = c.r3.u32;
        visits.emplace_back(slot->name(), thing);
        auto& script = codes[thing];
        int32_t code = 0;
        // Codes are used up from the front, but the last one stays and repeats: {3, 0} answers 3,
        // then 0 from then on, while {3} answers 3 every time. A thing without a script answers 0.
        if (!script.empty()) {
          code = script.front();
          if (script.size() > 1) script.erase(script.begin());
        }
        c.r3.u64 = static_cast<uint32_t>(code);
        // A thing that keeps asking to run again could make the walk endless, so a runaway count
        // is reported as a failure.
        if (visits.size() > 10000) FAIL() << "the walk does not end";
      });
    }
    // The handlers read the fixture's fields at call time, so a test can change player, ordinal or
    // body between two passes.
    Double(slots::GetCurrentPlayerIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = player; });
    Double(slots::PlayerOrdinal, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ordinal; });
    log.Watch(*this, {&slots::StageStateTick, &slots::CompactRoomLists});
    Double(slots::ReleaseObjectLinks);
    Double(slots::GetPlayerBodyObject, [this](PPCContext& c, uint8_t*) { c.r3.u64 = body; });
  }
  // A listed thing of the type at pool index i with an object record.
  uint32_t Thing(int32_t index, uint8_t type, std::vector<uint8_t> rooms = {}) {
    // Index 0x200 apart keeps the object records from overlapping; index 3, for example, lies at
    // kObjects + 0x600. The position record points at the object and the object back at the
    // position.
    const uint32_t object = kObjects + 0x200u * index;
    const uint32_t p = PutPosition(base(), index, {type, object, 0, 0, 0, rooms});
    PutObject(base(), object, {1, p});
    // The order of Thing calls matters to the tests: the thing appended last is the first one
    // visited.
    Call(slots::ActiveListAppend, {p});
    Call(slots::SetPositionFlag4, {p});
    Call(slots::UpdatePositionRoomsB, {p});
    return p;
  }
  std::vector<uint32_t> Visited() const {
    std::vector<uint32_t> out;
    for (auto& v : visits) out.push_back(v.second);
    return out;
  }

  std::vector<std::pair<std::string, uint32_t>> visits;
  std::map<uint32_t, std::vector<int32_t>> codes;
  uint32_t player = 0, ordinal = 0, body = 0;
  CallLog log;
};

TEST_F(ActiveThingsTest, EachTypeGoesToItsOwnUpdateNewestFirst) {
  const uint32_t chr = Thing(1, kThingCharacter), obj = Thing(2, kThingObject), door = Thing(3, kThingDoor);
  const uint32_t model = Thing(4, kThingModelObject), pl = Thing(5, kThingPlayerBody);
  const uint32_t boom = Thing(6, kThingExplosion), fx = Thing(7, kThingEffect);
  // Types 0, 5 and 9 are listed too, yet must not show up among the visits.
  for (int32_t i : {8, 9, 10}) Thing(i, static_cast<uint8_t>(i == 8 ? 0 : i == 9 ? 5 : 9));
  Call(slots::UpdateActiveThings);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"EffectObjectDepthKey", fx},         {"EffectObjectDepthKey", boom},    {"PlayerBodyFrameUpdate", pl},
      {"UpdateActiveObject", model},   {"UpdateActiveObject", door}, {"UpdateActiveObject", obj},
      {"CharacterFrameUpdate", chr}};
  EXPECT_EQ(visits, expected);
  EXPECT_EQ(WorldWalk(base()).size(), 10u);  // types without an update stay untouched
}

TEST_F(ActiveThingsTest, ResultCodesDecideWhatHappensToTheThing) {
  const uint32_t stays = Thing(1, kThingObject, {2}), released = Thing(2, kThingObject, {2});
  const uint32_t out = Thing(3, kThingObject, {2}), again = Thing(4, kThingObject, {2});
  const uint32_t handed = Thing(5, kThingObject, {2}), gone = Thing(6, kThingObject, {2});
  // This record is never put in the list; it only serves as the body that a thing answering 4 is
  // attached to.
  body = PutPosition(base(), 50, {kThingPlayerBody});
  codes = {{stays, {0}}, {released, {1}}, {out, {2}}, {again, {3, 0}}, {handed, {4}}, {gone, {5}}};
  // The thing that answers 5 left the list by itself (it was attached).
  Double(slots::UpdateActiveObject, [&](PPCContext& c, uint8_t* b) {
    const uint32_t thing = c.r3.u32;
    visits.emplace_back("UpdateActiveObject", thing);
    auto& script = codes[thing];
    const int32_t code = script.front();
    if (script.size() > 1) script.erase(script.begin());
    if (code == 5) {
      slots::ActiveListRemove.Call(c, b, thing);
      slots::AttachChildPosition.Call(c, b, thing, stays);
    }
    c.r3.u64 = static_cast<uint32_t>(code);
  });
  Call(slots::UpdateActiveThings);
  // The thing answering 3 comes up twice: once in its turn, and again after stays, since it was
  // moved behind the things still waiting. Its second answer is 0, which ends the pass.
  EXPECT_EQ(Visited(), (std::vector<uint32_t>{gone, handed, again, out, released, stays, again}));
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{stays, again}));
  // Only the thing that answered 1 goes back to the pool: it heads the free list and links
  // straight to record 0, so neither out nor handed was freed in between.
  EXPECT_EQ(ReadU32(kFreePositionsWord), released);
  EXPECT_EQ(ReadU32(released + 40), PositionAddress(0));
  EXPECT_EQ(RoomMembers(base(), 2), (std::vector<int16_t>{1, 4, 6}));  // 6 left the list, not its rooms
  for (uint32_t p : {released, out, handed}) EXPECT_EQ(ReadU8(p + 1) & kPositionFlagInWorld, 0) << p;
  // Or-ing the two list links checks in one go that both are zero.
  EXPECT_EQ(ReadU32(out + 40) | ReadU32(out + 44), 0u);
  // Answer 4 links both ways: the body's word at 36 names the child, and the child's word at 32
  // names the body.
  EXPECT_EQ(ReadU32(body + 36), handed);
  EXPECT_EQ(ReadU32(handed + 32), body);
  EXPECT_EQ(ReadU32(stays + 36), gone);
}

TEST_F(ActiveThingsTest, AgainAtTheHeadRunsAtOnceAndAThingThatAlwaysAsksAgainIsSteppedTwice) {
  // Despite the names, tail is visited first, because it was added last; head ends the walk, so
  // moving it to the end leaves it next in line.
  const uint32_t head = Thing(1, kThingObject), tail = Thing(2, kThingObject);
  codes = {{head, {3, 0}}};
  Call(slots::UpdateActiveThings);
  EXPECT_EQ(Visited(), (std::vector<uint32_t>{tail, head, head}));
  visits.clear();
  // One-entry scripts never run out, so only the walk's own limit of two steps per thing can end
  // this pass.
  codes = {{head, {3}}, {tail, {3}}};  // both ask again every time
  Call(slots::UpdateActiveThings);
  EXPECT_EQ(Visited(), (std::vector<uint32_t>{tail, head, tail, head}));
  EXPECT_EQ(WorldWalk(base()).size(), 2u);
}

TEST_F(ActiveThingsTest, OncePerFrameStepsRunOnTheFirstPlayersPassOnly) {
  Call(slots::UpdateActiveThings);  // an empty world still ticks
  EXPECT_EQ(log.names(), (std::vector<std::string>{"StageStateTick", "CompactRoomLists"}));
  Thing(1, kThingObject);
  log.Clear();
  // Both values are nonzero here, so this is a later player's pass: the things are still updated,
  // but the two once-per-frame steps are skipped.
  player = 2;
  ordinal = 1;
  Call(slots::UpdateActiveThings);
  EXPECT_TRUE(log.names().empty());
  EXPECT_EQ(visits.size(), 1u);
}

TEST_F(ActiveThingsTest, ReleaseOfAnObjectThatReturnsHoldsItInTheList) {
  // Objects and model objects that return are held; a door is freed.
  const uint8_t types[] = {kThingModelObject, kThingObject, kThingDoor};
  for (int32_t i = 1; i <= 3; ++i) {
    const uint32_t p = Thing(i, types[i - 1], {3});
    const uint32_t object = kObjects + 0x200u * i;
    // The start values make each change visible: holding clears bit 0x80 (0x84 to 0x04), and turns
    // 0x0005 into 0x0801 by clearing 0x0004 and setting 0x0800. The freed door's object must keep
    // all of them.
    WriteU8(object + 2, 0x84);
    WriteU32(object + 100, 0x0005);
    WriteF32(object + 112, 7.5f);
    Call(slots::DeactivatePosition, {p, 1});
    const bool held = types[i - 1] != kThingDoor;
    EXPECT_EQ(ReadU32(p + 4), held ? 1200u : 0u) << "type " << int{types[i - 1]};
    EXPECT_EQ(ReadF32(object + 112), held ? 0.0f : 7.5f);
    EXPECT_EQ(ReadU8(object + 2), held ? 0x04 : 0x84);
    EXPECT_EQ(ReadU32(object + 100), held ? 0x0801u : 0x0005u);
    EXPECT_EQ(ReadU8(p + 1) & kPositionFlagInWorld, 0);
    const auto walk = WorldWalk(base());
    // Counts this one thing instead of comparing the whole walk, because things held in earlier
    // rounds are still listed.
    EXPECT_EQ(std::count(walk.begin(), walk.end(), p), held ? 1 : 0);
    EXPECT_TRUE(RoomMembers(base(), 3).empty());
  }
}

TEST_F(ActiveThingsTest, ModesOtherThanOneTwoAndFourChangeNothing) {
  const uint32_t p = Thing(1, kThingObject, {3});
  for (int32_t mode : {0, 3, 5, 6, -1}) Call(slots::DeactivatePosition, {p, static_cast<uint32_t>(mode)});
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{p}));
  EXPECT_EQ(RoomMembers(base(), 3), (std::vector<int16_t>{1}));
  // Compares the whole flag byte, so a stray extra flag would fail as well.
  EXPECT_EQ(ReadU8(p + 1), kPositionFlagInWorld);
}

using CompactRoomListsTest = WorldBench;

TEST_F(CompactRoomListsTest, EntriesMoveForwardAndEmptiedBlocksAreFreed) {
  const uint32_t blocks = ReadU32(kRoomListBlocksWord), heads = ReadU32(kRoomListHeadsWord);
  // A block is 32 bytes: fifteen 16-bit entries, with -1 for an empty one, then the next block's
  // index at offset 30, where -1 ends the chain.
  const auto block = [&](int b, std::vector<int16_t> entries, int16_t next) {
    for (int k = 0; k < 15; ++k) WriteU16(blocks + 32 * b + 2 * k, static_cast<uint16_t>(k < int(entries.size()) ? entries[k] : -1));
    WriteU16(blocks + 32 * b + 30, static_cast<uint16_t>(next));
  };
  // Room 1: three blocks; the first has a hole at entry 4, the second one entry.
  block(4, {10, 11, 12, 13, -1, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}, 7);
  block(7, {-1, -1, 30}, 9);
  block(9, {40, 41}, -1);
  // Heads are 16-bit words indexed by room, so offset 2 belongs to room 1.
  WriteU16(heads + 2, 4);
  // Room 2: one block with holes stays as it is.
  block(2, {-1, 5}, -1);
  WriteU16(heads + 4, 2);
  // Rooms 0 and 7, the first and the last of the eight, are compacted too;
  // the word past the last room is no room's head.
  for (int room : {0, 7, 8}) {
    // Each room gets a pair of blocks, 20 and 21 for room 0, 34 and 35 for room 7, 36 and 37 for
    // room 8. The hole in the first is to be filled by the lone entry of the second.
    block(20 + 2 * room, {-1, static_cast<int16_t>(50 + room)}, static_cast<int16_t>(21 + 2 * room));
    block(21 + 2 * room, {static_cast<int16_t>(60 + room)}, -1);
    WriteU16(heads + 2 * room, static_cast<uint16_t>(20 + 2 * room));
  }
  Call(slots::CompactRoomLists);
  for (int room : {0, 7}) {
    EXPECT_EQ(RoomMembers(base(), room), (std::vector<int16_t>{static_cast<int16_t>(60 + room),
                                                               static_cast<int16_t>(50 + room)}));
    // A first entry of -2 marks a freed block, as opposed to -1, which is just an empty entry.
    EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * (21 + 2 * room))), -2) << room;
  }
  // Block 37 belongs to the word past the last room, so its 60 + 8 must still be there.
  EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * 37)), 68);
  // Entry 30 has moved into the hole at entry 4, byte offset 8. That empties block 7, so block 4
  // now links to block 9 and block 7 is freed. Block 4 is then full, which leaves 40 and 41 where
  // they were: 15 + 2 = 17 members.
  EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * 4 + 8)), 30);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * 4 + 30)), 9);
  EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * 7)), -2);
  EXPECT_EQ(RoomMembers(base(), 1).size(), 17u);
  EXPECT_EQ(RoomMembers(base(), 2), (std::vector<int16_t>{5}));
  // RoomMembers leaves holes out, so the raw first entry is read to show that the hole was not
  // closed.
  EXPECT_EQ(static_cast<int16_t>(ReadU16(blocks + 32 * 2)), -1);
}

}  // namespace
