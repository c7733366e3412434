/*
 * Tests the routines that turn a held item into a moving world object: throws, straight launches,
 * timed and spinning throws, and the fire effect step. Each gets an object, either newly spawned
 * or one already carried, works out a start point and velocity from the aim and the player's own
 * motion, and hands them to PlaceObjectFromPlayer. If the placed bit is then set, the motion
 * record is filled in. In a networked multiplayer game an event with the same values is sent,
 * whether or not the placement worked. Doubles record the placements, sounds and events, and
 * fixture members steer what the doubles answer.
 */
#include <array>
#include <map>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/shot_spread.h"
#include "active_objects/world_list.h"
#include "core_random/core_random.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/net_transport.h"
#include "player_control/inventory.h"
#include "player_control/player_frame.h"
#include "player_control/player_angles.h"
#include "player_control/hand_launch.h"
#include "game_items/hand_block.h"
#include "player_support/player_support.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/id_counters.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "game_state.h"
#include "effects/held_items.h"
#include "effects/object_placement.h"

namespace tb::test {
namespace {

constexpr uint32_t kLaunchPlayer = 0x40100000;
constexpr uint32_t kLaunchBody = 0x40110000;
constexpr uint32_t kLaunchView = 0x40120000;
constexpr uint32_t kLaunchObject = 0x40300000;
constexpr uint32_t kLaunchObjectPosition = 0x40301000;
constexpr uint32_t kLaunchMotion = 0x40302000;
constexpr uint32_t kLaunchCarried = 0x40310000;
constexpr uint32_t kLaunchCarriedPosition = 0x40311000;
constexpr uint32_t kLaunchAlt = 0x40320000;
constexpr uint32_t kLaunchSlot = 0x40330000;

using Vec3 = std::array<float, 3>;

// Copy of what PlaceObjectFromPlayer received. The vectors and orientation are read during the
// call, as the guest memory behind them may be reused afterwards; second stays a guest address, to
// be compared with the matrix another routine was given.
struct Placement {
  uint32_t object;
  Vec3 start, velocity;
  std::array<float, 16> orientation;
  uint32_t second, flag;
};

struct LaunchEvent {
  Vec3 a, b, c;
  std::vector<uint32_t> words;  // the integer arguments after the vectors
};

class HandLaunchTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kLaunchPlayer).Slot(0).Current().Body(kLaunchBody);
    // View matrix: view-space +z turns into world +x.
    const float view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) WriteF32(kLaunchView + 4 * i, view[i]);
    WriteU32(kLaunchPlayer + 4492, kLaunchView);
    // The body stands at (5, 0, -0.3) and the player's earlier position is (1, 0, 0). Over the two
    // ticks set below that makes an own motion of (2, 0, -0.15) per tick, which is added to the
    // launch velocities.
    Vec(kLaunchBody + 12, {5, 0, -0.3f});
    Vec(kLaunchPlayer + 1328, {1, 0, 0});
    WriteF32(kConstAD8, 1.0f);
    WriteF32(0x82000ADC, 2.0f);      // lift
    WriteF32(0x820037D0, 10.1f);     // throw speed
    WriteF32(0x820037D8, 20.0f);     // carried throw speed
    WriteF32(0x820037D4, 6.0f);      // spinning throw speed
    WriteF32(0x820037DC, 30.0f);     // launch speed
    WriteF32(0x820036D8, 3.0f);      // fire effect speed
    WriteF32(0x820037E0, 7.0f);      // alternate fire speed
    WriteF32(0x82000B88, 4.0f);      // grid
    WriteF32(0x82000A84, 0.5f);
    WriteF32(0x8200368C, 0.25f);
    WriteF32(0x820036C0, 11.0f);
    WriteF32(0x820036BC, 12.0f);
    Vec(0x82062E20, {0.5f, 0.25f, 0.125f});
    Step(2);
    for (uint32_t h = 0; h < 2; ++h) {
      // Hand matrix: a turn with a translation that must not reach the object.
      const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 9, 9, 9, 1};
      for (int i = 0; i < 16; ++i) WriteF32(Hand(h) + 624 + 4 * i, m[i]);
      // Offset 672 is 624 + 48, the translation row of the matrix just written, so this has to
      // come after the loop. It is the start point for throws; the point at 752 is the one for
      // launches and fire effects.
      Vec(Hand(h) + 672, {1.0f + h, 2, 3});
      Vec(Hand(h) + 752, {4.0f + h, 5, 6});
    }
    WriteU32(kLaunchObject + 16, kLaunchObjectPosition);
    // The owner sits from bit 17 up: 0x00060001 holds owner 3 and an unrelated low bit. After a
    // launch by player 2 the value is 0x00040081, with the owner replaced, 0x80 set and the low
    // bit kept.
    WriteU32(kLaunchObject + 100, 0x00060001);
    WriteU32(kLaunchObject + 108, kLaunchMotion);
    WriteF32(kLaunchObject + 92, 8.5f);
    WriteF32(kLaunchMotion + 8, 9.5f);
    WriteU32(kLaunchMotion, 0x100);

    // The aim is straight ahead in view space, (0, 0, 1), which the view matrix above turns into
    // world (1, 0, 0).
    Double(slots::ShotEffectTransform, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 0);
      StoreF32(b, c.r4.u32 + 4, 0);
      StoreF32(b, c.r4.u32 + 8, 1);
    });
    // The doubles read members when they are called, so a test can change the answer between two
    // runs without installing them again.
    spawn_ = &Double(slots::SpawnObjectFromModel, [this](PPCContext& c, uint8_t*) { c.r3.u64 = spawn_result_; });
    Double(slots::PlaceObjectFromPlayer, [this](PPCContext& c, uint8_t* b) {
      Placement p{c.r3.u32, ReadVec(c.r4.u32), ReadVec(c.r6.u32), {}, c.r7.u32, c.r8.u32};
      for (int i = 0; i < 16; ++i) p.orientation[i] = LoadF32(b, c.r5.u32 + 4 * i);
      placements_.push_back(p);
      // Bit 0x80 is how the launch code learns that the object was placed. Clearing place_ leaves
      // it unset and stands for a failed placement.
      if (place_) Store32(b, c.r3.u32 + 100, Load32(b, c.r3.u32 + 100) | 0x80);
    });
    random_vector_ = &Double(slots::RandomVectorInRange);
    sound_ = &Double(slots::PlaySoundEffect, [this](PPCContext& c, uint8_t*) { c.r3.u64 = sound_slot_; });
    sound_position_ = &Double(slots::SetSoundPositionForward);
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_ ? 1 : 0; });
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer_ ? 1 : 0; });
    DoubleReturning(slots::GetCurrentPlayerIndex, 2);
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    // The two numbers say how many leading arguments are vector pointers and how many integers
    // follow them.
    SendDouble(slots::HandFireEventSend, 3, 1);
    SendDouble(slots::PlayerEventSendA, 2, 1);
    SendDouble(slots::PlayerEventSendB, 2, 1);
    SendDouble(slots::PlayerEventSendC, 2, 3);
    SendDouble(slots::PlayerEventSendD, 2, 2);
    net_id_ = &DoubleReturning(slots::NetCounterTableNext, 0x44);
    sequence_ = &DoubleReturning(slots::SequenceCounterNext, 17);
  }

  // Each hand is a 936-byte block inside the player record, starting at 2336.
  static uint32_t Hand(uint32_t h) { return kLaunchPlayer + 2336 + 936 * h; }
  void Vec(uint32_t a, Vec3 v) {
    for (int i = 0; i < 3; ++i) WriteF32(a + 4 * i, v[i]);
  }
  Vec3 ReadVec(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  // Both forms of the frame step have to agree, as the launch code may read either.
  void Step(int32_t ticks) {
    WriteU32(tb::kFrameStep, static_cast<uint32_t>(ticks));
    WriteF32(tb::kFrameStepFloat, static_cast<float>(ticks));
  }
  // A network send that records its vectors and its integer arguments.
  void SendDouble(rex::GuestFunctionSlot& slot, int vectors, int words) {
    // The slot is captured by reference, so it must outlive the double.
    Double(slot, [this, &slot, vectors, words](PPCContext& c, uint8_t*) {
      LaunchEvent e{};
      e.a = ReadVec(c.r3.u32);
      e.b = ReadVec(c.r4.u32);
      if (vectors == 3) e.c = ReadVec(c.r5.u32);
      // Arguments start at r3, so the first integer after the vectors is in r(3 + vectors): r5 for
      // two vectors, r6 for three.
      for (int i = 0; i < words; ++i) e.words.push_back(c.gpr(3 + vectors + i).u32);
      events_[slot.name()].push_back(e);
    });
  }
  // Asking for a name that never sent anything gives an empty list, so a size check works without
  // a lookup first.
  std::vector<LaunchEvent>& Events(const char* name) { return events_[name]; }
  size_t EventCount() {
    size_t n = 0;
    for (auto& [name, list] : events_) n += list.size();
    return n;
  }
  void Run(const rex::GuestFunctionSlot& slot, uint32_t hand, int32_t item) {
    // The routines take just the hand number and look the item up in the hand block, so it has to
    // be stored before the call.
    WriteU32(Hand(hand) + 8, static_cast<uint32_t>(item));
    ASSERT_FALSE(Call(slot, {hand}).stopped);
  }
  void ExpectVec(const Vec3& v, Vec3 want) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], want[i]) << i;
  }
  // The hand's rotation with its translation row cleared to (0, 0, 0, 1); the position is passed
  // separately as the start point.
  void ExpectHandRotation(const Placement& p) {
    const float want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(p.orientation[i], want[i]) << i;
  }

  CallRecorder* spawn_ = nullptr;
  CallRecorder* random_vector_ = nullptr;
  CallRecorder* sound_ = nullptr;
  CallRecorder* sound_position_ = nullptr;
  CallRecorder* net_id_ = nullptr;
  CallRecorder* sequence_ = nullptr;
  uint32_t spawn_result_ = kLaunchObject;
  uint32_t sound_slot_ = kLaunchSlot;
  uint32_t players_ = 1;
  bool place_ = true, network_ = false, multiplayer_ = false;
  std::vector<Placement> placements_;
  std::map<std::string, std::vector<LaunchEvent>> events_;
};

