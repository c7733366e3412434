/*
 * Sends open, close and toggle requests to small door rings and checks the resulting states, flag
 * words, sounds, portal calls and network messages. Ring rewrites the doors from scratch, so a
 * test calls it first, then adjusts single fields, then makes the call under test. Requests change
 * the state byte, and the motion step later turns that state into a change of the open amount.
 * Recorders keep counting through a whole test, which is why several checks compare against an
 * earlier count.
 */
#include <vector>

#include "world_records/world_records.h"
#include "game_audio/game_audio.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "stage_objects/stage_objects.h"
#include "support/world_bench.h"
#include "world_geometry/world_geometry.h"
#include "net_session/peer_events.h"
#include "net_session/object_table.h"

namespace {

using namespace tb;
using namespace tb::test;

// Rings of up to three doors in fixture memory, each with its position
// record, run through the real requests, sounds and link walks.
class DoorRequestBench : public WorldBench {
 protected:
  // Doors are 0x200 apart and position records 0x80, so eight doors fit before the records begin.
  static constexpr uint32_t kDoors = kFixture + 0x10000;
  static constexpr uint32_t kThings = kFixture + 0x11000;
  static constexpr uint32_t kOutline = kFixture + 0x12000;
  static constexpr uint32_t kTable = kFixture + 0x13000;

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kConstA80, 0.0f);
    portals = &Double(slots::SetPortalOpen);
    place = &Double(slots::SetSoundPosition);
    Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::PauseWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Nothing is written at this address; the network test just checks that it is passed on to the
    // send routine.
    Double(slots::NetObjectTableAddr, [](PPCContext& c, uint8_t*) { c.r3.u64 = kTable; });
    send = &Double(slots::ObjectStateSend);
  }
  static uint32_t Door(int i) { return kDoors + 0x200 * static_cast<uint32_t>(i); }
  static uint32_t Thing(int i) { return kThings + 0x80 * static_cast<uint32_t>(i); }
  // n doors linked in a circle (a lone door links to nothing).
  void Ring(int n, float open = 0.0f, int8_t state = 0) {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = Door(i);
      // Clearing the door removes flags, sound handles and links left by an earlier case. The
      // outline block lies elsewhere and is not reset.
      for (uint32_t k = 0; k < 252; k += 4) WriteU32(d + k, 0);
      WriteU16(d + 6, static_cast<uint16_t>(10 + i));
      WriteU32(d + 16, Thing(i));
      // Door and record point at each other: the toggle request is given the record, while the
      // other requests are given the door.
      WriteU32(Thing(i) + 8, d);
      WriteU32(Thing(i) + 56, 40 + static_cast<uint32_t>(i));
      // The fully open amount, which the motion step takes as its target when opening. The current
      // amount is at 180 and the state at 188.
      WriteF32(d + 132, 90.0f);
      WriteF32(d + 180, open);
      WriteU8(d + 188, static_cast<uint8_t>(state));
      WriteU32(d + 164, 1);
      // -1 means the door has no portal; 0 would name a real one.
      WriteU32(d + 236, static_cast<uint32_t>(-1));
      // Three doors link 0 to 1 to 2 and back to 0.
      WriteU32(d + 200, n > 1 ? Door((i + 1) % n) : 0);
    }
  }
  int8_t State(int i) { return static_cast<int8_t>(ReadU8(Door(i) + 188)); }
  std::vector<int> States(int n) {
    std::vector<int> s;
    for (int i = 0; i < n; ++i) s.push_back(State(i));
    return s;
  }
  CallRecorder* portals = nullptr;
  CallRecorder* place = nullptr;
  CallRecorder* send = nullptr;
};

