// The online session record's options, contexts and member list, and its
// hand-off of create and join arguments to the requests.
#include "players/player_identity.h"
#include "players/user_presence.h"
#include "net_records/session_record.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "session_test_support.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "net_transport/net_objects.h"

namespace tb::test {
namespace {

class SessionMembersTest : public SessionBench {};

// A record made over scribbled memory: the base part's start values, then the
// online record's own, every member slot empty.
TEST_F(SessionMembersTest, AFreshRecordStartsPublicClosedWithSixtyFourSlotsAndNoMembers) {
  for (uint32_t at = 0; at < sizeof(SessionRecord); ++at) WriteU8(kOther + at, 0xA5);
  Call(slots::SessionRecordInit, {kOther});
  const SessionRecord& r = View<SessionRecord>(base(), kOther);
  EXPECT_EQ(r.class_word, kSessionRecordClass);
  EXPECT_EQ(r.state, 0u);
  EXPECT_EQ(r.host_user, -1);
  EXPECT_EQ(r.request_user, -1);
  EXPECT_EQ(r.system_session, 0);
  EXPECT_EQ(r.reserved, 0xA5A5A5A5u) << "kept";
  EXPECT_EQ(r.settings_request.status, 0xA5A5A5A5u) << "kept";
  EXPECT_EQ(r.qos_listening, 0);
  EXPECT_EQ(r.listen_config, 0u);
  EXPECT_EQ(r.listen_zero, 0u);
  EXPECT_EQ(r.listen_ranked, 0);
  EXPECT_EQ(r.slot_count, 64u);
  EXPECT_EQ(r.private_slots, 0);
  EXPECT_EQ(r.open, 0);
  EXPECT_EQ(r.sync_suspended, 0);
  for (uint32_t i : {0u, kSessionMembers - 1}) {
    EXPECT_EQ(r.member_ids[i], 0u) << i;
    EXPECT_EQ(r.member_local[i], 0) << i;
    EXPECT_EQ(r.member_user[i], -1) << i;
  }
  EXPECT_EQ(r.game_type_known, 0);
  EXPECT_EQ(r.game_type, 0xFFFFu);
  EXPECT_EQ(r.game_mode_known, 0);
  EXPECT_EQ(r.game_mode, 0xFFFFu);
}

// The reset also closes the record and lifts a held sync, so a stale open
// flag cannot start syncing members into the new session.
TEST_F(SessionMembersTest, MembersResetSplitsTheCapacityBySlotMode) {
  struct Case {
    uint32_t mode, a, b;
  };
  for (const Case c : {Case{0, 4, 0}, Case{1, 0, 4}, Case{7, 0, 4}}) {
    Record().member_ids[5] = kUser1;
    Record().member_local[5] = 1;
    Record().slot_count = 64;
    Record().private_slots = 9;
    Record().open = 1;
    Record().sync_suspended = 1;
    uint32_t a = 99, b = 99;
    Double(slots::SessionCreate, [&](PPCContext& x, uint8_t* m) {
      a = StackArgument(m, x, 11);
      b = StackArgument(m, x, 12);
    });
    CallArgs(slots::SessionMembersReset, {kRecord, 0, 1, 1, 0, 0, 0, 0, 0, 0, 4, c.mode});
    EXPECT_EQ(a, c.a) << c.mode;
    EXPECT_EQ(b, c.b) << c.mode;
    EXPECT_EQ(Record().member_ids[5], 0u);
    EXPECT_EQ(Record().member_local[5], 0);
    EXPECT_EQ(Record().member_user[5], -1);
    EXPECT_EQ(Record().slot_count, 4u) << c.mode;
    EXPECT_EQ(Record().private_slots, c.mode) << c.mode;
    EXPECT_EQ(Record().open, 0) << c.mode;
    EXPECT_EQ(Record().sync_suspended, 0) << c.mode;
  }
}

TEST_F(SessionMembersTest, SessionCreateHandsItsArgumentsToTheHostRequest) {
  CallArgs(slots::SessionMembersReset, {kRecord, 1, 1, 1, 1, 0, 1, 0, 0, 1, 6, 1});
  EXPECT_EQ(Record().state, kSessionCreating);
  EXPECT_EQ(Record().request_user, 1);
  // Arbitration (4th) lands at +144, peer network (5th) at +143.
  const uint8_t expected[8] = {1, 1, 1, 1, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(Record().wanted_settings, expected, 8), 0);
  EXPECT_EQ(Record().wanted_public, 0u);
  EXPECT_EQ(Record().wanted_private, 6u);
}

TEST_F(SessionMembersTest, SettingsApplyWithThePrivateFlagSendsPublicZero) {
  uint32_t pub = 99, priv = 99, user = 99;
  Double(slots::SessionRecordJoin, [&](PPCContext& x, uint8_t* m) {
    user = x.r4.u32;
    pub = StackArgument(m, x, 14);
    priv = StackArgument(m, x, 15);
  });
  Record().member_ids[0] = kUser1;
  Record().open = 1;
  CallArgs(slots::SessionSettingsApply, {kRecord, 2, kScratch, kScratch + 8, kScratch + 24, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1});
  EXPECT_EQ(user, 2u);
  EXPECT_EQ(pub, 0u);
  EXPECT_EQ(priv, 8u);
  EXPECT_EQ(Record().slot_count, 8u);
  EXPECT_EQ(Record().member_ids[0], 0u);
  EXPECT_EQ(Record().open, 0);
}

TEST_F(SessionMembersTest, GameModeContextIsSentOnceWhileJoinedAndEachTimeIdle) {
  auto& sent = Double(slots::UserContextSetTask);
  Record().state = kSessionJoined;
  for (int i = 0; i < 2; ++i) Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameMode, 3});
  EXPECT_EQ(sent.count(), 1u);
  Record().state = kSessionNone;
  for (int i = 0; i < 2; ++i) Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameMode, 3});
  EXPECT_EQ(sent.count(), 3u);
}

