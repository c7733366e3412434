// Released objects: placement from the player's body, the objects peers
// report, the peer check, and the hand's own object.
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_random/core_random.h"
#include "effects/effect_things.h"
#include "effects/object_placement.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "game/world_geometry/tile_bench.h"
#include "world_geometry/world_geometry.h"
#include "player_control/hand_launch.h"

namespace {

using namespace tb;
using tb::test::CallLog;
using tb::test::CallRecorder;

// Guest addresses picked by the tests and spaced so that the records do not overlap. Player n's
// record is at kPlayers + kPlayerRecordSize * n, and the doubles for selecting and indexing
// players rely on that stride.
constexpr uint32_t kPlayers = 0x60000000;  // records of players 0..3
constexpr uint32_t kBody = 0x61000000;
constexpr uint32_t kObject = 0x62000000;
constexpr uint32_t kPosition = 0x62001000;
constexpr uint32_t kLinked = 0x62002000;
constexpr uint32_t kModel = 0x62003000;
constexpr uint32_t kPoint = 0x63000000;
// Three blocks of 64 bytes follow each other here, handed to the placement as its third to fifth
// arguments. The last one, at + 128, is also read as a plain vector by the world entry test.
constexpr uint32_t kMatrices = 0x63000100;
// Within the event the point is at + 40, vector B at + 52 and vector A at + 64.
constexpr uint32_t kEvent = 0x64000000;
constexpr uint32_t kRoomsFrom = 0x65000000;
constexpr uint32_t kReachedTile = 0x88;  // the line test's end tile; the body stands on 0x77

// Runs the real placement and peer event routines with their neighbours watched in one log, so
// that both arguments and call order can be checked. The doubles read clear_, spawn_ and players_
// when they are called, so a test may change them after SetUp; kinds_, top_ and bottom_ bring back
// what the line test was given.
class ReleasedObjectTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstAD8, 1.0f);
    WriteF32(kConst36D8, 2.0f);
    // Slots 2 and 3 stay null, which makes players 2 and 3 absent. The peer event test needs this
    // for its case of a player the sender does play but who is not present.
    for (uint32_t i = 0; i < 4; ++i) WriteU32(kPlayerRecords + 4 * i, i < 2 ? kPlayers + kPlayerRecordSize * i : 0);
    WriteU32(kCurrentPlayerWord, kPlayers);
    // Body at (1, 5, 2) standing on tile 0x77; the player's height offset 1.5.
    auto& body = View<PositionRecord>(base(), kBody);
    body.x = 1.0f;
    body.y = 5.0f;
    body.z = 2.0f;
    body.triangle = 0x77;
    WriteU32(kObject + 16, kPosition);
    WriteU32(kObject + 20, kModel);
    WriteF32(kModel + 20, 1.0f);
    WriteU32(kObject + kObjectLinked, kLinked);
    // The link pointer counts together with this bit: clearing the state word makes an object
    // without a link even while the pointer is still set, as the kind 2 test does.
    WriteU32(kObject + kObjectStateWordOffset, kObjectHasLinkBit);
    // The point is (10, 5, 20), at the body's own height of 5, so the band of the line test has no
    // thickness unless a test moves the point.
    WriteF32(kPoint, 10.0f);
    WriteF32(kPoint + 4, 5.0f);
    WriteF32(kPoint + 8, 20.0f);

    // SetUp runs on the finished object, so a derived fixture's override decides here whether the
    // world entry is watched or left real.
    if (WatchWorldEntry()) log.Watch(*this, slots::EffectRoomObjectQuery, [](PPCContext&, uint8_t*) {});
    log.Watch(*this, {&slots::SetPlayerPositionEnabled, &slots::TraceRoomsAlongSegment,
                      &slots::RandomVectorInRange, &slots::ObjectSoundUpdate, &slots::SetSoundPositionForward,
                      &slots::ObjectGeometryLeaf});
    log.Watch(*this, slots::GetPlayerBodyObject, [](PPCContext& c, uint8_t*) { c.r3.u64 = kBody; });
    // This height is taken off both ends of the band: a body at y 5 gives 5 - 1.5 = 3.5.
    log.Watch(*this, slots::GetPlayerFloat376, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
    // As the real test does, the word is left on the tile the line reached.
    log.Watch(*this, slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      // The kinds word lies beyond the register arguments and has to be fetched from the caller's
      // stack. The two heights are the fifth and sixth float arguments, hence f5 and f6.
      kinds_ = StackArgument(b, c, 10);
      top_ = c.f5.f64;
      bottom_ = c.f6.f64;
      // r3 carries the address of the tile word on entry and the result on return, so the store
      // must come before the result is set.
      Store32(b, c.r3.u32, kReachedTile);
      c.r3.u64 = clear_;
    });
    log.Watch(*this, slots::PlayerRoomKind, [](PPCContext& c, uint8_t*) { c.r3.u64 = 9; });
    log.Watch(*this, slots::PlayerViewRoom, [](PPCContext& c, uint8_t*) { c.r3.u64 = kRoomsFrom; });
    log.Watch(*this, slots::SpawnObjectFromModel, [this](PPCContext& c, uint8_t*) { c.r3.u64 = spawn_; });
    log.Watch(*this, slots::PlaySoundEffect, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSoundSlotTable; });
    log.Watch(*this, slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    log.Watch(*this, slots::CurrentPlayerSubRecord1328, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Writes the current player word as well as recording the call, so later reads see the switch
    // and a test can check that the earlier player was put back.
    selected_ = &Double(slots::SelectCurrentPlayer, [](PPCContext& c, uint8_t* b) {
      Store32(b, kCurrentPlayerWord, kPlayers + kPlayerRecordSize * c.r3.u32);
    });
    // The inverse of the select double: a word of kPlayers + kPlayerRecordSize gives 1. It holds
    // only while the word points at a record in the kPlayers block.
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = (Load32(b, kCurrentPlayerWord) - kPlayers) / kPlayerRecordSize;
    });
    DoubleReturning(slots::RandomInt, 0);
  }

  // The flag goes in as a whole word, but the object's placed flag follows its low byte: 0x101
  // stores 1 and 0x100 stores 0.
  tb::test::CallResult Place(uint32_t flag) {
    return Call(slots::PlaceObjectFromPlayer, {kObject, kPoint, kMatrices, kMatrices + 64, kMatrices + 128, flag});
  }
  // Reads a word of the linked record; offset 0 is its word of flag bits.
  uint32_t Link(uint32_t offset) const { return ReadU32(kLinked + offset); }
  virtual bool WatchWorldEntry() const { return true; }

  CallLog log;
  uint32_t clear_ = 1;
  uint32_t kinds_ = 0;
  double top_ = 0, bottom_ = 0;
  uint32_t spawn_ = kObject;
  uint32_t players_ = 2;
  CallRecorder* selected_ = nullptr;
};

