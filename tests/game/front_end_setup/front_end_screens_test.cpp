// The screens' handlers outside the solo road's own test: portraits, the
// slanted panel, the lobby pointer, the first screens, screen 6, screens 9
// to 14 and the modifier set-up entries.
#include <set>

#include "rex/thread.h"
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "consolelib/user_services.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_pools/pools.h"
#include "front_end_lobby/front_end_lobby.h"
#include "game_hooks/game_hooks.h"
#include "render_draw/front_end_entries.h"
#include "render_draw/front_end_textures.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/active_objects.h"
#include "core_view/view.h"
#include "players/profile_progress.h"
#include "render_text/render_text.h"
#include "scene/scene.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/modifier_selection.h"
#include "players/modifier_records.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "render_device/render_device.h"
#include "render_immediate/render_immediate.h"
#include "support/front_end_bench.h"
#include "support/immediate_batch_recorder.h"

namespace {

using namespace tb;

class FrontEndScreensTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    DoubleReturning(slots::TextBankForStage, 7);
    Double(slots::ImmediateDrawStateAddress,
           [](PPCContext& c, uint8_t*) { c.r3.u64 = tb::test::ImmediateBatchRecorder::kState; });
    batches_.Install(*this, base());
    Double(static_cast<uint32_t>(kTakenTest), [this](PPCContext& c, uint8_t*) { c.r3.u64 = taken_; });
    InstallFunctionTable();
  }
  // Screen 6's anchor on the screen, its cursor recorded and its closing text.
  void ScreenSixAnchor() {
    Double(slots::ViewPointToScreen, [](PPCContext& c, uint8_t* b) {
      StoreF32(b, c.r4.u32, 200.7f);
      StoreF32(b, c.r4.u32 + 4, 100.2f);
    });
    Record(slots::DrawMenuCursor);
    WriteU16(kPickupClosingText, ')');
    WriteU16(kPickupClosingText + 2, 0);
  }
  static constexpr uint32_t kTakenTest = 0x82108E80;  // any routine with a slot serves as the test
  std::vector<tb::test::RecordedVertex> Portrait(int32_t clip_l, int32_t clip_r, int32_t cx, int32_t e = 0) {
    const size_t before = batches_.batches().size();
    Call(slots::DrawCharacterPortrait, {static_cast<uint32_t>(clip_l), static_cast<uint32_t>(clip_r),
                                        static_cast<uint32_t>(cx), 100, 2, static_cast<uint32_t>(e), kTakenTest});
    if (batches_.batches().size() == before) return {};
    return batches_.Vertices(before, 24);
  }
  tb::test::ImmediateBatchRecorder batches_;
  uint32_t taken_ = 0;
};

TEST_F(FrontEndScreensTest, PortraitsFadeAtTheClipEdges) {
  WriteU8(kCharacterTable + 12 * 2 + 3, 4);
  auto v = Portrait(0, 400, 200);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);  // inside, 40 from both edges: opaque
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[0].x, 165.0f);
  EXPECT_EQ(v[0].y, 58.0f);
  EXPECT_EQ(v[5].y, 142.0f);
  EXPECT_EQ(Calls("PickAlternateOrDefault").back().u(3), kPortraitTable + 16 * 4);
  v = Portrait(0, 220, 200);  // cut at the right edge
  EXPECT_EQ(v[1].x, 220.0f);
  EXPECT_EQ(v[1].colour >> 24, 0u);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f - 15.0f / 70.0f);
  v = Portrait(25, 400, 70);  // the left edge at 35: 10 inside the clip
  EXPECT_EQ(v[0].colour >> 24, 75u);
  taken_ = 1;
  v = Portrait(0, 400, 200);
  EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x6E6E6Eu);  // a taken character is grey
  v = Portrait(0, 400, 200, 5);
  EXPECT_EQ(v[0].colour & 0xFFFFFF, 0xFFFFFFu);  // unless enlarged
}

TEST_F(FrontEndScreensTest, PortraitIndexesAreCheckedAgainstTheirTables) {
  WriteU8(kCharacterTable + 12 * 2 + 3, kPortraitRecords);
  EXPECT_TRUE(Portrait(0, 400, 200).empty());
  WriteU8(kCharacterTable + 12 * 2 + 3, kPortraitRecords - 1);
  EXPECT_EQ(Portrait(0, 400, 200).size(), 6u);
  // The port's enlarged copy holds more records.
  Double(slots::PortraitTableHook, [](PPCContext& c, uint8_t* b) { Store32(b, c.r3.u32, 0x42900000); });
  WriteU8(kCharacterTable + 12 * 2 + 3, 40);
  EXPECT_EQ(Portrait(0, 400, 200).size(), 6u);
  EXPECT_EQ(Calls("PickAlternateOrDefault").back().u(3), 0x42900000u + 16 * 40);
  Call(slots::DrawCharacterPortrait, {0, 400, 200, 100, kCharacterRows, 0, kTakenTest});
  EXPECT_EQ(batches_.batches().size(), 2u);
}