// Aimed along world +x at 10.1 with the lift of 2 and the player's own
// motion (4, 0, -0.3) over two ticks.
TEST_F(HandLaunchTest, ThrowPlacesTheItemsModelWithLiftAndOwnMotion) {
  struct Case {
    int32_t item;
    uint32_t model, players;
    uint16_t count;
  };
  // Items 29 and 99 share model 199 but expect different counts, so the count at +130 does not
  // follow from the model alone.
  for (const Case& c : {Case{27, 201, 1, 300}, Case{28, 200, 2, 180}, Case{29, 199, 0, 180}, Case{33, 226, 1, 300},
                        Case{34, 273, 1, 1}, Case{47, 245, 1, 1}, Case{48, 246, 3, 1}, Case{99, 199, 1, 240}}) {
    players_ = c.players;
    placements_.clear();
    // The previous throw changed the owner and set the placed bit, so the flags are put back for
    // every item.
    WriteU32(kLaunchObject + 100, 0x00060001);
    Run(slots::HandThrowObject, 1, c.item);
    ASSERT_EQ(spawn_->last().r[0], c.model) << c.item;
    EXPECT_EQ(spawn_->last().r[1], static_cast<uint32_t>(c.item));
    EXPECT_EQ(ReadU16(kLaunchObject + 130), c.count) << c.item;
    EXPECT_EQ(ReadU32(kLaunchObject + 100), 0x00040081u);  // owner 2, placed
    ASSERT_EQ(placements_.size(), 1u);
    const Placement& p = placements_[0];
    EXPECT_EQ(p.object, kLaunchObject);
    ExpectVec(p.start, {2, 2, 3});
    // x is the throw speed 10.1 plus own motion 2, y is the lift of 2, and z is own motion alone,
    // -0.3 / 2.
    ExpectVec(p.velocity, {12.1f, 2, -0.15f});
    ExpectHandRotation(p);
    EXPECT_EQ(p.second, random_vector_->last().r[1]);  // the tumble
    EXPECT_EQ(p.flag, 0u);
  }
  EXPECT_EQ(EventCount(), 0u);  // not a network game
  // Placed: the motion record and a sound at the object.
  EXPECT_EQ(ReadU32(kLaunchMotion), 0x102u);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 140), 0.25f);
  EXPECT_EQ(ReadU32(kLaunchMotion + 188), 60u);
  EXPECT_EQ(sound_->last().r[1], 4u);
  EXPECT_EQ(sound_->last().r[2], 0u);
  EXPECT_EQ(sound_->last().r[4], 0x820036A8u);
  EXPECT_EQ(sound_->last().r[5], 2218u);
  EXPECT_EQ(sound_position_->last().r[0], kLaunchSlot);
  EXPECT_EQ(sound_position_->last().r[1], kLaunchObject + 88);
}

