// Leaderboard pages through the session service's enumerations: a page from
// a rank, a page around a user, one enumeration per 14 specifications that
// the task closes, and the starts that cannot ask for anything.
#include "consolelib/session_service.h"
#include "matchmaking/stats_tasks.h"
#include "session_test_support.h"

namespace tb::test::stats_pages_test {
namespace {

constexpr uint32_t kTask = 0x50700000, kOut = 0x50720000;
constexpr uint32_t kBoard = 5, kTimeColumn = 7, kTimeProperty = 0x20000007;

class StatsPagesTest : public SessionBench {
 protected:
  void SetUp() override {
    SessionBench::SetUp();
    Host();
    Frame();
    ASSERT_EQ(Record().state, kSessionHosting);
    // Six users on board 5, user k with time 1000 x (k + 1): user 0 best.
    const auto session = sessions::SessionOfHandle(Record().handle);
    ASSERT_TRUE(session.has_value());
    for (uint64_t k = 0; k < 6; ++k) {
      sessions::StatView v{kBoard, {{kTimeProperty, 2, static_cast<uint64_t>(-static_cast<int64_t>(1000 * (k + 1)))}}};
      ASSERT_EQ(sessions::CurrentDirectory().WriteStats(*session, User(k), {v}), sessions::Answer::kOk);
    }
  }
  static uint64_t User(uint64_t k) { return 0x0009000000000B00ull + k; }
  StatsTaskRecord& Task() { return View<StatsTaskRecord>(base(), kTask); }
  void Step() {
    sessions::Pump(base());
    Call(slots::StatsTaskPoll, {kTask});
  }
  // Rank and user of each row of the board's view.
  std::vector<std::pair<uint32_t, uint64_t>> Rows() {
    std::vector<std::pair<uint32_t, uint64_t>> rows;
    for (uint32_t r = 0; Call(slots::StatsRowRankGet, {kTask, kBoard, r, kOut}).u32() == 1; ++r) {
      const uint32_t rank = ReadU32(kOut);
      Call(slots::StatsRowPlayerIdGet, {kTask, kBoard, r, kOut});
      rows.emplace_back(rank, rex::Load64(base(), kOut));
    }
    return rows;
  }
  void Build(rex::GuestFunctionSlot& construct, uint32_t rows, uint32_t views) {
    ASSERT_FALSE(Call(construct, {kTask, 0x4D0A, kAllocate, kFree}).stopped);
    Task().id_count = rows;
    ASSERT_EQ(Call(slots::StatsRequestReserve, {kTask, views}).u32(), 1u);
    Call(slots::StatsSpecColumnAdd, {kTask, kBoard, kTimeColumn});
    for (uint32_t v = 1; v < views; ++v) Call(slots::StatsSpecViewAdd, {kTask, 100 + v});
  }
};

TEST_F(StatsPagesTest, APageFromARankListsTheBoardInRatingOrder) {
  Build(slots::StatsEnumByRankConstruct, 3, 1);
  WriteU32(kTask + kStatsPivot, 2);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 3});
  EXPECT_EQ(Task().state, kStatsTaskPending);
  Step();
  ASSERT_EQ(Task().state, kStatsTaskDone);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 1u);
  EXPECT_EQ(Rows(), (std::vector<std::pair<uint32_t, uint64_t>>{{2, User(1)}, {3, User(2)}, {4, User(3)}}));
  // The row's rating and its column: the time as written, negated.
  ASSERT_EQ(Call(slots::StatsRowValueGet, {kTask, kBoard, 0, kOut}).u32(), 1u);
  EXPECT_EQ(static_cast<int64_t>(rex::Load64(base(), kOut)), -2000);
  ASSERT_EQ(Call(slots::StatsValueInt64Get, {kTask, kBoard, 2, kTimeColumn, kOut}).u32(), 1u);
  EXPECT_EQ(static_cast<int64_t>(rex::Load64(base(), kOut)), -4000);
  // The view knows the whole board.
  EXPECT_EQ(ReadU32(Call(slots::StatsViewFind, {kTask, kBoard}).u32() + 4), 6u);
  // A page past the last rank is empty, not failed.
  Call(slots::StatsEnumByRankDelete, {kTask, 0});
  Build(slots::StatsEnumByRankConstruct, 3, 1);
  WriteU32(kTask + kStatsPivot, 7);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 3});
  Step();
  EXPECT_EQ(Task().state, kStatsTaskDone);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(StatsPagesTest, APageAroundAUserCentresOnItAndStaysOnTheBoard) {
  struct Case {
    uint64_t pivot;
    uint32_t rows;
    std::vector<uint32_t> ranks;
  };
  const Case cases[] = {
      {User(3), 3, {3, 4, 5}},      // centred
      {User(0), 3, {1, 2, 3}},      // at the top
      {User(5), 3, {4, 5, 6}},      // at the bottom: a full page still
      {User(2), 10, {1, 2, 3, 4, 5, 6}},
      {kUser1, 3, {}},              // no place on the board
  };
  for (const Case& c : cases) {
    Build(slots::StatsEnumByUserConstruct, c.rows, 1);
    rex::Store64(base(), kTask + kStatsPivot, c.pivot);
    Call(slots::StatsEnumByUserStart, {kTask, kCallback, 1});
    Step();
    ASSERT_EQ(Task().state, kStatsTaskDone);
    std::vector<uint32_t> ranks;
    for (const auto& [rank, user] : Rows()) {
      ranks.push_back(rank);
      EXPECT_EQ(user, User(rank - 1));
    }
    EXPECT_EQ(ranks, c.ranks) << std::hex << c.pivot;
    Call(slots::StatsEnumByUserDelete, {kTask, 0});
  }
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
}