TEST_F(SessionMembersTest, OtherContextsGoToThePerUserTable) {
  auto& table = Double(slots::LookupIdTable);
  auto& sent = Double(slots::UserContextSetTask);
  Call(slots::SessionOptionApplyA, {kRecord, 1, 12});
  ASSERT_EQ(table.count(), 1u);
  EXPECT_EQ(table.last().r[1], 0u);  // context 0
  EXPECT_EQ(table.last().r[2], 0u);  // 12 is out of range
  EXPECT_EQ(sent.count(), 0u);
}

TEST_F(SessionMembersTest, ContextValueChecksAndModeMapping) {
  EXPECT_EQ(Call(slots::ContextValueCheck12, {12}).u32(), 0u);
  EXPECT_EQ(Call(slots::ContextValueCheck12, {11}).u32(), 11u);
  EXPECT_EQ(Call(slots::ContextValueCheck7, {6}).u32(), 6u);
  EXPECT_EQ(Call(slots::ContextValueCheck15, {0xFFFFFFFF}).u32(), 0u);
  auto& table = Double(slots::LookupIdTable);
  auto& system = Double(slots::UserContextSetTask);
  for (uint64_t mode : {7ull, 0xFFFFFFFFull, 6ull}) Call(slots::SessionOptionApplyMode, {kRecord, 0, mode});
  ASSERT_EQ(table.count(), 3u);
  EXPECT_EQ(table.calls[0].r[2], 0u);
  EXPECT_EQ(table.calls[1].r[2], 0u);
  EXPECT_EQ(table.calls[2].r[2], 6u);
  EXPECT_EQ(system.count(), 3u);  // 0x800B := 1 each time while no session exists
}

