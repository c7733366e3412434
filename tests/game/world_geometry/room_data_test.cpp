// The stage's room data: four rooms in a row joined by quad portals, loaded,
// derived and unloaded; portal crossings, the portal switch and the stage
// accessors; room tracking through the portals.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "active_objects/active_objects.h"
#include "game/world_geometry/tile_bench.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/room_data.h"
#include "world_geometry/stage_accessors.h"

namespace tb::test {
namespace {

constexpr uint32_t kBlock = 0x3D000000, kCollision = 0x3D100000, kObjects = 0x3D200000;
constexpr uint32_t kBias = kRoomDataOffsetBias;

class RoomDataTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    WriteF32(0x82006484, 1e9f);  // start of a running minimum
    WriteF32(kConst6774, -1e9f);
    WriteF32(0x82003D80, 0.5f);  // portals steeper than this are not horizontal
    WriteF32(kConst368C, 100.0f);
    for (uint32_t k : {0x82006AB4u, 0x82006A70u, 0x82006A38u, 0x82006A08u, 0x820069C8u}) WriteString(k, "obj%d");
    WriteString(0x820068B4, "r%d");
    DoubleReturning(slots::CountPlayers, 1);
    uint32_t next = kObjects;
    Double(slots::GameAlloc, [next](PPCContext& c, uint8_t*) mutable {
      c.r3.u64 = next;
      next += 0x200;
    });
    opened = &Double(slots::OpenNamedResource, [this](PPCContext& c, uint8_t* b) {
      names.push_back(ReadString(c.r4.u32));
      Store32(b, c.r3.u32, kObjects + 0x10000);  // the object's table: slot 0 is its release
      c.r3.u64 = c.r3.u32;
    });
    Double(slots::ModelInstanceCreate, [this](PPCContext& c, uint8_t* b) {
      names.push_back(ReadString(c.r4.u32));
      Store32(b, c.r3.u32, kObjects + 0x10000);
      c.r3.u64 = c.r3.u32;
    });
    WriteU32(kObjects + 0x10000, slots::TileKindFlagCallback.guest_address());
    released = &Double(slots::TileKindFlagCallback);
    BuildBlock();
    // Stage 7 at record 2 and stage 9 at record 3 share the block.
    for (uint32_t i = 0; i < kStageSettingsCount; ++i) WriteU32(Record(i), 100 + i);
    for (uint32_t i : {2u, 3u}) {
      WriteU32(Record(i), i == 2 ? 7 : 9);
      WriteU32(Record(i) + 4, 40 + i);
      WriteF32(Record(i) + 8, 2.0f);
      WriteF32(Record(i) + 12, 0.5f);
      WriteU32(Record(i) + 20, kCollision - 1028);
      WriteU32(Record(i) + 32, kBlock);
    }
    TileStream tiles(base(), kCollision);
    tiles.Quad(0, 0, 10, 10, 0, 1);
    tiles.Install(ctx(), 1.0f);
  }
  static uint32_t Record(uint32_t i) { return kStageSettingsTable + 56 * i; }

