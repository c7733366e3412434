/*
 * Drives one step over the active list and checks how held things count down, return to the world,
 * are restored after destruction or are hung under a carrier, and how effects on the same list are
 * stepped. A test puts things on the list with Held, sets the fixture's answers for players,
 * session and game type, calls Step, then reads the position and owner words and the call log. The
 * doubles read those answers when they are called, so a test can change them between steps. The
 * last tests call the clearance check directly.
 */
#include "support/unplaced_notes.h"
#include "effects/effects.h"
#include "effects/effect_pools.h"
#include "effects/explosion_step.h"
#include "effects/tracers.h"
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/script_runners.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/stage_objects_net.h"
#include "net_replication/net_replication.h"
#include "net_replication/thing_presence.h"
#include "net_transport/net_transport.h"
#include "players/player_record.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/world_bench.h"
#include "render_models/render_models.h"
#include "game_state.h"

namespace {

using namespace tb;
using namespace tb::test;

// SetUp fills these with 3, 4 and 10. The first two must turn up at +68 and +72 of a restored
// thing's position, and the third is the distance a player must keep for the spot to count as
// clear.
constexpr uint32_t kRestoreA = kUnplacedBase + 0x10000, kRestoreB = kUnplacedBase + 0x10004, kRadius = kUnplacedBase + 0x10008;
constexpr uint32_t kLobbyRecord = 0x3B400000;
constexpr uint32_t kPlayer0 = 0x3B410000;

class RespawnStepTest : public WorldBench {
 protected:
  static constexpr uint32_t kObjects = kFixture + 0x20000;  // 0x200 apart

  void SetUp() override {
    WorldBench::SetUp();
    WriteF32(kRestoreA, 3.0f);
    WriteF32(kRestoreB, 4.0f);
    WriteF32(kRadius, 10.0f);
    // One tick per step, so in tests that leave this alone the number of steps equals the ticks
    // counted down.
    WriteU32(kFrameStep, 1);
    log.Watch(*this,
              {&slots::TickStageScriptRunners, &slots::TracerStep, &slots::PlaceObject,
               &slots::ObjectModelNodesStep, &slots::UpdatePositionRooms, &slots::RespawnEventSend,
               &slots::RespawnStateSend, &slots::SetSoundPositionForward, &slots::DeactivatePosition},
              {});
    // From here on the watched routines also answer. Those that capture this read the fixture's
    // members at call time, so assigning a member is enough to change the answer.
    log.Watch(*this, slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
    log.Watch(*this, slots::NetSessionActiveGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = session; });
    log.Watch(*this, slots::NetStageObjectTableGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kLobbyRecord; });
    log.Watch(*this, slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type; });
    // Knows only player 0, by the position stored at +428 of the record, and answers -1 for
    // anything else. The test of the record table keeps it from matching before PlayerAt has
    // stored a record.
    log.Watch(*this, slots::FindPlayerIndexByObject, [](PPCContext& c, uint8_t* b) {
      c.r3.s64 = Load32(b, kPlayerRecords) != 0 && Load32(b, kPlayer0 + 428) == c.r3.u32 ? 0 : -1;
    });
    log.Watch(*this, slots::ExplosionObjectStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = effect_code; });
    log.Watch(*this, slots::EmitterObjectStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = effect_code; });
    log.Watch(*this, slots::FindSetupRecordIndexB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
    // Only index 9 has a record: the 7 answered by the double above plus the 2 that the carrier
    // test writes into its object.
    log.Watch(*this, slots::ObjectRecordByIndex,
              [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 9 ? carrier : 0; });
  }

  // An object of `kind` held out of play with countdown `c`, on the list.
  uint32_t Held(int index, int32_t c, uint8_t kind = 1, uint8_t type = kThingObject) {
    const uint32_t object = kObjects + 0x200u * index;
    const uint32_t p = PutPosition(base(), index, {type, object, 100.0f, 0, 0, {}});
    // The model sits 0x100 into the object's 0x200 bytes, which is why the restore test expects o
    // + 0x100 as the argument of the model step. The last value, 0x0800, is the held bit found in
    // the word at +100; a return clears it.
    PutObject(base(), object, {kind, p, object + 0x100, 0, 0, 0x0800});
    WriteU32(p + 4, static_cast<uint32_t>(c));
    // An id of -1 marks a thing that exists on this machine only. Tests of networked things
    // overwrite it after this call.
    WriteU32(p + 56, 0xFFFFFFFF);
    Call(slots::ActiveListAppend, {p});
    return p;
  }
  // Puts player 0 at x and sets the count to 1, so a test that wants another count must assign
  // players after this call. Index 700 keeps the body clear of the low indices used for things.
  void PlayerAt(float x) {
    players = 1;
    WriteU32(kPlayerRecords, kPlayer0);
    const uint32_t body = PutPosition(base(), 700, {kThingPlayerBody, 0, x, 0, 0, {}});
    WriteU32(kPlayer0 + 428, body);
  }
  uint32_t Owner(uint32_t p) const { return ReadU32(p + 8); }
  bool PlacedBack(uint32_t p) const { return (ReadU8(p + 1) & kPositionFlagInWorld) != 0; }
  // Clears both records first, so the counts a test reads afterwards belong to this one step.
  CallResult Step() {
    log.Clear();
    play_sound->calls.clear();
    return Call(slots::ActiveThingsRespawnStep);
  }

  CallLog log;
  uint32_t players = 0, session = 0, game_type = 0, carrier = 0;
  int32_t effect_code = 0;
};