TEST_F(SessionMembersTest, NameBecomesFourLittleOrderedWordsInTheService) {
  rex::WriteBytes(base(), kScratch, "AB\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
  Call(slots::SessionPropertiesApply, {kRecord, 0, kScratch});
  auto& d = sessions::CurrentDirectory();
  EXPECT_EQ(d.Property(kUser0, 0x10000002), (std::vector<uint8_t>{0x00, 0x00, 0x42, 0x41}));
  for (uint32_t k = 1; k < 4; ++k) EXPECT_EQ(d.Property(kUser0, 0x10000002 + k), (std::vector<uint8_t>(4, 0)));
}

TEST_F(SessionMembersTest, ClosingWhileTheCurrentSessionIsCreatingRemovesNobody) {
  Record().state = kSessionCreating;
  Record().system_session = 1;
  Record().open = 1;
  Record().member_ids[3] = kUser1;
  auto& leaves = Double(slots::SessionLeaveRemote);
  Call(slots::SessionSetOpen, {kRecord, 0});
  EXPECT_EQ(Record().open, 0);
  EXPECT_EQ(Record().member_ids[3], kUser1);
  EXPECT_EQ(leaves.count(), 0u);
  // Joined, the same close leaves every member and frees its slot.
  Record().state = kSessionJoined;
  Record().open = 1;
  Record().member_ids[4] = kUser0;
  Record().member_local[4] = 1;
  Record().member_user[4] = 0;
  auto& local = Double(slots::SessionLeaveLocal);
  Call(slots::SessionSetOpen, {kRecord, 0});
  EXPECT_EQ(leaves.count(), 1u);
  EXPECT_EQ(leaves.last().r[1], kUser1);
  EXPECT_EQ(local.count(), 1u);
  EXPECT_EQ(Record().member_ids[3], 0u);
  EXPECT_EQ(Record().member_ids[4], 0u);
}

TEST_F(SessionMembersTest, EndStopsListeningOnlyWhereASessionExists) {
  auto& listen = Double(slots::__imp__XNetQosListen);
  for (uint32_t state : {kSessionCreating, kSessionJoining, kSessionHosting}) {
    Record().state = state;
    Record().qos_listening = 1;
    Record().slot_count = 8;
    Call(slots::SessionEnd, {kRecord});
    EXPECT_EQ(Record().qos_listening, 0);
    EXPECT_EQ(Record().slot_count, 64u);
  }
  ASSERT_EQ(listen.count(), 1u);
  EXPECT_EQ(listen.last().r[4], 2u);  // disable
  EXPECT_EQ(Record().state, kSessionNone);  // the key-only session is deleted at once
}

TEST_F(SessionMembersTest, MemberWhosePlayerTookAnotherUserIsLeftAndJoinedAgainInOnePass) {
  constexpr uint32_t kPlayers = 0x50030000, kTable = 0x50031000, kGetType = 0x82410310;
  Bind(kGetType, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetObjectTypePlayer; });
  WriteU32(kTable + 4 * kNetObjectSlotGetType, kGetType);
  struct Player {
    uint64_t id;
    uint32_t user, slot;
  };
  // The member's player now plays as user 1; a second player asks for a slot past the list.
  const Player players[] = {{kUser0, 1, 2}, {kUser1, 0xFFFFFFFF, 200}};
  uint32_t previous = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t p = kPlayers + 0x1000 * i;
    WriteU32(p, kTable);
    rex::Store64(base(), p + 784, players[i].id);
    WriteU32(p + 820, players[i].user);
    WriteU32(p + 104, players[i].slot);
    if (previous) WriteU32(previous + 4, p);
    previous = p;
  }
  WriteU32(kNetObjectList + 12, kPlayers);
  WriteU32(kNetObjectList + 16, previous);
  Record().state = kSessionHosting;
  Record().system_session = 1;
  Record().open = 1;
  Record().private_slots = 1;
  Record().member_ids[2] = kUser0;
  Record().member_local[2] = 1;
  Record().member_user[2] = 0;
  Double(slots::NetObjectIsLocal, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  auto& leaves = Double(slots::SessionLeaveLocal);
  auto& joins = Double(slots::SessionJoinLocal);
  Call(slots::SessionMembersSync, {kRecord});
  ASSERT_EQ(leaves.count(), 1u);
  EXPECT_EQ(leaves.last().r[1], 0u);
  ASSERT_EQ(joins.count(), 1u);
  EXPECT_EQ(joins.last().r[1], 1u);
  EXPECT_EQ(joins.last().r[2], 1u);  // the private flag
  EXPECT_EQ(Record().member_ids[2], kUser0);
  EXPECT_EQ(Record().member_user[2], 1);
  // Suspended, nothing moves.
  Record().sync_suspended = 1;
  Record().member_user[2] = 3;
  Call(slots::SessionMembersSync, {kRecord});
  EXPECT_EQ(leaves.count(), 1u);
}

TEST_F(SessionMembersTest, Id8ComparesEveryByte) {
  rex::WriteBytes(base(), kScratch, "ABCDEFGH", 8);
  rex::WriteBytes(base(), kScratch + 8, "ABCDEFGH", 8);
  rex::WriteBytes(base(), kScratch + 16, "ABCDEFGX", 8);
  EXPECT_EQ(Call(slots::Id8Compare, {kScratch, kScratch + 8}).u32(), 1u);
  EXPECT_EQ(Call(slots::Id8Compare, {kScratch, kScratch + 16}).u32(), 0u);
}

TEST_F(SessionMembersTest, PropertyValueIsComparesTheLowByte) {
  constexpr uint32_t kProperty = kScratch + 0x100, kTable = kScratch + 0x200, kGet = 0x82410300;
  WriteU32(kProperty, kTable);
  WriteU32(kTable + 24, kGet);
  Bind(kGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1205; });
  EXPECT_EQ(Call(slots::PropertyValueIs, {kProperty, 5}).u32(), 1u);
  EXPECT_EQ(Call(slots::PropertyValueIs, {kProperty, 0x12}).u32(), 0u);
}

// Clearing the start flag: a system session without an online player also
// drops its play step; otherwise only the flag goes.
TEST_F(SessionMembersTest, FlagClearDropsThePlayStepOnlyForASystemSessionWithoutAnOnlinePlayer) {
  struct Case {
    uint8_t system;
    uint32_t online_slot, step_after;
  } cases[] = {{1, 0, 0}, {1, 0x40000000, 2}, {0, 0, 2}};
  for (const Case& c : cases) {
    auto& r = SessionAt(base(), kRecord);
    r.system_session = c.system;
    r.start_wanted = 1;
    r.play_step = 2;
    DoubleReturning(slots::FindOnlinePlayerSlot, c.online_slot);
    Call(slots::SessionRecordFlagClear, {kRecord});
    EXPECT_EQ(r.start_wanted, 0) << int{c.system} << " " << c.online_slot;
    EXPECT_EQ(r.play_step.get(), c.step_after) << int{c.system} << " " << c.online_slot;
  }
}

}  // namespace
}  // namespace tb::test
