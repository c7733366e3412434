// The modifier set-up: two columns of rows, the 26/27 pair, the held select,
// START only with a modifier on, and the ways out.
#include <cmath>
#include <tuple>

#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/modifier_selection.h"
#include "players/modifier_records.h"
#include "render_text/render_text.h"
#include "support/unplaced_notes.h"
#include "support/front_end_bench.h"

namespace {

using namespace tb;

class ModifierSetupTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    RecordDrawing();
    Record(slots::PostTimedMessage);
    WriteU32(kFrontEndModel, kModel);
    List({5, 26, 27, 23, 8});
  }
  void List(const std::vector<uint32_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) WriteU32(kModifierSetupList + 4 * static_cast<uint32_t>(i), ids[i]);
    WriteU32(kModifierSetupCount, static_cast<uint32_t>(ids.size()));
  }
  void Update(float x, float y, uint32_t pressed = 0) {
    Cursor(x, y);
    Pad(0).pressed = pressed;
    Call(slots::ModifierSetupUpdate);
    Pad(0).pressed = 0;
  }
  uint8_t On(uint32_t id) const { return ReadU8(kModifierSelection + id); }
  int32_t Row() const { return static_cast<int32_t>(ReadU32(fe::kSetupHoveredRow)); }
};

TEST_F(ModifierSetupTest, RowsOfOneOrTwoColumns) {
  struct Case {
    float x, y;
    int32_t row;
  };
  // Left column only: above the first row hovers row 0, below the last the
  // last; the row of modifier 23 is passed over.
  // A row begins exactly at its top, 53 + 20 i.
  for (const Case& c : {Case{60, 40, 0}, Case{60, 75, 1}, Case{60, 115, 2}, Case{60, 300, 4}, Case{230, 75, 1},
                        Case{60, 73, 1}, Case{60, 72.9f, 0}}) {
    Update(c.x, c.y);
    EXPECT_EQ(Row(), c.row) << c.x << "," << c.y;
  }
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 14; ++i) ids.push_back(i == 3 ? 30 : i);
  List(ids);
  for (const Case& c : {Case{230, 55, 12}, Case{230, 80, 13}, Case{219, 80, 1}, Case{60, 300, 11}, Case{230, 73, 13},
                        Case{230, 72.9f, 12}}) {
    Update(c.x, c.y);
    EXPECT_EQ(Row(), c.row) << c.x << "," << c.y;
  }
}

TEST_F(ModifierSetupTest, TheModelShowsItsPartsZeroSixAndFortyTwo) {
  // A model of 48 switchable parts, all on before the frame.
  for (uint32_t i = kNodeCount; i < 48; ++i) {
    WriteU32(kModelHeader + 64 + 4 * i, kNodes + 32 * i);
    WriteU8(kNodes + 32 * i + 1, 18);
  }
  NodeCount(48);
  for (uint32_t i = 0; i < 48; ++i) WriteU32(kNodeStates + 4 * i, 1);
  Update(60, 40);
  for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(NodeState(i), i == 0 || i == 6 || i == 42 ? 1u : 0u) << i;
}

TEST_F(ModifierSetupTest, TwentySixAndTwentySevenExcludeEachOther) {
  Update(60, 75, kSelectButtons);  // 26 on
  EXPECT_EQ(On(26), 1);
  Update(60, 95, kSelectButtons);  // 27 on, 26 off
  EXPECT_EQ(On(27), 1);
  EXPECT_EQ(On(26), 0);
  Update(60, 95, kSelectButtons);  // 27 off, 26 stays off
  EXPECT_EQ(On(27), 0);
  EXPECT_EQ(On(26), 0);
  EXPECT_EQ(Count("PlaySoundEffect"), 3u);
}

TEST_F(ModifierSetupTest, AHeldSelectKeepsTheHover) {
  Update(60, 75);
  Pad(0).held = kSelectButtons;
  Update(60, 200);
  EXPECT_EQ(Row(), 1);
}