// The body is switched off before the line test and on again before the world entry. The line
// starts at the body, so it would otherwise take part in its own test.
TEST_F(ReleasedObjectTest, ClearPathPlacesAtThePointWithTheBodyOutOfItsOwnTest) {
  ASSERT_FALSE(Place(0x101).stopped);
  EXPECT_EQ(log.Only({"SetPlayerPositionEnabled", "CollisionLineTest", "EffectRoomObjectQuery"}),
            (std::vector<std::string>{"SetPlayerPositionEnabled", "CollisionLineTest", "SetPlayerPositionEnabled",
                                      "EffectRoomObjectQuery"}));
  const auto rooms = log.Calls("SetPlayerPositionEnabled");
  EXPECT_EQ(rooms[0].r[0], kBody);
  EXPECT_EQ(rooms[0].r[1], 0u);
  EXPECT_EQ(rooms[1].r[1], 1u);
  // P at the body's height: top and bottom both at y - h.
  const auto line = log.Calls("CollisionLineTest")[0];
  // The recorder counts float arguments from 0, so f[0] is the body's x and f[2] the point's x.
  EXPECT_DOUBLE_EQ(line.f[0], 1.0);
  EXPECT_DOUBLE_EQ(line.f[2], 10.0);
  EXPECT_EQ(kinds_, 0x1Fu);
  EXPECT_DOUBLE_EQ(top_, 5.0 - 1.5);
  EXPECT_DOUBLE_EQ(bottom_, 5.0 - 1.5);
  const auto placed = log.Calls("EffectRoomObjectQuery")[0];
  EXPECT_EQ(placed.r[1], kPoint);
  EXPECT_EQ(placed.r[2], kReachedTile) << "a clear line places on the tile it reached";
  EXPECT_EQ(placed.r[6], kBody);
  EXPECT_EQ(Link(0) & 0x100u, 0u);
  // The linked record's rooms are traced from the view to the point.
  const auto traced = log.Calls("TraceRoomsAlongSegment");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].r[0], kRoomsFrom);
  EXPECT_EQ(traced[0].r[3], kLinked + 204);
  EXPECT_EQ(traced[0].r[6], 20u);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 1u);  // low byte 0x01
}

