// The multiplayer menu, host or join, the match start, the LAN join screen,
// the network status messages and the online search screens.
#include "consolelib/user_services.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_hooks.h"
#include "lobby_control/lobby_control.h"
#include "players/player_slots.h"
#include "net_transport/net_state.h"
#include "render_text/render_text.h"
#include "support/later_screens_bench.h"
#include "net_records/properties.h"
#include "net_session/leaving.h"

namespace {

using namespace tb;

class NetworkScreensTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    WriteF32(kLanJoinListTop, 100.0f);
    WriteF32(kLanRowBottom, 20.0f);
    WriteU32(kMultiplayerMenuTop, 0);
    WriteU32(kSearchResultTop, 0);
    Record(slots::__imp__XamShowSigninUI);
    InstallAll();
  }
  void Press(float x, float y, uint32_t buttons = kSelectButtons) {
    Cursor(x, y);
    Pad(0).pressed = buttons;
  }
  int32_t S(uint32_t address) const { return static_cast<int32_t>(ReadU32(address)); }
};

TEST_F(NetworkScreensTest, MultiplayerMenuBandsAndEdges) {
  struct Case {
    float x, y;
    int32_t highlight;
    uint32_t back;
  };
  // x on the back edge is outside it; 115 opens the second band, 135 none.
  for (const Case& c : {Case{300, 295, 0, 0}, Case{301, 295, -1, 1}, Case{100, 114.9f, 1, 0}, Case{100, 115, 2, 0},
                        Case{100, 135, 0, 0}}) {
    Cursor(c.x, c.y);
    Call(slots::MultiplayerMenuUpdate);
    EXPECT_EQ(S(kMultiplayerMenuHighlight), c.highlight) << c.x << "," << c.y;
    EXPECT_EQ(ReadU32(kBackHighlight), c.back) << c.x << "," << c.y;
  }
  Press(100, 120);
  Call(slots::MultiplayerMenuUpdate);
  EXPECT_EQ(ReadU32(kRequestedScreen), 28u);
  EXPECT_EQ(ReadU32(kNetworkMultiplayerChosen), 1u);
  ASSERT_EQ(Count("NetMultiplayerFlagSet"), 1u);
  EXPECT_EQ(Calls("NetMultiplayerFlagSet")[0].u(3), 1u);

  // A press below the second item changes nothing.
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  Press(100, 200);
  Call(slots::MultiplayerMenuUpdate);
  EXPECT_EQ(S(kRequestedScreen), -1);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  EXPECT_GE(Count("tb_fix_mp_menu_branch"), 1u);

  Press(100, 100, kBackButton);
  Call(slots::MultiplayerMenuUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
}

TEST_F(NetworkScreensTest, TheLanRoadFromTheMultiplayerMenuToTheLobby) {
  screens_[27] = {{}, Handler(slots::MultiplayerMenuUpdate), {}, {}};
  screens_[28] = {{}, Handler(slots::FrontEndScreen28Update), {}, {}};
  screens_[30] = {{}, Handler(slots::LanJoinUpdate), {}, {}};
  screens_[31] = {};
  WriteU32(kHostJoinMenuTop, 0);
  WriteU32(kLanJoinState, 0);
  FoundGames(1);
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  WriteU32(kRequestedScreen, 27);
  DispatchFrame();
  Press(100, 120);  // network play
  DispatchFrame();
  Press(100, 120);  // join
  DispatchFrame();
  Cursor(100, 110);
  for (int i = 0; i < 3; ++i) DispatchFrame();  // probe, search, list
  EXPECT_EQ(ReadU32(kLanJoinState), 2u);
  Pad(0).pressed = kSelectButtons;
  DispatchFrame();
  EXPECT_EQ(ReadU32(kLanJoinState), 3u);
  net_mode_ = 4;
  WriteU8(kSessionObject + 132, 1);
  DispatchFrame();
  DispatchFrame();
  EXPECT_EQ(CurrentScreen(), 31);
  EXPECT_EQ(Visited(), (std::vector<int32_t>{27, 28, 30, 31}));
  ASSERT_EQ(NetCount("SessionJoinStart"), 1u);
  EXPECT_EQ(NetCalls("SessionJoinStart")[0].u(6), 0x1000u);
}

TEST_F(NetworkScreensTest, HostOrJoinIsRefusedWhileANetworkModeRuns) {
  WriteU32(kHostJoinMenuTop, 0);
  Press(100, 100);
  net_mode_ = 2;
  Call(slots::FrontEndScreen28Update);
  EXPECT_EQ(S(kRequestedScreen), -1);
  EXPECT_EQ(ReadU8(kHostJoinHighlight), 1u);
  net_mode_ = 0;
  Press(100, 100);
  Call(slots::FrontEndScreen28Update);
  EXPECT_EQ(ReadU32(kRequestedScreen), 29u);
  EXPECT_EQ(ReadU8(kHostingChosen), 1u);
  Press(100, 115);
  Call(slots::FrontEndScreen28Update);
  EXPECT_EQ(ReadU32(kRequestedScreen), 30u);
  EXPECT_EQ(S(kStageGridCell), -1);
  // Select on the back prompt goes back to the multiplayer menu.
  WriteU32(kBackSteps, 0);
  Press(350, 300);
  Call(slots::FrontEndScreen28Update);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 27u);
}