TEST_F(FrontEndScreensTest, TheSlantedPanelTurnsItsColour) {
  ctx().f1.f64 = 10;
  ctx().f2.f64 = 20;
  ctx().f3.f64 = 100;
  ctx().f4.f64 = 50;
  Call(slots::DrawSlantedPanel, {0, 0, 0, 0, 0x11223344, 7}, {10, 20, 100, 50});
  const auto v = batches_.Vertices(0, 24);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].colour, 0x44112233u);
  EXPECT_EQ(v[1].x, 20.0f);
  EXPECT_EQ(v[4].x, 100.0f);
  EXPECT_EQ(v[4].y, 70.0f);
  EXPECT_FLOAT_EQ(v[4].u, 0.9f);
  // The panel's texture with the shader word, then 0, 1 and 0.
  ASSERT_EQ(Count("PickAlternateOrDefault"), 1u);
  EXPECT_EQ(Calls("PickAlternateOrDefault")[0].u(3), 0x83066798u);
  const auto apply = Calls("ApplyTextureAndShaders").at(0);
  EXPECT_EQ((std::vector<uint32_t>{apply.u(3), apply.u(4), apply.u(5), apply.u(6), apply.u(7)}),
            (std::vector<uint32_t>{0x83066798 + 0x100000, 7, 0, 1, 0}));
}

TEST_F(FrontEndScreensTest, LobbyPointerSplits) {
  std::vector<uint32_t> asked;
  Double(slots::FindNetPlayerStateForPlayer, [&asked](PPCContext& c, uint8_t*) {
    asked.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 != 1;
  });
  const std::tuple<float, float, uint32_t, int32_t> cases[] = {
      {100, 150, 1, 2}, {200, 100, 1, 0}, {201, 100, 1, -1}, {201, 150, 1, 3}, {100, 300, 0, -1}, {400, 100, 0, -1}};
  for (auto [x, y, inside, player] : cases) {
    Cursor(x, y);
    EXPECT_EQ(Call(slots::LobbyPlayerScan).u32(), inside) << x << " " << y;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kPointerLobbyPlayer)), player) << x << " " << y;
  }
}

TEST_F(FrontEndScreensTest, TheMainMenuClearsModifiersAndPlaysMusicOnlyAfterTheTitle) {
  WriteU8(kModifierSelection + 30, 1);
  WriteU32(kModifierSwitch, 1);
  Call(slots::MainMenuEnter);
  Call(slots::MainMenuEnter);
  EXPECT_EQ(Count("PlayMusicCue"), 1u);  // the start value raised it once
  EXPECT_EQ(ReadU8(kModifierSelection + 30), 0);
  EXPECT_EQ(ReadU32(kModifierSwitch), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kFrontEndMode)), -1);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
}

TEST_F(FrontEndScreensTest, MainMenuItems) {
  uint32_t signed_in = 0;
  Double(slots::__imp__XamUserGetSigninState, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? signed_in : 1; });
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {4}).u32(), 0u);
  // Past the sign-in item every index is available, signed in or not.
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {5}).u32(), 1u);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {0xFFFFFFFF}).u32(), 1u);
  signed_in = 1;
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {4}).u32(), 1u);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {1}).u32(), 0u);
  WriteU32(kAnyModifierAvailable, 1);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {1}).u32(), 1u);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {3}).u32(), 0u);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {0}).u32(), 1u);
  EXPECT_EQ(Call(slots::MainMenuItemEnabled, {2}).u32(), 1u);
}

TEST_F(FrontEndScreensTest, ScreenTwoDrawsOnlyWithoutTheHook) {
  Record(slots::DrawTitleScreenText);
  Call(slots::FrontEndScreen02Draw);
  EXPECT_EQ(Count("DrawTitleScreenText"), 0u);
  DoubleReturning(slots::Screen02DrawHook, 0);
  WriteString(kScreen02TextA, "first");
  Call(slots::FrontEndScreen02Draw);
  const auto texts = Calls("DrawTitleScreenText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].u(4), 120u);
  EXPECT_EQ(texts[1].u(4), 150u);
  EXPECT_EQ(texts[0].u(5), 0u);
  EXPECT_EQ(ReadString(texts[0].u(7)), "first");
}

TEST_F(FrontEndScreensTest, ScreenFiveCentresByOneTextAndDrawsTheOther) {
  Measures("T40343", 20, 80);
  uint32_t measured = 0;
  Double(slots::TextCreateSized, [&](PPCContext& c, uint8_t* b) {
    measured = c.r5.u32;
    Store32(b, c.r6.u32, 80);
  });
  WriteU32(kScreen05TextX, 220);
  WriteU32(kScreen05TextY, 300);
  WriteU32(kFirstScreenModel, kFirstModel);
  Call(slots::FrontEndScreen05Draw);
  EXPECT_EQ(TextAt(measured), "T40343");
  EXPECT_EQ(Calls("TextCreate").at(0).text, "T40163");
  EXPECT_EQ(Calls("TextSetPosition").at(0).f[0], 180.0);
  EXPECT_EQ(Calls("TextSetPosition").at(0).f[1], 300.0);
}

// Screen 5's model stands at its low rise point: x from the constant, y and z 0.
TEST_F(FrontEndScreensTest, ScreenFiveEnterStandsItsModelAtTheLowRisePoint) {
  DoubleReturning(slots::AssetLoadOnce, 0);
  Double(slots::ModelPrepareStates);
  DoubleReturning(slots::AllocModelRecord, kFirstModel);
  Double(slots::StoreFloatAt20);
  std::vector<float> root;
  Double(slots::ModelSetRootPosition, [&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 3; ++i) root.push_back(LoadF32(b, c.r4.u32 + 4 * i));
  });
  WriteF32(kSearchRiseLow, 12.5f);
  // The position is built on the stack: what lay there before must not show.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  rex::FillBytes(base(), sp - 0x1000, 0x7F, 0x1000);
  Call(slots::FrontEndScreen05Enter);
  EXPECT_EQ(ReadU32(kFirstScreenModel), kFirstModel);
  EXPECT_EQ(root, (std::vector<float>{12.5f, 0.0f, 0.0f}));
}