// The top comes from the higher of the two heights and the bottom from the lower, each less the
// offset: 9 - 1.5 = 7.5 and 5 - 1.5 = 3.5.
TEST_F(ReleasedObjectTest, BandSpansTheTwoHeights) {
  WriteF32(kPoint + 4, 9.0f);
  Place(0);
  EXPECT_DOUBLE_EQ(top_, 9.0 - 1.5);
  EXPECT_DOUBLE_EQ(bottom_, 5.0 - 1.5);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 0u);
}

// A blocked line still leaves tile 0x88 in the word, so the placement must take the body's own
// tile 0x77 along with the body's point. Bit 0x100 marks the case in the linked record, and the
// point first asked for is kept from + 212.
TEST_F(ReleasedObjectTest, WallPutsTheObjectAtTheBodyAndKeepsTheRequestedPoint) {
  clear_ = 0;
  Place(0x100);  // low byte 0
  const auto placed = log.Calls("EffectRoomObjectQuery")[0];
  EXPECT_EQ(placed.r[1], kBody + kPositionPoint);
  EXPECT_EQ(placed.r[2], 0x77u) << "back on the body's own tile";
  EXPECT_EQ(Link(0) & 0x100u, 0x100u);
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 212), 10.0f);
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 220), 20.0f);
  // The second call shows that the body is switched on again on the blocked path too.
  EXPECT_EQ(log.Count("SetPlayerPositionEnabled"), 2u);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 0u);
}

// A null position record means the object is not placed at all. The 7 written beforehand shows
// that the placed flag is not even cleared.
TEST_F(ReleasedObjectTest, ObjectOutOfTheWorldIsLeftAlone) {
  WriteU32(kObject + 16, 0);
  WriteU32(kObject + kObjectPlacedFlag, 7);
  Place(1);
  EXPECT_EQ(log.Count("EffectRoomObjectQuery"), 0u);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 7u);
}

TEST_F(ReleasedObjectTest, KindZeroUsesThePendingObjectAndSkipsTheSoundWithBothHandlesTaken) {
  const uint32_t player1 = kPlayers + kPlayerRecordSize;
  // With a pending object in player 1's record nothing is spawned: that object is launched and the
  // taken word beside it is set.
  WriteU32(player1 + kPlayerPendingObject, kObject);
  WriteU32(kLinked + 152, 1);
  WriteU32(kLinked + 156, 1);
  WriteF32(kEvent + 64, 3.0f);  // vector A
  ASSERT_FALSE(Call(slots::NetworkPlaceObjectKind0, {kEvent + 40, kEvent + 64, kEvent + 52, 1}).stopped);
  EXPECT_EQ(log.Count("SpawnObjectFromModel"), 0u);
  EXPECT_EQ(ReadU32(player1 + kPlayerPendingTaken), 1u);
  EXPECT_EQ(log.Count("EffectRoomObjectQuery"), 1u);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 1u) << "a peer's launch counts as placed";
  // The owner sits in the top bits of the state word, so the shift alone brings out the player
  // number given in the call.
  EXPECT_EQ(ReadU32(kObject + kObjectStateWordOffset) >> kObjectOwnerShift, 1u);
  EXPECT_EQ(ReadU16(kObject + kObjectLifetime), 0xFFFFu);
  // The whole word is compared: 0x80 and 0x20 are set and 0x100 is not. The world entry is doubled
  // here, so the 0x41 it sets does not appear.
  EXPECT_EQ(Link(0), 0xA0u) << "launched and moving, nothing else";
  // Vector A's x of 3 arrives doubled, as 6.
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 16), 6.0f);
  EXPECT_EQ(Link(188), 60u);
  EXPECT_EQ(log.Count("PlaySoundEffect"), 0u);
  EXPECT_EQ(ReadU32(kCurrentPlayerWord), kPlayers);  // given back
}