// Host or join is left for the multiplayer menu by select on the back
// prompt or by the back button anywhere, each with its own sound line.
TEST_F(NetworkScreensTest, HostOrJoinGoesBackToTheMultiplayerMenu) {
  WriteU32(kHostJoinMenuTop, 0);
  struct Case {
    float x, y;
    uint32_t buttons, line;
  };
  for (const Case& c : {Case{350, 300, kSelectButtons, 13190}, Case{100, 100, kBackButton, 13218},
                        Case{350, 300, kBackButton, 13218}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, static_cast<uint32_t>(-1));
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    ClearCalls();
    Press(c.x, c.y, c.buttons);
    Call(slots::FrontEndScreen28Update);
    EXPECT_EQ(ReadU32(kBackSteps), 1u);
    EXPECT_EQ(ReadU32(kBackFallbackScreen), 27u);
    EXPECT_EQ(S(kRequestedScreen), -1);
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u(4), kMenuSound);
    EXPECT_EQ(sounds[0].u(8), c.line);
  }
}

TEST_F(NetworkScreensTest, MatchStartRaisesTheCountSignsInThenHosts) {
  for (auto [before, after] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{2, 2}, std::pair{4, 4}}) {
    WriteU32(kSetupPlayerCount, static_cast<uint32_t>(before));
    net_mode_ = 1;
    Call(slots::PrepareNetworkMatchStart);
    EXPECT_EQ(S(kSetupPlayerCount), after) << before;
  }
  net_mode_ = 0;
  bool signed_out = true, ui = false;
  Double(slots::TestPlayerOptionBit, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 2 && signed_out; });
  Double(slots::AnySlotFlagSet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = ui; });
  InstallAll();
  Call(slots::PrepareNetworkMatchStart);
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(Count("__imp__XamShowSigninUI"), 2u);  // once a frame until the UI shows
  EXPECT_EQ(Calls("__imp__XamShowSigninUI")[0].u(3), 4u);
  ui = true;
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(ReadU32(kMatchStartState), 1u);
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(ReadU32(kMatchStartState), 1u);
  ui = false;
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(ReadU32(kMatchStartState), 2u);
  EXPECT_EQ(NetCount("MatchStartPrepare"), 0u);
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(NetCount("MatchStartPrepare"), 1u);
  ASSERT_EQ(Count("PropertySetBool"), 1u);
  EXPECT_EQ(Calls("PropertySetBool")[0].u(3), kNetGameRecord + 488);
}

