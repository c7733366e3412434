// The front end's dispatcher: screen changes over the history, the transit,
// the mission run's return, the menu pad and the timed overlay.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/screen_handlers.h"
#include "front_end_menus/mission_pages.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_lobby/model_display.h"
#include "front_end_menus/options_draws.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "net_records/properties.h"
#include "net_session/system_link_discovery.h"
#include "net_transport/net_state.h"
#include "net_transport/property_core.h"
#include "players/profile_progress.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;
using Log = std::vector<std::string>;
using Screens = std::vector<uint32_t>;

// Runs the game's dispatcher over replaced screen handlers. The logged enters, updates and the
// leave add their tag to HandlerLog, so a test can check which ran and in what order, while the
// draws listed in SetUp become empty doubles. A test sets the history and the request words, runs
// GameFrame and reads the result; tests visiting some other screens add doubles of their own.
class ScreenDispatchTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    UseGameDispatcher();
    const std::pair<rex::GuestFunctionSlot*, const char*> logged[] = {{&slots::MainMenuEnter, "enter 7"}, {&slots::MainMenuUpdate, "update 7"},
                             {&slots::StageListEnter, "enter 8"}, {&slots::StageListUpdate, "update 8"},
                             {&slots::FrontEndScreen09Enter, "enter 9"}, {&slots::FrontEndScreen09Update, "update 9"},
                             {&slots::FrontEndScreen11Leave, "leave 11"}, {&slots::FrontEndScreen13Enter, "enter 13"},
                             {&slots::MultiplayerMenuEnter, "enter 27"}, {&slots::FrontEndScreen05Enter, "enter 5"},
                             {&slots::FrontEndScreen05Update, "update 5"}, {&slots::FrontEndScreen25Enter, "enter 25"}};
    for (auto [slot, tag] : logged) LogHandler(*slot, tag);
    for (auto* slot : tb::test::SlotList{&slots::MainMenuDraw, &slots::StageListDraw, &slots::FrontEndScreen09Draw,
                       &slots::FrontEndScreen05Draw, &slots::FrontEndScreen12Enter, &slots::FrontEndScreen13Draw,
                       &slots::MissionDebriefDraw, &slots::MultiplayerMenuDraw,
                       &slots::FrontEndScreen15Draw, &slots::CharacterSelectDraw, &slots::FrontEndScreen17Draw,
                       &slots::FrontEndScreen18Draw, &slots::FrontEndScreen19Draw, &slots::FrontEndScreen20Draw,
                       &slots::FrontEndScreen21Draw, &slots::FrontEndScreen32Draw, &slots::ModifierSetupAltDraw})
      Double(*slot);
  }
  // Signed, because several of these words use -1 for none, such as the requested screen, the jump
  // screen and the menu player.
  int32_t Word(uint32_t address) const { return static_cast<int32_t>(ReadU32(address)); }
};

TEST_F(ScreenDispatchTest, ARequestPushesKeepingTheCursorOrTakingItsStart) {
  for (bool start : {false, true}) {
    SCOPED_TRACE(start);
    SetHistory({7, 8}, 8);
    Cursor(100, 50);
    if (start) {
      // Coordinates written here become the cursor of the screen about to be entered. Afterwards X
      // is below 0, which means no start is waiting, so a later change keeps the cursor where it
      // is.
      WriteF32(kMenuHighlightX, 30);
      WriteF32(kMenuHighlightY, 40);
    }
    WriteU32(kRequestedScreen, 9);
    ClearHandlerLog();
    GameFrame();
    EXPECT_EQ(HandlerLog(), (Log{"enter 9", "update 9"}));
    EXPECT_EQ(History(), (Screens{7, 8, 9}));
    // The position is saved under screen 8, the one being left, and is the old 100, 50 even when
    // the new screen brings its own start. Going back to 8 later restores it.
    EXPECT_EQ(SavedCursorX(8), 100);
    EXPECT_EQ(SavedCursorY(8), 50);
    EXPECT_EQ(ReadF32(kFrontEndCursorX), start ? 30 : 100);
    EXPECT_EQ(ReadF32(kFrontEndCursorY), start ? 40 : 50);
    EXPECT_LT(ReadF32(kMenuHighlightX), 0);  // a start is used once
    EXPECT_EQ(Word(kRequestedScreen), -1);
  }
}

