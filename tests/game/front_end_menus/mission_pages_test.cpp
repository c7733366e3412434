// The draws of the custom difficulty's sliders, the mission status page and
// the debrief, checked on their recorded texts and bars.
#include <algorithm>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/mission_pages.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "game_setup/game_setup.h"
#include "players/profile_progress.h"
#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "player_control/player_control.h"
#include "player_control/player_hud.h"
#include "player_control/player_view.h"
#include "player_support/player_support.h"
#include "players/item_tables.h"
#include "support/unplaced_notes.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;
using tb::test::FrontEndCall;

// Fixture that draws the slider, status and debrief pages with their game queries doubled, so a
// test sets a few fields and guest words, calls one draw, and reads back what was recorded.
// Helpers turn the recorded calls into short strings and number lists that keep draw order.
// Recorded calls pile up until ClearCalls, so a test that draws more than once clears between
// passes.
class MissionPagesTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    // These are only recorded, so a page's own layout is tested without the panels and prompts
    // drawing anything. Their names also land in Names(), which is how the order of the prompts is
    // checked.
    for (rex::GuestFunctionSlot* s : tb::test::SlotList{&slots::DrawMenuHelpText, &slots::DrawMenuBackdrop, &slots::DrawStageInfoPanel,
                                      &slots::DrawObjectivesPanel, &slots::DrawPromptFirst, &slots::DrawPromptSecond,
                                      &slots::DrawPromptThird, &slots::DrawMenuCursor})
      Record(*s);
    // The doubles that capture this read the field at call time, so a test can change won_, best_,
    // ticks_ or counters_ after SetUp and the next draw sees it.
    Double(slots::StageObjectivesAllComplete, [this](PPCContext& c, uint8_t*) { c.r3.u64 = won_; });
    Double(slots::MenuPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = kSlot; });
    Double(slots::StageRecordFor, [this](PPCContext& c, uint8_t*) { c.r3.u64 = best_; });
    Double(slots::GetFrameStamp, [this](PPCContext& c, uint8_t*) { c.r3.u64 = ticks_; });
    // A fixed 4 that stands out on the debrief: it is the figure expected at 130,260 even while
    // the statistic counters are all 0.
    Double(slots::GetEndScreenWord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 4; });
    // The modulo keeps every index inside the seven entries, so an index of 7 reads the same entry
    // as 0. The result is written signed to keep a negative counter negative.
    Double(slots::GetStatisticCounter, [this](PPCContext& c, uint8_t*) { c.r3.s64 = counters_[c.r3.u32 % 7]; });
    Text(500, "Pistol");
    // Only item 7 has a name. Any other id gets address 0, so a test can pair 7 with 8 to get a
    // second item that differs.
    Double(slots::ItemNameText, [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 7 ? TextAddress(500) : 0; });
    // The formats and scales are written here because the pages read them from guest memory; the
    // test without game data clears them again to see what is drawn then.
    Wide(fe::kCustomNumberFormat, "%d");
    Wide(fe::kTimeFormat, "%d:%02d");
    Wide(fe::kNoticeFormat, "<%s>");
    Wide(fe::kBestTimeFormat, "%s %d:%02d");
    Wide(fe::kAccuracyFormat, "%.1f%%");
    Wide(fe::kItemSuffixFormat, " x2");
    Wide(fe::kCountFormat, "%d");
    Wide(fe::kHitFormat, "%d %d%%");
    // With these values a curved slider fills sqrt(rate x 4) x 300 to the right of x 55, and its
    // printed value is rate x 100: a rate of 0.25 reaches 355 and prints 25.
    WriteF32(fe::kCustomFillSquare, 4.0f);
    WriteF32(fe::kCustomFillWidth, -300.0f);
    WriteF32(fe::kCustomValueScale, 100.0f);
    WriteF32(fe::kHitShareScale, 100.0f);
    WriteF32(fe::kHitShareRounding, 0.5f);
    WriteF32(fe::kNoShotAccuracy, 0.0f);
    // Row 5 and difficulty 1 are what the debrief looks up, so tests put their target time at
    // progress 5, column 1.
    WriteU32(kSelectedStageRow, 5);
    WriteU32(kSelectedDifficulty, 1);
  }
  // Writes s as 16-bit units. The loop runs one step past the end to write the terminating 0,
  // without which a longer string written there earlier would show through. Callers pass plain
  // ASCII.
  void Wide(uint32_t at, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(at + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  // The table holds three 16-bit times per progress value, one per difficulty: progress 5, column
  // 1 is entry 16, at byte offset 32.
  void Target(int32_t progress, int32_t column, int16_t seconds) {
    WriteU16(fe::kTargetTimeTable + 2 * static_cast<uint32_t>(3 * progress + column), static_cast<uint16_t>(seconds));
  }
  // The help texts drawn, as "text@x,y".
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const FrontEndCall& c : Calls("DrawMenuHelpText"))
      out.push_back(c.text + "@" + std::to_string(c.x) + "," + std::to_string(c.y));
    return out;
  }
  // Matches text and position together, so a right text in the wrong place fails. A text drawn
  // empty is still an entry, such as "@190,220".
  bool Drew(const std::string& entry) const {
    const auto t = Texts();
    return std::find(t.begin(), t.end(), entry) != t.end();
  }
  // Gives the colour of the first drawn text that matches, or 0 if none does, so a missing text
  // fails any check against a nonzero colour.
  uint32_t ColourOf(const std::string& text) const {
    for (const FrontEndCall& c : Calls("DrawMenuHelpText"))
      if (c.text == text) return c.u(8);
    return 0;
  }
  // One list per bar: left, top, right, bottom, then the argument in which a track or highlight
  // (50) differs from a fill (100).
  std::vector<std::vector<int32_t>> Bars() const {
    std::vector<std::vector<int32_t>> out;
    for (const FrontEndCall& c : Calls("DrawSelectionBar")) out.push_back({c.s(3), c.s(4), c.s(5), c.s(6), c.s(7)});
    return out;
  }
  // By default the stage is won, there is no best time, and the clock and counters stand at 0.
  uint64_t won_ = 1, best_ = 0, ticks_ = 0;
  int32_t counters_[7] = {};
};

