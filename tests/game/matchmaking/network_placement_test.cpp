// The current player put at a network position: the room found by its id,
// the body and the model moved and turned, the old position kept, the view
// angles set, and, in the fuller form, the ground height and the view
// position.
#include <vector>

#include "active_objects/position_queries.h"
#include "character_models/character_models.h"
#include "characters/frame_update.h"
#include "game_menus/game_menus.h"
#include "game/game_menus/menus_bench.h"
#include "player_control/player_control.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_steps.h"
#include "support/call_log.h"
#include "world_geometry/placed_thing_routines.h"
#include "world_geometry/world_geometry.h"
#include "matchmaking/network_placement.h"

namespace {

using namespace tb;

// The fixture lays out a chain in guest memory, from record to body to owner to model, and logs
// the seven routines the placement calls. Tests can then check both the words written and the
// order of the calls.
class NetworkPlacementTest : public tb::test::MenusBench {
 protected:
  static constexpr uint32_t kBody = 0x40600000, kOwner = 0x40610000, kModel = 0x40620000;
  static constexpr uint32_t kRoom = 0x40630000, kOldRoom = 0x40640000, kAt = 0x40650000;
  void SetUp() override {
    MenusBench::SetUp();
    Install();
    Player(0).Current();
    record_ = RecordAddress(0);
    WriteU32(record_ + 428, kBody);
    WriteU32(kBody + 8, kOwner);
    // Starts with bit 4 alone, so the later 0x11 shows that the placement adds bit 0 and keeps the
    // bits already there.
    WriteU32(kOwner + 20, 0x10);
    WriteU32(kOwner + 28, kModel);
    WriteU32(kBody + 24, kOldRoom);
    // The old position and the view offsets hold different numbers, so a result shows which of the
    // two it was made from.
    const float old[3] = {1, 2, 3}, view[3] = {4, 5, 6};
    for (uint32_t i = 0; i < 3; ++i) {
      WriteF32(record_ + 1460 + 4 * i, old[i]);
      WriteF32(record_ + 1500 + 4 * i, view[i]);
    }
    for (uint32_t off : {368u, 372u, 376u, 1248u, 1252u, 1256u}) WriteU32(record_ + off, 0x5A5A5A5A);
    WriteF32(0x820036C4, 360.0f);  // K1
    WriteF32(0x8200369C, 0.5f);    // K2
    WriteF32(0x82003C38, 0.25f);   // K3
    WriteF32(0x82003CFC, 2.0f);    // K4
    const float to[3] = {10, 20, 30};
    for (uint32_t i = 0; i < 3; ++i) WriteF32(kAt + 4 * i, to[i]);
    // The room is read from room_ when the call happens, not when the watch is set, so a test can
    // change the answer between placements.
    log_.Watch(*this,
               {&slots::FindTileById, &slots::SetPositionEnabled, &slots::AltControlProbe, &slots::InitPlayerPlacement,
                &slots::ModelSetRootAngle, &slots::ModelSetRootPosition, &slots::PositionRefreshAfterMove},
               {{"FindTileById", [this](PPCContext& c, uint8_t*) { c.r3.u64 = room_; }},
                {"AltControlProbe", [](PPCContext& c, uint8_t*) { c.f1.f64 = 12.5; }}});
  }
  // The words 0x31 and 0x1234 come out again as the two arguments of the room search. The two
  // floats are the yaw and the pitch, kept at offsets 596 and 612.
  void Place(const rex::GuestFunctionSlot& routine) { Call(routine, {kAt, 0, 0, 0x31, 0x1234}, {90.0, -15.0}); }
  float F(uint32_t off) const { return ReadF32(record_ + off); }
  uint32_t record_ = 0, room_ = kRoom;
  tb::test::CallLog log_;
};

TEST_F(NetworkPlacementTest, TheFullFormMovesTurnsGroundsAndKeepsTheOldPosition) {
  Place(slots::NetworkPlayerRoutine);
  // The order matters: the body is switched off before anything moves and switched on again only
  // after the refresh.
  EXPECT_EQ(log_.names(), (std::vector<std::string>{"FindTileById", "SetPositionEnabled", "AltControlProbe",
                                                    "InitPlayerPlacement", "ModelSetRootAngle", "ModelSetRootPosition",
                                                    "PositionRefreshAfterMove", "SetPositionEnabled"}));
  const auto find = log_.Calls("FindTileById")[0];
  EXPECT_EQ(find.r[0], 0x31u);
  EXPECT_EQ(find.r[1], 0x1234u);
  const auto enabled = log_.Calls("SetPositionEnabled");
  EXPECT_EQ((std::vector<uint64_t>{enabled[0].r[0], enabled[0].r[1], enabled[1].r[0], enabled[1].r[1]}),
            (std::vector<uint64_t>{kBody, 0, kBody, 1}));
  const auto probe = log_.Calls("AltControlProbe")[0];
  EXPECT_EQ(probe.r[0], kRoom);
  // The ground is probed with the first and third coordinates, 10 and 30; the height, 20, is not
  // the second argument.
  EXPECT_EQ(probe.f[0], 10.0);
  EXPECT_EQ(probe.f[1], 30.0);
  const auto init = log_.Calls("InitPlayerPlacement")[0];
  EXPECT_EQ(init.r[0], record_ + 1456);
  EXPECT_EQ(init.r[2], kRoom);
  // With the yaw at 90 the model turns to 0.5 x (360 - 90) = 135.
  const auto turn = log_.Calls("ModelSetRootAngle")[0];
  EXPECT_EQ(turn.r[0], kModel);
  EXPECT_EQ(turn.f[0], 135.0) << "K2 x (K1 - yaw)";
  EXPECT_EQ(log_.Calls("ModelSetRootPosition")[0].r[0], kModel);
  // The model is handed the address of the body's own position, not that of the caller's three
  // floats.
  EXPECT_EQ(log_.Calls("ModelSetRootPosition")[0].r[1], kBody + 12);
  EXPECT_EQ(log_.Calls("PositionRefreshAfterMove")[0].r[0], kOwner);

  // The old position is copied from offset 1460 to 1328, so the copy has to come before the new
  // position overwrites its source.
  EXPECT_EQ((std::vector<float>{F(1328), F(1332), F(1336)}), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ((std::vector<float>{F(1460), F(1464), F(1468)}), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(ReadU32(record_ + 1456), kRoom);
  EXPECT_EQ((std::vector<float>{ReadF32(kBody + 12), ReadF32(kBody + 16), ReadF32(kBody + 20)}),
            (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(ReadU32(kBody + 24), kRoom);
  EXPECT_EQ(ReadU32(kOwner + 20), 0x11u);
  EXPECT_EQ(F(596), 90.0f);
  EXPECT_EQ(F(612), -15.0f);
  // The probed height 12.5 is stored whole in two fields and scaled by K3 in the first: 12.5 x
  // 0.25 = 3.125.
  EXPECT_EQ((std::vector<float>{F(368), F(372), F(376)}), (std::vector<float>{12.5f * 0.25f, 12.5f, 12.5f}));
  // Each view value is doubled by K4: 4, 5, 6 become 8, 10, 12.
  EXPECT_EQ((std::vector<float>{F(1248), F(1252), F(1256)}), (std::vector<float>{8, 10, 12}));
}

TEST_F(NetworkPlacementTest, TheShortFormAndAnUnknownRoomLeaveTheGroundAlone) {
  struct Case {
    const rex::GuestFunctionSlot* routine;
    uint32_t room;
  };
  for (const Case& c : {Case{&slots::PlaceNetworkPlayerAtPosition, kRoom}, Case{&slots::NetworkPlayerRoutine, 0}}) {
    SCOPED_TRACE(c.room);
    log_.Clear();
    room_ = c.room;
    // The first case leaves kRoom in the body, so the old room is put back before each case;
    // otherwise the second could not show that it was kept.
    WriteU32(kBody + 24, kOldRoom);
    Place(*c.routine);
    EXPECT_EQ(log_.Count("AltControlProbe") + log_.Count("InitPlayerPlacement"), 0u);
    EXPECT_EQ(ReadU32(record_ + 1456), c.room) << "the room, also when none was found";
    // A search that finds nothing writes 0 to the record but leaves the body in its former room.
    EXPECT_EQ(ReadU32(kBody + 24), c.room != 0 ? c.room : kOldRoom);
    for (uint32_t off : {368u, 372u, 376u}) EXPECT_EQ(ReadU32(record_ + off), 0x5A5A5A5Au) << off;
    // The view position is checked for the short form only; the fuller form without a room is not
    // held to leaving it alone.
    if (c.routine == &slots::PlaceNetworkPlayerAtPosition) {
      for (uint32_t off : {1248u, 1252u, 1256u}) EXPECT_EQ(ReadU32(record_ + off), 0x5A5A5A5Au) << off;
    }
    EXPECT_EQ((std::vector<float>{F(1460), F(1464), F(1468)}), (std::vector<float>{10, 20, 30}));
  }
}

}  // namespace
