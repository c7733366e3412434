/*
 * Checks the per-room membership lists: how positions enter and leave rooms, how a query gathers
 * the things of several rooms without repeats, and how things are filtered by a kind mask. Each
 * room has a head index into a shared pool of 32-byte blocks, and blocks are linked when a room
 * outgrows one. Tests enter things through the real routines and then read heads, entries and the
 * gathered list straight from memory. The remaining tests cover the intersection of two room lists
 * and the routine chosen by thing type.
 */
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "game_pools/pools.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/room_data.h"

namespace {

using namespace tb;
using namespace tb::test;

class RoomListsTest : public WorldBench {
 protected:
  uint32_t blocks() const { return ReadU32(kRoomListBlocksWord); }
  int16_t Head(int32_t room) const { return static_cast<int16_t>(ReadU16(ReadU32(kRoomListHeadsWord) + 2 * room)); }
  // A block is sixteen signed half-words: fifteen thing indices, then the number of the next
  // block. -1 is an empty entry or the end of the chain, and -2 in entry 0 marks the whole block
  // as free.
  int16_t Entry(int32_t block, int k) const { return static_cast<int16_t>(ReadU16(blocks() + 32 * block + 2 * k)); }
  int16_t Next(int32_t block) const { return Entry(block, 15); }
  void Enter(uint32_t p, int32_t room) { Call(slots::PositionRoomStepB, {p, static_cast<uint32_t>(room)}); }
  void Leave(uint32_t p, int32_t room) { Call(slots::PositionRoomStep, {p, static_cast<uint32_t>(room)}); }
  std::vector<int16_t> Gathered() const {
    std::vector<int16_t> out;
    // Relies on a negative entry to end the list; there is no other limit.
    for (uint32_t a = ReadU32(kRoomQueryListWord);; a += 2) {
      const int16_t e = static_cast<int16_t>(ReadU16(a));
      if (e < 0) break;
      out.push_back(e);
    }
    return out;
  }
  void WriteWords(uint32_t at, std::initializer_list<int32_t> words) {
    for (int32_t w : words) WriteU32(at, static_cast<uint32_t>(w)), at += 4;
  }
};

TEST_F(RoomListsTest, AllocationSetsEveryRoomEmptyAndEveryBlockFree) {
  WriteU32(kRoomCount, 5);
  uint32_t next = kFixture;
  auto& alloc = Double(slots::PoolAllocRaw, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = next;
    // The step of 0x4000 is larger than the biggest request, 8192 bytes, so the three tables
    // cannot overlap.
    next += 0x4000;
  });
  Call(slots::AllocateRoomTables);
  ASSERT_EQ(alloc.count(), 3u);
  EXPECT_EQ(alloc.calls[0].r[0], 1024u);
  EXPECT_EQ(alloc.calls[1].r[0], 32u);  // 4 x 5 rounded up to 16
  // 256 blocks of 32 bytes, which is why the loop below looks at 0, 100 and 255: first, middle and
  // last.
  EXPECT_EQ(alloc.calls[2].r[0], 8192u);
  for (const auto& c : alloc.calls) EXPECT_EQ(c.r[1], 1u);
  EXPECT_EQ(ReadU32(kRoomQueryListWord), kFixture);
  EXPECT_EQ(ReadU16(kFixture), 0xFFFF);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Head(r), -1);
  for (int b : {0, 100, 255}) {
    EXPECT_EQ(Entry(b, 0), -2);
    for (int k = 1; k < 16; ++k) EXPECT_EQ(Entry(b, k), -1);
  }
}

TEST_F(RoomListsTest, EnteringFillsBlocksAndLeavingFreesThem) {
  Enter(PositionAddress(40), 3);
  EXPECT_EQ(Head(3), 0);
  EXPECT_EQ(Entry(0, 0), 40);
  for (int k = 1; k < 16; ++k) EXPECT_EQ(Entry(0, k), -1);
  // Things 40 to 54 fill the fifteen entries of block 0, and 55 has to go into a new block.
  for (int i = 41; i < 56; ++i) Enter(PositionAddress(i), 3);
  EXPECT_EQ(Next(0), 1);  // the 16th thing opened a second block
  EXPECT_EQ(Entry(1, 0), 55);
  // Thing 47 sits in entry 47 - 40 = 7. The gap must be reused before the second block is filled
  // further.
  Leave(PositionAddress(47), 3);
  Enter(PositionAddress(60), 3);  // takes the emptied entry
  EXPECT_EQ(Entry(0, 7), 60);
  // These are the fifteen things now in block 0, with 60 in the place of 47. Once the last has
  // gone the block is free again and the room's head moves on to block 1.
  for (int i : {40, 41, 42, 43, 44, 45, 46, 60, 48, 49, 50, 51, 52, 53, 54}) Leave(PositionAddress(i), 3);
  EXPECT_EQ(Head(3), 1);
  EXPECT_EQ(Entry(0, 0), -2);
  EXPECT_EQ(RoomMembers(base(), 3), (std::vector<int16_t>{55}));
  Leave(PositionAddress(55), 3);
  EXPECT_EQ(Head(3), -1);
  EXPECT_EQ(Entry(1, 0), -2);
}

