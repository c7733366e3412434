/*
 * Checks the front end's screen 29, the network match set-up, by running its update and draw
 * routines against game memory the tests fill in by hand. A test writes the session state, the
 * pointer and a button press, runs one frame, then reads back the selected row, the requested
 * screen, the back steps or the recorded calls. The fixture supplies a baseline with an
 * online-neutral lobby and no screen requested, and tests change just what they need. Drawing is
 * checked separately, as an ordered list of what was drawn.
 */
#include <gtest/gtest.h>

#include "front_end_menus/front_end_menus.h"
#include "game_audio/game_audio.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/later_screens.h"
#include "game/front_end_lobby/net_setup_bench.h"
#include "render_text/render_text.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

constexpr uint32_t kA = 0x8000, kB = 0x4000, kStart = 0x1000;

class NetworkSetupScreenTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    Double(slots::PrepareNetworkMatchStart);
    Double(slots::SyncMatchSetup);
    // Zero keeps the pointer on the set-up rows; the lobby player test replaces this with 1, which
    // takes the rows away from it.
    DoubleReturning(slots::LobbyPlayerScan, 0);
    DoubleReturning(slots::NetworkKindCheck, 0);
    // These three edges place the prompts for the tests. A pointer at x 100 is left of 350 and so
    // works the rows, 400,260 lies on the second prompt (250 to 280), and 400,300 lies on the back
    // prompt.
    WriteF32(kPromptRegionLeft, 350.0f);
    WriteF32(kSecondPromptTop, 250.0f);
    WriteF32(kBackRegionTop, 280.0f);
    WriteU32(kMenuPadWord, 0);
    WriteU32(kNetSetupListBase, 0);
    WriteU32(kGameTypeIndex, 2);  // 2..4 players
    WriteU32(kFrontEndMode, 2);
    WriteU32(fe::kMatchPlayerCount, 3);
    WriteU8(kYesNoChoice, 0);
    // All ones means no screen has been requested, so a test can tell an untouched request from a
    // real screen number.
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  }
  // Runs one update with the pointer at x, y and the given buttons newly pressed on pad 0. The row
  // comes back signed because the update stores -1 when no row is selected.
  int32_t Frame(float y, uint32_t pressed = 0, float x = 100.0f) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::FrontEndScreen29Update);
    // Cleared so that a press lasts one frame and cannot leak into the next call.
    Pad(0).pressed = 0;
    return static_cast<int32_t>(ReadU32(kNetSetupRow));
  }
};

TEST_F(NetworkSetupScreenTest, TheSessionRowTakesAPlaceOnlyOnline) {
  Record(slots::MenuStickInput);  // the bench checks the pointer keeps the stick's own speeds
  struct Case {
    uint32_t word;
    float y;
    int32_t row;
  };
  // Rows are 20 units tall from about y 100. At y 210 word 1 gives row 6, because the session row
  // 5 is left out, while word 2 gives row 5 and moves row 6 down to y 230. Positions beyond either
  // end clamp: y 0 gives row 0 and y 300 gives row 6.
  for (const Case& k : {Case{1, 210, 6}, Case{2, 210, 5}, Case{2, 230, 6}, Case{1, 300, 6}, Case{1, 0, 0}}) {
    me_->multiplayer = k.word;
    EXPECT_EQ(Frame(k.y), k.row) << k.word << " " << k.y;
  }
  EXPECT_EQ(Count("MenuStickInput"), 5u);
}

// The session row flips the option; the lobby's flag stays on while a
// joined session holds it.
TEST_F(NetworkSetupScreenTest, TheSessionRowFlipsTheOptionAndTheLobbyFlagFollowsItOrAJoin) {
  me_->multiplayer = 2;
  struct Case {
    uint8_t option, joined, option_after, lobby_flag;
  };
  // The lobby flag is the new option or the joined flag. With option 1 and joined 1, the press
  // turns the option to 0 but the lobby flag stays 1.
  for (const Case& k : {Case{0, 0, 1, 1}, Case{1, 0, 0, 0}, Case{1, 1, 0, 1}, Case{0, 1, 1, 1}}) {
    WriteU8(mp::kSessionOptionFlag, k.option);
    WriteU8(kSessionJoinedFlag, k.joined);
    // 9 is neither flag value, so the check below passes only if the update really wrote the
    // property.
    LobbyNetwork::SetByte(base(), LobbyNetwork::kManager + kSessionFlagsProperty, 9);
    EXPECT_EQ(Frame(210, kA), 5);
    EXPECT_EQ(ReadU8(mp::kSessionOptionFlag), k.option_after) << +k.option << " " << +k.joined;
    EXPECT_EQ(Lobby(kSessionFlagsProperty), k.lobby_flag) << +k.option << " " << +k.joined;
  }
}

