// Request records: collection and callbacks, the statistics write built and
// sent to the service, player-slot requests and the link poll.
#include "matchmaking/matchmaking.h"
#include "matchmaking/request_records.h"
#include "net_records/session_record.h"
#include "net_transport/net_clock.h"
#include "session_test_support.h"

namespace tb::test {
namespace {

constexpr uint32_t kRequest = 0x50020000, kHandleWord = 0x50020100, kSlotRequest = 0x50020200;

class RequestRecordsTest : public SessionBench {
 protected:
  RequestRecord& Request() { return View<RequestRecord>(base(), kRequest); }
  // Gives the record the address of the handle word and its allocate and free routines. It comes
  // before Begin, which takes the view array from that allocator.
  void SetUpWrite() { Call(slots::SessionTaskSetup, {kRequest, kHandleWord, kAllocate, kFree}); }
  void Begin(uint32_t views, uint64_t user) { Call(slots::StatsWriteViewsBegin, {kRequest, views, user}); }
  // Answers 1 when the value was stored and 0 when the view or the property has no room.
  uint32_t Set32(uint32_t view, uint32_t id, uint32_t value) {
    return Call(slots::StatsWriteValueSetInt32, {kRequest, view, id, value}).u32();
  }
};

TEST_F(RequestRecordsTest, OnlyAPendingRecordWhoseStatusChangedIsCollected) {
  SetUpWrite();
  Request().callback = kCallback;
  Request().context = 77;
  for (uint32_t state : {kRequestIdle, kRequestFailed}) {
    Request().state = state;
    // Status 0 would count as a finished request, so an unchanged state proves that the state is
    // looked at before the status.
    Request().overlapped.status = 0;
    Call(slots::SessionTaskResultCollect, {kRequest});
    EXPECT_EQ(Request().state, state);
  }
  Request().state = kRequestPending;
  Request().overlapped.status = kSysPending;
  Call(slots::SessionTaskResultCollect, {kRequest});
  EXPECT_EQ(Request().state, kRequestPending);
  EXPECT_TRUE(Callbacks().empty());
  // Any status other than pending ends the wait. This one is a failure, so the extended code
  // becomes the record's error and the callback hears success 0.
  Request().overlapped.status = kSysNotStarted;
  Request().overlapped.extended = 0x8001;
  Call(slots::SessionTaskResultCollect, {kRequest});
  EXPECT_EQ(Request().state, kRequestFailed);
  EXPECT_EQ(Request().error, 0x8001u);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].context, 77u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  // A null callback is never called.
  Request().callback = 0;
  Request().state = kRequestPending;
  Request().overlapped.status = 0;
  Call(slots::SessionTaskResultCollect, {kRequest});
  EXPECT_EQ(Request().state, kRequestIdle);
  EXPECT_EQ(Callbacks().size(), 1u);
}

TEST_F(RequestRecordsTest, StatisticsWriteReachesTheServiceAndCallsBackOnce) {
  Host();
  Frame();
  ASSERT_EQ(Record().state, kSessionHosting);
  // The request keeps the address of this word, not the handle itself, so the word must hold the
  // hosted session's handle before the write is sent.
  WriteU32(kHandleWord, Record().handle);
  sessions::SetCompletionPolls(2);
  SetUpWrite();
  Begin(2, kUser0);
  Call(slots::StatsWriteViewSet, {kRequest, 3, 2});
  Call(slots::StatsWriteViewSet, {kRequest, 4, 1});
  EXPECT_EQ(Set32(3, 0x10, 42), 1u);
  ctx().r6.u64 = 0x123456789ull;
  // The value needs more than 32 bits, so reading it back whole shows that its upper half was not
  // lost.
  EXPECT_EQ(Call(slots::StatsWriteValueSetInt64, {kRequest, 4, 0x20, 0x123456789ull}).u32(), 1u);
  Call(slots::SessionWriteStatsTask, {kRequest, kCallback, 5});
  EXPECT_EQ(Request().state, kRequestPending);
  // The write is set to complete after two polls; the third round finds an idle record and must
  // not call back again.
  for (int i = 0; i < 3; ++i) {
    sessions::Pump(base());
    Call(slots::SessionTaskResultCollect, {kRequest});
  }
  EXPECT_EQ(Request().state, kRequestIdle);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 1u);
  auto& d = sessions::CurrentDirectory();
  EXPECT_EQ(d.StatValueOf(kUser0, 3, 0x10), 42u);
  EXPECT_EQ(d.StatValueOf(kUser0, 4, 0x20), 0x123456789ull);
}