  // Rooms 1..4 in a row along x, each 10 wide; portals at x = 10, 20, 30
  // (vertical quads) and a horizontal one in room 4's floor to room 1.
  void BuildBlock() {
    const uint32_t rooms = 0x100, portals = 0x300, polys = 0x400, program = 0x600;
    WriteU32(kBlock + 4, kBias + rooms);
    WriteU32(kBlock + 8, kBias + portals);
    WriteU32(kBlock + 12, kBias + program);
    WriteU32(kBlock + 16, 0);
    // Room table: entry 0 no room, 1..4 rooms, 5 the end marker. Room 1
    // has no block A (its box comes from its tiles); B blocks everywhere,
    // C blocks for rooms 1 and 3.
    const uint32_t a[6] = {0, 0, 0x1000, 0x1100, 0x1200, 0x1300};
    const uint32_t b[6] = {0, 0x2000, 0x2100, 0x2200, 0x2300, 0x2400};
    const uint32_t c[6] = {0, 0x2080, 0, 0x2280, 0, 0x2480};
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t e = kBlock + rooms + 24 * i;
      WriteU32(e, a[i] ? kBias + a[i] : 0);
      WriteU32(e + 4, b[i] ? kBias + b[i] : 0);
      WriteU32(e + 8, c[i] ? kBias + c[i] : 0);
      WriteF32(e + 12, 10.0f * i);
    }
    auto quad_x = [&](uint32_t at, float x) {
      WriteU8(kBlock + at, 4);
      const float v[4][3] = {{x, 0, 0}, {x, 8, 0}, {x, 8, 10}, {x, 0, 10}};
      for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < 3; ++k) WriteF32(kBlock + at + 4 + 12 * i + 4 * k, v[i][k]);
    };
    quad_x(polys, 10);
    quad_x(polys + 0x40, 20);
    quad_x(polys + 0x80, 30);
    // The floor of room 4, y = 0 (its two rooms on opposite sides of it);
    // its first corner alone reaches x = 39, two others lie just inside
    // the other portal's z range.
    WriteU8(kBlock + polys + 0xC0, 4);
    const float f[4][3] = {{39, 0, 2}, {38, 0, 9.5f}, {32, 0, 8}, {32, 0, 0.5f}};
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) WriteF32(kBlock + polys + 0xC0 + 4 + 12 * i + 4 * k, f[i][k]);
    const uint8_t sides[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
    for (uint32_t p = 0; p < 4; ++p) {
      WriteU32(kBlock + portals + 8 * p, kBias + polys + 0x40 * p);
      WriteU8(kBlock + portals + 8 * p + 4, sides[p][0]);
      WriteU8(kBlock + portals + 8 * p + 5, sides[p][1]);
      WriteU8(kBlock + portals + 8 * p + 6, p == 1 ? 1 : 0);  // portal 1 closed before the load
    }
    WriteU32(kBlock + portals + 32, 0);
    // A program with one portal argument (the polygon of portal 2).
    WriteU8(kBlock + program, 32);
    WriteU8(kBlock + program + 8, 100);
    WriteU32(kBlock + program + 12, kBias + polys + 0x80);
    WriteU8(kBlock + program + 16, 0);
  }
  // The fixture's table is aligned, so the tests bind and change entries in place.
  PortalEntry& portal(uint32_t p) { return View<PortalEntry>(base(), PortalEntryAddress(base(), p)); }
  RoomRecord& room(uint32_t r) { return Room(base(), r); }
  void Load(int32_t stage) { Call(slots::LoadStageRooms, {static_cast<uint32_t>(stage)}); }

  CallRecorder *opened = nullptr, *released = nullptr;
  std::vector<std::string> names;
};

TEST_F(RoomDataTest, LoadRelocatesTheBlockOnceAndDerivesTheRooms) {
  Load(7);
  EXPECT_EQ(ReadU32(kCurrentStageIndex), 2u);
  EXPECT_EQ(ReadU32(kRoomCount), 5u);
  EXPECT_EQ(ReadU32(kRoomTable), kBlock + 0x100);
  EXPECT_EQ(ReadU32(kPortalTable), kBlock + 0x300);
  EXPECT_EQ(ReadU32(kDrawListProgram), kBlock + 0x600);
  EXPECT_EQ(portal(0).polygon, kBlock + 0x400);
  EXPECT_EQ(ReadU32(kBlock + 0x600 + 12), 2u);  // the program's portal argument became its index
  EXPECT_EQ(ReadF32(kStageScale), 2.0f);
  EXPECT_EQ(ReadF32(kStageInverseScale), 0.5f);
  EXPECT_EQ(ReadF32(kWorldToTileScale), 2.0f);
  EXPECT_EQ(ReadF32(kPositionScale), 2.0f);  // the positions take the scale too
  EXPECT_EQ(names, (std::vector<std::string>{"obj42", "obj42", "obj42", "obj42", "obj42"}));
  // Portal 0 faces -x: its first room (1) lay in front of it and its second
  // behind, so the two are exchanged; the others stay as the data has them.
  EXPECT_EQ(portal(0).room1, 2u);
  EXPECT_EQ(portal(0).room2, 1u);
  EXPECT_EQ(portal(1).room1, 2u);
  // Block sizes: B to the next B or C, C to the next B, A to the next A.
  EXPECT_EQ(room(1).size_b, 0x80u);
  EXPECT_EQ(room(1).size_c, 0x80u);
  EXPECT_EQ(room(1).size_a, 0u);
  EXPECT_EQ(room(2).size_b, 0x100u);
  EXPECT_EQ(room(2).size_c, 0u);
  EXPECT_EQ(room(2).size_a, 0x100u);
  EXPECT_EQ(room(3).size_b, 0x80u);
  // Portal lists and flags: the closed one opened, none marked.
  EXPECT_EQ(room(2).portal_count, 2u);
  EXPECT_EQ(room(2).portals[0], 0u);
  EXPECT_EQ(room(2).portals[1], 1u);
  EXPECT_EQ(room(4).portal_count, 2u);
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(portal(p).flags, 0u) << p;
  // Room 1 takes its tiles' box and centre, grown by the floor portal it
  // shares with room 4; room 3 the box of its portals.
  EXPECT_EQ(room(1).box_min[0], 0.0f);
  EXPECT_EQ(room(1).box_max[0], 39.0f) << "the floor's first corner";
  EXPECT_EQ(room(1).box_max[2], 10.0f);
  EXPECT_EQ(View<RoomTableEntry>(base(), kBlock + 0x100 + 24).origin[0], 5.0f);
  EXPECT_EQ(room(3).box_min[0], 20.0f);
  EXPECT_EQ(room(3).box_max[0], 30.0f);
  EXPECT_EQ(room(3).box_max[1], 8.0f);
  EXPECT_EQ(room(4).box_min[0], 30.0f) << "the last room too";
  EXPECT_EQ(room(4).box_max[0], 39.0f);
  EXPECT_EQ(room(4).box_min[2], 0.0f) << "the floor's corner at 0.5 is inside it";
  EXPECT_EQ(room(4).box_max[2], 10.0f) << "and so is its corner at 9.5";
  // Portal boxes and which portals are steep.
  EXPECT_EQ(ReadF32(kPortalBoxMin + 12 * 2), 30.0f);
  EXPECT_EQ(ReadF32(kPortalBoxMax + 12 * 2 + 8), 10.0f);
  EXPECT_EQ(ReadU8(kPortalSteep + 0), 1);
  EXPECT_EQ(ReadU8(kPortalSteep + 3), 0);
  EXPECT_EQ(ReadU8(Record(2) + 52), 1);
  EXPECT_EQ(ReadU8(Record(3) + 52), 1);  // the stage sharing the block
  EXPECT_EQ(ReadU32(kPassModeWord), 200u);
}

