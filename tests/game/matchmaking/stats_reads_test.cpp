// Statistics reads of a user list through the session service: fourteen
// specifications a request, the requests sent one after another, written
// statistics read back by view, row and column, and a failed request.
#include "consolelib/session_service.h"
#include "game_pools/pools.h"
#include "matchmaking/request_records.h"
#include "matchmaking/stats_tasks.h"
#include "session_test_support.h"

namespace tb::test {
namespace {

constexpr uint32_t kTask = 0x50700000, kWrite = 0x50710000, kHandleWord = 0x50710100, kOut = 0x50720000;

class StatsReadsTest : public SessionBench {
 protected:
  void SetUp() override {
    SessionBench::SetUp();
    Double(slots::__imp__XMsgStartIORequest, [this](PPCContext& c, uint8_t* b) {
      if (c.r4.u32 == kMsgStatsRead) counts_.push_back(Load32(b, c.r6.u32 + 12));
      c.r3.u64 = sessions::StartIo(c, b, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32);
    });
    ASSERT_FALSE(Call(slots::StatsReadByUsersConstruct, {kTask, 0x4D0A, kAllocate, kFree}).stopped);
  }
  StatsTaskRecord& Task() { return View<StatsTaskRecord>(base(), kTask); }
  void AddUser(uint64_t id) { Call(slots::StatsReadSetupD, {kTask, id}); }
  void Step() {
    sessions::Pump(base());
    Call(slots::StatsTaskPoll, {kTask});
  }
  std::vector<uint32_t> counts_;
};

TEST_F(StatsReadsTest, ThirtySpecificationsGoOutAsRequestsOfFourteenFourteenAndTwo) {
  ASSERT_EQ(Call(slots::StatsRequestReserve, {kTask, 30}).u32(), 1u);
  for (uint32_t v = 0; v < 30; ++v) ASSERT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 100 + v, 7}).u32(), 1u);
  EXPECT_EQ(Call(slots::StatsSpecViewAdd, {kTask, 500}).u32(), 0u);  // past the reserved 30
  EXPECT_EQ(Call(slots::StatsSpecViewAdd, {kTask, 100}).u32(), 1u);  // one it holds
  // Each specification's view id, none past the count.
  for (auto [i, view] : {std::pair{0u, 100u}, std::pair{29u, 129u}, std::pair{30u, 0u}, std::pair{0xFFFFFFFFu, 0u}})
    EXPECT_EQ(Call(slots::StatsSpecViewIdGet, {kTask, i}).u32(), view) << i;
  AddUser(kUser0);
  Call(slots::StatsReadByIdsStart, {kTask, kCallback, 9});
  EXPECT_EQ(Task().state, kStatsTaskPending);
  for (int i = 0; i < 2; ++i) {
    Call(slots::StatsTaskPoll, {kTask});  // still out: nothing moves
    EXPECT_TRUE(Callbacks().empty());
    Step();
  }
  EXPECT_TRUE(Callbacks().empty());
  Step();
  EXPECT_EQ(counts_, (std::vector<uint32_t>{14, 14, 2}));
  EXPECT_EQ(Task().state, kStatsTaskDone);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].context, 9u);
  EXPECT_EQ(Callbacks()[0].success, 1u);
  // The view of the last request is found in the third buffer.
  EXPECT_NE(Call(slots::StatsViewFind, {kTask, 129}).u32(), 0u);
  EXPECT_EQ(Call(slots::StatsViewFind, {kTask, 130}).u32(), 0u);
}