TEST_F(RoomListsTest, RoomsOutsideTheStageAreIgnored) {
  for (int32_t room : {-1, 8, 254}) {
    Enter(PositionAddress(1), room);
    Leave(PositionAddress(1), room);
  }
  for (int b = 0; b < 4; ++b) EXPECT_EQ(Entry(b, 0), -2);
}

TEST_F(RoomListsTest, NoFreeBlockLeavesTheThingOutOfTheRoom) {
  // Any first entry other than -2 counts as in use, so 0 is enough to exhaust the pool.
  for (int b = 0; b < 256; ++b) WriteU16(blocks() + 32 * b, 0);  // every block in use elsewhere
  LogCapture log;
  Enter(PositionAddress(5), 2);
  EXPECT_EQ(Head(2), -1);
  EXPECT_TRUE(log.Contains("room list blocks are in use"));
  EXPECT_EQ(Call(slots::AllocRoomListBlock, {2, 0xFFFFFFFF}).s32(), -1);
}

TEST_F(RoomListsTest, ThingsLeaveAndEnterAllTheirRooms) {
  const uint32_t p = PutPosition(base(), 9, {kThingObject, 0, 0, 0, 0, {1, 4}});
  Call(slots::UpdatePositionRoomsB, {p});
  EXPECT_EQ(RoomMembers(base(), 1), (std::vector<int16_t>{9}));
  EXPECT_EQ(RoomMembers(base(), 4), (std::vector<int16_t>{9}));
  // With this flag the thing leaves the lists but its room bytes at +48 stay, so the later call
  // can enter the same rooms again. Without it they are reset to kNoRoom.
  WriteU8(p + 1, kPositionFlagKeepRooms);
  Call(slots::UpdatePositionRooms, {p});
  EXPECT_TRUE(RoomMembers(base(), 1).empty());
  EXPECT_TRUE(RoomMembers(base(), 4).empty());
  EXPECT_EQ(ReadU8(p + 48), 1);  // kept
  Call(slots::UpdatePositionRoomsB, {p});
  WriteU8(p + 1, 0);
  Call(slots::UpdatePositionRooms, {p});
  EXPECT_EQ(ReadU8(p + 48), kNoRoom);
}

TEST_F(RoomListsTest, GatheringListsEachThingOnce) {
  const uint32_t rooms = kFixture;
  // Thing 3 is in both rooms that are asked for and must appear once. Thing 5 is in room 4, which
  // is not asked for.
  for (auto [index, room] : {std::pair{3, 1}, {3, 2}, {7, 2}, {5, 4}}) Enter(PositionAddress(index), room);
  WriteWords(rooms, {1, 2, -1});
  Call(slots::RoomVisibilityQuery, {rooms});
  EXPECT_EQ(Gathered(), (std::vector<int16_t>{3, 7}));
  // The count includes the end mark: two things give 3, and an empty result gives 1.
  EXPECT_EQ(ReadU32(kRoomQueryCountWord), 3u);
  WriteWords(rooms, {-1});
  Call(slots::RoomVisibilityQuery, {rooms});
  EXPECT_TRUE(Gathered().empty());
  EXPECT_EQ(ReadU32(kRoomQueryCountWord), 1u);
}

TEST_F(RoomListsTest, GatheringStopsAtTheEndOfItsTable) {
  for (int i = 0; i < 600; ++i) Enter(PositionAddress(i), i % 2);
  // The gathered list has 1024 bytes, room for 512 half-words: 511 things and the end mark. The
  // word written just behind it shows whether any of the 600 things spilled over.
  const uint32_t after = ReadU32(kRoomQueryListWord) + 1024;
  WriteU32(after, 0x12345678);
  WriteWords(kFixture, {0, 1, -1});
  LogCapture log;
  Call(slots::RoomVisibilityQuery, {kFixture});
  EXPECT_EQ(Gathered().size(), 511u);
  EXPECT_EQ(ReadU32(kRoomQueryCountWord), 512u);
  EXPECT_EQ(ReadU32(after), 0x12345678u);
  EXPECT_TRUE(log.Contains("left out"));
}

