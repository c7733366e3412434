// The multiplayer menu, host or join, the match start, the LAN join screen,
// the network status messages and the online search screens.
#include <tuple>

#include "consolelib/user_services.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_hooks.h"
#include "lobby_control/lobby_control.h"
#include "players/player_slots.h"
#include "net_transport/net_state.h"
#include "render_text/render_text.h"
#include "support/later_screens_bench.h"
#include "net_records/properties.h"
#include "net_transport/property_core.h"
#include "net_session/discovery.h"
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
  for (const Case& c : {Case{{6, 9}, 9}, Case{{6}, 6}, Case{{0, 3}, 0}, Case{{13}, 13}, Case{{14}, 0}, Case{{15}, 0},
                        Case{{}, 0}}) {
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

// Each filter of the session search is applied only while its "any" byte
// is clear: the stage with the set-up word, the game type with its index,
// the mode entry with the mode index.
TEST_F(NetworkScreensTest, SessionSearchAppliesTheFiltersWhoseAnyByteIsClear) {
  WriteU32(kSearchSetupWord, 0x21);
  WriteU32(kGameTypeIndex, 3);  // the bench's mode index is 5
  struct Case {
    uint8_t any_stage, any_game_type, any_mode;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << int{c.any_stage} << int{c.any_game_type} << int{c.any_mode});
    WriteU8(kSearchSkipB, c.any_stage);
    WriteU8(kSearchSkipA, c.any_game_type);
    WriteU8(kSearchSkipC, c.any_mode);
    const size_t b = NetCount("SessionContextApplyB"), a = NetCount("SessionContextApplyA"),
                 m = NetCount("SessionContextApplyC");
    WriteU32(kSessionSearchState, 0);
    Call(slots::StartSessionSearch);
    ASSERT_EQ(NetCount("SessionContextApplyB"), b + (c.any_stage ? 0 : 1));
    ASSERT_EQ(NetCount("SessionContextApplyA"), a + (c.any_game_type ? 0 : 1));
    ASSERT_EQ(NetCount("SessionContextApplyC"), m + (c.any_mode ? 0 : 1));
    if (!c.any_stage) {
      EXPECT_EQ(NetCalls("SessionContextApplyB").back().u(4), 0x21u);
    }
    if (!c.any_game_type) {
      EXPECT_EQ(NetCalls("SessionContextApplyA").back().u(4), 3u);
    }
    if (!c.any_mode) {
      EXPECT_EQ(NetCalls("SessionContextApplyC").back().u(3), kStatusBlock);
      EXPECT_EQ(NetCalls("SessionContextApplyC").back().u(4), 5u);
    }
  }
  // The option toggled on screen 39 goes to the session context and the lobby's search property.
  for (uint8_t option : {1, 0}) {
    WriteU8(kSearchOptionByte, option);
    const size_t set = Count("PropertySetBool"), context = NetCount("SessionContextSetA");
    Call(slots::StartSessionSearch);
    ASSERT_EQ(Count("PropertySetBool"), set + 1);
    EXPECT_EQ(Calls("PropertySetBool").back().u(3), kNetGameRecord + 988);
    EXPECT_EQ(Calls("PropertySetBool").back().u(4), option);
    ASSERT_EQ(NetCount("SessionContextSetA"), context + 1);
    EXPECT_EQ(NetCalls("SessionContextSetA").back().u(4), option);
  }
}

