// The list screens' furniture: the caption and its pointer row, the two
// prompts and the back prompt, the row drawers and the modifier list.
#include "consolelib/crt.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "render_text/render_text.h"
#include "text_engine/text_engine.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class MenuListTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::DrawMenuHelpText);
    InstallFunctionTable();
    rex::WriteBytes(base(), kRowMarkerFormat, "%d", 3);  // the image's byte format
  }
  void Caption(int32_t top = 100, int32_t height = 20) {
    Call(slots::DrawMenuCaption, {0, 50, static_cast<uint32_t>(top), static_cast<uint32_t>(height), 200, 112, 0});
  }
  int32_t PointerRow() { return static_cast<int32_t>(ReadU32(kMenuPointerRow)); }
  void Row(const std::string& text, uint32_t highlight = 0, uint32_t enabled = 1) {
    Text(90000 + n_, text);
    Call(slots::DrawLobbyPanel, {TextAddress(90000 + n_++), highlight, enabled, 0});
  }
  uint32_t n_ = 0;
};

TEST_F(MenuListTest, ThePointerRowIsClampedByTheRowsOfTheLastFrame) {
  Caption();
  for (int i = 0; i < 5; ++i) Row("row");
  const std::pair<float, int32_t> cases[] = {{50, 0}, {100, 0}, {139.9f, 1}, {140, 2}, {300, 4}};
  for (auto [y, row] : cases) {
    Cursor(100, y);
    Caption();
    EXPECT_EQ(PointerRow(), row) << y;
    for (int i = 0; i < 5; ++i) Row("row");
  }
  Caption();  // the frame before drew its five rows; this one draws none
  Caption();
  EXPECT_EQ(PointerRow(), -1);
  EXPECT_EQ(Count("TextCreate"), 0u);  // no caption text: nothing drawn
}

TEST_F(MenuListTest, APromptOrTheBackRegionTakesThePointer) {
  Caption();
  for (int i = 0; i < 5; ++i) Row("row");
  Cursor(100, 140);
  for (uint32_t word : {kPointerOnPrompt1, kPointerOnPrompt2, kBackHighlight}) {
    WriteU32(word, 1);
    Caption();
    EXPECT_EQ(PointerRow(), -1);
    WriteU32(word, 0);
    for (int i = 0; i < 5; ++i) Row("row");
  }
  WriteU32(kPointerLobbyPlayer, 2);
  Caption();
  EXPECT_EQ(PointerRow(), -1);
}

TEST_F(MenuListTest, PromptsLieAtTheirPlaces) {
  Measures("T39940", 20, 100);
  Measures("T39941", 20, 100);
  Record(slots::MeasureText, [](PPCContext& c, uint8_t* b) {
    Store32(b, c.r3.u32, 20);
    Store32(b, c.r4.u32, 100);
  });
  WriteU32(kPointerOnPrompt1, 1);
  Call(slots::DrawPromptFirst);
  Call(slots::DrawPromptSecond, {0x100});  // low byte 0: no icon
  const auto blocks = Calls("DrawMenuTextBlock");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].x, 34);
  EXPECT_EQ(blocks[1].x, 127);
  EXPECT_EQ(blocks[0].y, 399);
  EXPECT_EQ(blocks[0].text, "T39940");
  EXPECT_EQ(blocks[1].text, "T39941");
  EXPECT_EQ(blocks[0].u(9), 330u);  // height first
  // Measured and drawn in the prompts' font and style.
  const auto measures = Calls("MeasureText");
  ASSERT_EQ(measures.size(), 2u);
  for (const auto& call : {measures[0], measures[1], blocks[0], blocks[1]}) {
    EXPECT_EQ(call.u(6), kFontWordB) << call.name;
    EXPECT_EQ(call.u(7), kStyleWordB) << call.name;
  }
  EXPECT_EQ(blocks[0].stack[2], 0xFFFFFFFFu);
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);  // only the first is lit
  EXPECT_EQ(bars[0].u(3), 380u);
  EXPECT_EQ(bars[0].u(4), 51u);
  EXPECT_EQ(bars[0].u(5), 399u);
  EXPECT_EQ(bars[0].u(6), 117u);
  EXPECT_EQ(Count("DrawImageQuad"), 1u);
  EXPECT_EQ(Calls("SetTextDrawFlag").size(), 4u);
  EXPECT_EQ(ReadU32(kPromptFirstText), TextAddress(39940));
  Call(slots::DrawPromptSecond, {1});
  EXPECT_EQ(Count("DrawImageQuad"), 2u);
  EXPECT_EQ(Calls("DrawImageQuad").back().stack[4], 1u);  // filter and address mode
  EXPECT_EQ(Calls("DrawImageQuad").back().stack[5], 2u);
}