TEST_F(ScreenDispatchTest, BackStepsRestoreTheCursorOfTheScreenReached) {
  SetHistory({7, 8, 9}, 9);
  SaveCursor(8, 11, 22);
  WriteU32(kBackSteps, 1);
  // The fallback is not used here: one step back from 9 still finds 8 in the history.
  WriteU32(kBackFallbackScreen, 7);
  GameFrame();
  EXPECT_EQ(CurrentScreen(), 8);
  EXPECT_EQ(History(), (Screens{7, 8}));
  EXPECT_EQ(ReadF32(kFrontEndCursorX), 11);
  EXPECT_EQ(ReadF32(kFrontEndCursorY), 22);

  SetHistory({7, 8, 9}, 9);
  // Both steps are taken in one change: 8 is passed over without its enter running, and only 7 is
  // entered and updated.
  WriteU32(kBackSteps, 2);
  ClearHandlerLog();
  GameFrame();
  EXPECT_EQ(HandlerLog(), (Log{"enter 7", "update 7"}));
  EXPECT_EQ(History(), (Screens{7}));
  EXPECT_EQ(Word(kBackSteps), 0);
}

TEST_F(ScreenDispatchTest, ABackTargetReplacesOrPops) {
  struct Case {
    Screens from, want;
    bool restored;
  };
  // One step back drops the last entry. In the first case that uncovers 29, so 27 is added in the
  // dropped entry's place and the cursor stays at 200. In the second it uncovers 27 itself, so
  // nothing is added and the cursor saved for 27 comes back.
  for (const Case& c : {Case{{7, 27, 29, 31}, {7, 27, 29, 27}, false}, Case{{7, 27, 29}, {7, 27}, true}}) {
    SetHistory(c.from, static_cast<int32_t>(c.from.back()));
    SaveCursor(27, 5, 6);
    Cursor(200, 100);
    WriteU32(kBackSteps, 1);
    WriteU32(kBackReplaceScreen, 27);
    GameFrame();
    EXPECT_EQ(History(), c.want);
    EXPECT_EQ(CurrentScreen(), 27);
    EXPECT_EQ(ReadF32(kFrontEndCursorX), c.restored ? 5 : 200);
    EXPECT_EQ(Word(kBackReplaceScreen), 0);
  }
}

TEST_F(ScreenDispatchTest, BackAndRequestInOneChangeFromASingleEntry) {
  SetHistory({2}, 2);
  WriteU32(kBackSteps, 1);
  WriteU32(kBackFallbackScreen, 0);
  // The step back has to be handled before the request. It empties the history, as fallback 0 puts
  // nothing in its place, and 9 then becomes the only entry. The other way round, the step would
  // remove 9 again and leave 2.
  WriteU32(kRequestedScreen, 9);
  GameFrame();
  EXPECT_EQ(History(), (Screens{9}));
  EXPECT_EQ(CurrentScreen(), 9);
}

TEST_F(ScreenDispatchTest, StartOverPassesScreenZeroAndFiveTransitUpdates) {
  SetHistory({5}, 5);
  WriteU32(kBackSteps, 1);
  WriteU32(kBackFallbackScreen, 0);
  WriteU32(kJumpScreen, 7);
  // Seven frames cover the whole route: one on screen 0, five on the transit screen 24 and one
  // that enters 7. The jump target waits in kJumpScreen until then and is -1 at the end.
  for (int i = 0; i < 7; ++i) GameFrame();
  EXPECT_EQ(Seen(), (std::vector<int32_t>{0, 24, 24, 24, 24, 24, 7}));
  EXPECT_EQ(History(), (Screens{7}));
  EXPECT_EQ(HandlerLog(), (Log{"enter 7", "update 7"}));
  EXPECT_EQ(Word(kJumpScreen), -1);
}

TEST_F(ScreenDispatchTest, TheMissionRunReturnsToStatusOrPresentation) {
  // The selected stage decides the way back in mode 0: 54 leads to the presentation on screen 25,
  // while 20 leads to screen 13. Each has 20 frames to get there.
  for (int32_t stage : {54, 20}) {
    SetHistory({}, 12);  // the front-end stage's set-up clears the history
    WriteU32(kSelectedStage, static_cast<uint32_t>(stage));
    WriteU32(kFrontEndMode, 0);
    ASSERT_TRUE(RunUntil(stage == 54 ? 25 : 13, 20)) << stage;
    if (stage == 54) {
      EXPECT_EQ(Word(fe::kPresentationAfterMission), 1);
      EXPECT_EQ(Word(fe::kPresentationIndex), 0);
      EXPECT_EQ(History(), (Screens{25}));
    }
  }
  // A result of its own sends the front end to the title.
  SetHistory({12}, 12);
  mission_result_ = 1;
  GameFrame();
  EXPECT_EQ(Word(kJumpScreen), 1);
}

