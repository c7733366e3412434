// The pause menu's drawing, checked on the recorded calls of the text and
// table routines.
#include "core_view/view.h"
#include "player_control/menu_text_draws.h"
#include "front_end_setup/front_end_setup.h"
#include "players/present_players.h"
#include "render_text/text_bank.h"
#include "net_transport/net_transport.h"
#include "player_control/player_life.h"
#include "player_support/player_support.h"
#include "render_text/render_text.h"
#include "text_engine/text_engine.h"
#include "in_game_menu_bench.h"
#include "player_control/player_control.h"
#include "player_control/view_panes.h"
#include "players/player_record.h"

namespace {

using namespace tb;
using tb::test::CallRecorder;
using tb::test::InGameMenuBench;

constexpr uint32_t kCell = 0x8213A5F0;

class PauseMenuDrawTest : public InGameMenuBench {
 protected:
  void SetUp() override {
    InGameMenuBench::SetUp();
    Install();
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::ViewportOriginX, &slots::ViewportOriginY, &slots::ViewportExtentWidth,
                    &slots::ViewportExtentHeight, &slots::ViewportWidth, &slots::ViewportHeight})
      DoubleReturning(*s, 100);
    Double(slots::TextById, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x50000000 + c.r3.u32; });
    Double(slots::MeasureText, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32, 10);
      Store32(b, c.r4.u32, 40);
    });
    blocks_ = &Double(slots::DrawMenuTextBlock);
    lines_ = &Double(slots::DrawMenuTextLines);
    Double(slots::DrawSelectionBar);
    Double(slots::PauseOptionsDraw);
    DoubleReturning(slots::GameSetupValueIsTwo, 0);
    DoubleReturning(slots::GetGameTypeIndex, 0);
    DoubleReturning(slots::GameTypeCheck, 0);
    DoubleReturning(slots::GameTypeCheckB, 1);
    Double(slots::PlayerScore, [this](PPCContext& c, uint8_t*) { c.r3.u64 = scores_[c.r3.u32 & 3]; });
    if (DoubleThePanel()) panel_ = &Double(slots::PauseMenuPanelDraw);
  }
  virtual bool DoubleThePanel() const { return true; }
  void Players(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Player(i);
    Player(0).Current();
  }
  PauseMenuFields& Me() { return PauseFields(base(), RecordAddress(0)); }
  uint32_t scores_[4] = {};
  CallRecorder* blocks_ = nullptr;
  CallRecorder* lines_ = nullptr;
  CallRecorder* panel_ = nullptr;
};

TEST_F(PauseMenuDrawTest, OnePlayerDrawsNothing) {
  Players(1);
  Me().open = 1;
  Me().row = kResultsRow;
  Call(slots::PauseMenuDraw);
  EXPECT_EQ(blocks_->count() + lines_->count() + panel_->count(), 0u);
}

TEST_F(PauseMenuDrawTest, AConfirmedPlayerSeesOnlyTheTitleString) {
  Players(2);
  Me().open = 1;
  Me().row = kResultsRow;
  Me().cursor = kConfirmedCursor;
  WriteU32(life::kGameStateChangeB, 1);
  Call(slots::PauseMenuDraw);
  ASSERT_EQ(blocks_->count(), 1u);
  EXPECT_EQ(blocks_->last().r[2], kConstCDC);
  EXPECT_EQ(panel_->count(), 0u);
}

