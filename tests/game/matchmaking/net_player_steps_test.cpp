// The network players' frame step (placement at a spawn slot, the front
// end's join press) and the sign-in and join check of a local user.
#include "consolelib/user_services.h"
#include "core_view/view.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"
#include "players/pad_layer.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_player_bench.h"
#include "net_replication/net_replication.h"
#include "net_session/hosting.h"
#include "net_transport/system_link.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "players/player_record.h"
#include "players/pad_rumble.h"
#include "player_control/player_view.h"
#include "player_control/spawn_points.h"
#include "game_items/hand_block.h"
#include "game_items/hands.h"
#include "player_support/player_support.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_steps.h"
#include "matchmaking/player_mirror.h"
#include "matchmaking/signin_join.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/network_placement.h"

namespace tb::test {
namespace {

using namespace netplayer;

// Guest addresses the doubles hand out or the fixtures fill. kSlots is the base of the fake player
// slots, one for each user 0x1000 apart, so user 2's slot is at 0x5E422000.
constexpr uint32_t kPad = 0x5E400000, kRoom = 0x5E400100, kLobby = 0x5E410000, kSlots = 0x5E420000;

// Bench for the frame step, the respawn and the remote mirror. The engine calls around them are
// doubled, and four of the doubles are kept as recorders so a test can count calls and look at
// their arguments in order.
class NetPlayerStepsTest : public NetPlayerBench {
 protected:
  void SetUp() override {
    NetPlayerBench::SetUp();
    stats_ = &Double(slots::CopyNetPlayerStats);
    // The lambda reads replication_ when the step calls it, not when SetUp runs, so a test can
    // switch replication off and on between frames by assigning the member.
    Double(slots::PlayerObjectStep, [this](PPCContext& c, uint8_t*) { c.r3.u64 = replication_; });
    // Only slots 0 and 1 have a pad. The signed compare matters, since slot -1 must answer 0 just
    // as a slot past the end such as 5 does.
    Double(slots::GetSpawnPad, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.s32 >= 0 && c.r3.s32 < 2 ? kPad : 0; });
    placed_ = &Double(slots::NetworkPlayerRoutine);
    sent_ = &Double(slots::NetEventSendC);
    selected_ = &Double(slots::SelectCurrentPlayer);
    // The current player is 2, an index the tests here do not give to a driven player. A last
    // selection of 2 therefore shows that the code under test put the old player back.
    DoubleReturning(slots::GetCurrentPlayerIndex, 2);
    DoubleReturning(slots::LobbyManagerGet, kLobby);
    DoubleReturning(slots::NetSessionActiveGet, 1);
    // The pad's word at +40 leads to the room. The room's halfword 0x0123 and its byte 7 are
    // distinct, so the placement test can tell which of them arrived in which argument.
    WriteU32(kPad + 40, kRoom);
    WriteU16(kRoom, 0x0123);
    WriteU8(kRoom + 2, 7);
  }
  CallRecorder* stats_ = nullptr;
  CallRecorder* placed_ = nullptr;
  CallRecorder* sent_ = nullptr;
  CallRecorder* selected_ = nullptr;
  uint32_t replication_ = 1;
};

// Three frames each lack one condition, then one frame has them all. The pending byte is what
// carries the request from frame to frame, so a frame that cannot place the player must leave it
// set.
TEST_F(NetPlayerStepsTest, ALocalPlayerIsPlacedOnlyWithASlotASpawnPointAndReplicationRunning) {
  const uint32_t p = Local(0);
  WriteU32(p + kPlayerIndex, 1);
  WriteU8(p + kSpawnPending, 1);
  const uint32_t slot = Prop(p, kPropSpawnSlot);
  struct Case {
    int32_t slot;
    // Slot -1 is no slot at all, slot 1 has a pad but replication is off, and slot 5 is a number
    // without a pad.
    uint32_t replication;
  } waits[] = {{-1, 1}, {1, 0}, {5, 1}};
  for (const auto& w : waits) {
    // The setter takes the value as a byte in a 32-bit argument, so -1 has to go in as 0xFF.
    Call(slots::PropertySetInt8, {slot, static_cast<uint32_t>(w.slot) & 0xFF});
    replication_ = w.replication;
    Call(slots::NetPlayerInputUpdate);
    EXPECT_EQ(placed_->count(), 0u) << w.slot;
    EXPECT_EQ(ReadU8(p + kSpawnPending), 1) << "left for a later frame";
  }
  // The statistics copy ran in each of the three waiting frames, so it does not depend on the
  // placement going through.
  EXPECT_EQ(stats_->count(), 3u);
  Call(slots::PropertySetInt8, {slot, 1});
  replication_ = 1;
  Call(slots::NetPlayerInputUpdate);
  ASSERT_EQ(placed_->count(), 1u);
  EXPECT_EQ(placed_->last().r[0], kPad);
  EXPECT_EQ(placed_->last().r[3], 7u);
  EXPECT_EQ(placed_->last().r[4], 0x0123u);
  ASSERT_EQ(sent_->count(), 1u);
  EXPECT_EQ(sent_->last().r[0], p);
  EXPECT_EQ(ReadU8(p + kSpawnPending), 0);
  // The placement works on the current player, so the step selects the driven player 1 first and
  // then goes back to 2. Without the second selection the rest of the frame would run on the wrong
  // player.
  ASSERT_EQ(selected_->count(), 2u);
  EXPECT_EQ(selected_->calls[0].r[0], 1u);
  EXPECT_EQ(selected_->calls[1].r[0], 2u) << "the current player put back";
  // The pending byte was cleared by the placement, so this frame has every other condition met and
  // still places nobody.
  Call(slots::NetPlayerInputUpdate);
  EXPECT_EQ(placed_->count(), 1u) << "placed once";
}

// Pads 0 and 2 report a press. User 0 is ruled out by the player it already has, so user 2 is the
// one request left, and it is made only while the network mode is not 0.
TEST_F(NetPlayerStepsTest, TheFrontEndTurnsAJoinPressIntoARequest) {
  FrontEnd(true);
  Local(0);
  DoubleReturning(slots::IsPadConnected, 1);
  // The double answers with the very button mask it was asked about, so the test holds whichever
  // button the step looks for.
  Double(slots::PadButtonPressed, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 || c.r3.u32 == 2 ? c.r4.u32 : 0; });
  auto& check = DoubleReturning(slots::SigninAndJoinCheck, 0x5E500000);
  DoubleReturning(slots::NetModeGet, 0);
  Call(slots::NetPlayerInputUpdate);
  EXPECT_EQ(check.count(), 0u) << "network mode 0: no request";
  Double(slots::NetModeGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
  Call(slots::NetPlayerInputUpdate);
  ASSERT_EQ(check.count(), 1u) << "user 0 has a player already; user 1 pressed nothing";
  EXPECT_EQ(check.last().r[0], 2u);
  // The request also marks user 2 as joined. User 0 keeps 0 because its player was made directly
  // by the bench and did not go through this path.
  EXPECT_EQ(Call(slots::NetUserFlagGet, {2}).u32(), 1u);
  EXPECT_EQ(Call(slots::NetUserFlagGet, {0}).u32(), 0u);
  EXPECT_EQ(stats_->count(), 0u);
}

// The frame's statistics copy with its real body: the remote player's
// counters 12..17, as they arrived, reach the statistics record of the
// player it drives.
TEST_F(NetPlayerBench, TheFrameCopiesARemotePlayersCountersIntoItsStatistics) {
  // The player's plain index word, here 2, picks the statistics record. The object index 8 it was
  // registered under plays no part in that choice.
  const uint32_t r = RemotePlayer(remote_, 8);
  WriteU32(r + kPlayerIndex, 2);
  // Writes the value bytes directly, past the setters, because a remote player's values come in
  // from the network and are not set on this console.
  const auto arrived = [&](uint32_t k, uint32_t v) { WriteU32(Prop(r, k) + kPropertyValueAt + kValueBytesAt, v); };
  for (uint32_t k = 12; k <= 16; ++k) arrived(k, 100 * k);
  arrived(17, static_cast<uint32_t>(-3));
  Call(slots::NetPlayerInputUpdate);
  // Counter k lands at 28 + 4 * (k - 12) in the record, so counter 12 is at +28, 16 at +44 and 17
  // at +48. Counter 17 is given -3 to show that a negative value comes through whole.
  const uint32_t stats = kPlayerStatsRecords + kPlayerStatsRecordSize * 2;
  for (uint32_t k = 12; k <= 16; ++k) EXPECT_EQ(ReadU32(stats + 28 + 4 * (k - 12)), 100 * k) << k;
  EXPECT_EQ(static_cast<int32_t>(ReadU32(stats + 48)), -3);
  EXPECT_EQ(ReadU32(kPlayerStatsRecords + 28), 0u) << "player 0's record is not touched";
  FrontEnd(true);
  // Counter 12 now differs from what was copied. If the front end still ran the copy, the record
  // would read 5 and no longer 1200.
  arrived(12, 5);
  Call(slots::NetPlayerInputUpdate);
  EXPECT_EQ(ReadU32(stats + 28), 1200u) << "not in the front end";
}

// Bench for the sign-in and join check. Its members start in a state that admits a user, so a test
// gets a refusal by changing just the condition it is about.
class SigninJoinTest : public NetPlayerBench {
 protected:
  void SetUp() override {
    NetPlayerBench::SetUp();
    Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlots + 0x1000 * c.r3.u32; });
    Double(slots::PlayerSlotKeepsProfile, [this](PPCContext& c, uint8_t*) { c.r3.u64 = profile_; });
    Double(slots::PlayerSlotByteAt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = byte0_; });
    Double(slots::IsPlayerSlotOnline, [this](PPCContext& c, uint8_t*) { c.r3.u64 = online_; });
    DoubleReturning(slots::PlayerSlotField1276, kSlots + 1276);
    Double(slots::NarrowNameCopy, [](PPCContext& c, uint8_t* b) { rex::WriteBytes(b, c.r4.u32, "Nia", 4); });
    DoubleReturning(slots::PlayerSlotUserId, 0x0009000000000777ull);
    panel_ = &Double(slots::__imp__XamShowSigninUI);
    Double(slots::NetMultiplayerFlagGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = kind_; });
    Double(slots::NetPendingTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = pending_; });
    Double(slots::NetSessionActiveGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = session_; });
    // The host's route answers with a fixed address, so a caller can tell from the result alone
    // whether the host was asked or a player was made here.
    accepted_ = &DoubleReturning(slots::PeerJoinAccept, 0x5E500000);
    WriteU32(kLobbyManagerInstance, kLobby);
    // The lobby manager holds byte properties at +988 and +1044, each with its value at +12. They
    // need their class word, since a property's value is read through its class.
    for (uint32_t at : {1044u, 988u}) WriteU32(kLobby + at, kBytePropertyClass);
    WriteU8(kLobby + 1044 + 12, 1);
  }
  uint32_t Check(uint32_t user, uint32_t direct = 0) { return Call(slots::SigninAndJoinCheck, {user, direct}).u32(); }

  CallRecorder* panel_ = nullptr;
  CallRecorder* accepted_ = nullptr;
  // The flags are one flat array with kNetEventFlagCount entries for each user. The reference lets
  // a test both set and read one reason of one user.
  uint8_t& Reason(uint32_t user, uint32_t reason) { return NetState(base()).user_event_flags[user * kNetEventFlagCount + reason]; }
  uint32_t profile_ = 1, byte0_ = 1, online_ = 1, kind_ = 1, pending_ = 0, session_ = 0;
};

