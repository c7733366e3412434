// The lobby's ready handshake and countdown over the lobby network double:
// host and client consoles, their start flags and the host's music pick.
#include <gtest/gtest.h>

#include <ctime>

#include <algorithm>

#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_lobby/network_front.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_hooks/game_hooks.h"
#include "lobby_control/lobby_hooks.h"
#include "net_transport/net_clock.h"
#include "support/front_end_bench.h"
#include "support/lobby_network.h"
#include "support/peer_link.h"
#include "support/text_chain_recorder.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/lobby_ready.h"
#include "tb_native_menu/page_hooks.h"
#include "tb_native_menu/player_departures.h"
#include "render_text/render_text.h"
#include "unplaced_values/built_in_block.h"

namespace {

using namespace tb;
using namespace tb::menu;
using namespace tb::netfront;
using tb::test::LobbyNetwork;

constexpr uint32_t kStart = 0x1000, kA = 0x8000;

class LobbyReadyTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    ResetCustomTextsForTesting();
    ResetLobbyReadyForTesting();
    ResetDeparturesForTesting();
    SetLobbyClockForTesting([this] { return now_; });
    net_.Install([this](rex::GuestFunctionSlot& s, tb::test::DoubleBody b) -> tb::test::CallRecorder& {
      return Double(s, std::move(b));
    });
    host_ = &net_.Add(base(), true);
    posted_ = &Double(slots::PostTimedMessage);
    Double(slots::EnoughPlayersForGameType, [this](PPCContext& c, uint8_t*) { c.r3.u64 = enough_ ? 1 : 0; });
    for (uint32_t i = 0; i < 5; ++i) WriteU16(kRandomMusicList + 2 * i, static_cast<uint16_t>(200 + i));
    WriteU32(kMenuPadWord, 0);
    Cursor(100, 200);
    Install();
  }
  void TearDown() override {
    ResetDeparturesForTesting();
    ResetLobbyReadyForTesting();
    ResetCustomTextsForTesting();
    FrontEndBench::TearDown();
  }
  // Host 0 (this console), client player 1 owned by a second console.
  void TwoConsoles() {
    ASSERT_TRUE(client_.ok());
    client_.ctx().r1.u64 = tb::test::PeerMachine::kStackBase + tb::test::PeerMachine::kStackSize - 256;
    client_console_ = &net_.Add(client_.base(), false);
    host_player_ = net_.AddPlayer(*host_, {.number = 0, .local = true, .record_local = true, .name = "Alder"});
    client_player_ = net_.AddPlayer(*client_console_, {.number = 1, .local = true, .record_local = true, .name = "Brook"});
    net_.SetHostObject(host_player_);
  }
  bool HostStart(uint32_t pressed) {
    Pad(0).pressed = pressed;
    GuestFrame frame(ctx(), 16);
    WriteU32(frame.locals(), 0xA000);
    const bool took = Call(slots::tb_lobby_host_start, {frame.locals()}).u32() != 0;
    mask_ = ReadU32(frame.locals());
    Pad(0).pressed = 0;
    return took;
  }
  uint32_t Flag(const uint8_t* b, uint32_t object) const {
    return LobbyNetwork::Byte(b, LobbyNetwork::PlayerProperty(object, kStartFlagIndex));
  }
  uint32_t Music(const uint8_t* b, uint32_t object) const {
    return LobbyNetwork::Word(b, LobbyNetwork::PlayerProperty(object, kMusicIndex));
  }
  std::string Prompt() {
    PPCContext& c = ctx();
    return LobbyPromptText(c, base(), CountdownSeconds(c, base()));
  }
  void ClientReady(bool on) {
    if (LocalReady() != on) TestToggleReady();
  }
  // The client ready and the host's countdown started.
  void CountdownRuns() {
    LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
    net_.Carry();
    Call(slots::tb_lobby_start_request);
    ASSERT_NE(CountdownStart(), 0u);
  }
  // The network notices the screens were given, last first.
  static std::vector<std::string> Notices(const tb::test::LogCapture& logs) {
    std::vector<std::string> told;
    const std::string mark = "TBLINK the screen tells: ";
    for (const std::string& line : logs.lines())
      if (const size_t at = line.find(mark); at != std::string::npos) told.insert(told.begin(), line.substr(at + mark.size()));
    return told;
  }

  LobbyNetwork net_;
  LobbyNetwork::Console* host_ = nullptr;
  LobbyNetwork::Console* client_console_ = nullptr;
  tb::test::PeerMachine client_;
  tb::test::CallRecorder* posted_ = nullptr;
  uint32_t host_player_ = 0, client_player_ = 0, mask_ = 0;
  uint64_t now_ = 10000;
  bool enough_ = true;
};