TEST_F(PauseMenuDrawTest, ResultsTitleAndArrowsFollowTheBlinks) {
  Players(2);
  Me().open = 1;
  Me().row = kResultsRow;
  Me().cursor = 2;
  WriteU32(life::kGameStateChangeB, 1);
  WriteU32(kBlinkSlow, 1);
  WriteU32(kBlinkFast, 1);
  Call(slots::PauseMenuDraw);
  EXPECT_EQ(blocks_->calls[0].r[2], 0x50000000u + 40982);
  EXPECT_EQ(lines_->count(), 2u) << "both arrows outlined in the lit phase";
  WriteU32(kBlinkSlow, 0);
  WriteU32(kBlinkFast, 0);
  const size_t before = blocks_->count();
  Call(slots::PauseMenuDraw);
  EXPECT_EQ(blocks_->calls[before].r[2], 0x50000000u + 40983);
  EXPECT_EQ(lines_->count(), 2u);
  // On a view whose origin and extents differ the title and the arrow
  // beside it stand at the origin's height, the title 80 right of the
  // centre of its forty units.
  const struct {
    rex::GuestFunctionSlot* slot;
    uint32_t value;
  } view[] = {{&slots::ViewportOriginX, 20}, {&slots::ViewportOriginY, 30}, {&slots::ViewportExtentWidth, 200},
              {&slots::ViewportExtentHeight, 100}};
  for (const auto& v : view) DoubleReturning(*v.slot, v.value);
  std::vector<std::pair<uint32_t, uint32_t>> at;
  Double(slots::DrawMenuTextBlock, [&at](PPCContext& c, uint8_t* b) {
    at.emplace_back(Load32(b, c.r3.u32), Load32(b, c.r4.u32));
  });
  Call(slots::PauseMenuDraw);
  ASSERT_GE(at.size(), 3u);
  EXPECT_EQ(at[0], (std::pair<uint32_t, uint32_t>{20 + 80 - 20 + 80, 30}));
  EXPECT_EQ(at[1], (std::pair<uint32_t, uint32_t>{20 + 80 + 40, 30})) << "the left arrow";
  EXPECT_EQ(at[2], (std::pair<uint32_t, uint32_t>{20 + 80 + 112, 30})) << "the right arrow";
}

TEST_F(PauseMenuDrawTest, ScoresOfThePresentPlayersFillTheTable) {
  Players(2);
  Me().open = 1;
  Me().row = kResultsRow;
  Me().cursor = 3;
  scores_[0] = 4;
  scores_[1] = 9;
  scores_[2] = 77;
  // A view whose origin's x and y differ, lowered 3 by the menu's offset:
  // the table's corner is 80 right of the origin (two players side by side).
  DoubleReturning(slots::ViewportOriginX, 20);
  DoubleReturning(slots::ViewportOriginY, 30);
  constexpr uint32_t kMenuYOffset = 0x82DEDD6C;
  WriteU32(kMenuYOffset, 3);
  std::vector<uint64_t> styles;
  auto& panel = Double(slots::PauseMenuPanelDraw, [&styles](PPCContext& c, uint8_t* b) {
    styles = {StackArgument(b, c, 9), StackArgument(b, c, 10), StackArgument(b, c, 11)};
  });
  Call(slots::PauseMenuDraw);
  ASSERT_EQ(panel.count(), 1u);
  EXPECT_EQ(panel.last().r[0], kCell);
  EXPECT_EQ(panel.last().r[1], 20u + 80);
  EXPECT_EQ(panel.last().r[2], 30u + 3);
  EXPECT_EQ(panel.last().r[3], 0u) << "the viewer";
  EXPECT_EQ(panel.last().r[4], 4u);
  EXPECT_EQ(panel.last().r[5], 9u);
  EXPECT_EQ(panel.last().r[6], 0u) << "no value past the present players";
  EXPECT_EQ(styles, (std::vector<uint64_t>{2, 1, 1})) << "own, teammate and opponent styles outside team games";
}

