// The room drawing of a player's view: the depth order of the room passes,
// the effect lists between them, the tower stage's top room, and the
// rectangle lookup.
#include <string>
#include <vector>

#include "effects/effects.h"
#include "effects/explosions.h"
#include "effects/ground_marks.h"
#include "active_objects/active_objects.h"
#include "active_objects/draw_list_things.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "support/guest_bench.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/room_drawing.h"

namespace tb::test {
namespace {

constexpr uint32_t kPlayer = 0x3D500000, kOut = 0x3D510000, kTowerObject = 0x3D520000;

// The doubles write to one shared log, so order can be compared across kinds of drawing: M0 and M1
// for the model passes, room:step for a room, A and B for the effect lists.
class RoomDrawingTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // On stage 13 the drawing also switches a shader technique; the tower tests ask for that by
    // overwriting this word.
    WriteU32(kCurrentStageIndex, 4);
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kStageObjects + 8, kTowerObject);
    Double(slots::DrawModelPassesById, [this](PPCContext& c, uint8_t*) { log.push_back("M" + std::to_string(c.r3.u32)); });
    Double(slots::DrawListThingStep, [this](PPCContext& c, uint8_t*) {
      log.push_back(std::to_string(c.r3.u32) + ":" + std::to_string(c.r4.u32));
    });
    Double(slots::DrawRoomMarks, [this](PPCContext&, uint8_t*) { log.push_back("A"); });
    Double(slots::DrawListEffectB, [this](PPCContext&, uint8_t*) { log.push_back("B"); });
    Double(slots::GameWord0480, [this](PPCContext& c, uint8_t*) { c.r3.u64 = effects_on; });
    technique = &Double(slots::SelectShaderTechnique);
  }

  // The list of rooms (room, depth) with rectangle (room, depth, room + 1, depth + 1).
  void List(std::vector<std::pair<uint8_t, int16_t>> rooms) {
    // Entries lie 24 bytes apart: room byte at 0, signed 16-bit depth at 2, rectangle floats from
    // 8. Room 3 at depth 4 gets the rectangle 3, 4, 4, 5.
    for (uint32_t i = 0; i < rooms.size(); ++i) {
      const uint32_t at = kVisibleRoomList + 24 * i;
      WriteU8(at, rooms[i].first);
      Store16(base(), at + 2, static_cast<uint16_t>(rooms[i].second));
      const float r[4] = {float(rooms[i].first), float(rooms[i].second), rooms[i].first + 1.0f, rooms[i].second + 1.0f};
      for (uint32_t k = 0; k < 4; ++k) WriteF32(at + 8 + 4 * k, r[k]);
    }
    WriteU32(kVisibleRoomCount, static_cast<uint32_t>(rooms.size()));
  }

  std::vector<std::string> log;
  uint64_t effects_on = 1;
  CallRecorder* technique = nullptr;
};

using Log = std::vector<std::string>;

// The two model passes do not depend on the rooms, while A and B appear when GameWord0480 returns
// 1 and not when it returns 0.
TEST_F(RoomDrawingTest, EmptyListStillDrawsModelsAndEffects) {
  List({});
  Call(slots::DrawVisibleRooms);
  EXPECT_EQ(log, (Log{"M0", "M1", "A", "B"}));
  log.clear();
  effects_on = 0;
  Call(slots::DrawVisibleRooms);
  EXPECT_EQ(log, (Log{"M0", "M1"}));
  EXPECT_EQ(technique->count(), 0u);
}

TEST_F(RoomDrawingTest, DepthsNearToFarThenFarToNearListOrderWithin) {
  // Depths 5, 0, 2, 0: gaps at 1, 3, 4; two rooms share depth 0.
  List({{4, 5}, {1, 0}, {3, 2}, {2, 0}});
  // Near to far, each room gets steps 0 and 2; step 1 waits for the way back, after the effects.
  // Rooms 1 and 2 share depth 0 and keep list order both ways, so the log ends in 1:1, 2:1 and not
  // the reverse.
  Call(slots::DrawVisibleRooms);
  EXPECT_EQ(log, (Log{"M0", "1:0", "1:2", "2:0", "2:2", "3:0", "3:2", "4:0", "4:2", "M1", "A", "B", "4:1", "3:1",
                      "1:1", "2:1"}));
}

TEST_F(RoomDrawingTest, NegativeDepthsRunUpToZero) {
  // Depth -3 is stored as 0xFFFD and has to be read back signed: the sweep then begins at -3 with
  // room 2.
  List({{1, -1}, {2, -3}});
  Call(slots::DrawVisibleRoomsByDepth);
  EXPECT_EQ(log, (Log{"M0", "2:0", "2:2", "1:0", "1:2", "M1", "A", "B", "1:1", "2:1"}));
}