TEST_F(RoomDataTest, SecondLoadOfTheSharedBlockPreparesNothingAgain) {
  Load(7);
  portal(0).room1 = 1;  // as the data had it
  portal(0).room2 = 2;
  portal(1).flags = 1;
  Load(9);
  EXPECT_EQ(portal(0).polygon, kBlock + 0x400);
  EXPECT_EQ(ReadU32(kBlock + 0x600 + 12), 2u);
  EXPECT_EQ(portal(0).room1, 1u);  // not oriented again
  EXPECT_EQ(portal(1).flags, 0u);  // every load opens the portals
}

TEST_F(RoomDataTest, MarkedPortalsOfTheStage) {
  const uint8_t marks[] = {5, 0, 0, 255, 2, 1, 2, 255};  // stage index 5: portal 0; index 2: portals 1, 2
  for (uint32_t i = 0; i < sizeof marks; ++i) WriteU8(kStagePortalMarks + i, marks[i]);
  for (uint32_t i = sizeof marks; i < 20; ++i) WriteU8(kStagePortalMarks + i, 0xEE);
  Load(7);
  EXPECT_EQ(portal(0).flags, 0u);
  EXPECT_EQ(portal(1).flags, kPortalMarked);
  EXPECT_EQ(portal(2).flags, kPortalMarked);
}

TEST_F(RoomDataTest, StagesPastTheTablesAreRefused) {
  LogCapture log;
  WriteU32(kRoomCount, 0);  // what a refused stage must leave as it is
  Load(8);  // no record
  EXPECT_TRUE(log.Contains("error|world|Stage rooms: stage 8 has no settings record"));
  // The front end has no rooms: its missing record is no error.
  Load(90);
  EXPECT_FALSE(log.Contains("stage 90 has no settings record"));
  EXPECT_TRUE(log.Contains("debug|world|Stage rooms: the front end (stage 90) has no rooms to load"));
  // 21 portals on room 2.
  for (uint32_t p = 0; p < 21; ++p) {
    WriteU32(kBlock + 0x300 + 8 * p, kBias + 0x400);
    WriteU8(kBlock + 0x300 + 8 * p + 4, 2);
    WriteU8(kBlock + 0x300 + 8 * p + 5, 0);
  }
  WriteU32(kBlock + 0x300 + 8 * 21, 0);
  Load(7);
  EXPECT_TRUE(log.Contains("room 2 has more than 20 portals"));
  EXPECT_EQ(ReadU32(kRoomCount), 0u);
  EXPECT_EQ(opened->count(), 0u);
  // 140 rooms.
  BuildBlock();
  const uint32_t rooms = kBlock + 0x1000;
  WriteU32(kBlock + 4, kBias + 0x1000);
  for (uint32_t i = 1; i <= 141; ++i) WriteU32(rooms + 24 * i + 4, 1);
  Load(7);
  EXPECT_TRUE(log.Contains("more than 138 rooms"));
  EXPECT_EQ(ReadU32(kRoomCount), 0u);
  // A table before the block's start.
  BuildBlock();
  WriteU32(kBlock + 8, kBias - 0x100);
  Load(7);
  EXPECT_TRUE(log.Contains("tables lie outside its block"));
  EXPECT_EQ(ReadU32(kRoomCount), 0u);
  // A portal whose polygon lies outside the block.
  BuildBlock();
  WriteU32(kBlock + 0x300 + 8 * 2, kBias - 4);
  Load(7);
  EXPECT_TRUE(log.Contains("error|world|Stage rooms: portal 2 lies outside the room data's block; the room data is not loaded"));
  EXPECT_EQ(ReadU32(kRoomCount), 0u);
  // 200 portals load; 201 do not.
  for (uint32_t count : {200u, 201u}) {
    BuildBlock();
    WriteU32(kRoomCount, 0);
    WriteU32(kBlock + 8, kBias + 0x3000);
    for (uint32_t p = 0; p < count; ++p) {
      WriteU32(kBlock + 0x3000 + 8 * p, kBias + 0x400);
      WriteU16(kBlock + 0x3000 + 8 * p + 4, 0);  // of no room
    }
    WriteU32(kBlock + 0x3000 + 8 * count, 0);
    Load(7);
    EXPECT_EQ(log.Contains("the stage has more than 200 portals"), count == 201) << count;
    EXPECT_EQ(ReadU32(kRoomCount), count == 201 ? 0u : 5u) << count;
  }
}