TEST_F(LobbyReadyTest, TheHostWaitsForEveryClientToBeReady) {
  TwoConsoles();
  tb::test::LogCapture logs;
  EXPECT_EQ(Call(slots::tb_lobby_start_request).u32(), 1u);
  EXPECT_EQ(CountdownStart(), 0u) << "a client is not ready";
  EXPECT_EQ(net_.start_flags->count(), 0u);
  EXPECT_EQ(Prompt(), "Waiting for 1 player to get ready");
  EXPECT_TRUE(logs.Contains("TBLOBBY START: 1 player(s) not ready"));

  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  net_.Carry();
  Call(slots::tb_lobby_start_request);
  EXPECT_EQ(CountdownStart(), now_);
  EXPECT_EQ(Flag(base(), host_player_), 1u) << "the host's own players start";
  EXPECT_EQ(Music(base(), host_player_), now_ % 5 + 1);
  EXPECT_EQ(Prompt(), "Starting match in 3");
}

TEST_F(LobbyReadyTest, TheHostsOwnPlayersNeverHoldTheStartBack) {
  host_player_ = net_.AddPlayer(*host_, {.number = 0, .local = true, .record_local = true});
  net_.AddPlayer(*host_, {.number = 1, .local = true, .record_local = true});
  net_.SetHostObject(host_player_);
  PPCContext& c = ctx();
  EXPECT_EQ(NotReadyCount(c, base()), 0u);
  Call(slots::tb_lobby_start_request);
  EXPECT_NE(CountdownStart(), 0u);
}

TEST_F(LobbyReadyTest, AnUnreadyClientCancelsTheCountdown) {
  TwoConsoles();
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  net_.Carry();
  Call(slots::tb_lobby_start_request);
  ASSERT_NE(CountdownStart(), 0u);
  now_ += 500;
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 0);
  net_.Carry();
  tb::test::LogCapture logs;
  HostStart(0);
  EXPECT_EQ(CountdownStart(), 0u);
  EXPECT_EQ(Flag(base(), host_player_), 0u) << "the start flags cleared";
  EXPECT_EQ(Music(base(), host_player_), 0u) << "the music pick withdrawn";
  EXPECT_TRUE(logs.Contains("countdown cancelled (a player is no longer ready)"));
}

TEST_F(LobbyReadyTest, TooFewPlayersCancelAndTheCountdownEndsAfterThreeSeconds) {
  host_player_ = net_.AddPlayer(*host_, {.number = 0, .local = true, .record_local = true});
  net_.SetHostObject(host_player_);
  Call(slots::tb_lobby_start_request);
  enough_ = false;
  HostStart(0);
  EXPECT_EQ(CountdownStart(), 0u);
  enough_ = true;
  Call(slots::tb_lobby_start_request);
  const uint64_t start = now_;
  struct Step {
    uint64_t at;
    bool holding;
    uint32_t music;
  };
  for (const Step& s : {Step{1999, true, static_cast<uint32_t>(now_ % 5 + 1)}, Step{2000, true, 0}, Step{2999, true, 0}, Step{3000, false, 0}}) {
    now_ = start + s.at;
    HostStart(0);
    EXPECT_EQ(Call(slots::CountdownJustStartedHook).u32() != 0, s.holding) << s.at;
    EXPECT_EQ(Music(base(), host_player_), s.music) << s.at;
  }
  EXPECT_EQ(CountdownStart(), 0u);
}

