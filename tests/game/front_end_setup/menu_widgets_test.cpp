// The menu widgets: the stick cursor, the pad indicator, the switch nodes,
// the highlight placement, the modifier availability, the set-up routines,
// the prompt regions and the dispatcher's small tests.
#include "active_objects/active_objects.h"
#include "consolelib/crt.h"
#include "core_view/view.h"
#include "players/player_slots.h"
#include "debug_menu/debug_menu.h"
#include "player_support/player_support.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "stage_words/stage_words.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "player_control/player_control.h"
#include "render_draw/render_draw.h"
#include "rex/thread.h"
#include "support/front_end_bench.h"
#include "image_constants.h"
#include "stage_objects/objectives.h"
#include "player_control/menu_text_draws.h"

namespace {

using namespace tb;

class MenuWidgetsTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    InstallFunctionTable();
    Cursor(200, 100);
  }
  float X() { return ReadF32(kFrontEndCursorX); }
  float Y() { return ReadF32(kFrontEndCursorY); }
  void Stick(float x, float y, float rx = 0, float ry = 0) {
    Pad(0).axes[0] = x;
    Pad(0).axes[1] = y;
    Pad(0).axes[2] = rx;
    Pad(0).axes[3] = ry;
  }
};

TEST_F(MenuWidgetsTest, TheDeadZoneEndsAtItsBound) {
  Stick(0.2499f, 0);
  Call(slots::MenuStickInput, {0});
  EXPECT_EQ(X(), 200.0f);
  Stick(0.25f, 0);  // at the bound it passes
  Call(slots::MenuStickInput, {0});
  EXPECT_NE(X(), 200.0f);
  EXPECT_EQ(Y(), 100.0f);  // y at rest: untouched
  // Diagonal sticks on either side of the bound by one rounding of the
  // magnitude: the square of y is the fused one.
  struct Diagonal {
    float x, y;
    bool moves;
  };
  for (const Diagonal& d :
       {Diagonal{0x1.9999cp-4f, 0x1.d5417p-3f, true}, Diagonal{0x1.99999ap-4f, 0x1.d54178p-3f, false}}) {
    Cursor(200, 100);
    Stick(d.x, -d.y);
    Call(slots::MenuStickInput, {0});
    EXPECT_EQ(X() != 200.0f, d.moves) << d.x << "," << d.y;
    EXPECT_EQ(Y() != 100.0f, d.moves) << d.x << "," << d.y;
  }
}

TEST_F(MenuWidgetsTest, EachAxisTakesItsStrongerStickAndTheScalePair) {
  // Past the outer radius, with a gentle curve: x comes from the left stick,
  // y (down is minus the axis) from the right one.
  WriteU32(kStickOuterRadius, 21);
  WriteF32(kReversal, 1.0f / 1024);
  Stick(30, 0, 20, -24);
  Call(slots::MenuStickInput, {0});
  const float dx = X() - 200, dy = Y() - 100;
  EXPECT_GT(dx, 0);
  EXPECT_GT(dy, 0);
  EXPECT_NEAR(dx / dy, 30.0 / 24.0, 1e-5);
  Cursor(200, 100);
  WriteF32(0x42500000, 0.5f);
  WriteF32(0x42500004, 0.0f);
  Call(slots::MenuStickInput, {0x42500000});
  EXPECT_FLOAT_EQ(X() - 200, dx * 0.5f);
  EXPECT_EQ(Y(), 100.0f);
  WriteF32(kCursorSpeedY, 0.5f);  // the y factor holds only without a scale pair
  Cursor(200, 100);
  Call(slots::MenuStickInput, {0});
  EXPECT_FLOAT_EQ(X() - 200, dx);
  EXPECT_FLOAT_EQ(Y() - 100, dy * 0.5f);
}

TEST_F(MenuWidgetsTest, TheClampRunsAndTheDebugMenuStopsEverything) {
  Stick(150, 0);
  Cursor(437, 100);
  Call(slots::MenuStickInput, {0});
  EXPECT_EQ(X(), 438.0f);
  DoubleReturning(slots::DebugMenuIsOpen, 1);
  Cursor(200, 100);
  Call(slots::MenuStickInput, {0});
  EXPECT_EQ(X(), 200.0f);
}