// Right of x 300, between y 240 and 290, is the second prompt: with a
// modifier on, select there starts; with none on, or at y 240 itself, the
// press falls to the rows. The back button anywhere goes back.
TEST_F(ModifierSetupTest, TheSecondPromptStartsOnlyWithAModifierOnAndTheBackButtonGoesBack) {
  Record(slots::LayoutMenuItems);
  const struct {
    const char* name;
    bool any_on;
    float x, y;
    uint32_t prompt, confirmed, toggled;  // modifier 8's byte after
  } cases[] = {
      {"on the prompt", true, 350, 260, 1, 1, 1},
      {"at its top", true, 350, 240, 0, 0, 0},
      {"at its left", true, 300, 260, 0, 0, 0},
      {"none on", false, 350, 260, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t id = 1; id <= 40; ++id) WriteU8(kModifierSelection + id, 0);
    WriteU8(kModifierSelection + 8, c.any_on ? 1 : 0);
    WriteU32(kMenuConfirmed, 0);
    ClearCalls();
    Update(c.x, c.y, kSelectButtons);
    EXPECT_EQ(ReadU32(kPointerOnPrompt2), c.prompt);
    EXPECT_EQ(ReadU32(kBackHighlight), 0u);
    EXPECT_EQ(ReadU32(kMenuConfirmed), c.confirmed);
    EXPECT_EQ(Count("PostTimedMessage"), c.confirmed);
    EXPECT_EQ(On(8), c.toggled);
    ASSERT_EQ(Count("PlaySoundEffect"), 1u);
    EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
  }
  // The prompt's band takes in its bottom bound; the back region begins past it.
  const float back_top = ReadF32(kBackRegionTop);
  ASSERT_GT(back_top, 260.0f);
  WriteU8(kModifierSelection + 8, 1);
  for (const auto& [y, prompt, back] : {std::tuple{back_top, 1u, 0u}, std::tuple{std::nextafter(back_top, 1e9f), 0u, 1u}}) {
    Update(350, y);
    EXPECT_EQ(ReadU32(kPointerOnPrompt2), prompt) << y;
    EXPECT_EQ(ReadU32(kBackHighlight), back) << y;
  }
  WriteU32(kMenuConfirmed, 0);
  WriteU32(kBackSteps, 0);
  WriteU32(kBackFallbackScreen, 0);
  ClearCalls();
  Update(60, 75, kBackButton);
  EXPECT_EQ(ReadU32(kMenuBackChosen), 1u);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 0u);
  EXPECT_EQ(On(26), 0);
  ASSERT_EQ(Count("PlaySoundEffect"), 1u);
  EXPECT_EQ(Calls("PlaySoundEffect")[0].u(4), kMenuSound);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
  ASSERT_EQ(Count("LayoutMenuItems"), 1u);
  EXPECT_EQ(Calls("LayoutMenuItems")[0].u(3), 1u);
}

TEST_F(ModifierSetupTest, StartOnlyWithAModifierOnAndTheWaysOut) {
  tb::test::UnplacedNotes notes;
  Update(60, 60, 0x1000);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 0u);
  WriteU8(kModifierSelection + 8, 1);
  Update(60, 60, 0x1000);
  EXPECT_EQ(ReadU32(kMenuConfirmed), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), 8);
  EXPECT_EQ(ReadF32(kMenuHighlightX), 60);
  EXPECT_EQ(Count("PostTimedMessage"), 1u);

  // A player's copy has no time for the message: it is posted for none,
  // which one line says.
  EXPECT_EQ(Calls("PostTimedMessage")[0].f[0], 0.0);
  EXPECT_TRUE(notes.Named("kSetupMessageTime"));

  WriteU32(kMenuConfirmed, 0);
  Update(350, 300, kSelectButtons);  // the back prompt
  EXPECT_EQ(ReadU32(kMenuBackChosen), 1u);
  EXPECT_EQ(ReadU32(kBackSteps), 1u);
  EXPECT_EQ(ReadU32(kBackFallbackScreen), 7u);
}

}  // namespace