TEST_F(ScreenDispatchTest, TheNetworkReturnWaitsOneFrame) {
  for (int32_t to : {31, 12}) {
    SetHistory({27, 12}, 12);
    WriteU32(kFrontEndMode, 2);
    // The byte tells the first frame from the next: at 0 the frame only sets it to 1, and the
    // following frame makes the jump. Clearing it here makes the second target wait as well.
    WriteU8(kScreen12Byte, 0);
    WriteU32(fe::kGameStartFlag, 0);
    WriteU32(kFrontEndNetState, static_cast<uint32_t>(to));
    GameFrame();
    EXPECT_EQ(ReadU8(kScreen12Byte), 1);
    EXPECT_EQ(Word(kJumpScreen), -1);
    GameFrame();
    EXPECT_EQ(Word(kJumpScreen), to);
    // The target is taken from kFrontEndNetState as it stands; only a return to 12 also raises the
    // game start flag.
    EXPECT_EQ(Word(fe::kGameStartFlag), to == 12 ? 1 : 0);
  }
}

TEST_F(ScreenDispatchTest, TheFirstPadUsedBecomesTheMenuPlayer) {
  SetHistory({1}, 1);
  Double(slots::FrontEndScreen01Update);
  Double(slots::FrontEndScreen01Draw);
  // With -1 there is no menu player yet, so a held button on pad 2 is enough and no idle time has
  // to pass.
  WriteU32(kMenuPlayerIndex, static_cast<uint32_t>(-1));
  Pad(2).held = 0x8000;
  GameFrame();
  EXPECT_EQ(Word(kMenuPlayerIndex), 2);
  EXPECT_EQ(Word(kMenuPadWord), 2);
  // The first choice of a menu player leaves the indicator timer at 0; when the menus change hands
  // later on, it is set to 50.
  EXPECT_EQ(Word(kPadIndicatorTimer), 0);
}

TEST_F(ScreenDispatchTest, AnIdleMenuPadRumblesThenAMovingPadTakesOver) {
  SetHistory({7}, 7);
  WriteU32(kMenuPlayerIndex, 0);
  WriteU32(fe::kMenuIdleFrames, 538);
  // Pad 1 is pushed from the first frame on, so it is the menu pad's idle count alone that holds
  // the takeover back. Starting from 538, the frames count 539, then 540 with the one rumble on
  // pad 0, and reach 600 with pad 0 still in charge.
  Pad(1).axes[0] = 0.9f;
  GameFrame();  // 539
  EXPECT_EQ(Count("PadRumble"), 0u);
  GameFrame();  // 540
  ASSERT_EQ(Count("PadRumble"), 1u);
  EXPECT_EQ(Calls("PadRumble")[0].u(3), 0u);
  for (int i = 0; i < 60; ++i) GameFrame();  // 600
  EXPECT_EQ(Word(kMenuPadWord), 0);
  // Frame 601 is the first on which another pad can take over. It does so without a second rumble
  // and moves both the pad word and the menu player to 1.
  GameFrame();  // 601
  EXPECT_EQ(Count("PadRumble"), 1u);
  EXPECT_EQ(Word(kMenuPadWord), 1);
  EXPECT_EQ(Word(kMenuPlayerIndex), 1);
  EXPECT_EQ(Word(kPadIndicatorTimer), 50);
}

