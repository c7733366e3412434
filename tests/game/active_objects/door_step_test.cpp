/*
 * Runs the object update on doors laid out in guest memory and checks what it does to their state,
 * their rooms, their parts and their sounds. A test builds a ring of linked doors, writes fields
 * at raw offsets of the door's owner record, sets the clock and then updates one door. The results
 * are read back from the record, from the logged portal calls or from the call recorders. The
 * distance and link doubles read the fixture's level and link when they are called, so a test sets
 * these before the update they should affect.
 */
#include <cmath>
#include <vector>

#include "game/active_objects/object_step_bench.h"
#include "net_transport/net_transport.h"
#include "game_state.h"
#include "image_constants.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;
using namespace tb::test;

// Doors through the object update: the real requests, the ring step gate
// and the room hiding, with the ring's motion and the distance level as
// doubles.
class DoorStepBench : public ObjectStepBench {
 protected:
  // The base set-up comes first because the doubles and guest writes here build on it. The clock
  // starts at 1000 with a frame step of 1, and the tests choose their times relative to that.
  void SetUp() override {
    ObjectStepBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    group = &Double(slots::DoorGroupStep);
    Double(slots::PlayerDistanceLevel, [this](PPCContext& c, uint8_t*) { c.r3.u64 = level; });
    Double(slots::DoorLinkCondition, [this](PPCContext& c, uint8_t*) { c.r3.u64 = link; });
    net = &Double(slots::ObjectStateRequestNet);
    Double(slots::DoorSoundsFollow);
    Players(1, 0);
    Time(1000);
    WriteU32(kFrameStep, 1);
  }
  void Time(int32_t t) { WriteU32(kGameTime, static_cast<uint32_t>(t)); }
  // n doors in a ring, shut and at rest.
  std::vector<uint32_t> Ring(int n) {
    std::vector<uint32_t> things;
    // All the things are made before any is linked, since a door stores the address of the next
    // door's record.
    for (int i = 0; i < n; ++i) things.push_back(Object(i, 1));
    for (int i = 0; i < n; ++i) {
      const uint32_t d = Owner(things[static_cast<size_t>(i)]);
      // With three doors the links run 0, 1, 2 and back to 0. A single door gets 0 here, not a
      // link to itself.
      WriteU32(d + 200, n > 1 ? Owner(things[static_cast<size_t>((i + 1) % n)]) : 0);
      // The room tests replace this -1 with 4 before they expect any portal call.
      WriteU32(d + 236, static_cast<uint32_t>(-1));
      WriteF32(d + 132, 90.0f);
      WriteU32(d + 164, 0);
    }
    return things;
  }
  // The state byte as the tests use it: 0 at rest, 1 opening, 2 closing, 3 waiting to open.
  int State(uint32_t thing) { return ReadU8(Owner(thing) + 188); }
  CallRecorder *group = nullptr, *net = nullptr;
  uint32_t level = 0, link = 0;
};

TEST_F(DoorStepBench, AutoCloseAfterTheDelayClosesTheRing) {
  const auto t = Ring(3);
  for (uint32_t thing : t) WriteF32(Owner(thing) + 180, 90.0f);
  const uint32_t d = Owner(t[0]);
  // Opened at 1000 with a delay of 100. At 1100 exactly 100 has passed and the door stays; at 1101
  // it closes, so the delay must be exceeded. Only the first door is updated, yet all three go to
  // state 2.
  WriteU32(d + 232, 1000);
  WriteU32(d + 160, 100);
  Time(1100);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 0);
  Time(1101);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ((std::vector<int>{State(t[0]), State(t[1]), State(t[2])}), (std::vector<int>{2, 2, 2}));

  // Held open, or never opened: no close.
  for (uint32_t thing : t) WriteU8(Owner(thing) + 188, 0);
  // The top bit of this word holds the door open, though the delay has already run out at 1101.
  WriteU32(d + 8, ReadU32(d + 8) | 0x80000000u);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 0);
  WriteU32(d + 8, ReadU32(d + 8) & ~0x80000000u);
  // An opening time of 0 means never opened. Taken as a real time it would be 1101 ago, well past
  // the delay, and the door would close.
  WriteU32(d + 232, 0);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 0);
}