// Each prompt's button picture: prompt icon record 25 in full colour, at the
// prompt's own place and scale (three image floats each), over the whole
// texture.
TEST_F(MenuListTest, EachPromptsIconTakesItsOwnPlaceAndScale) {
  const float first[3] = {61.5f, 402.25f, 0.75f}, second[3] = {154.5f, 403.25f, 1.25f};
  for (uint32_t i = 0; i < 3; ++i) {
    WriteF32(kPromptIconFirst + 4 * i, first[i]);
    WriteF32(kPromptIconSecond + 4 * i, second[i]);
  }
  Call(slots::DrawPromptFirst);
  Call(slots::DrawPromptSecond, {1});
  const auto quads = Calls("DrawImageQuad");
  ASSERT_EQ(quads.size(), 2u);
  for (size_t q = 0; q < 2; ++q) {
    const float* at = q == 0 ? first : second;
    EXPECT_EQ(quads[q].u(3), kFrontEndTextureTable + 16 * 25 + 0x100000) << q;
    EXPECT_EQ((std::vector<double>(quads[q].f, quads[q].f + 11)),
              (std::vector<double>{1, 1, 1, 1, at[0], at[1], at[2], 0, 0, 1, 1}))
        << q;
  }
}

TEST_F(MenuListTest, TheBackPromptIsDrawnTurned) {
  Measures("T39942", 30, 60);
  WriteU32(kBackHighlight, 1);
  Call(slots::DrawPromptThird);
  const auto block = Calls("DrawMenuTextBlock").at(0);
  EXPECT_EQ(block.x, 274 - 30);
  EXPECT_EQ(block.y, 409 - 15);
  const auto bar = Calls("DrawSelectionBar").at(0);
  EXPECT_EQ(bar.u(3), static_cast<uint32_t>(394 - 30 + 1));
  EXPECT_EQ(bar.u(5), 394u);
}

TEST_F(MenuListTest, RowMarkersShiftTheTextAndCount) {
  Caption();
  Row("plain");
  EXPECT_EQ(Calls("DrawMenuHelpText").back().x, 50);
  ListArea(base()).row_marker = 1;
  Row("numbered", 1);
  EXPECT_EQ(Calls("DrawMenuHelpText").back().x, 65);
  EXPECT_EQ(ListArea(base()).row_marker, 2);
  EXPECT_EQ(Calls("TextCreate").back().text, "1");
  const auto bar = Calls("DrawSelectionBar").back();
  EXPECT_EQ(bar.s(3), 48);  // the column's edge, not the shifted text
  EXPECT_EQ(bar.s(5), 65 + 100 + 3);
  EXPECT_EQ(ReadU32(kRowHighlighted), 1u);
  Row("dim", 0, 0);
  EXPECT_EQ(Calls("DrawMenuHelpText").back().u(8), 112u);
}

TEST_F(MenuListTest, ARowNumberIsDrawnAsTextOfAtMostThreeDigits) {
  const std::pair<int32_t, std::string> cases[] = {{0, "0"}, {42, "42"}, {999, "999"}, {1000, "100"}};
  for (const auto& [marker, drawn] : cases) {
    Caption();
    ListArea(base()).row_marker = marker;
    Row("numbered");
    EXPECT_EQ(Calls("TextCreate").back().text, drawn) << marker;
  }
}

