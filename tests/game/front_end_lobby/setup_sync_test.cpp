/*
 * Runs the set-up sync of a network lobby against bench memory, where set-up words are written,
 * the sync is called, and the words, player properties and lobby properties are read back. The
 * first fixture works with the bench's own console, so host behaviour is checked through the
 * properties it publishes. The second fixture adds another machine with its own memory, and a
 * value crosses between the two only when the properties are carried over. Steps inside a test
 * often build on the state left by the call before, so their order matters.
 */
#include <gtest/gtest.h>

#include "game/front_end_lobby/net_setup_bench.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

class SetupSyncTest : public NetSetupBench {};

TEST_F(SetupSyncTest, ANoticeBacksToTheMultiplayerMenuAndNothingElseRuns) {
  // In the first history screen 27 lies two places before the current 31, so going back 2 steps
  // reaches it and the target keeps the 99 written beforehand. The second history has no 27: the
  // sync goes back 1 step and names 27 as the target instead.
  struct Case {
    std::vector<uint32_t> history;
    uint32_t steps, target;
  };
  for (const Case& k : {Case{{7, 27, 15, 31}, 2, 99}, Case{{7, 15, 31}, 1, 27}}) {
    SCOPED_TRACE(k.history.size());
    me_->mode = 0;
    SetHistory(k.history, 31);
    WriteU32(kBackTarget, 99);
    WriteU8(fe::kNetNoticePending, 1);
    const size_t prepared = net_.prepared->count();
    Call(slots::SyncMatchSetup);
    EXPECT_EQ(ReadU32(kBackSteps), k.steps);
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 27u);
    EXPECT_EQ(ReadU32(kBackTarget), k.target);
    EXPECT_EQ(ReadU8(fe::kNetNoticePending), 0u);
    EXPECT_EQ(net_.prepared->count(), prepared);
  }
  // Without a notice, and in modes other than 0 and 4, nothing happens.
  for (uint32_t mode : {0u, 2u}) {
    // The notice byte is 0 by now, as the cases above checked. The step word still holds 1 from
    // the last case, so it is cleared first to make a new write visible.
    me_->mode = mode;
    WriteU32(kBackSteps, 0);
    Call(slots::SyncMatchSetup);
    EXPECT_EQ(ReadU32(kBackSteps), 0u) << mode;
    EXPECT_EQ(net_.prepared->count(), 0u) << mode;
  }
}