TEST_F(MenuWidgetsTest, ThePadIndicatorBlinksWithItsPeriod) {
  uint32_t shown = 0;
  for (int32_t timer = 0; timer < 100; ++timer) {
    WriteU32(kPadIndicatorTimer, static_cast<uint32_t>(timer));
    ClearCalls();
    Call(slots::DrawMenuCursor);
    const auto quads = Calls("DrawTextureRecordQuad");
    ASSERT_GE(quads.size(), 1u);
    EXPECT_EQ(quads[0].u(3), kAimSprite);
    if (quads.size() == 2) {
      ++shown;
      EXPECT_EQ(quads[1].u(3), kPadIndicatorTexture);
      const int32_t r = timer % 50;
      EXPECT_TRUE(r >= 26 && r <= 49) << timer;
    }
  }
  EXPECT_EQ(shown, 48u);  // 24 of every 50, none at timer 0
  WriteU32(kPadIndicatorPeriod, 0);
  WriteU32(kPadIndicatorTimer, 30);
  ClearCalls();
  Call(slots::DrawMenuCursor);  // a period of 0 shows no indicator
  EXPECT_EQ(Count("DrawTextureRecordQuad"), 1u);
  const auto cursor = Calls("DrawTextureRecordQuad")[0];
  EXPECT_EQ(cursor.stack[3], 220u);
  EXPECT_EQ(cursor.stack[4], 2u);
}

TEST_F(MenuWidgetsTest, SwitchNodesCheckTheTable) {
  WriteU8(kNodes + 32 * 3 + 1, 7);  // not a switch
  SetNodeStates(5);
  Call(slots::ResetModelNodesOfKind18, {kModel});
  EXPECT_EQ(NodeState(0), 0u);
  EXPECT_EQ(NodeState(3), 5u);
  Call(slots::SetModelNodesOfKind18, {kModel});
  EXPECT_EQ(NodeState(8), 1u);
  EXPECT_EQ(NodeState(18), 0u);
  SetNodeStates(5);
  NodeCount(18);  // entry 18 lies past the table: the whole set is refused
  Call(slots::SetModelNodesOfKind18, {kModel});
  EXPECT_EQ(NodeState(8), 5u);
  NodeCount(19);
  Call(slots::SetModelNodesOfKind18, {kModel});
  EXPECT_EQ(NodeState(8), 1u);
  SetNodeStates(5);
  NodeCount(0);
  Call(slots::ResetModelNodesOfKind18, {kModel});
  EXPECT_EQ(NodeState(0), 5u);
}

TEST_F(MenuWidgetsTest, LayoutCountsOutHiddenItems) {
  WriteU32(kMenuListX, 50);
  WriteU32(kMenuListY, 100);
  WriteU32(kMenuLineHeight, 20);
  const std::tuple<int32_t, uint32_t, float> cases[] = {
      {0, 0, 106}, {1, 0, 126}, {2, 0, 126}, {2, 1, 146}, {7, 1, 226}, {7, 0, 206}};
  for (auto [n, any, y] : cases) {
    WriteU32(kAnyModifierAvailable, any);
    Call(slots::LayoutMenuItems, {static_cast<uint32_t>(n)});
    EXPECT_EQ(ReadF32(kMenuHighlightY), y) << n << " " << any;
  }
  EXPECT_EQ(ReadF32(kMenuHighlightX), 26.0f);
}

TEST_F(MenuWidgetsTest, ModifierEntriesByMenuId) {
  std::vector<uint32_t> bits;
  Double(slots::IsModifierAvailable, [&bits](PPCContext& c, uint8_t*) {
    bits.push_back(c.r4.u32);
    c.r3.u64 = 1;
  });
  DoubleReturning(slots::FinishedStage18, 1);
  EXPECT_EQ(Call(slots::ModifierListEntry, {1}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModifierListEntry, {80}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModifierListEntry, {0}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModifierListEntry, {81}).u32(), 0u);
  EXPECT_EQ(Call(slots::ModifierListEntry, {18}).u32(), 1u);
  EXPECT_TRUE(bits.empty());
  EXPECT_EQ(Call(slots::ModifierListEntry, {15}).u32(), 1u);
  EXPECT_EQ(Call(slots::ModifierListEntry, {34}).u32(), 1u);
  EXPECT_EQ(bits, (std::vector<uint32_t>{0, 18}));
}

