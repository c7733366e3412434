// The session record's life cycle over the service stand-in: states 0..5
// for service and key-only sessions, settings updates, play and deletion.
#include "consolelib/net_library.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "net_records/session_record.h"
#include "rex/thread.h"
#include "session_test_support.h"

namespace tb::test {
namespace {

using sessions::Requests;

class SessionLifecycleTest : public SessionBench {
 protected:
  sessions::SessionId IdOf(uint32_t record) {
    sessions::SessionId id;
    std::memcpy(id.data(), Record(record).info.id, 8);
    return id;
  }
  // The record's key registered with the network library already.
  bool KeyRegistered(uint32_t record) {
    return Call(slots::__imp__XNetRegisterKey, {record + 17, record + 61}).u32() == netlib::kWsaEAlready;
  }
  void HostAndWait() {
    Host();
    while (Record().state == kSessionCreating) Frame();
    ASSERT_EQ(Record().state, kSessionHosting);
  }
};

TEST_F(SessionLifecycleTest, ServiceHostWaitsForTheSetPollsThenHosts) {
  sessions::SetCompletionPolls(3);
  Host();
  EXPECT_EQ(Record().state, kSessionCreating);
  EXPECT_EQ(Record().request.status, kSysPending);
  EXPECT_EQ(Record().host_request, 0);
  Frame();
  Frame();
  EXPECT_EQ(Record().state, kSessionCreating);  // nothing blocks: a frame returns while it is pending
  Frame();
  EXPECT_EQ(Record().state, kSessionHosting);
  EXPECT_EQ(Record().host_user, 0);
  EXPECT_EQ(Record().system_session, 1);
  auto entry = sessions::CurrentDirectory().Find(IdOf(kRecord));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->flags, 0x007u);
  EXPECT_EQ(entry->public_slots, 4u);
  EXPECT_TRUE(KeyRegistered(kRecord));
}

// The system create's block as the service reads it: the flags, both slot
// counts, the user and where the session's information and nonce go, 28
// bytes.
TEST_F(SessionLifecycleTest, TheCreateGoesOutInItsBlock) {
  std::vector<uint32_t> sent;
  Double(slots::__imp__XMsgStartIORequest, [&sent](PPCContext& c, uint8_t* b) {
    const uint32_t k = c.r6.u32;
    if (c.r4.u32 == kMsgSessionCreate)
      sent = {c.r7.u32, Load32(b, k + 4), Load32(b, k + 8), Load32(b, k + 12), Load32(b, k + 16), Load32(b, k + 20),
              Load32(b, k + 24)};
    c.r3.u64 = sessions::StartIo(c, b, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32);
  });
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t a = sp - 0x400; a < sp; a += 4) WriteU32(a, 0xDDDDDDDD);
  CallArgs(slots::SessionHostTask, {kRecord, 2, 1, 1, 0, 0, 0, 0, 0, 0, 4, 1});
  EXPECT_EQ(sent, (std::vector<uint32_t>{28, 0x007, 4, 1, 2,
                                         kRecord + static_cast<uint32_t>(offsetof(SessionRecord, info)),
                                         kRecord + static_cast<uint32_t>(offsetof(SessionRecord, nonce))}));
  while (Record().state == kSessionCreating) Frame();
  EXPECT_EQ(Record().state, kSessionHosting);
  EXPECT_EQ(Record().host_user, 2);
}

TEST_F(SessionLifecycleTest, CreateForHostIsKeyOnlyAndHostsInTheSameCall) {
  WriteString(kScratch, "host-address");
  Call(slots::SessionCreateForHost, {kRecord, 2, kScratch});
  EXPECT_EQ(Record().state, kSessionHosting);
  EXPECT_EQ(Record().host_user, 2);
  EXPECT_EQ(Record().system_session, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Record().info.host)), "host-address");
  EXPECT_TRUE(KeyRegistered(kRecord));
  EXPECT_EQ(Requests(sessions::kMsgCreate), 0u);
  // The key-only delete is done at once and gives the key back.
  Call(slots::SessionDeleteRequest, {kRecord});
  EXPECT_EQ(Record().state, kSessionNone);
  EXPECT_EQ(Call(slots::__imp__XNetUnregisterKey, {kRecord + 17}).u32(), netlib::kWsaEInval);
}