// The first screens' model: a 64-byte matrix for each of its parts from the
// frame's pool, then drawn on pass 0 with stencil 255 by the matrix path,
// with no side matrices and no flags.
constexpr uint32_t kPartBlock = 0x42600000;
constexpr uint32_t kPartsBytes = 3 * 64;  // the bench's model has three parts

void ExpectModelDrawnOnPassZero(const tb::test::FrontEndCall& draw, uint32_t model) {
  EXPECT_EQ((std::vector<uint32_t>{draw.u(3), draw.u(4), draw.u(5), draw.u(6), draw.u(7), draw.u(8), draw.u(9)}),
            (std::vector<uint32_t>{model, 0, 255, 1, 0, 0, 0}));
}

// Screen 1: the title model, then each of the twelve title rows' texts by
// its four words, in font and style A.
TEST_F(FrontEndScreensTest, ScreenOneDrawsTheTitleModelThenTheTwelveRowsTexts) {
  Record(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPartBlock; });
  Record(slots::DrawTitleScreenText);
  for (uint32_t i = 0; i < kTitleTextRows; ++i) {
    const uint32_t row = kTitleTextTable + 20 * i;
    for (uint32_t w = 0; w < 4; ++w) WriteU32(row + 4 * w, 10 * i - 3 + w);  // row 0's first word is -3
    WriteU16(row + 16, static_cast<uint16_t>(500 + i));
  }
  WriteU32(kFirstScreenModel, kFirstModel);
  Call(slots::FrontEndScreen01Draw);

  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 3u + kTitleTextRows);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"CurrentPoolAlloc", "ModelRefreshSelectors", "DrawModel"}));
  EXPECT_EQ(Calls("CurrentPoolAlloc")[0].u(3), kPartsBytes);
  EXPECT_EQ(ReadU32(kFirstModel + offsetof(ModelRecord, part_matrices)), kPartBlock);
  EXPECT_EQ(Calls("ModelRefreshSelectors")[0].u(3), kFirstModel);
  ExpectModelDrawnOnPassZero(Calls("DrawModel")[0], kFirstModel);
  const auto texts = Calls("DrawTitleScreenText");
  for (uint32_t i = 0; i < kTitleTextRows; ++i) {
    SCOPED_TRACE(i);
    const int32_t first = 10 * static_cast<int32_t>(i) - 3;
    EXPECT_EQ((std::vector<int32_t>{texts[i].s(3), texts[i].s(4), texts[i].s(5), texts[i].s(6)}),
              (std::vector<int32_t>{first, first + 1, first + 2, first + 3}));
    EXPECT_EQ(texts[i].text, "T" + std::to_string(500 + i));
    EXPECT_EQ(texts[i].u(8), kFontWordA);
    EXPECT_EQ(texts[i].u(9), kStyleWordA);
  }
}

// Screen 5: the camera's look-at matrix (eye at the image's distance on z,
// looking at the origin, y up), scaled by the image's factor and copied into
// the parts' block, then the model drawn like the title's.
TEST_F(FrontEndScreensTest, ScreenFiveDrawsTheModelThroughTheScaledLookAtMatrix) {
  WriteF32(kScreen05CameraZ, -7.5f);
  WriteF32(kConst3C6C, 1.25f);
  for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::MatrixLookAt, &slots::MatrixScale3x3, &slots::MatrixCopy})
    Record(*s);
  Record(slots::CurrentPoolAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPartBlock; });
  WriteU32(kFirstScreenModel, kFirstModel);
  Call(slots::FrontEndScreen05Draw);

  const std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"MatrixLookAt", "CurrentPoolAlloc", "MatrixScale3x3", "MatrixCopy",
                                      "ModelRefreshSelectors", "DrawModel"}));
  const auto look = Calls("MatrixLookAt")[0];
  EXPECT_EQ(std::vector<double>(look.f, look.f + 9), (std::vector<double>{0, 0, -7.5, 0, 0, 0, 0, 1, 0}));
  const auto scale = Calls("MatrixScale3x3")[0];
  EXPECT_EQ(scale.f[0], 1.25);
  EXPECT_EQ(scale.u(4), look.u(3));
  const auto copy = Calls("MatrixCopy")[0];
  EXPECT_EQ(copy.u(3), look.u(3));
  EXPECT_EQ(copy.u(4), kPartBlock);
  EXPECT_EQ(Calls("CurrentPoolAlloc")[0].u(3), kPartsBytes);
  EXPECT_EQ(ReadU32(kFirstModel + offsetof(ModelRecord, part_matrices)), kPartBlock);
  EXPECT_EQ(Calls("ModelRefreshSelectors")[0].u(3), kFirstModel);
  ExpectModelDrawnOnPassZero(Calls("DrawModel")[0], kFirstModel);
}

