// The statistics boards: the kind screen, the reads of the three views, the
// completion that fills the rows, paging and the gamer card of a row.
#include "consolelib/user_services.h"
#include "front_end_setup/later_screens.h"
#include "player_support/player_support.h"
#include "render_draw/render_draw.h"
#include "stage_objects/stage_objects.h"
#include "support/later_screens_bench.h"
#include "image_constants.h"

namespace {

using namespace tb;

class StatsScreensTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    WriteU32(draw::kCurrentScreen, 44);
    WriteF32(kShotAspectScale, 300.0f);  // the header column's edge
    const uint32_t tops[10] = {kLanRowBottom, kConst6204, kConst6200, kConst3BF0, kConst61FC,
                               kConst620C,    kConst61F8, kConst19C4, kConst61F4, kConst6210};
    for (uint32_t r = 0; r < 10; ++r) WriteF32(tops[r], 100.0f + 10.0f * static_cast<float>(r));
    WriteF32(kEllipseHalfX, 10.0f);
    WriteF32(kEllipseCentreX, 30.0f);
    Record(slots::__imp__XamShowGamerCardUIForXUID);
    InstallAll();
    Call(slots::GamerCardScreenEnter);
  }
  void Frame(float x = 100, float y = 50, uint32_t buttons = 0) {
    Cursor(x, y);
    Pad(0).pressed = buttons;
    Call(slots::GamerCardScreenUpdate);
    Pad(0).pressed = 0;
  }
  // A completed read of the outstanding task.
  void Complete(bool ok) {
    Call(slots::GamerCardReadDone, {kStatsResult, ReadU32(kGamerCardRequest), ok ? 1u : 0u});
  }
  uint64_t Id(uint32_t rows, uint32_t row) const {
    return (static_cast<uint64_t>(ReadU32(rows + 40 * row)) << 32) | ReadU32(rows + 40 * row + 4);
  }
};

// However the frame ends, back in the back region, the back button or an
// ordinary frame, the menu model shows its parts 0, 1, 3 and 5 only.
TEST_F(StatsScreensTest, EveryWayThroughTheFrameShowsTheModelsFourParts) {
  struct Case {
    float x, y;
    uint32_t buttons;
    uint32_t back_steps;
  };
  const Case cases[] = {
      {310, 300, 0, 0}, {310, 300, kSelectButtons, 1}, {100, 50, kBackButton, 1}, {100, 50, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
    SetNodeStates(7);
    WriteU32(kBackSteps, 0);
    Frame(c.x, c.y, c.buttons);
    for (uint32_t e = 0; e < 8; ++e) EXPECT_EQ(NodeState(e), e == 0 || e == 1 || e == 3 || e == 5 ? 1u : 0u) << e;
    EXPECT_EQ(ReadU32(kBackSteps), c.back_steps);
  }
}

TEST_F(StatsScreensTest, BusyTaskSlotsRetryOnTheNextFrame) {
  task_slot_ = -1;
  Frame();
  Frame();
  EXPECT_EQ(NetCount("GamerCardTaskB"), 2u);  // view 1 on entry: the top ten
  EXPECT_EQ(NetCalls("GamerCardTaskB")[0].u(4), 1u);
  EXPECT_EQ(NetCalls("GamerCardTaskB")[0].u(7), slots::GamerCardReadDone.guest_address());
  task_slot_ = 3;
  Frame();
  Frame();
  EXPECT_EQ(NetCount("GamerCardTaskB"), 3u);
  EXPECT_EQ(ReadU32(kGamerCardRequest), 3u);
}

TEST_F(StatsScreensTest, AFailedReadStillMarksReady) {
  Frame();
  Complete(false);
  EXPECT_EQ(ReadU8(kGamerCardResultsReady), 1u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kGamerCardRequest)), -1);
  EXPECT_EQ(Id(kGamerCardRowsA, 0), 0u);
  Frame();
  EXPECT_EQ(NetCount("GamerCardTaskB"), 1u);  // no new read until a reset
  Frame(350, 20, kSelectButtons);             // header entry -1: the next view
  EXPECT_EQ(ReadU32(kGamerCardView), 2u);
  EXPECT_EQ(ReadU8(kGamerCardResultsReady), 0u);
  Frame();
  EXPECT_EQ(NetCount("GamerCardTaskC"), 1u);  // read on the next frame
  EXPECT_EQ(NetCalls("GamerCardTaskC")[0].r[2], user_id_);
}