// A player whose death view has ended sees the respawn prompt centred on
// its view, on a bar one unit wider each way.
TEST_F(PauseMenuDrawTest, TheRespawnPromptIsCentredOnTheViewOverItsBar) {
  Players(2);
  auto& me = View<PlayerRecord>(base(), RecordAddress(0));
  me.death_state = 2;
  me.death_fade_started = 1;
  me.death_view_finished = 1;
  const struct {
    rex::GuestFunctionSlot* slot;
    uint32_t value;
  } view[] = {{&slots::ViewportOriginX, 20},     {&slots::ViewportOriginY, 30}, {&slots::ViewportExtentWidth, 200},
              {&slots::ViewportExtentHeight, 100}, {&slots::ViewportWidth, 300},  {&slots::ViewportHeight, 250}};
  for (const auto& v : view) DoubleReturning(*v.slot, v.value);
  auto& bar = Double(slots::DrawSelectionBar);
  std::vector<uint64_t> at;
  Double(slots::DrawMenuTextBlock, [&at](PPCContext& c, uint8_t* b) {
    at = {Load32(b, c.r3.u32), Load32(b, c.r4.u32), StackArgument(b, c, 9), StackArgument(b, c, 10),
          StackArgument(b, c, 11)};
  });
  Call(slots::PauseMenuDraw);
  // Forty by ten: the text's corner at (20 + 100 - 20, 30 + 50 - 5).
  ASSERT_EQ(bar.count(), 1u);
  EXPECT_EQ(std::vector<uint64_t>(bar.last().r, bar.last().r + 5), (std::vector<uint64_t>{99, 74, 141, 86, 0}));
  EXPECT_EQ(at, (std::vector<uint64_t>{100, 75, 0, 0, 0xFFFFFFFFu}));
  // The block is the view's size, the prompt's text in the menu's green.
  auto& block = Double(slots::DrawMenuTextBlock);
  Call(slots::PauseMenuDraw);
  ASSERT_EQ(block.count(), 1u);
  EXPECT_EQ(block.last().r[2], 0x50000000u + 40994);
  EXPECT_EQ(block.last().r[5], 0x00FF00B0u);
  EXPECT_EQ(block.last().r[6], 300u);
  EXPECT_EQ(block.last().r[7], 250u);
}

// Every block a results page draws: where it sits, its text and colour.
class PauseResultsBlocksTest : public PauseMenuDrawTest {
 protected:
  void SetUp() override {
    PauseMenuDrawTest::SetUp();
    Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t* b) {
      drawn_.push_back({static_cast<int32_t>(Load32(b, c.r3.u32)), static_cast<int32_t>(Load32(b, c.r4.u32)),
                        c.r5.u32, c.r8.u32});
    });
    Double(slots::PlayerItemName, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x51000000 + c.r3.u32; });
    WriteU32(kMenuYOffset, 3);
    WriteU32(kHeadingX, 60);
    WriteU32(kNameX, 50);
    WriteU32(kNameY, 40);
  }
  static constexpr uint32_t kMenuYOffset = 0x82DEDD6C, kNameX = 0x82DEDD5C, kNameY = 0x82DEDD58,
                            kHeadingX = 0x82DEDD54;
  struct Block {
    int32_t x, y;
    uint32_t text, colour;
    bool operator==(const Block&) const = default;
  };
  // The blocks after the title and the right arrow.
  std::vector<Block> PageBlocks() const {
    return drawn_.size() < 2 ? std::vector<Block>{} : std::vector<Block>(drawn_.begin() + 2, drawn_.end());
  }
  std::vector<Block> drawn_;
};