TEST_F(HandLaunchTest, ThrowInANetworkGameUsesTheGridAndSendsTheEvent) {
  // The multiplayer flag alone, or the network alone, is not enough.
  for (auto [net, multi] : {std::pair{true, false}, std::pair{false, true}}) {
    network_ = net;
    multiplayer_ = multi;
    placements_.clear();
    Run(slots::HandThrowObject, 0, 27);
    // The velocity keeps its fractions, which shows that the grid is not used either.
    ExpectVec(placements_.at(0).velocity, {12.1f, 2, -0.15f});
  }
  EXPECT_EQ(EventCount(), 0u);
  network_ = multiplayer_ = true;
  placements_.clear();
  Run(slots::HandThrowObject, 0, 27);
  // 12.1 x 4 + 0.5 = 48.9 -> 48; -0.15 x 4 + 0.5 = -0.1 -> 0 (toward zero).
  ExpectVec(placements_.at(0).velocity, {12, 2, 0});
  ASSERT_EQ(Events("PlayerEventSendC").size(), 1u);
  const LaunchEvent& e = Events("PlayerEventSendC")[0];
  ExpectVec(e.a, {1, 2, 3});
  ExpectVec(e.b, {12, 2, 0});
  // Player index, item number and the id drawn from the net counter. The same id is stored in the
  // object's position record, so object and event carry matching numbers.
  EXPECT_EQ(e.words, (std::vector<uint32_t>{2, 27, 0x44}));
  EXPECT_EQ(net_id_->last().r[0], 2u);
  EXPECT_EQ(ReadU32(kLaunchObjectPosition + 64), 0x44u);
  // Without a position record the id is -1 and no counter is drawn.
  WriteU32(kLaunchObject + 16, 0);
  // With no position record there is nowhere to store an id. The event carries 0xFFFFFFFF, and the
  // counter must not advance.
  Run(slots::HandThrowObject, 0, 28);
  EXPECT_EQ(Events("PlayerEventSendC").back().words[2], 0xFFFFFFFFu);
  EXPECT_EQ(net_id_->count(), 1u);
  // Not placed: no motion or sound, the event still goes out.
  place_ = false;
  WriteU32(kLaunchObject + 100, 0);
  const size_t sounds = sound_->count();
  Run(slots::HandThrowObject, 0, 28);
  EXPECT_EQ(sound_->count(), sounds);
  // Three sends in all: the first throw, the one without a position record and the one that was
  // not placed.
  EXPECT_EQ(Events("PlayerEventSendC").size(), 3u);
}