// The menu player's own pad moving takes the menus back at once, even on
// the frame an idle pad would rumble; in a network game of kind 2 no other
// pad takes the menus over.
TEST_F(ScreenDispatchTest, TheMenuPlayersPadTakesTheMenusBackAndKindTwoKeepsThem) {
  SetHistory({7}, 7);
  WriteU32(kMenuPlayerIndex, 0);
  WriteU32(kMenuPadWord, 1);
  // One below the rumble frame, so this frame would reach 540 if pad 0 were still idle.
  WriteU32(fe::kMenuIdleFrames, 539);
  Pad(0).axes[0] = 0.9f;
  GameFrame();
  EXPECT_EQ(Word(kMenuPadWord), 0);
  EXPECT_EQ(Word(kMenuPlayerIndex), 0);
  EXPECT_EQ(Word(kPadIndicatorTimer), 50);
  EXPECT_EQ(Count("PadRumble"), 0u);

  // Kind 1 asks the network whether the pad's player may take the menus.
  uint32_t may = 0;
  std::vector<int32_t> asked;
  Double(slots::NetPlayerQueryForMenu, [&](PPCContext& c, uint8_t*) {
    // r3 carries the argument in and the answer out, so the index has to be noted before the
    // answer overwrites it.
    asked.push_back(c.r3.s32);
    c.r3.u64 = may;
  });
  // Each entry is the network kind, the answer the network would give and whether pad 1 gets the
  // menus. Kind 2 refuses although the answer would be 1, kind 0 allows although it would be 0,
  // and neither asks at all. Kind 1 follows the answer.
  for (auto [network, allowed, taken] : {std::tuple{2u, 1u, false}, {0u, 0u, true}, {1u, 0u, false}, {1u, 1u, true}}) {
    SCOPED_TRACE(::testing::Message() << network << " " << allowed);
    may = allowed;
    asked.clear();
    DoubleReturning(slots::NetMultiplayerFlagGet, network);
    SetHistory({7}, 7);
    Pad(0).axes[0] = 0.0f;
    Pad(1).axes[0] = 0.9f;
    WriteU32(kMenuPlayerIndex, 0);
    WriteU32(kMenuPadWord, 0);
    // The next frame counts 601, the first that allows a takeover, so only the network kind and
    // its answer can still prevent one.
    WriteU32(fe::kMenuIdleFrames, 600);
    GameFrame();
    EXPECT_EQ(Word(kMenuPadWord), taken ? 1 : 0);
    if (network == 1) {
      EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3})) << "each pad in turn";
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }
}

TEST_F(ScreenDispatchTest, SomeScreensNeverChangeTheMenuPad) {
  for (rex::GuestFunctionSlot* slot : std::initializer_list<rex::GuestFunctionSlot*>{&slots::FrontEndScreen11Update, &slots::FrontEndScreen11Draw, &slots::FrontEndScreen13Update,
                     &slots::MissionDebriefUpdate, &slots::ModifierSetupUpdate, &slots::ModifierSetupDraw})
    Double(*slot);
  for (int32_t screen : {7, 8, 11, 14, 15, 16, 18, 19, 22}) {
    SetHistory({static_cast<uint32_t>(screen)}, screen);
    // Without a menu player, pad 3's held button would take the menus at once on a screen that
    // allows it. The pad word starts at 0, so 3 means taken and 0 means kept.
    WriteU32(kMenuPlayerIndex, static_cast<uint32_t>(-1));
    WriteU32(kMenuPadWord, 0);
    Pad(3).held = 0x10;
    GameFrame();
    // The screens that keep the pad are 8 to 14, 16 to 18 and 22. The list above takes in 7, 15
    // and 19, which lie just outside those ranges, so a shifted limit shows up.
    const bool kept = (screen >= 8 && screen <= 14) || (screen >= 16 && screen <= 18) || screen == 22;
    EXPECT_EQ(Word(kMenuPadWord), kept ? 0 : 3) << screen;
  }
}

TEST_F(ScreenDispatchTest, TheTimedOverlayFreezesTheFrontEnd) {
  SetHistory({7, 8}, 8);
  WriteU32(kRequestedScreen, 9);
  // While the overlay is up, neither the requested change nor screen 8's own update runs. The
  // request stays in its word through both frames and is served by the first frame after the
  // overlay ends.
  overlay_active_ = true;
  ClearHandlerLog();
  GameFrame();
  GameFrame();
  EXPECT_TRUE(HandlerLog().empty());
  EXPECT_EQ(CurrentScreen(), 8);
  overlay_active_ = false;
  GameFrame();
  EXPECT_EQ(HandlerLog(), (Log{"enter 9", "update 9"}));
}