TEST_F(FrontEndScreensTest, ScreenSixShowsTheCursorOnlyWithTheStageLine) {
  Double(slots::ViewPointToScreen, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 200.7f);
    StoreF32(b, c.r4.u32 + 4, 100.2f);
  });
  Record(slots::DrawMenuCursor);
  Call(slots::FrontEndScreen06Enter);
  Call(slots::FrontEndScreen06Draw);
  EXPECT_EQ(Count("DrawMenuCursor"), 1u);
  const auto first = Calls("DrawMenuTextBlock").at(0);
  EXPECT_EQ(first.text, "T39955");  // difficulty 0's name, then the suffix
  EXPECT_EQ(first.y, 121);
  WriteU32(kScreen06Mode, 0);
  ClearCalls();
  Call(slots::FrontEndScreen06Draw);
  EXPECT_EQ(Count("DrawMenuCursor"), 0u);
  const auto blocks = Calls("DrawMenuTextBlock");
  ASSERT_GE(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].text, "T39960");
  EXPECT_EQ(blocks[1].u(8), 0xFFFFFFFFu);  // the first choice is lit after entry
  EXPECT_EQ(blocks[2].u(8), 255u);
  EXPECT_EQ(blocks[2].x, 198);
  WriteU32(kVariantMode, 1);
  ClearCalls();
  Call(slots::FrontEndScreen06Draw);
  EXPECT_EQ(Calls("DrawMenuTextBlock")[2].x, 222);
}

// Screen 6 before its choice: the difficulty's name with the closing text,
// then the stage line: its text, the last flagged row up to row 34's own
// with the separator, row 34's label and the closing text, cut at 19 units.
// Without row 34 the first row not in use names the line. Both centred on
// the anchor, then the two fixed texts and the cursor.
TEST_F(FrontEndScreensTest, ScreenSixBuildsTheStageLineFromTheRowsLabels) {
  ScreenSixAnchor();
  for (uint32_t i = 0; i < 3; ++i) WriteU16(kStageLineSeparator + 2 * i, static_cast<uint16_t>(": "[i]));
  Text(900, "Ab");
  Text(901, "Cd");
  Text(902, "Ef");
  Text(903, "abcdefghij");
  Measures("T39955)", 20, 60);
  const auto row = [this](int32_t cell, uint16_t name, uint32_t flag, uint32_t label) {
    return tb::test::StageRowSpec{40, cell, name, flag, TextAddress(label)};
  };
  struct Case {
    std::vector<tb::test::StageRowSpec> rows;
    std::string line;
  };
  const Case cases[] = {
      {{row(30, 1, 1, 900), row(34, 1, 0, 901)}, "T39962Ab: Cd)"},
      {{row(30, 1, 1, 900), row(34, 1, 1, 901)}, "T39962Cd: Cd)"},
      {{row(30, 1, 0, 900), row(34, 1, 0, 901)}, "T39962Cd)"},
      {{row(30, 1, 1, 900), row(31, 1, 1, 901), row(35, 0, 0, 902)}, "T39962Ef)"},
      {{row(30, 1, 1, 903), row(34, 1, 0, 901)}, "T39962abcdefghij: C"},
      {{{40, 30, 1, 1, 0}, row(34, 1, 0, 901)}, "T39962: Cd)"},  // a row without a label adds nothing
  };
  WriteU16(0, 'X');  // nor is a missing label read at address 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StageRows(c.rows);
    Measures(c.line, 20, 80);
    Call(slots::FrontEndScreen06Enter);
    ClearCalls();
    Call(slots::FrontEndScreen06Draw);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"block T39955) 169,121 0xff", "block " + c.line + " 159,145 0xff",
                                                 "block T39963 247,275 0xffffffff", "block T39964 357,275 0xffffffff",
                                                 "cursor"}));
  }
}

TEST_F(FrontEndScreensTest, ScreenSixKeepsTheModelForTheMainMenu) {
  Call(slots::FrontEndScreen06Enter);
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));  // the dispatcher took the first screen's jump
  WriteU32(kRequestedScreen, 7);
  Call(slots::FrontEndScreen06Leave);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
  WriteU32(kRequestedScreen, 1);
  Call(slots::FrontEndScreen06Leave);
  EXPECT_EQ(ReadU32(kFrontEndModel), 0u);
}