TEST_F(StatsScreensTest, CompletionFillsUpToAHundredAndOneRows) {
  for (auto [rows, counted] : {std::pair{0u, 0u}, std::pair{10u, 10u}, std::pair{101u, 101u}, std::pair{150u, 101u}}) {
    Call(slots::GamerCardNextView);  // 1 -> 2 -> 0 ...
    WriteU32(kGamerCardView, 0);
    Frame();
    StatsRows(rows);
    Complete(true);
    EXPECT_EQ(Call(slots::GamerCardRowCount).u32(), counted) << rows;
    if (rows > 0) {
      EXPECT_EQ(Id(kGamerCardRowsA, 0), 0x100u);
    }
    if (rows > 100) {
      EXPECT_EQ(Id(kGamerCardRowsA, 100), 0x100u + 100);
    }
    EXPECT_EQ(ReadU32(kGamerCardRowsB + 8), 0u);  // kind 0 fills its own board only
  }
}

// The completion reads the real result record: the first specification's
// view, and from each of its rows the user id, name, rank and, per kind,
// column 61 or the rating.
TEST_F(StatsScreensTest, CompletionCopiesEachRowsColumnsFromTheResult) {
  struct Case {
    uint32_t kind, rows_at;
    uint64_t third;  // +24 of row 2
  };
  for (const Case& c : {Case{0, kGamerCardRowsA, 0xE2}, Case{1, kGamerCardRowsB, 0xB2}}) {
    WriteU32(kGamerCardKind, c.kind);
    WriteU32(kGamerCardView, 0);
    WriteU32(kGamerCardRequest, static_cast<uint32_t>(-1));
    WriteU8(kGamerCardResultsReady, 0);
    Frame();
    ASSERT_EQ(ReadU32(kGamerCardRequest), 3u) << c.kind;
    StatsRows(3);
    Complete(true);
    EXPECT_EQ(Id(c.rows_at, 2), 0x102u) << c.kind;
    EXPECT_EQ(ReadString(c.rows_at + 40 * 2 + 8), "row2") << c.kind;
    EXPECT_EQ(rex::Load64(base(), c.rows_at + 40 * 2 + 24), c.third) << c.kind;
    EXPECT_EQ(ReadU32(c.rows_at + 40 * 2 + 32), 0xC2u) << c.kind;
    EXPECT_EQ(Id(c.rows_at, 3), 0u) << c.kind;  // past the view's rows
  }
  // A first specification whose view the reply does not hold: no rows.
  WriteU32(kGamerCardKind, 0);
  WriteU32(kGamerCardRequest, static_cast<uint32_t>(-1));
  WriteU8(kGamerCardResultsReady, 0);
  Frame();
  StatsRows(3, kStatsBoardView + 1);
  Complete(true);
  EXPECT_EQ(Id(kGamerCardRowsA, 0), 0u);
  EXPECT_EQ(Call(slots::GamerCardRowCount).u32(), 0u);
}

TEST_F(StatsScreensTest, LateOrForeignCompletionsAreIgnored) {
  Frame();
  const uint32_t task = ReadU32(kGamerCardRequest);
  StatsRows(5);
  Call(slots::GamerCardReadDone, {kStatsResult, task + 1, 1});
  EXPECT_EQ(ReadU8(kGamerCardResultsReady), 0u);
  WriteU32(draw::kCurrentScreen, 45);
  Call(slots::GamerCardReadDone, {kStatsResult, task, 1});
  EXPECT_EQ(ReadU8(kGamerCardResultsReady), 0u);
  EXPECT_EQ(ReadU32(kGamerCardRequest), task);
}

TEST_F(StatsScreensTest, FriendsReadListsTheUserThenFriendsUpToTheBuffer) {
  WriteU32(kGamerCardView, 0);
  friends_ = 3;
  Frame();
  ASSERT_EQ(NetCount("GamerCardTaskA"), 1u);
  EXPECT_EQ(NetCalls("GamerCardTaskA")[0].u(6), 4u);
  EXPECT_EQ(id_list_, (std::vector<uint64_t>{user_id_, 0x7000, 0x7001, 0x7002}));

  Call(slots::GamerCardNextView);
  Call(slots::GamerCardNextView);
  Call(slots::GamerCardNextView);  // back to view 0, reset
  friends_ = 5000;
  Frame();
  ASSERT_EQ(NetCount("GamerCardTaskA"), 2u);
  EXPECT_EQ(NetCalls("GamerCardTaskA")[1].u(6), 101u);
  ASSERT_EQ(id_list_.size(), 101u);
  EXPECT_EQ(id_list_.back(), 0x7000u + 99);
  online_slot_ = 0;
  Call(slots::GamerCardNextView);
  Call(slots::GamerCardNextView);
  Call(slots::GamerCardNextView);
  Frame();
  EXPECT_EQ(NetCount("GamerCardTaskA"), 2u);  // no user signed in: nothing asked
}

