// The briefing: paging with the prompts and the pad, START from any page,
// the way back, and the objectives panel's letters and lines.
#include "active_objects/active_objects.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "render_text/text_bank.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "support/front_end_bench.h"
#include "stage_objects/objectives.h"

namespace {

using namespace tb;

class BriefingScreenTest : public tb::test::FrontEndBench {
 protected:
  static constexpr uint32_t kBriefing = 0x42700000;
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::DrawMenuHelpText);
    Record(slots::MenuGridEntry);
    Record(slots::DrawObjectivesPanel);
    for (auto* s : tb::test::SlotList{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird, &slots::DrawPromptFirst,
                    &slots::DrawPromptSecond, &slots::DrawStageInfoPanel, &slots::DrawQuadPreset})
      Record(*s);
    DoubleReturning(slots::TextBankForStage, 7);
    WriteU32(kSelectedStageRow, 3);
    WriteU32(kFrontEndModel, kModel);
    Call(slots::FrontEndScreen11Enter);
    WriteU32(fe::kCurrentBriefing, kBriefing);
    ClearCalls();
  }
  // One update with the pointer in the page area (or where given).
  void Update(uint32_t pressed, float x = 100, float y = 100) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::FrontEndScreen11Update);
    Pad(0).pressed = 0;
  }
  int32_t Page() const { return static_cast<int32_t>(ReadU32(fe::kBriefingPage)); }
  void Objective(uint32_t i, uint16_t text, uint16_t minimum) {
    WriteU16(kBriefing + 8 + 4 * i, text);
    WriteU16(kBriefing + 10 + 4 * i, minimum);
  }
};

TEST_F(BriefingScreenTest, SelectOverThePageTurnsAndOnTheLastPageStarts) {
  for (int32_t want = 1; want <= 4; ++want) {
    Update(kSelectButtons);
    EXPECT_EQ(Page(), want);
  }
  EXPECT_EQ(ReadU32(kMenuConfirmed), 0u);
  Update(kSelectButtons);
  EXPECT_EQ(Page(), 4);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kJumpScreen)), 12);
  EXPECT_EQ(ReadU32(fe::kGameStartFlag), 1u);
  EXPECT_EQ(Count("PlaySoundEffect"), 5u);
}

TEST_F(BriefingScreenTest, StartConfirmsFromAnyPage) {
  WriteU32(fe::kBriefingPage, 2);
  Update(0x1000);
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 1u);
}

TEST_F(BriefingScreenTest, BackTurnsAPageBackThenLeavesTwoScreens) {
  WriteU32(fe::kBriefingPage, 1);
  Update(kBackButton);
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(ReadU32(kMenuBackChosen), 0u);
  Update(kSelectButtons, 350, 300);  // select on the back prompt
  EXPECT_EQ(ReadU32(kMenuBackChosen), 1u);
  EXPECT_EQ(ReadU32(kBackSteps), 2u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 8u);
  ASSERT_EQ(Count("MenuGridEntry"), 1u);
  EXPECT_EQ(Calls("MenuGridEntry")[0].u(3), 3u);
}

// Leaving puts the grid's cursor on the chosen row's cell, from the first
// row to the last; a row outside the table places nothing.
TEST_F(BriefingScreenTest, LeavingPlacesTheGridCursorOnTheChosenRowsCell) {
  std::vector<tb::test::StageRowSpec> rows;
  for (int32_t i = 0; i < 30; ++i) rows.push_back({.stage = i, .cell = 100 + i});
  StageRows(rows);
  for (const auto& [row, cell] : std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {29, 129}, {-1, -1}, {30, -1}}) {
    SCOPED_TRACE(row);
    WriteU32(kSelectedStageRow, static_cast<uint32_t>(row));
    WriteU32(kMenuBackChosen, 0);
    ClearCalls();
    Update(kSelectButtons, 350, 300);
    ASSERT_EQ(ReadU32(kMenuBackChosen), 1u);
    const auto placed = Calls("MenuGridEntry");
    ASSERT_EQ(placed.size(), cell < 0 ? 0u : 1u);
    if (cell >= 0) {
      EXPECT_EQ(placed[0].s(3), cell);
    }
  }
}