TEST_F(MenuListTest, ARowPastTheColumnEndWrapsAndOneAtItDoesNot) {
  Call(slots::DrawMenuCaption, {0, 50, 290, 20, 200, 112, 0});
  Row("a");  // to 310
  Row("b");  // to 330: stays
  EXPECT_EQ(ListArea(base()).row_y, 330);
  EXPECT_EQ(ListArea(base()).x, 50);
  Call(slots::DrawMenuCaption, {0, 50, 291, 20, 200, 112, 0});
  Row("a");
  Row("b");  // to 331: a new column
  EXPECT_EQ(ListArea(base()).row_y, 291);
  EXPECT_EQ(ListArea(base()).x, 162);
  EXPECT_EQ(ListArea(base()).value_a, 312);
  Call(slots::DrawRowValueText, {TextAddress(1)});
  EXPECT_EQ(Calls("DrawMenuHelpText").back().x, 312);  // the new column's value x
  EXPECT_EQ(Calls("DrawMenuHelpText").back().y, 311);  // at the last row's y
}

TEST_F(MenuListTest, ThePointedRowIsTheFirstEnabledAtOrBelowThePointer) {
  Caption();
  for (int i = 0; i < 4; ++i) Row("row");
  Cursor(100, 125);  // row 1
  Caption();
  const uint32_t enabled[4] = {1, 0, 1, 1};
  ClearCalls();
  for (uint32_t e : enabled) Call(slots::DrawPointedListRow, {TextAddress(5), e});
  // One bar, on row 2 (y 140): the pointer's row 1 is disabled.
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Calls("DrawSelectionBar")[0].s(4), 139);
  EXPECT_EQ(Calls("DrawMenuHelpText")[1].u(8), 112u);
  WriteU32(kBackHighlight, 1);
  Caption();
  ClearCalls();
  for (uint32_t e : enabled) Call(slots::DrawPointedListRow, {TextAddress(5), e});
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);  // pointer -1: the first enabled row
  EXPECT_EQ(Calls("DrawSelectionBar")[0].s(4), 99);
}

TEST_F(MenuListTest, APlainRowDrawsWithTagsOffAndRestoresThem) {
  constexpr uint32_t kBlock = 0x42700000;
  WriteU32(kFontWordA, kBlock);
  auto& block = View<DrawStateBlock>(base(), kBlock);
  block.tags_on = 1;
  uint8_t seen = 9;
  Record(slots::DrawMenuHelpText, [&](PPCContext&, uint8_t*) { seen = block.tags_on; });
  Caption();
  Text(77, "[b]name");
  Call(slots::DrawLobbyPanelPlain, {TextAddress(77), 0, 1, 0});
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(block.tags_on, 1);
  EXPECT_EQ(ListArea(base()).rows, 1);
}

TEST_F(MenuListTest, TheModifierListShowsSetupOptionsAndThePack) {
  constexpr uint32_t kCounter = 0x42800000;
  Record(slots::DrawModifierRow);
  Call(slots::DrawModifierNameList, {0, 0, kCounter});
  EXPECT_EQ(Count("DrawModifierRow"), 0u);
  for (uint32_t i = 0; i < 6; ++i) WriteU16(kSetupOptionWords + 2 * i, static_cast<uint16_t>(500 + i));
  WriteU8(kSetupFlagsByte, 0x3F);
  WriteU8(kModifierSelection + 15, 1);
  WriteU8(kModifierAvailable + 23, 1);
  Call(slots::DrawModifierNameList, {6, 0, kCounter});
  auto rows = Calls("DrawModifierRow");
  ASSERT_EQ(rows.size(), 6u);  // options 0..5 but 4, and modifier 15
  EXPECT_EQ(rows[4].text, "T505");
  EXPECT_EQ(rows[4].u(7), 0u);
  EXPECT_EQ(rows[5].u(7), 1u);  // modifier rows count from 6
  ClearCalls();
  WriteU8(kSetupFlagsByte, 0x01);
  Call(slots::DrawModifierNameList, {1, 1, kCounter});
  rows = Calls("DrawModifierRow");
  ASSERT_EQ(rows.size(), 7u);  // editing lists every option and the available modifier
  EXPECT_EQ(rows[1].u(7), 1u);
  EXPECT_EQ(rows[1].u(8), 0u);
  EXPECT_EQ(rows[0].u(8), 1u);
}