TEST_F(HandLaunchTest, NoObjectMeansNoPlacementSoundOrEvent) {
  network_ = multiplayer_ = true;
  spawn_result_ = 0;
  // Makes the carried item's lookup come back empty, so the throw of item 61 further down has no
  // object either.
  Double(slots::InventoryWalkA, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::InventoryWalkB);
  for (const rex::GuestFunctionSlot* slot :
       {&slots::HandThrowObject, &slots::HandLaunchObject, &slots::HandLaunchTimedObject,
        &slots::HandLaunchSpinningObject, &slots::HandFireEffectStep}) {
    Run(*slot, 0, 29);
  }
  Run(slots::HandThrowObject, 0, 61);
  EXPECT_TRUE(placements_.empty());
  EXPECT_EQ(sound_->count(), 0u);
  EXPECT_EQ(EventCount(), 0u);
  // Throwing the carried item changes both hands back even without an object.
  for (uint32_t h = 0; h < 2; ++h) {
    // The hands' state word must become 5 regardless, or they would be left showing an item that
    // has gone.
    EXPECT_EQ(ReadU32(Hand(h) + 48), 5u);
  }
}

TEST_F(HandLaunchTest, CarriedObjectIsThrownInPlaceOfANewOne) {
  WriteU32(kLaunchCarried + 16, kLaunchCarriedPosition);
  WriteU32(kLaunchCarried + 100, 0);
  WriteU32(kLaunchCarried + 108, kLaunchMotion);
  auto& take = DoubleReturning(slots::InventoryWalkA, kLaunchCarried);
  auto& drop = Double(slots::InventoryWalkB);
  auto& detach = Double(slots::DetachPositionFromParent);
  for (uint32_t h = 0; h < 2; ++h) {
    // Distinct values per hand, so the copy from +16 to +68 is seen to stay within its own hand.
    // The 7 at +76 must be cleared.
    WriteU32(Hand(h) + 16, 10 + h);
    WriteU32(Hand(h) + 76, 7);
  }
  Run(slots::HandThrowObject, 0, 61);
  EXPECT_EQ(take.last().r[0], 61u);
  EXPECT_EQ(drop.last().r[0], 61u);
  // The carried object's position is detached from its parent, as it is about to move by itself.
  EXPECT_EQ(detach.last().r[0], kLaunchCarriedPosition);
  EXPECT_EQ(spawn_->count(), 0u);
  ASSERT_EQ(placements_.size(), 1u);
  EXPECT_EQ(placements_[0].object, kLaunchCarried);
  // Carried throw speed 20 plus own motion 2; the lift is the same as for a new object.
  ExpectVec(placements_[0].velocity, {22, 2, -0.15f});  // its own speed
  EXPECT_EQ(ReadU16(kLaunchCarried + 130), 1u);
  for (uint32_t h = 0; h < 2; ++h) {
    EXPECT_EQ(ReadU32(Hand(h) + 48), 5u);
    EXPECT_EQ(ReadU32(Hand(h) + 68), 10 + h);
    EXPECT_EQ(ReadU32(Hand(h) + 76), 0u);
  }
}