TEST_F(BriefingScreenTest, TheNextPromptShowsUntilTheLastPage) {
  for (int32_t page : {0, 3, 4}) {
    WriteU32(fe::kBriefingPage, static_cast<uint32_t>(page));
    ClearCalls();
    Call(slots::FrontEndScreen11Draw);
    EXPECT_EQ(Count("DrawPromptSecond"), page <= 3 ? 1u : 0u) << page;
    EXPECT_EQ(Count("DrawObjectivesPanel"), page == 0 ? 1u : 0u) << page;
  }
}

TEST_F(BriefingScreenTest, ObjectivesAreLetteredAndWrappedLinesPushTheNextDown) {
  rex::ClearDouble(slots::DrawObjectivesPanel);
  Text(600, "A");
  WriteU32(fe::kObjectiveLabel, TextAddress(600));
  Objective(0, 700, 0);
  Objective(1, 0, 0);    // no objective: skipped
  Objective(2, 702, 0);  // wraps to three lines
  Objective(3, 703, 2);  // above the difficulty
  Objective(4, 704, 1);
  WriteU32(kSelectedDifficulty, 1);
  Record(slots::TextCreateSized, [](PPCContext& c, uint8_t* b) {
    rex::Store32(b, c.r7.u32, rex::Load16(b, c.r5.u32 + 2 * 3) == '2' ? 60 : 20);  // "T702" is 60 high
  });
  Call(slots::DrawObjectivesPanel, {167, 0x42500000, 1});
  std::vector<std::pair<std::string, int32_t>> labels;
  for (const auto& c : Calls("DrawMenuHelpText"))
    if (c.x == 55) labels.push_back({c.text, c.y});
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, int32_t>>{{"A", 167}, {"B", 187}, {"C", 247}}));
}

// Each page whole: the black quad, the backdrop and stage panel, the
// page's title and body where the screen puts them, the prompts, the
// cursor.
TEST_F(BriefingScreenTest, EachPageDrawsItsTitleBodyAndPrompts) {
  for (uint32_t p = 0; p < 4; ++p) WriteU16(kBriefing + 2 * p, static_cast<uint16_t>(500 + p));
  for (int32_t page = 0; page <= 4; ++page) {
    SCOPED_TRACE(page);
    WriteU32(fe::kBriefingPage, static_cast<uint32_t>(page));
    ClearCalls();
    Call(slots::FrontEndScreen11Draw, {}, {9, 9, 9, 9});  // registers left over from before
    std::vector<std::string> expected = {"preset 0 0 0 1", "backdrop", "stage panel",
                                         "block T" + std::to_string(40029 + page) + " 55,143 0xff"};
    expected.push_back(page == 0 ? "objectives 167 0" : "block T" + std::to_string(499 + page) + " 55,167 0xff");
    expected.insert(expected.end(), {"prompt 1", "prompt 3"});
    if (page <= 3) expected.push_back("prompt 2 0");
    expected.push_back("cursor");
    EXPECT_EQ(Drawn(), expected);
    // The title over the viewport, the body 320 wide; font and style A.
    const auto texts = Calls("DrawMenuHelpText");
    ASSERT_EQ(texts.size(), page == 0 ? 1u : 2u);
    EXPECT_EQ(texts[0].u(9), 440u);
    EXPECT_EQ(texts[0].u(10), 330u);
    if (page > 0) {
      EXPECT_EQ(texts[1].u(9), 320u);
      EXPECT_EQ(texts[1].u(10), 330u);
    }
    for (const auto& t : texts) {
      EXPECT_EQ(t.u(6), kFontWordA);
      EXPECT_EQ(t.u(7), kStyleWordA);
    }
  }
}