TEST_F(SetupSyncTest, TheHostHandsOutCharactersWithoutClashes) {
  struct Case {
    const char* name;
    // The array index is the player's number. A request of 64 means the player asked for nothing.
    uint8_t assigned[2], requested[2];
    uint32_t expect[2];
  };
  const Case cases[] = {
      // Both ask for 3: the first gets it, the second keeps what it had.
      {"shared request", {0, 1}, {3, 3}, {3, 1}},
      // Both hold 2 and the second asked for it: the first moves to the
      // lowest free character.
      {"clash, second asked", {2, 2}, {64, 2}, {0, 2}},
      // Nobody asked: the second moves.
      {"clash, nobody asked", {2, 2}, {64, 64}, {2, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs a lobby without the players of the case before, whose characters would
    // otherwise count as taken. Clearing also drops the console me_ pointed to, so me_ has to be
    // set again before players are added.
    net_.consoles.clear();
    me_ = &net_.Add(base(), true);
    const uint32_t a = Player({.number = 0, .assigned = k.assigned[0], .requested = k.requested[0]});
    const uint32_t b = Player({.number = 1, .assigned = k.assigned[1], .requested = k.requested[1]});
    Call(slots::SyncMatchSetup);
    EXPECT_EQ(Byte(Prop(a, kAssignedCharacterIndex)), k.expect[0]);
    EXPECT_EQ(Byte(Prop(b, kAssignedCharacterIndex)), k.expect[1]);
  }
}

TEST_F(SetupSyncTest, AClashMovesToTheLowestCharacterNoPlayerHolds) {
  // Players 1 and 2 hold 3 and nobody asked; player 0 holds none (127) and
  // the fourth place is empty: neither takes a character from the free ones.
  net_.consoles.clear();
  me_ = &net_.Add(base(), true);
  const uint32_t a = Player({.number = 0, .assigned = 127, .requested = 64});
  const uint32_t b = Player({.number = 1, .assigned = 3, .requested = 64});
  const uint32_t c = Player({.number = 2, .assigned = 3, .requested = 64});
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(Byte(Prop(a, kAssignedCharacterIndex)), 127u);
  EXPECT_EQ(Byte(Prop(b, kAssignedCharacterIndex)), 3u);
  // Character 0 is free only because neither the 127 nor the empty fourth place counts as holding
  // it. If either did, this player would get 1.
  EXPECT_EQ(Byte(Prop(c, kAssignedCharacterIndex)), 0u);
}

TEST_F(SetupSyncTest, TheHostNumbersThePlayersAndPublishesTheSetup) {
  // The old numbers 3 and 2 run against the expected 0 and 1, so renumbering in order of the old
  // numbers would fail here.
  const uint32_t a = Player({.number = 3, .local = true});
  const uint32_t b = Player({.number = 2});
  WriteU32(kSetupPlayerCount, 3);
  WriteU32(fe::kMultiplayerStage, 6);
  WriteU32(kGameTypeIndex, 5);
  WriteU32(kSetupRowIndex, 4);
  WriteU8(kSetupFlagsByte, 0x11);
  WriteU8(fe::kPlayerTeams + 0, 1);
  WriteU8(fe::kPlayerTeams + 3, 1);
  WriteU8(kSessionJoinedFlag, 1);
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(Byte(Prop(a, kPlayerNumberIndex)), 0u);
  EXPECT_EQ(Byte(Prop(b, kPlayerNumberIndex)), 1u);
  EXPECT_EQ(Lobby(kPlayerCountProperty), 3u);
  EXPECT_EQ(Lobby(kStageProperty), 6u);
  EXPECT_EQ(Lobby(kGameTypeProperty), 5u);
  EXPECT_EQ(Lobby(kMatchLimitProperty), 4u);
  EXPECT_EQ(Lobby(kSetupFlagsProperty), 0x11u);
  // Each player's team byte becomes one bit, at the player's number: players 0 and 3 give 1 + 8 =
  // 9.
  EXPECT_EQ(Lobby(kTeamMaskProperty), 9u);
  EXPECT_EQ(Lobby(kSessionFlagsProperty), 1u);
  // The count of players present, which is separate from the 3 that was set up and published
  // above.
  EXPECT_EQ(ReadU32(fe::kMatchPlayerCount), 2u);
  EXPECT_EQ(net_.prepared->count(), 1u);
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(net_.prepared->count(), 1u) << "prepared once the session says so";
}

TEST_F(SetupSyncTest, AStageChangeReachesTheSessionOptionsOnlyOnline) {
  Player({.number = 0, .local = true});
  // The two doubles and the user index below return distinct values, so each argument of the
  // recorded option call can be traced to its source.
  Double(slots::FindOnlinePlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x42000000; });
  DoubleReturning(slots::NetTitleWordGet, 0x1234);
  WriteU32(0x42000000 + offsetof(PlayerSlot, user_index), 2);
  WriteU32(fe::kMultiplayerStage, 5);
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(Lobby(kStageProperty), 5u);
  EXPECT_EQ(option_a_->count(), 0u) << "a local-network game";
  me_->multiplayer = 2;
  // The stage has to change along with the mode: 5 is already published, and a stage equal to the
  // published one sends nothing.
  WriteU32(fe::kMultiplayerStage, 7);
  Call(slots::SyncMatchSetup);
  ASSERT_EQ(option_a_->count(), 1u);
  EXPECT_EQ(option_a_->last().r[0], 0x1234u);
  EXPECT_EQ(option_a_->last().r[1], 2u);
  EXPECT_EQ(option_a_->last().r[2], 7u);
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(option_a_->count(), 1u) << "an unchanged stage is not sent again";
}

TEST_F(SetupSyncTest, PlayersExchangeRequestsAndValues) {
  const uint32_t mine = Player({.number = 0, .local = true, .setup_value = 5});
  Player({.number = 1, .requested = 9, .setup_value = 2});
  Player({.number = 7, .requested = 11, .setup_value = 1});
  WriteU32(kRequestedCharacter, 4);
  WriteU32(kPlayerSetupValue, 3);
  Call(slots::SyncMatchSetup);
  // A local player without a slot keeps its request, and publishes it.
  EXPECT_EQ(Byte(Prop(mine, kRequestedCharacterIndex)), 4u);
  EXPECT_EQ(Byte(Prop(mine, kSetupValueIndex)), 3u);
  EXPECT_EQ(ReadU32(kRequestedCharacter + 4), 9u);
  EXPECT_EQ(ReadU32(kPlayerSetupValue + 4), 2u);
  for (uint32_t w : {kRequestedCharacter, kPlayerSetupValue, kPlayerCharacter})
    EXPECT_NE(ReadU32(w + 16), 11u) << "a player number past 3 writes no word";
  // The slot's character becomes the request; 255 (choosing) keeps it.
  WriteU8(0x42000000 + 880, 6);
  Double(slots::PlayerSlotByPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x42000000; });
  // Reads from the address it is handed, so it yields the written 6 only when the sync passes on
  // the slot that the double above returned.
  Double(slots::PlayerSlotByte880, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + 880); });
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(Byte(Prop(mine, kRequestedCharacterIndex)), 6u);
  WriteU8(0x42000000 + 880, 255);
  Call(slots::SyncMatchSetup);
  EXPECT_EQ(ReadU32(kRequestedCharacter), 6u);
}