// The awards page: the heading and the player's item name on its own
// column (two players: beside the view or, split the other way, below it;
// more: nudged 7 towards the centre), the awards under them.
TEST_F(PauseResultsBlocksTest, TheAwardsPageCentresItsLinesOnThePlayersColumn) {
  constexpr uint32_t kGreen = 0x00FF00B0, kHeading = 0x50000000 + 40991;
  bool split_two = false;
  Double(slots::GameSetupValueIsTwo, [&](PPCContext& c, uint8_t*) { c.r3.u64 = split_two; });
  const struct {
    uint32_t players, viewer;
    bool split, variant;
    uint32_t awards[2];
    std::vector<Block> blocks;
  } cases[] = {
      // 40 by 10: each line's corner 20 left of and 5 above its centre.
      {3, 0, false, false, {0x52000001, 0x52000002},
       {{147, 133, kHeading, kGreen}, {147, 141, 0x51000000, kGreen}, {147, 173, 0x52000001, kGreen},
        {147, 186, 0x52000002, kGreen}}},
      {4, 1, false, true, {0, 0x52000002},
       {{133, 133, kHeading, kGreen}, {133, 145, 0x51000001, kGreen}, {133, 186, 0x52000002, kGreen}}},
      {2, 0, false, false, {0x52000001, 0}, {{220, 133, kHeading, kGreen}, {220, 141, 0x51000000, kGreen},
                                             {220, 173, 0x52000001, kGreen}}},
      {2, 0, true, false, {0, 0}, {{140, 213, kHeading, kGreen}, {140, 221, 0x51000000, kGreen}}},
  };
  for (const auto& c : cases) {
    Players(c.players);
    for (uint32_t i = c.players; i < 4; ++i) WriteU32(kPlayerRecords + 4 * i, 0);
    Player(c.viewer).Current();
    split_two = c.split;
    WriteU32(kVariantMode, c.variant ? 1 : 0);
    auto& me = PauseFields(base(), RecordAddress(c.viewer));
    me.open = 1;
    me.row = kResultsRow;
    me.cursor = 0;
    me.award_text[0] = c.awards[0];
    me.award_text[1] = c.awards[1];
    drawn_.clear();
    Call(slots::PauseMenuDraw);
    const auto blocks = PageBlocks();
    ASSERT_EQ(blocks.size(), c.blocks.size()) << c.players << " players, viewer " << c.viewer;
    for (size_t i = 0; i < blocks.size(); ++i)
      EXPECT_EQ(blocks[i], c.blocks[i]) << c.players << " players, viewer " << c.viewer << " block " << i << ": "
                                        << blocks[i].x << "," << blocks[i].y << " " << std::hex << blocks[i].text;
  }
  // The first case on a view whose top (30) is not its width (100): every line moves up with the top.
  Players(3);
  WriteU32(kPlayerRecords + 12, 0);
  Player(0).Current();
  split_two = false;
  WriteU32(kVariantMode, 0);
  auto& me = PauseFields(base(), RecordAddress(0));
  me.open = 1, me.row = kResultsRow, me.cursor = 0;
  me.award_text[0] = 0x52000001, me.award_text[1] = 0x52000002;
  DoubleReturning(slots::ViewportOriginY, 30);
  drawn_.clear();
  Call(slots::PauseMenuDraw);
  std::vector<int32_t> ys;
  for (const Block& b : PageBlocks()) ys.push_back(b.y);
  EXPECT_EQ(ys, (std::vector<int32_t>{133 - 70, 141 - 70, 173 - 70, 186 - 70}));
}

// With the game type's check passed, the score page heads its table with
// the player's placement on the name column.
TEST_F(PauseResultsBlocksTest, TheScorePageShowsThePlayersPlacementWhenTheTypeAllowsIt) {
  Players(3);
  Me().open = 1;
  Me().row = kResultsRow;
  Me().cursor = 3;
  uint32_t passes = 1;
  auto& check = Double(slots::GameTypeCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = passes; });
  auto& label = Double(slots::PlayerLabelText, [](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(Load16(b, c.r3.u32), 0u) << "the buffer starts empty";
    Store16(b, c.r3.u32, '1');
    Store16(b, c.r3.u32 + 2, 0);
  });
  Double(slots::DrawMenuTextBlock, [this](PPCContext& c, uint8_t* b) {
    drawn_.push_back({static_cast<int32_t>(Load32(b, c.r3.u32)), static_cast<int32_t>(Load32(b, c.r4.u32)),
                      Load16(b, c.r5.u32), c.r8.u32});
  });
  for (uint32_t results : {0u, 1u}) {
    WriteU32(life::kGameStateChangeB, results);
    drawn_.clear();
    Call(slots::PauseMenuDraw);
    EXPECT_EQ(check.last().r[0], results == 0 ? 1u : 0u) << "the check's gate: no results running";
  }
  ASSERT_EQ(label.count(), 2u);
  EXPECT_EQ(label.last().r[1], 16u);
  EXPECT_EQ(label.last().r[2], 0u);
  ASSERT_GE(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[2], (Block{130, 138, '1', 0x00FF00B0}));  // centred on (100 + 50, 100 + 40 + 3)
  passes = 0;
  drawn_.clear();
  Call(slots::PauseMenuDraw);
  EXPECT_EQ(label.count(), 2u);
}