TEST_F(SessionLifecycleTest, KeyOnlyJoinRegistersTheTargetKey) {
  for (uint32_t i = 0; i < 60; ++i) WriteU8(kScratch + i, static_cast<uint8_t>(i + 1));
  Record().host_user = 2;  // from an earlier session it hosted
  Call(slots::SessionJoinLinkTask, {kRecord, kScratch, kScratch + 8, kScratch + 24});
  EXPECT_EQ(Record().state, kSessionJoined);
  EXPECT_EQ(Record().host_user, -1);
  EXPECT_EQ(Record().join_request, 0) << "the request is spent";
  EXPECT_EQ(Record().info.id[7], 8);
  EXPECT_EQ(Record().info.key[0], 9);
  EXPECT_EQ(Record().info.host[0], 25);
  EXPECT_TRUE(KeyRegistered(kRecord));
  // A second record's join of the same key is refused, and not tried again.
  Call(slots::SessionJoinLinkTask, {kOther, kScratch, kScratch + 8, kScratch + 24});
  EXPECT_EQ(Record(kOther).state, kSessionNone);
  EXPECT_EQ(Record(kOther).join_request, 0);
}

TEST_F(SessionLifecycleTest, ClientJoinsTheHostsSessionThroughTheService) {
  HostAndWait();
  // The client's target: session id, key, host address (key before address).
  std::vector<uint32_t> args{kOther, 1, kRecord + 17, kRecord + 61, kRecord + 25, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0};
  Record(kOther).host_user = 2;  // from an earlier session it hosted
  CallArgs(slots::SessionJoinTask, args);
  EXPECT_EQ(Record(kOther).state, kSessionJoining);
  EXPECT_EQ(Record(kOther).host_user, -1);
  Frame(kOther);
  EXPECT_EQ(Record(kOther).state, kSessionJoined);
  EXPECT_EQ(Record(kOther).host_user, -1);
  // A client's delete leaves the host's session standing.
  Call(slots::SessionDeleteRequest, {kOther});
  Frame(kOther);
  EXPECT_EQ(Record(kOther).state, kSessionNone);
  EXPECT_TRUE(sessions::CurrentDirectory().Find(IdOf(kRecord)));
}