namespace {

using namespace tb;

class ModifierSetupDrawTest : public tb::test::FrontEndBench {};

// The hovered row's bar: from 53 (218 on the right) one unit above the
// row to 14 below it, as wide as the name plus 60 (225 on the right); no
// bar while the pointer is on the back prompt, nor on the second prompt
// for a left-column row.
TEST_F(ModifierSetupDrawTest, TheHoveredRowsBarSpansItsNameAndHidesOverAPrompt) {
  RecordDrawing();
  Record(slots::DrawMenuHelpText);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor,
                                                                &slots::DrawPromptThird, &slots::DrawPromptSecond})
    Double(*s);
  Double(slots::ModifierNameText, [this](PPCContext& c, uint8_t*) { c.r3.u64 = TextAddress(1000 + c.r3.u32); });
  uint32_t on_back = 0, on_second = 0;
  Double(slots::CursorOnBackRegion, [&](PPCContext& c, uint8_t*) { c.r3.u64 = on_back; });
  Double(slots::CursorOnSecondPrompt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = on_second; });
  for (uint32_t i = 0; i < 13; ++i) WriteU32(kModifierSetupList + 4 * i, i + 1);
  WriteU32(kModifierSetupCount, 13);
  const struct {
    const char* name;
    int32_t row;
    uint32_t back, second;
    std::vector<int32_t> bar;  // empty: none
  } cases[] = {
      {"left", 3, 0, 0, {53, 112, 160, 127, 50}},
      {"right", 12, 0, 0, {218, 52, 325, 67, 50}},
      {"left on the back prompt", 3, 1, 0, {}},
      {"left on the second prompt", 3, 0, 1, {}},
      {"right on the back prompt", 12, 1, 0, {}},
      {"right on the second prompt", 12, 0, 1, {218, 52, 325, 67, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteU32(fe::kSetupHoveredRow, static_cast<uint32_t>(c.row));
    on_back = c.back;
    on_second = c.second;
    ClearCalls();
    Call(slots::ModifierSetupDraw);
    std::vector<int32_t> bar;
    for (const auto& b : Calls("DrawSelectionBar")) bar = {b.s(3), b.s(4), b.s(5), b.s(6), b.s(7)};
    EXPECT_EQ(Count("DrawSelectionBar"), c.bar.empty() ? 0u : 1u);
    EXPECT_EQ(bar, c.bar);
  }
}

TEST_F(ModifierSetupDrawTest, RowsStatesAndTheSecondPromptOnlyWithAModifierOn) {
  RecordDrawing();
  Record(slots::DrawMenuHelpText);
  Record(slots::DrawPromptSecond);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::DrawMenuBackdrop, &slots::DrawMenuCursor, &slots::DrawPromptThird}) Double(*s);
  Double(slots::ModifierNameText, [this](PPCContext& c, uint8_t*) { c.r3.u64 = TextAddress(1000 + c.r3.u32); });
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 13; ++i) ids.push_back(i == 2 ? 23 : i);
  for (size_t i = 0; i < ids.size(); ++i) WriteU32(kModifierSetupList + 4 * static_cast<uint32_t>(i), ids[i]);
  WriteU32(kModifierSetupCount, 13);
  WriteU32(fe::kSetupHoveredRow, 12);
  Cursor(100, 100);
  Call(slots::ModifierSetupDraw);
  EXPECT_EQ(Count("DrawPromptSecond"), 0u);
  const auto texts = Calls("DrawMenuHelpText");
  ASSERT_EQ(texts.size(), 26u);
  EXPECT_EQ(texts[1].text, "T40052") << "the first row's state: off";
  EXPECT_EQ(texts[2].u(8), 0x00000070u);  // modifier 23, dimmed
  EXPECT_EQ(texts[24].x, 220);            // the thirteenth starts the right column
  EXPECT_EQ(texts[24].y, 53);
  // Each row's name, then its state: left column 55 and 179, right 220 and 344.
  const std::tuple<size_t, int32_t, int32_t> places[] = {{0, 55, 53}, {1, 179, 53}, {24, 220, 53}, {25, 344, 53}};
  for (const auto& [i, x, y] : places) {
    EXPECT_EQ(texts[i].x, x) << i;
    EXPECT_EQ(texts[i].y, y) << i;
  }
  ASSERT_EQ(Count("DrawSelectionBar"), 1u);
  EXPECT_EQ(Calls("DrawSelectionBar")[0].s(3), 218);

  WriteU8(kModifierSelection + 13, 1);
  ClearCalls();
  Call(slots::ModifierSetupDraw);
  EXPECT_EQ(Count("DrawPromptSecond"), 1u);
  EXPECT_EQ(Calls("DrawMenuHelpText")[25].u(8), 0xA00000FFu);  // its state in red
  EXPECT_EQ(Calls("DrawMenuHelpText")[25].text, "T40051") << "on";
}

}  // namespace