TEST_F(RequestRecordsTest, ExcludedUserIsAnsweredZeroWhichCountsAsNotAccepted) {
  Host();
  Frame();
  WriteU32(kHandleWord, Record().handle);
  SetUpWrite();
  Begin(1, 0x0049000000000001ull);  // bits 48..51 = 9, bit 54 set
  Call(slots::StatsWriteViewSet, {kRequest, 1, 1});
  Set32(1, 1, 1);
  Call(slots::SessionWriteStatsTask, {kRequest, kCallback, 0});
  // The task itself ends in failure, with no collection in between. The error stays 0 because the
  // service's answer was 0, so a zero error does not mean success.
  EXPECT_EQ(Request().state, kRequestFailed);
  EXPECT_EQ(Request().error, 0u);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  EXPECT_FALSE(sessions::CurrentDirectory().StatValueOf(0x0049000000000001ull, 1, 1));
}

TEST_F(RequestRecordsTest, TheResetFreesTheViewsAndLeavesAnIdleRecordWithItsHandleAndRoutines) {
  SetUpWrite();
  Begin(2, kUser0);
  const uint32_t views = Request().views;
  ASSERT_NE(views, 0u);
  // Every field the reset should clear is given a value first, so that none passes by having been
  // zero already.
  Request().state = kRequestPending;
  Request().error = 0x8001;
  Request().callback = kCallback;
  Request().context = 77;
  Request().overlapped.status = kSysPending;
  Request().overlapped.extended = 0x55;
  Freed().clear();
  Call(slots::SessionTaskRecordReset, {kRequest});
  // No view was given properties, so the view array is the only block to free.
  EXPECT_EQ(Freed(), std::vector<uint32_t>{views});
  const RequestRecord& r = Request();
  EXPECT_EQ(r.views, 0u);
  EXPECT_EQ(r.view_count, 0u);
  EXPECT_EQ(r.state, kRequestIdle);
  EXPECT_EQ(r.user_id, 0u);
  EXPECT_EQ(r.callback, 0u);
  EXPECT_EQ(r.context, 0u);
  EXPECT_EQ(r.overlapped.status, 0u);
  EXPECT_EQ(r.overlapped.extended, 0u);
  EXPECT_EQ(r.error, 0x8001u) << "the last error stays readable";
  EXPECT_EQ(r.handle_word, kHandleWord);
  EXPECT_EQ(r.allocate, kAllocate);
  EXPECT_EQ(r.release, kFree);
}

TEST_F(RequestRecordsTest, ViewTableEdges) {
  SetUpWrite();
  Begin(2, kUser0);
  Call(slots::StatsWriteViewSet, {kRequest, 1, 1});
  Call(slots::StatsWriteViewSet, {kRequest, 2, 1});
  Call(slots::StatsWriteViewSet, {kRequest, 3, 1});  // the table is full
  // Fills the lowest guest words, where a write through a null entry or property address would
  // land.
  for (uint32_t at = 0; at < 16; at += 4) WriteU32(at, 0xA5A5A5A5);
  // The table has two entries, both taken, so view 3 was never added and its value is refused.
  EXPECT_EQ(Set32(3, 9, 1), 0u);
  EXPECT_EQ(Set32(1, 9, 5), 1u);
  EXPECT_EQ(Set32(1, 10, 6), 0u);  // one property: a second id has no room
  EXPECT_EQ(Call(slots::StatsWriteValueSetInt64, {kRequest, 1, 10, 6}).u32(), 0u);
  for (uint32_t at = 0; at < 16; at += 4) EXPECT_EQ(ReadU32(at), 0xA5A5A5A5u) << "a refused value is written nowhere";
  const uint32_t view1 = Request().views;
  const uint32_t properties = View<StatsViewEntry>(base(), view1).properties;
  Call(slots::StatsWriteViewSet, {kRequest, 1, 1});  // same count keeps the value
  // The first property's value lies 16 bytes into the array. It is still 5, so setting the same
  // view with the same count did not rebuild the array.
  EXPECT_EQ(Load32(base(), properties + 16), 5u);
  Call(slots::StatsWriteViewSet, {kRequest, 1, 2});  // another count starts afresh
  EXPECT_EQ(Freed(), std::vector<uint32_t>{properties});
  // Id 10, refused while id 9 held the only place, now fits because the new array starts empty.
  EXPECT_EQ(Set32(1, 10, 6), 1u);
  // A new table gives back every property array, then the view array.
  Freed().clear();
  Begin(1, kUser1);
  // Two property arrays and the view array. The view array must go last, since its entries hold
  // the addresses of the other two.
  EXPECT_EQ(Freed().size(), 3u);
  EXPECT_EQ(Freed().back(), view1);
  EXPECT_EQ(Request().view_count, 1u);
}