TEST_F(SessionLifecycleTest, JoinOfAnUnknownSessionFailsBackToStateZeroAndClosesItsHandle) {
  for (uint32_t i = 0; i < 60; ++i) WriteU8(kScratch + i, 0x5A);
  CallArgs(slots::SessionJoinTask, {kOther, 1, kScratch, kScratch + 8, kScratch + 24, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
  EXPECT_EQ(Record(kOther).state, kSessionJoining);
  Frame(kOther);
  EXPECT_EQ(Record(kOther).state, kSessionNone);
  EXPECT_EQ(Record(kOther).system_session, 0);
  EXPECT_EQ(Record(kOther).handle, 0xFFFFFFFFu);
  EXPECT_EQ(sessions::OpenHandles(), 0u);
  // The request was spent: the next frame does not join again.
  Frame(kOther);
  EXPECT_EQ(Record(kOther).state, kSessionNone);
  EXPECT_EQ(sessions::OpenHandles(), 0u);
}

TEST_F(SessionLifecycleTest, ACreateFromSessionInformationCopiesEachPartWhole) {
  // The id, the key and the host address apart, each followed by bytes of
  // another value, so a copy one byte long shows.
  const uint32_t id = kScratch, key = kScratch + 0x40, host = kScratch + 0x80;
  for (uint32_t i = 0; i < 0xC0; ++i) WriteU8(kScratch + i, 0xEE);
  for (uint32_t i = 0; i < 8; ++i) WriteU8(id + i, static_cast<uint8_t>(0x10 + i));
  for (uint32_t i = 0; i < 16; ++i) WriteU8(key + i, static_cast<uint8_t>(0x40 + i));
  for (uint32_t i = 0; i < 36; ++i) WriteU8(host + i, static_cast<uint8_t>(0x80 + i));
  CallArgs(slots::SessionCreateNoKeyTask, {kOther, 1, id, key, host, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ReadU8(kOther + 17 + i), 0x10 + i) << "id " << i;
  for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(ReadU8(kOther + 25 + i), 0x80 + i) << "host " << i;
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadU8(kOther + 61 + i), 0x40 + i) << "key " << i;
}

// A create refused at its start leaves the record's wanted values and
// requesting user as they were.
TEST_F(SessionLifecycleTest, ARefusedCreateFromSessionInformationKeepsTheWantedValues) {
  for (uint32_t i = 0; i < 0xC0; ++i) WriteU8(kScratch + i, 0x11);
  auto& r = Record(kOther);
  r.request_user = 3;
  r.wanted_public = 9;
  r.wanted_private = 2;
  for (auto& b : r.wanted_settings) b = 0x77;
  sessions::FailNextStart(sessions::kMsgCreate);
  CallArgs(slots::SessionCreateNoKeyTask, {kOther, 1, kScratch, kScratch + 0x40, kScratch + 0x80, 1, 1, 0, 0, 0, 0, 0, 0, 4, 1});
  EXPECT_EQ(r.state, kSessionNone);
  EXPECT_EQ(r.request_user, 3);
  EXPECT_EQ(r.wanted_public, 9u);
  EXPECT_EQ(r.wanted_private, 2u);
  for (uint8_t b : r.wanted_settings) EXPECT_EQ(b, 0x77);
}

// A user's property and context go out as the service reads them: the
// user, a zero word, the id, then the size and value or the value alone.
TEST_F(SessionLifecycleTest, UserPropertiesAndContextsGoOutInTheirBlocks) {
  std::vector<uint32_t> sent;
  Double(slots::__imp__XMsgStartIORequest, [&sent](PPCContext& c, uint8_t* b) {
    sent = {c.r3.u32, c.r4.u32, c.r7.u32, Load32(b, c.r6.u32), Load32(b, c.r6.u32 + 8), Load32(b, c.r6.u32 + 12),
            Load32(b, c.r6.u32 + 16), Load32(b, c.r6.u32 + 20)};
    if (c.r7.u32 == 32) sent.push_back(Load32(b, c.r6.u32 + 24));
  });
  // Words the block's frame held before: each field must be written.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t a = sp - 0x200; a < sp; a += 4) WriteU32(a, 0xDDDDDDDD);
  Call(slots::UserPropertySetTask, {0, 2, 0x10000005, 4, 0x40000000});
  EXPECT_EQ(sent, (std::vector<uint32_t>{251, 0xB0007, 32, 2, 0, 0, 0x10000005, 4, 0x40000000}));
  for (uint32_t a = sp - 0x200; a < sp; a += 4) WriteU32(a, 0xDDDDDDDD);
  Call(slots::UserContextSetTask, {0, 1, 0x8000000A, 3});
  EXPECT_EQ(sent, (std::vector<uint32_t>{251, 0xB0006, 24, 1, 0, 0, 0x8000000A, 3}));
}

TEST_F(SessionLifecycleTest, FailedCreateIsBackAtStateZero) {
  sessions::FailNextCompletion(sessions::kMsgCreate);
  Host();
  EXPECT_EQ(Record().state, kSessionCreating);
  Frame();
  EXPECT_EQ(Record().state, kSessionNone);
  EXPECT_EQ(Record().host_user, -1);
  EXPECT_EQ(Record().system_session, 0);
  EXPECT_EQ(sessions::OpenHandles(), 0u);
  // A create refused at the start is dropped, not tried again.
  sessions::FailNextStart(sessions::kMsgCreate);
  Host();
  EXPECT_EQ(Record().state, kSessionNone);
  EXPECT_EQ(Record().host_request, 0);
  Frame();
  EXPECT_EQ(Requests(sessions::kMsgCreate), 2u);
}

TEST_F(SessionLifecycleTest, AllSettingBytesZeroAreRefusedWith87AndTheCreateIsDropped) {
  CallArgs(slots::SessionHostTask, {kRecord, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0});
  EXPECT_EQ(Record().state, kSessionNone);
  EXPECT_EQ(Record().host_request, 0);
  EXPECT_EQ(sessions::OpenHandles(), 0u);
  EXPECT_EQ(Requests(sessions::kMsgCreate), 1u);
}

TEST_F(SessionLifecycleTest, RequestsOutsideStateZeroWaitUntilItIsReached) {
  sessions::SetCompletionPolls(2);
  Host();
  // A second create while creating stays asked for; a delete in state 1 waits.
  Record().join_request = 1;
  Call(slots::SessionDeleteRequest, {kRecord});
  EXPECT_EQ(Record().join_request, 0);  // the delete request drops create and join
  EXPECT_EQ(Record().delete_request, 1);
  Frame();
  EXPECT_EQ(Record().state, kSessionCreating);
  EXPECT_EQ(Requests(sessions::kMsgDelete), 0u);
  Frame();  // state 2 this frame; the delete goes out on the next
  EXPECT_EQ(Record().state, kSessionHosting);
  Frame();
  EXPECT_EQ(Record().state, kSessionDeleting);
  Frame();
  Frame();
  EXPECT_EQ(Record().state, kSessionNone);
  EXPECT_EQ(Record().handle, 0xFFFFFFFFu);
  EXPECT_FALSE(sessions::CurrentDirectory().Find(IdOf(kRecord)));
  EXPECT_EQ(sessions::OpenHandles(), 0u);
}

TEST_F(SessionLifecycleTest, DeleteRequestInStatesZeroAndFive) {
  Call(slots::SessionDeleteRequest, {kRecord});
  EXPECT_EQ(Record().delete_request, 0);
  HostAndWait();
  sessions::SetCompletionPolls(3);
  Call(slots::SessionDeleteRequest, {kRecord});
  ASSERT_EQ(Record().state, kSessionDeleting);
  Record().host_request = 1;
  Call(slots::SessionDeleteRequest, {kRecord});
  EXPECT_EQ(Record().host_request, 0);
  EXPECT_EQ(Record().delete_request, 0);
  EXPECT_EQ(Requests(sessions::kMsgDelete), 1u);
}

TEST_F(SessionLifecycleTest, DeleteDuringPlayWaitsForThePlayEnd) {
  HostAndWait();
  Call(slots::SessionRecordFlagSet, {kRecord});
  Frame();
  EXPECT_EQ(Record().play_step, 1u);
  Frame();
  EXPECT_EQ(Record().play_step, 2u);
  EXPECT_TRUE(sessions::CurrentDirectory().Find(IdOf(kRecord))->in_play);
  Call(slots::SessionDeleteRequest, {kRecord});
  Frame();
  EXPECT_EQ(Record().state, kSessionHosting);
  EXPECT_EQ(Requests(sessions::kMsgDelete), 0u);
  Call(slots::SessionRecordFlagReset, {kRecord});
  Frame();  // the end goes out
  EXPECT_EQ(Record().play_step, 3u);
  EXPECT_EQ(Requests(sessions::kMsgDelete), 0u);
  Frame();  // the end completes
  EXPECT_EQ(Record().play_step, 0u);
  Frame();
  EXPECT_EQ(Record().state, kSessionDeleting);
}

TEST_F(SessionLifecycleTest, PlayBeginThatIsRefusedIsTriedAgainNextFrame) {
  HostAndWait();
  Call(slots::SessionRecordFlagSet, {kRecord});
  sessions::FailNextStart(sessions::kMsgStart);
  Frame();
  EXPECT_EQ(Record().play_step, 0u);
  Frame();
  EXPECT_EQ(Record().play_step, 1u);
  EXPECT_EQ(Requests(sessions::kMsgStart), 2u);
}

TEST_F(SessionLifecycleTest, SettingsUpdatesSendOnlyDifferencesAndWaitForAPendingOne) {
  HostAndWait();
  auto settings = [&](uint32_t join_off, uint32_t pub, uint32_t priv) {
    Call(slots::SessionSettingsRequest, {kRecord, 0, 0, 0, join_off, pub, priv});
  };
  settings(0, 4, 0);
  EXPECT_EQ(Requests(sessions::kMsgModify), 0u);
  sessions::SetCompletionPolls(2);
  settings(0, 4, 2);  // slots B alone
  EXPECT_EQ(Requests(sessions::kMsgModify), 1u);
  EXPECT_EQ(Record().settings_pending, 1);
  settings(1, 4, 2);  // waits for the pending one
  EXPECT_EQ(Requests(sessions::kMsgModify), 1u);
  Frame();
  EXPECT_EQ(Requests(sessions::kMsgModify), 1u);
  Frame();  // completes; the remaining difference goes out in the same frame's settings step
  EXPECT_EQ(Record().current_private, 2u);
  EXPECT_EQ(Requests(sessions::kMsgModify), 2u);
  Frame();
  Frame();
  EXPECT_EQ(Record().current_settings[7], 1);
  EXPECT_EQ(sessions::CurrentDirectory().Find(IdOf(kRecord))->flags, 0x407u);
}

TEST_F(SessionLifecycleTest, LeaveRemoteOnlyInStatesTwoAndFour) {
  for (uint32_t state : {1u, 3u, 5u}) {
    Record().state = state;
    Call(slots::SessionLeaveRemote, {kRecord, kUser1});
  }
  EXPECT_EQ(Requests(sessions::kMsgLeave), 0u);
  Record().state = kSessionNone;
  HostAndWait();
  Call(slots::SessionLeaveRemote, {kRecord, kUser1});
  EXPECT_EQ(Requests(sessions::kMsgLeave), 1u);
}

TEST_F(SessionLifecycleTest, ContextsGoToSignedInOnlineUsersOnly) {
  user_services::SetUser(0, {user_services::kSignedInLocally, "Ann", kUser0, {}});
  user_services::SetUser(3, {user_services::kSignedInOnline, "Dee", 0x0009000000000A04ull, {}});
  auto& contexts = Double(slots::SessionRecordContextSet);
  Call(slots::UserSigninStateGet, {kRecord, 1});
  ASSERT_EQ(contexts.count(), 2u);
  EXPECT_EQ(contexts.calls[0].r[1], 1u);
  EXPECT_EQ(contexts.calls[1].r[1], 3u);
  EXPECT_EQ(contexts.calls[0].r[2], kContextGameType);
  EXPECT_EQ(contexts.calls[0].r[3], 0u);  // flag set: 0
  EXPECT_EQ(Record().user_context_flag, 1);
}


// A create from a live session's information joins it at once: the record
// is joined through the service, hosted by nobody here, and its current
// values are the ones it asked with.
TEST_F(SessionLifecycleTest, ACreateFromALiveSessionsInformationJoinsItAtOnce) {
  HostAndWait();
  const uint32_t info = kRecord + static_cast<uint32_t>(offsetof(SessionRecord, info));
  auto& r = Record(kOther);
  for (auto& b : r.current_settings) b = 0xCD;
  r.current_public = 0xCDCDCDCD;
  r.current_private = 0xCDCDCDCD;
  r.host_user = 0x5A;
  CallArgs(slots::SessionCreateNoKeyTask, {kOther, 1, info, info + 44, info + 8, 1, 1, 0, 1, 0, 0, 0, 1, 3, 2});
  ASSERT_EQ(r.state, kSessionJoined);
  EXPECT_EQ(r.host_user, -1);
  EXPECT_EQ(r.system_session, 1);
  EXPECT_EQ(r.request_user, 1);
  const uint8_t expected[8] = {1, 1, 0, 0, 1, 0, 0, 1};  // arbitration and peer network change places
  EXPECT_EQ(std::memcmp(r.current_settings, expected, 8), 0);
  EXPECT_EQ(r.current_public, 3u);
  EXPECT_EQ(r.current_private, 2u);
  // A record that holds a session already takes no other.
  CallArgs(slots::SessionCreateNoKeyTask, {kOther, 0, info, info + 44, info + 8, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0});
  EXPECT_EQ(r.request_user, 1);
  EXPECT_EQ(r.current_public, 3u);
}

// A settings change the service refuses is over at once: nothing is left
// pending, the record is told the change is done, and the next frame asks
// again.
TEST_F(SessionLifecycleTest, ARefusedSettingsChangeEndsAtOnceAndIsAskedAgainNextFrame) {
  HostAndWait();
  static std::vector<std::vector<uint32_t>> changing, done;
  changing.clear();
  done.clear();
  Bind(kTableEntries + 4 * kSlotSettingsChanging, [](PPCContext& c, uint8_t*) {
    changing.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32});
  });
  Bind(kTableEntries + 4 * kSlotSettingsDone, [](PPCContext& c, uint8_t*) { done.push_back({c.r3.u32}); });
  sessions::FailNextStart(sessions::kMsgModify);
  Call(slots::SessionSettingsRequest, {kRecord, 0, 0, 0, 0, 4, 2});
  EXPECT_EQ(Requests(sessions::kMsgModify), 1u);
  EXPECT_EQ(Record().settings_pending, 0);
  EXPECT_EQ(Record().current_private, 0u);
  EXPECT_EQ(changing, (std::vector<std::vector<uint32_t>>{{kRecord, 4, 4, 0, 2}}));
  EXPECT_EQ(done, (std::vector<std::vector<uint32_t>>{{kRecord}}));
  Frame();
  EXPECT_EQ(Requests(sessions::kMsgModify), 2u);
  EXPECT_EQ(Record().settings_pending, 1);
  Frame();
  EXPECT_EQ(Requests(sessions::kMsgModify), 2u);
  EXPECT_EQ(Record().settings_pending, 0);
  EXPECT_EQ(Record().current_private, 2u);
  EXPECT_EQ(done.size(), 2u) << "once more, at the completion";
}