// The LAN join's waits: a frame the port's refresh takes is left alone; the
// search falls back to a new probe when discovery stops and moves on to
// the list only after 2000 ms; over the back prompt no listed game is lit.
TEST_F(NetworkScreensTest, LanJoinWaitsForTheRefreshDiscoveryAndTheCursor) {
  Record(slots::MenuStickInput);
  DoubleReturning(slots::tb_lan_refresh_update, 1);
  InstallAll();
  WriteU32(kLanJoinState, 0);
  WriteU32(kLanJoinDetail, 9);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 0u);
  EXPECT_EQ(ReadU32(kLanJoinDetail), 9u);
  EXPECT_EQ(Count("MenuStickInput"), 0u);
  EXPECT_EQ(NetCount("DiscoveryProbeSend"), 0u);

  // The refresh answers in its low byte: the bits above are not an answer.
  DoubleReturning(slots::tb_lan_refresh_update, 0x80);
  InstallAll();
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 0u);
  DoubleReturning(slots::tb_lan_refresh_update, 0x100);
  InstallAll();
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(ReadU32(kLanJoinState), 1u);
  EXPECT_EQ(NetCount("DiscoveryProbeSend"), 1u);

  DoubleReturning(slots::tb_lan_refresh_update, 0);
  uint32_t active = 0, elapsed = 0;
  Double(slots::DiscoveryActiveGet, [&active](PPCContext& c, uint8_t*) { c.r3.u64 = active; });
  Double(slots::DiscoveryElapsedMs, [&elapsed](PPCContext& c, uint8_t*) { c.r3.u64 = elapsed; });
  InstallAll();
  for (auto [a, ms, state] : {std::tuple{0u, 5000u, 0u}, std::tuple{1u, 2000u, 1u}, std::tuple{1u, 2001u, 2u}}) {
    active = a;
    elapsed = ms;
    WriteU32(kLanJoinState, 1);
    Cursor(100, 100);
    Call(slots::LanJoinUpdate);
    EXPECT_EQ(ReadU32(kLanJoinState), state) << a << " " << ms;
  }
  EXPECT_EQ(Count("MenuStickInput"), 4u);

  WriteU32(kLanJoinState, 2);
  FoundGames(3);
  WriteU32(kLanJoinHighlight, 1);
  Cursor(350, 300);
  Call(slots::LanJoinUpdate);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kLanJoinHighlight)), -1);
  EXPECT_EQ(ReadU32(kBackHighlight), 1u);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  EXPECT_EQ(NetCount("SessionJoinStart"), 0u);
}

// A message waiting behind a running one waits as long as that runs.
TEST_F(NetworkScreensTest, AWaitingMessageWaitsWhileTheShownOneRuns) {
  event_flags_[4] = true;
  timed_active_ = true;
  for (int frame = 0; frame < 2; ++frame) {
    Call(slots::PostNetworkStatusMessages);
    EXPECT_EQ(ReadU32(kStatusMessageCode), 4u) << frame;
    EXPECT_EQ(ReadU8(kStatusMessagePending), 1u) << frame;
    EXPECT_EQ(Count("PostTimedMessage"), 0u) << frame;
  }
}

// The sign-in wait ends as soon as the user is signed in, the UI still up;
// the join choice of host or join waits for no network mode.
TEST_F(NetworkScreensTest, SignInWaitEndsOnSignInAndJoinWaitsForNoNetworkMode) {
  net_mode_ = 0;
  DoubleReturning(slots::TestPlayerOptionBit, 0);
  DoubleReturning(slots::AnySlotFlagSet, 1);
  InstallAll();
  WriteU32(kMatchStartState, 1);
  Call(slots::PrepareNetworkMatchStart);
  EXPECT_EQ(ReadU32(kMatchStartState), 2u);

  WriteU32(kHostJoinMenuTop, 0);
  net_mode_ = 2;
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  Press(100, 115);
  Call(slots::FrontEndScreen28Update);
  EXPECT_EQ(ReadU8(kHostJoinHighlight), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
}

}  // namespace

namespace {

using namespace tb;

class OnlineScreensTest : public NetworkScreensTest {
 protected:
  void SetUp() override {
    NetworkScreensTest::SetUp();
    WriteU32(kOnlineMenuTop, 0);
    WriteU32(kSearchSetupTop, 0);
    WriteU32(kYesNoTop, 0);
  }
  // The state words a press may change, scribbled so a dropped store shows.
  void Scribble() {
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, static_cast<uint32_t>(-1));
    WriteU8(kHostingChosen, 0);
    ClearCalls();
  }
  std::vector<uint32_t> SoundLines() {
    std::vector<uint32_t> out;
    for (const auto& s : Calls("PlaySoundEffect")) {
      EXPECT_EQ(s.u(4), kMenuSound);
      out.push_back(s.u(8));
    }
    return out;
  }
};