TEST_F(DoorStepBench, WaitingDoorOpensOnlyOnceItsRingIsShutAndIdle) {
  const auto t = Ring(2);
  WriteU8(Owner(t[0]) + 188, 3);
  // The other door is still closing and 10 open. The waiting door needs both to clear, state 0 and
  // amount 0, so the test clears them one at a time.
  WriteU8(Owner(t[1]) + 188, 2);
  WriteF32(Owner(t[1]) + 180, 10.0f);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 3);
  WriteU8(Owner(t[1]) + 188, 0);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 3);  // idle but still ajar
  WriteF32(Owner(t[1]) + 180, 0.0f);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(State(t[0]), 1);
  EXPECT_EQ(ReadU32(Owner(t[0]) + 100) & 0x200u, 0x200u);  // the opening was started
}

TEST_F(DoorStepBench, RingStepsOncePerTickAndType8OpensOnItsLink) {
  const auto t = Ring(1);
  const uint32_t d = Owner(t[0]);
  // This word equal to the game time, 1000, marks the ring as already stepped in this tick, so the
  // group step is not called. With 999 further down it is called again.
  WriteU32(d + 248, 1000);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(group->count(), 0u);
  WriteU32(kFrameStep, 0);  // a paused step still moves
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(group->count(), 1u);
  WriteU32(kFrameStep, 1);
  WriteU32(d + 248, 999);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(group->count(), 2u);

  // Type 8 asks for its opening only while the link condition answers nonzero: no request with
  // link 0, then one that carries the thing's address.
  WriteU16(d + 154, 8);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(net->count(), 0u);
  link = 1;
  Call(slots::UpdateActiveObject, {t[0]});
  ASSERT_EQ(net->count(), 1u);
  EXPECT_EQ(net->last().r[0], t[0]);
}

TEST_F(DoorStepBench, RoomBehindAShutDoorHidesByDistanceWithOnePlayer) {
  const auto t = Ring(1);
  const uint32_t d = Owner(t[0]);
  WriteU16(d + 152, 0x0002);
  WriteU32(d + 236, 4);
  WriteU32(d + 192, 100);
  WriteU32(d + 196, 300);
  // Gives the flag of the latest portal call, 1 for shown and 0 for hidden, or -1 if there was
  // none, so a missing call cannot pass for a hidden room.
  const auto last_room = [&]() {
    const auto c = log.Calls("SetPortalOpen");
    return c.empty() ? -1 : static_cast<int>(c.back().r[1]);
  };
  // 255 is the one level that hides the room; 254, just below it, already shows it.
  level = 255;
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(ReadU16(d + 190), 255);
  EXPECT_EQ(last_room(), 0);
  level = 254;
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(last_room(), 1);
  level = 255;
  WriteF32(d + 180, 1.0f);  // open doors show the room
  // The long delay keeps the automatic close out of this step, so the door stays open at level
  // 255.
  WriteU32(d + 160, 1000000);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(last_room(), 1);
  const size_t n = log.Count("SetPortalOpen");
  // With two players a shut door at level 255 makes no portal call at all, so the count must stay
  // as it was.
  Players(2, 0);
  WriteF32(d + 180, 0.0f);
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(log.Count("SetPortalOpen"), n);
}

