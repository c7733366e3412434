// The pause menu's step: opening, the results countdown and confirms, the
// blink timers, the option rows; and the end-of-match awards and scores.
#include <string>
#include <iterator>
#include <vector>

#include "consolelib/user_services.h"
#include "net_session/leaving.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_setup/front_end_setup.h"
#include "players/profile_progress.h"
#include "stage_words/stage_words.h"
#include "game_menus/player_table.h"
#include "players/item_lists.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "render_text/text_bank.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "player_control/player_view.h"
#include "in_game_menu_bench.h"
#include "support/lobby_tables.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

// Bit masks as the menu passes them to PadButtonPressed. They are tested with AND against pads_,
// so one press value can hold several buttons, as Step(1, kStartButton | kBackButton) does.
constexpr uint32_t kStartButton = 0x1000, kBackButton = 0x100000, kConfirmA = 0x8000;

// Runs the menu one step at a time on guest memory, with input, network state and stage change
// replaced by doubles. A test sets up players and fields, calls Step, then reads the fields or the
// recorders. The option rows are doubled as well unless a derived fixture asks for the real ones.
class PauseMenuTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    Stub(0x82108ED0, "SetPlayerItemPair");
    Install();
    // The user index equals the player index, so player i reads pads_[i]. A test that needs a
    // player without a user replaces this double.
    Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
    Double(slots::PlayerOrdinal, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32; });
    // Answers with the pressed bits that match the mask, not with 1. An index of 4 or more reads
    // as nothing pressed, which also keeps 0xFFFFFFFF from indexing past pads_.
    Double(slots::PadButtonPressed, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 < 4 ? (pads_[c.r3.u32] & c.r4.u32) : 0;
    });
    // Zero counts as a centred stick, so no test gets a stick move unless it replaces these.
    DoubleReturning(slots::PadStickLerpX, 0);
    DoubleReturning(slots::PadStickLerpY, 0);
    DoubleReturning(slots::IsNetworkGame, 0);
    DoubleReturning(slots::GetFrameStamp, 0);
    DoubleReturning(slots::PlayerWord480Check, 1);
    stage_ = &Double(slots::SetNextStage);
    // The virtual call reaches the derived override because SetUp runs on the finished object; in
    // a constructor it would not. When the answer is false options_ stays null, so only tests on
    // this fixture itself may read it.
    if (DoubleTheOptions()) options_ = &Double(slots::PauseOptionsUpdate);
    // One tick per step. Tests of the timers and the countdown write their own value before
    // stepping.
    WriteU32(kFrameTicks, 1);
  }
  virtual bool DoubleTheOptions() const { return true; }
  // The current player without building its record again.
  void MakeCurrent(uint32_t i) {
    // The record address, the player index and the stats address must name the same player, so all
    // three are written together. Changing one alone would have the menu read one player's record
    // with another's index.
    WriteU32(kCurrentPlayerWord, RecordAddress(i));
    WriteU32(kControlPlayerIndex, i);
    WriteU32(kMissionStats, kPlayerStatsRecords + kPlayerStatsRecordSize * i);
  }
  void Players(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Player(i);
  }
  // A reference into guest memory, not a copy: writes through it are what the next step reads, and
  // reads after a step see its results.
  PauseMenuFields& Fields(uint32_t i) { return PauseFields(base(), RecordAddress(i)); }
  // One step of player i's menu with its pad's buttons.
  void Step(uint32_t i, uint32_t buttons = 0) {
    // The buttons are down for this one call only. Clearing them afterwards keeps a press from
    // leaking into a later direct call, and leaves the other pads untouched.
    MakeCurrent(i);
    pads_[i] = buttons;
    Call(slots::PauseMenuUpdate);
    pads_[i] = 0;
  }
  // The countdown is a signed value kept in an unsigned guest word, hence the casts here and in
  // CountdownValue.
  void Countdown(int32_t v) { WriteU32(life::kGameStateChangeB, static_cast<uint32_t>(v)); }
  int32_t CountdownValue() const { return static_cast<int32_t>(ReadU32(life::kGameStateChangeB)); }

  // Buttons held on each pad, read by the PadButtonPressed double at the moment of the call.
  uint32_t pads_[4] = {};
  // Answers for the cursor's increase and decrease inputs. They act only where a test installs
  // doubles that return them.
  uint32_t next_ = 0, previous_ = 0;
  CallRecorder* stage_ = nullptr;
  CallRecorder* options_ = nullptr;
};

TEST_F(PauseMenuTest, OnePlayerOpensNothingAndRunsNoTimer) {
  Players(1);
  Step(0, kStartButton);
  EXPECT_EQ(Fields(0).open, 0);
  // The frame adds one tick per step, so a running timer would read 1 here.
  EXPECT_EQ(ReadU32(kBlinkFastTicks), 0u);
}