TEST_F(RespawnStepTest, TheCountdownReturnsAnObjectOnceItFallsBelowSixtyWithTheSpotClear) {
  struct Case {
    const char* what;
    int32_t start, ticks;
    float player_x;  // 100 stands on the object; 1000 is far away
    int32_t after;
    bool returns;
  };
  // A return needs the countdown to cross from 60 or more to below 60 in this step; 59 to 58 does
  // not qualify. A near player pushes it back by 60s: 60 - 1 + 60 is 119, and 60 - 200 is -140,
  // which four additions of 60 bring to 100, the first sum not below 60. With a clear spot, 60 -
  // 61 stops at 0 instead of going negative.
  const Case cases[] = {
      {"counting", 1200, 1, 1000, 1199, false},
      {"crossing below 60, spot clear", 60, 1, 1000, 59, true},
      {"crossing below 60, player near: 60 ticks later", 60, 1, 105, 119, false},
      {"already late", 59, 1, 1000, 58, false},
      {"straight to the end, spot clear", 60, 61, 1000, 0, false},
      {"straight past the end, player near", 60, 200, 100, 100, false},
      {"no return pending", 0, 1, 1000, 0, false},
  };
  int index = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Takes the previous case's thing off the list, so that the counts below concern one thing. On
    // the first pass this is index 0, which was never appended.
    Call(slots::ActiveListRemove, {PositionAddress(index - 1)});
    const uint32_t p = Held(index++, k.start);
    PlayerAt(k.player_x);
    WriteU32(kFrameStep, static_cast<uint32_t>(k.ticks));
    ASSERT_FALSE(Step().stopped);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(p + 4)), k.after);
    EXPECT_EQ(PlacedBack(p), k.returns);
    EXPECT_EQ(log.Count("PlaceObject"), k.returns ? 1u : 0u);
    EXPECT_EQ(play_sound->count(), k.returns ? 1u : 0u);
    EXPECT_EQ(ReadU32(Owner(p) + 100) & 0x0800, k.returns ? 0u : 0x0800u);
  }
}

TEST_F(RespawnStepTest, AHeldObjectComesBackAfterElevenHundredAndFortyTicksWithItsSound) {
  const uint32_t p = Held(1, 1200);
  int steps = 0;
  // The limit of 2000 ends the loop if the thing never returns.
  while (!PlacedBack(p) && steps < 2000) {
    Step();
    ++steps;
  }
  // After 1140 steps the countdown is 60, which is not yet below 60; step 1141 makes it 59 and
  // brings the object back.
  EXPECT_EQ(steps, 1141);
  EXPECT_EQ(log.Calls("PlaceObject")[0].r[0], Owner(p));
  ASSERT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(play_sound->last().r[1], 82u);
  EXPECT_EQ(play_sound->last().r[5], 1557u);
  EXPECT_EQ(log.Calls("SetSoundPositionForward")[0].r[1], p + 12);
  // The rest of the countdown runs out without a second return.
  for (int i = 0; i < 100; ++i) Step();
  // 59 ticks were left at the return, so a hundred steps run past the end, and the word must rest
  // at 0.
  EXPECT_EQ(ReadU32(p + 4), 0u);
}