TEST_F(RoomListsTest, KindMaskSelectsThings) {
  constexpr uint32_t kOwner = kFixture + 0x100;
  struct Case {
    uint8_t type;
    uint32_t owner_flags;
    uint32_t mask;
    uint32_t door_class;  // answer of the door class
    uint64_t expected;
  };
  // Some mask bits select and others restrict. 0x0201 takes an object only if its owner has
  // 0x00020000, and a bit of 0x0100 turns away an owner with 0x04000000 even where the type bit
  // fits. An object with 0x0800 is found by 0x0010 and no longer by 0x0001. For doors one shared
  // bit with the class is enough: mask 0x8000 meets class 0x9000.
  const Case cases[] = {
      {kThingPlayerBody, 0, 0x0004, 0, 1}, {kThingPlayerBody, 0, 0x00FB, 0, 0},
      {kThingCharacter, 0, 0x0108, 0, 1},  {kThingObject, 0, 0x0108, 0, 0},
      {kThingObject, 0, 0x0001, 0, 1},     {kThingObject, 0x0800, 0x0001, 0, 0},
      {kThingObject, 0x0800, 0x0010, 0, 1}, {kThingModelObject, 0x04000000, 0x0101, 0, 0},
      {kThingObject, 0, 0x0201, 0, 0},     {kThingObject, 0x00020000, 0x0201, 0, 1},
      {kThingDoor, 0, 0x0002, 0x4000, 1},  {kThingDoor, 0x04000000, 0x0102, 0, 0},
      {kThingDoor, 0, 0x1000, 0x1000, 1},  {kThingDoor, 0, 0x1000, 0x2000, 0},
      {kThingDoor, 0, 0x8000, 0x9000, 1},
  };
  uint32_t door_class = 0;
  auto& classes = Double(slots::DoorOpeningClass, [&](PPCContext& c, uint8_t*) { c.r3.u64 = door_class; });
  for (const Case& c : cases) {
    const uint32_t p = PutPosition(base(), 2, {c.type, kOwner});
    WriteU32(kOwner + 8, c.owner_flags);
    door_class = c.door_class;
    EXPECT_EQ(Call(slots::ThingMatchesKindMask, {p, c.mask}).r3, c.expected)
        << int(c.type) << " mask " << std::hex << c.mask;
  }
  EXPECT_EQ(classes.count(), 3u);  // only for doors without 0x0002
}

TEST_F(RoomListsTest, RoomListsIntersect) {
  struct Case {
    std::initializer_list<int32_t> a, b;
    uint64_t expected;
  };
  // The end mark itself must not count as a common room, as the two rows with an empty list show.
  const Case cases[] = {{{3, 5, -1}, {7, 5, -1}, 1}, {{3, -1}, {-1}, 0}, {{-1}, {-1}, 0}, {{2, 4, -1}, {6, 8, -1}, 0}};
  for (const Case& c : cases) {
    WriteWords(kFixture, c.a);
    WriteWords(kFixture + 0x100, c.b);
    EXPECT_EQ(Call(slots::RoomListsIntersect, {kFixture, kFixture + 0x100}).r3, c.expected);
  }
}

TEST_F(RoomListsTest, RoomsByTypeAskTheThingsOwnRoutine) {
  auto& chars = Double(slots::PositionRefreshAfterMove);
  auto& objects = Double(slots::PlaceObject);
  // The owner address carries the type in its low byte, so the recorded argument tells which thing
  // was passed on. The door and the effect reach neither routine.
  for (uint8_t type : {kThingCharacter, kThingObject, kThingModelObject, kThingDoor, kThingEffect})
    Call(slots::PositionRoomsByType, {PutPosition(base(), 1, {type, 0x100u + type})});
  ASSERT_EQ(chars.count(), 1u);
  EXPECT_EQ(chars.last().r[0], 0x103u);
  ASSERT_EQ(objects.count(), 2u);
  EXPECT_EQ(objects.calls[0].r[0], 0x101u);
  EXPECT_EQ(objects.calls[1].r[0], 0x104u);
}

}  // namespace