TEST_F(SigninJoinTest, ARefusalMakesNoPlayer) {
  struct Case {
    const char* why;
    std::function<void()> set;
  } cases[] = {
      {"not a network game", [&] { network_game_ = false; }},
      {"joining closed", [&] { WriteU8(kMatchStartedByte, 1), WriteU8(kLobby + 1044 + 12, 0); }},
      {"an operation pending", [&] { pending_ = 1; }},
      {"online and the match closed", [&] { kind_ = 2, WriteU8(kLobby + 988 + 12, 1); }},
      {"online without the slot's first byte", [&] { kind_ = 2, byte0_ = 0; }},
      {"online with a slot offline", [&] { kind_ = 2, online_ = 0; }},
  };
  // Every condition goes back to its admitting value before a case sets its own, so a refusal
  // cannot be left over from the case before. The joining case needs two writes, as the joining
  // byte is cleared together with the match being marked as started.
  for (const auto& c : cases) {
    network_game_ = true;
    WriteU8(kMatchStartedByte, 0);
    WriteU8(kLobby + 1044 + 12, 1);
    WriteU8(kLobby + 988 + 12, 0);
    pending_ = 0, kind_ = 1, byte0_ = 1, online_ = 1;
    c.set();
    EXPECT_EQ(Check(0), 0u) << c.why;
    // Counting the players catches a check that returns 0 but leaves a player behind in the pool.
    EXPECT_EQ(Call(slots::NetPlayersCountGet).u32(), 0u) << c.why;
  }
  EXPECT_EQ(panel_->count(), 0u);
}