TEST_F(LobbyReadyTest, TheCountdownShowsThreeTwoOne) {
  TwoConsoles();
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  net_.Carry();
  Call(slots::tb_lobby_start_request);
  const uint64_t start = now_;
  PPCContext& c = ctx();
  for (auto [at, shown] : std::vector<std::pair<uint64_t, int32_t>>{{0, 3}, {999, 3}, {1000, 2}, {1999, 2}, {2000, 1}, {2999, 1}}) {
    now_ = start + at;
    EXPECT_EQ(CountdownSeconds(c, base()), shown) << at;
  }
  // The client counts from the moment it sees the host's start flag, and
  // keeps showing 1 once its three seconds are over.
  net_.Carry();
  now_ = 50000;
  EXPECT_EQ(CountdownSeconds(client_.ctx(), client_.base()), 3);
  now_ = 50000 + 4000;
  EXPECT_EQ(CountdownSeconds(client_.ctx(), client_.base()), 1);
}

TEST_F(LobbyReadyTest, BothConsolesPlayTheHostsMusic) {
  TwoConsoles();
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  net_.Carry();
  now_ = 10003;
  Call(slots::tb_lobby_start_request);
  const int32_t host_pick = MatchMusicChoice();
  EXPECT_EQ(host_pick, 3);
  SetMatchMusicChoice(-1);
  net_.Carry();
  CountdownSeconds(client_.ctx(), client_.base());
  EXPECT_EQ(MatchMusicChoice(), host_pick) << "the client took the host's pick";
  // A pick outside 1..999 is ignored.
  for (uint32_t bad : {0u, 1000u, 0xFFFFFFFFu}) {
    SetMatchMusicChoice(-1);
    LobbyNetwork::SetWord(client_.base(), LobbyNetwork::PlayerProperty(host_player_, kMusicIndex), bad);
    CountdownSeconds(client_.ctx(), client_.base());
    EXPECT_EQ(MatchMusicChoice(), -1) << bad;
  }
}

TEST_F(LobbyReadyTest, TheMusicPickComesFromTheFirst250Tracks) {
  host_player_ = net_.AddPlayer(*host_, {.number = 0, .local = true, .record_local = true});
  net_.SetHostObject(host_player_);
  for (uint32_t i = 0; i < 300; ++i) WriteU16(kRandomMusicList + 2 * i, static_cast<uint16_t>(1 + i));
  now_ = 260;
  Call(slots::tb_lobby_start_request);
  EXPECT_EQ(MatchMusicChoice(), 10);
}

TEST_F(LobbyReadyTest, ClientPromptsFollowItsReadyFlag) {
  TwoConsoles();
  PPCContext& c = client_.ctx();
  EXPECT_EQ(LobbyPromptText(c, client_.base(), 0), "Waiting for you to ready up");
  ClientReady(true);
  EXPECT_EQ(LobbyPromptText(c, client_.base(), 0), "Ready - waiting for the others") << "its own flag is not published yet";
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  EXPECT_EQ(Call(slots::ClientReadyFlagHook, {1}).u32(), 1u);
  ClientReady(false);
  EXPECT_EQ(Call(slots::ClientReadyFlagHook, {1}).u32(), 0u) << "the game's 1 becomes the ready flag";
}