// A handle word of 0 is free. With + 152 taken the sound goes to + 156 with 2760 as its last
// checked argument; with + 152 free the next test expects that handle and 2758.
TEST_F(ReleasedObjectTest, KindZeroSoundTakesTheFirstFreeHandle) {
  WriteU32(kLinked + 152, 1);
  Call(slots::NetworkPlaceObjectKind0, {kEvent + 40, kEvent + 64, kEvent + 52, 0});
  EXPECT_EQ(log.Count("SpawnObjectFromModel"), 1u);
  const auto sounds = log.Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].r[1], 1u);
  EXPECT_EQ(sounds[0].r[2], kLinked + 156);
  EXPECT_EQ(sounds[0].r[5], 2760u);
}

TEST_F(ReleasedObjectTest, KindZeroSoundTakesTheFirstHandleWhenItIsFree) {
  WriteU32(kLinked + 152, 0);
  WriteU32(kLinked + 156, 0);
  Call(slots::NetworkPlaceObjectKind0, {kEvent + 40, kEvent + 64, kEvent + 52, 0});
  const auto sounds = log.Calls("PlaySoundEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].r[1], 1u);
  EXPECT_EQ(sounds[0].r[2], kLinked + 152);
  EXPECT_EQ(sounds[0].r[5], 2758u);
}

TEST_F(ReleasedObjectTest, ASecondHandleOfAnyValueIsTaken) {
  // Taken handles whose low bytes are zero still count as taken.
  WriteU32(kLinked + 152, 0x01000000);
  WriteU32(kLinked + 156, 0x01000000);
  Call(slots::NetworkPlaceObjectKind0, {kEvent + 40, kEvent + 64, kEvent + 52, 0});
  EXPECT_EQ(log.Count("PlaySoundEffect"), 0u);
}

// When the spawn returns null there is nothing to place, yet the switch to player 1 must still be
// undone, so the select runs twice: to 1, then back to 0.
TEST_F(ReleasedObjectTest, KindOneWithoutAnObjectOnlySwitchesPlayers) {
  spawn_ = 0;
  Call(slots::NetworkPlaceObjectKind1, {kEvent + 40, kEvent + 52, 1});
  EXPECT_EQ(log.Count("EffectRoomObjectQuery"), 0u);
  ASSERT_EQ(selected_->count(), 2u);
  EXPECT_EQ(selected_->calls[0].r[0], 1u);
  EXPECT_EQ(selected_->calls[1].r[0], 0u);
}

TEST_F(ReleasedObjectTest, EffectEventLifetimesAndModels) {
  // Kind 2: 240 less the player's word, never below 0.
  WriteU32(kPlayers + kPlayerRecordSize + kPlayerEffectAge, 300);
  // 240 - 300 is -60, which must be cut to 0 before it is stored: the lifetime is an unsigned
  // 16-bit field and would read 65476.
  Call(slots::NetworkEffectKind2, {kPoint, kEvent + 40, 1});
  EXPECT_EQ(ReadU16(kObject + kObjectLifetime), 0u);
  EXPECT_EQ(log.Calls("SpawnObjectFromModel").back().r[0], 196u);
  EXPECT_EQ(log.Calls("PlaySoundEffect").back().r[5], 1920u);
  EXPECT_EQ(Link(0) & 0x02u, 0x02u);
  EXPECT_EQ(Link(188), 60u) << "the link's timer";
  // An object without a link arms nothing and sounds nothing.
  WriteU32(kObject + kObjectStateWordOffset, 0);
  WriteU32(kLinked, 0);
  WriteU32(kLinked + 188, 0);
  // The log keeps the calls made so far, so silence is checked as a count that does not grow.
  const size_t sounds = log.Count("PlaySoundEffect");
  Call(slots::NetworkEffectKind2, {kPoint, kEvent + 40, 1});
  EXPECT_EQ(Link(0), 0u);
  EXPECT_EQ(Link(188), 0u);
  EXPECT_EQ(log.Count("PlaySoundEffect"), sounds);
  // The link bit is put back because the kind 5 cases below expect the link's timer to be armed.
  WriteU32(kObject + kObjectStateWordOffset, kObjectHasLinkBit);

  struct Case {
    uint32_t subtype, players, model, life;
  };
  // Each row gives the subtype, the number of players, then the expected model and lifetime:
  // subtype 29 with one player makes model 199 with 300, subtype 27 with two makes model 201 with
  // 180.
  for (const Case& c : {Case{29, 1, 199, 300}, Case{27, 2, 201, 180}, Case{28, 2, 200, 180}, Case{12, 1, 199, 240}}) {
    players_ = c.players;
    // Cleared for each case, so the 60 must come from this call and not from the one before.
    WriteU32(kLinked + 188, 0);
    Call(slots::NetworkEffectKind5, {kPoint, kEvent + 40, 1, c.subtype, 0x55});
    EXPECT_EQ(Link(188), 60u) << "the link's timer";
    EXPECT_EQ(log.Calls("SpawnObjectFromModel").back().r[0], c.model) << c.subtype;
    EXPECT_EQ(log.Calls("SpawnObjectFromModel").back().r[1], c.subtype);
    EXPECT_EQ(ReadU16(kObject + kObjectLifetime), c.life) << c.subtype;
    EXPECT_EQ(ReadU32(kPosition + 64), 0x55u);
  }
}

// Kind 6 keeps its parameter at + 60 of the position record, where kind 5 uses + 64, and it sets
// bit 0x20 in the object's state word.
TEST_F(ReleasedObjectTest, SpinningEffectGetsItsTurnAndNoArmingSound) {
  Call(slots::NetworkEffectKind6, {kPoint, kEvent + 40, 1, 0x66});
  EXPECT_EQ(log.Calls("SpawnObjectFromModel").back().r[0], 186u);
  EXPECT_EQ(log.Count("ObjectGeometryLeaf"), 1u);
  EXPECT_EQ(log.Count("PlaySoundEffect"), 0u);
  EXPECT_EQ(ReadU32(kObject + kObjectStateWordOffset) & 0x20u, 0x20u);
  EXPECT_EQ(ReadU32(kPosition + 60), 0x66u);
  EXPECT_EQ(log.Count("ObjectSoundUpdate"), 1u);
}

// Bit n of the mask says that the sender plays player n. An event needs that bit, a present player
// and a known kind: player 2 with mask 0x4 fails for want of a record, and -1 and 7 fall outside
// the four slots whatever the mask says.
TEST_F(ReleasedObjectTest, PeerEventsActOnlyForTheSendersPresentPlayers) {
  CallRecorder& kind0 = Double(slots::NetworkPlaceObjectKind0);
  CallRecorder& kind5 = Double(slots::NetworkEffectKind5);
  auto& e = View<PeerObjectEvent>(base(), kEvent);
  struct Case {
    uint32_t kind;
    int32_t player;
    uint32_t mask;
    bool applied;
  };
  // Players 0 and 1 are present; the sender plays player 1 only.
  for (const Case& c : {Case{0, 1, 0x2, true}, Case{0, 0, 0x2, false}, Case{0, 2, 0x4, false},
                        Case{0, -1, 0xF, false}, Case{0, 7, 0xFF, false}, Case{5, 1, 0x2, true},
                        Case{3, 1, 0x2, false}}) {
    e.kind = c.kind;
    e.player = c.player;
    EXPECT_EQ(ApplyPeerObjectEvent(ctx(), base(), kEvent, {c.mask}, kPoint, 28, 9), c.applied)
        << c.kind << " " << c.player << " " << c.mask;
  }
  // The doubles stay in place over all seven cases, so a count of 1 also proves that the refused
  // events reached neither routine.
  ASSERT_EQ(kind0.count(), 1u);
  EXPECT_EQ(kind0.last().r[0], kEvent + 40);
  EXPECT_EQ(kind0.last().r[1], kEvent + 64);
  EXPECT_EQ(kind0.last().r[2], kEvent + 52);
  EXPECT_EQ(kind0.last().r[3], 1u);
  ASSERT_EQ(kind5.count(), 1u);
  EXPECT_EQ(kind5.last().r[0], kPoint);
  EXPECT_EQ(kind5.last().r[3], 28u);
}

// Each kind a peer may send reaches its own routine with its own arguments
// in order: the point, the event's vectors, the parameter, the player and
// the extra words; kinds 3, 4 and 7 reach none.
TEST_F(ReleasedObjectTest, EachPeerEventKindReachesItsRoutineWithItsArguments) {
  const std::vector<std::pair<const char*, rex::GuestFunctionSlot*>> routines{
      {"kind0", &slots::NetworkPlaceObjectKind0}, {"kind1", &slots::NetworkPlaceObjectKind1},
      {"kind2", &slots::NetworkEffectKind2},      {"kind5", &slots::NetworkEffectKind5},
      {"kind6", &slots::NetworkEffectKind6}};
  std::vector<std::pair<std::string, std::vector<uint32_t>>> seen;
  for (const auto& [name, slot] : routines) {
    // Each double keeps its own copy of the name, because it is called long after this loop has
    // ended.
    const std::string n = name;
    Double(*slot, [&seen, n](PPCContext& c, uint8_t*) {
      std::vector<uint32_t> r;
      for (int i = 0; i < 6; ++i) r.push_back(c.gpr(3 + i).u32);
      seen.push_back({n, r});
    });
  }
  auto& e = View<PeerObjectEvent>(base(), kEvent);
  e.player = 1;
  const uint32_t p = kEvent + 40, b = kEvent + 52, a = kEvent + 64;
  const struct {
    uint32_t kind;
    const char* routine;  // nullptr: refused
    std::vector<uint32_t> args;
  } cases[] = {
      {0, "kind0", {p, a, b, 1}},
      {1, "kind1", {p, b, 1}},
      {2, "kind2", {kPoint, p, 1}},
      {5, "kind5", {kPoint, p, 1, 28, 9}},
      {6, "kind6", {kPoint, p, 1, 28}},
      {3, nullptr, {}},
      {4, nullptr, {}},
      {7, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    e.kind = c.kind;
    seen.clear();
    EXPECT_EQ(ApplyPeerObjectEvent(ctx(), base(), kEvent, {0x2}, kPoint, 28, 9), c.routine != nullptr);
    if (c.routine == nullptr) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, c.routine);
    // Six registers are recorded for every routine, but those past its own arguments hold
    // leftovers, so the comparison stops at the expected count.
    const std::vector<uint32_t> got(seen[0].second.begin(), seen[0].second.begin() + c.args.size());
    EXPECT_EQ(got, c.args);
  }
}

TEST_F(ReleasedObjectTest, HandObjectIsMadeOnlyForALoadedEmptyHand) {
  // Hand 1's block: the player's hand blocks start with hand 0, so one block size is added.
  const uint32_t hand = kPlayers + items::kPlayerHandBlocks + items::kHandBlockSize;
  CallRecorder& removed = Double(slots::RemoveObjectPlain);
  Call(slots::SpawnItemObject, {1});  // no rounds
  EXPECT_EQ(log.Count("SpawnObjectFromModel"), 0u);
  WriteU32(hand + 52, 3);
  // A leftover value, there to show that making the object resets this word to 0.
  WriteU32(hand + 556, 5);
  Call(slots::SpawnItemObject, {1});
  EXPECT_EQ(ReadU32(hand + 552), kObject);
  EXPECT_EQ(ReadU32(hand + 556), 0u);
  EXPECT_EQ(ReadU16(kObject + kObjectLifetime), 1u);
  Call(slots::SpawnItemObject, {1});  // already holds one
  EXPECT_EQ(log.Count("SpawnObjectFromModel"), 1u);

  Call(slots::ReleaseHandObject, {1});
  ASSERT_EQ(removed.count(), 1u);
  EXPECT_EQ(removed.last().r[0], kObject);
  EXPECT_EQ(removed.last().r[1], 1u);
  EXPECT_EQ(ReadU32(hand + 552), 0u);
  // The first release cleared the hand's object word, so a second one finds nothing and must not
  // remove the object again.
  Call(slots::ReleaseHandObject, {1});
  EXPECT_EQ(removed.count(), 1u);
}

// Entries 8 to 13 are set whatever the count, except the absent one at 10. Entry 35 is valid only
// from a count of 36: with 35 the last index is 34, and reading on would pass the end of the list.
TEST_F(ReleasedObjectTest, HandNodeStepReachesEntryThirtyFiveOnlyPastIt) {
  constexpr uint32_t kHeader = 0x66000000, kTable = 0x66001000, kStates = 0x66002000;
  WriteU32(kModel + 8, kHeader);
  WriteU32(kHeader + 8, kTable);
  // Each node's value encodes its index, so the ModelNodeState double can turn it back into a
  // state word: node 8 is 0x67000008 and leads to kStates + 32. A null node has no such word and
  // must be skipped.
  for (uint32_t i = 0; i < 40; ++i) WriteU32(kTable + 4 * i, 0x67000000 + i);
  WriteU32(kTable + 4 * 10, 0);  // an absent node
  Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = kStates + 4 * (c.r4.u32 - 0x67000000); });
  for (uint32_t count : {35u, 36u}) {
    // The states are cleared for each count, so the second run cannot pass on what the first one
    // wrote.
    for (uint32_t i = 0; i < 40; ++i) WriteU32(kStates + 4 * i, 0);
    WriteU16(kHeader + 12, static_cast<uint16_t>(count));
    Call(slots::HandModelNodeStep, {kModel, 9});
    for (uint32_t i : {8u, 9u, 11u, 12u, 13u}) EXPECT_EQ(ReadU32(kStates + 4 * i), 9u) << i;
    EXPECT_EQ(ReadU32(kStates + 4 * 10), 0u);
    EXPECT_EQ(ReadU32(kStates + 4 * 14), 0u);
    EXPECT_EQ(ReadU32(kStates + 4 * 35), count > 35 ? 9u : 0u) << count;
  }
}