TEST_F(MissionPagesTest, CustomSlidersFillByTheirCurvesAndHighlightEveryHoveredRow) {
  WriteF32(kQ88Rate1, 0.25f);   // sqrt(0.25 x 4) x -300: the whole track
  WriteF32(kQ88Rate2, 0.0f);    // empty
  // A negative rate has no real square root, so the fill must end where it starts, at 55, while
  // the value is still printed as -100.
  WriteF32(kQ88Rate3, -1.0f);   // no root: nothing filled
  WriteF32(kQ88Rate4, 0.5f);    // linear: half
  // Two hover words are set at once to show that each row tests its own word; a draw that stopped
  // at the first hovered row would lose the second highlight.
  WriteU32(kQ88Row2Hover, 1);
  WriteU32(kQ88Row3Hover, 1);
  Measures("25", 20, 12);
  Call(slots::FrontEndScreen10Draw);
  // In draw order: each row's track, its fill, then its highlight if hovered. The linear row at
  // 0.5 fills 150 of 300, ending at 205.
  const std::vector<std::vector<int32_t>> bars = {
      {55, 181, 355, 192, 50}, {55, 181, 355, 192, 100},                          // row 0
      {55, 214, 355, 225, 50}, {55, 214, 55, 225, 100},  {55, 196, 199, 211, 50},   // row 1, hovered
      {55, 247, 355, 258, 50}, {55, 247, 55, 258, 100},  {55, 229, 199, 244, 50},   // row 2, hovered
      {55, 280, 355, 291, 50}, {55, 280, 205, 291, 100}};                           // row 3
  EXPECT_EQ(Bars(), bars);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T39976@55,143", "T39978@57,164", "25@273,164", "T39979@57,197",
                                               "0@185,197", "T39980@57,230", "-100@185,230", "T39977@57,263",
                                               "50@185,263"}));
  const auto names = Names();
  std::vector<std::string> prompts;
  for (const auto& n : names)
    if (n.rfind("DrawPrompt", 0) == 0 || n == "DrawMenuCursor") prompts.push_back(n);
  EXPECT_EQ(prompts, (std::vector<std::string>{"DrawPromptFirst", "DrawPromptThird", "DrawPromptSecond", "DrawMenuCursor"}));
  // Register 3 holds a call's first argument.
  EXPECT_EQ(Calls("DrawPromptSecond").at(0).u(3), 0u);
}