TEST_F(PauseMenuTest, StartOpensTheOptionsAndBackTheResultsPage) {
  Players(2);
  auto& player = View<PlayerRecord>(base(), RecordAddress(1));
  // The shown values start out different from the real ones, so the checks below can only pass if
  // opening copies them. 0.375 and 0.625 are exact in binary, which makes plain equality fair.
  player.health = 0.375f, player.armour = 0.625f;
  player.shown_health = 1.0f, player.shown_armour = 0.0f;
  Step(1, kStartButton | kBackButton);
  EXPECT_EQ(Fields(1).open, 1);
  EXPECT_EQ(player.shown_health.get(), 0.375f) << "the bars start from the values";
  EXPECT_EQ(player.shown_armour.get(), 0.625f);
  EXPECT_EQ(Fields(1).row, kOptionsFirstRow) << "start wins over back";
  EXPECT_EQ(Fields(1).cursor, 3);
  EXPECT_EQ(Fields(1).sticks_centred, 1);
  EXPECT_EQ(Sounds(159), 1u);
  EXPECT_EQ(options_->count(), 0u) << "the options run from the next step";
  // Player 0 presses back alone, which shows that back does open the results when start is not
  // down with it.
  Step(0, kBackButton);
  EXPECT_EQ(Fields(0).row, kResultsRow);
}

TEST_F(PauseMenuTest, ALongStepTogglesEachBlinkOnce) {
  Players(2);
  // From 0 the fast timer reaches 45, past its period of 20: it toggles once and keeps 45 - 20 =
  // 25, although 25 is again above the period. The slow one goes 100 + 45 = 145, and 145 - 120
  // leaves 25. A loop that took off whole periods would leave 5 in the fast timer.
  WriteU32(kFrameTicks, 45);
  WriteU32(kBlinkSlowTicks, 100);
  Step(0);
  EXPECT_EQ(ReadU32(kBlinkFastTicks), 25u);
  EXPECT_EQ(ReadU32(kBlinkFast), 1u);
  EXPECT_EQ(ReadU32(kBlinkSlowTicks), 25u);
  EXPECT_EQ(ReadU32(kBlinkSlow), 1u);
  Step(1);
  EXPECT_EQ(ReadU32(kBlinkFastTicks), 25u) << "only the first present player drives them";
}

TEST_F(PauseMenuTest, EachBlinkTogglesWhenItsTicksReachItsPeriodAndCountsOnBelowIt) {
  Players(2);
  // The rows sit on both sides of each period. Fast: 0 + 19 stays at 19, while 19 + 1 = 20 toggles
  // and restarts at 0. Slow: 110 + 9 stays at 119, while 119 + 1 = 120 toggles and restarts at 0.
  struct Case {
    uint32_t fast, slow, frame;  // ticks before, the step's ticks
    uint32_t fast_after, fast_on, slow_after, slow_on;
  } cases[] = {{0, 0, 19, 19, 0, 19, 0},
               {19, 100, 1, 0, 1, 101, 0},
               {5, 119, 1, 6, 0, 0, 1},
               {0, 110, 9, 9, 0, 119, 0}};
  for (const Case& c : cases) {
    WriteU32(kBlinkFastTicks, c.fast);
    WriteU32(kBlinkSlowTicks, c.slow);
    // A toggle flips the old value, so both flags start at 0 for each row; otherwise an expected 1
    // would depend on the row before.
    WriteU32(kBlinkFast, 0);
    WriteU32(kBlinkSlow, 0);
    WriteU32(kFrameTicks, c.frame);
    Step(0);
    const std::string row = std::to_string(c.fast) + "/" + std::to_string(c.slow) + " + " + std::to_string(c.frame);
    EXPECT_EQ(ReadU32(kBlinkFastTicks), c.fast_after) << row;
    EXPECT_EQ(ReadU32(kBlinkFast), c.fast_on) << row;
    EXPECT_EQ(ReadU32(kBlinkSlowTicks), c.slow_after) << row;
    EXPECT_EQ(ReadU32(kBlinkSlow), c.slow_on) << row;
  }
}