TEST_F(RespawnStepTest, AtTheEndTheSettledBitFollowsTheObjectsFlag) {
  for (uint8_t flag : {uint8_t{0x10}, uint8_t{0x00}}) {
    SCOPED_TRACE(flag);
    const uint32_t p = Held(flag == 0 ? 2 : 1, 1);
    WriteU8(Owner(p) + 2, flag);
    // The 0x1000 bit starts out opposite to what is expected, so a step that left it alone would
    // fail in both passes. The countdown of 1 reaches 0 in this single step.
    WriteU32(Owner(p) + 100, flag == 0 ? 0x1800 : 0x0800);
    Step();
    EXPECT_EQ(ReadU32(Owner(p) + 100) & 0x1000, flag != 0 ? 0x1000u : 0u);
    Call(slots::ActiveListRemove, {p});
  }
}

TEST_F(RespawnStepTest, ADestroyedObjectIsRestoredInPlaceUnlessAnotherConsoleOwnsIt) {
  struct Case {
    const char* what;
    uint32_t network, multiplayer, session;
    int32_t id;
    bool restored;
    size_t state_sends;
  };
  // The id and the session answer decide together. Id 7 with session 0 belongs to another console
  // and stays destroyed, while id -1 is restored even with session 0 but has nobody to tell. Only
  // a hosted, networked object sends its state.
  const Case cases[] = {
      {"one machine", 0, 0, 0, -1, true, 0},
      {"networked, this console hosts", 1, 1, 1, 7, true, 1},
      {"networked, another console hosts", 1, 1, 0, 7, false, 0},
      {"networked but local only", 1, 1, 0, -1, true, 0},
  };
  int index = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    network_game = k.network;
    multiplayer = k.multiplayer;
    session = k.session;
    const uint32_t p = Held(index++, 60);
    const uint32_t o = Owner(p);
    // 0x80 is the destroyed bit and 0x08 an unrelated one: a restore must clear the first and keep
    // the second, giving 0x08, while a refused restore leaves 0x88.
    WriteU8(o + 2, 0x80 | 0x08);
    WriteF32(o + 112, 5.0f);
    WriteU32(p + 56, static_cast<uint32_t>(k.id));
    Step();
    EXPECT_EQ(ReadU8(o + 2), k.restored ? 0x08 : 0x88);
    EXPECT_EQ(ReadF32(o + 112), k.restored ? 0.0f : 5.0f);
    EXPECT_EQ(ReadU32(o + 8) & 0x100, k.restored ? 0x100u : 0u);
    EXPECT_EQ(ReadF32(p + 68), k.restored ? 3.0f : 0.0f);
    EXPECT_EQ(ReadF32(p + 72), k.restored ? 4.0f : 0.0f);
    EXPECT_EQ(log.Count("ObjectModelNodesStep"), k.restored ? 1u : 0u);
    if (k.restored) {
      EXPECT_EQ(log.Calls("ObjectModelNodesStep")[0].r[0], o + 0x100);
    }
    EXPECT_EQ(log.Count("RespawnStateSend"), k.state_sends);
    if (k.state_sends) {
      EXPECT_EQ(log.Calls("RespawnStateSend")[0].r[0], kLobbyRecord);
      EXPECT_EQ(log.Calls("RespawnStateSend")[0].r[1], 7u);
    }
    // Not placed back, and the sound plays either way.
    EXPECT_EQ(log.Count("PlaceObject"), 0u);
    EXPECT_EQ(play_sound->count(), 1u);
    Call(slots::ActiveListRemove, {p});
  }
}

TEST_F(RespawnStepTest, WhatIsPlacedBackAndWhoIsTold) {
  struct Case {
    const char* what;
    uint8_t kind;
    int8_t item;
    uint32_t network, session, game_type;
    int32_t id;
    bool placed;
    size_t event_sends, state_sends;
  };
  // The rows change one condition at a time. Item 19 is refused in game type 3 but comes back in
  // type 2, and the event goes out only for a networked object that this console hosts. Kind 42
  // sends its state even with network_game at 0, where the others send nothing.
  const Case cases[] = {
      {"plain object, one machine", 1, 0, 0, 0, 0, -1, true, 0, 0},
      {"networked object, this console hosts", 1, 0, 1, 1, 0, 12, true, 1, 0},
      {"networked object, another console hosts", 1, 0, 1, 0, 0, 12, false, 0, 0},
      {"local object in a network game", 1, 0, 1, 0, 0, -1, true, 0, 0},
      {"item 88 never comes back", 8, 88, 0, 0, 0, -1, false, 0, 0},
      {"item 19 in game type 3", 8, 19, 0, 0, 3, -1, false, 0, 0},
      {"item 19 in game type 2", 8, 19, 0, 0, 2, -1, true, 0, 0},
      {"kind 42 always sends its state", 42, 0, 0, 0, 0, 12, true, 0, 1},
  };
  int index = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    network_game = k.network;
    session = k.session;
    game_type = k.game_type;
    const uint32_t p = Held(index++, 60, k.kind);
    WriteU8(Owner(p) + 128, static_cast<uint8_t>(k.item));
    WriteU32(p + 56, static_cast<uint32_t>(k.id));
    Step();
    EXPECT_EQ(PlacedBack(p), k.placed);
    EXPECT_EQ(log.Count("PlaceObject"), k.placed ? 1u : 0u);
    EXPECT_EQ(log.Count("RespawnEventSend"), k.event_sends);
    if (k.event_sends) {
      EXPECT_EQ(log.Calls("RespawnEventSend")[0].r[0], 12u);
    }
    EXPECT_EQ(log.Count("RespawnStateSend"), k.state_sends);
    // The sound does not depend on the placement: item 88 and an object hosted elsewhere sound
    // too.
    EXPECT_EQ(play_sound->count(), 1u);
    Call(slots::ActiveListRemove, {p});
  }
  // A door is placed back without a placement call.
  const uint32_t door = Held(20, 60, 1, kThingDoor);
  Step();
  EXPECT_TRUE(PlacedBack(door));
  EXPECT_EQ(log.Count("PlaceObject"), 0u);
}