// Screen 10's pointer follows the stick as the stick step moves it on its
// own, at its own speeds.
TEST_F(FrontEndScreensTest, ScreenTenMovesThePointerAtTheSticksOwnSpeeds) {
  StageRows({{40, 5}});
  WriteU32(kSelectedStageRow, 0);
  Call(slots::FrontEndScreen10Enter);
  Pad(0).axes[0] = 0.8f;
  Pad(0).axes[1] = -0.6f;
  Cursor(100, 200);
  Call(slots::MenuStickInput, {0});
  const float x = ReadF32(kFrontEndCursorX), y = ReadF32(kFrontEndCursorY);
  ASSERT_NE(x, 100.0f) << "the push moves the pointer";
  Cursor(100, 200);
  Call(slots::FrontEndScreen10Update);
  EXPECT_EQ(ReadF32(kFrontEndCursorX), x);
  EXPECT_EQ(ReadF32(kFrontEndCursorY), y);
}

TEST_F(FrontEndScreensTest, DifficultyHighlightAndQ88Sliders) {
  StageRows({{40, 5}});
  WriteU32(kSelectedStageRow, 0);
  Call(slots::FrontEndScreen09Enter);
  EXPECT_EQ(ReadF32(kMenuHighlightY), 156.0f);  // nothing offered
  Call(slots::FrontEndScreen10Enter);
  const std::pair<float, uint32_t> rows[] = {
      {163.9f, kPointerOnPrompt2}, {164.0f, kQ88Row1Hover}, {262.9f, kQ88Row3Hover}, {263.0f, kQ88Row4Hover}};
  for (auto [y, word] : rows) {
    Cursor(100, y);
    Call(slots::FrontEndScreen10Update);
    EXPECT_EQ(ReadU32(word), 1u) << y;
  }
  // Held select keeps the row lit when the buttons went down.
  Cursor(100, 170);
  Call(slots::FrontEndScreen10Update);
  Pad(0).held = kSelectButtons;
  Cursor(20, 270);
  Call(slots::FrontEndScreen10Update);
  EXPECT_EQ(ReadU32(kQ88Row1Hover), 1u);
  EXPECT_EQ(ReadF32(kQ88Rate1), 0.0f);  // far left: clamped to 0
  Cursor(110, 270);
  Call(slots::FrontEndScreen10Update);
  EXPECT_FLOAT_EQ(ReadF32(kQ88Rate1), 0.5f * 0.5f * 16.0f);
  Pad(0).held = 0;
  Pad(0).pressed = kSelectButtons;
  Cursor(100, 200);
  ClearCalls();
  Call(slots::FrontEndScreen10Update);  // nothing lit that chooses: a sound, no change
  EXPECT_EQ(Calls("PlaySoundEffect").at(0).u(8), 5519u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), -1);
  WriteU32(kMenuConfirmed, 1);
  WriteU32(kMenuBackChosen, 1);
  Pad(0).pressed = kFurtherButton;
  Call(slots::FrontEndScreen10Update);
  EXPECT_EQ(ReadU32(kJumpScreen), 12u);  // the further choice comes first
  EXPECT_EQ(ReadU32(kQ88AltFlag), 1u);
}

TEST_F(FrontEndScreensTest, ObjectiveScreensLoadTheStagesTexts) {
  StageRows({{40, 0, 1, 0, 0, 0x42A00000}, {47, 1, 1, 0, 0, 0x42A00100}});
  WriteU32(kSelectedStageRow, 1);
  WriteU32(kModifierJustUnlocked, 1);
  Call(slots::ModifierListEnter);
  EXPECT_EQ(ReadU32(kStageObjectives), 0x42A00100u);
  EXPECT_EQ(Calls("LoadTextBank").at(0).u(3), 7u);
  EXPECT_EQ(Calls("PlaySoundEffect").at(0).u(8), 6186u);
  Call(slots::FrontEndScreen11Enter);
  EXPECT_EQ(ReadU32(kScreen11WordA), 5u);
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));
  Call(slots::FrontEndScreen11Leave);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
  WriteU32(kJumpScreen, 0);
  Call(slots::FrontEndScreen11Leave);
  EXPECT_EQ(ReadU32(kFrontEndModel), 0u);
}