TEST_F(PauseMenuTest, TheResultsCountdownRestsAtOneAndHoldsInputUntilThen) {
  Players(2);
  WriteU32(kFrameTicks, 30);
  Countdown(90);
  Fields(0).open = 1;
  Fields(0).row = kResultsRow;
  Fields(0).cursor = 3;
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    Step(0, kConfirmA);
    seen.push_back(CountdownValue());
    if (i < 2) {
      EXPECT_EQ(Fields(0).cursor, 3) << "no input while the countdown runs";
    }
  }
  // 90 loses 30 ticks per step: 60, then 30, then 30 - 30 = 0, which is held at 1. The value 1
  // therefore means the countdown is over, and 0 is not used for that.
  EXPECT_EQ(seen, (std::vector<int32_t>{60, 30, 1}));
  EXPECT_EQ(Fields(0).cursor, kConfirmedCursor) << "the step that sees 1 takes input";
}

TEST_F(PauseMenuTest, TheLastOfThreeConfirmsEndsTheMatch) {
  Players(3);
  Countdown(1);
  for (uint32_t i = 0; i < 3; ++i) {
    Fields(i).open = 1;
    Fields(i).row = kResultsRow;
    // Players 0 and 1 have already confirmed and player 2 rests on item 2, so a single press
    // completes the set.
    Fields(i).cursor = i < 2 ? kConfirmedCursor : 2;
  }
  Step(2, kConfirmA);
  ASSERT_EQ(stage_->count(), 1u);
  // 90 is the stage the menu asks for when the match ends; the network tests expect the same
  // number.
  EXPECT_EQ(stage_->last().r[0], 90u);
}

TEST_F(PauseMenuTest, ConfirmWaitsForEveryPresentPlayer) {
  Players(3);
  Countdown(1);
  for (uint32_t i = 0; i < 3; ++i) {
    Fields(i).open = 1;
    Fields(i).row = kResultsRow;
    Fields(i).cursor = 1;
  }
  Step(0, kConfirmA);
  EXPECT_EQ(stage_->count(), 0u);
  // The cursor is placed by hand on 5, so that this press tests the item and not the wait for the
  // other players.
  Fields(1).cursor = 5;
  Step(1, kConfirmA);
  EXPECT_EQ(Fields(1).cursor, 5) << "A does not confirm on row 5";
}

TEST_F(PauseMenuTest, ANetworkObjectNamingNoPresentPlayerIsLeftOut) {
  Players(2);
  DoubleReturning(slots::IsNetworkGame, 1);
  DoubleReturning(slots::NetModeGet, 1);
  DoubleReturning(slots::NetSessionActiveGet, 1);
  // Each pair is an object's address and the player index it names. Index 9 is not present, so if
  // it were counted the match could never end, as nobody could confirm for it.
  NetPlayers({{0x42000000, 0}, {0x42000100, 9}, {0x42000200, 1}});
  Countdown(1);
  // Only player 1's cursor is set here, and that is enough for the confirm to count.
  Fields(1).cursor = kConfirmedCursor;
  Fields(0).open = 1;
  Fields(0).row = kResultsRow;
  Fields(0).cursor = 1;
  Step(0, kConfirmA);
  EXPECT_EQ(stage_->count(), 1u);
}

// On the network the match ends only once every present player the
// network's objects name has confirmed.
TEST_F(PauseMenuTest, OnTheNetworkConfirmWaitsForEveryNamedPlayer) {
  Players(2);
  DoubleReturning(slots::IsNetworkGame, 1);
  DoubleReturning(slots::NetModeGet, 1);
  DoubleReturning(slots::NetSessionActiveGet, 1);
  NetPlayers({{0x42000000, 0}, {0x42000200, 1}});
  Countdown(1);
  for (uint32_t i = 0; i < 2; ++i) {
    Fields(i).open = 1;
    Fields(i).row = kResultsRow;
    Fields(i).cursor = 1;
  }
  // Both named players must have kConfirmedCursor. The first press only moves player 0 there; the
  // second completes the pair and asks for the stage once.
  Step(0, kConfirmA);
  EXPECT_EQ(Fields(0).cursor, kConfirmedCursor);
  EXPECT_EQ(stage_->count(), 0u) << "player 1 has not confirmed";
  Step(1, kConfirmA);
  ASSERT_EQ(stage_->count(), 1u);
  EXPECT_EQ(stage_->last().r[0], 90u);
}

// The flag objects' answer (their slot 6): the byte at +4.
constexpr uint32_t kFlagByte = 4;
void FlagAnswer(PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + kFlagByte); }