// The client's set-up step publishes the flag the port's hook hands it, and
// the host's START then finds every client ready.
TEST_F(LobbyReadyTest, TheClientsSetupStepPublishesItsReadyFlag) {
  TwoConsoles();
  ClientReady(true);
  ASSERT_FALSE(client_.Call(slots::SyncMatchSetup).stopped);
  EXPECT_EQ(Flag(client_.base(), client_player_), 1u);
  net_.Carry();
  EXPECT_EQ(Call(slots::tb_lobby_start_request).u32(), 1u);
  EXPECT_NE(CountdownStart(), 0u) << "the client counts as ready";
  ResetLobbyReadyForTesting();
  ClientReady(false);
  client_.Call(slots::SyncMatchSetup);
  EXPECT_EQ(Flag(client_.base(), client_player_), 0u);
  net_.Carry();
  Call(slots::tb_lobby_start_request);
  EXPECT_EQ(CountdownStart(), 0u);
}

// The lobby's own update with the port's hooks: the host's START, once the
// entry delay has passed, starts the countdown only when the client is ready.
TEST_F(LobbyReadyTest, TheLobbysStartRunsTheHandshake) {
  TwoConsoles();
  for (auto* s : tb::test::SlotList{&slots::UpdateViewLayout, &slots::SyncMatchSetup, &slots::MenuStickInput})
    Double(*s);
  Double(slots::LobbyPlayerScan, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  uint32_t net_time = 1000;
  Double(slots::NetTimeCachedGet, [&net_time](PPCContext& c, uint8_t*) { c.r3.u64 = net_time; });
  auto start = [&] {
    Pad(0).pressed = kStart;
    Call(slots::LobbyUpdate);
    Pad(0).pressed = 0;
  };
  Call(slots::LobbyEnter);
  net_time += 5000;
  start();
  EXPECT_EQ(CountdownStart(), 0u) << "the client is not ready";
  LobbyNetwork::SetByte(client_.base(), LobbyNetwork::PlayerProperty(client_player_, kStartFlagIndex), 1);
  net_.Carry();
  start();
  EXPECT_EQ(CountdownStart(), now_);
  EXPECT_EQ(Flag(base(), host_player_), 1u);
  EXPECT_EQ(Prompt(), "Starting match in 3");
}

// A guest's START in the lobby's update toggles its ready flag through the
// port's button, and the game's back handling does not run that frame.
TEST_F(LobbyReadyTest, AGuestsStartInTheLobbyTogglesItsReadyFlag) {
  TwoConsoles();
  for (rex::GuestFunctionSlot* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::SyncMatchSetup, &slots::MenuStickInput}) Double(*s);
  Double(slots::LobbyPlayerScan, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Store32(client_.base(), kMenuPadWord, 0);
  Store32(client_.base(), kBackSteps, 0);
  for (bool expected : {true, false}) {
    Pad(0).pressed = kStart | 0x4000;
    EXPECT_FALSE(client_.Call(slots::LobbyUpdate).stopped);
    Pad(0).pressed = 0;
    EXPECT_EQ(LocalReady(), expected);
    EXPECT_EQ(Load32(client_.base(), kBackSteps), 0u);
  }
}

// The lobby's draw shows the port's status and the slots' tags in place of
// the game's status text.
TEST_F(LobbyReadyTest, TheLobbysDrawShowsThePortsStatusAndTags) {
  TwoConsoles();
  ApplyBuiltInBlock(base());
  for (auto* s : tb::test::SlotList{&slots::DrawMenuBackdrop, &slots::DrawPlayerCard, &slots::DrawPromptThird, &slots::DrawPromptFirst,
                  &slots::DrawMatchSetupSummary, &slots::DrawViewLayoutRow, &slots::DrawMenuCursor})
    Double(*s);
  ClearCalls();
  EXPECT_FALSE(Call(slots::LobbyDraw).stopped);
  std::vector<std::string> texts;
  for (const auto& c : Calls("TextCreate")) texts.push_back(c.text);
  auto shown = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(shown("Waiting for 1 player to get ready"));
  EXPECT_TRUE(shown("HOST"));
  EXPECT_TRUE(shown("NOT READY")) << "the client's tag";
}

// Each tag in the names' font and size on its name's line, ending 4 left
// of its card's name area (the cards' layout: areas from x 76 and 267 at
// y 50, 76 free before each), so the name it tags starts after it; a font
// too wide for that room, less 4 on either side, draws the tag smaller to
// fill it, so it reaches neither the screen's edge nor the card before
// (which ends at 191). Without the cards' layout no card is drawn, and no
// tag.
TEST_F(LobbyReadyTest, TheTagsStandInTheNamesSizeJustBeforeTheNamesTheyTag) {
  TwoConsoles();
  ApplyBuiltInBlock(base());
  const struct {
    int32_t width;  // each tag's measure at its own size, 8 high
    double host_x, client_x, scale;
  } cases[] = {
      {68, 76 - 4 - 68, 267 - 4 - 68, 0},        // fits the room exactly
      {136, 76 - 4 - 68, 267 - 4 - 68, 8 * 0.5},  // twice as wide: half the size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    tb::test::TextChainRecorder texts;
    texts.measure = [&](const std::string&) { return std::pair<int32_t, int32_t>{c.width, 8}; };
    texts.Install(*this);
    EXPECT_FALSE(Call(slots::LobbyCardTextsHook).stopped);
    std::vector<tb::test::RecordedText> tags;
    for (const auto& t : texts.texts())
      if (!t.sized && (t.text == "HOST" || t.text == "NOT READY")) tags.push_back(t);
    ASSERT_EQ(tags.size(), 2u);
    const struct {
      const char* text;
      double x;
      uint32_t colour;
    } want[] = {{"HOST", c.host_x, 0x5A4A2AFF}, {"NOT READY", c.client_x, 0xC83232FF}};
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(want[i].text);
      EXPECT_EQ(tags[i].text, want[i].text);
      EXPECT_EQ(tags[i].font, ReadU32(menu::kFontB));
      EXPECT_EQ(tags[i].x, want[i].x);
      EXPECT_EQ(tags[i].y, 50);
      EXPECT_EQ(tags[i].colour, want[i].colour);
      EXPECT_EQ(tags[i].scale, c.scale);  // 0: no scale step, the font's own size as the names'
    }
  }
  tb::test::TextChainRecorder texts;
  texts.Install(*this);
  WriteU32(mp::kPlayerCardLayout + 4 * 16, 0);
  EXPECT_FALSE(Call(slots::LobbyCardTextsHook).stopped);
  for (const auto& t : texts.texts()) EXPECT_NE(t.text, "HOST");
}