// A room's own geometry gives its box: each axis of its vertices (one every
// 28 bytes, up to its vertex bytes) cut toward zero to whole units, held to
// the int range, then moved by the room's origin.
TEST_F(RoomDataTest, ARoomsBoxIsTheWholeUnitsOfItsVerticesAroundItsOrigin) {
  const uint32_t table = kObjects + 0x8000, vertices = kObjects + 0x9000;
  WriteU32(kRoomTable, table);
  const uint32_t entry = table + 24 * 2;
  WriteU32(entry, 0x1234);  // block A: geometry of its own
  WriteU32(entry + 4, 0);
  WriteU32(entry + 8, 0);
  for (uint32_t k = 0; k < 3; ++k) WriteF32(entry + 12 + 4 * k, 10.0f * (k + 1));
  rex::FillBytes(base(), vertices, 0x5A, 28 * 4);
  // Each axis has a vertex within one unit of the one before that lowers
  // its minimum (x) or does not (y, cut toward zero it would raise it); z
  // reaches 2^31 exactly, one past the int range.
  const float v[4][3] = {{5.0f, -2.5f, 2147483648.0f}, {4.5f, 7.9f, 1.0f}, {6.0f, -1.5f, -3e9f},
                         {-1000.0f, 1000.0f, 0.0f}};  // past the room's bytes
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t k = 0; k < 3; ++k) WriteF32(vertices + 28 * i + 4 * k, v[i][k]);
  room(2).vertices = vertices;
  room(2).vertex_bytes = 3 * 28;
  Call(slots::ComputeRoomBounds, {2});
  EXPECT_EQ(room(2).box_min[0], 4.0f + 10.0f) << "4.5 cut to 4";
  EXPECT_EQ(room(2).box_max[0], 6.0f + 10.0f);
  EXPECT_EQ(room(2).box_min[1], -2.0f + 20.0f) << "-2.5 cut toward zero";
  EXPECT_EQ(room(2).box_max[1], 7.0f + 20.0f);
  EXPECT_EQ(room(2).box_min[2], -2147483648.0f + 30.0f) << "held at the int range's bottom";
  EXPECT_EQ(room(2).box_max[2], 2147483647.0f + 30.0f) << "held at the int range's top";
  // An empty room keeps the starting extremes.
  room(3).vertices = vertices;
  room(3).vertex_bytes = 0;
  WriteU32(table + 24 * 3, 0x1234);
  for (uint32_t k = 0; k < 3; ++k) WriteF32(table + 24 * 3 + 12 + 4 * k, 0.0f);
  Call(slots::ComputeRoomBounds, {3});
  EXPECT_EQ(room(3).box_min[0], 32767.0f);
  EXPECT_EQ(room(3).box_max[2], -32767.0f);
}