// State 0 is at rest, 1 opening, 2 closing and 3 waiting; request 1 opens and 2 closes. A real
// start plays two sounds, while reversing a moving door plays none.
TEST_F(DoorRequestBench, SingleRequestsFollowTheStateTable) {
  struct Case {
    const char* name;
    int8_t state;
    float open;
    int request;
    int8_t after;
    size_t sounds;  // sounds started
  };
  // In the last row, 0x107 does not fit the state byte, so its low byte 7 is what gets stored.
  const Case cases[] = {
      {"open at rest starts the opening", 0, 0.0f, 1, 1, 2},
      {"open at rest and fully open starts it again", 0, 90.0f, 1, 1, 2},
      {"open while closing only turns back", 2, 40.0f, 1, 1, 0},
      {"open while waiting starts it", 3, 0.0f, 1, 1, 2},
      {"close at rest and open plays the closing", 0, 90.0f, 2, 2, 2},
      {"close at rest and shut changes nothing", 0, 0.0f, 2, 0, 0},
      {"close while opening turns back quietly", 1, 30.0f, 2, 2, 0},
      {"close while waiting and shut stops waiting", 3, 0.0f, 2, 0, 0},
      {"close while waiting and ajar closes", 3, 5.0f, 2, 2, 0},
      {"other requests are stored", 1, 30.0f, 0x107, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ring(1, c.open, c.state);
    WriteU32(Door(0) + 8, 0x80000000u);
    const size_t before = play_sound->count();
    // Sounds started by the previous case must not count as still playing in this one.
    playing.clear();
    Call(slots::ObjectStateRequest, {Door(0), static_cast<uint64_t>(c.request)});
    EXPECT_EQ(State(0), c.after);
    EXPECT_EQ(play_sound->count() - before, c.sounds);
    const bool started = c.sounds != 0;
    EXPECT_EQ((ReadU32(Door(0) + 8) & 0x80000000u) == 0, started);  // hold bit cleared on a start
    EXPECT_EQ((ReadU32(Door(0) + 100) & 0x200u) != 0, started && c.request == 1);
  }
}

TEST_F(DoorRequestBench, OpeningShowsThePortalAndType8LosesItsOutline) {
  Ring(1);
  WriteU32(Door(0) + 236, 6);
  WriteU16(Door(0) + 154, 8);
  WriteU32(Door(0) + 104, kOutline);
  WriteU32(kOutline, 4);
  WriteU32(Door(0) + 8, 0x80000111u);  // held, outlined, and low bits that stay
  WriteF32(Door(0) + 136, 50.0f);
  Call(slots::ObjectStateChange, {Door(0)});
  ASSERT_EQ(portals->count(), 1u);
  EXPECT_EQ(portals->last().r[0], 6u);
  EXPECT_EQ(portals->last().r[1], 1u);
  EXPECT_EQ(ReadU32(kOutline), 0u);
  // From 0x80000111 the bits 0x80000000 and 0x100 are cleared, 0x02000000 is set and 0x11 is left
  // alone.
  EXPECT_EQ(ReadU32(Door(0) + 8), 0x02000011u);
  EXPECT_EQ(ReadF32(Door(0) + 136), 0.0f);

  Ring(1);  // any other type keeps its outline; no portal
  WriteU16(Door(0) + 154, 5);
  WriteU32(Door(0) + 104, kOutline);
  // The first call left this count at 0 and Ring does not restore it, so it has to be written
  // again for the check to mean anything.
  WriteU32(kOutline, 4);
  WriteU32(Door(0) + 8, 0x100u);
  Call(slots::ObjectStateChange, {Door(0)});
  EXPECT_EQ(portals->count(), 1u);
  EXPECT_EQ(ReadU32(kOutline), 4u);
  EXPECT_EQ(ReadU32(Door(0) + 8), 0x100u);
}

TEST_F(DoorRequestBench, RingRequestsReachEveryDoorOnceAndAirlocksWait) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    Ring(n);
    Call(slots::ObjectStateRequestAi, {Door(0), 1});
    EXPECT_EQ(States(n), std::vector<int>(static_cast<size_t>(n), 1));
  }
  // A chain that ends in 0 stops there.
  Ring(3);
  // The walk goes 0, 1 and then meets the 0 link, so door 2 is not reached.
  WriteU32(Door(1) + 200, 0);
  Call(slots::ObjectStateRequestAi, {Door(0), 1});
  EXPECT_EQ(States(3), (std::vector<int>{1, 1, 0}));
  // A loop that never comes back to the asking door (0 -> 1 -> 2 -> 1)
  // ends after the ring limit instead of hanging the frame.
  Ring(3);
  WriteU32(Door(2) + 200, Door(1));
  Call(slots::ObjectStateRequestAi, {Door(0), 1});
  EXPECT_EQ(States(3), (std::vector<int>{1, 1, 1}));

  // Airlock at rest: the door waits, its open partners close.
  Ring(3, 20.0f);
  // This bit of word 12 makes the door an airlock. Ring clears the word, so it is set again for
  // the second airlock case.
  WriteU32(Door(0) + 12, 0x40000000u);
  WriteF32(Door(0) + 180, 0.0f);
  Call(slots::ObjectStateRequestAi, {Door(0), 1});
  EXPECT_EQ(States(3), (std::vector<int>{3, 2, 2}));
  // Not at rest: the door itself opens, the partners still close.
  Ring(3, 20.0f, 2);
  WriteU32(Door(0) + 12, 0x40000000u);
  Call(slots::ObjectStateRequestAi, {Door(0), 1});
  EXPECT_EQ(States(3), (std::vector<int>{1, 2, 2}));
}