// Two consoles: the host's set-up and the client's ready state travel
// through the properties.
class SetupSyncLinkTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    ASSERT_TRUE(client_.ok());
    them_ = &net_.Add(client_.base(), false);
    // Rows are 24 bytes apart and hold their stage number at byte 8. Row r gets 100 + r, so a
    // start on stage 6 must show 106.
    for (uint32_t r = 0; r <= 14; ++r) Store32(client_.base(), fe::kMultiplayerStageTable + 24 * r + 8, 100 + r);
    hosts_ = Player({.number = 0, .local = true});
    clients_ = net_.AddPlayer(*them_, {.number = 1, .local = true});
    net_.SetHostObject(hosts_);
  }
  // Reads the client's memory; the bench's own ReadU32 reads the host's.
  uint32_t ClientU32(uint32_t a) const { return Load32(client_.base(), a); }
  PeerMachine client_;
  // Points into net_, which holds the console.
  LobbyNetwork::Console* them_ = nullptr;
  uint32_t hosts_ = 0, clients_ = 0;
};

TEST_F(SetupSyncLinkTest, TheClientTakesTheHostsSetupAndPublishesItsReadyFlag) {
  WriteU32(fe::kMultiplayerStage, 6);
  WriteU32(kGameTypeIndex, 2);
  WriteU32(kSetupRowIndex, 5);
  WriteU32(kSetupPlayerCount, 2);
  WriteU8(fe::kPlayerTeams + 0, 1);
  WriteU8(fe::kPlayerTeams + 3, 1);
  // A team flag the host does not have. It must be gone after the sync, which shows that the
  // host's mask replaces the client's bytes and is not merged into them.
  Store8(client_.base(), fe::kPlayerTeams + 1, 1);
  Call(slots::SyncMatchSetup);
  net_.Carry();
  ready_ = false;
  EXPECT_FALSE(client_.Call(slots::SyncMatchSetup).stopped);
  EXPECT_EQ(ClientU32(fe::kMultiplayerStage), 6u);
  EXPECT_EQ(ClientU32(kGameTypeIndex), 2u);
  EXPECT_EQ(ClientU32(kSetupRowIndex), 5u);
  EXPECT_EQ(ClientU32(kSetupPlayerCount), 2u);
  const uint8_t teams[4] = {1, 0, 0, 1};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Load8(client_.base(), fe::kPlayerTeams + i), teams[i]) << i;
  EXPECT_EQ(LobbyNetwork::Byte(client_.base(), Prop(clients_, kStartFlagIndex)), 0u);
  ready_ = true;
  client_.Call(slots::SyncMatchSetup);
  EXPECT_EQ(LobbyNetwork::Byte(client_.base(), Prop(clients_, kStartFlagIndex)), 1u);
  EXPECT_EQ(LobbyNetwork::Byte(client_.base(), Prop(hosts_, kStartFlagIndex)), 0u) << "only its own players";
  // The client's flag reaches the host's copy of the properties only with this second carry.
  net_.Carry();
  EXPECT_EQ(Byte(Prop(clients_, kStartFlagIndex)), 1u);
}