// The online menu's three items by band, and its two ways back with their
// own sound lines.
TEST_F(OnlineScreensTest, OnlineMenuItemsBandsAndWaysBack) {
  struct Case {
    float x, y;
    uint32_t buttons, mode;
    int32_t highlight, back_highlight, requested, back_steps;
    std::vector<uint32_t> sounds;
  };
  const Case cases[] = {
      {100, 114.9f, kSelectButtons, 0, 0, 0, 41, 0, {}},
      {100, 114.9f, kSelectButtons, 2, 0, 0, -1, 0, {}},
      {100, 115, kSelectButtons, 2, 1, 0, 39, 0, {}},
      {100, 134.9f, kSelectButtons, 0, 1, 0, 39, 0, {}},
      {100, 135, kSelectButtons, 0, 2, 0, 29, 0, {}},
      {100, 115, 0, 0, 1, 0, -1, 0, {}},
      {350, 300, kSelectButtons, 0, 7, 1, -1, 1, {14850}},
      {350, 300, kBackButton, 0, 7, 1, -1, 1, {14889}},
      {100, 100, kBackButton, 0, 0, 0, -1, 1, {14889}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons << " mode " << c.mode);
    Scribble();
    WriteU32(kOnlineMenuHighlight, 7);
    WriteU32(kStageGridCell, 5);
    net_mode_ = c.mode;
    Press(c.x, c.y, c.buttons);
    Call(slots::FrontEndScreen38Update);
    EXPECT_EQ(S(kOnlineMenuHighlight), c.highlight);
    EXPECT_EQ(S(kBackHighlight), c.back_highlight);
    EXPECT_EQ(S(kStageGridCell), -1);
    EXPECT_EQ(S(kRequestedScreen), c.requested);
    EXPECT_EQ(S(kBackSteps), c.back_steps);
    EXPECT_EQ(S(kBackFallbackScreen), c.back_steps ? 27 : -1);
    EXPECT_EQ(ReadU8(kHostingChosen), c.requested == 29 ? 1u : 0u);
    EXPECT_EQ(SoundLines(), c.sounds);
  }
  // The sticks move the cursor before the bands are read.
  Press(100, 100, 0);
  Pad(0).axes[0] = 0.5f;
  Call(slots::FrontEndScreen38Update);
  EXPECT_GT(ReadF32(kFrontEndCursorX), 100.0f);
}

// The search set-up's rows by band (the game type row only when the type
// has one), what select on each does, and the two ways back.
TEST_F(OnlineScreensTest, SearchSetupRowsChoicesAndWaysBack) {
  struct Case {
    float x, y;
    uint32_t type, buttons, mode;
    int32_t row, requested, back_steps;
    uint8_t option;
  };
  constexpr int32_t kNone = -1;
  const Case cases[] = {
      {100, 134.9f, 0, kSelectButtons, 0, 0, 19, 0, 0},
      {100, 135, 0, kSelectButtons, 0, 1, 20, 0, 0},
      {100, 154.9f, 0, kSelectButtons, 0, 1, 20, 0, 0},
      {100, 155, 0, kSelectButtons, 0, 2, 32, 0, 0},
      {100, 174.9f, 0, kSelectButtons, 0, 2, 32, 0, 0},
      {100, 175, 0, kSelectButtons, 0, 3, kNone, 0, 1},
      {100, 155, 3, kSelectButtons, 0, 3, kNone, 0, 1},
      {100, 194.9f, 3, kSelectButtons, 0, 3, kNone, 0, 1},
      {100, 195, 0, kSelectButtons, 0, 4, 43, 0, 0},
      {100, 214.9f, 0, kSelectButtons, 0, 4, 43, 0, 0},
      {100, 215, 0, kSelectButtons, 0, 5, 40, 0, 0},
      {100, 215, 0, kSelectButtons, 2, 5, kNone, 0, 0},
      {100, 135, 0, 0, 0, 1, kNone, 0, 0},
      {350, 300, 0, kSelectButtons, 0, kNone, kNone, 1, 0},
      {350, 300, 0, kBackButton, 0, kNone, kNone, 0, 0},
      {100, 100, 0, kBackButton, 0, kNone, kNone, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " type " << c.type << " buttons " << c.buttons
                                    << " mode " << c.mode);
    Scribble();
    for (uint32_t b : kSearchRowHighlights) WriteU8(b, 1);
    WriteU8(kSearchOptionByte, 0);
    WriteU32(kPointerOnPrompt1, 1);
    WriteU32(kGameTypeIndex, c.type);
    net_mode_ = c.mode;
    Press(c.x, c.y, c.buttons);
    Call(slots::FrontEndScreen39Update);
    for (int32_t r = 0; r < 6; ++r) EXPECT_EQ(ReadU8(kSearchRowHighlights[r]), r == c.row ? 1u : 0u) << "row " << r;
    EXPECT_EQ(S(kRequestedScreen), c.requested);
    EXPECT_EQ(ReadU8(kSearchOptionByte), c.option);
    EXPECT_EQ(S(kBackSteps), c.back_steps);
    EXPECT_EQ(S(kBackFallbackScreen), c.back_steps ? 38 : -1);
    EXPECT_EQ(ReadU32(kBackHighlight), c.x > 300 ? 1u : 0u);
    EXPECT_EQ(ReadU32(kPointerOnPrompt1), 0u);
  }
  // The option row toggles back.
  WriteU8(kSearchOptionByte, 1);
  Press(100, 180);
  Call(slots::FrontEndScreen39Update);
  EXPECT_EQ(ReadU8(kSearchOptionByte), 0u);
}