TEST_F(StatsPagesTest, EachFourteenSpecificationsHaveAnEnumerationThatTheTaskCloses) {
  Build(slots::StatsEnumByRankConstruct, 5, 15);
  WriteU32(kTask + kStatsPivot, 1);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 2});
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 2u);
  EXPECT_EQ(sessions::Requests(sessions::kStatsEnumerateStep), 1u);
  Step();
  EXPECT_EQ(sessions::Requests(sessions::kStatsEnumerateStep), 2u);
  EXPECT_TRUE(Callbacks().empty());
  Step();
  ASSERT_EQ(Task().state, kStatsTaskDone);
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_NE(Call(slots::StatsViewFind, {kTask, 114}).u32(), 0u);  // the second request's view
  Call(slots::StatsEnumByRankDelete, {kTask, 0});
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
}

// A task is built over pool memory holding older bytes: the constructors'
// resets find no handles to close and free nothing.
TEST_F(StatsPagesTest, ConstructingOverOlderBytesFreesNothing) {
  rex::GuestFunctionSlot* constructs[] = {&slots::StatsEnumByUserConstruct, &slots::StatsEnumByRankConstruct,
                                          &slots::StatsReadByUsersConstruct};
  for (rex::GuestFunctionSlot* construct : constructs) {
    std::memset(rex::GuestToHost(base(), kTask), 0xEE, sizeof(StatsTaskRecord));
    Freed().clear();
    ASSERT_FALSE(Call(*construct, {kTask, 0x4D0A, kAllocate, kFree}).stopped);
    EXPECT_TRUE(Freed().empty()) << construct->name();
    EXPECT_EQ(Task().handles, 0u) << construct->name();
  }
}

TEST_F(StatsPagesTest, StartsThatCannotAskEndAtOnceUnsuccessful) {
  // No specification: nothing asked.
  ASSERT_FALSE(Call(slots::StatsEnumByUserConstruct, {kTask, 0x4D0A, kAllocate, kFree}).stopped);
  Task().id_count = 3;
  Call(slots::StatsEnumByUserStart, {kTask, kCallback, 5});
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
  Call(slots::StatsEnumByUserDelete, {kTask, 0});
  // A page of no rows is refused by the service: its answer is kept.
  Callbacks().clear();
  Build(slots::StatsEnumByRankConstruct, 0, 1);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 5});
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  EXPECT_EQ(Task().error, sessions::kBadParameter);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  // A step the service does not start fails the read and frees its buffers.
  Callbacks().clear();
  Call(slots::StatsEnumByRankDelete, {kTask, 0});
  Build(slots::StatsEnumByRankConstruct, 2, 1);
  sessions::FailNextStart(sessions::kStatsEnumerateStep);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 5});
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  EXPECT_EQ(Task().error, sessions::kNotStarted);
  EXPECT_EQ(Task().buffers, 0u);
  ASSERT_EQ(Callbacks().size(), 1u);
  Call(slots::StatsEnumByRankDelete, {kTask, 0});
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
}

// A start whose handle array cannot be had ends at once as failed with the
// no-memory answer and opens no enumeration.
TEST_F(StatsPagesTest, AStartWithoutItsHandleArrayFailsWithNoMemory) {
  Build(slots::StatsEnumByRankConstruct, 2, 1);
  FailAllocation(1);
  Call(slots::StatsEnumByRankStart, {kTask, kCallback, 5});
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  EXPECT_EQ(Task().error, kStatsNoMemory);
  EXPECT_EQ(Task().handles, 0u);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].context, 5u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  EXPECT_EQ(sessions::OpenStatsEnumerators(), 0u);
}

}  // namespace
}  // namespace tb::test::stats_pages_test
