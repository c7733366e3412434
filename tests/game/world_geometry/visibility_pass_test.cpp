// The per-player pass over four rooms in a row joined by quad portals: the
// queue, the side and slab tests, closed portals, room aging and the
// player's rectangle.
#include <vector>

#include "core_view/view.h"
#include "game/world_geometry/tile_bench.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/room_data.h"
#include "world_geometry/visibility_pass.h"

namespace tb::test {
namespace {

constexpr uint32_t kPlayer = 0x3D500000, kViewport = 0x3D520000, kPortals = 0x3D600000, kPolys = 0x3D610000;
constexpr uint32_t kEye = 0x3D530000;

class VisibilityPassTest : public TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kCurrentViewportWord, kViewport);
    Store16(base(), kViewport + 4, 320);  // screen
    Store16(base(), kViewport + 6, 240);
    Store16(base(), kViewport + 28, 320);  // extent
    Store16(base(), kViewport + 30, 240);
    WriteF32(kStageScale, 1.0f);
    WriteF32(0x82006484, 1e9f);
    WriteF32(kConst6774, -1e9f);
    WriteU32(kPortalDepthLimit, 15);
    WriteU32(kRoomCount, 5);
    WriteU32(kPortalTable, kPortals);
    // Portal j at x = 10 (j + 1), facing -x, joins room j + 2 (first side)
    // and room j + 1.
    for (uint32_t j = 0; j < 3; ++j) {
      const uint32_t poly = kPolys + 0x40 * j;
      const float x = 10.0f * (j + 1);
      const float v[4][3] = {{x, 0, 0}, {x, 8, 0}, {x, 8, 10}, {x, 0, 10}};
      WriteU8(poly, 4);
      for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < 3; ++k) WriteF32(poly + 4 + 12 * i + 4 * k, v[i][k]);
      WriteU32(kPortals + 8 * j, poly);
      WriteU8(kPortals + 8 * j + 4, static_cast<uint8_t>(j + 2));
      WriteU8(kPortals + 8 * j + 5, static_cast<uint8_t>(j + 1));
    }
    WriteU32(kPortals + 24, 0);
    WriteF32(kEye, 5);
    WriteF32(kEye + 4, 4);
    WriteF32(kEye + 8, 5);
    DoubleReturning(slots::PlayerViewPosition, kEye);
    DoubleReturning(slots::PlayerViewRoom, kEye);
    DoubleReturning(slots::PlayerRoomKind, 1);
    DoubleReturning(slots::GetControlStateWord, 0);
    DoubleReturning(slots::GetCurrentPlayerIndex, 0);
    DoubleReturning(slots::PlayerOrdinal, 0);
    // Each portal shows as a strip narrower than the last.
    Double(slots::PortalScreenRect, [](PPCContext& c, uint8_t* b) {
      const float inset = 10.0f * (c.r3.u32 + 1);
      const float r[4] = {inset, inset, 320 - inset, 240 - inset};
      for (uint32_t i = 0; i < 4; ++i) StoreF32(b, c.r4.u32 + 4 * i, r[i]);
      c.r3.u64 = 4;
    });
    Double(slots::RoomBoxVisibleInRect, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  }
  std::vector<uint32_t> Listed() {
    std::vector<uint32_t> rooms;
    for (uint32_t i = 0; i < ReadU32(kVisibleRoomCount); ++i) rooms.push_back(ReadU8(kVisibleRoomList + 24 * i));
    return rooms;
  }
  const VisibleRoom& Entry(uint32_t i) { return View<VisibleRoom>(base(), kVisibleRoomList + 24 * i); }
};

TEST_F(VisibilityPassTest, ViewRoomSeesThroughEveryOpenPortal) {
  auto& steps = Double(slots::EnqueuePortalStep, [](PPCContext& c, uint8_t* b) { slots::EnqueuePortalStep.implementation()(c, b); });
  Call(slots::DrawPassForPlayer);
  std::vector<std::vector<uint64_t>> queued;
  for (const auto& call : steps.calls) queued.push_back({call.r[0], call.r[1], call.r[2]});
  // Each room goes on through its other portal alone, never back through the one it was entered by.
  EXPECT_EQ(queued, (std::vector<std::vector<uint64_t>>{{2, 1, 2}, {3, 2, 3}}));
  EXPECT_EQ(ReadU32(kViewRoom), 1u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Entry(3).depth, 3);
  EXPECT_EQ(Entry(3).rect[0], 30.0f);  // clipped by every portal on the way
  EXPECT_EQ(Entry(0).flags, 1);
  EXPECT_EQ(ReadF32(kPlayer + kPlayerViewportRect + 8), 320.0f);
  EXPECT_EQ(ReadU32(kPassModeWord), 3u);
}