// The yes/no screen: the answer by band, stored only on select with no
// network mode; select on the back prompt and the back button go back.
TEST_F(OnlineScreensTest, YesNoAnswerAndWaysBack) {
  struct Case {
    float x, y;
    uint32_t buttons, mode;
    int32_t choice, requested, back_steps;
  };
  const Case cases[] = {
      {100, 115, kSelectButtons, 0, 1, 38, 0},       {100, 115.1f, kSelectButtons, 0, 0, 38, 0},
      {100, 120, kSelectButtons, 2, 0, -1, 0},        {100, 120, 0, 0, 0, -1, 0},
      {350, 300, kSelectButtons, 0, 7, -1, 1},        {350, 300, kBackButton, 0, 7, -1, 0},
      {100, 100, kBackButton, 0, 7, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons << " mode " << c.mode);
    Scribble();
    WriteU8(kYesNoChoice, 7);
    net_mode_ = c.mode;
    Press(c.x, c.y, c.buttons);
    Call(slots::FrontEndScreen42Update);
    EXPECT_EQ(ReadU8(kYesNoChoice), static_cast<uint8_t>(c.choice));
    EXPECT_EQ(S(kRequestedScreen), c.requested);
    EXPECT_EQ(S(kBackSteps), c.back_steps);
    EXPECT_EQ(S(kBackFallbackScreen), c.back_steps ? 38 : -1);
    EXPECT_EQ(ReadU32(kBackHighlight), c.x > 300 ? 1u : 0u);
    const auto sets = Calls("PropertySetBool");
    ASSERT_EQ(sets.size(), c.requested == 38 ? 1u : 0u);
    if (!sets.empty()) {
      EXPECT_EQ(sets[0].u(3), kNetGameRecord + 988);
      EXPECT_EQ(sets[0].u(4), static_cast<uint32_t>(c.choice));
    }
  }
}

// The multiplayer menu's first item starts the local game set-up, and
// select on the back prompt goes back with its own sound line.
TEST_F(OnlineScreensTest, MultiplayerMenuLocalItemAndBackPrompt) {
  WriteU32(kNetworkMultiplayerChosen, 1);
  Scribble();
  Press(100, 114.9f);
  Call(slots::MultiplayerMenuUpdate);
  EXPECT_EQ(ReadU32(kRequestedScreen), 15u);
  EXPECT_EQ(ReadU32(kNetworkMultiplayerChosen), 0u);
  ASSERT_EQ(Count("NetMultiplayerFlagSet"), 1u);
  EXPECT_EQ(Calls("NetMultiplayerFlagSet")[0].u(3), 0u);
  EXPECT_EQ(Count("LayoutMenuItems"), 0u);

  Scribble();
  Press(350, 300);
  Call(slots::MultiplayerMenuUpdate);
  EXPECT_EQ(S(kRequestedScreen), -1);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  ASSERT_EQ(Count("LayoutMenuItems"), 1u);
  EXPECT_EQ(Calls("LayoutMenuItems")[0].u(3), 2u);
  EXPECT_EQ(SoundLines(), (std::vector<uint32_t>{12776}));
  EXPECT_EQ(Count("NetMultiplayerFlagSet"), 0u);
}

}  // namespace

namespace {

using namespace tb;

struct SearchScreen {
  const char* name;
  rex::GuestFunctionSlot* update;
  uint32_t state_word;
};
const SearchScreen kSearchScreens[] = {{"session search", &slots::FrontEndScreen40Update, kSessionSearchState},
                                       {"quick search", &slots::FrontEndScreen41Update, kQuickSearchState}};

// Both searches wait for the status record to be done (0 or 2) and, while a
// lookup runs, for a result to be counted.
TEST_F(OnlineScreensTest, SearchesWaitForTheStatusRecordAndTheLookup) {
  struct Case {
    uint32_t status;
    uint8_t lookup;
    uint32_t count, state;
  };
  const Case cases[] = {{0, 0, 0, 2}, {2, 0, 0, 2}, {1, 0, 0, 1}, {3, 0, 0, 1},
                        {2, 1, 0, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}};
  for (const SearchScreen& s : kSearchScreens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << s.name << " status " << c.status << " lookup " << int{c.lookup} << " count "
                                      << c.count);
      WriteU32(s.state_word, 1);
      WriteU32(kStatusBlock + 4, c.status);
      WriteU8(kStatusBlock + 798, c.lookup);
      WriteU32(kStatusBlock + 44, c.count);
      Cursor(100, 100);
      Call(*s.update);
      EXPECT_EQ(ReadU32(s.state_word), c.state);
    }
  }
}