// The program's portal arguments are rewritten after the check: an argument
// that overlaps the table's end marker turns it into a 21st portal of room 2.
TEST_F(RoomDataTest, PortalListOfARoomStopsAtItsCapacity) {
  const uint32_t portals = kBlock + 0x300;
  for (uint32_t p = 0; p < 20; ++p) {
    WriteU32(portals + 8 * p, kBias + 0x400);
    WriteU8(portals + 8 * p + 4, 2);
    WriteU8(portals + 8 * p + 5, 0);
    WriteU8(portals + 8 * p + 6, 0);
  }
  WriteU32(portals + 8, kBias);  // portal 1's polygon is the block's start
  WriteU32(portals + 8 * 19, kBias + 0x6400);
  WriteU8(portals + 8 * 19 + 6, 0x0F);  // with the marker: the offset of the block's start
  WriteU8(portals + 8 * 19 + 7, 0);
  WriteU32(portals + 8 * 20, 0);
  WriteU8(portals + 8 * 20 + 4, 2);
  WriteU32(portals + 8 * 21, 0);
  // The program's one entry starts inside portal 19's polygon word (its
  // third byte is the portal kind) and its argument ends in the marker.
  WriteU32(kBlock + 12, kBias + 0x300 + 8 * 19 + 2);
  const uint32_t next_room = kRoomStateTable + sizeof(RoomRecord) * 3;
  WriteU32(next_room, 0x5A5A5A5A);
  LogCapture log;
  Load(7);
  ASSERT_EQ(ReadU32(portals + 8 * 20), 0x00010000u) << "the rewrite made portal 20";
  EXPECT_EQ(room(2).portal_count, 20u);
  EXPECT_EQ(room(2).portals[19], 19u);
  EXPECT_TRUE(log.Contains("room 2 has more than 20 portals; portal 20 and later ones are left out"));
  EXPECT_EQ(ReadU32(next_room) & 0xFFFF00FF, 0x5A5A005Au) << "room 3's record";
}

TEST_F(RoomDataTest, DrawStateResetFillsItsTablesForFourPlayersAndTheTableOfRooms) {
  constexpr uint32_t kWords = 0x82F7EE40, kBytes = 0x82F73190, kWordsB = 0x82F73450, kEntries = 700;
  constexpr uint32_t kPlayersAt = 0x3D300000;
  for (uint32_t i = 0; i <= kEntries; ++i) {
    WriteU32(kWords + 4 * i, 7);
    WriteU8(kBytes + i, 7);
    WriteU32(kWordsB + 4 * i, 7);
  }
  // Five players counted, four slots; rooms counted past the table's 139.
  for (uint32_t i = 0; i < 5; ++i) {
    WriteU32(kPlayerRecords + 4 * i, kPlayersAt + 0x4000 * i);
    WriteU32(kPlayersAt + 0x4000 * i + 4420, 7);
  }
  DoubleReturning(slots::CountPlayers, 5);
  WriteU32(kRoomCount, 200);
  for (uint32_t r = 0; r <= kMaxRooms; ++r) room(r).half46 = 7;
  Call(slots::ResetRoomDrawState);
  for (uint32_t i : {0u, kEntries - 1}) {
    EXPECT_EQ(ReadU32(kWords + 4 * i), 0xFFFFFFFFu) << i;
    EXPECT_EQ(ReadU8(kBytes + i), 2) << i;
    EXPECT_EQ(ReadU32(kWordsB + 4 * i), 0xFFFFFFFFu) << i;
  }
  EXPECT_EQ(ReadU32(kWords + 4 * kEntries), 7u);
  EXPECT_EQ(ReadU8(kBytes + kEntries), 7);
  EXPECT_EQ(ReadU32(kWordsB + 4 * kEntries), 7u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadU32(kPlayersAt + 0x4000 * i + 4420), i < 4 ? 0xFFFFFFFFu : 7u) << i;
  EXPECT_EQ(room(0).half46, -1);
  EXPECT_EQ(room(kMaxRooms - 1).half46, -1);
  EXPECT_EQ(room(kMaxRooms).half46, 7) << "past the table";
  // Fewer rooms than the table: only those.
  WriteU32(kRoomCount, 3);
  for (uint32_t r = 0; r < 4; ++r) room(r).half46 = 7;
  Call(slots::ResetRoomDrawState);
  EXPECT_EQ(room(2).half46, -1);
  EXPECT_EQ(room(3).half46, 7);
}

TEST_F(RoomDataTest, UnloadReleasesTheObjectsOnce) {
  Load(7);
  Call(slots::UnloadStageRooms);
  ASSERT_EQ(released->count(), 5u);
  EXPECT_EQ(released->last().r[1], 1u);
  EXPECT_EQ(released->calls[0].r[0], kObjects);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ReadU32(kStageObjects + 4 * k), 0u);
  Call(slots::UnloadStageRooms);
  EXPECT_EQ(released->count(), 5u);
}