// The world entry alone, with its neighbours doubled.
class RoomObjectTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    WriteU32(kObject + 16, kPosition);
    WriteU32(kObject + 20, kModel);
    WriteU32(kObject + kObjectLinked, kLinked);
    WriteU32(kObject + kObjectStateWordOffset, kObjectHasLinkBit);
    WriteF32(kPoint, 10.0f);
  }
};

TEST_F(RoomObjectTest, PutsTheObjectIntoTheWorldAndFillsItsLinkedRecord) {
  std::vector<tb::test::CallRecorder*> steps;
  // The order of this list pairs with the addresses in on[] below, so a step added here needs its
  // entry there. The test checks how often each step runs and on what, not the order among them.
  for (auto* s : tb::test::SlotList{&slots::ActiveListAppend, &slots::SetPositionFlag4, &slots::SetObjectPose, &slots::PlaceObject,
                  &slots::ObjectMatrixStep, &slots::ObjectReleaseStep, &slots::ObjectLinkStep})
    steps.push_back(&Double(*s));
  WriteF32(kModel + 20, 2.0f);
  // Indices 0, 5, 10 and 15 are the diagonal, so this is an identity matrix, and the model's scale
  // of 2 shows directly in the first element.
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kMatrices + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  WriteF32(kMatrices + 128, 7.0f);
  WriteU32(kRunFrameCount, 1234);
  // The matrix in the fourth argument is scaled in place, so the caller's copy changes. The fifth
  // argument's vector goes to + 4 of the linked record, the sixth argument's block to + 32 and the
  // last word to + 136.
  Call(slots::EffectRoomObjectQuery, {kObject, kPoint, 0x77, kMatrices, kPoint, kMatrices + 128, 0x99});
  EXPECT_FLOAT_EQ(ReadF32(kMatrices), 2.0f);  // scaled by the model's scale
  EXPECT_EQ(ReadU32(kLinked) & 0x41u, 0x41u);
  EXPECT_EQ(ReadU32(kLinked + 136), 0x99u);
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 32), 7.0f);
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 4), 10.0f);
  EXPECT_EQ(ReadU32(kLinked + 228), kObject);
  EXPECT_EQ(ReadU32(kLinked + 232), 1234u);
  // Each step runs once, on the object or on its position record.
  const uint32_t on[] = {kPosition, kPosition, kObject, kObject, kObject, kPosition, kPosition};
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_EQ(steps[i]->count(), 1u) << i;
    EXPECT_EQ(steps[i]->last().r[0], on[i]) << i;
  }
}