// Without a test clock the lobby's clock is the host's monotonic one, in
// milliseconds: never 0 on a running machine.
TEST_F(LobbyReadyTest, WithoutATestClockTheLobbyReadsTheMonotonicClock) {
  SetLobbyClockForTesting({});
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t before = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  const uint64_t now = LobbyTickMs();
  EXPECT_GE(now, before);
  EXPECT_GT(now, 0u);
  SetLobbyClockForTesting([this] { return now_; });
}

TEST_F(LobbyReadyTest, LeavingTheLobbyScreensDropsReadyAndCountdown) {
  for (int32_t screen : {31, 37, 29, 12}) {
    ClientReady(true);
    ResetLobbyReadyState(screen);
    EXPECT_EQ(LocalReady(), screen == 31 || screen == 37) << screen;
  }
}

TEST_F(LobbyReadyTest, TheStartBoxAndStartButton) {
  struct Case {
    float x, y;
    uint32_t pressed;
    bool took;
  };
  for (const Case& k : {Case{383, 42, 0, true}, Case{383, 128, 0, true}, Case{382, 80, 0, false}, Case{400, 129, 0, false},
                        Case{100, 200, kStart, true}}) {
    Cursor(k.x, k.y);
    EXPECT_EQ(HostStart(k.pressed), k.took) << k.x << "," << k.y;
    EXPECT_EQ(mask_, k.took ? 0xB000u : 0xA000u);
  }
  // The client's ready box toggles on A; outside it only START does.
  TwoConsoles();
  Cursor(390, 100);
  Pad(0).pressed = kA;
  EXPECT_EQ(Call(slots::ReadyButtonHook).u32(), 1u);
  EXPECT_TRUE(LocalReady());
  EXPECT_EQ(ReadU32(kPointerOnPrompt1), 1u);
  Cursor(100, 200);
  EXPECT_EQ(Call(slots::ReadyButtonHook).u32(), 0u);
  EXPECT_TRUE(LocalReady());
  Pad(0).pressed = kStart;
  EXPECT_EQ(Call(slots::ReadyButtonHook).u32(), 1u);
  EXPECT_FALSE(LocalReady());
  Pad(0).pressed = 0;
}