TEST_F(MenuWidgetsTest, SetupRowsPlayersAndObjectives) {
  WriteU32(kSetupRowIndex, 6);
  Call(slots::NextSetupRow);
  EXPECT_EQ(ReadU32(kSetupRowIndex), 0u);
  WriteU32(kSetupRowIndex, 6);
  WriteU32(kGameTypeIndex, 2);
  Call(slots::NextSetupRow);
  EXPECT_EQ(ReadU32(kSetupRowIndex), 3u);

  WriteU32(kPlayerCharacter + 4, 9);
  Call(slots::SetFrontEndPlayerCount, {0});
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kPlayerCharacter)), -1);
  Call(slots::SetFrontEndPlayerCount, {2});
  EXPECT_EQ(ReadU32(kPlayerCharacter), 0u);
  EXPECT_EQ(ReadU32(kPlayerCharacter + 4), 9u);
  EXPECT_EQ(ReadU32(kPlayerValueRow + 4), 5u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kPlayerValueRow + 8)), -1);

  constexpr uint32_t kTable = 0x42600000;
  WriteU32(kStageObjectives, kTable);
  EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), 1u);  // no markers
  WriteU16(kTable + 8 + 4 * 2, 1);
  WriteU16(kTable + 10 + 4 * 2, 2);
  uint32_t difficulty = 1, status = 0;
  Double(slots::CurrentDifficulty, [&](PPCContext& c, uint8_t*) { c.r3.u64 = difficulty; });
  Double(slots::ObjectiveStatus, [&](PPCContext& c, uint8_t*) { c.r3.u64 = status; });
  EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), 1u);  // applies from difficulty 2
  difficulty = 2;
  EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), 0u);
  status = 1;
  EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), 1u);
  WriteU32(kQuitToFrontEnd, 1);
  EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), 0u);
}

TEST_F(MenuWidgetsTest, PromptRegionsAndTheirBounds) {
  struct Case {
    float x, y;
    uint32_t back, second;
  };
  const Case cases[] = {{301, 291, 1, 0}, {301, 290, 0, 1}, {300, 291, 0, 0},
                        {301, 240.5f, 0, 1}, {301, 240, 0, 0}, {100, 291, 0, 0}};
  for (const Case& c : cases) {
    Cursor(c.x, c.y);
    EXPECT_EQ(Call(slots::CursorOnBackRegion).u32(), c.back) << c.x << " " << c.y;
    EXPECT_EQ(Call(slots::CursorOnSecondPrompt).u32(), c.second) << c.x << " " << c.y;
  }
}

TEST_F(MenuWidgetsTest, PadTakeoverIsRefusedOnTheSetupScreens) {
  for (int32_t s = 0; s <= 45; ++s) {
    const bool refused = (s >= 8 && s <= 14) || (s >= 16 && s <= 18) || s == 22;
    EXPECT_EQ(Call(slots::ScreenAllowsPadTakeover, {static_cast<uint32_t>(s)}).u32(), refused ? 0u : 1u) << s;
  }
  EXPECT_EQ(Call(slots::ScreenAllowsPadTakeover, {static_cast<uint32_t>(-1)}).u32(), 1u);
}

TEST_F(MenuWidgetsTest, TheLobbyDelayPassesAcrossTheClocksWrap) {
  uint32_t now = 0, session = 1;
  Double(slots::NetSessionActiveGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = session; });
  Double(slots::NetTimeCachedGet, [&](PPCContext& c, uint8_t*) { c.r3.u64 = now; });
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      {1000, 5999, 0}, {1000, 6000, 1}, {0xFFFFF000u, 904, 1}, {0xFFFFF000u, 903, 0}};
  for (auto [stamp, at, passed] : cases) {
    WriteU32(kLobbyEnterTime, stamp);
    now = at;
    EXPECT_EQ(Call(slots::LobbyEntryDelayPassed).u32(), passed) << stamp << " " << at;
  }
  session = 0;
  EXPECT_EQ(Call(slots::LobbyEntryDelayPassed).u32(), 1u);
}