TEST_F(DoorRequestBench, ToggleOpensAShutRingAndClosesAnOpenOne) {
  Ring(3);
  WriteU32(Door(0) + 12, 0x08u);
  Call(slots::ObjectStateRequestNet, {Thing(0)});
  EXPECT_EQ(States(3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(ReadU32(Door(0) + 100) & 0x4000u, 0x4000u);
  EXPECT_EQ(ReadU32(Door(0) + 12), 0u);
  // The toggle goes by the current state: opening turns to closing and closing to opening, for the
  // whole ring, whichever door's record is given.
  Call(slots::ObjectStateRequestNet, {Thing(0)});  // opening: toggled back
  EXPECT_EQ(States(3), (std::vector<int>{2, 2, 2}));
  Call(slots::ObjectStateRequestNet, {Thing(1)});  // closing: opens again
  EXPECT_EQ(States(3), (std::vector<int>{1, 1, 1}));

  Ring(2, 0.001f);  // at rest and open at all: closes
  Call(slots::ObjectStateRequestNet, {Thing(0)});
  EXPECT_EQ(States(2), (std::vector<int>{2, 2}));
  // The network switches are not set in this test, so the toggle acts on the doors directly.
  EXPECT_EQ(send->count(), 0u);
}

TEST_F(DoorRequestBench, NetworkToggleIsOnlySent) {
  network_game = multiplayer = 1;
  struct Case {
    int8_t state;
    float open;
    uint64_t request;
  };
  // The message carries 1 to open and 0 to close, unlike the local codes 1 and 2. A shut or
  // closing door asks to open; an open, opening or waiting one asks to close.
  for (const Case& c : {Case{0, 0.0f, 1}, Case{0, 10.0f, 0}, Case{1, 10.0f, 0}, Case{3, 0.0f, 0}, Case{2, 5.0f, 1}}) {
    Ring(3, c.open, c.state);
    WriteU16(Door(2) + 6, 99);  // another door leads the ring
    WriteU32(Door(1) + 8, 0x20000000u);
    Call(slots::ObjectStateRequestNet, {Thing(1)});
    ASSERT_GE(send->count(), 1u);
    const RecordedCall& s = send->last();
    EXPECT_EQ(s.r[0], kTable);
    EXPECT_EQ(s.r[1], c.request);
    EXPECT_EQ(s.r[2], 41u);  // the thing's network id
    EXPECT_EQ(s.r[3], 1u);   // swing
    EXPECT_EQ(s.r[4], 0u);   // not the lead
    // The local ring must stay as it was: neither the states nor the flag word may change when the
    // toggle is sent.
    EXPECT_EQ(States(3), std::vector<int>(3, c.state));
    EXPECT_EQ(ReadU32(Door(1) + 100), 0u);
  }
  const size_t sent = send->count();
  Ring(1, 0.0f, 5);  // a state with no toggle sends nothing
  Call(slots::ObjectStateRequestNet, {Thing(0)});
  EXPECT_EQ(send->count(), sent);
}

TEST_F(DoorRequestBench, LinkedDoorsOfAUsedThingAreToggled) {
  Ring(1);
  Ring(3);  // door 0 is the used thing; 1 and 2 are linked to it
  // With the ring links cut, doors 1 and 2 can be reached through the link list alone.
  for (int i = 0; i < 3; ++i) WriteU32(Door(i) + 200, 0);
  WriteU32(Door(0) + 100, 0x01u);
  const uint32_t links = kFixture + 0x14000;
  // Door 1 linked, a link without door, a link of another thing, door 2 linked.
  const uint32_t rows[4][2] = {{Thing(0), Thing(1)}, {Thing(0), 0}, {Thing(2), Thing(0)}, {Thing(0), Thing(2)}};
  for (uint32_t i = 0; i < 4; ++i) {
    WriteU32(links + 16 * i + 4, rows[i][0]);
    WriteU32(links + 16 * i + 8, rows[i][1]);
    WriteU32(links + 16 * i + 12, i < 3 ? links + 16 * (i + 1) : 0);
  }
  WriteU32(kDoorLinkListA, links);
  Call(slots::ObjectStateRequestNet, {Thing(0)});
  EXPECT_EQ(States(3), (std::vector<int>{1, 1, 1}));
  // Without state bit 0x01 the links are not followed.
  Ring(3);
  for (int i = 0; i < 3; ++i) WriteU32(Door(i) + 200, 0);
  Call(slots::ObjectStateRequestNet, {Thing(0)});
  EXPECT_EQ(States(3), (std::vector<int>{1, 0, 0}));
}

TEST_F(DoorRequestBench, MotionStepRampsAndClamps) {
  // The double ends outside the range on either side, 95 or -3, so the stored 90 and 0 can come
  // from nothing but the clamp.
  CallRecorder& ramp = Double(slots::SpeedApproachStep, [](PPCContext& c, uint8_t* b) {
    // overshoots by the full target so the clamp shows
    StoreF32(b, c.r3.u32, static_cast<float>(c.f1.f64) > 0 ? 95.0f : -3.0f);
  });
  Ring(1, 40.0f, 1);
  WriteF32(Door(0) + 140, 1.0f);
  WriteF32(Door(0) + 144, 2.0f);
  WriteF32(Door(0) + 148, 3.0f);
  EXPECT_EQ(Call(slots::DoorMotionStep, {Door(0)}).u32(), 1u);
  EXPECT_EQ(ReadF32(Door(0) + 180), 90.0f);
  const RecordedCall& r = ramp.last();
  // The ramp gets the addresses of the amount and the speed, then target, acceleration, braking
  // and top speed as floats.
  EXPECT_EQ(r.r[0], Door(0) + 180);
  EXPECT_EQ(r.r[2], Door(0) + 184);
  EXPECT_EQ(r.f[0], 90.0);
  EXPECT_EQ(r.f[1], 1.0);
  EXPECT_EQ(r.f[2], 2.0);
  EXPECT_EQ(r.f[3], 3.0);
  WriteU8(Door(0) + 188, 2);
  EXPECT_EQ(Call(slots::DoorMotionStep, {Door(0)}).u32(), 1u);
  EXPECT_EQ(ReadF32(Door(0) + 180), 0.0f);
  EXPECT_EQ(ramp.last().f[0], 0.0);
  // At rest or waiting, the step returns 0 and does not call the ramp, so its count stays at 2.
  for (uint8_t s : {0, 3}) {
    WriteU8(Door(0) + 188, s);
    EXPECT_EQ(Call(slots::DoorMotionStep, {Door(0)}).u32(), 0u);
  }
  EXPECT_EQ(ramp.count(), 2u);
}

TEST_F(DoorRequestBench, OpeningDoorAcceleratesThroughTheRealRamp) {
  Ring(1, 0.0f, 1);
  WriteF32(kImageHalf, 0.5f);
  WriteF32(Door(0) + 140, 1.0f);  // acceleration
  WriteF32(Door(0) + 144, 1.0f);  // braking
  WriteF32(Door(0) + 148, 3.0f);  // top speed
  // Three ticks in one call give speeds 1, 2 and 3. Stopping from 3 would take 4.5, far less than
  // the 84 still to go, so the door does not brake yet.
  WriteU32(kFrameStep, 3);
  EXPECT_EQ(Call(slots::DoorMotionStep, {Door(0)}).u32(), 1u);
  EXPECT_EQ(ReadF32(Door(0) + 180), 6.0f);  // 1 + 2 + 3
  EXPECT_EQ(ReadF32(Door(0) + 184), 3.0f);
}

TEST_F(DoorRequestBench, StopSoundsAndPortalStep) {
  Ring(1);
  Call(slots::DoorOpenSound, {Door(0)});
  const uint32_t held = ReadU32(Door(0) + 240);
  ASSERT_NE(held, 0u);
  // The second handle is replaced by one that is not playing, so a single stop call is expected,
  // for the first handle.
  WriteU32(Door(0) + 244, 0x12345670u);  // not playing
  Call(slots::StopDoorSounds, {Door(0)});
  EXPECT_EQ(stop_sound->count(), 1u);
  EXPECT_EQ(stop_sound->last().r[0], held);
  EXPECT_EQ(ReadU32(Door(0) + 240), held);  // handles stay

  Call(slots::ObjectWord236Step, {Door(0)});
  EXPECT_EQ(portals->count(), 0u);
  // Portal 0 is valid and must be opened, so the test for no portal has to be against -1 and not
  // against zero.
  WriteU32(Door(0) + 236, 0);
  Call(slots::ObjectWord236Step, {Door(0)});
  EXPECT_EQ(portals->count(), 1u);
  EXPECT_EQ(portals->last().r[1], 1u);
}

}  // namespace