TEST_F(ScreenDispatchTest, ScreensWithoutHandlersAndInlineSteps) {
  // No handler anywhere for 23 or an id past 45; the transit and 28 have
  // inline enters.
  for (int32_t screen : {23, 46, 0}) {
    SetHistory({7}, 7);
    WriteU32(kRequestedScreen, static_cast<uint32_t>(screen));
    ClearHandlerLog();
    GameFrame();
    // A request for 0 ends in the enter and update of 7, while 23 and 46 log nothing and do no
    // harm to the frame.
    EXPECT_EQ(HandlerLog(), screen == 0 ? (Log{"enter 7", "update 7"}) : Log{}) << screen;
  }
  Double(slots::FrontEndScreen28Update);
  Double(slots::FrontEndScreen28Draw);
  SetHistory({27}, 27);
  Double(slots::MultiplayerMenuUpdate);
  Double(slots::MultiplayerMenuDraw);
  WriteU32(kRequestedScreen, 28);
  GameFrame();
  // The enter of 28 leaves its mark in the word that screen 12 reads for its jump target, so 31 is
  // where the front end returns to from there.
  EXPECT_EQ(Word(kFrontEndNetState), 31);
}

// The screens whose enter or leave the dispatcher does itself: each resets
// its own state words over scribbled memory, and the control and option
// pages put the cursor beside their first row.
TEST_F(ScreenDispatchTest, InlineEntersResetTheirScreensState) {
  for (auto* slot : tb::test::SlotList{&slots::FrontEndScreen29Update, &slots::FrontEndScreen29Draw, &slots::LanJoinUpdate,
                     &slots::LanJoinDraw, &slots::ControlsScreenUpdate, &slots::ControlsScreenDraw,
                     &slots::OptionsScreenUpdate, &slots::OptionsScreenDraw, &slots::FrontEndScreen36Update,
                     &slots::FrontEndScreen36Draw, &slots::FrontEndScreen40Update, &slots::FrontEndScreen40Draw,
                     &slots::FrontEndScreen41Update, &slots::FrontEndScreen41Draw, &slots::FrontEndScreen42Update,
                     &slots::FrontEndScreen42Draw})
    Double(*slot);
  Record(slots::FoundGamesClear);
  Record(slots::PropertySetBool);
  WriteF32(fe::kControlsLabelX, 100);
  WriteF32(fe::kControlsFirstRowY, 200);
  WriteF32(fe::kOptionsLabelX, 300);
  WriteF32(fe::kOptionsRowBaseY, 400);
  WriteU32(kLobbyManagerInstance, 0x42500000);
  // A pattern that is neither 0 nor -1, so a word that was reset can be told from one that was
  // left alone.
  const uint32_t kScribble = 0xCDCDCDCD;
  const uint32_t words[] = {fe::kMatchStartStep,  kLanJoinState,       fe::kControlsSelectedRow,
                            fe::kOptionsSelectedRow, fe::kInfoPageIndex, kSessionSearchState,
                            kQuickSearchState};
  struct Case {
    int32_t screen;
    uint32_t zeroed;  // the one word the enter clears (0: none)
    uint32_t selected;  // the page's selected row word, set to -1 (0: none)
    float x, y;        // the cursor after the enter
    size_t clears, property_sets;
  };
  // The two pages place the cursor 24 left of the label and 6 below the first row: 100 and 200
  // give 76 and 206, 300 and 400 give 276 and 406. The other screens keep the 500, 500 set before
  // the change.
  const Case cases[] = {
      {29, fe::kMatchStartStep, 0, 500, 500, 0, 0},
      {30, kLanJoinState, 0, 500, 500, 1, 0},
      {34, 0, fe::kControlsSelectedRow, 76, 206, 0, 0},
      {35, 0, fe::kOptionsSelectedRow, 276, 406, 0, 0},
      {36, fe::kInfoPageIndex, 0, 500, 500, 0, 0},
      {40, kSessionSearchState, 0, 500, 500, 0, 0},
      {41, kQuickSearchState, 0, 500, 500, 0, 0},
      {42, 0, 0, 500, 500, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    SetHistory({7}, 7);
    // Scribbled again for each case, since the case before has reset one of the words. Every word
    // is then checked, so an enter that clears another screen's state fails too.
    for (uint32_t w : words) WriteU32(w, kScribble);
    WriteU8(fe::kNetNoticePending, 0xCD);
    Cursor(500, 500);
    ClearCalls();
    WriteU32(kRequestedScreen, static_cast<uint32_t>(c.screen));
    GameFrame();
    EXPECT_EQ(CurrentScreen(), c.screen);
    for (uint32_t w : words) {
      const uint32_t want = w == c.zeroed ? 0u : w == c.selected ? 0xFFFFFFFFu : kScribble;
      EXPECT_EQ(ReadU32(w), want) << std::hex << w;
    }
    EXPECT_EQ(ReadU8(fe::kNetNoticePending), c.screen == 29 ? 0 : 0xCD);
    EXPECT_EQ(ReadF32(kFrontEndCursorX), c.x);
    EXPECT_EQ(ReadF32(kFrontEndCursorY), c.y);
    EXPECT_EQ(Count("FoundGamesClear"), c.clears);
    ASSERT_EQ(Count("PropertySetBool"), c.property_sets);
    if (c.property_sets != 0) {
      // The first argument is the value held in kLobbyManagerInstance, not that word's own
      // address.
      EXPECT_EQ(Calls("PropertySetBool")[0].u(3), 0x42500000u);
      EXPECT_EQ(Calls("PropertySetBool")[0].u(4), 0u);
    }
  }
}

// Leaving the found-games list clears it; leaving a search screen resets the
// network status object's search through its third operation, once there is
// an object and a table.
TEST_F(ScreenDispatchTest, InlineLeavesClearTheListAndResetTheSearch) {
  for (auto* slot : tb::test::SlotList{&slots::LanJoinUpdate, &slots::LanJoinDraw, &slots::FrontEndScreen40Update,
                     &slots::FrontEndScreen40Draw, &slots::FrontEndScreen41Update, &slots::FrontEndScreen41Draw})
    Double(*slot);
  Record(slots::FoundGamesClear);
  constexpr uint32_t kStatus = 0x42510000, kTable = 0x42510100, kReset = 0x8215F728u;
  uint32_t status = kStatus;
  // status is captured by reference, so each case can change what the getter returns, including 0
  // for no object.
  Double(slots::NetStatusBlockAddr, [&status](PPCContext& c, uint8_t*) { c.r3.u64 = status; });
  tb::test::CallRecorder& reset = Double(kReset);
  // Entries of the table are 4 bytes, so the third operation is at offset 8. It is called through
  // the table, which is why it is doubled by its guest address.
  WriteU32(kTable + 8, kReset);
  struct Case {
    int32_t screen;
    uint32_t state;  // the word the leave clears
    uint32_t object, table;
    size_t resets, clears;
  };
  // The last two cases still expect the state word to be cleared: without an object or a table
  // only the call is left out. Screen 30 never makes the call, even with both present.
  const Case cases[] = {
      {30, kLanJoinState, kStatus, kTable, 0, 1},
      {40, kSessionSearchState, kStatus, kTable, 1, 0},
      {41, kQuickSearchState, kStatus, kTable, 1, 0},
      {40, kSessionSearchState, 0, kTable, 0, 0},  // no status object
      {41, kQuickSearchState, kStatus, 0, 0, 0},   // an object without its table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    status = c.object;
    // The object's first word points to its table; 0 there stands for an object whose table is not
    // set yet.
    WriteU32(kStatus, c.table);
    SetHistory({7, static_cast<uint32_t>(c.screen)}, c.screen);
    GameFrame();  // the screen's own frame, no change
    // Scribbled only after the screen's own frame, so that the zero found below comes from the
    // leave and from nothing that ran earlier.
    for (uint32_t w : {kLanJoinState, kSessionSearchState, kQuickSearchState}) WriteU32(w, 0xCDCDCDCD);
    ClearCalls();
    reset.calls.clear();
    WriteU32(kBackSteps, 1);
    GameFrame();
    EXPECT_EQ(CurrentScreen(), 7);
    for (uint32_t w : {kLanJoinState, kSessionSearchState, kQuickSearchState}) {
      EXPECT_EQ(ReadU32(w), w == c.state ? 0u : 0xCDCDCDCDu) << std::hex << w;
    }
    EXPECT_EQ(Count("FoundGamesClear"), c.clears);
    ASSERT_EQ(reset.count(), c.resets);
    if (c.resets != 0) {
      // The operation gets the object itself as its first argument.
      EXPECT_EQ(static_cast<uint32_t>(reset.last().r[0]), kStatus);
    }
  }
}

}  // namespace