TEST_F(MenuWidgetsTest, StickSampleUsesAStrictDeadZone) {
  EXPECT_EQ(Call(slots::MenuStickSample, {static_cast<uint32_t>(-1)}).u32(), 0u);
  Pad(2).axes[3] = 0.25f;
  EXPECT_EQ(Call(slots::MenuStickSample, {2}).u32(), 0u);
  Pad(2).axes[3] = -0.26f;
  EXPECT_EQ(Call(slots::MenuStickSample, {2}).u32(), 1u);
  Pad(2).axes[3] = std::nanf("");
  EXPECT_EQ(Call(slots::MenuStickSample, {2}).u32(), 0u);
}

// The help text hands its two stack words and the size on to the text
// block in order.
TEST_F(MenuWidgetsTest, HelpTextHandsItsStackWordsOnInOrder) {
  Record(slots::DrawMenuTextBlock);
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  WriteU32(StackArgumentSlot(sp, 9) + 4, 0x111);
  WriteU32(StackArgumentSlot(sp, 10) + 4, 0x222);
  WriteU32(kVariantMode, 0);
  Call(slots::DrawMenuHelpText, {TextAddress(5), TextAddress(5), TextAddress(5)}, {12.0});
  const auto blocks = Calls("DrawMenuTextBlock");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>(blocks[0].stack, blocks[0].stack + 3)), (std::vector<uint32_t>{0x111, 0x222, 12}));
}

// In the variant mode the help text goes to the line drawer with the
// colour made of the help text's three bytes and its alpha, after the
// colour word; the clip words, the stack words and the size follow.
TEST_F(MenuWidgetsTest, HelpTextInTheVariantModeDrawsLinesInItsOwnColour) {
  Record(slots::DrawMenuTextLines);
  Record(slots::DrawMenuTextBlock);
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  WriteU32(StackArgumentSlot(sp, 9) + 4, 0x111);
  WriteU32(StackArgumentSlot(sp, 10) + 4, 0x222);
  WriteU32(kVariantMode, 1);
  WriteU8(kHelpTextRgb, 0x12);
  WriteU8(kHelpTextRgb + 1, 0x34);
  WriteU8(kHelpTextRgb + 2, 0x56);
  WriteU8(kHelpTextAlpha, 0x78);
  Call(slots::DrawMenuHelpText, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, {12.9});
  EXPECT_EQ(Count("DrawMenuTextBlock"), 0u);
  const auto lines = Calls("DrawMenuTextLines");
  ASSERT_EQ(lines.size(), 1u);
  std::vector<uint32_t> args;
  for (unsigned r = 3; r <= 10; ++r) args.push_back(lines[0].u(r));
  for (unsigned i = 0; i < 4; ++i) args.push_back(lines[0].stack[i]);
  EXPECT_EQ(args, (std::vector<uint32_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x12345678, 0x70, 0x80, 0x111, 0x222, 12}));
}

// The cursor is put on menu point k as the view shows it: one left and
// the image's offset down.
TEST_F(MenuWidgetsTest, CursorOnAMenuPointIsPlacedFromItsScreenPosition) {
  WriteF32(0x82000B84, 6.0f);
  std::vector<uint32_t> points;
  Double(slots::ViewPointToScreen, [&points](PPCContext& c, uint8_t* b) {
    points.push_back(c.r3.u32);
    StoreF32(b, c.r4.u32, 300.0f);
    StoreF32(b, c.r4.u32 + 4, 150.0f);
  });
  Call(slots::PlaceCursorOnMenuPoint, {3});
  EXPECT_EQ(points, (std::vector<uint32_t>{kMenuPointTable + 36}));
  EXPECT_EQ(X(), 299.0f);
  EXPECT_EQ(Y(), 156.0f);
}