TEST_F(HandLaunchTest, LaunchFromTheFlashPointWithoutLiftOrSound) {
  network_ = multiplayer_ = true;
  // Own motion is a distance divided by ticks, so a zero-tick frame has to leave it out. The
  // velocity is then exactly the launch speed of 30 along x.
  Step(0);  // no ticks: no own motion
  Run(slots::HandLaunchObject, 1, 24);
  EXPECT_EQ(spawn_->last().r[0], 203u);
  // The spawn is given 87, not the item number 24 held in the hand.
  EXPECT_EQ(spawn_->last().r[1], 87u);
  EXPECT_EQ(ReadU16(kLaunchObject + 130), 1200u);
  const Placement& p = placements_.at(0);
  ExpectVec(p.start, {5, 5, 6});
  ExpectVec(p.velocity, {30, 0, 0});
  ExpectHandRotation(p);
  // The rotation passed along is the identity, so the object flies without tumbling.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(p.second + 4 * i), (i % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_EQ(ReadU32(kLaunchMotion), 0x100u);  // flags left alone
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 140), 11.0f);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 148), 12.0f);
  EXPECT_EQ(ReadU32(kLaunchMotion + 188), 60u);
  EXPECT_EQ(sound_->count(), 0u);
  ASSERT_EQ(Events("PlayerEventSendA").size(), 1u);
  ExpectVec(Events("PlayerEventSendA")[0].a, {5, 5, 6});
  ExpectVec(Events("PlayerEventSendA")[0].b, {30, 0, 0});
  EXPECT_EQ(Events("PlayerEventSendA")[0].words, (std::vector<uint32_t>{2}));
}