// A column is refused, and nothing stored, when its view would need a
// specification the request has no room for or its specification is full.
TEST_F(StatsReadsTest, AColumnIsRefusedWithoutRoomForItsViewOrPastSixtyFourColumns) {
  EXPECT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 10, 1}).u32(), 0u) << "nothing reserved";
  EXPECT_EQ(Task().spec_count, 0u);
  ASSERT_EQ(Call(slots::StatsRequestReserve, {kTask, 2}).u32(), 1u);
  EXPECT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 10, 1}).u32(), 1u);
  EXPECT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 11, 1}).u32(), 1u);
  EXPECT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 12, 1}).u32(), 0u) << "a third view past the two reserved";
  EXPECT_EQ(Task().spec_count, 2u);
  EXPECT_EQ(Call(slots::StatsSpecViewIdGet, {kTask, 2}).u32(), 0u);
  // A view already held still takes columns, up to 64.
  for (uint32_t c = 2; c <= 64; ++c) ASSERT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 10, c}).u32(), 1u) << c;
  EXPECT_EQ(Call(slots::StatsSpecColumnAdd, {kTask, 10, 65}).u32(), 0u);
  const auto& spec = View<StatsSpec>(base(), Task().specs);
  EXPECT_EQ(spec.column_count, 64u);
  EXPECT_EQ(spec.columns[63], 64u);
  EXPECT_EQ(View<StatsSpec>(base(), Task().specs + kStatsSpecBytes).column_count, 1u);
}