TEST_F(RespawnStepTest, AnObjectOfACarrierGoesBackUnderItWithoutASound) {
  const uint32_t before = Held(1, 1200);
  const uint32_t p = Held(2, 60);
  const uint32_t after = Held(3, 1200);
  // 0x8000 in the word at +8 marks an object that belongs to a carrier, and the half-word at +6
  // says which one, counted from the object's own set-up index.
  WriteU32(Owner(p) + 8, 0x8000);
  WriteU16(Owner(p) + 6, 2);  // set-up index 7 + 2
  carrier = kObjects + 0x200u * 10;
  const uint32_t carrier_position = PutPosition(base(), 10, {kThingObject, carrier});
  WriteU32(carrier + 16, carrier_position);
  const uint32_t sibling = PutPosition(base(), 11, {kThingObject, 0});
  // The carrier already has a child, so the links show where the newcomer goes: it becomes the
  // first child at +36, points to the old one through +40, and the old one points back through
  // +44.
  WriteU32(carrier_position + 36, sibling);
  Step();
  EXPECT_EQ(ReadU32(p + 32), carrier_position);
  EXPECT_EQ(ReadU32(carrier_position + 36), p);
  EXPECT_EQ(ReadU32(p + 40), sibling);
  EXPECT_EQ(ReadU32(sibling + 44), p);
  EXPECT_EQ(ReadU32(Owner(p) + 100) & 0x0800, 0u);
  EXPECT_EQ(play_sound->count(), 0u);
  // The returned object has left the list for the carrier's chain. What remains reads newest
  // first.
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{after, before}));
  // Every thing of the list was still stepped, none of the sibling chain.
  EXPECT_EQ(ReadU32(before + 4), 1199u);
  EXPECT_EQ(ReadU32(after + 4), 1199u);
  EXPECT_EQ(log.Count("DeactivatePosition"), 3u);

  // Without its carrier the object stays out of the world, with the sound.
  LogCapture lines;
  // The record lookup now answers 0 for index 9 as well. The object still leaves the active list,
  // but no chain takes it up.
  carrier = 0;
  const uint32_t lost = Held(4, 60);
  WriteU32(Owner(lost) + 8, 0x8000);
  WriteU16(Owner(lost) + 6, 2);
  Step();
  EXPECT_TRUE(lines.Contains("set-up object 10"));
  EXPECT_EQ(play_sound->count(), 1u);
  EXPECT_EQ(WorldWalk(base()), (std::vector<uint32_t>{after, before}));
}

TEST_F(RespawnStepTest, TheWalkStepsEffectsAndActsOnTheirResultCodes) {
  const uint32_t character = kObjects + 0x8000;
  const uint32_t ch = PutPosition(base(), 1, {kThingCharacter, character});
  Call(slots::ActiveListAppend, {ch});
  // A countdown of 0 means no return is pending, so this one is on the list only for the tracer
  // address stored at +204.
  const uint32_t gun = Held(2, 0, 13);
  WriteU32(Owner(gun) + 204, 0x3B420000);
  const uint32_t effect = PutPosition(base(), 3, {kThingExplosion, 0});
  Call(slots::ActiveListAppend, {effect});
  for (int32_t code : {5, 1}) {
    SCOPED_TRACE(code);
    effect_code = code;
    Step();
    const auto variants = log.Calls("TracerStep");
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(variants[1].r[0], character + 384);  // the walk runs from the tail
    EXPECT_EQ(variants[2].r[0], character + 428);
    EXPECT_EQ(variants[0].r[0], 0x3B420000u);
    EXPECT_EQ(log.Only({"TickStageScriptRunners"}).size(), 1u);
    const auto deactivated = log.Calls("DeactivatePosition");
    // Code 1 gives one call more than code 5. The effect's call comes first because it was
    // appended last and the walk starts at the tail.
    ASSERT_EQ(deactivated.size(), code == 5 ? 2u : 3u);
    if (code == 1) {
      EXPECT_EQ(deactivated[0].r[0], effect);
      EXPECT_EQ(deactivated[0].r[1], 1u);
    }
  }
}