TEST_F(HandLaunchTest, TimedObjectFuseIsWhatTheChargeLeft) {
  struct Case {
    uint32_t charge;
    uint16_t fuse;
  };
  // The fuse is 240 minus the charge and stops at 0: a charge of 239 leaves 1, and 500 must not
  // wrap round in the 16-bit field.
  for (const Case& c : {Case{0, 240}, Case{239, 1}, Case{240, 0}, Case{500, 0}}) {
    WriteU32(kLaunchPlayer + 4372, c.charge);
    Run(slots::HandLaunchTimedObject, 0, 26);
    EXPECT_EQ(ReadU16(kLaunchObject + 130), c.fuse) << c.charge;
  }
  EXPECT_EQ(spawn_->last().r[0], 196u);
  EXPECT_EQ(spawn_->last().r[1], 26u);
  const Placement& p = placements_.back();
  ExpectVec(p.start, {1, 2, 3});
  ExpectVec(p.velocity, {12.1f, 2, -0.15f});
  ExpectHandRotation(p);
  EXPECT_EQ(p.second, random_vector_->last().r[1]);  // the random rotation is kept
  EXPECT_EQ(ReadU32(kLaunchMotion), 0x102u);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 140), 11.0f);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 148), 12.0f);
  EXPECT_EQ(sound_->last().r[1], 4u);
  EXPECT_EQ(sound_->last().r[5], 1849u);
  // No sound slot: nothing to position.
  sound_slot_ = 0;
  const size_t positioned = sound_position_->count();
  // The network is turned on for this last run alone, so just one event is expected and its x
  // velocity of 12.1 becomes 12 on the grid.
  network_ = multiplayer_ = true;
  Run(slots::HandLaunchTimedObject, 0, 26);
  EXPECT_EQ(sound_position_->count(), positioned);
  ASSERT_EQ(Events("PlayerEventSendB").size(), 1u);
  ExpectVec(Events("PlayerEventSendB")[0].b, {12, 2, 0});
}

TEST_F(HandLaunchTest, SpinningObjectTurnsAboutTheHandsUpAxisAtARandomRate) {
  WriteF32(0x820036D0, 0.0f);  // no tilt: the hand's own axes
  WriteF32(0x820036D4, 0.0f);
  WriteF32(0x820036C4, 6.0f);
  WriteF32(0x820036CC, 0.5f);
  WriteF32(0x820036C8, 1.0f);
  // The first draw supplies the low bit, 3 giving 1. The second is doubled in 32 bits, so
  // 0x80000002 loses its top bit and gives 4; together they make 5.
  std::vector<uint32_t> draws = {3, 0x80000002};
  size_t next = 0;
  // The list repeats, so the second launch in this test gets the same two draws.
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = draws[next++ % draws.size()]; });
  auto& spin = Double(slots::ObjectGeometryLeaf);
  auto& sound = Double(slots::ObjectSoundUpdate);
  network_ = multiplayer_ = true;
  Run(slots::HandLaunchSpinningObject, 0, 3);
  // r = 2 x 2 + 1 = 5: angle 6 / (5 x 0.5 + 1).
  ASSERT_EQ(spin.count(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(spin.last().f[0]), 6.0f / 3.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(spin.last().f[1]), -1.0f);  // row 1 of the hand matrix
  EXPECT_FLOAT_EQ(static_cast<float>(spin.last().f[2]), 0.0f);
  const Placement& p = placements_.at(0);
  EXPECT_EQ(spawn_->last().r[0], 186u);
  EXPECT_EQ(spawn_->last().r[1], 3u);
  // The matrix handed to the spin routine is the one passed on to the placement, so the object
  // turns by the angle just worked out.
  EXPECT_EQ(p.second, spin.last().r[0]);
  ExpectHandRotation(p);
  ExpectVec(p.velocity, {8, 2, 0});  // 6 + 2 own motion, on the grid
  // The usual owner and placed bits plus 0x20, which is set for a placed object; the failed
  // placement below must leave it clear.
  EXPECT_EQ(ReadU32(kLaunchObject + 100), 0x000400A1u);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 140), 0.25f);
  EXPECT_EQ(sound.last().r[0], kLaunchObject);
  EXPECT_EQ(sequence_->last().r[0], 2u);
  EXPECT_EQ(sequence_->last().r[1], 0u);
  // The sequence number goes both into the position record at +60 and into the event.
  EXPECT_EQ(ReadU32(kLaunchObjectPosition + 60), 17u);
  EXPECT_EQ(Events("PlayerEventSendD").at(0).words, (std::vector<uint32_t>{2, 17}));
  // Not placed: the sound step still runs; no position record: sequence -1.
  place_ = false;
  WriteU32(kLaunchObject + 100, 0);
  WriteU32(kLaunchObject + 16, 0);
  Run(slots::HandLaunchSpinningObject, 0, 3);
  EXPECT_EQ(sound.count(), 2u);
  EXPECT_EQ(ReadU32(kLaunchObject + 100) & 0x20, 0u);
  EXPECT_EQ(Events("PlayerEventSendD").at(1).words, (std::vector<uint32_t>{2, 0xFFFFFFFFu}));
}