TEST_F(MissionPagesTest, NoRowIsHighlightedAfterTheEnter) {
  Call(slots::FrontEndScreen10Draw);
  EXPECT_EQ(Bars().size(), 8u) << "a track and a fill per row, no highlight";
}

TEST_F(MissionPagesTest, TheStatusLineNamesTheOutcomeAfterTheMeasuredLead) {
  // The lead starts at 55 and is measured 90 wide, so the outcome must start at 145.
  Measures("T40035", 20, 90);
  struct Case {
    uint32_t failed, aborted;
    uint64_t won;
    std::string text;
    uint32_t colour;
  };
  // The flags overlap on purpose to fix their order: a failed mission outranks an aborted one, and
  // both outrank completed objectives. Only the won outcome has the colour 0x000000FF.
  for (const Case& c : {Case{1, 1, 1, "T40036", 0x780000FF}, Case{0, 1, 1, "T40037", 0x780000FF},
                        Case{0, 0, 1, "T40038", 0x000000FF}, Case{0, 0, 0, "T40039", 0x780000FF}}) {
    ClearCalls();
    WriteU32(kPlayerDiedFlag, c.failed);
    WriteU32(kQuitToFrontEnd, c.aborted);
    won_ = c.won;
    Call(slots::FrontEndScreen13Draw);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"T40034@55,143", "T40035@55,167", c.text + "@145,167"})) << c.text;
    EXPECT_EQ(ColourOf(c.text), c.colour) << c.text;
  }
  // Each pass cleared the calls, so these checks see the last case alone, and one panel is
  // expected rather than four.
  const auto panel = Calls("DrawObjectivesPanel");
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(panel[0].u(3), 191u);
  EXPECT_EQ(panel[0].u(4), Calls("DrawStageInfoPanel").at(0).u(3)) << "the page's own buffer";
  EXPECT_EQ(panel[0].u(5), 1u);
  EXPECT_EQ(Count("DrawPromptFirst"), 0u);
  EXPECT_EQ(Count("DrawPromptThird"), 1u);
}

TEST_F(MissionPagesTest, TheDebriefShowsTimeTargetAndBestByDifficulty) {
  Measures("T40040", 14, 100);  // h = 14: the target row at 183
  // At 60 ticks a second 7265 is 121 whole seconds, shown as 2:01.
  ticks_ = 7265;                // 121 s
  struct Case {
    int32_t difficulty;
    int16_t target;  // in the chosen difficulty's column (the hardest's for 3)
    uint64_t best;
    std::vector<std::string> row;
  };
  // A best time of 0 or 1023 counts as none. With a target the best time goes beside it under its
  // own label in one text; without one it takes over the row, label at 55 and time at 130.
  const Case cases[] = {
      {1, 90, 75, {"T40210@55,183", "1:30@130,183", "T40209 1:15@130,183"}},
      {1, 90, 0, {"T40210@55,183", "1:30@130,183"}},
      {1, 0, 75, {"T40209@55,183", "1:15@130,183"}},
      {1, 0, 1023, {}},
      {3, 90, 1023, {}},  // custom: neither target nor best
      {3, 90, 0, {}},
  };
  for (const Case& c : cases) {
    ClearCalls();
    WriteU32(kSelectedDifficulty, static_cast<uint32_t>(c.difficulty));
    // All three columns are cleared first, so a time left by the previous case, or one read from
    // the wrong column, cannot pass for the right one.
    for (int col = 0; col < 3; ++col) Target(5, col, 0);
    Target(5, c.difficulty == 3 ? 2 : c.difficulty, c.target);
    best_ = c.best;
    Call(slots::MissionDebriefDraw);
    std::vector<std::string> row;
    // Only texts at y 183 are kept; the rest of the page does not depend on the target or best
    // time.
    for (const auto& t : Texts())
      if (t.find(",183") != std::string::npos) row.push_back(t);
    EXPECT_EQ(row, c.row) << c.difficulty << " " << c.target << " " << c.best;
    EXPECT_TRUE(Drew("2:01@130,167"));
  }
  // The first stage (progress 0) has its best time too.
  StageRowAt(base(), 5).progress = 0;
  // The last case left the custom difficulty selected, which shows no best time, so an ordinary
  // one is chosen again.
  WriteU32(kSelectedDifficulty, 1);
  Target(0, 1, 0);
  best_ = 75;
  ClearCalls();
  Call(slots::MissionDebriefDraw);
  EXPECT_TRUE(Drew("T40209@55,183"));
  EXPECT_TRUE(Drew("1:15@130,183"));
}

