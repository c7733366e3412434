// The local multiplayer set-up on a player's copy, whose game data of these
// screens no block file fills: what each screen shows and takes instead,
// each said once in a TBUNPLACED line.
#include "match_setup_bench.h"
#include "support/unplaced_notes.h"

namespace {

using namespace tb;
using namespace tb::mp;

class SetUpWithoutGameDataTest : public tb::test::MatchSetupBench {
 protected:
  void Zero(uint32_t address, uint32_t bytes) {
    for (uint32_t b = 0; b < bytes; ++b) WriteU8(address + b, 0);
  }
  void Hub(float x, float y, uint32_t pressed = 0) { Update(slots::FrontEndScreen15Update, x, y, pressed); }
  tb::test::UnplacedNotes notes_;
};

// Without the game types' rows no type takes a player: START is refused
// and the types have no names; without the stage rows no stage is offered.
TEST_F(SetUpWithoutGameDataTest, NoGameTypeOrStageMeansNoMatch) {
  Call(slots::InitMultiplayerSetup);
  Call(slots::FrontEndScreen15Enter);
  EXPECT_EQ(Call(slots::EnoughPlayersForGameType).u32(), 1u);
  EXPECT_EQ(GameTypeName(ctx(), base(), 0), TextAddress(41000));
  Zero(fe::kGameTypeTable, 28);
  Zero(fe::kMultiplayerStageTable, 15 * 24);
  EXPECT_EQ(Call(slots::EnoughPlayersForGameType).u32(), 0u);
  EXPECT_EQ(Call(slots::StageAvailable, {1}).u32(), 0u);
  EXPECT_EQ(GameTypeName(ctx(), base(), 0), 0u);
  EXPECT_EQ(StageChoiceName(ctx(), base(), 1, false), 0u);
  Hub(100, 150, kStartButton);
  EXPECT_EQ(Word(kMenuAltChosen), 0);
  EXPECT_TRUE(notes_.Named("kGameTypeTable"));
  EXPECT_TRUE(notes_.Named("kMultiplayerStageTable"));
}

// The hub's start prompt ends where the second prompt begins; the split
// picker takes the pointer from its highlight box and parts its choices
// between the two icons; the warning stands in the start prompt's place.
TEST_F(SetUpWithoutGameDataTest, TheHubTakesItsRegionsFromThePromptsAndThePicker) {
  WriteF32(kSecondPromptTop, 120.0f);
  WriteF32(kViewBoxTop, 200.0f);
  WriteF32(kViewIconWidth, 30.0f);
  WriteF32(kViewIconStep, 50.0f);
  WriteF32(kSplitPickerX, 57.0f);
  Zero(kStartPromptBottom, 4);
  Call(slots::InitMultiplayerSetup);
  Call(slots::FrontEndScreen15Enter);
  for (auto [y, on] : {std::pair{119.0f, 1}, {121.0f, 0}}) {
    Hub(360, y);
    EXPECT_EQ(Word(kPointerOnPrompt1), on) << y;
  }
  EXPECT_TRUE(notes_.Named("kStartPromptBottom"));

  Zero(kSplitPickerTop, 4);
  Zero(kSplitPickerHalf, 4);
  WriteU32(kFrontEndMode, 2);
  WriteU32(fe::kMatchPlayerCount, 2);
  Double(slots::GetMatchPlayerCount, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  struct Case {
    float x, y;
    int32_t choice;
  } cases[] = {{60, 199, -1}, {60, 201, 1}, {96, 201, 1}, {98, 201, 2}};  // split at 57 + 40
  for (const Case& c : cases) {
    Hub(c.x, c.y);
    EXPECT_EQ(Word(kViewLayoutHighlight), c.choice) << c.x << " " << c.y;
  }
  EXPECT_TRUE(notes_.Named("kSplitPickerTop"));
  EXPECT_TRUE(notes_.Named("kSplitPickerHalf"));

  Zero(fe::kGameTypeTable + 4 * 2 + 2, 2);  // type 2 takes no player
  Call(slots::ApplyGameType, {2});
  ClearCalls();
  Call(slots::FrontEndScreen15Draw);
  const auto place = Calls("TextSetPosition");
  ASSERT_FALSE(place.empty());
  EXPECT_EQ(place.back().f[0], 350.0);
  EXPECT_EQ(place.back().f[1], 51.0);
  EXPECT_EQ(Calls("TextSetWrapWidth").back().f[0], 440.0);
  EXPECT_TRUE(notes_.Named("kSetupWarningBox"));
}

// Without their layout the player cards' places divide by 0: the screens
// draw none; without its format the summary's count shows as nothing.
TEST_F(SetUpWithoutGameDataTest, NoCardsAndNoCount) {
  Record(slots::FormatShortText);
  Call(slots::InitMultiplayerSetup);
  Call(slots::DrawPlayerCard);
  EXPECT_EQ(Count("DrawSlantedPanel"), 0u);
  EXPECT_EQ(Count("TextCreate"), 0u);
  EXPECT_TRUE(notes_.Named("kCardGap"));
  Call(slots::DrawMatchSetupSummary, {static_cast<uint32_t>(-1), 1u});
  EXPECT_EQ(Count("FormatShortText"), 0u);
  EXPECT_TRUE(notes_.Named("kPlayerCountFormat"));
}

// Screen 43's rows are drawn 20 apart from 125: without its list top each
// takes the pointer down to its bottom edge; its title stands at screen
// 15's title's place.
TEST_F(SetUpWithoutGameDataTest, TheMatchOptionsRowsAndTitleTakeTheirDrawnPlaces) {
  for (uint32_t k = 0; k < 6; ++k) WriteU16(kSetupOptionWords + 2 * k, static_cast<uint16_t>(45000 + k));
  Zero(kOptionsListTop, 8);
  for (auto [y, row] : {std::pair{144.0f, 0}, {146.0f, 1}, {166.0f, 2}}) {
    Update(slots::ModifierSetupAltUpdate, 100, y);
    EXPECT_EQ(Word(kMatchOptionsHoveredRow), row) << y;
  }
  ClearCalls();
  Call(slots::ModifierSetupAltDraw);
  const auto place = Calls("TextSetPosition");
  ASSERT_FALSE(place.empty());
  EXPECT_EQ(place[0].f[0], 55.0);
  EXPECT_EQ(place[0].f[1], 95.0);
  EXPECT_TRUE(notes_.Named("kOptionsRowOffset"));
  EXPECT_TRUE(notes_.Named("kOptionsTitlePlace"));
}

// Screen 19 without its places draws its bands alone; screen 32's second
// column takes the pointer from its rows' x (202).
TEST_F(SetUpWithoutGameDataTest, TheStageChoiceShowsItsBandsAndTheModeColumnsSplitAtTheirRows) {
  Zero(kStageChoiceOffsetX, 48);
  Call(slots::FrontEndScreen19Draw);
  EXPECT_EQ(Count("DrawTextureRecordQuad"), 0u);
  EXPECT_EQ(Count("DrawSelectionBar"), 3u);
  EXPECT_EQ(Count("DrawPromptThird"), 1u);
  EXPECT_TRUE(notes_.Named("kStagePictureRows"));
  EXPECT_TRUE(notes_.Named("kStageStripPlaces"));

  Zero(kModeColumnSplit, 4);
  for (auto [x, entry] : {std::pair{201.0f, 0}, {203.0f, 8}}) {
    Update(slots::FrontEndScreen32Update, x, 100);
    EXPECT_EQ(Word(kHoveredModeEntry), entry) << x;
  }
  EXPECT_TRUE(notes_.Named("kModeColumnSplit"));
}

// The strips scroll a portrait a frame where their speed reads 0 (it never
// reached the candidate); without the layouts' names the rows show none.
TEST_F(SetUpWithoutGameDataTest, StripsReachTheirCandidateAndLayoutsHaveNoName) {
  Zero(kStripScrollSpeed, 4);
  WriteU32(kCharacterBrowse, 3);
  WriteU32(kCharacterBrowseShown, 2);
  WriteU32(kSetupPlayerStickHeld, 0);
  Call(slots::CharacterSelectUpdate);
  EXPECT_EQ(Word(kCharacterBrowseShown), 3);
  EXPECT_EQ(Word(kSetupPlayerStickHeld), 0);
  EXPECT_TRUE(notes_.Named("kStripScrollSpeed"));
  EXPECT_EQ(LayoutName(ctx(), base(), 1), 0u);
  EXPECT_TRUE(notes_.Named("kLayoutNameTable"));
}

}  // namespace
