// Two session records of the game, host and client, over the service
// program: the client finds the host's session, members join and leave it
// once each, and a statistics write outlives a restart of the service.
#include "matchmaking/session_record.h"
#include "session_test_support.h"
#include "support/scratch_folder.h"
#include "support/session_service_program.h"

namespace tb::test {
namespace {

constexpr uint32_t kRequest = 0x50020000, kHandleWord = 0x50020100;

class SessionServiceRoadTest : public SessionBench {
 protected:
  void SetUp() override {
    SessionBench::SetUp();
    service_ = std::make_unique<SessionServiceProgram>((folder_ / "sessions.sqlite").string());
    ASSERT_NE(service_->port(), 0);
    sessions::UseDirectory(sessions::MakeRemoteDirectory("127.0.0.1", service_->port()));
  }
  std::vector<sessions::Member> Members() {
    sessions::SessionId id;
    std::memcpy(id.data(), Record().info.id, 8);
    auto e = sessions::CurrentDirectory().Find(id);
    return e ? e->members : std::vector<sessions::Member>{{0, true}};
  }
  void JoinRemote(uint64_t id, uint32_t flag) { Call(slots::SessionJoinRemote, {kRecord, id, flag}); }
  ScratchFolder folder_;
  std::unique_ptr<SessionServiceProgram> service_;
};

TEST_F(SessionServiceRoadTest, MembersJoinAndLeaveTheServicesSessionOnce) {
  Host();
  Frame();
  ASSERT_EQ(Record().state, kSessionHosting);
  CallArgs(slots::SessionJoinTask, {kOther, 1, kRecord + 17, kRecord + 61, kRecord + 25, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
  Frame(kOther);
  ASSERT_EQ(Record(kOther).state, kSessionJoined);
  for (int i = 0; i < 2; ++i) {
    Call(slots::SessionJoinLocal, {kRecord, 0, 0});
    JoinRemote(kUser1, 1);
  }
  EXPECT_EQ(Members(), (std::vector<sessions::Member>{{kUser0, false}, {kUser1, true}}));
  for (int i = 0; i < 2; ++i) Call(slots::SessionLeaveLocal, {kRecord, 0});
  Call(slots::SessionLeaveRemote, {kRecord, kUser1});
  EXPECT_TRUE(Members().empty());
}

TEST_F(SessionServiceRoadTest, StatisticsWriteOutlivesARestartOfTheService) {
  Host();
  Frame();
  WriteU32(kHandleWord, Record().handle);
  Call(slots::SessionTaskSetup, {kRequest, kHandleWord, kAllocate, kFree});
  Call(slots::StatsWriteViewsBegin, {kRequest, 1, kUser0});
  Call(slots::StatsWriteViewSet, {kRequest, 2, 1});
  Call(slots::StatsWriteValueSetInt32, {kRequest, 2, 7, 1234});
  Call(slots::SessionWriteStatsTask, {kRequest, kCallback, 0});
  Frame();
  Call(slots::SessionTaskResultCollect, {kRequest});
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0].success, 1u);
  service_.reset();
  service_ = std::make_unique<SessionServiceProgram>((folder_ / "sessions.sqlite").string());
  ASSERT_NE(service_->port(), 0);
  EXPECT_EQ(sessions::MakeRemoteDirectory("127.0.0.1", service_->port())->StatValueOf(kUser0, 2, 7), 1234u);
}

}  // namespace
}  // namespace tb::test