// The host leaving the lobby screens stops its countdown on every console:
// its start flags go, so neither the host's set-up page nor a client starts
// the match; the lobby and its card keep it.
TEST_F(LobbyReadyTest, TheHostLeavingTheLobbyCancelsTheCountdownForEveryone) {
  TwoConsoles();
  PPCContext& c = ctx();
  for (int32_t screen : {31, 37}) {
    CountdownRuns();
    LobbyScreenStep(c, base(), screen);
    EXPECT_NE(CountdownStart(), 0u) << screen;
    ResetLobbyReadyForTesting();
    SetLobbyClockForTesting([this] { return now_; });
  }
  CountdownRuns();
  tb::test::LogCapture logs;
  LobbyScreenStep(c, base(), 29);
  EXPECT_EQ(CountdownStart(), 0u);
  EXPECT_EQ(Flag(base(), host_player_), 0u);
  EXPECT_EQ(Call(slots::CountdownJustStartedHook).u32(), 0u);
  EXPECT_TRUE(logs.Contains("countdown cancelled (the host left the lobby)"));
  EXPECT_EQ(Notices(logs).front(), "Match start cancelled: the host left the lobby");
  EXPECT_EQ(posted_->count(), 1u);
  EXPECT_EQ(posted_->last().r[0], kNetNoticeText);
}

// A ready client whose countdown runs sees the host's start flag go: it
// stops and says so. A lost host (no host player) is the game's to tell, and
// a client that is no longer ready called the start off itself.
TEST_F(LobbyReadyTest, AClientWhoseCountdownTheHostCalledOffIsTold) {
  TwoConsoles();
  PPCContext& c = client_.ctx();
  const uint32_t host_flag = LobbyNetwork::PlayerProperty(host_player_, kStartFlagIndex);
  struct Case {
    bool host_lost, ready, told;
  };
  for (const Case& k : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "host lost " << k.host_lost << ", ready " << k.ready);
    ClientReady(k.ready);
    tb::test::LogCapture logs;
    LobbyNetwork::SetByte(client_.base(), host_flag, 1);
    ASSERT_EQ(CountdownSeconds(c, client_.base()), 3);
    EXPECT_TRUE(logs.Contains("TBLOBBY the host's countdown started"));
    if (k.host_lost) net_.SetHostObject(0);
    else LobbyNetwork::SetByte(client_.base(), host_flag, 0);
    // The lobby's step follows the host whether or not the console draws.
    LobbyScreenStep(c, client_.base(), 31);
    EXPECT_EQ(CountdownSeconds(c, client_.base()), 0);
    EXPECT_EQ(logs.Contains("TBLOBBY countdown cancelled by the host"), k.told);
    const std::vector<std::string> told = Notices(logs);
    EXPECT_EQ(told.size(), k.told ? 1u : 0u) << "told once";
    if (k.told) {
      EXPECT_EQ(told.front(), "Match start cancelled by the host");
    }
    net_.SetHostObject(host_player_);
  }
}