TEST_F(FrontEndScreensTest, ModifierSetupLists) {
  std::set<uint32_t> open = {3, 12, 30}, flagged = {12};
  Double(slots::ModifierListEntry, [&](PPCContext& c, uint8_t*) { c.r3.u64 = open.count(c.r3.u32); });
  Double(slots::ModifierFlagBit2, [&](PPCContext& c, uint8_t*) { c.r3.u64 = flagged.count(c.r3.u32); });
  auto list = [this] {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < ReadU32(kModifierSetupCount); ++i) ids.push_back(ReadU32(kModifierSetupList + 4 * i));
    return ids;
  };
  Call(slots::ModifierSetupEnter);
  EXPECT_EQ(list(), (std::vector<uint32_t>{3, 12, 30}));
  EXPECT_EQ(ReadU32(kAnyModifierAvailable), 1u);
  Call(slots::ModifierSetupAltEnter);
  EXPECT_EQ(list(), (std::vector<uint32_t>{12}));
  WriteU32(kScreenHistory, 27);
  Call(slots::ModifierSetupEnter);
  EXPECT_EQ(list(), (std::vector<uint32_t>{12}));
  open.clear();
  Call(slots::ModifierSetupEnter);
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(ReadU32(kAnyModifierAvailable), 1u);  // never cleared here
}

TEST_F(FrontEndScreensTest, CountedSetupOptionsNeedWordAndFlag) {
  WriteU16(kSetupOptionWords, 5);
  WriteU16(kSetupOptionWords + 4, 6);
  WriteU8(kSetupFlagsByte, 0x03);  // bit 1 without a word
  WriteU8(kModifierSelection + 24, 1);
  WriteU8(kModifierSelection + 30, 1);  // outside the pack
  EXPECT_EQ(Call(slots::CountSelectedModifierFlags).u32(), 2u);
}

TEST_F(FrontEndScreensTest, ViewLayoutIconsStandSideBySide) {
  WriteU8(kViewLayoutAvailable + 1, 1);
  WriteU8(kViewLayoutAvailable + 3, 1);
  WriteU32(kViewLayoutHighlight, 3);
  WriteU32(kViewLayout, 1);
  Call(slots::DrawViewLayoutRow, {}, {50});
  const auto quads = Calls("DrawDebugTexturedQuad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].u(3), kFrontEndTextureTable + 16 * 15 + 0x100000);
  EXPECT_EQ(quads[1].u(3), kFrontEndTextureTable + 16 * 14 + 0x100000);
  EXPECT_EQ(quads[0].f[0], 50.0);
  EXPECT_EQ(quads[1].f[0], 94.0);
  EXPECT_EQ(quads[0].u(4), 0xFFFFFFFFu);
  EXPECT_EQ(quads[1].u(4), 0x555555FFu);
  ASSERT_EQ(Count("DrawQuadImmediate"), 1u);
  EXPECT_EQ(Calls("DrawQuadImmediate")[0].f[4], 92.0);
}

// Screen 6's choice panel, whole: the boxed heading, the two choices with
// the bar under the lit one, and the two fixed texts, at the anchor the
// model's point projects to (200, 100).
TEST_F(FrontEndScreensTest, ScreenSixsChoicePanelStandsUnderTheModelsPoint) {
  Double(slots::ViewPointToScreen, [](PPCContext& c, uint8_t* b) {
    StoreF32(b, c.r4.u32, 200.7f);
    StoreF32(b, c.r4.u32 + 4, 100.2f);
  });
  Record(slots::DrawMenuCursor);
  Measures("T39960", 16, 70);
  Measures("T39961", 18, 50);
  Measures("T39963", 14, 90);
  Measures("T39964", 15, 60);
  struct Case {
    uint32_t choice, variant;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {1, 0,
       {"bar 151,125 250,167 0x32", "block T39959 153,130 0xff", "bar 152,149 226,166 0x32",
        "block T39960 153,150 0xffffffff", "block T39961 198,150 0xff", "block T39963 247,278 0xffffffff",
        "block T39964 357,278 0xffffffff"}},
      {0, 0,
       {"bar 151,125 250,167 0x32", "block T39959 153,130 0xff", "block T39960 153,150 0xff",
        "bar 197,149 251,168 0x32", "block T39961 198,150 0xffffffff", "block T39963 247,278 0xffffffff",
        "block T39964 357,278 0xffffffff"}},
      {0, 1,
       {"bar 151,125 250,167 0x32", "block T39959 153,130 0xff", "block T39960 153,150 0xff",
        "bar 221,149 275,168 0x32", "block T39961 222,150 0xffffffff", "block T39963 247,278 0xffffffff",
        "block T39964 357,278 0xffffffff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice << " variant " << c.variant);
    Call(slots::FrontEndScreen06Enter);
    WriteU32(kScreen06Mode, 0);
    WriteU32(kScreen06Choice, c.choice);
    WriteU32(kVariantMode, c.variant);
    ClearCalls();
    Call(slots::FrontEndScreen06Draw);
    EXPECT_EQ(Drawn(), c.drawn);
    EXPECT_EQ(Count("DrawMenuCursor"), 0u);
    EXPECT_EQ(ReadF32(kScreen06TextEndA), 337.0f);
    EXPECT_EQ(ReadF32(kScreen06TextEndB), 417.0f);
    // Every text in font and style A over the whole viewport.
    for (const auto& block : Calls("DrawMenuTextBlock")) {
      EXPECT_EQ(block.u(6), kFontWordA);
      EXPECT_EQ(block.u(7), kStyleWordA);
      EXPECT_EQ(block.u(9), 440u);
      EXPECT_EQ(block.u(10), 330u);
      EXPECT_EQ(std::vector<uint32_t>(block.stack, block.stack + 3), (std::vector<uint32_t>{0, 0, 0xFFFFFFFF}));
    }
  }
}

// The whole view layout row at the image's floats: the label, then the four
// icons with their textures, the highlight box under the third and the
// chosen first layout lit.
TEST_F(FrontEndScreensTest, TheViewLayoutRowDrawsItsLabelBoxAndFourIcons) {
  const std::pair<uint32_t, float> floats[] = {{0x820061D4, 33}, {0x820061C8, 41}, {0x820061CC, 27}, {0x820061D0, 71},
                                               {0x820060C0, 29}, {0x820060C8, 36}, {0x820060CC, 44}, {0x82002EF4, 66},
                                               {0x82000A84, 0.5f}, {0x82000BF4, 2}};
  for (const auto& [address, value] : floats) WriteF32(address, value);
  for (uint32_t i = 0; i < 4; ++i) WriteU8(kViewLayoutAvailable + i, 1);
  WriteU8(kViewLayoutAvailable + 4, 1);  // the byte after the four: no fifth icon
  WriteU32(kViewLayoutHighlight, 2);
  WriteU32(kViewLayout, 0);
  Call(slots::DrawViewLayoutRow, {}, {50});
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"text T40335", "at 50,33", "colour 0xff"}));
  const auto quads = Calls("DrawDebugTexturedQuad");
  ASSERT_EQ(quads.size(), 4u);
  const uint32_t textures[4] = {13, 15, 16, 14};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const float x = 50 + 44.0f * static_cast<float>(i);
    EXPECT_EQ(quads[i].u(3), 0x83066E18 + 16 * textures[i] + 0x100000);
    EXPECT_EQ(quads[i].u(4), i == 0 ? 0xFFFFFFFFu : 0x555555FFu);
    EXPECT_EQ((std::vector<double>(quads[i].f, quads[i].f + 8)), (std::vector<double>{x, 29, x + 36, 66, 0, 0, 1, 1}));
    EXPECT_EQ((std::vector<uint32_t>{quads[i].u(9), quads[i].u(10), quads[i].stack[0], quads[i].stack[1]}),
              (std::vector<uint32_t>{0, 0, 1, 2}));
  }
  ASSERT_EQ(Count("DrawQuadImmediate"), 1u);
  const auto box = Calls("DrawQuadImmediate")[0];
  EXPECT_EQ((std::vector<double>(box.f, box.f + 8)), (std::vector<double>{0, 0, 0, 0.5, 136, 27, 136 + 41, 71}));
  EXPECT_EQ((std::vector<uint32_t>{box.stack[0], box.stack[1]}), (std::vector<uint32_t>{0, 0}));
}