TEST_F(SetupSyncLinkTest, TheMatchStartGivesEveryMachineTheFinalSetup) {
  WriteU32(fe::kMultiplayerStage, 6);
  WriteU32(kGameTypeIndex, 2);
  WriteU32(kSetupRowIndex, 5);
  Call(slots::SyncMatchSetup);
  net_.Carry();
  // These differ from the host's 2 and 5, so a value taken over would show. The client has not
  // synced either, so the stage 6 below can come only from the start call itself.
  Store32(client_.base(), kGameTypeIndex, 4);
  Store32(client_.base(), kSetupRowIndex, 1);
  Store32(client_.base(), kJumpScreen, static_cast<uint32_t>(-1));
  Store32(client_.base(), kRequestedScreen, static_cast<uint32_t>(-1));
  client_.Call(slots::BeginNetworkMatch);
  EXPECT_EQ(ClientU32(fe::kMultiplayerStage), 6u);
  EXPECT_EQ(ClientU32(kGameTypeIndex), 4u) << "the game type is not taken here";
  EXPECT_EQ(ClientU32(kSetupRowIndex), 1u) << "nor the match limit";
  EXPECT_EQ(ClientU32(mp::kStartStageNumber), 106u);
  EXPECT_EQ(ClientU32(kJumpScreen), 12u);
  EXPECT_EQ(ClientU32(fe::kGameStartFlag), 1u);

  // The host changes its stage without publishing it, so the session still says 6. Reading 3
  // afterwards proves that the host did not take the session's value back.
  WriteU32(fe::kMultiplayerStage, 3);
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  WriteU32(fe::kGameStartFlag, 0);
  Call(slots::BeginNetworkMatch);
  EXPECT_EQ(ReadU32(fe::kMultiplayerStage), 3u) << "the host keeps its set-up";
  EXPECT_EQ(ReadU32(mp::kStartStageNumber), 103u);
  EXPECT_EQ(ReadU32(kJumpScreen), 12u);
  // The jump word still holds 12 from the call above. With only the start flag cleared, a flag
  // that stays 0 shows that the second call did nothing.
  WriteU32(fe::kGameStartFlag, 0);
  Call(slots::BeginNetworkMatch);
  EXPECT_EQ(ReadU32(fe::kGameStartFlag), 0u) << "already on its way to screen 12";
}

// The return to the lobby after a match: a client takes the host's set-up
// again, screens and the match limit untouched; the host keeps its own.
TEST_F(SetupSyncLinkTest, TheReturnToTheLobbyTakesTheHostsSetupOnClientsOnly) {
  WriteU32(fe::kMultiplayerStage, 6);
  WriteU32(kSetupPlayerCount, 3);
  WriteU8(kSetupFlagsByte, 0x14);
  WriteU8(fe::kPlayerTeams + 2, 1);
  Call(slots::SyncMatchSetup);
  net_.Carry();
  Store32(client_.base(), kSetupRowIndex, 1);
  Store32(client_.base(), kJumpScreen, static_cast<uint32_t>(-1));
  // The client never ran the sync in this test, so what it holds afterwards was taken from the
  // carried properties by this call.
  EXPECT_FALSE(client_.Call(slots::ResetMatchSetup).stopped);
  EXPECT_EQ(ClientU32(fe::kMultiplayerStage), 6u);
  EXPECT_EQ(ClientU32(kSetupPlayerCount), 3u);
  EXPECT_EQ(Load8(client_.base(), kSetupFlagsByte), 0x14u);
  EXPECT_EQ(Load8(client_.base(), fe::kPlayerTeams + 2), 1u);
  EXPECT_EQ(ClientU32(kSetupRowIndex), 1u) << "the match limit is not taken";
  EXPECT_EQ(ClientU32(kJumpScreen), static_cast<uint32_t>(-1)) << "no screen change";

  // Again unpublished: the session holds 6, which the host would show if it took the set-up as a
  // client does.
  WriteU32(fe::kMultiplayerStage, 2);
  Call(slots::ResetMatchSetup);
  EXPECT_EQ(ReadU32(fe::kMultiplayerStage), 2u) << "the host keeps its set-up";
}

}  // namespace
}  // namespace tb::test
