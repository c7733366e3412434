// Two session records of the game, host and client, over the service
// program: the client finds the host's session, members join and leave it
// once each, and a statistics write outlives a restart of the service.
#include "matchmaking/request_records.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_requests.h"
#include "net_records/session_record.h"
#include "session_test_support.h"
#include <cstdlib>
#include <fstream>

#include "support/peer_network.h"
#include "support/scratch_folder.h"
#include "support/session_service_program.h"

namespace tb::test {
namespace {

constexpr uint32_t kRequest = 0x50020000, kHandleWord = 0x50020100;

class SessionServiceRoadTest : public SessionBench {
 protected:
  // The base setup resets the session service, so the remote directory goes in after it. Each test
  // has its own database file in its scratch folder, and a port of 0 ends the setup before
  // anything tries to connect.
  void SetUp() override {
    SessionBench::SetUp();
    service_ = std::make_unique<SessionServiceProgram>((folder_ / "sessions.sqlite").string());
    ASSERT_NE(service_->port(), 0);
    sessions::UseDirectory(sessions::MakeRemoteDirectory("127.0.0.1", service_->port()));
  }
  // Reads the members from the service, not from the guest record. A session that is not found
  // answers one made-up member, user 0, so an empty list can only mean a session that exists with
  // nobody in it.
  std::vector<sessions::Member> Members() {
    sessions::SessionId id;
    std::memcpy(id.data(), Record().info.id, 8);
    auto e = sessions::CurrentDirectory().Find(id);
    return e ? e->members : std::vector<sessions::Member>{{0, true}};
  }
  void JoinRemote(uint64_t id, uint32_t flag) { Call(slots::SessionJoinRemote, {kRecord, id, flag}); }
  // Declared before the service so that it is destroyed after it: the program is gone before the
  // folder holding its database.
  ScratchFolder folder_;
  std::unique_ptr<SessionServiceProgram> service_;
};

TEST_F(SessionServiceRoadTest, MembersJoinAndLeaveTheServicesSessionOnce) {
  Host();
  Frame();
  ASSERT_EQ(Record().state, kSessionHosting);
  // The client takes id, key and host address straight from the host's record. The id's 8 bytes
  // start at 17, the address's 36 at 25 (17 + 8) and the key at 61 (25 + 36).
  CallArgs(slots::SessionJoinTask, {kOther, 1, kRecord + 17, kRecord + 61, kRecord + 25, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
  Frame(kOther);
  ASSERT_EQ(Record(kOther).state, kSessionJoined);
  // Every join is sent twice, yet the list below must hold two members, not four.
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
  // The task setup takes the address of the handle, so the handle must be in guest memory first.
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
  // The old program must end before the new one opens the same file. Assigning alone would start
  // the second while the first still ran.
  service_.reset();
  service_ = std::make_unique<SessionServiceProgram>((folder_ / "sessions.sqlite").string());
  ASSERT_NE(service_->port(), 0);
  // The restarted program has its own port, so the value is read through a new directory, not the
  // one installed in SetUp.
  EXPECT_EQ(sessions::MakeRemoteDirectory("127.0.0.1", service_->port())->StatValueOf(kUser0, 2, 7), 1234u);
}

// The host runs in a process of its own: it hosts through the service,
// joins its user and names the session in the file it was given.
TEST(SessionServiceHostProcess, Hosts) {
  const char* port = std::getenv("TB_SESSION_PORT");
  if (!port) GTEST_SKIP() << "run by SessionServiceRoadTest.AnotherProcessSharesTheDirectory";
  // A bench inside a plain TEST: the framework does not run its SetUp and TearDown, so Run calls
  // both. The empty TestBody only makes the type concrete.
  struct HostConsole : SessionBench {
    void TestBody() override {}
    void Run(uint16_t service_port, const char* id_file) {
      SetUp();
      sessions::UseDirectory(sessions::MakeRemoteDirectory("127.0.0.1", service_port));
      Host();
      Frame();
      ASSERT_EQ(Record().state, kSessionHosting);
      Call(slots::SessionJoinLocal, {kRecord, 0, 0});
      std::ofstream(id_file) << sessions::HexOf(*sessions::SessionOfHandle(Record().handle));
      TearDown();
    }
  } console;
  console.Run(static_cast<uint16_t>(std::atoi(port)), std::getenv("TB_SESSION_ID_FILE"));
}

TEST_F(SessionServiceRoadTest, AnotherProcessSharesTheDirectory) {
  const std::string id_file = (folder_ / "session_id").string();
  const pid_t host = SpawnPeerProcess("SessionServiceHostProcess.Hosts",
                                      {{"TB_SESSION_PORT", std::to_string(service_->port())}, {"TB_SESSION_ID_FILE", id_file}});
  ASSERT_GT(host, 0);
  // The host process must have ended well before its file is read. The session it made is then
  // found in the service alone.
  ASSERT_EQ(WaitPeerProcess(host), 0);
  std::string hex;
  std::ifstream(id_file) >> hex;
  ASSERT_EQ(hex.size(), 16u);
  sessions::SessionId id;
  // Two hex digits make one byte, in order: "0a1f..." gives id[0] = 0x0a and id[1] = 0x1f.
  for (size_t i = 0; i < 8; ++i) id[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  auto entry = sessions::CurrentDirectory().Find(id);
  ASSERT_TRUE(entry);
  // This console joins the other process's session as a client, then adds its second user.
  rex::WriteBytes(base(), kScratch, id.data(), 8);
  rex::WriteBytes(base(), kScratch + 8, entry->key.data(), 16);
  rex::WriteBytes(base(), kScratch + 24, entry->host.data(), 36);
  CallArgs(slots::SessionJoinTask, {kOther, 1, kScratch, kScratch + 8, kScratch + 24, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
  Frame(kOther);
  ASSERT_EQ(Record(kOther).state, kSessionJoined);
  for (int i = 0; i < 2; ++i) Call(slots::SessionJoinLocal, {kOther, 1, 0});
  EXPECT_EQ(sessions::CurrentDirectory().Find(id)->members,
            (std::vector<sessions::Member>{{kUser0, false}, {kUser1, false}}));
  // Only this console's user leaves; the host's user stays listed although its process has ended.
  Call(slots::SessionLeaveLocal, {kOther, 1});
  EXPECT_EQ(sessions::CurrentDirectory().Find(id)->members, (std::vector<sessions::Member>{{kUser0, false}}));
}

}  // namespace
}  // namespace tb::test