TEST_F(RoomDataTest, SegmentsThroughPortals) {
  Load(7);
  WriteF32(kStageScale, 1.0f);
  auto cross = [&](uint32_t p, std::array<float, 3> a, std::array<float, 3> b) {
    for (uint32_t k = 0; k < 3; ++k) {
      WriteF32(kScratch + 4 * k, a[k]);
      WriteF32(kScratch + 16 + 4 * k, b[k]);
    }
    return Call(slots::SegmentCrossesPortal, {p, kScratch, kScratch + 16}).u32();
  };
  // Portal 0's first room is now 2: from room 2's side the answer is 1.
  EXPECT_EQ(cross(0, {15, 4, 5}, {5, 4, 5}), 1u);
  EXPECT_EQ(cross(0, {5, 4, 5}, {15, 4, 5}), 2u);
  EXPECT_EQ(cross(0, {5, 4, 5}, {8, 4, 5}), 0u);    // short of the plane
  EXPECT_EQ(cross(0, {5, 4, 5}, {10, 4, 5}), 2u);   // ending on it
  EXPECT_EQ(cross(0, {5, 9, 5}, {15, 9, 5}), 0u);   // above the quad
  EXPECT_EQ(cross(3, {35, 5, 5}, {35, -5, 5}), 2u);  // down through the floor
  EXPECT_EQ(cross(3, {35, -5, 5}, {35, 5, 5}), 1u);
  // Past the plane test the segment's midpoint lies 1 from portal 0's plane,
  // and that distance is kept; a segment short of the plane leaves it.
  WriteF32(kPortalCrossDistance, 99.0f);
  EXPECT_EQ(cross(0, {5, 4, 5}, {8, 4, 5}), 0u);
  EXPECT_EQ(ReadF32(kPortalCrossDistance), 99.0f);
  EXPECT_EQ(cross(0, {5, 4, 5}, {17, 4, 5}), 2u);
  EXPECT_FLOAT_EQ(std::fabs(ReadF32(kPortalCrossDistance)), 1.0f);
  // The stage set-up's searches.
  for (uint32_t k = 0; k < 3; ++k) {
    WriteF32(kScratch + 4 * k, std::array<float, 3>{5, 4, 5}[k]);
    WriteF32(kScratch + 16 + 4 * k, std::array<float, 3>{25, 4, 5}[k]);
  }
  LogCapture log;
  EXPECT_EQ(Call(slots::FindPortalCrossedBySegment, {kScratch, kScratch + 16}).s32(), 0);  // x 10 and 20, both 5 off
  EXPECT_TRUE(log.Contains("crosses portal 1 as well"));
  EXPECT_EQ(Call(slots::FindPortalBetweenRooms, {3, 2, kScratch, kScratch + 16}).s32(), 1);
  EXPECT_EQ(Call(slots::FindPortalBetweenRooms, {2, 3, kScratch, kScratch + 16}).s32(), 1);
  EXPECT_EQ(Call(slots::FindPortalBetweenRooms, {1, 3, kScratch, kScratch + 16}).s32(), -1);
  EXPECT_TRUE(log.Contains("no portal joins rooms 1 and 3"));
}

// The block places its polygons at any offset: one at an odd offset is
// crossed and boxed as at an aligned one.
TEST_F(RoomDataTest, PolygonAtAnOddOffsetIsCrossedAsAnAlignedOne) {
  constexpr uint32_t kOdd = 0x5A1;
  for (uint32_t i = 0; i < 52; ++i) WriteU8(kBlock + kOdd + i, ReadU8(kBlock + 0x400 + i));
  WriteU32(kBlock + 0x300, kBias + kOdd);
  Load(7);
  ASSERT_EQ(portal(0).polygon, kBlock + kOdd);
  EXPECT_EQ(ReadF32(kPortalBoxMax + 4), 8.0f);
  WriteF32(kStageScale, 1.0f);
  const float a[3] = {15, 4, 5}, b[3] = {5, 4, 5};
  for (uint32_t k = 0; k < 3; ++k) {
    WriteF32(kScratch + 4 * k, a[k]);
    WriteF32(kScratch + 16 + 4 * k, b[k]);
  }
  EXPECT_EQ(Call(slots::SegmentCrossesPortal, {0, kScratch, kScratch + 16}).u32(), 1u);
}

TEST_F(RoomDataTest, PortalSwitchIgnoresIndicesOutsideTheTable) {
  Load(7);
  portal(2).flags = 0xF6;
  Call(slots::SetPortalOpen, {2, 0});
  EXPECT_EQ(portal(2).flags, 0xF7);
  Call(slots::SetPortalOpen, {2, 5});
  EXPECT_EQ(portal(2).flags, 0xF6);
  WriteU8(kBlock + 0x300 + 8 * 4 + 6, 0x55);  // the byte after the table
  Call(slots::SetPortalOpen, {4, 0});
  Call(slots::SetPortalOpen, {0xFFFFFFFF, 0});
  Call(slots::SetPortalOpen, {4, 1});  // an opening would clear the byte's bit 0
  EXPECT_EQ(ReadU8(kBlock + 0x300 + 8 * 4 + 6), 0x55);
}