TEST_F(SigninJoinTest, ASlotWithoutAProfileGetsTheSigninPanel) {
  profile_ = 0;
  // The panel's flags follow the network kind, 1 for kind 1 and 2 for kind 2, while the pane count
  // stays 4. The check itself still answers 0, so the user has to ask again after signing in.
  for (auto [kind, flags] : {std::pair<uint32_t, uint32_t>{1, 1}, {2, 2}}) {
    kind_ = kind;
    EXPECT_EQ(Check(1), 0u);
    EXPECT_EQ(panel_->last().r[0], 4u);
    EXPECT_EQ(panel_->last().r[1], flags) << kind;
  }
  EXPECT_EQ(Call(slots::NetPlayersCountGet).u32(), 0u);
}

TEST_F(SigninJoinTest, TheJoinNumbersDirectlyOrGoesThroughTheHost) {
  // No session runs yet, so the check makes and numbers the player on this console, and the name
  // and user id come from the user's slot.
  const uint32_t p = Check(1);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ReadString(p + kName), "Nia");
  EXPECT_EQ(rex::Load64(base(), p + kUserId), 0x0009000000000777ull);
  EXPECT_EQ(ReadU32(p + kUserWord), 1u);
  EXPECT_EQ(Number(p), 0);
  EXPECT_EQ(Call(slots::NetUserFlagGet, {1}).u32(), 1u);
  session_ = 1;
  EXPECT_EQ(Check(2), 0x5E500000u) << "a session runs: the host admits the user";
  EXPECT_EQ(accepted_->count(), 1u);
  EXPECT_EQ(accepted_->last().r[0], 2u);
  EXPECT_EQ(accepted_->last().r[1], 0x0009000000000777ull) << "the user id goes whole";
  EXPECT_EQ(accepted_->last().r[2], 1u) << "the slot is online";
  // The direct argument goes round the host even though a session runs. The number is 1 because
  // user 1 holds 0, and user 2's request went to the host without making a player here.
  EXPECT_EQ(Number(Check(3, 1)), 1) << "direct: numbered here";
  EXPECT_EQ(accepted_->count(), 1u);
}