// Screen 10's prompts by region and what select, the further button and
// the back button choose on each: the back prompt goes back to the
// difficulty list on the chosen difficulty's row, the second prompt goes
// on to screen 11, the first to the showcase's jump.
TEST_F(FrontEndScreensTest, ScreenTenPromptsAndTheirChoices) {
  StageRows({{40, 5}});
  WriteU32(kSelectedStageRow, 0);
  WriteU32(kSelectedDifficulty, 2);
  struct Case {
    float x, y;
    uint32_t buttons;
    uint32_t lit;  // the word lit, 0 none
    int32_t requested, jump, back_steps;
    uint32_t line;
  };
  const Case cases[] = {
      {350, 300, kSelectButtons, kBackHighlight, -1, -1, 1, 5519},
      {350, 290, kSelectButtons, kPointerOnPrompt2, 11, -1, 0, 5519},
      {350, 241, kSelectButtons, kPointerOnPrompt2, 11, -1, 0, 5519},
      {350, 240, kSelectButtons, kPointerOnPrompt1, -1, 12, 0, 5519},
      {300, 300, kSelectButtons, kQ88Row4Hover, -1, -1, 0, 5519},
      {100, 150, kSelectButtons, kPointerOnPrompt2, 11, -1, 0, 5519},
      {350, 300, kBackButton, kBackHighlight, -1, -1, 1, 5524},
      {100, 200, kBackButton, kQ88Row2Hover, -1, -1, 1, 5524},
      {100, 200, kFurtherButton, kQ88Row2Hover, -1, 12, 0, 5503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
    Call(slots::FrontEndScreen10Enter);
    for (uint32_t w : {kRequestedScreen, kJumpScreen, kBackFallbackScreen}) WriteU32(w, static_cast<uint32_t>(-1));
    WriteU32(kBackSteps, 0);
    WriteU32(kQ88AltFlag, 0);
    WriteF32(kMenuHighlightX, -1.0f);
    WriteF32(kMenuHighlightY, -1.0f);
    ClearCalls();
    Cursor(c.x, c.y);
    Pad(0).pressed = c.buttons;
    Call(slots::FrontEndScreen10Update);
    for (uint32_t w : {kBackHighlight, kPointerOnPrompt2, kPointerOnPrompt1, kQ88Row1Hover, kQ88Row2Hover,
                       kQ88Row3Hover, kQ88Row4Hover})
      EXPECT_EQ(ReadU32(w), w == c.lit ? 1u : 0u) << std::hex << w;
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), c.requested);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), c.jump);
    EXPECT_EQ(ReadU32(kQ88AltFlag), c.jump == 12 ? 1u : 0u);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kBackSteps)), c.back_steps);
    if (c.back_steps != 0) {
      EXPECT_EQ(ReadU32(kBackFallbackScreen), 9u);
      EXPECT_EQ(ReadF32(kMenuHighlightX), 100.0f);
      EXPECT_EQ(ReadF32(kMenuHighlightY), 246.0f);  // 30 x 2 + 186
    } else {
      EXPECT_EQ(static_cast<int32_t>(ReadU32(kBackFallbackScreen)), -1);
      EXPECT_EQ(ReadF32(kMenuHighlightY), -1.0f);
    }
    const auto sounds = Calls("PlaySoundEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].u(4), kMenuSound);
    EXPECT_EQ(sounds[0].u(8), c.line);
  }
}