TEST_F(NetworkScreensTest, LanJoinListsNineGamesAndJoinsTheHighlightedOne) {
  WriteU32(kLanJoinState, 2);
  FoundGames(10);
  Cursor(100, 280);  // below the ninth row
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(S(kLanJoinHighlight), 8);
  for (auto [y, row] : {std::pair{10.0f, 0}, std::pair{119.9f, 0}, std::pair{120.0f, 1}, std::pair{150.0f, 2}}) {
    Cursor(100, y);
    Call(slots::LanJoinUpdate);
    EXPECT_EQ(S(kLanJoinHighlight), row) << y;
  }
  Press(100, 280);
  Call(slots::LanJoinUpdate);
  const auto joins = NetCalls("SessionJoinStart");
  ASSERT_EQ(joins.size(), 1u);
  const uint32_t e = kFoundGames + 120 * 8;
  EXPECT_EQ(joins[0].u(3), e + 8);
  EXPECT_EQ(joins[0].u(5), e + 32);
  EXPECT_EQ(joins[0].u(6), 0x1008u);
  EXPECT_EQ(joins[0].u(7), 1u);
  EXPECT_EQ(ReadU32(kLanJoinState), 3u);

  // A game that left the list before the press is not joined.
  WriteU32(kLanJoinState, 2);
  games_gone_ = true;
  Press(100, 150);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(NetCount("SessionJoinStart"), 1u);
  EXPECT_EQ(ReadU32(kLanJoinState), 2u);
}

TEST_F(NetworkScreensTest, LanJoinWithNoGamesHostsInsteadAndBackLeaves) {
  WriteU32(kLanJoinState, 2);
  FoundGames(0);
  WriteU32(kPointerOnPrompt1, 1);
  Press(100, 150);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);  // on the prompt: nothing
  WriteU32(kPointerOnPrompt1, 0);
  Press(100, 150);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(S(kLanJoinHighlight), -1);
  EXPECT_EQ(ReadU32(kBackSteps), 2u);
  EXPECT_EQ(ReadU32(kBackReplaceScreen), 29u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 29u);
  EXPECT_EQ(ReadU8(kHostingChosen), 1u);

  // In the back region the back button does nothing; select goes back.
  WriteU32(kBackSteps, 0);
  Press(350, 300, kBackButton);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  Press(350, 300);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 28u);
  EXPECT_EQ(Count("NetLeaveAnnounce"), 1u);
}

TEST_F(NetworkScreensTest, LanJoinStates) {
  WriteU32(kLanJoinState, 0);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 1u);
  EXPECT_EQ(NetCount("DiscoveryProbeSend"), 1u);
  Call(slots::LanJoinUpdate);  // more than 2000 ms since the probe
  EXPECT_EQ(ReadU32(kLanJoinState), 2u);
  WriteU32(kLanJoinState, 3);
  net_mode_ = 4;
  WriteU8(kSessionObject + 132, 1);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kRequestedScreen), 31u);
  EXPECT_EQ(NetCount("MatchStartPrepare"), 1u);
  net_mode_ = 0;
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 4u);
  WriteU32(kLanJoinDetail, 9);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinDetail), 9u);  // kept while the join failed
  Press(100, 100);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 0u);
}

TEST_F(NetworkScreensTest, StatusTextsAndTheShownFlag) {
  for (auto [code, id] : {std::pair{0, 40362}, std::pair{19, 40362}, std::pair{-1, 40362}, std::pair{4, 40364},
                          std::pair{5, 40364}, std::pair{1, 40359}, std::pair{18, 40369}, std::pair{10, 40254}})
    EXPECT_EQ(Call(slots::StatusTextId, {static_cast<uint32_t>(code)}).s32(), id) << code;

  struct Case {
    std::vector<uint32_t> set;
    uint32_t shown;
  };
  for (const Case& c : {Case{{6, 9}, 9}, Case{{6}, 6}, Case{{0, 3}, 0}, Case{{15}, 0}, Case{{}, 0}}) {
    for (bool& f : event_flags_) f = false;
    for (uint32_t f : c.set) event_flags_[f] = true;
    EXPECT_EQ(Call(slots::FirstSelectableNetEntry).u32(), c.shown);
  }
}