TEST_F(StatsScreensTest, TheGamerCardOpenedIsTheShownRows) {
  WriteU32(kGamerCardView, 0);
  Frame();
  StatsRows(30);
  Complete(true);
  Call(slots::GamerCardPageDown);
  EXPECT_EQ(ReadU32(kGamerCardFirstRow), 10u);
  Frame(100, 135, kSelectButtons);  // past row 3's top
  EXPECT_EQ(ReadU32(kGamerCardHot), 3u);
  const auto shown = Calls("__imp__XamShowGamerCardUIForXUID");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].r[1], 0x100u + 13);

  // The last page's rows past the board open nothing.
  WriteU32(kGamerCardFirstRow, 100);
  ClearCalls();
  Frame(100, 135, kSelectButtons);
  EXPECT_EQ(Count("__imp__XamShowGamerCardUIForXUID"), 0u);
  // At or above the first row's top: row 0.
  Frame(100, 100);
  EXPECT_EQ(ReadU32(kGamerCardHot), 0u);
}

TEST_F(StatsScreensTest, EachViewReadsItsBoard) {
  // (view, kind, task, board)
  for (auto [view, kind, task, board] : {std::tuple{1u, 0u, "GamerCardTaskB", 1u}, std::tuple{1u, 1u, "GamerCardTaskB", 2u},
                                         std::tuple{0u, 0u, "GamerCardTaskA", 0u}, std::tuple{0u, 1u, "GamerCardTaskA", 3u},
                                         std::tuple{2u, 0u, "GamerCardTaskC", 4u}, std::tuple{2u, 1u, "GamerCardTaskC", 5u}}) {
    WriteU32(kGamerCardView, view);
    WriteU32(kGamerCardKind, kind);
    WriteU32(kGamerCardRequest, static_cast<uint32_t>(-1));
    const size_t before = NetCount(task), queries = NetCount("GamerCardQueryA");
    Frame();
    ASSERT_EQ(NetCount(task), before + 1) << view << "," << kind;
    EXPECT_EQ(NetCalls(task).back().u(4), board) << view << "," << kind;
    EXPECT_EQ(NetCount("GamerCardQueryA"), queries + kind);
  }
}

// The kind screen: select on the back prompt or the back button off it goes
// back to screen 7 (the back button on the prompt does nothing); select
// elsewhere picks the kind by the pointer's row and opens the board.
TEST_F(StatsScreensTest, TheKindScreenGoesBackOrOpensTheBoard) {
  WriteU32(kGamerCardMenuTop, 0);
  struct Case {
    float x, y;
    uint32_t buttons, back_steps;
    int32_t requested;
    uint32_t kind;
  };
  for (const Case& c : {Case{350, 300, kSelectButtons, 1, -1, 9}, Case{350, 300, kBackButton, 0, -1, 9},
                        Case{100, 50, kBackButton, 1, -1, 9}, Case{100, 50, kSelectButtons, 0, 44, 0},
                        Case{100, 200, kSelectButtons, 0, 44, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
    WriteU32(kBackSteps, 0);
    WriteU32(kBackFallbackScreen, static_cast<uint32_t>(-1));
    WriteU32(kRequestedScreen, static_cast<uint32_t>(-1));
    WriteU32(kGamerCardKind, 9);
    Cursor(c.x, c.y);
    Pad(0).pressed = c.buttons;
    Call(slots::FrontEndScreen45Update);
    Pad(0).pressed = 0;
    EXPECT_EQ(ReadU32(kBackSteps), c.back_steps);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kBackFallbackScreen)), c.back_steps != 0 ? 7 : -1);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kRequestedScreen)), c.requested);
    EXPECT_EQ(ReadU32(kGamerCardKind), c.kind);
  }
}

TEST_F(StatsScreensTest, HeaderEntriesAndPaging) {
  WriteU32(kGamerCardKind, 0);
  Call(slots::GamerCardNextBoard);
  Call(slots::GamerCardNextVariant);
  EXPECT_EQ(ReadU32(kGamerCardBoard), 0u);  // kind 0 has one board
  EXPECT_EQ(ReadU32(kGamerCardVariant), 0u);
  WriteU32(kGamerCardKind, 1);
  WriteU32(kGamerCardBoard, 19);
  Call(slots::GamerCardNextBoard);
  EXPECT_EQ(ReadU32(kGamerCardBoard), 0u);
  WriteU32(kGamerCardView, 1);
  WriteU8(kGamerCardResultsReady, 1);
  WriteU32(kGamerCardFirstRow, 20);
  Call(slots::GamerCardPageUp);
  EXPECT_EQ(ReadU32(kGamerCardFirstRow), 20u);  // paging only in view 0
  WriteU32(kGamerCardView, 0);
  for (auto [first, after] : {std::pair{20u, 10u}, std::pair{9u, 0u}, std::pair{0u, 0u}}) {
    WriteU32(kGamerCardFirstRow, first);
    Call(slots::GamerCardPageUp);
    EXPECT_EQ(ReadU32(kGamerCardFirstRow), after) << first;
  }
  // The kind screen: exactly top + 115 is kind 0.
  WriteU32(kGamerCardMenuTop, 0);
  for (auto [y, kind] : {std::pair{115.0f, 0u}, std::pair{115.5f, 1u}}) {
    Cursor(100, y);
    Call(slots::FrontEndScreen45Update);
    EXPECT_EQ(ReadU32(kGamerCardKind), kind) << y;
  }
}