TEST_F(RoomDataTest, StageObjectsByModeAndRoomTexts) {
  for (uint32_t k = 0; k < 5; ++k) WriteU32(kStageObjects + 4 * k, 0x100 + k);
  EXPECT_EQ(Call(slots::StageResourceForMode, {1}).u32(), 0x100u);
  EXPECT_EQ(Call(slots::StageResourceForMode, {0x100}).u32(), 0x102u);
  EXPECT_EQ(Call(slots::StageModelForMode, {1}).u32(), 0x101u);
  EXPECT_EQ(Call(slots::StageModelForMode, {0}).u32(), 0x104u);
  EXPECT_EQ(Call(slots::StageResourceFourForMode, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::StageResourceFourForMode, {0}).u32(), 0x103u);
  const uint32_t first = Call(slots::RoomDebugText, {12}).u32();
  EXPECT_EQ(ReadString(first), "r12");
  for (uint32_t i = 0; i < 9; ++i) EXPECT_NE(Call(slots::RoomDebugText, {i}).u32(), first);
  EXPECT_EQ(Call(slots::RoomDebugText, {3}).u32(), first);
}

TEST_F(RoomDataTest, DebugStageStepGoesRoundTheTableAtMostOnce) {
  auto& next = Double(slots::SetNextStage);
  WriteU32(game_main::kCurrentStage, 100);  // record 0's stage
  WriteU32(Record(36) + 24, 1);
  Call(slots::DebugStepStage, {0xFFFFFFFF});
  ASSERT_EQ(next.count(), 1u);
  EXPECT_EQ(next.last().r[0], 136u);  // record 37 has no one-player stage
  // Up from the last record comes record 0, not the record past the table.
  WriteU32(Record(38), 777), WriteU32(Record(38) + 24, 1), WriteU32(Record(38) + 28, 1);
  WriteU32(Record(0) + 24, 1);
  WriteU32(game_main::kCurrentStage, 137);
  Call(slots::DebugStepStage, {1});
  EXPECT_EQ(next.last().r[0], 100u);
  // Two players take the several-player word: record 1 is for one player only.
  DoubleReturning(slots::CountPlayers, 2);
  WriteU32(Record(1) + 24, 1), WriteU32(Record(2) + 28, 1);
  WriteU32(game_main::kCurrentStage, 100);
  Call(slots::DebugStepStage, {1});
  EXPECT_EQ(next.last().r[0], 7u);
  DoubleReturning(slots::CountPlayers, 1);
  for (uint32_t i : {0u, 1u, 36u}) WriteU32(Record(i) + 24, 0);
  const size_t before = next.count();
  LogCapture log;
  Call(slots::DebugStepStage, {1});
  EXPECT_EQ(next.count(), before);
  EXPECT_TRUE(log.Contains("no stage of the table"));
}

// Rooms kept through the portals: a move from A to B, a box, the program's list.
class RoomTrackingTest : public RoomDataTest {
 protected:
  static constexpr uint32_t kA = kScratch, kB = kScratch + 16, kStart = kScratch + 32, kEndList = kScratch + 48;
  static constexpr uint32_t kPassed = kScratch + 64, kCount = kScratch + 0x100;
  void SetUp() override {
    RoomDataTest::SetUp();
    Load(7);
    WriteF32(kStageScale, 1.0f);
  }
  void Points(std::array<float, 3> a, std::array<float, 3> b) {
    for (uint32_t k = 0; k < 3; ++k) {
      WriteF32(kA + 4 * k, a[k]);
      WriteF32(kB + 4 * k, b[k]);
    }
  }
  struct Trace {
    std::vector<uint32_t> end, passed;
  };
  Trace TraceRooms(std::vector<uint8_t> start, uint32_t capacity = 16) {
    for (uint32_t i = 0; i < 8; ++i) WriteU8(kStart + i, i < start.size() ? start[i] : 0xFF);
    Call(slots::TraceRoomsAlongSegment, {kA, kB, kStart, kEndList, kPassed, kCount, capacity});
    Trace t;
    for (uint32_t i = 0; ReadU8(kEndList + i) != 0xFF; ++i) t.end.push_back(ReadU8(kEndList + i));
    for (uint32_t i = 0; i < ReadU32(kCount); ++i) t.passed.push_back(ReadU32(kPassed + 4 * i));
    return t;
  }
  std::vector<uint32_t> Gather(std::vector<uint32_t> rooms, uint32_t capacity = 8) {
    for (uint32_t i = 0; i < rooms.size(); ++i) WriteU32(kPassed + 4 * i, rooms[i]);
    WriteU32(kCount, static_cast<uint32_t>(rooms.size()));
    Call(slots::GatherRoomsInBox, {kA, kB, kPassed, kCount, capacity});
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(kCount); ++i) out.push_back(ReadU32(kPassed + 4 * i));
    return out;
  }
};
using Rooms = std::vector<uint32_t>;