// In a kind-1 game a player killed by two or more others gets no respawn
// prompt.
TEST_F(PauseMenuDrawTest, TheRespawnPromptWaitsOnTwoKillsAgainstInKindOne) {
  Players(3);
  auto& me = View<PlayerRecord>(base(), RecordAddress(0));
  me.death_state = 2;
  me.death_fade_started = 1;
  me.death_view_finished = 1;
  DoubleReturning(slots::GetGameTypeIndex, 1);
  for (uint32_t p = 0; p < 4; ++p) WriteU32(PlayerStatsRecordAt(p) + 40, 5);  // against player 1: not counted
  const struct {
    uint32_t against[4];
    size_t prompts;
  } cases[] = {{{0, 0, 0, 0}, 1}, {{1, 0, 0, 0}, 1}, {{0, 0, 1, 0}, 1}, {{1, 0, 1, 0}, 0}, {{0, 0, 0, 2}, 1},
               {{0, 2, 0, 0}, 0}};
  for (const auto& c : cases) {
    for (uint32_t p = 0; p < 4; ++p) WriteU32(PlayerStatsRecordAt(p) + 36, c.against[p]);
    blocks_->calls.clear();
    Call(slots::PauseMenuDraw);
    EXPECT_EQ(blocks_->count(), c.prompts) << c.against[0] << c.against[1] << c.against[2] << c.against[3];
  }
}

// Off the network the table is a fixed grid around the panel's corner: two
// players one above the other, three or four two by two in reading order.
// Each cell shows its own player's value in the viewer's style, a
// teammate's or an opponent's.
class LocalTableTest : public PauseMenuDrawTest {
 protected:
  bool DoubleThePanel() const override { return false; }
  void SetUp() override {
    PauseMenuDrawTest::SetUp();
    DoubleReturning(slots::NetMultiplayerFlagGet, 0);
    cells_ = &Double(kCell);
    InstallFunctionTable();
    // The grid's words: column offset, half column gap, row offset, half row gap.
    WriteU32(0x82DEDD2C, 80);
    WriteU32(0x82DEDD30, 30);
    WriteU32(0x82DEDD24, 50);
    WriteU32(0x82DEDD28, 12);
    const uint8_t teams[4] = {0, 1, 0, 1};
    for (uint32_t p = 0; p < 4; ++p) WriteU8(PlayerStatsRecordAt(p) + 105, teams[p]);
  }
  CallRecorder* cells_ = nullptr;
};

TEST_F(LocalTableTest, EachPresentPlayerHasItsCellOfTheGrid) {
  constexpr uint32_t kOwn = 0x61, kTeammate = 0x62, kOpponent = 0x63;
  struct Cell {
    uint32_t x, y, value, style;
  };
  struct Case {
    uint32_t players, viewer;
    std::vector<Cell> cells;
  };
  // The panel's corner at (100, 200); values 11, 22, 33, 44 by player. The
  // players only grow in number from case to case; viewer 4 is none of them.
  const Case cases[] = {
      {2, 0, {{180, 238, 11, kOwn}, {180, 262, 22, kOpponent}}},
      {3, 0, {{150, 238, 11, kOwn}, {210, 238, 22, kOpponent}, {150, 262, 33, kTeammate}}},
      {3, 4, {{150, 238, 11, kOpponent}, {210, 238, 22, kOpponent}, {150, 262, 33, kOpponent}}},
      {4, 0,
       {{150, 238, 11, kOwn}, {210, 238, 22, kOpponent}, {150, 262, 33, kTeammate}, {210, 262, 44, kOpponent}}},
      {4, 1,
       {{150, 238, 11, kOpponent}, {210, 238, 22, kOwn}, {150, 262, 33, kOpponent}, {210, 262, 44, kTeammate}}},
  };
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  WriteU32(StackArgumentSlot(sp, 9) + 4, kOwn);
  WriteU32(StackArgumentSlot(sp, 10) + 4, kTeammate);
  WriteU32(StackArgumentSlot(sp, 11) + 4, kOpponent);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.players << " players, viewer " << k.viewer);
    Players(k.players);
    cells_->calls.clear();
    EXPECT_FALSE(Call(slots::PauseMenuPanelDraw, {kCell, 100, 200, k.viewer, 11, 22, 33, 44}).stopped);
    ASSERT_EQ(cells_->count(), k.cells.size());
    for (size_t i = 0; i < k.cells.size(); ++i) {
      const auto& r = cells_->calls[i].r;
      EXPECT_EQ((std::vector<uint64_t>{r[0], r[1], r[2], r[3], r[4]}),
                (std::vector<uint64_t>{k.cells[i].x, k.cells[i].y, k.cells[i].value, k.cells[i].style, 0xFFFFFFFFu}))
          << "cell " << i;
    }
  }
}