// Once the host's countdown is over its input waits for the match: no way
// back to the set-up page and no second countdown, until the start is
// entered or called off.
TEST_F(LobbyReadyTest, AStartUnderWayTakesTheHostsInput) {
  TwoConsoles();
  CountdownRuns();
  PPCContext& c = ctx();
  EXPECT_FALSE(StartPending(c, base())) << "in the countdown its BACK cancels it";
  now_ += kMusicWithdrawMs;
  HostStart(0);
  now_ += kCountdownMs - kMusicWithdrawMs;
  HostStart(0);
  ASSERT_EQ(CountdownStart(), 0u);
  EXPECT_TRUE(StartPending(c, base()));
  EXPECT_TRUE(HostStart(0)) << "the frame is taken";
  EXPECT_EQ(mask_, 0xA000u) << "without a START";
  Call(slots::tb_lobby_start_request);
  EXPECT_EQ(CountdownStart(), 0u) << "no second countdown";
  // The start flags cleared (the match's end, a cancel) end the wait.
  LobbyNetwork::SetByte(base(), LobbyNetwork::PlayerProperty(host_player_, kStartFlagIndex), 0);
  EXPECT_FALSE(StartPending(c, base()));
  EXPECT_FALSE(HostStart(0));
}

// A client's player gone in the countdown is named on the host; the countdown
// goes on while enough players are left and stops, naming them, when not.
TEST_F(LobbyReadyTest, APlayerWhoLeavesTheCountdownIsNamedAndTooFewLeftCancelIt) {
  for (bool enough : {true, false}) {
    SCOPED_TRACE(enough);
    ResetLobbyReadyForTesting();
    SetLobbyClockForTesting([this] { return now_; });
    ResetDeparturesForTesting();
    if (client_player_ == 0) TwoConsoles();
    const uint32_t third = net_.AddPlayer(*host_, {.number = 2, .name = "Cedar"});
    LobbyNetwork::SetByte(base(), LobbyNetwork::PlayerProperty(third, kStartFlagIndex), 1);
    CountdownRuns();
    HostStart(0);  // the countdown's players seen
    tb::test::LogCapture logs;
    net_.RemovePlayer(third);
    enough_ = enough;
    now_ += 500;
    HostStart(0);
    EXPECT_EQ(CountdownStart() != 0, enough);
    const std::vector<std::string> told = Notices(logs);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "Cedar left the game");
    EXPECT_EQ(told.front(), enough ? "Cedar left the game" : "Match start cancelled: Cedar left");
    EXPECT_EQ(Flag(base(), host_player_), enough ? 1u : 0u);
    enough_ = true;
    now_ += 5000;
  }
}

// Once the countdown is over the host waits for the others to follow it into
// the match: a start that had another console's player and has none left is
// called off, once; one that never had any, or still has one, goes on.
TEST_F(LobbyReadyTest, AStartLeftAloneAfterTheCountdownIsCalledOff) {
  TwoConsoles();
  CountdownRuns();
  now_ += kMusicWithdrawMs;
  HostStart(0);
  now_ += kCountdownMs - kMusicWithdrawMs;
  HostStart(0);
  ASSERT_EQ(CountdownStart(), 0u) << "the countdown is over";
  EXPECT_EQ(Call(slots::StartCalledOffHook).u32(), 0u) << "the client is still there";
  tb::test::LogCapture logs;
  net_.RemovePlayer(client_player_);
  EXPECT_EQ(Call(slots::StartCalledOffHook).u32(), 1u);
  EXPECT_EQ(Flag(base(), host_player_), 0u);
  EXPECT_EQ(Notices(logs).front(), "Match start cancelled: Brook left");
  EXPECT_EQ(Notices(logs).back(), "Brook left the game");
  EXPECT_EQ(Call(slots::StartCalledOffHook).u32(), 0u) << "called off once";
  // The host alone from the start (its own players only) starts alone.
  Call(slots::tb_lobby_start_request);
  ASSERT_NE(CountdownStart(), 0u);
  EXPECT_EQ(Call(slots::StartCalledOffHook).u32(), 0u);
  EXPECT_EQ(Flag(base(), host_player_), 1u);
}

}  // namespace
