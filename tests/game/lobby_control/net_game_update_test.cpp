// The network game update: a client follows the session's game type, the
// host enters the countdown on the front end once every peer has joined and
// sits in the lobby, and a player asking to be placed goes to the spawn point
// the session chose.
#include "front_end_setup/front_end_setup.h"
#include "game/lobby_control/lobby_cycle_bench.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "net_replication/net_replication.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "net_records/properties.h"
#include "net_transport/property_core.h"
#include "matchmaking/network_placement.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x5F400000, kBody = 0x5F410000, kBodyState = 0x5F420000;
constexpr uint32_t kPad = 0x5F430000, kRoomKey = 0x5F440000;

// Two consoles run under one set of doubles. The doubles record what the frame update asks for, so
// a test sees only its decisions, while properties still travel between the consoles through
// Frame.
class NetGameUpdateTest : public LobbyCycleBench {
 protected:
  void SetUp() override {
    StartCycle(2);
    // Both answers come from members shared by the two consoles and are read at call time, so one
    // assignment in a test changes what either console sees on its next update.
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::GetGameTypeIndex, [this](PPCContext& c, uint8_t*) { c.r3.u64 = game_type_; });
    set_type_ = &Double(slots::SetGameTypeIndex);
    countdown_ = &Double(slots::LobbyCountdownEnter);
    // r3 is a guest address, so the float behind it is read during the call; afterwards the memory
    // may hold something else.
    place_ = &Double(slots::NetworkPlayerRoutine, [this](PPCContext& c, uint8_t* b) { placed_x_ = LoadF32(b, c.r3.u32); });
    send_c_ = &Double(slots::NetEventSendC);
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GetCurrentPlayerIndex, &slots::SelectCurrentPlayer}) Double(*s);
  }
  void Update(int i) {
    // The frame time is a floating-point argument and travels in f1, so it is set on the context
    // before the call.
    M(i).ctx().f1.f64 = 0.016;
    M(i).Call(slots::NetGameFrameUpdate);
  }
  void Frames(int n) {
    for (int f = 0; f < n; ++f) Frame();
  }
  uint32_t stage_ = 90, game_type_ = 0;
  float placed_x_ = 0;
  CallRecorder *set_type_ = nullptr, *countdown_ = nullptr, *place_ = nullptr, *send_c_ = nullptr;
};

TEST_F(NetGameUpdateTest, AClientFollowsTheSessionsGameTypeOnlyWhenItDiffers) {
  stage_ = 3;
  M(kHost).Call(slots::PropertySetUInt8, {Lobby(kHost) + kGameTypeProperty, 4});
  Frames(4);
  // The host's 4 has arrived by now. A local type of 4 gives no call, and a local type of 2 gives
  // one call with 4. The double leaves game_type_ at 2, so the host's update below also sees a
  // difference and still must not act.
  game_type_ = 4;
  Update(kClient);
  EXPECT_EQ(set_type_->count(), 0u);
  game_type_ = 2;
  Update(kClient);
  ASSERT_EQ(set_type_->count(), 1u);
  EXPECT_EQ(set_type_->last().r[0], 4u);
  Update(kHost);
  EXPECT_EQ(set_type_->count(), 1u) << "the host keeps its own";
}

TEST_F(NetGameUpdateTest, TheHostEntersTheCountdownOnlyWhilePeersSitInTheLobby) {
  // Each console sets the joined flag on its own record, and the frames in the loop below carry it
  // to the other console.
  for (int i : {kHost, kClient}) M(i).Call(slots::PropertySetBool, {Record(i, i) + kPeerJoinedProperty, 1});
  struct Case {
    uint32_t client_state;
    bool enters;
  };
  for (const Case& c : {Case{0, true}, Case{11, true}, Case{3, false}, Case{1, false}}) {
    // Each case starts from state 0, written straight into the control block, so the state left by
    // the case before has no part in the change that LobbyStateSet makes.
    Control(kClient).state = 0;
    M(kClient).Call(slots::LobbyStateSet, {c.client_state});
    Frames(4);
    // The recorder keeps counting over all the cases, so each case compares against the count
    // taken just before its update.
    const size_t before = countdown_->count();
    Update(kHost);
    EXPECT_EQ(countdown_->count() - before, c.enters ? 1u : 0u) << "client in state " << c.client_state;
  }
  // A peer that has not joined blocks it, as does a host outside 0 and 11.
  M(kClient).Call(slots::LobbyStateSet, {0});
  M(kClient).Call(slots::PropertySetBool, {Record(kClient, kClient) + kPeerJoinedProperty, 0});
  Frames(4);
  // One count covers both blocked updates. In the first the client has not joined; in the second
  // it has joined again but the host is in state 5. Neither may add a call.
  const size_t before = countdown_->count();
  Update(kHost);
  Control(kHost).state = 5;
  M(kClient).Call(slots::PropertySetBool, {Record(kClient, kClient) + kPeerJoinedProperty, 1});
  Frames(4);
  Update(kHost);
  EXPECT_EQ(countdown_->count(), before);
}