TEST_F(NetworkSetupScreenTest, APlayerCountRowThatCannotChangeIsSkipped) {
  // Bytes 2 and 3 of the entry for game type 0 bound the player count. With both at 2 there is
  // nothing to choose, so y 100, normally row 0, selects row 1.
  WriteU8(fe::kGameTypeTable + 2, 2);
  WriteU8(fe::kGameTypeTable + 3, 2);
  WriteU32(kGameTypeIndex, 0);
  EXPECT_EQ(Frame(100), 1);
}

TEST_F(NetworkSetupScreenTest, ThePlayerCountWrapsToTheLargerOfTheMatchAndTheMinimum) {
  // Stepping up from the maximum of 4 wraps to the larger of the match's players and the type's
  // minimum of 2, so a match of 3 gives 3, not 2.
  for (auto [match, expect] : std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {3, 3}}) {
    WriteU32(fe::kMatchPlayerCount, match);
    WriteU32(kSetupPlayerCount, 4);
    Frame(100, kA);
    EXPECT_EQ(ReadU32(kSetupPlayerCount), expect) << match;
  }
  // Below the maximum a press adds one. The match count is still 3 from the loop's last pass.
  WriteU32(kSetupPlayerCount, 2);
  Frame(100, kA);
  EXPECT_EQ(ReadU32(kSetupPlayerCount), 3u);
}

// A press on a row opens its screen (the teams 20, the stage 19, the limits
// 32, the modifiers 43) or, on the stage-order row, steps it in place.
TEST_F(NetworkSetupScreenTest, EachRowOpensItsScreenOrStepsInPlace) {
  me_->multiplayer = 1;
  CallRecorder& next = Double(slots::NextSetupRow);
  struct Case {
    float y;
    int32_t row;
    uint32_t request;
    size_t steps;
  };
  const uint32_t none = static_cast<uint32_t>(-1);
  // Word 1 has no session row, so y 200 lands on row 6 straight after row 4.
  for (const Case& c : {Case{120, 1, 20, 0}, Case{140, 2, none, 1}, Case{160, 3, 19, 0}, Case{180, 4, 32, 0},
                        Case{200, 6, 43, 0}}) {
    SCOPED_TRACE(c.y);
    next.calls.clear();
    // Reset for each case, since the stage-order row expects no request and would otherwise see
    // the one left by the row before it.
    WriteU32(kRequestedScreen, none);
    EXPECT_EQ(Frame(c.y, kA), c.row);
    EXPECT_EQ(ReadU32(kRequestedScreen), c.request);
    EXPECT_EQ(next.count(), c.steps);
  }
}

// Over the lobby's players the rows take no pointer: a press opens the
// hovered player's card.
TEST_F(NetworkSetupScreenTest, OverTheLobbysPlayersAPressOpensTheHoveredCard) {
  me_->multiplayer = 1;
  Record(slots::PlaySoundEffect);
  DoubleReturning(slots::LobbyPlayerScan, 1);
  const uint32_t none = static_cast<uint32_t>(-1);
  struct Case {
    int32_t card;
    uint32_t press, request;
    size_t sounds;
  };
  // A card opens only with both a hovered player and a press: -1 with a press does nothing, and
  // neither does card 0 without one.
  for (const Case& c : {Case{0, kA, 37, 1}, Case{3, kA, 37, 1}, Case{-1, kA, none, 0}, Case{0, 0, none, 0}}) {
    SCOPED_TRACE(testing::Message() << c.card << " " << c.press);
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(c.card));
    WriteU32(kRequestedScreen, none);
    // At y 100 a press would normally step this count from 2 to 3, so finding 2 afterwards shows
    // the row was bypassed.
    WriteU32(kSetupPlayerCount, 2);
    ClearCalls();
    EXPECT_EQ(Frame(100, c.press), -1);
    EXPECT_EQ(ReadU32(kRequestedScreen), c.request);
    EXPECT_EQ(Count("PlaySoundEffect"), c.sounds);
    if (c.sounds != 0) {
      EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), 199u);
    }
    EXPECT_EQ(ReadU32(kSetupPlayerCount), 2u) << "the player count row under the pointer is not acted on";
  }
}

TEST_F(NetworkSetupScreenTest, StartOpensTheLobbyAndBackLeaves) {
  me_->multiplayer = 1;
  Frame(100, kStart);
  EXPECT_EQ(ReadU32(kRequestedScreen), 31u) << "START anywhere";
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  // The message count is cumulative, so it must still be 0 here for the single message after the
  // next frame to belong to leaving.
  Frame(260, kB, 400);
  EXPECT_EQ(ReadU32(kBackSteps), 0u) << "B does nothing on the second prompt";
  EXPECT_EQ(net_.messages->count(), 0u);
  Frame(100, kB);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 28u);
  EXPECT_EQ(net_.messages->count(), 1u);
}