// A delete whose completion fails still ends the session here: the handle
// is closed and the record idle, but the key is left as it is.
TEST_F(SessionLifecycleTest, ADeleteThatFailsStillClosesTheHandleButLeavesTheKey) {
  for (bool fail : {false, true}) {
    Record().state = kSessionNone;
    HostAndWait();
    auto& unregister = Double(slots::__imp__XNetUnregisterKey);
    auto& error = Double(slots::__imp__XGetOverlappedExtendedError);
    if (fail) sessions::FailNextCompletion(sessions::kMsgDelete);
    Call(slots::SessionDeleteRequest, {kRecord});
    ASSERT_EQ(Record().state, kSessionDeleting);
    Frame();
    EXPECT_EQ(Record().state, kSessionNone) << fail;
    EXPECT_EQ(Record().handle, 0xFFFFFFFFu) << fail;
    EXPECT_EQ(Record().system_session, 0) << fail;
    EXPECT_EQ(sessions::OpenHandles(), 0u) << fail;
    EXPECT_EQ(unregister.count(), fail ? 0u : 1u) << fail;
    EXPECT_EQ(error.count(), fail ? 1u : 0u) << fail;
  }
}

// A play step the record does not know does nothing.
TEST_F(SessionLifecycleTest, AnUnknownPlayStepSendsNothing) {
  HostAndWait();
  Call(slots::SessionRecordFlagSet, {kRecord});
  Record().play_step = 4;
  Frame();
  Frame();
  EXPECT_EQ(Record().play_step, 4u);
  EXPECT_EQ(Requests(sessions::kMsgStart), 0u);
  EXPECT_EQ(Requests(sessions::kMsgEnd), 0u);
}

}  // namespace
}  // namespace tb::test