TEST_F(NetworkScreensTest, TwoFlagsShowTwoMessagesInTurn) {
  event_flags_[3] = event_flags_[5] = true;
  Call(slots::PostNetworkStatusMessages);
  EXPECT_EQ(ReadU8(kNetStatusFlags), 1u);
  ASSERT_EQ(Count("PostTimedMessage"), 1u);
  EXPECT_EQ(Calls("PostTimedMessage")[0].u(3), 40361u);
  EXPECT_FALSE(event_flags_[3]);
  timed_active_ = true;
  Call(slots::PostNetworkStatusMessages);
  EXPECT_EQ(Count("PostTimedMessage"), 1u);  // the first still runs its time
  timed_active_ = false;
  Call(slots::PostNetworkStatusMessages);
  ASSERT_EQ(Count("PostTimedMessage"), 2u);
  EXPECT_EQ(Calls("PostTimedMessage")[1].u(3), 40364u);
  EXPECT_EQ(ReadU32(kStatusMessageCode), 5u);
}

TEST_F(NetworkScreensTest, AFlagRaisedDuringAMessageWaitsAndFlagZeroHoldsNothingBack) {
  event_flags_[0] = event_flags_[4] = true;
  timed_active_ = true;
  Call(slots::PostNetworkStatusMessages);
  EXPECT_EQ(ReadU32(kStatusMessageCode), 4u);
  EXPECT_EQ(ReadU8(kStatusMessagePending), 1u);
  EXPECT_EQ(Count("PostTimedMessage"), 0u);
  EXPECT_TRUE(event_flags_[0]);  // flag 0 is never consumed here
  timed_active_ = false;
  Call(slots::PostNetworkStatusMessages);
  ASSERT_EQ(Count("PostTimedMessage"), 1u);
  EXPECT_EQ(Calls("PostTimedMessage")[0].u(3), 40364u);
  EXPECT_EQ(ReadU8(kStatusMessagePending), 0u);
}

TEST_F(NetworkScreensTest, OnlineMenuAndSearchSetup) {
  WriteU32(kOnlineMenuTop, 0);
  net_mode_ = 2;
  for (auto [y, screen] : {std::pair{100.0f, -1}, std::pair{120.0f, 39}, std::pair{140.0f, 29}}) {
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    Press(100, y);
    Call(slots::FrontEndScreen38Update);
    EXPECT_EQ(S(kRequestedScreen), screen) << y;  // only the quick search waits for no network mode
  }
  WriteU32(kSearchSetupTop, 0);
  WriteU32(kGameTypeIndex, 3);  // five rows: 155..195 toggles the option
  Press(100, 160);
  Call(slots::FrontEndScreen39Update);
  EXPECT_EQ(ReadU8(kSearchOptionByte), 1u);
  EXPECT_EQ(ReadU8(kSearchRowHighlights[3]), 1u);
  WriteU32(kGameTypeIndex, 0);
  Press(100, 160);
  Call(slots::FrontEndScreen39Update);
  EXPECT_EQ(ReadU32(kRequestedScreen), 32u);
  WriteU32(kYesNoTop, 0);
  net_mode_ = 0;
  Press(100, 115);
  Call(slots::FrontEndScreen42Update);
  EXPECT_EQ(ReadU8(kYesNoChoice), 1u);
  ASSERT_EQ(Count("PropertySetBool"), 1u);
  EXPECT_EQ(Calls("PropertySetBool")[0].u(3), kNetGameRecord + 988);
  EXPECT_EQ(Calls("PropertySetBool")[0].u(4), 1u);
  EXPECT_EQ(ReadU32(kRequestedScreen), 38u);
}