// Calls the join itself, below the sign-in check, to show what a refusal does to the user's reason
// flags and how a user number past the four is handled.
TEST_F(SigninJoinTest, OnlineWithoutTheSlotsFirstByteClearsItsNumbersAndAUserPastThreeSetsNoByte) {
  kind_ = 2;
  byte0_ = 0;
  // The neighbours of the flag under test are set too, reason 9 of the same user and reason 10 of
  // another, so that a clear reaching too far would show.
  Reason(1, 9) = Reason(1, 10) = Reason(0, 10) = 1;
  EXPECT_EQ(Call(slots::NetLocalPlayerJoin, {1, 0x0009000000000777ull, 1, 0, 0}).u32(), 0u);
  EXPECT_EQ(Reason(1, 10), 0) << "the user's reason 10 is cleared";
  EXPECT_EQ(Reason(1, 9), 1);
  EXPECT_EQ(Reason(0, 10), 1) << "another user's is not";
  // A user without a player slot is refused online in the same way.
  byte0_ = 1;
  Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Reason(2, 10) = 1;
  EXPECT_EQ(Call(slots::NetLocalPlayerJoin, {2, 0x0009000000000779ull, 1, 0, 0}).u32(), 0u);
  EXPECT_EQ(Reason(2, 10), 0);
  Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlots + 0x1000 * c.r3.u32; });
  kind_ = 1;
  // The serial is zeroed first because a joined byte written for user 5, past the four there are,
  // would show up in it. The join itself still succeeds.
  WriteU32(kNetIdSerial, 0);
  EXPECT_NE(Call(slots::NetLocalPlayerJoin, {5, 0x0009000000000778ull, 1, 0, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(kNetIdSerial), 0u) << "the byte after the four is not written";
}

TEST_F(NetPlayerStepsTest, ARespawnSelectsThePlayerTheRecordDrivesAndGivesItsSpawnSlotBack) {
  Peer(base(), kLobby).local = 1;  // this console owns the lobby, so it numbers the player
  const uint32_t p = Local(0);
  auto& reset = Double(slots::NetRecordRespawnDefaults);
  std::vector<uint32_t> respawned;
  // Notes which player was current at the moment of the respawn. The respawn acts on the current
  // player, so the selection has to come before it.
  Double(slots::PlayerRespawn, [&](PPCContext&, uint8_t*) { respawned.push_back(selected_->last().r[0]); });
  auto& freed = Double(slots::SpawnPointRelease);
  // The replicated index is 3 while the plain word is 1 or 7. Case 1 uses the plain 1, case 2 is
  // on the front end and uses 3, and case 3 has a plain 7, which names no player.
  Call(slots::PropertySetUInt8, {Prop(p, kPropPlayerIndex), 3});
  struct Case {
    bool front_end;
    uint32_t plain;
    std::vector<uint32_t> respawned;
  } cases[] = {{false, 1, {1}}, {true, 1, {3}}, {false, 7, {}}};
  for (const auto& c : cases) {
    FrontEnd(c.front_end);
    WriteU32(p + kPlayerIndex, c.plain);
    WriteU32(p + kRespawnWord, 9);
    respawned.clear();
    selected_->calls.clear();
    const size_t before = freed.count();
    Call(slots::NetPlayerRespawn, {p});
    EXPECT_EQ(respawned, c.respawned) << c.front_end << " " << c.plain;
    if (!c.respawned.empty()) {
      ASSERT_EQ(selected_->count(), 2u);
      EXPECT_EQ(selected_->calls[1].r[0], 2u) << "the current player put back";
    } else {
      EXPECT_EQ(selected_->count(), 0u) << "an index past the four selects nobody";
    }
    EXPECT_EQ(ReadU32(p + kRespawnWord), 0u);
    EXPECT_EQ(reset.last().r[0], p);
    // The spawn slot is given back in all three cases, also when the index names nobody and no
    // respawn took place.
    ASSERT_EQ(freed.count(), before + 1);
    EXPECT_EQ(freed.last().r[0], kSpawnSlotTable);
    EXPECT_EQ(freed.last().r[1], p);
  }
}

TEST_F(NetPlayerStepsTest, ARespawnOnTheHostGivesBackTheSlotsItsObjectIdHolds) {
  const uint32_t p = Local(0);
  Call(slots::NetPlayerRegister, {p, 17});
  Double(slots::PlayerRespawn);
  DoubleReturning(slots::NetTimeCachedGet, 4321);
  auto& table = View<SpawnSlotTable>(base(), kSpawnSlotTable);
  for (bool host : {false, true}) {
    // Slots 3 and 7 belong to this player's object index 17, slot 5 to index 18, and -1 marks a
    // free slot. Two owned slots show that the release goes through the whole table and does not
    // stop at the first match.
    for (uint32_t i = 0; i < kSpawnSlots; ++i) table.owners[i] = i == 3 || i == 7 ? 17 : i == 5 ? 18 : -1;
    for (auto& t : table.release_times) t = 0;
    // The property names slot 4, which the table does not give to this player, so the slots freed
    // below can only have been found by the object index.
    Call(slots::PropertySetInt8, {Prop(p, kPropSpawnSlot), 4});
    DoubleReturning(slots::NetSessionActiveGet, host ? 1 : 0);
    NetRecordAt(base(), p).remote_respawn_mark = 1;
    NetRecordAt(base(), p).respawn_flag = 1;
    Call(slots::NetPlayerRespawn, {p});
    EXPECT_EQ(NetRecordAt(base(), p).remote_respawn_mark, 0);
    EXPECT_EQ(NetRecordAt(base(), p).respawn_flag, 0) << "a local record takes the respawn defaults";
    // Only the host changes the table. There the owner becomes -1, the release time is stamped
    // with 4321 and the spawn slot property returns to -1. Elsewhere the table and the property
    // stay as they were.
    EXPECT_EQ(table.owners[3].get(), host ? -1 : 17) << host;
    EXPECT_EQ(table.owners[7].get(), host ? -1 : 17) << host;
    EXPECT_EQ(table.release_times[7].get(), host ? 4321u : 0u) << host;
    EXPECT_EQ(table.owners[5].get(), 18) << "another player's slot stays";
    EXPECT_EQ(table.release_times[5].get(), 0u);
    EXPECT_EQ(Value(p, kPropSpawnSlot), host ? -1 : 4) << host;
  }
}

TEST_F(NetPlayerStepsTest, ARemotePlayersStanceAndHandsReachThePlayerThroughTheRealHelpers) {
  constexpr uint32_t kRecord = 0x5E500000;
  const uint32_t r = RemotePlayer(remote_, 8);
  WriteU32(kPlayerRecords + 4, kRecord);
  // The real helpers work on the current player's record, so the current player word must lead to
  // the same record as entry 1 of the table.
  WriteU32(kCurrentPlayerWord, kRecord);
  WriteU32(kRecord + 428, 0x5E508000);  // a body
  WriteU32(r + kPlayerIndex, 1);
  auto& started = Double(slots::HandStartAction);
  auto put = [&](uint32_t k, uint8_t v) { WriteU8(Prop(r, k) + kPropertyValueAt + kValueBytesAt, v); };
  auto& hand1 = hands::Hand(base(), kRecord, 1);
  // Hand 1 holds 4 but is already putting it away for 7, and hand 0 holds the 2 that will be
  // published. Neither hand needs a new action, although hand 1's item still differs.
  hand1.item = 4;
  hand1.target_item = 7;
  hand1.state = hands::kPutAway;
  hands::Hand(base(), kRecord, 0).item = 2;
  put(kPropHand1Item, 7);
  put(kPropHand0Item, 2);
  auto& p = View<PlayerRecord>(base(), kRecord);
  p.stance = 2;
  struct Case {
    uint8_t crouched;
    int32_t stance;
  } cases[] = {{1, 0}, {1, 0}, {0, 2}, {0, 2}};
  // Each value comes twice in a row. A crouched byte of 1 gives stance 0 and a byte of 0 gives
  // stance 2, and a repeat must leave the stance alone and not toggle it.
  for (const Case& c : cases) {
    put(kPropLocalPublish, c.crouched);
    Call(slots::NetPlayerRemoteMirror, {r});
    EXPECT_EQ(p.stance.get(), c.stance) << int(c.crouched);
  }
  EXPECT_EQ(started.count(), 0u) << "hand 1 is already putting its item away for 7";
  // Once the hand is idle, no switch is under way any more, so the difference between the held 4
  // and the published 7 starts one.
  hand1.state = hands::kIdle;
  Call(slots::NetPlayerRemoteMirror, {r});
  ASSERT_EQ(started.count(), 1u);
  EXPECT_EQ(started.last().r[0], 1u);
  EXPECT_EQ(started.last().r[1], 7u);
}

TEST_F(NetPlayerStepsTest, TheMotionResetIsTheRecordsOwn) {
  const uint32_t p = Local(0), r = RemotePlayer(remote_, 9);
  auto& motion = Double(slots::NetRecordReset);
  for (uint32_t o : {p, r}) {
    // The record sits at the start of the player, so the reset gets the player's own address, for
    // a local player as well as a remote one.
    Call(slots::NetPlayerMotionReset, {o});
    EXPECT_EQ(motion.last().r[0], o);
  }
  EXPECT_EQ(motion.count(), 2u);
}

TEST_F(NetPlayerStepsTest, ARemotePlayersHandsFlagAndAmmunitionReachThePlayerItDrives) {
  constexpr uint32_t kRecord = 0x5E500000;
  const uint32_t p = Local(0), r = RemotePlayer(remote_, 8);
  WriteU32(kPlayerRecords + 4, kRecord);
  WriteU32(kRecord + 428, 0x5E508000);  // a body
  // Both players drive index 1, so mirroring the local one by mistake would reach the same record
  // and be noticed.
  for (uint32_t o : {p, r}) WriteU32(o + kPlayerIndex, 1);
  uint32_t coming_1 = 7;
  Double(slots::PlayerHandWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 3 : 4; });
  // Answers the item a hand is changing to. With 7 for hand 1 the switch is already under way, and
  // with 5 the published 7 has to be started.
  Double(slots::MatchmakingPlayerHelper, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 3 : coming_1; });
  auto& started = Double(slots::HandStartAction);
  auto& score = Double(slots::AddPlayerScoreValue);
  auto put = [&](uint32_t k, uint8_t v) { WriteU8(Prop(r, k) + kPropertyValueAt + kValueBytesAt, v); };
  put(kPropHand1Item, 7);
  put(kPropHand0Item, 3);
  put(kPropHand0State, 0);
  put(kPropLocalPublish, 1);
  Call(slots::NetPlayerRemoteMirror, {p});
  EXPECT_EQ(score.count(), 0u) << "a local player is its own";
  // Rounds in the pool and in the hand, so that the unload has something to take away from both.
  WriteU32(hands::AmmoPoolAddress(kRecord, 10), 40);
  WriteU32(kRecord + hands::kHandBlocks + 52, 6);
  Call(slots::NetPlayerRemoteMirror, {r});
  EXPECT_EQ(started.count(), 0u) << "hand 1 already switches to 7 and hand 0 holds 3";
  EXPECT_EQ(ReadU32(kRecord + hands::kHandBlocks + 52), 0u) << "item 3 idle without the flag: unloaded";
  EXPECT_EQ(ReadU32(hands::AmmoPoolAddress(kRecord, 10)), 0u);
  ASSERT_EQ(score.count(), 1u);
  // The score change follows the published flag, -2 when it is 1 and 2 when it is 0, once for each
  // mirror of the remote player.
  EXPECT_EQ(static_cast<int32_t>(score.last().r[0]), -2);
  ASSERT_GE(selected_->count(), 2u);
  EXPECT_EQ(selected_->calls[selected_->count() - 2].r[0], 1u);
  EXPECT_EQ(selected_->last().r[0], 2u) << "the current player put back";
  coming_1 = 5;
  // The state byte for hand 0 is now 1, so the same item 3 counts as loaded and its pool is filled
  // to 999 instead of emptied.
  put(kPropHand0State, 1);
  put(kPropLocalPublish, 0);
  Call(slots::NetPlayerRemoteMirror, {r});
  ASSERT_EQ(started.count(), 1u);
  EXPECT_EQ(started.last().r[0], 1u);
  EXPECT_EQ(started.last().r[1], 7u);
  EXPECT_EQ(ReadU32(hands::AmmoPoolAddress(kRecord, 10)), 999u);
  EXPECT_EQ(static_cast<int32_t>(score.last().r[0]), 2);
  // A copied index past the four reaches no record.
  WriteU32(r + kPlayerIndex, 9);
  Call(slots::NetPlayerRemoteMirror, {r});
  EXPECT_EQ(score.count(), 2u);
}

}  // namespace
}  // namespace tb::test