// An object without a record takes one from the release pool, and the query
// fills that record.
TEST_F(RoomObjectTest, ObjectWithoutRecordGetsOneFromThePoolAndFillsIt) {
  // ObjectReleaseStep is left out of this list, unlike in the test above, so the real step runs
  // and takes the record from the pool.
  for (auto* s : tb::test::SlotList{&slots::ActiveListAppend, &slots::SetPositionFlag4, &slots::SetObjectPose,
                                    &slots::PlaceObject, &slots::ObjectMatrixStep, &slots::ObjectLinkStep})
    Double(*s);
  // The release step is handed the position record, and this word leads from it back to the
  // object.
  WriteU32(kPosition + 8, kObject);
  WriteU32(kObject + kObjectLinked, 0);
  WriteU32(kObject + kObjectStateWordOffset, 0);
  // No record is free except number 3, marked below, so the search has to pass three others before
  // it finds one.
  for (uint32_t i = 0; i < kReleaseRecordCount; ++i) WriteU32(kReleaseRecords + i * sizeof(ReleaseRecord), 0);
  const uint32_t free_record = kReleaseRecords + 3 * sizeof(ReleaseRecord);
  WriteU32(free_record, kReleaseFree);
  Call(slots::EffectRoomObjectQuery, {kObject, kPoint, 0x77, kMatrices, kPoint, kMatrices + 128, 0x99});
  EXPECT_EQ(ReadU32(kObject + kObjectLinked), free_record);
  EXPECT_EQ(ReadU32(free_record + 136), 0x99u);
  EXPECT_EQ(ReadU32(free_record + 228), kObject);
}

}  // namespace

