/*
 * Drives the network lobby's enter, update and draw routines as guest calls against prepared
 * memory, then checks the words and calls they leave behind. LobbyScreenTest puts doubles in place
 * of the clock, the start request and the ready button; a test adds players, places the cursor,
 * enters the lobby where the start delay matters, runs one Frame for a press and reads the words
 * back. LobbyDrawTest builds on it with recorders for text and drawing and compares the resulting
 * picture. The tests share the bench's me_ record, whose host flag and mode decide which side of
 * the session the lobby plays.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game/front_end_lobby/net_setup_bench.h"
#include "players/present_players.h"
#include "net_transport/net_clock.h"
#include "front_end_menus/front_end_menus.h"
#include "players/profile_progress.h"
#include "render_text/render_text.h"
#include "game_menus/player_table.h"
#include "support/unplaced_notes.h"

namespace tb::test {
namespace {

using namespace tb::netfront;

constexpr uint32_t kStart = 0x1000, kB = 0x4000, kA = 0x8000;

class LobbyScreenTest : public NetSetupBench {
 protected:
  void SetUp() override {
    NetSetupBench::SetUp();
    // The double reads now_ when it is called, so a test moves time by assigning now_ and installs
    // nothing new.
    Double(slots::NetTimeCachedGet, [this](PPCContext& c, uint8_t*) { c.r3.u64 = now_; });
    DoubleReturning(slots::EnoughPlayersForGameType, 1);
    // With 0 no card takes the pointer, and a frame goes on to the prompts and the back box.
    DoubleReturning(slots::LobbyPlayerScan, 0);
    Double(slots::UpdateViewLayout);
    Double(slots::SyncMatchSetup);
    // The port's START box and start request as recording stand-ins: START
    // anywhere adds START to the mask and takes the frame.
    host_start_ = &Double(slots::tb_lobby_host_start, [this](PPCContext& c, uint8_t* b) {
      const bool start = (Pad(0).pressed & kStart) != 0;
      if (start) Store32(b, c.r3.u32, Load32(b, c.r3.u32) | kStart);
      c.r3.u64 = start ? 1 : 0;
    });
    start_request_ = &Double(slots::tb_lobby_start_request, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // A 0 lets a guest's frame go on to its other input; a 1 would end the frame there.
    ready_button_ = &Double(slots::ReadyButtonHook, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The bounds differ from one another, so a region tested against the wrong word would move and
    // show up in the pointer table further down.
    WriteF32(kPromptRegionLeft, 350.0f);
    WriteF32(kBackRegionTop, 280.0f);
    WriteF32(mp::kStartPromptBottom, 60.0f);
    WriteF32(kLobbyStartX2, 250.0f);
    WriteF32(kLobbyStartY2, 30.0f);
    WriteF32(kLobbyPickerFirst, 100.0f);
    WriteF32(kLobbyPickerStep, 50.0f);
    WriteU32(kMenuPadWord, 0);
    WriteU32(kGameTypeIndex, 2);
    // The resting place lies left of both prompt columns (250 and 350), so tests of the buttons
    // alone meet no prompt and no back box.
    Cursor(100, 150);
  }
  // Runs one lobby update with the given buttons newly pressed. The mask is cleared afterwards, so
  // a press lasts for exactly one update and a later call cannot see it again.
  void Frame(uint32_t pressed) {
    Pad(0).pressed = pressed;
    Call(slots::LobbyUpdate);
    Pad(0).pressed = 0;
  }
  // Starts away from zero, so a stored enter time of 1000 can be told from a word that was not
  // written.
  uint32_t now_ = 1000;
  CallRecorder* host_start_ = nullptr;
  CallRecorder* start_request_ = nullptr;
  CallRecorder* ready_button_ = nullptr;
};

// The wait is measured from the time LobbyEnter stored. Entered at 1000, a press at 5999 is 4999
// ms in and is refused; one at 6000 is exactly 5000 ms in and goes through, so the limit itself
// counts as waited.
TEST_F(LobbyScreenTest, TheHostsStartWaitsFiveSecondsAfterEntering) {
  Player({.number = 0, .local = true});
  Player({.number = 1});
  Call(slots::LobbyEnter);
  EXPECT_EQ(ReadU32(kLobbyEnterTime), 1000u);
  now_ = 1000 + 4999;
  Frame(kStart);
  EXPECT_EQ(start_request_->count(), 0u);
  EXPECT_EQ(ReadU32(kPointerOnPrompt1), 1u) << "the start prompt is hovered all the same";
  now_ = 1000 + 5000;
  Frame(kStart);
  EXPECT_EQ(start_request_->count(), 1u);
  Frame(0);
  EXPECT_EQ(start_request_->count(), 1u) << "no press, no request";
}

// The start lowers the match's player count to the number of player objects and does not raise it:
// with three objects a count of 4 becomes 3, while a count of 2 stays 2.
TEST_F(LobbyScreenTest, AStartCutsTheMatchPlayersToTheNetworkObjects) {
  for (uint8_t n = 0; n < 3; ++n) Player({.number = n});
  Call(slots::LobbyEnter);
  // Moves past the five-second wait, without which the press would request no start.
  now_ += 6000;
  WriteU32(fe::kMatchPlayerCount, 4);
  Frame(kStart);
  EXPECT_EQ(ReadU32(fe::kMatchPlayerCount), 3u);
  WriteU32(fe::kMatchPlayerCount, 2);
  Frame(kStart);
  EXPECT_EQ(ReadU32(fe::kMatchPlayerCount), 2u) << "only lowered";
}

// Both halves press the same button and differ in me_->host alone. The host goes back one screen
// with 29 as fallback and target; the guest goes back two with 27 as fallback and sends one
// message.
TEST_F(LobbyScreenTest, BackLeavesOneScreenOnTheHostAndTwoOnAGuest) {
  Player({.number = 0, .local = true});
  Frame(kB);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 29u);
  EXPECT_EQ(ReadU32(kBackTarget), 29u);
  EXPECT_EQ(net_.messages->count(), 0u);

  me_->host = false;
  // The host's press left 1 here, so the word is cleared before the guest's press is judged.
  WriteU32(kBackSteps, 0);
  Frame(kB);
  EXPECT_EQ(ReadU32(kBackSteps), 2u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 27u);
  EXPECT_EQ(net_.messages->count(), 1u) << "the guest tells the others";
  EXPECT_EQ(host_start_->count(), 1u) << "only the host's frame";
}

// A session that ends under the lobby (mode 0: torn down) takes the lobby
// back to the multiplayer menu, the screens above it left, with nothing
// sent (without the menu in the history, the guest's two screens back);
// one still leaving (mode 5) waits in the lobby.
TEST_F(LobbyScreenTest, ASessionThatEndsTakesTheLobbyBackToTheMultiplayerMenu) {
  // The test runs whole game frames through the dispatcher instead of calling LobbyUpdate, because
  // the screen change itself has to take place.
  UseGameDispatcher();
  // The screens' drawing is another test's.
  Double(slots::LobbyDraw);
  // The screens the lobby can land on do nothing of their own here, so they cannot move on before
  // the current screen is read.
  Double(slots::MultiplayerMenuDraw);
  Double(slots::MultiplayerMenuUpdate);
  Double(slots::FrontEndScreen38Draw);
  Double(slots::FrontEndScreen38Update);
  Player({.number = 0});
  // The history lists screen numbers from oldest to newest, with the lobby (31) last. With 27 in
  // it the lobby returns there, even from 7, 27, 38, 41, 31, where two steps back would be 38.
  // Without 27, two steps back from 31 pass 41 and reach 38. A history of 31 alone has nothing to
  // step back to and ends on 27.
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> history;
    int32_t screen;
  };
  for (const Case& k : {Case{0, {7, 27, 28, 30, 31}, 27}, Case{0, {7, 27, 38, 41, 31}, 27}, Case{0, {31}, 27},
                        Case{0, {7, 38, 41, 31}, 38},
                        Case{5, {7, 27, 28, 30, 31}, 31}, Case{4, {7, 27, 28, 30, 31}, 31}}) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.history.size());
    me_->mode = k.mode;
    me_->host = false;
    // The history is written anew for each case, since the case before may have left the lobby.
    SetHistory(k.history, 31);
    // The second frame gives a requested change time to be carried out, and in modes 4 and 5 shows
    // that the lobby still stands after more than one update.
    GameFrame();
    GameFrame();
    EXPECT_EQ(CurrentScreen(), k.screen);
    EXPECT_EQ(net_.messages->count(), 0u);
  }
}

// The same press of B sends a guest back two screens when the ready button answers 0. Here it
// answers 1, and the frame ends before the back step and its message.
TEST_F(LobbyScreenTest, AGuestsReadyInputTakesTheFrame) {
  me_->host = false;
  Double(slots::ReadyButtonHook, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Frame(kB);
  EXPECT_EQ(ReadU32(kBackSteps), 0u);
  EXPECT_EQ(net_.messages->count(), 0u);
}

TEST_F(LobbyScreenTest, TheSplitPickerOffersWhatThePlayersAllow) {
  // The first two fields are the input: how many players the console has numbered, and the
  // cursor's x. The rest is the layout chosen and the value written to player option bits 14 to
  // 16.
  struct Case {
    uint32_t numbered;
    float x;
    uint32_t item;
    uint32_t bits14_15_16[3];  // 2: untouched
  };
  const Case cases[] = {
      {1, 210.0f, 3, {1, 2, 2}},  // two local players, one numbered: full screen follows
      {1, 90.0f, 1, {0, 0, 1}},
      {1, 160.0f, 2, {0, 1, 0}},
      {2, 90.0f, 1, {2, 0, 1}},  // a = b: bit 14 stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    // A fresh map for each case makes a missing key mean that the bit was not written. The double
    // is installed again because it captures this case's map by reference.
    std::map<uint32_t, uint32_t> bits;
    Double(slots::SetPlayerOptionBit, [&bits](PPCContext& c, uint8_t*) { bits[c.r4.u32] = c.r5.u32; });
    net_.consoles.clear();
    // Clearing the consoles drops the record me_ pointed at, so it is taken again before its
    // fields are set.
    me_ = &net_.Add(base(), true);
    me_->mode = 0;
    me_->numbered = k.numbered;
    Player({.number = 0, .local = true});
    Player({.number = 1, .local = true});
    // A y of 300 is below the back box's top edge, but these x values are left of 350, so the
    // press belongs to the picker.
    Cursor(k.x, 300.0f);
    WriteF32(kLobbyStartX2, 250.0f);
    Frame(kA);
    EXPECT_EQ(ReadU32(kViewLayoutHighlight), k.item);
    // Two local players rule out layout 0 and allow 1 and 2. Layout 3 is offered only in the cases
    // with one numbered player, fewer than the two local ones.
    const uint8_t shown[4] = {0, 1, 1, static_cast<uint8_t>(k.numbered == 1)};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU8(kViewLayoutAvailable + i), shown[i]) << i;
    for (uint32_t b = 0; b < 3; ++b) {
      const auto it = bits.find(14 + b);
      // A bit without an entry reads as 2, the table's mark for untouched. Layout 3 with one
      // numbered player gives 1, 2, 2: bit 14 is set and the other two are left alone.
      EXPECT_EQ(it == bits.end() ? 2u : it->second, k.bits14_15_16[b]) << "bit " << 14 + b;
    }
  }
}

// A player's copy: the lobby has one START region, its picker takes the
// pointer from the picker's highlight box (y 200), and its choices part
// halfway between their icons (status x 57, icons 30 wide, 50 apart: the
// second choice from x 97).
TEST_F(LobbyScreenTest, WithoutItsRegionsThePickerTakesTheDrawnRow) {
  tb::test::UnplacedNotes notes;
  // A zero in these words stands for a region the copy does not have.
  for (uint32_t w : {kLobbyStartX2, kLobbyStartY2, kLobbyPickerFirst, kLobbyPickerStep}) WriteU32(w, 0);
  WriteF32(kLobbyStatusX, 57.0f);
  WriteF32(kViewBoxTop, 200.0f);
  WriteF32(kViewIconWidth, 30.0f);
  WriteF32(kViewIconStep, 50.0f);
  // The first point is one above the box's top and hovers nothing. The other two lie on either
  // side of x 97: the first icon ends at 57 + 30 = 87, the next begins at 57 + 50 = 107, and 97 is
  // halfway.
  struct Case {
    float x, y;
    int32_t item;
  } cases[] = {{90.0f, 199.0f, -1}, {96.0f, 201.0f, 1}, {98.0f, 201.0f, 2}};
  for (const Case& k : cases) {
    net_.consoles.clear();
    me_ = &net_.Add(base(), true);
    me_->mode = 0;
    // With as many numbered as local players layout 3 is not offered, so the row holds just
    // layouts 1 and 2.
    me_->numbered = 2;
    Player({.number = 0, .local = true});
    Player({.number = 1, .local = true});
    Cursor(k.x, k.y);
    // No button is pressed: hovering alone moves the highlight.
    Frame(0);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kViewLayoutHighlight)), k.item) << k.x << " " << k.y;
  }
  EXPECT_TRUE(notes.Named("kLobbyStartY2"));
  EXPECT_TRUE(notes.Named("kLobbyPickerStep"));
}

TEST_F(LobbyScreenTest, TheRandomEntryIsDrawnBeforeTheStartOfTheSameFrame) {
  Player({.number = 0, .local = true});
  WriteU8(kSetupFlagsByte, mp::kRandomEntryBit);
  // Entry 0 is a value the draw below cannot give, so a start that ran before the draw would
  // record 0.
  slots::SetModeIndex.Call(ctx(), base(), 0u);
  uint32_t entry_at_start = 0;
  // This double looks at the entry at the moment the start is reached, which proves the order
  // within the frame. It sets r3 last, because the call to GetModeIndex uses that register as
  // well.
  Double(slots::tb_lobby_host_start, [&](PPCContext& c, uint8_t* b) {
    entry_at_start = static_cast<uint32_t>(slots::GetModeIndex.Call(c, b));
    c.r3.u64 = 0;
  });
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  Frame(0);
  // With 7 drawn this is 15 % 14 + 2 = 3.
  EXPECT_EQ(entry_at_start, (2u * 7 + 1) % 14 + 2);
}

// The lobby's pointer input on the host and on a guest: a press over a
// player's card opens it; the start prompt's two boxes start the match; the
// back box leaves; with nothing pointed at, two modifiers chosen open their
// options. Bounds: the prompts' left edge 350, the start box below y 60 and
// the second box right of 250 above 30, the back box below 280.
TEST_F(LobbyScreenTest, ThePointerOpensACardStartsLeavesOrOpensTheOptions) {
  Record(slots::PlaySoundEffect);
  // The doubles read these two by reference, so a table row changes their answers without
  // installing them again.
  bool scan = false;
  uint32_t modifiers = 0;
  Double(slots::LobbyPlayerScan, [&scan](PPCContext& c, uint8_t*) { c.r3.u64 = scan ? 1 : 0; });
  Double(slots::CountSelectedModifierFlags, [&modifiers](PPCContext& c, uint8_t*) { c.r3.u64 = modifiers; });
  Player({.number = 0, .local = true});
  Player({.number = 1});
  Call(slots::LobbyEnter);
  // Past the five-second wait, so a missing start in the table comes from the pointer and not from
  // the clock.
  now_ += 6000;
  const uint32_t none = static_cast<uint32_t>(-1);
  // The fields up to modifiers are what the frame is given; those from request on are what it must
  // leave.
  struct Case {
    bool host, scan;
    int32_t hovered;
    float x, y;
    uint32_t press, modifiers;
    uint32_t request;
    size_t starts;
    uint32_t back_steps, highlight, on_prompt;
    size_t sounds, messages;
  };
  // Rows come in pairs around each bound: 351,60 starts but 350,60 and 351,61 do not; 251,29
  // starts but 250,29 and 260,30 do not. A scan that answers 1 keeps the back box out even with no
  // card hovered. The options need two modifiers, a press and no hovered card, and at 351,280 they
  // stay closed although that point is in neither box.
  const Case cases[] = {
      {true, true, 1, 100, 150, kA, 0, 37, 0, 0, 0, 0, 1, 0},    // a card
      {true, true, 0, 100, 150, kA, 0, 37, 0, 0, 0, 0, 1, 0},
      {true, true, -1, 100, 150, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, true, 1, 100, 150, 0, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 351, 60, kA, 0, none, 1, 0, 0, 1, 0, 0},  // the start box
      {true, false, -1, 350, 60, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 351, 61, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 351, 60, 0, 0, none, 0, 0, 0, 1, 0, 0},
      {true, false, -1, 251, 29, kA, 0, none, 1, 0, 0, 1, 0, 0},  // the second box
      {true, false, -1, 250, 29, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 260, 30, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 351, 281, kA, 0, none, 0, 1, 1, 0, 0, 0},  // the back box
      {true, false, -1, 351, 281, 0, 0, none, 0, 0, 1, 0, 0, 0},
      {true, false, -1, 350, 281, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 351, 280, kA, 2, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 100, 150, kA, 2, 43, 0, 0, 0, 0, 1, 0},  // the modifiers' options
      {true, false, -1, 100, 150, kA, 1, none, 0, 0, 0, 0, 0, 0},
      {true, false, -1, 100, 150, 0, 2, none, 0, 0, 0, 0, 0, 0},
      {true, false, 0, 100, 150, kA, 2, none, 0, 0, 0, 0, 0, 0},
      {false, true, 1, 351, 281, kA, 0, 37, 0, 0, 0, 0, 1, 0},   // a guest's card, never its back box
      {false, true, -1, 351, 281, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {false, false, -1, 351, 281, kA, 0, none, 0, 2, 1, 0, 0, 1},
      {false, false, -1, 351, 280, kA, 0, none, 0, 0, 0, 0, 0, 0},
      {false, false, -1, 351, 281, 0, 0, none, 0, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << c.scan << " " << c.hovered << " " << c.x << "," << c.y << " "
                                    << c.press << " " << c.modifiers);
    me_->host = c.host;
    scan = c.scan;
    modifiers = c.modifiers;
    // The scan's double does not fill in the hovered player, so the test writes it.
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(c.hovered));
    // The output words are put back to their idle values, so what is read after the frame was left
    // by this row.
    WriteU32(kRequestedScreen, none);
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, 0);
    WriteU32(kBackTarget, 0);
    start_request_->calls.clear();
    net_.messages->calls.clear();
    ClearCalls();
    Cursor(c.x, c.y);
    Frame(c.press);
    EXPECT_EQ(ReadU32(kRequestedScreen), c.request);
    EXPECT_EQ(start_request_->count(), c.starts);
    EXPECT_EQ(ReadU32(kBackSteps), c.back_steps);
    // A host that leaves falls back to 29 and a guest to 27; without a back step the word keeps
    // its 0.
    EXPECT_EQ(ReadU32(kBackFallbackScreen), c.back_steps == 0 ? 0u : c.host ? 29u : 27u);
    EXPECT_EQ(ReadU32(kBackTarget), c.back_steps == 1 ? 29u : 0u);
    EXPECT_EQ(ReadU32(kBackHighlight), c.highlight);
    EXPECT_EQ(ReadU32(kPointerOnPrompt1), c.on_prompt);
    const auto sounds = Calls("PlaySoundEffect");
    EXPECT_EQ(sounds.size(), c.sounds);
    for (const auto& sound : sounds) EXPECT_EQ(sound.u(4), 199u);
    EXPECT_EQ(net_.messages->count(), c.messages);
  }
}

// Entering the lobby clears its notices, notes the time, draws a random
// stage (RandomInt 7 and 7: (2 x 7 + 1) % 14 + 1 = 2) when the set-up asks,
// and keeps the stage row's stage number, -1 past the 15 rows.
TEST_F(LobbyScreenTest, EnteringSetsTheStageAndClearsTheLobbysWords) {
  Double(slots::RandomInt, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  // A table row is 24 bytes with the stage number at byte 8, so row 5 has its number at 24 * 5 + 8
  // = 128. The values 100 to 114 tell which row was read.
  for (uint32_t r = 0; r <= 14; ++r) WriteU32(fe::kMultiplayerStageTable + 24 * r + 8, 100 + r);
  struct Case {
    uint8_t flags;
    int32_t stage, want_stage, want_number;
  };
  // The last row and the one past it (14 and 15) and the first and the one before it (0 and -1)
  // mark the table's ends. A stage outside is kept as it is, and just its number becomes -1. With
  // the random bit the chosen stage 9 is replaced by 2.
  const Case cases[] = {
      {0, 5, 5, 105},
      {mp::kRandomStageBit, 9, 2, 102},
      {0, 14, 14, 114},
      {0, 15, 15, -1},
      {0, 0, 0, 100},
      {0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.stage);
    WriteU8(kSetupFlagsByte, c.flags);
    WriteU32(fe::kMultiplayerStage, static_cast<uint32_t>(c.stage));
    // The words are filled with 0xCD bytes first, so one that entering fails to write is noticed.
    WriteU8(fe::kNetNoticePending, 0xCD);
    WriteU8(kSessionJoinedFlag, 0xCD);
    WriteU32(kLobbyEnterTime, 0xCDCDCDCD);
    WriteU32(mp::kStartStageNumber, 0xCDCDCDCD);
    WriteU32(kViewLayoutHighlight, 0xCDCDCDCD);
    Call(slots::LobbyEnter);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(fe::kMultiplayerStage)), c.want_stage);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(mp::kStartStageNumber)), c.want_number);
    EXPECT_EQ(ReadU8(fe::kNetNoticePending), 0u);
    EXPECT_EQ(ReadU8(kSessionJoinedFlag), 0u);
    EXPECT_EQ(ReadU32(kLobbyEnterTime), 1000u);
    EXPECT_EQ(ReadU32(kViewLayoutHighlight), 0xFFFFFFFFu);
  }
}

// Draws the lobby with its parts silenced, so the status text is what a test sees. It keeps the
// status strings that were measured and the heights at which text was placed; both lists grow over
// repeated draws, and tests therefore look at the last element.
class LobbyDrawTest : public LobbyScreenTest {
 protected:
  void SetUp() override {
    LobbyScreenTest::SetUp();
    RecordDrawing();
    Double(slots::DrawMenuBackdrop);
    Double(slots::DrawPlayerCard);
    Double(slots::DrawMatchSetupSummary);
    Double(slots::DrawMenuCursor);
    Double(slots::LobbyCardTextsHook);
    Double(slots::LobbyPromptHook);
    Double(slots::DrawPromptThird);
    Double(slots::TextSetWrapWidth);
    Double(slots::DrawViewLayoutRow);
    prompt_first_ = &Double(slots::DrawPromptFirst);
    for (uint32_t id : {40255u, 40256u, 40257u}) Text(id, "status " + std::to_string(id));
    Text(40305, "Host: %s");
    // Plays the measuring call: it answers a width of 100 and height_ through the pointers in r6
    // and r7, and notes the text in r5. A test changes height_ to imitate a second line.
    Double(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, 100);
      Store32(b, c.r7.u32, height_);
      status_.push_back(TextAt(c.r5.u32));
    });
    Double(slots::TextSetPosition, [this](PPCContext& c, uint8_t*) { ys_.push_back(c.f2.f64); });
  }
  int32_t height_ = 20;
  CallRecorder* prompt_first_ = nullptr;
  std::vector<std::string> status_;
  std::vector<double> ys_;
};

// Without its wrap the status wraps at the prompts' column; without its
// scale it keeps the font's own size.
TEST_F(LobbyDrawTest, WithoutItsWrapTheStatusEndsAtThePrompts) {
  tb::test::UnplacedNotes notes;
  std::vector<double> wraps;
  // Takes the place of the silent double from SetUp, to learn the widths.
  Double(slots::TextSetWrapWidth, [&wraps](PPCContext& c, uint8_t*) { wraps.push_back(c.f1.f64); });
  Player({.number = 0, .local = true});
  WriteU32(kLobbyStatusWrap, 0);
  WriteU32(kLobbyStatusScale, 0);
  Call(slots::LobbyDraw);
  ASSERT_FALSE(wraps.empty());
  // 350 is the left edge of the prompts that SetUp wrote.
  EXPECT_EQ(wraps.back(), 350.0);
  EXPECT_TRUE(notes.Named("kLobbyStatusWrap"));
  EXPECT_TRUE(notes.Named("kLobbyStatusScale"));
}

// A host short of players is shown text 40255 and gets no START prompt. Turned into a guest while
// no host object is known, the same console is shown 40257.
TEST_F(LobbyDrawTest, TheStatusFollowsTheHostAndTheGuest) {
  Player({.number = 0, .local = true});
  DoubleReturning(slots::EnoughPlayersForGameType, 0);
  Call(slots::LobbyDraw);
  EXPECT_EQ(status_.back(), "status 40255");
  EXPECT_EQ(prompt_first_->count(), 0u);
  me_->host = false;
  Player({.number = 1});
  Call(slots::LobbyDraw);
  EXPECT_EQ(status_.back(), "status 40257") << "no host player yet";
}

TEST_F(LobbyDrawTest, AStatusStaysCentredAndTheHostsNameIsCleaned) {
  me_->host = false;
  // The literal is split after \x01 because the B of Boss would otherwise be read as a further hex
  // digit. The 17 bytes are nine up to the line break, five for the tag and ABC; two of them are
  // control characters, which leaves 15.
  const uint32_t host = Player({.number = 0, .name = std::string("Big\x01" "Boss\n") + "<tag>ABCDEFGHIJKLMNOP"});
  Player({.number = 1, .local = true});
  net_.SetHostObject(host);
  std::string formatted_name;
  // Catches the name handed over in r6 and writes a one-letter string, in 16-bit characters with
  // its terminator, as the formatted result.
  Double(slots::FormatText, [&](PPCContext& c, uint8_t* b) {
    formatted_name = TextAt(c.r6.u32);
    Store16(b, c.r3.u32, 'x');
    Store16(b, c.r3.u32 + 2, 0);
  });
  height_ = 20;
  Call(slots::LobbyDraw);
  EXPECT_EQ(formatted_name, "BigBoss<tag>ABC") << "17 bytes read, control characters dropped";
  const double one_line = ys_.back();
  height_ = 40;
  Call(slots::LobbyDraw);
  // The status is centred on y 96: 96 - 20 / 2 = 86, and with a height of 40 it is 96 - 40 / 2 =
  // 76.
  EXPECT_EQ(one_line, 86.0);
  EXPECT_EQ(ys_.back(), 76.0) << "a second line moves the status up by half a line";
}

// The lobby's whole picture: the host's START prompt only with enough
// players, the red status centred on y 96 at the status x with its scale and
// wrap, the split picker only for two or more offered layouts, and the
// summary's modifiers row highlighted only while nothing else is pointed at.
TEST_F(LobbyDrawTest, TheLobbyDrawsItsPromptsStatusPickerAndSummary) {
  // Recording doubles replace the silent ones from SetUp, so these calls appear in the drawn list.
  for (auto* s : SlotList{&slots::DrawMenuBackdrop, &slots::DrawPlayerCard, &slots::DrawPromptThird, &slots::DrawPromptFirst,
                  &slots::TextSetPosition, &slots::TextSetWrapWidth, &slots::DrawViewLayoutRow,
                  &slots::DrawMatchSetupSummary, &slots::DrawMenuCursor})
    Record(*s);
  WriteF32(kLobbyStatusX, 150.0f);
  WriteF32(kLobbyStatusMeasureY, 300.0f);
  WriteF32(kLobbyStatusScale, 0.75f);
  WriteF32(kLobbyStatusWrap, 250.0f);
  Player({.number = 0, .local = true});
  // The first case points at nothing and highlights the modifiers row, item 6. The other four set
  // one thing each (a layout, a card, the start prompt, the back box), and any one of them is
  // enough to turn the highlight off.
  struct Case {
    uint64_t enough;
    std::array<uint8_t, 4> shown;
    int32_t layout, card;
    uint32_t prompt, back, item;
  };
  const uint32_t none = static_cast<uint32_t>(-1);
  for (const Case& c : {Case{1, {1, 1, 0, 0}, -1, -1, 0, 0, 6}, Case{0, {1, 0, 0, 0}, 0, -1, 0, 0, none},
                        Case{1, {0, 0, 1, 1}, -1, 0, 0, 0, none}, Case{1, {0, 0, 0, 1}, -1, -1, 1, 0, none},
                        Case{1, {0, 0, 0, 0}, -1, -1, 0, 1, none}}) {
    SCOPED_TRACE(testing::Message() << c.enough << " " << c.layout << " " << c.card << " " << c.prompt << c.back);
    DoubleReturning(slots::EnoughPlayersForGameType, c.enough);
    for (uint32_t i = 0; i < 4; ++i) WriteU8(kViewLayoutAvailable + i, c.shown[i]);
    WriteU32(kViewLayoutHighlight, static_cast<uint32_t>(c.layout));
    WriteU32(kPointerLobbyPlayer, static_cast<uint32_t>(c.card));
    WriteU32(kPointerOnPrompt1, c.prompt);
    WriteU32(kBackHighlight, c.back);
    ClearCalls();
    Call(slots::LobbyDraw);
    std::vector<std::string> want = {"backdrop", "cards", "prompt 3"};
    if (c.enough != 0) want.push_back("prompt 1");
    // The status is placed twice: once at the measuring height of 300 to learn its size, then at
    // 96 - 20 / 2 = 86 to be drawn.
    want.insert(want.end(), {"at 150,300", "scale 0.75", "text status " + std::to_string(c.enough != 0 ? 40256 : 40255),
                             "at 150,86", "colour 0xc83232ff", "scale 0.75", "cursor"});
    EXPECT_EQ(Drawn(), want);
    // The START prompt moves the text entry from place 5 to 6 in the list; substr(5) drops the
    // leading word and its space.
    EXPECT_EQ(status_.back(), want[c.enough != 0 ? 6 : 5].substr(5)) << "the measured text is the drawn one";
    for (const auto& w : Calls("TextSetWrapWidth")) EXPECT_EQ(w.f[0], 250.0);
    // Once for the measured text and once for the drawn one, which must wrap alike for the height
    // to be right.
    EXPECT_EQ(Count("TextSetWrapWidth"), 2u);
    const bool offered = c.shown[0] + c.shown[1] + c.shown[2] + c.shown[3] > 1;
    const auto rows = Calls("DrawViewLayoutRow");
    ASSERT_EQ(rows.size(), offered ? 1u : 0u);
    if (offered) {
      EXPECT_EQ(rows[0].f[0], 150.0);
    }
    const auto summary = Calls("DrawMatchSetupSummary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].u(3), c.item);
    EXPECT_EQ(summary[0].u(4), 0u) << "the short form";
  }
}

}  // namespace
}  // namespace tb::test