// A player's copy: no formats (every value prints as nothing), no share
// scale (the accuracy is 0), no target times (no target row), and the
// sliders' roots take the inverse of the image's curve scale.
TEST_F(MissionPagesTest, WithoutTheirGameDataThePagesSayWhatTheyShow) {
  ticks_ = 7265;
  Target(5, 1, 90);
  {
    tb::test::UnplacedNotes notes;
    // Clears everything from the first format to the end of the last, two units per step. This
    // relies on the other formats lying between those two addresses.
    for (uint32_t a = fe::kCustomNumberFormat; a < fe::kHitFormat + 2 * fe::kFormatUnits; a += 4) WriteU32(a, 0);
    Call(slots::MissionDebriefDraw);
    EXPECT_TRUE(Drew("@130,167"));
    EXPECT_FALSE(Drew("2:01@130,167"));
    EXPECT_TRUE(notes.Named("kTimeFormat"));
    EXPECT_TRUE(notes.Named("kHitFormat"));
    // Both names are expected, yet only one line: the missing formats are reported together.
    EXPECT_EQ(notes.Lines().size(), 1u) << ::testing::PrintToString(notes.Lines());
  }
  // These two formats come back so that the next draw can print 0.0%; without them the accuracy
  // would be an empty text and prove nothing about the scale.
  Wide(fe::kTimeFormat, "%d:%02d");
  Wide(fe::kAccuracyFormat, "%.1f%%");
  // Five hits of ten shots would read 50.0% with the scale in place, so the 0.0% below comes from
  // the cleared scale and not from empty counters.
  const int32_t counters[7] = {10, 1, 1, 0, 0, 1, 2};
  std::copy(counters, counters + 7, counters_);
  for (uint32_t a = fe::kHitShareScale; a < fe::kHitShareScale + 12; a += 4) WriteU32(a, 0);
  {
    tb::test::UnplacedNotes notes;
    ClearCalls();
    Call(slots::MissionDebriefDraw);
    EXPECT_TRUE(Drew("0.0%@130,204"));
    EXPECT_TRUE(notes.Named("kHitShareRounding"));
  }
  {
    tb::test::UnplacedNotes notes;
    // 120 bytes are 60 times, enough for 20 progress values of three columns.
    for (uint32_t a = fe::kTargetTimeTable; a < fe::kTargetTimeTable + 120; a += 4) WriteU32(a, 0);
    ClearCalls();
    Call(slots::MissionDebriefDraw);
    for (const auto& t : Texts()) EXPECT_EQ(t.find("T40210"), std::string::npos) << t;
    EXPECT_TRUE(notes.Named("kTargetTimeTable"));
  }
  tb::test::UnplacedNotes notes;
  Wide(fe::kCustomNumberFormat, "%d");
  WriteF32(fe::kCustomFillSquare, 0.0f);
  WriteF32(fe::kCustomValueScale, 0.0f);
  // With the square's factor cleared, the root uses 1 / 2 from this scale: sqrt(0.5 / 2) is 0.5,
  // which fills 150 of the 300 and ends at 205.
  WriteF32(kConstB88, 2.0f);
  WriteF32(kQ88Rate1, 0.5f);  // a slider at half: 0.25 x 2 stored
  ClearCalls();
  Call(slots::FrontEndScreen10Draw);
  EXPECT_EQ(Bars().at(1), (std::vector<int32_t>{55, 181, 205, 192, 100}));
  EXPECT_EQ(Texts().at(2).substr(0, 2), "0@") << "the value of the first row";
  EXPECT_TRUE(notes.Named("kCustomFillSquare"));
  EXPECT_TRUE(notes.Named("kCustomValueScale"));
}