namespace {

// Kind 1 through the real placement and world entry: the linked record is
// filled by both.
class PlacementChainTest : public ReleasedObjectTest {
 protected:
  // Leaves the real world entry in place, so its writes to the linked record join those of the
  // kind 1 routine and the placement.
  bool WatchWorldEntry() const override { return false; }
};

TEST_F(PlacementChainTest, KindOnePlacesThroughTheWholeChain) {
  // These are the world entry's own callees. They are doubled so that the chain ends at the linked
  // record and needs no active list or model set up.
  for (auto* s : tb::test::SlotList{&slots::ActiveListAppend, &slots::SetPositionFlag4, &slots::SetObjectPose, &slots::PlaceObject,
                  &slots::ObjectMatrixStep, &slots::ObjectReleaseStep, &slots::ObjectLinkStep})
    Double(*s);
  WriteF32(kConst36C0, 4.0f);
  WriteF32(kEvent + 52, 8.0f);  // vector B
  WriteU32(kRunFrameCount, 77);
  ASSERT_FALSE(Call(slots::NetworkPlaceObjectKind1, {kPoint, kEvent + 52, 1}).stopped);
  EXPECT_EQ(ReadU16(kObject + kObjectLifetime), 1200u);
  EXPECT_EQ(ReadU32(kLinked + 228), kObject);
  EXPECT_EQ(ReadU32(kLinked + 232), 77u);
  // Kind 1 passes vector B's x on unchanged, 8 for 8, where kind 0 doubled its vector A.
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 4), 8.0f);  // V: the event's vector B
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 32), 1.0f);  // I: identity
  EXPECT_FLOAT_EQ(ReadF32(kLinked + 140), 4.0f);
  EXPECT_EQ(ReadU32(kLinked + 188), 60u);
  EXPECT_EQ(ReadU32(kObject + kObjectPlacedFlag), 1u);
}