// The join's step of both searches: joined (the joined mode and a ready
// session) goes to the lobby, no network mode means the join failed, any
// other mode waits.
TEST_F(OnlineScreensTest, SearchJoinStepGoesToTheLobbyOrFails) {
  struct Case {
    uint32_t mode;
    uint8_t ready;
    uint32_t state;
    int32_t requested;
    size_t prepared;
  };
  const Case cases[] = {{4, 1, 3, 31, 1}, {4, 0, 3, -1, 0}, {2, 1, 3, -1, 0}, {0, 1, 4, -1, 0}};
  for (const SearchScreen& s : kSearchScreens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << s.name << " mode " << c.mode << " ready " << int{c.ready});
      Scribble();
      const size_t before = NetCount("MatchStartPrepare");
      WriteU32(s.state_word, 3);
      WriteU8(kSessionObject + 132, c.ready);
      net_mode_ = c.mode;
      Cursor(100, 100);
      Call(*s.update);
      EXPECT_EQ(ReadU32(s.state_word), c.state);
      EXPECT_EQ(S(kRequestedScreen), c.requested);
      EXPECT_EQ(NetCount("MatchStartPrepare") - before, c.prepared);
    }
  }
  // A state past the failed join's does nothing.
  for (const SearchScreen& s : kSearchScreens) {
    Scribble();
    WriteU32(s.state_word, 5);
    Press(100, 100);
    Call(*s.update);
    EXPECT_EQ(ReadU32(s.state_word), 5u) << s.name;
    EXPECT_EQ(S(kRequestedScreen), -1) << s.name;
    EXPECT_EQ(S(kBackSteps), 0) << s.name;
  }
}

// With nothing found, select on the caption's first row hosts and on its
// second searches again; any other row or no press does nothing.
TEST_F(OnlineScreensTest, SearchesWithNothingFoundHostOrSearchAgain) {
  struct Case {
    int32_t caption_row;
    uint32_t buttons, state;
    int32_t requested;
  };
  const Case cases[] = {{0, kSelectButtons, 2, 29}, {1, kSelectButtons, 0, -1}, {2, kSelectButtons, 2, -1},
                        {-1, kSelectButtons, 2, -1}, {0, 0, 2, -1}};
  for (const SearchScreen& s : kSearchScreens) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << s.name << " caption row " << c.caption_row << " buttons " << c.buttons);
      Scribble();
      Sessions(0);
      WriteU32(s.state_word, 2);
      WriteU32(kMenuPointerRow, static_cast<uint32_t>(c.caption_row));
      Press(100, 100, c.buttons);
      Call(*s.update);
      EXPECT_EQ(ReadU32(s.state_word), c.state);
      EXPECT_EQ(S(kRequestedScreen), c.requested);
      EXPECT_EQ(NetCount("SessionJoinStart"), 0u);
    }
  }
  // Select on the back prompt goes back only: the caption's host row under
  // the pointer's row is not taken as well.
  for (const SearchScreen& s : kSearchScreens) {
    SCOPED_TRACE(s.name);
    Scribble();
    Sessions(0);
    WriteU32(s.state_word, 2);
    WriteU32(kMenuPointerRow, 0);
    Press(350, 300);
    Call(*s.update);
    EXPECT_EQ(S(kBackSteps), 1);
    EXPECT_EQ(S(kRequestedScreen), -1);
    EXPECT_EQ(ReadU8(kHostingChosen), 0u);
    EXPECT_EQ(ReadU32(s.state_word), 2u);
  }
  // Only the session search's host choice marks the game as hosted.
  Scribble();
  WriteU32(kSessionSearchState, 2);
  WriteU32(kMenuPointerRow, 0);
  Press(100, 100);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(ReadU8(kHostingChosen), 1u);
}