TEST_F(MissionPagesTest, TheUnlockNoticeSharesTheTimesRowInRed) {
  WriteU32(kModifierJustUnlocked, 1);
  Call(slots::MissionDebriefDraw);
  EXPECT_TRUE(Drew("<T40211>@130,167"));
  EXPECT_EQ(ColourOf("<T40211>"), 0xA00000FFu);
  ClearCalls();
  WriteU32(kModifierJustUnlocked, 0);
  Call(slots::MissionDebriefDraw);
  EXPECT_FALSE(Drew("<T40211>@130,167"));
}

TEST_F(MissionPagesTest, ShootingStatisticsDivideSafely) {
  Measures("T40040", 16, 100);
  // Nothing fired, nothing hit: the game's figure and shares over 1.
  Call(slots::MissionDebriefDraw);
  EXPECT_TRUE(Drew("0.0%@130,204"));
  EXPECT_TRUE(Drew("0@130,244"));
  EXPECT_TRUE(Drew("0 0%@300,244"));
  EXPECT_TRUE(Drew("4@130,260")) << "counter 7 under the shots";

  ClearCalls();
  // Entries 1 to 6 add up to the 5 hits, giving 50.0%. The 2 in the last entry are left out of the
  // shares, which divide by 1 + 1 + 0 + 0 + 1 = 3: 33.3 plus the rounding 0.5 is cut to 33.
  const int32_t counters[7] = {10, 1, 1, 0, 0, 1, 2};  // 5 hits of 10 shots, 3 on the body
  std::copy(counters, counters + 7, counters_);
  Call(slots::MissionDebriefDraw);
  EXPECT_TRUE(Drew("50.0%@130,204"));
  EXPECT_TRUE(Drew("10@130,244"));
  const std::vector<std::string> hits = {"T40045@180,244", "1 33%@300,244", "T40046@180,260", "1 33%@300,260",
                                         "T40047@180,276", "0 0%@300,276",  "T40048@180,292", "1 33%@300,292"};
  for (const auto& h : hits) EXPECT_TRUE(Drew(h)) << h;
}

// A name of 3000 units does not fit the line: the line is empty, and a
// paired item's suffix starts it.
TEST_F(MissionPagesTest, AnItemNameTooLongForTheLineLeavesOnlyTheSuffix) {
  Text(500, std::string(3000, 'p'));
  for (auto [second, line] : {std::pair{7u, " x2@190,220"}, std::pair{8u, "@190,220"}}) {
    ClearCalls();
    WriteU32(kPlayerCarryPairs, 7);
    WriteU32(kPlayerCarryPairs + 4, second);
    Call(slots::MissionDebriefDraw);
    EXPECT_TRUE(Drew(line)) << line;
  }
}

TEST_F(MissionPagesTest, APairedItemTakesTheSuffixInPlaceOfItsLastLetter) {
  // The suffix appears only when both words of the pair hold the same item.
  for (auto [second, line] : {std::pair{7u, "Pisto x2@190,220"}, std::pair{8u, "Pistol@190,220"}}) {
    ClearCalls();
    WriteU32(kPlayerCarryPairs, 7);
    WriteU32(kPlayerCarryPairs + 4, second);
    Call(slots::MissionDebriefDraw);
    EXPECT_TRUE(Drew(line)) << line;
  }
  ClearCalls();
  // Two zeros are equal as well, but 0 stands for no item, so equality alone must not add the
  // suffix.
  WriteU32(kPlayerCarryPairs, 0);
  WriteU32(kPlayerCarryPairs + 4, 0);
  Call(slots::MissionDebriefDraw);
  EXPECT_TRUE(Drew("@190,220")) << "no item: an empty name, no suffix";
}

}  // namespace