// The placement with the built line test on the bench's grid of tiles.
class PlacementOnTilesTest : public tb::test::TileBench {
 protected:
  void SetUp() override {
    TileBench::SetUp();
    BuildStage();
    WriteU32(kCurrentPlayerWord, kPlayers);
    auto& body = View<PositionRecord>(base(), kBody);
    body.x = 5.0f;
    body.z = 8.0f;
    body.triangle = GridTile(0, 0);
    WriteU32(kObject + 16, kPosition);
    DoubleReturning(slots::GetPlayerBodyObject, kBody);
    // With no height offset the band lies at the heights of the body and the point themselves.
    Double(slots::GetPlayerFloat376, [](PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
    Double(slots::SetPlayerPositionEnabled);
    // The world entry is only recorded, which leaves the chosen point and tile to be read from its
    // arguments.
    placed_ = &Double(slots::EffectRoomObjectQuery);
  }
  // The tile the object is placed on, released towards (x, 0, z).
  uint32_t PlacedTile(float x, float z) {
    WriteF32(kPoint, x);
    WriteF32(kPoint + 8, z);
    EXPECT_FALSE(Call(slots::PlaceObjectFromPlayer, {kObject, kPoint, kMatrices, kMatrices + 64, kMatrices + 128, 1})
                     .stopped);
    return static_cast<uint32_t>(placed_->last().r[2]);
  }
  CallRecorder* placed_ = nullptr;
};

// The real line test runs here from the body at (5, 8). Going to (17, -4), z falls by one for each
// unit of x, so the line passes z 0 at x 13, already beyond the body's tile. The tile word then
// names neither the body's tile nor the point's, and using it with the body's point would put the
// object on a tile it does not stand on.
TEST_F(PlacementOnTilesTest, AWallBeyondTheNextTileSendsTheObjectBackToTheBodysTile) {
  EXPECT_EQ(PlacedTile(15, 8), GridTile(1, 0)) << "clear: the tile of the point";
  EXPECT_EQ(placed_->last().r[1], kPoint);
  // The line enters tile (1, 0) and meets its south wall: the test leaves
  // the word there, the placement goes back to the body.
  EXPECT_EQ(PlacedTile(17, -4), GridTile(0, 0));
  EXPECT_EQ(placed_->last().r[1], kBody + kPositionPoint);
}

}  // namespace