TEST_F(NetworkScreensTest, SessionSearchJoinsAListedSessionOnly) {
  WriteU32(kSessionSearchState, 0);
  WriteU32(kPointerOnPrompt1, 1);
  WriteU32(kBackHighlight, 1);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU32(kSessionSearchState), 1u);
  EXPECT_EQ(ReadU32(kPointerOnPrompt1), 0u) << "the screen has no prompt to point at";
  EXPECT_EQ(ReadU32(kBackHighlight), 0u);
  ASSERT_EQ(NetCount("SessionContextSetB"), 1u);
  EXPECT_EQ(NetCalls("SessionContextSetB")[0].u(6), 10u);
  Sessions(11);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU32(kSessionSearchState), 2u);
  // Eleven counted, ten asked for: the cursor below the tenth row joins none.
  WriteU32(kSearchResultHighlight, 4);
  Press(100, 300);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU32(kSearchResultHighlight), 4u);
  EXPECT_EQ(NetCount("SessionJoinStart"), 0u);
  Press(100, 150);  // row 2: its lower edge 155 is the first past 150
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU32(kSearchResultHighlight), 2u);
  ASSERT_EQ(NetCount("SessionJoinStart"), 1u);
  const auto join = NetCalls("SessionJoinStart")[0];
  EXPECT_EQ(join.u(3), 0xA002u);
  EXPECT_EQ(join.u(4), 0xB002u);
  EXPECT_EQ(join.u(5), 0xC002u);
  EXPECT_EQ(join.u(6), 0x6002u);
  EXPECT_EQ(join.u(7), 0u);
  EXPECT_EQ(ReadU32(kSessionSearchState), 3u);

  // Leaving from the failed join's state sends no leave; the back button does.
  WriteU32(kSessionSearchState, 4);
  Press(100, 150);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 39u);
  EXPECT_EQ(Count("NetLeaveAnnounce"), 0u);
  Press(100, 150, kBackButton);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(Count("NetLeaveAnnounce"), 1u);
}

TEST_F(NetworkScreensTest, QuickSearchJoinsTheFirstResultAtOnce) {
  WriteU32(kQuickSearchState, 2);
  Sessions(0);
  WriteU32(kMenuPointerRow, 1);  // on the search-again row: only select searches again
  Call(slots::FrontEndScreen41Update);
  EXPECT_EQ(ReadU32(kQuickSearchState), 2u);
  Press(100, 100);
  Call(slots::FrontEndScreen41Update);
  Pad(0).pressed = 0;
  EXPECT_EQ(ReadU32(kQuickSearchState), 0u);
  WriteU32(kQuickSearchState, 2);
  Sessions(1);
  Call(slots::FrontEndScreen41Update);  // no button
  ASSERT_EQ(NetCount("SessionJoinStart"), 1u);
  EXPECT_EQ(NetCalls("SessionJoinStart")[0].u(6), 0x6000u);
  EXPECT_EQ(ReadU32(kQuickSearchState), 3u);
  // A counted session whose entry is empty is not called through.
  WriteU32(kQuickSearchState, 2);
  WriteU32(kStatusBlock + 128, 0);
  Call(slots::FrontEndScreen41Update);
  EXPECT_EQ(NetCount("SessionJoinStart"), 1u);
  EXPECT_EQ(NetCount("StatusEntryCallA"), 1u);
  EXPECT_EQ(ReadU32(kQuickSearchState), 2u);
}

TEST_F(NetworkScreensTest, SearchesWithoutAnOnlineUserGoStraightToResults) {
  online_slot_ = 0;
  WriteU8(kSearchSkipA, 1);
  Call(slots::StartSessionSearch);
  EXPECT_EQ(ReadU32(kSessionSearchState), 2u);
  EXPECT_EQ(NetCount("SessionContextSetB"), 0u);
  EXPECT_EQ(NetCount("SessionContextApplyA"), 0u);
  EXPECT_EQ(NetCount("SessionContextApplyB"), 1u);
  EXPECT_EQ(NetCalls("SessionFixedPropertySet")[0].u(4), 7u);
  EXPECT_EQ(Count("NetEventFlagsClearAll"), 1u);
}

}  // namespace