// The board's variant and board step only for kind 1, each wrapping, and
// each step drops the shown results: the first row, the ready byte, the
// request and both kinds' rows (their 4001 bytes and no more).
TEST_F(StatsScreensTest, VariantAndBoardStepsWrapAndDropTheResults) {
  struct Case {
    rex::GuestFunctionSlot* step;
    uint32_t word, before, after;
  };
  const Case cases[] = {{&slots::GamerCardNextVariant, kGamerCardVariant, 0, 1},
                        {&slots::GamerCardNextVariant, kGamerCardVariant, 1, 2},
                        {&slots::GamerCardNextVariant, kGamerCardVariant, 2, 0},
                        {&slots::GamerCardNextVariant, kGamerCardVariant, 7, 0},
                        {&slots::GamerCardNextBoard, kGamerCardBoard, 18, 19},
                        {&slots::GamerCardNextBoard, kGamerCardBoard, 19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step->name() << " from " << c.before);
    WriteU32(kGamerCardKind, 1);
    WriteU32(c.word, c.before);
    WriteU32(kGamerCardFirstRow, 20);
    WriteU8(kGamerCardResultsReady, 1);
    WriteU32(kGamerCardRequest, 3);
    for (uint32_t rows : {kGamerCardRowsA, kGamerCardRowsB}) {
      WriteU8(rows, 0xCD);
      WriteU8(rows + 4000, 0xCD);
      WriteU8(rows + 4001, 0xCD);
    }
    Call(*c.step);
    EXPECT_EQ(ReadU32(c.word), c.after);
    EXPECT_EQ(ReadU32(kGamerCardFirstRow), 0u);
    EXPECT_EQ(ReadU8(kGamerCardResultsReady), 0u);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kGamerCardRequest)), -1);
    for (uint32_t rows : {kGamerCardRowsA, kGamerCardRowsB}) {
      EXPECT_EQ(ReadU8(rows), 0u);
      EXPECT_EQ(ReadU8(rows + 4000), 0u);
      EXPECT_EQ(ReadU8(rows + 4001), 0xCDu);
    }
  }
  // Kind 0 keeps its variant and its results.
  WriteU32(kGamerCardKind, 0);
  WriteU32(kGamerCardVariant, 1);
  WriteU32(kGamerCardFirstRow, 20);
  Call(slots::GamerCardNextVariant);
  EXPECT_EQ(ReadU32(kGamerCardVariant), 1u);
  EXPECT_EQ(ReadU32(kGamerCardFirstRow), 20u);
}

// The kind screen makes the menu model of asset 278 when there is none,
// loading the asset before the model is built from its header, and keeps
// one that is there.
TEST_F(StatsScreensTest, TheKindScreenMakesTheMenuModelOnce) {
  Record(slots::AssetLoadOnce);
  Record(slots::AllocAnimatedModel, [](PPCContext& c, uint8_t*) { c.r3.u64 = kModel; });
  WriteU32(kFrontEndModel, 0);
  ClearCalls();
  Call(slots::FrontEndScreen45Enter);
  EXPECT_EQ(ReadU32(kFrontEndModel), kModel);
  std::vector<std::string> made;
  for (const std::string& name : Names())
    if (name == "AssetLoadOnce" || name == "AllocAnimatedModel") made.push_back(name);
  EXPECT_EQ(made, (std::vector<std::string>{"AssetLoadOnce", "AllocAnimatedModel"}));
  ASSERT_EQ(Count("AssetLoadOnce"), 1u);
  EXPECT_EQ(Calls("AssetLoadOnce")[0].u(3), kMenuModelAsset);
  EXPECT_EQ(Calls("AllocAnimatedModel")[0].u(3), kModelHeader);
  ASSERT_EQ(Count("StoreFloatAt20"), 1u);
  EXPECT_EQ(Calls("StoreFloatAt20")[0].u(3), kModel);
  EXPECT_EQ(Calls("StoreFloatAt20")[0].f[0], 1.0);
  WriteU32(kFrontEndModel, 0x42111111);
  ClearCalls();
  Call(slots::FrontEndScreen45Enter);
  EXPECT_EQ(ReadU32(kFrontEndModel), 0x42111111u);
  EXPECT_EQ(Count("StoreFloatAt20"), 0u);
  EXPECT_EQ(Count("AssetLoadOnce"), 0u);
  EXPECT_EQ(Count("AllocAnimatedModel"), 0u);
}

}  // namespace