// A drag with select held sets the rate of the row lit before it: the
// first three rows on the curve (the square times 16), the fourth the
// clamped fraction itself.
TEST_F(FrontEndScreensTest, ScreenTenDragsSetTheLitRowsRate) {
  const uint32_t rows[] = {kQ88Row1Hover, kQ88Row2Hover, kQ88Row3Hover, kQ88Row4Hover};
  const uint32_t rates[] = {kQ88Rate1, kQ88Rate2, kQ88Rate3, kQ88Rate4};
  struct Case {
    unsigned row;
    float x, rate;
  };
  const Case cases[] = {{1, 110, 4.0f}, {2, 110, 4.0f}, {3, 110, 0.5f}, {3, 400, 1.0f}, {1, 400, 16.0f}, {3, 20, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " x " << c.x);
    for (unsigned i = 0; i < 4; ++i) {
      WriteU32(rows[i], i == c.row ? 1u : 0u);
      WriteF32(rates[i], -1.0f);
    }
    Pad(0).held = kSelectButtons;
    Cursor(c.x, 100);
    Call(slots::FrontEndScreen10Update);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(rates[i]), i == c.row ? c.rate : -1.0f) << "rate " << i;
  }
  Pad(0).held = 0;
}

// A stage chosen in the variant mode puts the highlight on the variant's
// row in place of the difficulty's.
TEST_F(FrontEndScreensTest, StageChosenInTheVariantModeHighlightsTheVariantRow) {
  StageRows({{40, 5}});
  WriteU32(kSelectedStageRow, 0);
  WriteU32(kVariantMode, 1);
  WriteU32(kMenuConfirmed, 1);
  Cursor(100, 100);
  Call(slots::StageListUpdate);
  EXPECT_EQ(ReadU32(kRequestedScreen), 9u);
  EXPECT_EQ(ReadF32(kMenuHighlightX), 100.0f);
  EXPECT_EQ(ReadF32(kMenuHighlightY), 150.0f);
}

// Without a difficulty name screen 6 shows the stage line alone; a full
// table without row 34 adds no row's label, nor that of the word after it.
TEST_F(FrontEndScreensTest, ScreenSixWithoutADifficultyNameOrRowThirtyFour) {
  ScreenSixAnchor();
  Text(900, "Ab");
  Text(901, "Cd");
  std::vector<tb::test::StageRowSpec> rows;
  for (int32_t i = 0; i < 30; ++i) rows.push_back({40 + i, i, 1, 1, TextAddress(900)});
  StageRows(rows);
  WriteU32(kStageRows + 28 * 30, TextAddress(901));
  Measures("T39962)", 20, 80);
  Call(slots::FrontEndScreen06Enter);
  DoubleReturning(slots::DifficultyNameText, 0);
  ClearCalls();
  Call(slots::FrontEndScreen06Draw);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"block T39962) 159,145 0xff", "block T39963 247,275 0xffffffff",
                                               "block T39964 357,275 0xffffffff", "cursor"}));
}

// Entry keeps a cursor point already chosen and starts a negative one at 0;
// the jump to the title screen also gives the model up.
TEST_F(FrontEndScreensTest, ScreenSixEntryKeepsItsCursorPointAndTheTitleJumpReleases) {
  for (auto [stored, kept] : {std::pair{3, 3}, std::pair{0, 0}, std::pair{-1, 0}}) {
    WriteU32(kScreen06CursorPoint, static_cast<uint32_t>(stored));
    Call(slots::FrontEndScreen06Enter);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kScreen06CursorPoint)), kept) << stored;
  }
  WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
  WriteU32(kJumpScreen, 1);
  Call(slots::FrontEndScreen06Leave);
  EXPECT_EQ(ReadU32(kFrontEndModel), 0u);
}

}  // namespace