// After a failed quick join, select on the caption's first row searches
// again; the session search's goes back to the set-up.
TEST_F(OnlineScreensTest, AfterAFailedJoinSelectSearchesAgainOrGoesBack) {
  struct Case {
    int32_t caption_row;
    uint32_t buttons, state;
  };
  for (const Case& c : {Case{0, kSelectButtons, 0}, Case{1, kSelectButtons, 4}, Case{0, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << "caption row " << c.caption_row << " buttons " << c.buttons);
    Scribble();
    WriteU32(kQuickSearchState, 4);
    WriteU32(kMenuPointerRow, static_cast<uint32_t>(c.caption_row));
    Press(100, 100, c.buttons);
    Call(slots::FrontEndScreen41Update);
    EXPECT_EQ(ReadU32(kQuickSearchState), c.state);
    EXPECT_EQ(S(kBackSteps), 0);
  }
  Scribble();
  WriteU32(kSessionSearchState, 4);
  Press(100, 100, 0);
  Call(slots::FrontEndScreen40Update);
  EXPECT_EQ(S(kBackSteps), 0);
  EXPECT_EQ(ReadU32(kSessionSearchState), 4u);
}

// The quick search starts through the real starter: the event flags
// cleared, the status record's virtual routine 8, the fixed property, the
// ranked byte from the lobby's search property (its virtual routine 24),
// then a search of ten results for the online user.
TEST_F(OnlineScreensTest, QuickSearchStartsWithTheLobbysSearchProperty) {
  constexpr uint32_t kPropertyTable = 0x42580000, kStatusTable = 0x42580100;
  // Two routines of the property core stand in as the virtual routines.
  const uint32_t kPropertyRead = slots::PropertyGetByte.guest_address();
  const uint32_t kStatusReset = slots::PropertyGetWord.guest_address();
  tb::test::CallRecorder& read = Double(slots::PropertyGetByte, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x12345601; });
  tb::test::CallRecorder& reset = Double(slots::PropertyGetWord);
  InstallAll();
  WriteU32(kNetGameRecord + 988, kPropertyTable);
  WriteU32(kPropertyTable + 24, kPropertyRead);
  WriteU32(kStatusBlock, kStatusTable);
  WriteU32(kStatusTable + 8, kStatusReset);
  WriteU32(kQuickSearchState, 0);
  Cursor(100, 100);
  Call(slots::FrontEndScreen41Update);
  EXPECT_EQ(ReadU32(kQuickSearchState), 1u);
  EXPECT_EQ(Count("NetEventFlagsClearAll"), 1u);
  ASSERT_EQ(reset.count(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(reset.last().r[0]), kStatusBlock);
  ASSERT_EQ(read.count(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(read.last().r[0]), kNetGameRecord + 988);
  ASSERT_EQ(NetCount("SessionFixedPropertySet"), 1u);
  EXPECT_EQ(NetCalls("SessionFixedPropertySet")[0].u(3), kStatusBlock);
  EXPECT_EQ(NetCalls("SessionFixedPropertySet")[0].u(4), 7u);
  ASSERT_EQ(NetCount("SessionContextSetA"), 1u);
  EXPECT_EQ(NetCalls("SessionContextSetA")[0].u(3), kStatusBlock);
  EXPECT_EQ(NetCalls("SessionContextSetA")[0].u(4), 1u);
  ASSERT_EQ(NetCount("SessionContextSetB"), 1u);
  const auto search = NetCalls("SessionContextSetB")[0];
  EXPECT_EQ(search.u(3), kStatusBlock);
  EXPECT_EQ(search.u(5), 1u);
  EXPECT_EQ(search.u(6), 10u);
  EXPECT_EQ(NetCount("SessionContextApplyA") + NetCount("SessionContextApplyB") + NetCount("SessionContextApplyC"), 0u);

  // A property without a table reads as 0; no online user ends the search
  // at once.
  WriteU32(kPropertyTable, 0);
  WriteU32(kNetGameRecord + 988, 0);
  online_slot_ = 0;
  WriteU32(kQuickSearchState, 0);
  Call(slots::FrontEndScreen41Update);
  EXPECT_EQ(read.count(), 1u);
  ASSERT_EQ(NetCount("SessionContextSetA"), 2u);
  EXPECT_EQ(NetCalls("SessionContextSetA")[1].u(4), 0u);
  EXPECT_EQ(NetCount("SessionContextSetB"), 1u);
  EXPECT_EQ(ReadU32(kQuickSearchState), 2u);
}

}  // namespace