TEST_F(DoorStepBench, DoubleLeavesTurnOppositeWaysAndTheShutterSoundsOncePerPass) {
  WriteF32(kFullTurnRadians, 6.2831855f);
  // 157.07964 x 0.01 is 1.5707964, a quarter turn in radians, and 0.5 x the 90 that Ring writes is
  // the 45 used as the split below.
  WriteF32(kUnplacedBase + 0xD018, 0.01f);
  WriteF32(kUnplacedBase + 0xD01C, 0.5f);
  const auto t = Ring(1);
  const uint32_t d = Owner(t[0]), model = ReadU32(d + 20), header = ReadU32(model + 8);
  WriteU16(header + 14, 13);
  const uint32_t list = ReadU32(header + 8), nodes = kFixture + 0x95000;
  for (uint32_t k = 0; k < 13; ++k) {
    // Each node takes 0x20 bytes and points to its own offset, stored 8 bytes in. The x offset
    // equals the part's index, which lets a part be recognised by its position.
    WriteU32(list + 4 * k, nodes + 0x20 * k);
    WriteU32(nodes + 0x20 * k + 4, nodes + 0x20 * k + 8);  // offset (k, 0, 0)
    WriteF32(nodes + 0x20 * k + 8, static_cast<float>(k));
  }
  // The header address in this word makes the door a double-leaf one. Later it is cleared and the
  // next word set, which turns the same model into a shutter.
  WriteU32(kUnplacedBase + 0xF3ED08, header);
  WriteF32(d + 180, 157.07964f);  // a quarter turn
  WriteU32(d + 160, 1000000);
  Call(slots::UpdateActiveObject, {t[0]});
  const uint32_t parts = ReadU32(model + 12);
  ASSERT_NE(parts, 0u);
  // Rotation about x: row 1 is (0, cos, sin); the two leaves differ in sign.
  EXPECT_NEAR(ReadF32(parts + 64 + 24) + ReadF32(parts + 128 + 24), 0.0f, 1e-5f);
  // The sum above would also be 0 if neither leaf had turned; a size of 1, the sine of a quarter
  // turn, shows that they did.
  EXPECT_NEAR(std::fabs(ReadF32(parts + 64 + 24)), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ReadF32(parts + 128 + 48), 2.0f);

  WriteU32(kUnplacedBase + 0xF3ED08, 0);
  WriteU32(kUnplacedBase + 0xF3ED0C, header);
  const auto shutter_sounds = [&]() {
    std::vector<uint32_t> ids;
    for (const RecordedCall& c : play_sound->calls)
      if (c.r[1] == 202 || c.r[1] == 203) ids.push_back(static_cast<uint32_t>(c.r[1]));
    return ids;
  };
  WriteF32(d + 180, 10.0f);
  Call(slots::UpdateActiveObject, {t[0]});
  WriteF32(d + 180, 45.0f);  // exactly the split amount: nothing
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_TRUE(shutter_sounds().empty());
  // The ring step moves the door past the split in this step.
  CallRecorder& step = Double(slots::DoorGroupStep, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r3.u32 + 180, LoadF32(b, c.r3.u32 + 180) + 10.0f);
  });
  // The first update goes from 45 to 55 and crosses the split, which gives sound 202. The second
  // goes from 55 to 65, already past it, and adds none.
  Call(slots::UpdateActiveObject, {t[0]});
  Call(slots::UpdateActiveObject, {t[0]});
  EXPECT_EQ(step.count(), 2u);
  EXPECT_EQ(shutter_sounds(), (std::vector<uint32_t>{202}));
}

// On a player's copy no model is known for the windowed, double-leaf and
// shutter doors: a shut door hides the rooms behind it as any other, and an
// opening door's parts stay unturned; each says so once.
TEST_F(DoorStepBench, WithoutTheDoorModelsWordsDoorsHideRoomsAndOpenAsOnePiece) {
  UnplacedNotes notes;
  const auto t = Ring(1);
  const uint32_t d = Owner(t[0]);
  WriteU16(d + 152, 0x0002);
  WriteU32(d + 236, 4);
  level = 255;
  Call(slots::UpdateActiveObject, {t[0]});
  const auto portals = log.Calls("SetPortalOpen");
  ASSERT_FALSE(portals.empty());
  EXPECT_EQ(portals.back().r[1], 0u);
  EXPECT_EQ(notes.About("kWindowedDoorHeaderWord"),
            "kWindowedDoorHeaderWord reads 0: a shut door with a window hides the rooms behind it as other doors do");
  // One note covers both words, so asking for either name should lead to the same text.
  EXPECT_EQ(notes.About("kShutterHeaderWord"),
            "kDoubleLeafHeaderWord, kShutterHeaderWord read 0: double-leaf doors and shutters open as one piece, their "
            "leaves unturned");
  EXPECT_FALSE(notes.Named("kDoorPartAngleFactor"));  // no leaves to turn
}

}  // namespace