// The tilt is applied in the hand's frame: hand x (X x Z).
TEST_F(HandLaunchTest, SpinningObjectTiltCombinesXThenZ) {
  // Quarter turns about both axes make the order visible. With Z applied first, the first row
  // would come out as (-1, 0, 0) instead of (0, 0, 1).
  WriteF32(0x820036D0, 1.57079633f);
  WriteF32(0x820036D4, 1.57079633f);
  Double(slots::ObjectGeometryLeaf);
  Double(slots::ObjectSoundUpdate);
  Run(slots::HandLaunchSpinningObject, 0, 3);
  // Hand rows (0,1,0), (-1,0,0), (0,0,1); X then Z by a quarter turn each:
  // X then Z takes y to z, z to x and x to y.
  const Placement& p = placements_.at(0);
  const float want[12] = {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(p.orientation[i], want[i], 1e-6) << i;
}

TEST_F(HandLaunchTest, FireEffectLaunchesTheHandsObjectIntoAFreeSoundHandle) {
  struct Case {
    uint32_t handle_a, handle_b;
    int sounds;
    uint32_t handle_offset, line;
  };
  // The motion record has two sound handles, at 152 and 156. The sound takes the first that is
  // zero; with both in use no sound is played, but the object is still launched.
  for (const Case& c : {Case{0, 0, 1, 152, 2653}, Case{5, 0, 1, 156, 2655}, Case{5, 6, 0, 0, 0}}) {
    WriteU32(kLaunchMotion + 152, c.handle_a);
    WriteU32(kLaunchMotion + 156, c.handle_b);
    const size_t before = sound_->count();
    Run(slots::HandFireEffectStep, 0, 25);
    ASSERT_EQ(sound_->count(), before + c.sounds);
    if (c.sounds) {
      EXPECT_EQ(sound_->last().r[1], 1u);
      EXPECT_EQ(sound_->last().r[2], kLaunchMotion + c.handle_offset);
      EXPECT_EQ(sound_->last().r[5], c.line);
    }
  }
  EXPECT_EQ(spawn_->last().r[0], 202u);
  EXPECT_EQ(spawn_->last().r[1], 86u);
  EXPECT_EQ(ReadU16(kLaunchObject + 130), 0xFFFFu);
  // u = d x 3; v = u x 2 ticks + own motion.
  const Placement& p = placements_.back();
  ExpectVec(p.start, {4, 5, 6});
  // The effect vector is (3, 0, 0), so x is 3 x 2 ticks + 2 = 8. There is no lift here.
  ExpectVec(p.velocity, {8, 0, -0.15f});
  // Flags 0xA0 are added to the 0x100 already present.
  EXPECT_EQ(ReadU32(kLaunchMotion), 0x1A0u);
  ExpectVec(ReadVec(kLaunchMotion + 16), {3, 0, 0});
  // 8.5 comes from the object's +92 and 9.5 from the motion record's +8, both copied at launch.
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 176), 8.5f);
  EXPECT_FLOAT_EQ(ReadF32(kLaunchMotion + 180), 9.5f);
  EXPECT_EQ(ReadU32(kLaunchMotion + 188), 60u);

  // The hand's own object goes instead of a new one.
  const size_t spawned = spawn_->count();
  // An object address at +552 of the hand takes the place of the spawn, and +556 is set to 1 once
  // it has been launched.
  WriteU32(Hand(1) + 552, kLaunchCarried);
  WriteU32(kLaunchCarried + 108, kLaunchMotion);
  network_ = multiplayer_ = true;
  Run(slots::HandFireEffectStep, 1, 25);
  EXPECT_EQ(spawn_->count(), spawned);
  EXPECT_EQ(ReadU32(Hand(1) + 556), 1u);
  EXPECT_EQ(placements_.back().object, kLaunchCarried);
  ExpectVec(placements_.back().velocity, {8, 0, 0});
  const LaunchEvent& e = Events("HandFireEventSend").at(0);
  ExpectVec(e.a, {5, 5, 6});
  // This event has three vectors: start point, unit aim direction and velocity. The z of -0.15 has
  // become 0 on the grid.
  ExpectVec(e.b, {1, 0, 0});
  ExpectVec(e.c, {8, 0, 0});
  EXPECT_EQ(e.words, (std::vector<uint32_t>{2}));
}