TEST_F(MenuListTest, ModifierRowsInBothLists) {
  constexpr uint32_t kCounter = 0x42800000;
  WriteU32(kCounter, 9);
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 0, 0, 0, 1});
  const auto quad = Calls("DrawDebugTexturedQuad").at(0);
  EXPECT_EQ(quad.f[0], 230.0);
  EXPECT_EQ(quad.f[1], 205.0);
  EXPECT_EQ(Calls("DrawMenuHelpText").back().x, 245);
  EXPECT_EQ(ReadU32(kCounter), 10u);
  WriteU32(kCounter, 8);
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 0, 0, 0, 1});
  EXPECT_EQ(Calls("DrawMenuHelpText").back().x, 65);
  EXPECT_EQ(Calls("DrawMenuHelpText").back().y, 285);
  ClearCalls();
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 0, 1, 0, 0});  // display list, off: nothing
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(ReadU32(kCounter), 9u);
  WriteU32(kCounter, 2);
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 1, 1, 0, 1});
  auto texts = Calls("DrawMenuHelpText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "T40051");
  EXPECT_EQ(texts[1].u(8), 0xA00000FFu);
  EXPECT_EQ(texts[1].x, 255);
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 1, 1, 0, 0});
  texts = Calls("DrawMenuHelpText");
  EXPECT_EQ(texts.back().text, "T40052");
  EXPECT_EQ(texts.back().u(8), 255u);
  // The display list's picture: the front end's texture record 27 on, by the
  // row picture word.
  for (uint32_t word : {0u, 2u}) {
    WriteU32(kModifierRowPictureWord, word);
    ClearCalls();
    Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 0, 0, 0, 1});
    EXPECT_EQ(Calls("DrawDebugTexturedQuad").at(0).u(3), kFrontEndTextureTable + 16 * (27 + word) + 0x100000) << word;
  }
}

// A font without a draw-state block draws the plain row as any row: the
// highlight, its bar and its text.
TEST_F(MenuListTest, APlainRowOfAFontWithoutABlockDrawsAsAnyRow) {
  WriteU32(kFontWordA, 0);
  Caption();
  ClearCalls();
  Text(77, "[b]name");
  Call(slots::DrawLobbyPanelPlain, {TextAddress(77), 1, 1, 0});
  ASSERT_EQ(Count("DrawMenuHelpText"), 1u);
  EXPECT_EQ(Calls("DrawMenuHelpText")[0].text, "[b]name");
  EXPECT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(ReadU32(kRowHighlighted), 1u);
  EXPECT_EQ(ListArea(base()).rows, 1);
}

// A small row's text and its highlight are measured and drawn at the small
// size, a plain row's at the ordinary size.
TEST_F(MenuListTest, SmallRowsDrawAtTheSmallSize) {
  WriteF32(menu::kSmallTextSize, 0.75f);
  WriteF32(menu::kTextSize, 1.25f);
  for (auto [small, size] : {std::pair{1u, 0.75}, std::pair{0u, 1.25}}) {
    SCOPED_TRACE(small);
    Caption();
    ClearCalls();
    Text(78, "row");
    Call(slots::DrawLobbyPanel, {TextAddress(78), 1, 1, small});
    ASSERT_EQ(Count("DrawMenuHelpText"), 1u);
    EXPECT_EQ(Calls("DrawMenuHelpText")[0].f[0], size);
  }
}

// In the edit list a modifier not available is dimmed, its state text too,
// and a lit row gets its bar around the name.
TEST_F(MenuListTest, AnUnavailableModifierIsDimmedAndALitRowBarred) {
  constexpr uint32_t kCounter = 0x42800000;
  WriteU32(kCounter, 2);
  Call(slots::DrawModifierRow, {TextAddress(3), kCounter, 1, 0, 1, 0});
  const auto bars = Calls("DrawSelectionBar");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ((std::vector<int32_t>{bars[0].s(3), bars[0].s(4), bars[0].s(5), bars[0].s(6)}),
            (std::vector<int32_t>{48, 164, 153, 179}));
  const auto texts = Calls("DrawMenuHelpText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].u(8), 112u);
  EXPECT_EQ(texts[1].text, "T40052");
  EXPECT_EQ(texts[1].u(8), 112u);
  EXPECT_EQ(ReadU32(kCounter), 3u);
}

}  // namespace