// The last pass's program ended with its clip rectangle empty; this pass's
// program starts with a rectangle and lists its room.
TEST_F(VisibilityPassTest, TheDrawListProgramStartsEachPassWithARectangle) {
  constexpr uint32_t kProgram = 0x3D540000;
  WriteU8(kProgram, 32);  // list room 3 when the rectangle is not empty
  WriteU8(kProgram + 1, 3);
  WriteU32(kProgram + 12, 3);
  WriteU8(kProgram + 24, 0);  // the end
  WriteU8(kProgram + 25, 3);
  WriteU32(kDrawListProgram, kProgram);
  WriteU32(kProgramClipEmpty, 1);
  Call(slots::DrawPassForPlayer);
  ASSERT_EQ(ReadU32(kProgramRoomCount), 1u);
  EXPECT_EQ(ReadU8(kProgramRoomList), 3u);
}

// A pass starts from what the last one left, cleared: every room's marks and
// every portal's depth and cached rectangle, the first and the last included,
// and nothing past them (the portals' steep marks follow the depths); the
// pass counter runs 0 to 9.
TEST_F(VisibilityPassTest, EachPassClearsEveryRoomAndPortalTheLastOneLeft) {
  for (uint32_t r : {0u, kMaxRooms - 1}) {
    auto& room = Room(base(), r);
    room.arrivals = 1, room.visible = 1, room.neighbour = 1, room.suppress = 1;
  }
  for (uint32_t p : {0u, kMaxPortals - 1}) {
    WriteU8(kPortalPassDepth + p, 5);
    WriteU32(kPortalRectCache + 20 * p, 4);
  }
  WriteU32(kPassCounter, 9);
  WriteU8(kPortalSteep + 0, 1);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(ReadU8(kPortalSteep + 0), 1);
  for (uint32_t r : {0u, kMaxRooms - 1}) {
    const auto& room = Room(base(), r);
    EXPECT_EQ(room.arrivals + room.visible + room.neighbour + room.suppress, 0) << r;
  }
  for (uint32_t p : {0u, kMaxPortals - 1}) EXPECT_EQ(ReadU32(kPortalRectCache + 20 * p), 0xFFFFFFFFu) << p;
  EXPECT_EQ(ReadU8(kPortalPassDepth + kMaxPortals - 1), 0);  // portal 0 the pass itself goes through
  EXPECT_EQ(ReadU32(kPassCounter), 0u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(VisibilityPassTest, ClosedPortalHidesTheRoomsBehindIt) {
  WriteU8(kPortals + 8 + 6, kPortalClosed);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Room(base(), 3).neighbour, 1);  // beside a visible room
  EXPECT_EQ(Room(base(), 4).neighbour, 0);
}

TEST_F(VisibilityPassTest, ViewerInsideThePortalSlabAndAStageWithoutPortals) {
  // A viewer standing in portal 0 (within its margin of 2) sees room 2
  // through the whole view.
  WriteF32(kConst3264, 1.0f);
  WriteU8(kPortals + 7, 0x02);
  WriteF32(kEye, 10);
  Call(slots::DrawPassForPlayer);
  ASSERT_GE(ReadU32(kVisibleRoomCount), 2u);
  EXPECT_EQ(Entry(1).room, 2);
  EXPECT_EQ(Entry(1).rect[0], 0.0f);
  // Just outside the margin on room 1's side the portal is seen as usual.
  WriteF32(kEye, 7.5f);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(Entry(1).rect[0], 10.0f);
  // No portals: every room whose box is in view.
  WriteU32(kPortals, 0);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// Stage 21 always shows room 9 and then every room whose box is in view;
// stages 16 and 23 always show room 12 before the portal walk.
TEST_F(VisibilityPassTest, SomeStagesAlwaysShowARoomOfTheirOwn) {
  Double(slots::RoomBoxVisibleInRect, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 2 ? 1 : 0; });
  struct Case {
    int32_t stage;
    std::vector<uint32_t> listed;
  };
  for (const Case& c : {Case{21, {9, 2}}, Case{16, {12, 1, 2, 3, 4}}, Case{23, {12, 1, 2, 3, 4}},
                        Case{22, {1, 2, 3, 4}}}) {
    WriteU32(kCurrentStageIndex, static_cast<uint32_t>(c.stage));
    Call(slots::DrawPassForPlayer);
    EXPECT_EQ(Listed(), c.listed) << c.stage;
  }
}

// The view point may stand portals away from the player's room: the walk
// crosses each portal on the segment between them, from either of its rooms.
TEST_F(VisibilityPassTest, TheViewRoomIsWalkedFromThePlayersRoomThroughEachPortalCrossed) {
  constexpr uint32_t kStand = 0x3D530100;
  struct Case {
    uint32_t player_room;
    float player_x, view_x, y;
    uint32_t view_room;
  };
  // Along the portals' top edge (y 8) from the view point's side the segment
  // passes through neither.
  for (const Case& c : {Case{1, 5, 25, 4, 3}, Case{3, 25, 5, 4, 1}, Case{4, 35, 25, 4, 3}, Case{2, 15, 15, 4, 2},
                        Case{3, 25, 5, 8, 3}}) {
    WriteF32(kStand, c.player_x);
    WriteF32(kStand + 4, c.y);
    WriteF32(kStand + 8, 5);
    WriteF32(kEye, c.view_x);
    WriteF32(kEye + 4, c.y);
    DoubleReturning(slots::PlayerViewRoom, kStand);
    DoubleReturning(slots::PlayerRoomKind, c.player_room);
    Call(slots::DrawPassForPlayer);
    EXPECT_EQ(ReadU32(kViewRoom), c.view_room) << c.player_room << " " << c.view_x << " " << c.y;
  }
}

// Every portal crossed: the walk asks no record past the table's end (whose
// rooms here would lead on), and stops after eleven crossings.
TEST_F(VisibilityPassTest, TheViewRoomWalkStopsAtTheTablesEndAndAfterElevenCrossings) {
  Double(slots::SegmentCrossesPortal, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  WriteU8(kPortals + 24 + 4, 5);
  WriteU8(kPortals + 24 + 5, 4);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(ReadU32(kViewRoom), 4u);
  // Two portals between rooms 1 and 2: the walk goes back and forth.
  WriteU8(kPortals + 8 + 4, 2);
  WriteU8(kPortals + 8 + 5, 1);
  WriteU32(kPortals + 16, 0);
  Call(slots::DrawPassForPlayer);
  EXPECT_EQ(ReadU32(kViewRoom), 2u);
}

TEST_F(VisibilityPassTest, QueueDropsStepsPastItsRingAndRepeatArrivals) {
  LogCapture log;
  const uint32_t rect = kScratch;
  for (uint32_t i = 0; i < 251; ++i) Call(slots::EnqueuePortalStep, {1, 0, 1, rect});
  EXPECT_TRUE(log.Contains("queue of 250 steps is full"));
  EXPECT_EQ(ReadU32(kPortalQueueTail), 249u);
  // Depth 2 and more count the room's arrivals: the ninth is not queued.
  WriteU32(kPortalQueueTail, 0);
  WriteU32(kPortalQueueHead, 0);
  for (uint32_t i = 0; i < 10; ++i) Call(slots::EnqueuePortalStep, {1, 0, 2, rect});
  EXPECT_EQ(ReadU32(kPortalQueueTail), 8u);
  EXPECT_EQ(Room(base(), 2).arrivals, 10);
  // The count stops at its byte's top: arrivals past 127 stay refused.
  for (uint32_t i = 10; i < 300; ++i) Call(slots::EnqueuePortalStep, {1, 0, 2, rect});
  EXPECT_EQ(ReadU32(kPortalQueueTail), 8u);
  EXPECT_EQ(Room(base(), 2).arrivals, 255);
}

TEST_F(VisibilityPassTest, RoomStatesAgeAndThePlayerRectangleIsClamped) {
  const int8_t states[5] = {0, 3, 4, 0, 7};
  for (uint32_t r = 1; r < 5; ++r) Room(base(), r).state = states[r];
  Room(base(), 4).keep = 1;
  Call(slots::AgeRoomStates);
  Call(slots::AgeRoomStates);
  EXPECT_EQ(Room(base(), 1).state, 4);
  EXPECT_EQ(Room(base(), 2).state, 4);
  EXPECT_EQ(Room(base(), 3).state, 0);
  EXPECT_EQ(Room(base(), 4).state, 7);
  WriteU32(kScreenMargins, 16);
  WriteU32(kScreenMargins + 8, static_cast<uint32_t>(-16));
  Store16(base(), kViewport + 32, 0);
  Call(slots::ComputePlayerViewportRect);
  EXPECT_EQ(ReadF32(kPlayer + kPlayerViewportRect), 16.0f);
  EXPECT_EQ(ReadF32(kPlayer + kPlayerViewportRect + 8), 304.0f);
}

}  // namespace
}  // namespace tb::test