TEST_F(RoomDrawingTest, ARoomAddedByAPassIsDrawnInTheLaterDepths) {
  // The count is read again after each call: a room listed by a draw is drawn too.
  List({{1, 0}});
  Double(slots::DrawListThingStep, [this](PPCContext& c, uint8_t* b) {
    log.push_back(std::to_string(c.r3.u32) + ":" + std::to_string(c.r4.u32));
    // True on the first call only, so room 7 is added once. Its depth 0 is the one being drawn, so
    // it follows room 1 in the same sweep.
    if (Load32(b, kVisibleRoomCount) == 1) {
      Store8(b, kVisibleRoomList + 24, 7);
      Store16(b, kVisibleRoomList + 24 + 2, 0);
      Store32(b, kVisibleRoomCount, 2);
    }
  });
  Call(slots::DrawVisibleRoomsByDepth);
  EXPECT_EQ(log, (Log{"M0", "1:0", "1:2", "7:0", "7:2", "M1", "A", "B", "1:1", "7:1"}));
}

TEST_F(RoomDrawingTest, TowerStageDrawsItsTopRoomWithTheNearRooms) {
  WriteU32(kCurrentStageIndex, 13);
  // Only the first entry for room 35 is moved, from depth 4 to 0, which puts it between rooms 1
  // and 2 in list order. The second stays at 6: last on the way out, first on the way back.
  List({{1, 0}, {35, 4}, {2, 0}, {35, 6}});
  // h = 2 * 3 + 1 = 7 against thresholds on each side.
  WriteF32(kPlayer + 1460, 2.0f);
  WriteF32(kPlayer + 1468, 1.0f);
  WriteF32(0x828587E4, 3.0f);
  // The flag is 1 for h below the threshold (7 < 8) and 0 when they are equal, so the comparison
  // is strict.
  for (const auto& [threshold, flag] : {std::pair{8.0f, 1u}, std::pair{7.0f, 0u}}) {
    WriteF32(0x828587E0, threshold);
    log.clear();
    Call(slots::DrawVisibleRooms);
    EXPECT_EQ(technique->last().r[0], kTowerObject);
    EXPECT_EQ(technique->last().r[1], 0x82006B58u);
    EXPECT_EQ(technique->last().r[2], flag) << threshold;
  }
  EXPECT_EQ(static_cast<int16_t>(Load16(base(), kVisibleRoomList + 24 + 2)), 0);
  EXPECT_EQ(static_cast<int16_t>(Load16(base(), kVisibleRoomList + 72 + 2)), 6);  // only the first
  EXPECT_EQ(log, (Log{"M0", "1:0", "1:2", "35:0", "35:2", "2:0", "2:2", "35:0", "35:2", "M1", "A", "B", "35:1",
                      "1:1", "35:1", "2:1"}));
}

TEST_F(RoomDrawingTest, TowerStageWithoutItsTopRoomOnlySwitchesTheTechnique) {
  WriteU32(kCurrentStageIndex, 13);
  List({{1, 3}});
  Call(slots::DrawVisibleRooms);
  EXPECT_EQ(technique->count(), 1u);
  EXPECT_EQ(static_cast<int16_t>(Load16(base(), kVisibleRoomList + 2)), 3);
}

TEST_F(RoomDrawingTest, VisibleRoomRectFirstEntryOrFiller) {
  List({{2, 1}, {3, 4}, {2, 7}});
  // No listed rectangle holds -5, and kOut still has room 3's rectangle when room 9 is looked up,
  // so a match shows the filler was written.
  WriteF32(kConstA80, -5.0f);
  struct Case {
    uint32_t room;
    uint64_t result;
    float rect[4];
  };
  for (const Case& c : {Case{2, 1, {2, 1, 3, 2}}, Case{3, 1, {3, 4, 4, 5}}, Case{9, 0, {-5, -5, -5, -5}}}) {
    EXPECT_EQ(Call(slots::GetVisibleRoomRect, {c.room, kOut}).r3, c.result) << c.room;
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadF32(kOut + 4 * k), c.rect[k]) << c.room << " " << k;
  }
  // Only the count is reset; room 2's old entry is still in memory, and the lookup must fail all
  // the same.
  List({});
  EXPECT_EQ(Call(slots::GetVisibleRoomRect, {2, kOut}).r3, 0u);
}

}  // namespace
}  // namespace tb::test