// A page's body is copied into the screen's buffer, which the stage panel
// used before it: a text the look-up does not answer, or one longer than the
// buffer's 2999 units, shows an empty body, never the panel's leftovers.
TEST_F(BriefingScreenTest, APageBodyMissingOrTooLongShowsNothing) {
  Record(slots::DrawStageInfoPanel, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 6; ++i) rex::Store16(b, c.r3.u32 + 2 * i, static_cast<uint16_t>("Stage"[i]));
  });
  Text(801, std::string(2999, 'x'));
  Text(802, std::string(3000, 'x'));
  Double(slots::TextById, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 800 ? 0 : TextAddress(c.r3.u32); });
  WriteU32(fe::kBriefingPage, 1);
  for (auto [id, body] : {std::pair{800, std::string()}, {801, std::string(256, 'x')}, {802, std::string()}}) {
    SCOPED_TRACE(id);
    WriteU16(kBriefing, static_cast<uint16_t>(id));
    ClearCalls();
    Call(slots::FrontEndScreen11Draw);
    const auto texts = Calls("DrawMenuHelpText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].y, 167);
    EXPECT_EQ(texts[1].text, body);  // the recorder reads at most 256 units
  }
  // A body well past the buffer writes nothing past its end (the buffer is
  // where the last call put it).
  const uint32_t buffer = Calls("DrawMenuHelpText")[1].u(5);
  Text(803, std::string(3100, 'x'));
  WriteU16(kBriefing, 803);
  rex::FillBytes(base(), buffer + 2 * 3000, 0x5A, 2 * 100);
  ClearCalls();
  Call(slots::FrontEndScreen11Draw);
  const auto texts = Calls("DrawMenuHelpText");
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_EQ(texts[1].u(5), buffer);
  EXPECT_EQ(ReadU16(buffer), 0u);
  for (uint32_t unit = 3000; unit < 3100; ++unit) ASSERT_EQ(ReadU16(buffer + 2 * unit), 0x5A5Au) << unit;
}

// The objectives panel whole, with and without the status column: each
// shown objective's letter, text and status where the panel puts them, and
// the measuring object's place and wrap edge.
TEST_F(BriefingScreenTest, TheObjectivesPanelPlacesLettersTextsStatusesAndWrapEdges) {
  rex::ClearDouble(slots::DrawObjectivesPanel);
  Record(slots::TextSetWrapWidth);
  Record(slots::TextSetPosition);
  Double(slots::ObjectiveStatus, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0 ? 1 : c.r3.u32 == 2 ? 2 : 0; });
  Text(600, "A");
  WriteU32(fe::kObjectiveLabel, TextAddress(600));
  Objective(0, 700, 0);
  Objective(2, 702, 0);
  Objective(9, 709, 0);  // the last entry
  WriteU32(kSelectedDifficulty, 0);
  Record(slots::TextCreateSized, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r7.u32, 20); });
  for (uint32_t status : {0u, 1u}) {
    SCOPED_TRACE(status);
    ClearCalls();
    Call(slots::DrawObjectivesPanel, {191, 0x42500000, status});
    std::vector<std::string> expected = {"block A 55,191 0xff", "block T700 75,191 0xff"};
    if (status) expected.push_back("block T40027 310,191 0xff");
    expected.insert(expected.end(), {"block B 55,211 0xff", "block T702 75,211 0xff"});
    if (status) expected.push_back("block T40028 310,211 0x780000ff");
    expected.insert(expected.end(), {"block C 55,231 0xff", "block T709 75,231 0xff"});
    if (status) expected.push_back("block T40028 310,231 0x780000ff");
    std::vector<std::string> blocks;
    for (const auto& d : Drawn())
      if (d.rfind("block", 0) == 0) blocks.push_back(d);
    EXPECT_EQ(blocks, expected);
    for (const auto& c : Calls("DrawMenuHelpText")) {
      if (c.x != 75) continue;
      EXPECT_EQ(c.u(9), status ? 220u : 320u);
      EXPECT_EQ(c.u(10), 330u);
    }
    const auto wraps = Calls("TextSetWrapWidth");
    const auto places = Calls("TextSetPosition");
    ASSERT_EQ(wraps.size(), 3u);
    ASSERT_EQ(places.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(places[i].f[0], 75.0);
      EXPECT_EQ(places[i].f[1], 191.0 + 20 * static_cast<double>(i));
      EXPECT_EQ(wraps[i].f[0], status ? 296.0 : 396.0);
    }
  }
}

}  // namespace