TEST_F(RoomTrackingTest, TraceFollowsEveryPortalCrossed) {
  // Portals 1 and 2 given the sides of portal 0: the first room on +x.
  std::swap(portal(1).room1, portal(1).room2);
  std::swap(portal(2).room1, portal(2).room2);
  Points({5, 4, 5}, {8, 4, 5});  // stays in room 1
  auto t = TraceRooms({1});
  EXPECT_EQ(t.end, (Rooms{1}));
  EXPECT_EQ(t.passed, (Rooms{1}));
  Points({5, 4, 5}, {35, 4, 5});  // 1 -> 2 -> 3 -> 4
  t = TraceRooms({1});
  EXPECT_EQ(t.end, (Rooms{4}));
  EXPECT_EQ(t.passed, (Rooms{1, 2, 3, 4}));
  EXPECT_EQ(TraceRooms({1}, 2).passed, (Rooms{1, 2}));  // the word list keeps to its capacity
  // A closed portal does not stop a move.
  portal(1).flags = kPortalClosed;
  EXPECT_EQ(TraceRooms({1}).end, (Rooms{4}));
  // Backwards: 4 -> 1; a start list of two rooms.
  Points({35, 4, 5}, {15, 4, 5});
  t = TraceRooms({4, 3});
  EXPECT_EQ(t.end, (Rooms{2, 3}));
  EXPECT_EQ(t.passed, (Rooms{4, 3, 2}));
}

TEST_F(RoomTrackingTest, TraceCrossingTowardsTheRoomItStandsInIsNotFollowed) {
  // From room 2 towards room 1 while the list names only room 1: portal 0
  // is crossed from room 2's side, which is not in the list.
  Points({15, 4, 5}, {5, 4, 5});
  const auto t = TraceRooms({1});
  EXPECT_EQ(t.end, (Rooms{1}));
  EXPECT_EQ(t.passed, (Rooms{1}));
}

TEST_F(RoomTrackingTest, GatherAddsRoomsThroughOpenPortalsTheBoxReaches) {
  struct Case {
    float max_x;
    uint32_t capacity;
    Rooms rooms;
  };
  for (const Case& c : {Case{9.5f, 8, {1}},        // short of portal 0
                        Case{10.0f, 8, {1, 2}},    // touching it
                        Case{25.0f, 8, {1, 2, 3}},  // rooms appended are walked too
                        Case{25.0f, 2, {1, 2}},     // the walk ends at capacity
                        Case{25.0f, 1, {1}}}) {     // a full list gains nothing
    Points({5, 1, 1}, {c.max_x, 2, 2});
    EXPECT_EQ(Gather({1}, c.capacity), c.rooms) << c.max_x << " " << c.capacity;
  }
  portal(0).flags = kPortalClosed;
  Points({5, 1, 1}, {25, 2, 2});
  EXPECT_EQ(Gather({1}), (Rooms{1}));
  EXPECT_EQ(Gather({2, 1}), (Rooms{2, 1, 3}));
}

TEST_F(RoomTrackingTest, ProgramRoomsCopiedUpToCapacity) {
  for (uint32_t i = 0; i < 3; ++i) WriteU8(kProgramRoomList + i, static_cast<uint8_t>(7 + i));
  struct Case {
    int32_t count;
    uint32_t capacity, written;
  };
  for (const Case& c : {Case{3, 8, 3}, Case{3, 2, 2}, Case{3, 0, 0}, Case{-1, 8, 0}}) {
    WriteU32(kPassed, 0xAAAAAAAA);
    WriteU32(kProgramRoomCount, static_cast<uint32_t>(c.count));
    EXPECT_EQ(Call(slots::AppendProgramRooms, {kPassed, c.capacity}).u32(), c.written) << c.count << " " << c.capacity;
    for (uint32_t i = 0; i < c.written; ++i) EXPECT_EQ(ReadU32(kPassed + 4 * i), 7 + i);
    if (c.written == 0) {
      EXPECT_EQ(ReadU32(kPassed), 0xAAAAAAAAu);
    }
  }
}

}  // namespace
}  // namespace tb::test