TEST_F(NetworkSetupScreenTest, WithoutASessionOnlyTheWayBackWorks) {
  me_->mode = 0;
  me_->multiplayer = 0;
  Frame(100, kB);
  EXPECT_EQ(net_.messages->count(), 0u);
  EXPECT_EQ(ReadU32(kBackSteps), 0u) << "no kind of network play, no way back";
  // Word 2 with mode 3 stands for a session still coming up. Pressing A on the back prompt then
  // leaves to fallback screen 38, where the test above, pressing B, expects 28.
  me_->multiplayer = 2;
  me_->mode = 3;
  Frame(300, kA, 400);
  EXPECT_EQ(net_.messages->count(), 1u) << "the session being brought up is told";
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 38u);
  EXPECT_EQ(ReadU32(kRequestedScreen), static_cast<uint32_t>(-1));
}

// Screen 29 whole: the heading by the network-play word, the waiting text
// until the session runs and the set-up summary once it does, and the note
// of a joined session on the second kind of play only.
TEST_F(NetworkSetupScreenTest, TheSetupScreenDrawsItsHeadingAndTheWaitingTextOrTheSummary) {
  RecordDrawing();
  for (auto* s : tb::test::SlotList{&slots::DrawMenuBackdrop, &slots::DrawPlayerCard, &slots::DrawPromptThird,
                                    &slots::DrawPromptSecond,
                  &slots::DrawMenuCursor, &slots::DrawMatchSetupSummary, &slots::TextSetDrawMode,
                  &slots::TextSetWrapWidth})
    Record(*s);
  // The note's layout is three consecutive floats: wrap width 300, then x 60 and y 250, which
  // reappear below in the wrap call and in "at 60,250".
  WriteF32(kNetSetupNote, 300.0f);
  WriteF32(kNetSetupNote + 4, 60.0f);
  WriteF32(kNetSetupNote + 8, 250.0f);
  WriteU32(kNetSetupRow, 3);
  const std::vector<std::string> waiting = {"block T40252 50,115 0xffffff90"};
  const std::vector<std::string> note = {"text T40346", "at 60,250", "colour 0x70"};
  struct Case {
    uint32_t word, mode;
    uint8_t joined;
    std::string heading;
    bool summary, noted;
  };
  // Mode 4 brings the summary, while 3 and 0 keep the waiting text. The note needs word 2, mode 4
  // and the joined flag together, so only the second case has it; the last two each drop one of
  // these.
  for (const Case& c : {Case{1, 3, 1, "T40248", false, false}, Case{2, 4, 1, "T40333", true, true},
                        Case{2, 0, 0, "T40333", false, false}, Case{1, 4, 1, "T40248", true, false},
                        Case{2, 4, 0, "T40333", true, false}}) {
    SCOPED_TRACE(testing::Message() << c.word << " " << c.mode << " " << int{c.joined});
    me_->multiplayer = c.word;
    me_->mode = c.mode;
    WriteU8(kSessionJoinedFlag, c.joined);
    ClearCalls();
    Call(slots::FrontEndScreen29Draw);
    // The comparison is exact and ordered, with the cursor last so that it lands on top. The
    // summary does not appear in this list and is checked through its recorded calls instead.
    std::vector<std::string> want = {"backdrop", "cards", "prompt 3", "prompt 2 1", "block " + c.heading + " 50,96 0xff"};
    if (!c.summary) want.insert(want.end(), waiting.begin(), waiting.end());
    if (c.noted) want.insert(want.end(), note.begin(), note.end());
    want.push_back("cursor");
    EXPECT_EQ(Drawn(), want);
    const auto summaries = Calls("DrawMatchSetupSummary");
    // A fatal check, so a missing call ends the test before the first element of an empty list is
    // read.
    ASSERT_EQ(summaries.size(), c.summary ? 1u : 0u);
    if (c.summary) {
      EXPECT_EQ(summaries[0].u(3), 3u);  // the row under the pointer
      EXPECT_EQ(summaries[0].u(4), 1u);  // the full form
    }
    const auto modes = Calls("TextSetDrawMode");
    const auto wraps = Calls("TextSetWrapWidth");
    ASSERT_EQ(modes.size(), c.noted ? 1u : 0u);
    ASSERT_EQ(wraps.size(), c.noted ? 1u : 0u);
    if (c.noted) {
      EXPECT_EQ(modes[0].u(5), 0u);
      EXPECT_EQ(wraps[0].f[0], 300.0);
    }
  }
}

}  // namespace
}  // namespace tb::test