// Every update runs each game type's step once, in the lobby as in a match
// and on either side; the hold-time step takes the frame's time.
TEST_F(NetGameUpdateTest, EveryUpdateRunsEachGameTypesStepOnce) {
  float dt = 0;
  CallRecorder* steps[] = {&Double(slots::GameType3ItemStep), &Double(slots::GameType1PlaceStep),
                           &Double(slots::GameType2ItemStep, [&dt](PPCContext& c, uint8_t*) { dt = static_cast<float>(c.f1.f64); }),
                           &Double(slots::ItemDropRequestsStep)};
  size_t n = 0;
  // The recorders are shared by both consoles, so every count must equal the total number of
  // updates: 1 after the host at stage 90, 2 after the client there, and 4 at the end.
  for (uint32_t stage : {90u, 3u})
    for (int i : {kHost, kClient}) {
      stage_ = stage;
      Update(i);
      ++n;
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(steps[k]->count(), n) << "step " << k << " stage " << stage << " console " << i;
      EXPECT_FLOAT_EQ(dt, 0.016f);
    }
}

TEST_F(NetGameUpdateTest, APlayerAskingToBePlacedWaitsForItsSpawnIndex) {
  stage_ = 3;
  const uint32_t o = AddPlayer(kClient, 0, true);
  uint8_t* b = B(kClient);
  Store32(b, kPlayerRecords, kRecord);
  // The request is reached through a chain: player record, body object, the pointer at body + 8,
  // then the flag byte at + 20. Bit 0x20 of that byte is the request; bit 0x01 is there to show
  // that other bits survive.
  View<PlayerRecord>(b, kRecord).body_object = kBody;
  Store32(b, kBody + 8, kBodyState);
  Store8(b, kBodyState + 20, 0x21);
  // With a count of 2 the valid indexes are 0 and 1. Only entry 1 is filled in here, and index 5
  // below lies outside the range.
  Store32(b, life::kSpawnPadCount, 2);
  Store32(b, life::kSpawnPads + 4, kPad);
  StoreF32(b, kPad, 42.0f);
  // The word at pad + 40 points to a record with a 16-bit number at its start and a byte at + 2.
  // They reach the placing call as arguments 4 (0x1234) and 3 (7).
  Store32(b, kPad + 40, kRoomKey);
  Store16(b, kRoomKey, 0x1234);
  Store8(b, kRoomKey + 2, 7);
  Update(kClient);
  EXPECT_EQ(place_->count(), 0u) << "no spawn index yet";
  EXPECT_EQ(Load8(b, kBodyState + 20), 0x21);
  SetFakeValue(b, o + kSpawnIndexProperty, 5);
  Update(kClient);
  EXPECT_EQ(place_->count(), 0u) << "past the spawn points";
  SetFakeValue(b, o + kSpawnIndexProperty, 1);
  Update(kClient);
  ASSERT_EQ(place_->count(), 1u);
  EXPECT_FLOAT_EQ(placed_x_, 42.0f);
  EXPECT_EQ(place_->last().r[3], 7u);
  EXPECT_EQ(place_->last().r[4], 0x1234u);
  EXPECT_EQ(send_c_->last().r[0], o);
  EXPECT_EQ(Load8(b, kBodyState + 20), 0x01) << "the request is served";
  Update(kClient);
  EXPECT_EQ(place_->count(), 1u);
  // Spawn point 0 is a spawn point too.
  Store32(b, life::kSpawnPads, kPad + 0x100);
  StoreF32(b, kPad + 0x100, 24.0f);
  // The served request cleared bit 0x20, so it has to be set again before a second placing can
  // happen.
  Store8(b, kBodyState + 20, 0x21);
  SetFakeValue(b, o + kSpawnIndexProperty, 0);
  Update(kClient);
  ASSERT_EQ(place_->count(), 2u);
  EXPECT_FLOAT_EQ(placed_x_, 24.0f);
}

}  // namespace
}  // namespace tb::test