TEST_F(RequestRecordsTest, FreeingWithoutViewsOrPropertyArrays) {
  SetUpWrite();
  Call(slots::StatsWriteViewsFree, {kRequest});
  EXPECT_TRUE(Freed().empty());
  Begin(2, kUser0);
  const uint32_t views = Request().views;
  Call(slots::StatsWriteViewsFree, {kRequest});
  // A view that never got a property array adds no call to the free routine, so one block comes
  // back and not three.
  EXPECT_EQ(Freed(), std::vector<uint32_t>{views});
  EXPECT_EQ(Request().views, 0u);
}

TEST_F(RequestRecordsTest, FailedAllocationLeavesNoViews) {
  SetUpWrite();
  Bind(kAllocate, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Begin(3, kUser0);
  // The count stays 0 when the allocator answers null, so later calls find no entry and refuse the
  // value instead of writing through a null table.
  EXPECT_EQ(Request().view_count, 0u);
  Call(slots::StatsWriteViewSet, {kRequest, 1, 1});
  EXPECT_EQ(Set32(1, 1, 1), 0u);
}

TEST_F(RequestRecordsTest, PlayerSlotRequestCallsBackWithItsOutcome) {
  auto& r = View<PlayerSlotRequest>(base(), kSlotRequest);
  Call(slots::PlayerSlotSessionReset, {kSlotRequest});
  EXPECT_EQ(r.setup, -1);
  r.callback = kCallback;
  r.context = 9;
  r.state = kRequestPending;
  r.overlapped.status = kSysNotStarted;
  r.overlapped.extended = 0x77;
  Call(slots::PlayerSlotSessionWait, {kSlotRequest});
  EXPECT_EQ(r.state, kRequestFailed);
  EXPECT_EQ(r.error, 0x77u);
  // This wait adds no callback: the two counted below are the failure above and the success after
  // the state is set to pending again.
  Call(slots::PlayerSlotSessionWait, {kSlotRequest});  // failed: not polled again
  r.state = kRequestPending;
  r.overlapped.status = 0;
  Call(slots::PlayerSlotSessionWait, {kSlotRequest});
  EXPECT_EQ(r.state, kRequestIdle);
  ASSERT_EQ(Callbacks().size(), 2u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  EXPECT_EQ(Callbacks()[1].success, 1u);
  EXPECT_EQ(Callbacks()[1].context, 9u);
  Call(slots::PlayerSlotSessionClear, {kSlotRequest});
  EXPECT_EQ(r.error, 0x77u);  // a clear keeps the error, a reset does not
  Call(slots::PlayerSlotSessionReset, {kSlotRequest});
  EXPECT_EQ(r.error, 0u);
}

TEST_F(RequestRecordsTest, LinkIsAskedOnceAnInterval) {
  double now = 10.0;
  // The clock reads the local variable by reference, so each later change to it moves the time the
  // routines see.
  Double(slots::NetTimeElapsedSeconds, [&](PPCContext& c, uint8_t*) { c.f1.f64 = now; });
  auto& link = Double(slots::__imp__XNetGetEthernetLinkStatus, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::__imp__XNetStartup);
  Call(slots::LinkStatusInit);
  EXPECT_EQ(link.count(), 1u);
  EXPECT_EQ(ReadU8(kLinkUp), 1);
  // Exactly one interval has passed, which is not enough: the link is asked again only when more
  // time than that has gone by.
  now += kLinkCheckSeconds;  // not past the interval
  Call(slots::LinkStatusPoll);
  EXPECT_EQ(link.count(), 1u);
  now += 0.5;
  Call(slots::LinkStatusPoll);
  // The poll just before restarted the interval, so this one asks nothing and the count stops at
  // 2.
  Call(slots::LinkStatusPoll);
  EXPECT_EQ(link.count(), 2u);
}


TEST_F(RequestRecordsTest, AWriteTheServiceRefusesKeepsItsAnswerAsTheError) {
  // No session behind the handle: the system answers at once with an error.
  WriteU32(kHandleWord, 0x7770);
  SetUpWrite();
  Begin(1, kUser0);
  Call(slots::StatsWriteViewSet, {kRequest, 1, 1});
  Set32(1, 1, 1);
  Call(slots::SessionWriteStatsTask, {kRequest, kCallback, 9});
  // A write refused at its start fails inside the task call and calls back there, so no collection
  // is needed to learn the outcome.
  EXPECT_EQ(Request().state, kRequestFailed);
  EXPECT_EQ(Request().error, sessions::kInvalidHandle);
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].context, 9u);
  EXPECT_EQ(Callbacks()[0].success, 0u);
  // The failed record is not polled again.
  Call(slots::SessionTaskResultCollect, {kRequest});
  EXPECT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Request().error, sessions::kInvalidHandle);
}

}  // namespace
}  // namespace tb::test