class RankedTableTest : public PauseMenuDrawTest {
 protected:
  bool DoubleThePanel() const override { return false; }
  void SetUp() override {
    PauseMenuDrawTest::SetUp();
    DoubleReturning(slots::NetMultiplayerFlagGet, 1);
    DoubleReturning(slots::ReadFrontEndWord424, 1);
    Double(slots::TextCreateSized, [this](PPCContext& c, uint8_t* b) {
      Store32(b, c.r6.u32, 30);
      tags_seen_.push_back(Load8(b, kBlock + 6704));
    });
    Double(slots::TextSetScale);
    Double(slots::ObjectRelease);
    names_ = &Double(slots::DrawMenuTextStyled, [this](PPCContext& c, uint8_t* b) {
      std::u16string s;
      for (uint32_t a = c.r5.u32; Load16(b, a) != 0; a += 2) s.push_back(static_cast<char16_t>(Load16(b, a)));
      drawn_.push_back(s);
      tags_seen_.push_back(Load8(b, kBlock + 6704));
    });
    cells_ = &Double(kCell, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    InstallFunctionTable();
    WriteU32(kFont, kBlock);  // the font record's draw state
    WriteU32(0x830884C8, kFont);
    WriteU8(kBlock + 6704, 1);
  }
  // A name as a peer sends it: no terminator within the record's copy.
  void Name(uint32_t i, const std::u16string& s) {
    for (size_t u = 0; u < s.size(); ++u) WriteU16(RecordAddress(i) + 8532 + 2 * u, s[u]);
  }
  void Table(uint32_t a, uint32_t b, uint32_t c) {
    EXPECT_FALSE(Call(slots::PauseMenuPanelDraw, {kCell, 0, 0, 0, a, b, c, 0}).stopped);
    EXPECT_EQ(cells_->count(), 3u);
  }
  static constexpr uint32_t kFont = 0x42300000, kBlock = 0x42400000;
  std::vector<std::u16string> drawn_;
  std::vector<uint8_t> tags_seen_;
  CallRecorder* names_ = nullptr;
  CallRecorder* cells_ = nullptr;
};

TEST_F(RankedTableTest, EqualValuesKeepIndexOrderAndNamesAreCutAt16Units) {
  Players(3);
  Name(0, u"ann");
  Name(1, u"a-name-that-is-far-too-long-for-the-menu");
  Name(2, u"cid");
  Table(5, 9, 5);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0], u"a-name-that-is-f");
  EXPECT_EQ(drawn_[1], u"ann");
  EXPECT_EQ(drawn_[2], u"cid");
  for (uint8_t t : tags_seen_) EXPECT_EQ(t, 0) << "names run no inline tags";
  EXPECT_EQ(ReadU8(kBlock + 6704), 1) << "the switch comes back";
}

// A name whose measuring object could not be made leaves its width as the
// table cleared it: zero, so it ends on the value column like the others.
TEST_F(RankedTableTest, ANameThatCouldNotBeMeasuredCountsAsZeroWide) {
  Players(3);
  Name(0, u"ann");
  Name(1, u"bob");
  Name(2, u"amy");
  Double(slots::TextCreateSized, [](PPCContext& c, uint8_t* b) {
    if (Load16(b, c.r5.u32) == 'a') Store32(b, c.r6.u32, 30);
  });
  Table(9, 5, 1);
  ASSERT_EQ(drawn_, (std::vector<std::u16string>{u"ann", u"bob", u"amy"}));
  EXPECT_EQ(static_cast<int32_t>(names_->calls[1].r[0] - names_->calls[0].r[0]), 30);
  EXPECT_EQ(names_->calls[2].r[0], names_->calls[0].r[0]);
}

}  // namespace