TEST_F(StatsReadsTest, WrittenStatisticsReadBackByViewRowAndColumn) {
  Host();
  Frame();
  ASSERT_EQ(Record().state, kSessionHosting);
  WriteU32(kHandleWord, Record().handle);
  Call(slots::SessionTaskSetup, {kWrite, kHandleWord, kAllocate, kFree});
  Call(slots::StatsWriteViewsBegin, {kWrite, 2, kUser0});
  Call(slots::StatsWriteViewSet, {kWrite, 0xFFFF0000, 2});
  Call(slots::StatsWriteViewSet, {kWrite, 5, 1});
  Call(slots::StatsWriteValueSetInt32, {kWrite, 0xFFFF0000, 0x1000800A, 3});
  Call(slots::StatsWriteValueSetInt32, {kWrite, 0xFFFF0000, 0x1000800B, 1});
  Call(slots::StatsWriteValueSetInt64, {kWrite, 5, 0x20000007, static_cast<uint64_t>(-73500)});
  Call(slots::SessionWriteStatsTask, {kWrite, 0, 0});
  sessions::Pump(base());

  Call(slots::StatsRequestReserve, {kTask, 2});
  Call(slots::StatsSpecColumnAdd, {kTask, 0xFFFF0000, 0x800A});
  Call(slots::StatsSpecColumnAdd, {kTask, 0xFFFF0000, 0x800B});
  Call(slots::StatsSpecColumnAdd, {kTask, 5, 7});
  AddUser(kUser0);
  AddUser(kUser1);
  Call(slots::StatsReadByIdsStart, {kTask, 0, 0});
  Step();
  ASSERT_EQ(Task().state, kStatsTaskDone);
  ASSERT_EQ(counts_, std::vector<uint32_t>{2});
  const uint32_t rank = Call(slots::StatsColumnValueFind, {kTask, 0xFFFF0000, 0, 0x800A}).u32();
  ASSERT_NE(rank, 0u);
  EXPECT_EQ(ReadU8(rank), 1u);
  EXPECT_EQ(ReadU32(rank + 8), 3u);
  EXPECT_EQ(Call(slots::StatsValueInt64Get, {kTask, 0xFFFF0000, 0, 0x800A, kOut}).u32(), 0u);  // a 32-bit column
  ASSERT_EQ(Call(slots::StatsValueInt64Get, {kTask, 5, 0, 7, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), static_cast<uint64_t>(-73500));
  // The second user wrote nothing: the row is there, its values empty.
  EXPECT_EQ(Call(slots::StatsValueInt64Get, {kTask, 5, 1, 7, kOut}).u32(), 0u);
  ASSERT_EQ(Call(slots::StatsRowPlayerIdGet, {kTask, 5, 1, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), kUser1);
  EXPECT_EQ(Call(slots::StatsRowPlayerIdGet, {kTask, 5, 2, kOut}).u32(), 0u);  // row index = row count
  ASSERT_EQ(Call(slots::StatsRowNameGet, {kTask, 0xFFFF0000, 1, kOut}).u32(), 1u);
  EXPECT_EQ(ReadString(kOut), "Bob");
}

// The reply places its views, rows and columns where it likes: records at
// odd addresses read as the aligned ones do.
TEST_F(StatsReadsTest, RepliesWithRecordsAtOddAddressesAreRead) {
  constexpr uint32_t kBuffers = 0x50730000, kReply = 0x50730100, kViews = 0x50730201, kRows = 0x50730303,
                     kColumns = 0x50730405;
  Task().buffers = kBuffers;
  Task().batches = 1;
  WriteU32(kBuffers, kReply);
  WriteU32(kReply, 1);  // one view
  WriteU32(kReply + 4, kViews);
  WriteU32(kViews, 5);
  WriteU32(kViews + 8, 1);  // one row
  WriteU32(kViews + 12, kRows);
  rex::Store64(base(), kRows, kUser1);
  WriteU32(kRows + 8, 42);  // rank
  WriteU32(kRows + 40, 1);  // one column
  WriteU32(kRows + 44, kColumns);
  Store16(base(), kColumns, 7);
  WriteU8(kColumns + 8, 2);  // a 64-bit value
  rex::Store64(base(), kColumns + 16, 0x0123456789ABCDEFull);
  ASSERT_EQ(Call(slots::StatsRowRankGet, {kTask, 5, 0, kOut}).u32(), 1u);
  EXPECT_EQ(ReadU32(kOut), 42u);
  ASSERT_EQ(Call(slots::StatsRowPlayerIdGet, {kTask, 5, 0, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), kUser1);
  ASSERT_EQ(Call(slots::StatsValueInt64Get, {kTask, 5, 0, 7, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), 0x0123456789ABCDEFull);
  EXPECT_EQ(Call(slots::StatsRowRankGet, {kTask, 5, 1, kOut}).u32(), 0u);  // row index = row count
}

TEST_F(StatsReadsTest, AFailedRequestStopsTheReadAndCallsBackOnceWithFailure) {
  Call(slots::StatsRequestReserve, {kTask, 20});
  for (uint32_t v = 0; v < 20; ++v) Call(slots::StatsSpecViewAdd, {kTask, v + 1});
  AddUser(kUser0);
  sessions::FailNextCompletion(kMsgStatsRead, 0x8015AAAA);
  Call(slots::StatsReadByIdsStart, {kTask, kCallback, 4});
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  EXPECT_EQ(Task().error, 0x8015AAAAu);
  EXPECT_EQ(counts_.size(), 1u);  // the second request never went
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  // A read of no specification asks nothing and ends unsuccessful at once.
  Callbacks().clear();
  Call(slots::StatsReadByUsersConstruct, {kTask, 0x4D0A, kAllocate, kFree});
  Call(slots::StatsReadByIdsStart, {kTask, kCallback, 6});
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  EXPECT_EQ(counts_.size(), 1u);
  // More than 101 users cannot be listed.
  for (uint32_t i = 0; i < 101; ++i) AddUser(kUser0 + i);
  EXPECT_EQ(Task().id_count, 101u);
  EXPECT_EQ(Call(slots::StatsReadSetupD, {kTask, kUser1}).u32(), 0u);
}

// A reset read is idle again with no users, specifications or buffers; the
// base request's deleting destructor, slot 0 of its class, frees only with
// bit 0.
TEST_F(StatsReadsTest, AResetReadKeepsNothingAndTheBaseRequestDeletesThroughItsClass) {
  Call(slots::StatsRequestReserve, {kTask, 2});
  Call(slots::StatsSpecViewAdd, {kTask, 5});
  AddUser(kUser0);
  AddUser(kUser1);
  Call(slots::StatsReadByIdsStart, {kTask, kCallback, 3});
  Step();
  ASSERT_EQ(Task().state, kStatsTaskDone);
  ASSERT_NE(Task().buffers, 0u);
  Call(slots::StatsReadByUsersReset, {kTask});
  EXPECT_EQ(Task().state, kStatsTaskIdle);
  EXPECT_EQ(Task().id_count, 0u);
  EXPECT_EQ(Task().ids[1], 0u);
  EXPECT_EQ(Task().buffers, 0u);
  EXPECT_EQ(Task().specs, 0u);
  EXPECT_EQ(Task().spec_count, 0u);
  EXPECT_EQ(Task().callback, 0u);
  EXPECT_EQ(Task().class_word, kStatsReadByUsersClass);

  auto& freed = Double(slots::GameFree);
  InstallFunctionTable();
  const uint32_t destructor = ReadU32(kStatsRequestClass + 4 * kStatsSlotDelete);
  ASSERT_NE(destructor, 0u);
  EXPECT_EQ(Call(destructor, {kTask, 0}).u32(), kTask);
  EXPECT_EQ(Task().class_word, kStatsRequestClass);
  EXPECT_EQ(freed.count(), 0u);
  Call(destructor, {kTask, 1});
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], kTask);
}

// A reservation of none, or of more than 32-bit sizes can hold, takes
// nothing; one whose arrays cannot all be had gives back those it got and
// holds nothing to read with.
TEST_F(StatsReadsTest, AReservationWithoutAllItsArraysGivesBackWhatItGotAndHoldsNothing) {
  const uint32_t most = 0xFFFFFFFFu / kStatsSpecBytes;
  for (uint32_t n : {0u, most + 1}) {
    EXPECT_EQ(Call(slots::StatsRequestReserve, {kTask, n}).u32(), 0u) << n;
    EXPECT_EQ(Task().capacity, 0u) << n;
    EXPECT_EQ(Task().specs, 0u) << n;
  }
  // The most a 32-bit size holds is asked for (and here refused).
  FailAllocation(1);
  Freed().clear();
  EXPECT_EQ(Call(slots::StatsRequestReserve, {kTask, most}).u32(), 0u);
  EXPECT_EQ(Freed().size(), 2u) << "the two smaller arrays were had and given back";
  EXPECT_EQ(Task().capacity, 0u);
  for (uint32_t failing : {1u, 2u, 3u}) {
    Call(slots::StatsReadByUsersConstruct, {kTask, 0x4D0A, kAllocate, kFree});
    Freed().clear();
    FailAllocation(failing);
    EXPECT_EQ(Call(slots::StatsRequestReserve, {kTask, 20}).u32(), 0u) << failing;
    EXPECT_EQ(Task().capacity, 0u) << failing;
    EXPECT_EQ(Task().batches, 0u) << failing;
    EXPECT_EQ(Task().specs, 0u) << failing;
    EXPECT_EQ(Task().buffers, 0u) << failing;
    EXPECT_EQ(Task().sizes, 0u) << failing;
    EXPECT_EQ(Freed().size(), 2u) << failing;
    EXPECT_EQ(Call(slots::StatsSpecViewAdd, {kTask, 5}).u32(), 0u) << failing;
  }
}

// A later request the service does not start ends the read: the error
// kept, the buffers freed, the caller told once of the failure.
TEST_F(StatsReadsTest, ASecondRequestThatIsNotStartedFailsTheReadAndFreesItsBuffers) {
  Call(slots::StatsRequestReserve, {kTask, 20});
  for (uint32_t v = 0; v < 20; ++v) Call(slots::StatsSpecViewAdd, {kTask, v + 1});
  AddUser(kUser0);
  Call(slots::StatsReadByIdsStart, {kTask, kCallback, 4});
  ASSERT_EQ(Task().state, kStatsTaskPending);
  sessions::FailNextStart(kMsgStatsRead);
  Step();
  EXPECT_EQ(Task().state, kStatsTaskFailed);
  EXPECT_EQ(Task().error, sessions::kNotStarted);
  EXPECT_EQ(Task().buffers, 0u);
  EXPECT_EQ(Task().sizes, 0u);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].record, kTask);
  EXPECT_EQ(Callbacks()[0].context, 4u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  Step();
  EXPECT_EQ(Callbacks().size(), 1u);
}

// The row readers over a reply of two rows: the name copy stops at fifteen
// bytes, the value is the row's; past the rows nothing is written.
TEST_F(StatsReadsTest, RowReadersCopyAtMostFifteenNameBytesAndWriteNothingPastTheRows) {
  constexpr uint32_t kBuffers = 0x50730000, kReply = 0x50730100, kViews = 0x50730200, kRows = 0x50730300,
                     kColumns = 0x50730400;
  Task().buffers = kBuffers;
  Task().batches = 1;
  WriteU32(kBuffers, kReply);
  WriteU32(kReply, 1);
  WriteU32(kReply + 4, kViews);
  WriteU32(kViews, 5);
  WriteU32(kViews + 8, 2);
  WriteU32(kViews + 12, kRows);
  rex::WriteBytes(base(), kRows + 24, "ABCDEFGHIJKLMNOPQ", 17);  // 16 name bytes and one past, no NUL among them
  rex::Store64(base(), kRows + 16, 0x1122334455667788ull);
  WriteString(kRows + kStatsRowBytes + 24, "Bob");
  rex::Store64(base(), kRows + kStatsRowBytes + 16, 0x99ull);
  WriteU32(kRows + 40, 1);
  WriteU32(kRows + 44, kColumns);
  Store16(base(), kColumns, 7);
  for (uint32_t i = 0; i < 20; ++i) WriteU8(kOut + i, 0xEE);
  ASSERT_EQ(Call(slots::StatsRowNameGet, {kTask, 5, 0, kOut}).u32(), 1u);
  EXPECT_EQ(ReadString(kOut), "ABCDEFGHIJKLMNO");
  for (uint32_t i = 0; i < 20; ++i) WriteU8(kOut + i, 0xEE);
  ASSERT_EQ(Call(slots::StatsRowNameGet, {kTask, 5, 1, kOut}).u32(), 1u);
  EXPECT_EQ(ReadString(kOut), "Bob");
  EXPECT_EQ(ReadU8(kOut + 4), 0xEE) << "the copy ends at the name's end";
  ASSERT_EQ(Call(slots::StatsRowValueGet, {kTask, 5, 0, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), 0x1122334455667788ull);
  ASSERT_EQ(Call(slots::StatsRowValueGet, {kTask, 5, 1, kOut}).u32(), 1u);
  EXPECT_EQ(rex::Load64(base(), kOut), 0x99ull);
  for (uint32_t i = 0; i < 20; ++i) WriteU8(kOut + i, 0xEE);
  EXPECT_EQ(Call(slots::StatsRowNameGet, {kTask, 5, 2, kOut}).u32(), 0u);
  EXPECT_EQ(Call(slots::StatsRowValueGet, {kTask, 5, 2, kOut}).u32(), 0u);
  EXPECT_EQ(Call(slots::StatsRowNameGet, {kTask, 6, 0, kOut}).u32(), 0u);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ReadU8(kOut + i), 0xEE) << i;
  // A column the row does not hold is not found.
  EXPECT_EQ(Call(slots::StatsColumnValueFind, {kTask, 5, 0, 7}).u32(), kColumns + 8);
  EXPECT_EQ(Call(slots::StatsColumnValueFind, {kTask, 5, 0, 8}).u32(), 0u);
  EXPECT_EQ(Call(slots::StatsColumnValueFind, {kTask, 5, 1, 7}).u32(), 0u);
}

// The list read's deleting destructor, slot 0 of its class, is the base
// request's.
TEST_F(StatsReadsTest, TheListReadDeletesThroughItsClassAsTheBaseRequestDoes) {
  Call(slots::StatsRequestReserve, {kTask, 2});
  const uint32_t specs = Task().specs;
  auto& freed = Double(slots::GameFree);
  InstallFunctionTable();
  const uint32_t destructor = ReadU32(kStatsReadByUsersClass + 4 * kStatsSlotDelete);
  ASSERT_NE(destructor, 0u);
  EXPECT_EQ(Call(destructor, {kTask, 1}).u32(), kTask);
  EXPECT_EQ(Task().class_word, kStatsRequestClass);
  EXPECT_EQ(Task().specs, 0u);
  EXPECT_NE(std::find(Freed().begin(), Freed().end(), specs), Freed().end());
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], kTask);
}

}  // namespace
}  // namespace tb::test