// A client on the stage goes back to the front end five seconds after the
// lobby owner's record and every one of the owner's players read set (the
// host has started the next round); the players are the owner's list, which
// the iterator walks from the owner itself.
TEST_F(PauseMenuTest, AClientWaitsOnTheLobbyOwnersPlayersBeforeLeavingTheStage) {
  constexpr uint32_t kOwner = 0x42100000, kTable = 0x42100800, kFirst = 0x42101000, kSecond = 0x42102000;
  constexpr uint32_t kOwnerFlag = 728, kPlayerFlag = 1232, kNextLink = 16;
  // Makes the host function callable from guest code through an address. It goes in the table at
  // +24, which is slot 6 with 4-byte entries.
  const uint32_t answer = tb::test::BindHost(base(), &FlagAnswer);
  WriteU32(kTable + 24, answer);
  // The first word of each flag object points at its function table, so the menu's call through
  // slot 6 lands in FlagAnswer with the flag object in r3.
  for (uint32_t flag : {kOwner + kOwnerFlag, kFirst + kPlayerFlag, kSecond + kPlayerFlag}) WriteU32(flag, kTable);
  // The owner's word at +20 leads to the first player, and that player's word at +16 leads to the
  // second.
  WriteU32(kOwner + 20, kFirst);
  WriteU32(kFirst + kNextLink, kSecond);
  // One present player is enough for this wait, though the menu itself would not open with only
  // one.
  Players(1);
  DoubleReturning(slots::IsNetworkGame, 1);
  DoubleReturning(slots::NetModeGet, 4);
  DoubleReturning(slots::NetSessionActiveGet, 0);
  DoubleReturning(slots::LobbyManagerGet, kOwner);
  uint32_t now = 1000;
  // Captured by reference, so the test moves the clock by changing now. It starts at 1000 because
  // a start time of 0 stands for no wait running.
  Double(slots::NetTimeCachedGet, [&now](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  struct Case {
    uint8_t owner, first, second;
    bool waits;
  };
  // The first case sets all three flags; each of the others clears a different one, so dropping
  // any single check from the code fails a case.
  for (const Case& k : {Case{1, 1, 1, true}, Case{1, 1, 0, false}, Case{1, 0, 1, false}, Case{0, 1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "owner " << +k.owner << " players " << +k.first << " " << +k.second);
    WriteU32(kNetEndWaitStart, 0);
    WriteU8(kOwner + kOwnerFlag + kFlagByte, k.owner);
    WriteU8(kFirst + kPlayerFlag + kFlagByte, k.first);
    WriteU8(kSecond + kPlayerFlag + kFlagByte, k.second);
    // The recorder keeps counting across the cases, so the checks compare with the count before
    // this one.
    const size_t before = stage_->count();
    Step(0);
    EXPECT_EQ(ReadU32(kNetEndWaitStart), k.waits ? now : 0u);
    if (!k.waits) continue;
    // The first step stores the start, 1000. At 5999 the wait is 4999 and nothing happens; at 6000
    // it is 5000, the stage is asked for and the start goes back to 0.
    now += 4999;
    Step(0);
    EXPECT_EQ(stage_->count(), before) << "one millisecond short of five seconds";
    now += 1;
    Step(0);
    ASSERT_EQ(stage_->count(), before + 1);
    EXPECT_EQ(stage_->last().r[0], 90u);
    EXPECT_EQ(ReadU32(kNetEndWaitStart), 0u);
  }
}

TEST_F(PauseMenuTest, ResultsCursorMovesWithinItsItems) {
  Players(2);
  Double(slots::PauseMenuInputIncrease, [this](PPCContext& c, uint8_t*) { c.r3.u64 = next_; });
  Double(slots::PauseMenuInputDecrease, [this](PPCContext& c, uint8_t*) { c.r3.u64 = previous_; });
  Fields(0).open = 1;
  Fields(0).row = kResultsRow;
  Fields(0).cursor = 3;
  // 3 is the last item, so a further increase neither wraps nor plays a sound.
  next_ = 1;
  Step(0);
  EXPECT_EQ(Fields(0).cursor, 3);
  EXPECT_EQ(Sounds(159), 0u);
  next_ = 0;
  previous_ = 1;
  // Two decreases go 3, 2, 1. The third is refused, and only once the countdown has reached 1 does
  // the same input get to item 0.
  Step(0);
  Step(0);
  EXPECT_EQ(Fields(0).cursor, 1);
  Step(0);
  EXPECT_EQ(Fields(0).cursor, 1) << "outside the results item 0 is out of reach";
  Countdown(1);
  Step(0);
  EXPECT_EQ(Fields(0).cursor, 0);
}

// A stick reads as centred at 0 and at -1 (the lerp's rest), and both must
// rest for the next push to count.
TEST_F(PauseMenuTest, TheSticksRestAtZeroAndMinusOneOnly) {
  Players(2);
  Fields(0).open = 1;
  Fields(0).row = kOptionsFirstRow;
  int32_t x = 0, y = 0;
  Double(slots::PadStickLerpX, [&x](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(x); });
  Double(slots::PadStickLerpY, [&y](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(y); });
  struct Case {
    int32_t x, y, centred;
  } cases[] = {{0, 0, 1}, {-1, 0, 1}, {0, -1, 1}, {-1, -1, 1}, {1, 0, 0},
               {-2, 0, 0}, {0, 1, 0}, {0, -2, 0}, {1, -1, 0}};
  for (const Case& c : cases) {
    x = c.x;
    y = c.y;
    // Starts from the opposite of the expected value, so a step that left the field alone would
    // fail in every row.
    Fields(0).sticks_centred = 1 - c.centred;
    Step(0);
    EXPECT_EQ(Fields(0).sticks_centred, c.centred) << c.x << ", " << c.y;
  }
}

// Lets the real option code run over a small row table. The two pages are interleaved, so a lookup
// that ignored the page would land on the wrong row.
class PauseOptionsTest : public PauseMenuTest {
 protected:
  bool DoubleTheOptions() const override { return false; }
  void SetUp() override {
    PauseMenuTest::SetUp();
    // id, page: page 0 rows 8, 10, 17; page 1 rows 16, 25.
    const int32_t rows[][2] = {{8, 0}, {10, 0}, {16, 1}, {17, 0}, {25, 1}};
    // Each row takes 12 bytes, with its id at +0 and its page at +4.
    for (uint32_t i = 0; i < 5; ++i) {
      WriteU32(kPauseOptionRows + 12 * i, static_cast<uint32_t>(rows[i][0]));
      WriteU32(kPauseOptionRows + 12 * i + 4, static_cast<uint32_t>(rows[i][1]));
    }
    WriteU32(kPauseOptionRowCount, 5);
    Players(2);
    MakeCurrent(0);
    Fields(0).open = 1;
    Fields(0).row = 8;
  }
  // The lookups return the address of a row, not its id; the id is the first word there.
  int32_t RowAfter(const rex::GuestFunctionSlot& s, int32_t id) {
    return static_cast<int32_t>(ReadU32(Call(s, {static_cast<uint32_t>(id)}).u32()));
  }
  // Calls the option code directly, without PauseMenuUpdate around it, so blink timers and
  // countdown do not move. It presses pad 0 only, so player 0 must be current.
  void Options(uint32_t buttons) {
    pads_[0] = buttons;
    Call(slots::PauseOptionsUpdate);
    pads_[0] = 0;
  }
};

TEST_F(PauseOptionsTest, RowLookupsStayInTheirPageAndFallBackToTheFirstRow) {
  // Page 0 holds 8, 10 and 17. Next from 17 wraps to 8 and previous from 8 wraps to 17; row 16,
  // which lies between them in the table, is passed over.
  EXPECT_EQ(RowAfter(slots::NextOptionRowInGroup, 8), 10);
  EXPECT_EQ(RowAfter(slots::NextOptionRowInGroup, 17), 8);
  EXPECT_EQ(RowAfter(slots::PrevOptionRowInGroup, 8), 17);
  EXPECT_EQ(RowAfter(slots::NextOptionRowInGroup, 16), 25);
  EXPECT_EQ(RowAfter(slots::FindOptionRowByGroup, 1), 16);
  EXPECT_EQ(Call(slots::FindOptionEntry, {99}).u32(), kPauseOptionRows);
  EXPECT_EQ(Call(slots::NextOptionRowInGroup, {99}).u32(), kPauseOptionRows);
  // With no rows counted even the known id 10 gets the table's first address, so callers always
  // receive an address and never a null.
  WriteU32(kPauseOptionRowCount, 0);
  EXPECT_EQ(Call(slots::FindOptionEntry, {10}).u32(), kPauseOptionRows);
}

TEST_F(PauseOptionsTest, SelectOpensPagesTogglesBitsAndCyclesTheLayout) {
  // Holds the up and down moves off, so that any change of row comes from select or back.
  DoubleReturning(slots::PauseMenuInputNext, 0);
  DoubleReturning(slots::PauseMenuInputPrev, 0);
  Fields(0).row = 10;
  Options(kConfirmA);
  EXPECT_EQ(Fields(0).row, 16) << "row 10 opens page 1";
  uint32_t layout = 3;
  Double(slots::GetPlayerControlLayout, [&](PPCContext& c, uint8_t*) { c.r3.u64 = layout; });
  auto& set_layout = Double(slots::SetPlayerControlLayout, [&](PPCContext& c, uint8_t*) { layout = c.r4.u32; });
  // The row is now 16, which steps the layout. 3 is the last one, so it wraps to 0.
  Options(kConfirmA);
  EXPECT_EQ(layout, 0u);
  EXPECT_EQ(set_layout.count(), 1u);
  uint32_t bit = 1;
  Double(slots::GetPlayerOptionBit3, [&](PPCContext& c, uint8_t*) { c.r3.u64 = bit; });
  Double(slots::SetPlayerOptionBit3, [&](PPCContext& c, uint8_t*) { bit = c.r4.u32; });
  Fields(0).row = 17;
  Options(kConfirmA);
  Options(kConfirmA);
  EXPECT_EQ(bit, 1u) << "two toggles leave the bit";
  Fields(0).row = 16;
  Options(0x4000);
  EXPECT_EQ(Fields(0).row, 10) << "back on page 1 selects row 10";
}

TEST_F(PauseOptionsTest, BackOnTheFirstPageClosesUnlessTheResultsRun) {
  DoubleReturning(slots::PauseMenuInputNext, 0);
  DoubleReturning(slots::PauseMenuInputPrev, 0);
  // While the countdown is not 0, back on the first page must leave the menu open.
  Countdown(5);
  Options(0x4000);
  EXPECT_EQ(Fields(0).open, 1);
  Countdown(0);
  // Player 1 is named as the one who paused while player 0 closes. The pause word must survive, as
  // only the pausing player's close may lift it.
  WriteU32(kPausingPlayer, 1);
  WriteU32(kGamePausedWord, 1);
  Double(slots::SetPauseWord);
  Options(0x4000);
  EXPECT_EQ(Fields(0).open, 0);
  EXPECT_EQ(Fields(0).close_timer, 60);
  EXPECT_EQ(ReadU32(kGamePausedWord), 1u) << "another player paused the game";
}

// A page of rows for every select and back case: the first row of page g
// is the row id a page-g open selects.
class PauseOptionRowsTest : public PauseOptionsTest {
 protected:
  void SetUp() override {
    PauseOptionsTest::SetUp();
    // Page 0 starts at row 5, and pages 1 to 6 start at rows 18 to 23 in order, so the row reached
    // tells which page was opened. Row 10 sits alone on page 7.
    const int32_t rows[][2] = {{5, 0},  {8, 0},  {9, 0},  {12, 0}, {14, 0}, {15, 0}, {18, 1}, {19, 2}, {20, 3},
                               {21, 4}, {22, 5}, {23, 6}, {24, 0}, {25, 0}, {26, 0}, {27, 0}, {10, 7}};
    for (uint32_t i = 0; i < std::size(rows); ++i) {
      WriteU32(kPauseOptionRows + 12 * i, static_cast<uint32_t>(rows[i][0]));
      WriteU32(kPauseOptionRows + 12 * i + 4, static_cast<uint32_t>(rows[i][1]));
    }
    WriteU32(kPauseOptionRowCount, static_cast<uint32_t>(std::size(rows)));
    DoubleReturning(slots::PauseMenuInputNext, 0);
    DoubleReturning(slots::PauseMenuInputPrev, 0);
    Double(slots::SetPauseWord);
  }
};

TEST_F(PauseOptionRowsTest, SelectOnEachRowOpensItsPageOrClosesTheMenu) {
  uint32_t network = 0;
  Double(slots::IsNetworkGame, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(slots::NetModeGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  // A close_timer of 7 marks the field as untouched. Row 5 opens page 4 (row 21) offline and page
  // 5 (row 22) on the network; row 8 closes and sets 60; rows 25 and 27 return to page 0; row 12
  // stays where it is.
  const struct {
    int32_t row, network, row_after, open, close_timer;
  } cases[] = {
      {5, 0, 21, 1, 7},  {5, 1, 22, 1, 7},  // the network's own page
      {8, 0, 8, 0, 60},  {9, 0, 23, 1, 7},  {14, 0, 19, 1, 7}, {15, 0, 20, 1, 7},
      {25, 0, 5, 1, 7},  {27, 0, 5, 1, 7},  {12, 0, 12, 1, 7},
      {99, 0, 21, 1, 7},  // a row not in the table acts as its first
  };
  for (const auto& c : cases) {
    network = static_cast<uint32_t>(c.network);
    Fields(0).row = c.row;
    Fields(0).open = 1;
    Fields(0).close_timer = 7;
    Options(kConfirmA);
    EXPECT_EQ(Fields(0).row, c.row_after) << c.row << " network " << c.network;
    EXPECT_EQ(Fields(0).open, c.open) << c.row;
    EXPECT_EQ(Fields(0).close_timer, c.close_timer) << c.row;
  }
}

TEST_F(PauseOptionRowsTest, EachBitRowTogglesItsOwnOptionForThePlayer) {
  MakeCurrent(1);
  Fields(1).open = 1;
  // The pairing is not in plain order: row 20 belongs to bit 7 and row 21 to bit 6.
  const struct {
    int32_t row;
    rex::GuestFunctionSlot *get, *set;
  } cases[] = {{18, &slots::GetPlayerOptionBit4, &slots::SetPlayerOptionBit4},
               {19, &slots::GetPlayerOptionBit5, &slots::SetPlayerOptionBit5},
               {20, &slots::GetPlayerOptionBit7, &slots::SetPlayerOptionBit7},
               {21, &slots::GetPlayerOptionBit6, &slots::SetPlayerOptionBit6},
               {22, &slots::GetPlayerOptionBit8, &slots::SetPlayerOptionBit8},
               {23, &slots::GetPlayerOptionBit9, &slots::SetPlayerOptionBit9}};
  std::vector<CallRecorder*> sets;
  for (const auto& c : cases) {
    // Row 20's option starts on and the others start off, so both directions of the toggle are
    // covered.
    DoubleReturning(*c.get, c.row == 20 ? 1 : 0);
    sets.push_back(&Double(*c.set));
  }
  for (size_t k = 0; k < std::size(cases); ++k) {
    Fields(1).row = cases[k].row;
    // Player 1 is current, so the press goes to pad 1; the Options helper would press pad 0.
    pads_[1] = kConfirmA;
    Call(slots::PauseOptionsUpdate);
    pads_[1] = 0;
    // After step k the setters up to k have one call each and the later ones none, so a row that
    // also set another row's option is caught at once.
    for (size_t j = 0; j < std::size(cases); ++j) ASSERT_EQ(sets[j]->count(), j <= k ? 1u : 0u) << cases[k].row;
    EXPECT_EQ(sets[k]->last().r[0], 1u) << cases[k].row;
    EXPECT_EQ(sets[k]->last().r[1], cases[k].row == 20 ? 0u : 1u) << cases[k].row;
    EXPECT_EQ(Fields(1).row, cases[k].row);
  }
}

TEST_F(PauseOptionRowsTest, RowTwelveAsksForTheSignInScreenOnlyWhenSignedIn) {
  MakeCurrent(1);
  uint32_t signed_in = 1;
  auto& state = Double(slots::__imp__XamUserGetSigninState, [&](PPCContext& c, uint8_t*) { c.r3.u64 = signed_in; });
  auto& ui = Double(slots::SystemUiRequestHook);
  Fields(1).row = 12;
  // Signed in first, then signed out. The state is asked for both times, but the screen is
  // requested only the first time, for user 1.
  for (uint32_t s : {1u, 0u}) {
    signed_in = s;
    pads_[1] = kConfirmA;
    Call(slots::PauseOptionsUpdate);
    pads_[1] = 0;
  }
  ASSERT_EQ(state.count(), 2u);
  EXPECT_EQ(state.last().r[0], 1u);
  ASSERT_EQ(ui.count(), 1u);
  EXPECT_EQ(ui.last().r[0], 1u);
}

TEST_F(PauseOptionRowsTest, QuitLeavesThroughTheLobbyOnlineAndEndsTheMatchOffline) {
  uint32_t multiplayer = 0;
  Double(slots::NetMultiplayerFlagGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = multiplayer; });
  auto& transition = Double(slots::GameStateTransition);
  auto& message = Double(slots::LobbyMessageSend);
  auto& net_state = Double(slots::SetFrontEndNetState);
  for (int32_t row : {24, 26}) {
    for (uint32_t m : {0u, 1u}) {
      multiplayer = m;
      // Each pairing of row and mode counts its calls from zero.
      transition.calls.clear(), message.calls.clear(), net_state.calls.clear(), stage_->calls.clear();
      sounds_->calls.clear();
      Fields(0).row = row;
      Fields(0).open = 1;
      Fields(0).close_timer = 7;
      Options(kConfirmA);
      EXPECT_EQ(Fields(0).open, 0) << row;
      // Quitting sets the timer to 0, unlike a plain close, which sets 60. The 7 written above
      // shows that the field was really written.
      EXPECT_EQ(Fields(0).close_timer, 0) << row;
      EXPECT_EQ(sounds_->count(), 1u) << row;
      // m serves both as the mode and as the expected count: offline makes one transition and no
      // lobby calls, online makes each lobby call once and no transition.
      EXPECT_EQ(transition.count(), m == 0 ? 1u : 0u) << row;
      EXPECT_EQ(message.count(), m) << row;
      ASSERT_EQ(net_state.count(), m) << row;
      ASSERT_EQ(stage_->count(), m) << row;
      if (m != 0) {
        EXPECT_EQ(net_state.last().r[0], 27u);
        EXPECT_EQ(stage_->last().r[0], 90u);
      }
    }
  }
}

TEST_F(PauseOptionRowsTest, BackReturnsToTheRowThatOpensThePage) {
  // Pages 4 and 5 both return to row 5, since that row opens either of them. Row 10's page 7 has
  // no row to return to, so nothing changes; row 24 is on page 0, where back closes the menu.
  const struct {
    int32_t row, row_after, open;
  } cases[] = {{18, 10, 1}, {19, 14, 1}, {20, 15, 1}, {21, 5, 1}, {22, 5, 1}, {23, 9, 1}, {10, 10, 1}, {24, 24, 0}};
  for (const auto& c : cases) {
    Fields(0).row = c.row;
    Fields(0).open = 1;
    Options(0x4000);
    EXPECT_EQ(Fields(0).row, c.row_after) << c.row;
    EXPECT_EQ(Fields(0).open, c.open) << c.row;
  }
}

// Close from any row; a player without a user index takes no keys but the
// moves.
TEST_F(PauseOptionRowsTest, CloseWorksOnAnyRowAndAPlayerWithoutAUserTakesNoKeys) {
  for (uint32_t key : {0x1000u, 0x100000u}) {
    Fields(0).row = 14;
    Fields(0).open = 1;
    Options(key);
    EXPECT_EQ(Fields(0).open, 0) << key;
    EXPECT_EQ(Fields(0).row, 14) << key;
  }
  // The answer for a player without a user. The zero count on the lookup below shows that select
  // stops before it even looks for the row.
  Double(slots::UserIndexForPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xFFFFFFFFu; });
  auto& find = Double(slots::FindOptionEntry);
  Fields(0).open = 1;
  Options(0x1000 | kConfirmA);
  EXPECT_EQ(Fields(0).open, 1);
  EXPECT_EQ(find.count(), 0u);
}

// Up and down by the pad's buttons, or by the stick once it was centred:
// pushed up is above 0, pushed down below -1.
TEST_F(PauseOptionsTest, ButtonsAndACentredStickMoveWithinThePage) {
  // The input functions are not doubled here, so the moves run from buttons and stick to the row.
  // Page 0 is 8, 10, 17: down from 8 gives 10, and up wraps to 17.
  int32_t stick = 0;
  auto& lerp = Double(slots::PadStickLerpY, [&](PPCContext& c, uint8_t*) { c.r3.u64 = static_cast<uint32_t>(stick); });
  const struct {
    uint32_t buttons;
    int32_t stick, centred, row_after;
  } cases[] = {
      {0x0400, 0, 1, 10}, {0x0004, 0, 1, 10}, {0x0800, 0, 1, 17}, {0x0008, 0, 1, 17},
      {0, 1, 1, 17},      {0, 1, 0, 8},       {0, -2, 1, 10},     {0, -2, 0, 8},
      {0, 0, 1, 8},       {0, -1, 1, 8},
      {0x0303, 0, 1, 8},  // the sideways buttons move no row
  };
  for (const auto& c : cases) {
    stick = c.stick;
    Fields(0).row = 8;
    Fields(0).sticks_centred = c.centred;
    sounds_->calls.clear();
    lerp.calls.clear();
    Options(c.buttons);
    EXPECT_EQ(Fields(0).row, c.row_after) << std::hex << c.buttons << std::dec << " stick " << c.stick << " centred "
                                          << c.centred;
    EXPECT_EQ(sounds_->count(), c.row_after != 8 ? 1u : 0u);
    // The stick is read when no button is down. Its call carries pad 0 and the range -2 to 1,
    // which reaches one step beyond each of the two rest values, -1 and 0.
    if (c.buttons == 0) {
      ASSERT_FALSE(lerp.calls.empty());
      EXPECT_EQ(lerp.calls[0].r[0], 0u);
      EXPECT_EQ(static_cast<int32_t>(lerp.calls[0].r[1]), -2);
      EXPECT_EQ(lerp.calls[0].r[2], 1u);
    }
  }
}

TEST_F(PauseOptionsTest, TheGameTypeCheckPassesKindOneOnlyForZero) {
  uint32_t type = 0;
  Double(slots::GetGameTypeIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  // Type 1 accepts 0 and refuses 1, types 0 and 6 accept 1, type 2 accepts 0, and type 7 refuses
  // even 0.
  const struct {
    uint32_t type, v, answer;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 1, 1}, {6, 1, 1}, {7, 0, 0}, {2, 0, 1}};
  for (const auto& c : cases) {
    type = c.type;
    EXPECT_EQ(Call(slots::GameTypeCheck, {c.v}).u32(), c.answer) << c.type << " " << c.v;
  }
}

}  // namespace