TEST_F(RespawnStepTest, APlayerBodyStepsItsPlayersAndItsOwnersEffects) {
  const uint32_t owner = kObjects + 0x9000;
  PlayerAt(0);
  const uint32_t body = ReadU32(kPlayer0 + 428);
  // PlayerAt leaves the body without an owner, so the link is added here. The owner's tracers must
  // come from this address.
  WriteU32(body + 8, owner);
  Call(slots::ActiveListAppend, {body});
  for (uint32_t n : {1u, 2u}) {
    players = n;
    Step();
    const auto v = log.Calls("TracerStep");
    // With one player only the two tracers in the player record are stepped. With two, the owner's
    // are stepped after them, the last at +428, the same offset as in a character.
    ASSERT_EQ(v.size(), n == 1 ? 2u : 4u);
    EXPECT_EQ(v[0].r[0], kPlayer0 + 2828);
    EXPECT_EQ(v[1].r[0], kPlayer0 + 3764);
    if (n == 2) {
      EXPECT_EQ(v[3].r[0], owner + 428);
    }
  }
}

// On a player's copy its settings read 0: a restored object takes those a
// listed thing takes; the spot is clear unless a player stands on it.
TEST_F(RespawnStepTest, WithoutItsWordsARestoredObjectTakesTheListedSettings) {
  UnplacedNotes notes;
  // These zeros replace the values from SetUp. A zero word counts as having no setting, so the
  // restored object must take 7 and 8 from the two words written below, and each replacement
  // leaves a note under the setting's name.
  WriteF32(kRestoreA, 0.0f);
  WriteF32(kRestoreB, 0.0f);
  WriteF32(kRadius, 0.0f);
  WriteF32(kPositionSettingA, 7.0f);
  WriteF32(kConst3F0C, 8.0f);
  const uint32_t p = Held(1, 60);
  WriteU8(Owner(p) + 2, 0x80 | 0x08);
  WriteU32(p + 56, static_cast<uint32_t>(-1));
  Step();
  EXPECT_EQ(ReadF32(p + 68), 7.0f);
  EXPECT_EQ(ReadF32(p + 72), 8.0f);
  EXPECT_TRUE(notes.Named("kRestoreSettingB"));
  const uint32_t spot = PutPosition(base(), 2, {kThingObject, 0, 100.0f, 0, 0});
  // The player is half a unit from the spot, far inside the usual 10, yet with a radius of 0 the
  // spot is clear.
  PlayerAt(100.5f);
  EXPECT_EQ(Call(slots::RespawnSpotClear, {spot}).u32(), 1u);
  EXPECT_TRUE(notes.Named("kClearanceRadius"));
}

TEST_F(RespawnStepTest, TheSpotIsClearOutsideTheRadiusOfEveryPresentPlayer) {
  const uint32_t p = PutPosition(base(), 1, {kThingObject, 0, 100.0f, 0, 0});
  EXPECT_EQ(Call(slots::RespawnSpotClear, {p}).u32(), 1u);  // no player
  // The limit itself is clear: at 110.0 the distance is exactly 10 and the answer 1, at 109.9 it
  // is 0. 90.5 checks the other side, 9.5 away.
  for (auto [x, clear] : {std::pair{109.9f, 0u}, std::pair{110.0f, 1u}, std::pair{90.5f, 0u}}) {
    PlayerAt(x);
    EXPECT_EQ(Call(slots::RespawnSpotClear, {p}).u32(), clear) << x;
  }
  // A player past the present count is not asked about.
  PlayerAt(100.0f);
  // Must follow PlayerAt, which sets the count to 1. The record still holds a player right on the
  // spot, so only the count can keep him out.
  players = 0;
  EXPECT_EQ(Call(slots::RespawnSpotClear, {p}).u32(), 1u);
}

}  // namespace