// Item 32 aims with the steered object when it has one, else through the
// screen aim point; its velocity is never put on the grid.
TEST_F(HandLaunchTest, AlternateFireAimsFromTheSteeredObjectOrTheScreen) {
  auto& leaf = Double(slots::HandFireEffectLeaf);
  network_ = multiplayer_ = true;
  // Steered: the mount record's point, moved by the view matrix.
  WriteU8(kLaunchAlt + 1, 0x02);
  // The mount point is reached through a chain of records: +8, then +20, then +12, then the vector
  // at +304. The view matrix turns (0, 0, 2) into (2, 0, 0).
  WriteU32(kLaunchAlt + 8, 0x40321000);
  WriteU32(0x40321000 + 20, 0x40322000);
  WriteU32(0x40322000 + 12, 0x40323000);
  Vec(0x40323000 + 304, {0, 0, 2});
  DoubleReturning(slots::GetAltControlRecord, kLaunchAlt);
  Double(slots::AltControlAimDirection, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r3.u32, 0);
    StoreF32(b, c.r3.u32 + 4, 1);
    StoreF32(b, c.r3.u32 + 8, 0);
  });
  Run(slots::HandFireEffectStep, 0, 32);
  EXPECT_EQ(leaf.count(), 1u);
  ExpectVec(placements_.at(0).start, {2, 0, 0});
  // The aim (0, 1, 0) times the alternate speed 7, plus own motion (2, 0, -0.15). The fraction in
  // z survives although this is a network game.
  ExpectVec(placements_.at(0).velocity, {2, 7, -0.15f});  // not turned, not gridded
  // For this item the motion record gets the fixed vector written by the fixture, not the aim
  // times a speed.
  ExpectVec(ReadVec(kLaunchMotion + 16), {0.5f, 0.25f, 0.125f});
  const LaunchEvent& e = Events("HandFireEventSend").at(0);
  ExpectVec(e.b, {0, 1, 0});
  ExpectVec(e.c, {0.5f, 0.25f, 0.125f});

  // Not steered (flag clear): the aim point's view ray, turned; from the body.
  WriteU8(kLaunchAlt + 1, 0);
  // Aim point at the view centre: the ray is straight ahead.
  WriteF32(kLaunchPlayer + 4256, 0);
  WriteF32(kLaunchPlayer + 4260, 0);
  WriteF32(0x820019B4, 1.0f);
  Run(slots::HandFireEffectStep, 0, 32);
  ExpectVec(placements_.at(1).start, {5, 0, -0.3f});
  // The ray (0, 0, 1) turns into world +x, so x is 7 + 2 = 9.
  ExpectVec(placements_.at(1).velocity, {9, 0, -0.15f});
}

// The firing step of item 32 reaches the real effect step.
TEST_F(HandLaunchTest, FireStepOfItem32RunsTheEffectStep) {
  Double(slots::HandFireEffectLeaf);
  // With no steered object the aim has to come from the screen point.
  DoubleReturning(slots::GetAltControlRecord, 0);
  WriteU8(Hand(1) + 20, 1);
  WriteF32(0x820019B4, 1.0f);
  Run(slots::HandFireStep, 1, 32);
  ASSERT_EQ(placements_.size(), 1u);
  // Model 202 is the one the effect step spawns, so seeing it here proves that the firing step got
  // that far.
  EXPECT_EQ(spawn_->last().r[0], 202u);
}

}  // namespace
}  // namespace tb::test