// Ids 17 to 19 are the stages finished by the primary player, each asked
// of its own routine with the player's slot.
TEST_F(MenuWidgetsTest, ModifierEntriesOfTheFinishedStagesAskTheirOwnStage) {
  DoubleReturning(slots::PrimaryPlayerSlot, kSlot);
  std::vector<std::pair<int, uint32_t>> asked;
  Double(slots::FinishedStage17, [&asked](PPCContext& c, uint8_t*) { asked.push_back({17, c.r3.u32}); c.r3.u64 = 1; });
  Double(slots::FinishedStage18, [&asked](PPCContext& c, uint8_t*) { asked.push_back({18, c.r3.u32}); c.r3.u64 = 0; });
  Double(slots::FinishedStage19, [&asked](PPCContext& c, uint8_t*) { asked.push_back({19, c.r3.u32}); c.r3.u64 = 1; });
  for (auto [id, answer] : {std::pair{17u, 1u}, std::pair{18u, 0u}, std::pair{19u, 1u}}) {
    asked.clear();
    EXPECT_EQ(Call(slots::ModifierListEntry, {id}).u32(), answer) << id;
    EXPECT_EQ(asked, (std::vector<std::pair<int, uint32_t>>{{static_cast<int>(id), kSlot}})) << id;
  }
}

// A player who died leaves the stage's objectives unfinished, as a quit does.
TEST_F(MenuWidgetsTest, ObjectivesAreNotCompleteAfterTheStagesEnd) {
  constexpr uint32_t kTable = 0x42600000;
  WriteU32(kStageObjectives, kTable);
  for (auto [quit, died, complete] : {std::tuple{0u, 0u, 1u}, std::tuple{0u, 1u, 0u}, std::tuple{1u, 0u, 0u}}) {
    WriteU32(kQuitToFrontEnd, quit);
    WriteU32(kPlayerDiedFlag, died);
    EXPECT_EQ(Call(slots::StageObjectivesAllComplete).u32(), complete) << quit << " " << died;
  }
}

// The formatters hand the bounded print one list: the register arguments
// after the format, then the caller's stack arguments. The text formatter
// prints the menus' 16-bit texts (a host's name into a lobby's status) in
// units, the short one bytes into four. Both answer the print's whole
// length.
TEST_F(MenuWidgetsTest, FormattersPrintRegisterThenStackArguments) {
  constexpr uint32_t kBuffer = 0x42610000, kFormat = 0x42610100, kName = 0x42610200;
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  rex::Store64(base(), StackArgumentSlot(sp, 9), 9);
  rex::Store64(base(), StackArgumentSlot(sp, 10), 10);
  const auto wide = [&](uint32_t at, const std::u16string& text) {
    for (size_t i = 0; i <= text.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
  };
  const auto printed_wide = [&] {
    std::string out;
    for (uint32_t i = 0; ReadU16(kBuffer + 2 * i) != 0 && i < 64; ++i) out += static_cast<char>(ReadU16(kBuffer + 2 * i));
    return out;
  };
  wide(kFormat, u"%d.%d.%d.%d.%d.%d.%d");
  EXPECT_EQ(Call(slots::FormatText, {kBuffer, 64, kFormat, 4, 5, 6, 7, 8}).s32(), 14);
  EXPECT_EQ(printed_wide(), "4.5.6.7.8.9.10");
  EXPECT_EQ(Call(slots::FormatText, {kBuffer, 4, kFormat, 4, 5, 6, 7, 8}).s32(), 14);
  EXPECT_EQ(printed_wide(), "4.5");
  wide(kFormat, u"HOSTED BY %s");
  wide(kName, u"Alder");
  EXPECT_EQ(Call(slots::FormatText, {kBuffer, 100, kFormat, kName}).s32(), 15);
  EXPECT_EQ(printed_wide(), "HOSTED BY Alder");
  auto printed = [&] {
    std::string out;
    for (uint32_t i = 0; ReadU8(kBuffer + i) != 0 && i < 64; ++i) out += static_cast<char>(ReadU8(kBuffer + i));
    return out;
  };
  WriteString(kFormat, "%d.%d.%d.%d.%d.%d.%d");
  EXPECT_EQ(Call(slots::FormatShortText, {kBuffer, kFormat, 3, 4, 5, 6, 7, 8}).s32(), 13);
  EXPECT_EQ(printed(), "3.4");
  WriteString(kFormat, "%d%d%d%d%d%d%d");
  EXPECT_EQ(Call(slots::FormatShortText, {kBuffer, kFormat, 3, 4, 5, 6, 7, 8}).s32(), 7);
  EXPECT_EQ(printed(), "345");
}

}  // namespace
