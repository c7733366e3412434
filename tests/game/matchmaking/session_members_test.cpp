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

// Runs the session record's routines one at a time on a record in guest memory and checks the
// fields they leave and the calls they pass on. A test usually fills in the record, puts doubles
// in place of the routines further down, calls one routine through its slot, then reads the record
// and the registers the doubles saw. In those registers r[0] is the first argument. The tests
// share the bench's record and guest memory, so loops set the fields again before each case, and
// making a double again starts its count from zero.
class SessionMembersTest : public SessionBench {};

// A record made over scribbled memory: the base part's start values, then the
// online record's own, every member slot empty.
TEST_F(SessionMembersTest, AFreshRecordStartsPublicClosedWithSixtyFourSlotsAndNoMembers) {
  // The 0xA5 fill tells a field the set-up wrote from one it left alone. reserved and
  // settings_request.status still read 0xA5A5A5A5 afterwards, so nobody may count on them being
  // zero in a fresh record.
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
  // The first and last slots stand for the whole list, which would catch a clearing loop that
  // starts late or stops one short. An empty slot is id 0, not local, and user -1, because 0 is a
  // valid user index.
  for (uint32_t i : {0u, kSessionMembers - 1}) {
    EXPECT_EQ(r.member_ids[i], 0u) << i;
    EXPECT_EQ(r.member_local[i], 0) << i;
    EXPECT_EQ(r.member_user[i], -1) << i;
  }
  EXPECT_EQ(r.game_type_known, 0);
  // 0xFFFF goes with a clear known flag: no value is remembered yet for the game type, and the
  // same holds for the game mode below.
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
  // Mode 0 puts the whole capacity of 4 on the first side; modes 1 and 7 put it on the second.
  // Mode 7 shows that the test is for nonzero and not for 1. The fields are dirtied inside the
  // loop because the pass before has already reset them.
  for (const Case c : {Case{0, 4, 0}, Case{1, 0, 4}, Case{7, 0, 4}}) {
    Record().member_ids[5] = kUser1;
    Record().member_local[5] = 1;
    Record().slot_count = 64;
    Record().private_slots = 9;
    Record().open = 1;
    Record().sync_suspended = 1;
    uint32_t a = 99, b = 99;
    // Arguments 11 and 12 are past the eight that travel in registers, so they must be read from
    // the caller's stack while the call is still running. The start value of 99 would remain if
    // SessionCreate were never reached.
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
    // The mode word is kept as it came, so 7 stays 7 here and is not turned into 1. Code that
    // reads private_slots should therefore test for nonzero.
    EXPECT_EQ(Record().private_slots, c.mode) << c.mode;
    EXPECT_EQ(Record().open, 0) << c.mode;
    EXPECT_EQ(Record().sync_suspended, 0) << c.mode;
  }
}

TEST_F(SessionMembersTest, SessionCreateHandsItsArgumentsToTheHostRequest) {
  // SessionCreate has no double here, so the call runs through to the host request and moves the
  // record to the creating state.
  CallArgs(slots::SessionMembersReset, {kRecord, 1, 1, 1, 1, 0, 1, 0, 0, 1, 6, 1});
  EXPECT_EQ(Record().state, kSessionCreating);
  EXPECT_EQ(Record().request_user, 1);
  // Arbitration (4th) lands at +144, peer network (5th) at +143.
  const uint8_t expected[8] = {1, 1, 1, 1, 0, 0, 0, 1};
  // The eight flags go in as 1 1 1 0 1 0 0 1 and are stored as 1 1 1 1 0 0 0 1, because the fourth
  // and fifth change places. A plain copy in argument order would fail this compare.
  EXPECT_EQ(std::memcmp(Record().wanted_settings, expected, 8), 0);
  EXPECT_EQ(Record().wanted_public, 0u);
  // With capacity 6 and mode 1 the whole count is private and the public side is 0.
  EXPECT_EQ(Record().wanted_private, 6u);
}

TEST_F(SessionMembersTest, SettingsApplyWithThePrivateFlagSendsPublicZero) {
  uint32_t pub = 99, priv = 99, user = 99;
  // The user travels in the second register, r4, while the two counts are the 14th and 15th
  // arguments and so lie on the stack.
  Double(slots::SessionRecordJoin, [&](PPCContext& x, uint8_t* m) {
    user = x.r4.u32;
    pub = StackArgument(m, x, 14);
    priv = StackArgument(m, x, 15);
  });
  Record().member_ids[0] = kUser1;
  Record().open = 1;
  // The last two arguments are the capacity, 8, and the private flag, 1, which gives 0 public and
  // 8 private slots. Joining also empties the member list and closes the record, so members of an
  // earlier session do not carry over.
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
  // While joined, the first call sends the value 3 and remembers it, and the second finds it
  // unchanged and is dropped. With no session both calls go out, although 3 is still the value
  // last sent, so the total is 1 + 2 = 3.
  for (int i = 0; i < 2; ++i) Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameMode, 3});
  EXPECT_EQ(sent.count(), 1u);
  Record().state = kSessionNone;
  for (int i = 0; i < 2; ++i) Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameMode, 3});
  EXPECT_EQ(sent.count(), 3u);
}

TEST_F(SessionMembersTest, OtherContextsGoToThePerUserTable) {
  auto& table = Double(slots::LookupIdTable);
  auto& sent = Double(slots::UserContextSetTask);
  // A value out of range does not cancel the call: the context still goes out, with 0 in place of
  // 12.
  Call(slots::SessionOptionApplyA, {kRecord, 1, 12});
  ASSERT_EQ(table.count(), 1u);
  EXPECT_EQ(table.last().r[1], 0u);  // context 0
  EXPECT_EQ(table.last().r[2], 0u);  // 12 is out of range
  EXPECT_EQ(sent.count(), 0u);
}

TEST_F(SessionMembersTest, ContextValueChecksAndModeMapping) {
  // The limit itself is already out of range: 11 passes the check for 12, and 12 becomes 0.
  EXPECT_EQ(Call(slots::ContextValueCheck12, {12}).u32(), 0u);
  EXPECT_EQ(Call(slots::ContextValueCheck12, {11}).u32(), 11u);
  EXPECT_EQ(Call(slots::ContextValueCheck7, {6}).u32(), 6u);
  // The compare has to be unsigned. Taken as a signed -1, 0xFFFFFFFF would be below 15 and would
  // pass through unchanged.
  EXPECT_EQ(Call(slots::ContextValueCheck15, {0xFFFFFFFF}).u32(), 0u);
  auto& table = Double(slots::LookupIdTable);
  auto& system = Double(slots::UserContextSetTask);
  // Each call makes two sends, the mode through the per-user table and a context through
  // UserContextSetTask. Modes 7 and 0xFFFFFFFF fall back to 0, and 6 is the highest that passes
  // here.
  for (uint64_t mode : {7ull, 0xFFFFFFFFull, 6ull}) Call(slots::SessionOptionApplyMode, {kRecord, 0, mode});
  ASSERT_EQ(table.count(), 3u);
  EXPECT_EQ(table.calls[0].r[2], 0u);
  EXPECT_EQ(table.calls[1].r[2], 0u);
  EXPECT_EQ(table.calls[2].r[2], 6u);
  EXPECT_EQ(system.count(), 3u);  // 0x800B := 1 each time while no session exists
}

TEST_F(SessionMembersTest, NameBecomesFourLittleOrderedWordsInTheService) {
  // The 16 bytes are taken as four words of 4 bytes. The first holds 41 42 00 00 and arrives
  // reversed as 00 00 42 41. Word k goes to property 0x10000002 + k, and the three empty words are
  // sent too, as zeros.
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
  // While the session is still being created, the close only lowers the flag. The member keeps its
  // slot and no leave goes out.
  Call(slots::SessionSetOpen, {kRecord, 0});
  EXPECT_EQ(Record().open, 0);
  EXPECT_EQ(Record().member_ids[3], kUser1);
  EXPECT_EQ(leaves.count(), 0u);
  // Joined, the same close leaves every member and frees its slot.
  Record().state = kSessionJoined;
  // The flag has to be raised again because the first close lowered it. Slot 3 has no local mark,
  // so it leaves by its id through the remote call; slot 4 is marked local and goes through the
  // local one.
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
  // The double is made before the loop, so its count covers all three passes. Creating and joining
  // clear the listening flag without a system call, and hosting makes the single one. Hosting
  // comes last because the state check after the loop sees only the last pass.
  for (uint32_t state : {kSessionCreating, kSessionJoining, kSessionHosting}) {
    Record().state = state;
    Record().qos_listening = 1;
    Record().slot_count = 8;
    Call(slots::SessionEnd, {kRecord});
    EXPECT_EQ(Record().qos_listening, 0);
    // Ending puts the count back to the 64 slots a fresh record starts with.
    EXPECT_EQ(Record().slot_count, 64u);
  }
  ASSERT_EQ(listen.count(), 1u);
  EXPECT_EQ(listen.last().r[4], 2u);  // disable
  EXPECT_EQ(Record().state, kSessionNone);  // the key-only session is deleted at once
}

TEST_F(SessionMembersTest, MemberWhosePlayerTookAnotherUserIsLeftAndJoinedAgainInOnePass) {
  constexpr uint32_t kPlayers = 0x50030000, kTable = 0x50031000, kGetType = 0x82410310;
  // The sync learns what an object is by calling through its class table, so the test binds a
  // small guest routine that answers with the player type and puts its address in that table
  // entry.
  Bind(kGetType, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetObjectTypePlayer; });
  WriteU32(kTable + 4 * kNetObjectSlotGetType, kGetType);
  struct Player {
    uint64_t id;
    uint32_t user, slot;
  };
  // The member's player now plays as user 1; a second player asks for a slot past the list.
  const Player players[] = {{kUser0, 1, 2}, {kUser1, 0xFFFFFFFF, 200}};
  uint32_t previous = 0;
  // The objects form a linked list with the next pointer at +4, so each new object is written into
  // the one before it. The id is at +784, the user at +820 and the wanted slot at +104. After the
  // loop, previous is the last object and becomes the list's tail.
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
  // Slot 2 holds kUser0 as local user 0, but the player with that id now has user 1. The pass
  // leaves with the old user, 0, and joins with the new one, 1, and the id stays in slot 2. The
  // second player asks for slot 200 and adds no join, so one join is the whole count.
  Call(slots::SessionMembersSync, {kRecord});
  ASSERT_EQ(leaves.count(), 1u);
  // The local calls name a member by user index, whereas the remote ones pass its 64-bit id.
  EXPECT_EQ(leaves.last().r[1], 0u);
  ASSERT_EQ(joins.count(), 1u);
  EXPECT_EQ(joins.last().r[1], 1u);
  EXPECT_EQ(joins.last().r[2], 1u);  // the private flag
  EXPECT_EQ(Record().member_ids[2], kUser0);
  EXPECT_EQ(Record().member_user[2], 1);
  // Suspended, nothing moves.
  Record().sync_suspended = 1;
  // User 3 no longer matches the player's user 1, so a running sync would leave and join again.
  // The leave count staying at 1 shows that the hold stops it.
  Record().member_user[2] = 3;
  Call(slots::SessionMembersSync, {kRecord});
  EXPECT_EQ(leaves.count(), 1u);
}

TEST_F(SessionMembersTest, Id8ComparesEveryByte) {
  rex::WriteBytes(base(), kScratch, "ABCDEFGH", 8);
  rex::WriteBytes(base(), kScratch + 8, "ABCDEFGH", 8);
  // Only the eighth byte differs, so a compare that stopped early would call the two equal. The
  // answer is 1 for equal and 0 for different, the reverse of memcmp's zero for equal.
  rex::WriteBytes(base(), kScratch + 16, "ABCDEFGX", 8);
  EXPECT_EQ(Call(slots::Id8Compare, {kScratch, kScratch + 8}).u32(), 1u);
  EXPECT_EQ(Call(slots::Id8Compare, {kScratch, kScratch + 16}).u32(), 0u);
}

TEST_F(SessionMembersTest, PropertyValueIsComparesTheLowByte) {
  constexpr uint32_t kProperty = kScratch + 0x100, kTable = kScratch + 0x200, kGet = 0x82410300;
  WriteU32(kProperty, kTable);
  // The value comes from a call through the property's class table, at byte 24, which is entry 6
  // of 4-byte entries.
  WriteU32(kTable + 24, kGet);
  // Of 0x1205 only the low byte, 0x05, counts: 5 matches, and 0x12 does not, although it is the
  // byte above.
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
    // An answer of 0 means no online player was found. The play step falls from 2 to 0 only when
    // that meets a system session; a key-only session keeps it even with an answer of 0.
    DoubleReturning(slots::FindOnlinePlayerSlot, c.online_slot);
    Call(slots::SessionRecordFlagClear, {kRecord});
    EXPECT_EQ(r.start_wanted, 0) << int{c.system} << " " << c.online_slot;
    EXPECT_EQ(r.play_step.get(), c.step_after) << int{c.system} << " " << c.online_slot;
  }
}

// Argument i (from 1) as the called routine sees it.
std::vector<uint32_t> ArgumentsOf(PPCContext& x, uint8_t* m, unsigned n) {
  // This must be called from inside a double, while the called routine's registers and the
  // caller's stack slots still hold the arguments.
  std::vector<uint32_t> out;
  for (unsigned i = 1; i <= n; ++i) out.push_back(ArgumentAt(x, m, i));
  return out;
}

// The record's join and create-from-info hand all fifteen arguments on, those
// past the registers from the caller's stack slots.
TEST_F(SessionMembersTest, JoinAndCreateFromInfoHandOnAllFifteenArguments) {
  std::vector<uint32_t> args;
  // The values run 0x101, 0x202 up to 0xF0F. They all differ, and each has a second byte set, so a
  // swapped argument or one cut to a byte would show.
  for (uint32_t i = 1; i <= 15; ++i) args.push_back(0x100 * i + i);
  for (rex::GuestFunctionSlot* pair : {&slots::SessionRecordJoin, &slots::SessionRecordCreateFromInfo}) {
    std::vector<uint32_t> seen;
    const auto record = [&](PPCContext& x, uint8_t* m) { seen = ArgumentsOf(x, m, 15); };
    Double(slots::SessionJoinTask, record);
    Double(slots::SessionCreateNoKeyTask, record);
    CallArgs(*pair, args);
    EXPECT_EQ(seen, args);
  }
}

TEST_F(SessionMembersTest, ModifyIsTheSettingsRequestWithTheSameRegisters) {
  auto& request = Double(slots::SessionSettingsRequest);
  Call(slots::SessionRecordModify, {kRecord, 1, 2, 3, 4, 5, 6});
  ASSERT_EQ(request.count(), 1u);
  // Register 0 carries the record and register i the number i, so this compares all seven
  // registers in one loop.
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(request.last().r[i], i == 0 ? kRecord : i) << i;
}

// The slot set-up keeps the count and the flag, then modifies the session
// with the four low bytes and the count on the side the flag picks.
TEST_F(SessionMembersTest, SlotConfigSetSendsTheLowBytesAndSplitsTheCountByThePrivateFlag) {
  struct Case {
    uint32_t private_word;
    uint8_t private_slots;
    uint32_t pub, priv;
  };
  // Only the low byte of the flag word counts: 0x100 is public, because its low byte is 0, and
  // 0x1FF is private. The flag is stored as 0 or 1, so 0x1FF leaves 1, unlike the members reset,
  // which keeps its mode word whole.
  for (const Case c : {Case{0, 0, 6, 0}, Case{0x100, 0, 6, 0}, Case{1, 1, 0, 6}, Case{0x1FF, 1, 0, 6}}) {
    Record().private_slots = 7;
    Record().slot_count = 64;
    std::vector<uint32_t> seen;
    Double(slots::SessionRecordModify, [&](PPCContext& x, uint8_t* m) { seen = ArgumentsOf(x, m, 7); });
    Call(slots::SessionSlotConfigSet, {kRecord, 0x101, 0x2FE, 0x3, 0x480, 6, c.private_word});
    // The four option words are cut to their low bytes, so 0x2FE arrives as 0xFE and 0x480 as
    // 0x80. The count 6 goes whole to one side and 0 to the other.
    EXPECT_EQ(seen, (std::vector<uint32_t>{kRecord, 0x01, 0xFE, 0x03, 0x80, c.pub, c.priv})) << c.private_word;
    EXPECT_EQ(Record().private_slots, c.private_slots) << c.private_word;
    EXPECT_EQ(Record().slot_count, 6u) << c.private_word;
  }
}

// The listen data's ranked byte: kept when it changes; a live listen is
// updated (flag 4) and, when the update fails, switched off (flag 2).
TEST_F(SessionMembersTest, ListenByteChangeUpdatesALiveListenAndDropsItWhenTheUpdateFails) {
  const uint64_t id = kRecord + offsetof(SessionRecord, info), data = kRecord + offsetof(SessionRecord, listen_config);
  struct Case {
    uint8_t listening, before, byte;
    uint32_t answer;
    size_t calls;
    uint8_t listening_after;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 1},  // the same byte: nothing
      {0, 0, 1, 0, 0, 0},  // not listening: only kept
      {1, 0, 1, 0, 1, 1},  // updated
      {1, 1, 0, 5, 2, 0},  // update refused: listening stops
  };
  for (const Case& c : cases) {
    Record().qos_listening = c.listening;
    Record().listen_ranked = c.before;
    // The case's answer applies only to the update call, which carries flag 4, and the switch-off
    // with flag 2 succeeds. In the last row the update returns 5, so a second call follows and the
    // listening flag drops.
    auto& listen = Double(slots::__imp__XNetQosListen, [&](PPCContext& x, uint8_t*) {
      x.r3.u64 = x.r7.u32 == 4 ? c.answer : 0;
    });
    // The added 0x200 must be ignored, as only the low byte is the new value. That byte is stored
    // even when the update is refused.
    Call(slots::QosListenDataByteSet, {kRecord, 0x200u | c.byte});
    EXPECT_EQ(Record().listen_ranked, c.byte);
    EXPECT_EQ(Record().qos_listening, c.listening_after) << int{c.before} << int{c.byte};
    ASSERT_EQ(listen.count(), c.calls) << int{c.before} << int{c.byte};
    if (c.calls >= 1) {
      const auto& r = listen.calls[0].r;
      EXPECT_EQ((std::vector<uint64_t>{r[0], r[1], r[2], r[3], r[4]}), (std::vector<uint64_t>{id, data, 12, 0, 4}));
    }
    if (c.calls == 2) {
      const auto& r = listen.calls[1].r;
      // Switching off needs only the session id and the flag, so the data pointer and its length
      // are zero.
      EXPECT_EQ((std::vector<uint64_t>{r[0], r[1], r[2], r[3], r[4]}), (std::vector<uint64_t>{id, 0, 0, 0, 2}));
    }
  }
}

// The frame step syncs members and drives the record, then starts listening
// for the current session: a system session only while hosting (4096 bits),
// a key-only one while hosting or joined (16384 bits).
TEST_F(SessionMembersTest, FrameStepStartsListeningForTheCurrentSessionByItsKind) {
  const uint64_t id = kRecord + offsetof(SessionRecord, info), data = kRecord + offsetof(SessionRecord, listen_config);
  struct Case {
    uint8_t system;
    uint32_t state, current;
    uint8_t listening;
    uint32_t answer;
    uint64_t bits;  // 0: no listen
  };
  // The rows without a listen are a system session that is only joined, a session still being
  // created, a record that is not the current one, and one already listening. The last row tries
  // to listen and gets error 9.
  const Case cases[] = {
      {1, kSessionHosting, kRecord, 0, 0, 4096},    {1, kSessionJoined, kRecord, 0, 0, 0},
      {0, kSessionJoined, kRecord, 0, 0, 16384},    {0, kSessionHosting, kRecord, 0, 0, 16384},
      {0, kSessionCreating, kRecord, 0, 0, 0},      {0, kSessionHosting, kOther, 0, 0, 0},
      {0, kSessionHosting, kRecord, 1, 0, 0},       {0, kSessionHosting, kRecord, 0, 9, 16384},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.system) + " " + std::to_string(c.state) + " " +
                             std::to_string(c.current) + " " + std::to_string(c.listening) + " " +
                             std::to_string(c.answer);
    Record().system_session = c.system;
    Record().state = c.state;
    Record().qos_listening = c.listening;
    Record().listen_config = 0;
    WriteU32(kCurrentSessionRecordPtr, c.current);
    // The sync and the driver are doubled so that they cannot change the state the row has just
    // set. Both are expected once in each row, also where no listen follows.
    auto& sync = Double(slots::SessionMembersSync);
    auto& driver = Double(slots::SessionLifecycleDriver);
    DoubleReturning(slots::NetConfigGet, 0x00C0FFEE);
    auto& listen = Double(slots::__imp__XNetQosListen, [&](PPCContext& x, uint8_t*) { x.r3.u64 = c.answer; });
    Call(slots::QosListenUpdate, {kRecord});
    ASSERT_EQ(sync.count(), 1u) << what;
    EXPECT_EQ(sync.last().r[0], kRecord);
    ASSERT_EQ(driver.count(), 1u) << what;
    EXPECT_EQ(driver.last().r[0], kRecord);
    if (c.bits == 0) {
      EXPECT_EQ(listen.count(), 0u) << what;
      // The configuration word is still 0 here, so it is fetched into the record only when a
      // listen is about to start.
      EXPECT_EQ(Record().listen_config, 0u) << what;
      EXPECT_EQ(Record().qos_listening, c.listening) << what;
      continue;
    }
    ASSERT_EQ(listen.count(), 1u) << what;
    const auto& r = listen.last().r;
    EXPECT_EQ((std::vector<uint64_t>{r[0], r[1], r[2], r[3], r[4]}), (std::vector<uint64_t>{id, data, 12, c.bits, 13}))
        << what;
    EXPECT_EQ(Record().listen_config, 0x00C0FFEEu) << what;
    // A failed listen leaves the flag at 0, the same value that let this attempt start, while the
    // fetched configuration stays in the record.
    EXPECT_EQ(Record().qos_listening, c.answer == 0 ? 1 : 0) << what;
  }
}

// Reopening closes and restores the open flag with the member sync held,
// only when one side has players and the other room (a and d, or c and b).
TEST_F(SessionMembersTest, ReopenClosesAndRestoresTheOpenFlagOnlyWhenAPairIsPositive) {
  struct Case {
    int32_t a, b, c, d;
    bool reopens;
  };
  // Both halves of a pair must be above zero, compared as signed numbers, so -1 does not count as
  // players or room. The last row has a and b positive, which is not a pair, and does nothing.
  const Case cases[] = {
      {1, 0, 0, 1, true},   {1, 0, 0, 0, false}, {0, 0, 0, 1, false}, {-1, 0, 0, 1, false},
      {1, 0, 0, -1, false}, {0, 1, 1, 0, true},  {0, 0, 1, 0, false}, {0, 1, 0, 0, false},
      {0, -1, 1, 0, false}, {0, 1, -1, 0, false}, {1, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    for (uint8_t open : {uint8_t{0}, uint8_t{1}}) {
      Record().open = open;
      Record().sync_suspended = 0;
      auto& set_open = Double(slots::SessionSetOpen);
      Call(slots::SessionRecordReopen, {kRecord, static_cast<uint32_t>(c.a), static_cast<uint32_t>(c.b),
                                        static_cast<uint32_t>(c.c), static_cast<uint32_t>(c.d)});
      const std::string what = std::to_string(c.a) + std::to_string(c.b) + std::to_string(c.c) + std::to_string(c.d);
      if (!c.reopens) {
        EXPECT_EQ(set_open.count(), 0u) << what;
        EXPECT_EQ(Record().sync_suspended, 0) << what;
        continue;
      }
      // The hold outlasts the call, so the member sync stays off until SessionRecordResumeSync
      // lifts it.
      EXPECT_EQ(Record().sync_suspended, 1) << what;
      ASSERT_EQ(set_open.count(), 2u) << what;
      EXPECT_EQ(set_open.calls[0].r[0], kRecord);
      EXPECT_EQ(set_open.calls[0].r[1], 0u);
      EXPECT_EQ(set_open.calls[1].r[0], kRecord);
      // SessionSetOpen clears the open flag, so the old value has to be read before the first call
      // for the second to restore it. A record that was already closed gets two calls with 0.
      EXPECT_EQ(set_open.calls[1].r[1], open);
    }
  }
  Call(slots::SessionRecordResumeSync, {kRecord});
  EXPECT_EQ(Record().sync_suspended, 0);
}

// The option setters reach the record's context operation: B and the flag go
// to the per-user table, the ranked and game-mode ones to the session and
// the listen data.
TEST_F(SessionMembersTest, OptionSettersSendTheirContextAndValue) {
  auto& table = Double(slots::LookupIdTable);
  struct Case {
    rex::GuestFunctionSlot* slot;
    uint64_t value;
    uint32_t context, sent;
  };
  // The limit for B is 15, so 14 passes and 15 becomes 0. The flag setter looks at the low byte
  // alone and sends 0 or 1: 0x100 gives 0 and 2 gives 1.
  const Case cases[] = {{&slots::SessionOptionApplyB, 14, 2, 14},       {&slots::SessionOptionApplyB, 15, 2, 0},
                        {&slots::SessionOptionApplyFlag, 0x100, 3, 0},  {&slots::SessionOptionApplyFlag, 2, 3, 1},
                        {&slots::SessionOptionApplyFlag, 0, 3, 0}};
  for (const Case& c : cases) {
    Call(*c.slot, {kRecord, 1, c.value});
    ASSERT_GT(table.count(), 0u);
    EXPECT_EQ(table.last().r[0], 1u) << c.value;
    EXPECT_EQ(table.last().r[1], c.context) << c.value;
    EXPECT_EQ(table.last().r[2], c.sent) << c.value;
  }
  EXPECT_EQ(table.count(), 5u);

  struct Pair {
    rex::GuestFunctionSlot* slot;
    uint64_t value;
    uint32_t context, sent, listen_byte;
  };
  // The ranked setter sends opposite values: ranked 1 goes out as game type 0 with listen byte 1,
  // and 0x100, whose low byte is 0, as game type 1 with listen byte 0. The game-mode routine sends
  // 0 to both places although 7 was passed.
  const Pair pairs[] = {{&slots::SessionRankedSet, 1, kContextGameType, 0, 1},
                        {&slots::SessionRankedSet, 0x100, kContextGameType, 1, 0},
                        {&slots::SessionGameModeClear, 7, kContextGameMode, 0, 0}};
  for (const Pair& c : pairs) {
    auto& context = Double(slots::UserContextSetTask);
    auto& listen = Double(slots::QosListenDataByteSet);
    Call(*c.slot, {kRecord, 1, c.value});
    ASSERT_EQ(context.count(), 1u) << c.value;
    EXPECT_EQ(context.last().r[0], kRecord);
    EXPECT_EQ(context.last().r[1], 1u);
    EXPECT_EQ(context.last().r[2], c.context) << c.value;
    EXPECT_EQ(context.last().r[3], c.sent) << c.value;
    ASSERT_EQ(listen.count(), 1u) << c.value;
    EXPECT_EQ(listen.last().r[0], kRecord);
    // Only the low byte is compared, since QosListenDataByteSet uses no more of the word than
    // that.
    EXPECT_EQ(listen.last().r[1] & 0xFF, c.listen_byte) << c.value;
  }

  auto& property = Double(slots::SessionUserPropertySet);
  // The caller gives only the user and the value; the routine adds the property id 0x10000001
  // itself.
  Call(slots::SessionFixedPropertySetB, {kRecord, 1, 0xC0FFEE});
  ASSERT_EQ(property.count(), 1u);
  EXPECT_EQ(property.last().r[0], kRecord);
  EXPECT_EQ(property.last().r[1], 1u);
  EXPECT_EQ(property.last().r[2], 0x10000001u);
  EXPECT_EQ(property.last().r[3], 0xC0FFEEu);
}

// Game type and mode each remember their own last value while a session
// exists: a repeat of one is dropped, the other still goes out.
TEST_F(SessionMembersTest, GameTypeAndModeAreRememberedApartWhileHosting) {
  auto& sent = Double(slots::UserContextSetTask);
  Record().state = kSessionHosting;
  Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameType, 4});
  EXPECT_EQ(Record().game_type_known, 1);
  EXPECT_EQ(Record().game_type, 4u);
  EXPECT_EQ(Record().game_mode_known, 0);
  EXPECT_EQ(Record().game_mode, 0xFFFFu);
  // The mode has the same value as the type just sent, yet it still goes out, because each is
  // compared only with its own last value. The sends are type 4, mode 4 and type 5, and the
  // repeated type 4 is dropped, which makes three.
  Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameMode, 4});
  EXPECT_EQ(Record().game_mode_known, 1);
  EXPECT_EQ(Record().game_mode, 4u);
  Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameType, 4});
  Call(slots::SessionRecordContextSet, {kRecord, 0, kContextGameType, 5});
  ASSERT_EQ(sent.count(), 3u);
  EXPECT_EQ(sent.last().r[2], kContextGameType);
  EXPECT_EQ(sent.last().r[3], 5u);
  EXPECT_EQ(Record().game_type, 5u);
}

// Each entry of the session record's class table reaches its own routine.
TEST_F(SessionMembersTest, EachClassTableEntryReachesItsRoutine) {
  const struct {
    uint32_t slot;
    rex::GuestFunctionSlot* routine;
  } entries[] = {
      {kSlotDelete, &slots::SessionRecordDelete},        {kSlotFrameStep, &slots::QosListenUpdate},
      {kSlotCreate, &slots::SessionCreate},              {kSlotJoin, &slots::SessionRecordJoin},
      {kSlotModify, &slots::SessionRecordModify},        {kSlotEnd, &slots::SessionEnd},
      {kSlotUserProperty, &slots::SessionRecordUserPropertySet}, {kSlotUserContext, &slots::SessionRecordContextSet},
      {kSlotSettingsChanging, &slots::SessionRecordNoOp}, {kSlotSettingsDone, &slots::SessionRecordNoOp},
  };
  for (const auto& e : entries) {
    auto& called = Double(*e.routine);
    // The call goes through the address stored in guest memory, 4 bytes per entry, so it checks
    // the table itself and not only the routines. The two settings entries share one empty
    // routine, so these rows cannot tell them apart.
    CallGuestAddress(ctx(), base(), ReadU32(kSessionRecordClass + 4 * e.slot), {kRecord});
    EXPECT_GE(called.count(), 1u) << e.slot;
  }
}

TEST_F(SessionMembersTest, DeleteDestroysAndFreesOnlyWithFlagOne) {
  // Bit 0 alone decides the free: 2 destroys and keeps the memory, 3 destroys and frees. The
  // record's address comes back in each case, even when its memory has been handed to GameFree.
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    auto& destroy = Double(slots::SessionRecordDestroy);
    auto& free = Double(slots::GameFree);
    EXPECT_EQ(Call(slots::SessionRecordDelete, {kRecord, flags}).u32(), kRecord);
    ASSERT_EQ(destroy.count(), 1u);
    EXPECT_EQ(destroy.last().r[0], kRecord);
    ASSERT_EQ(free.count(), flags & 1u) << flags;
    if (flags & 1) {
      EXPECT_EQ(free.last().r[0], kRecord);
    }
  }
}

// One pass of the member sync over remote players: a member whose player
// is gone leaves; a new remote player joins at its own slot; no id, a
// member already listed, a slot taken or past the list joins nobody.
TEST_F(SessionMembersTest, RemotePlayersJoinAtTheirSlotsAndAGoneMemberLeaves) {
  constexpr uint32_t kPlayers = 0x50030000, kTable = 0x50031000, kGetType = 0x82410310;
  constexpr uint64_t kGone = 0x0009000000000C01ull, kLate = 0x0009000000000C02ull, kFar = 0x0009000000000C03ull;
  Bind(kGetType, [](PPCContext& c, uint8_t*) { c.r3.u64 = kNetObjectTypePlayer; });
  WriteU32(kTable + 4 * kNetObjectSlotGetType, kGetType);
  struct Player {
    uint64_t id;
    uint32_t slot;
  };
  // In list order: id 0 is skipped, kUser1 takes slot 5, kUser0 is already listed, and kLate finds
  // slot 5 just taken. kFar is refused at 128 and 0xFFFFFFFF and then gets 127, the last slot,
  // since a refusal does not list it. Id 1 takes slot 11, which makes three joins.
  const Player players[] = {{0, 9},     {kUser1, 5},       {kUser0, 2}, {kLate, 5},
                            {kFar, 128}, {kFar, 0xFFFFFFFF}, {kFar, 127}, {1, 11}};
  uint32_t previous = 0;
  for (uint32_t i = 0; i < std::size(players); ++i) {
    const uint32_t p = kPlayers + 0x1000 * i;
    WriteU32(p, kTable);
    rex::Store64(base(), p + 784, players[i].id);
    WriteU32(p + 820, 0xFFFFFFFF);
    WriteU32(p + 104, players[i].slot);
    if (previous) WriteU32(previous + 4, p);
    previous = p;
  }
  WriteU32(kNetObjectList + 12, kPlayers);
  WriteU32(kNetObjectList + 16, previous);
  Record().state = kSessionJoined;
  Record().system_session = 1;
  Record().open = 1;
  Record().private_slots = 0;
  Record().member_ids[2] = kUser0;  // still here
  Record().member_ids[7] = kGone;
  // Answering 0 for every object sends the players down the remote path, so the local join must
  // stay unused.
  DoubleReturning(slots::NetObjectIsLocal, 0);
  auto& leaves = Double(slots::SessionLeaveRemote);
  auto& joins = Double(slots::SessionJoinRemote);
  auto& local = Double(slots::SessionJoinLocal);
  Call(slots::SessionMembersSync, {kRecord});
  ASSERT_EQ(leaves.count(), 1u);
  EXPECT_EQ(leaves.last().r[1], kGone);
  EXPECT_EQ(Record().member_ids[7], 0u);
  ASSERT_EQ(joins.count(), 3u);
  EXPECT_EQ(joins.calls[0].r[0], kRecord);
  EXPECT_EQ(joins.calls[0].r[1], kUser1);
  // The third argument is the private flag, taken from the record's private_slots, which is 0
  // here.
  EXPECT_EQ(joins.calls[0].r[2], 0u);
  EXPECT_EQ(joins.calls[1].r[1], kFar);
  EXPECT_EQ(joins.calls[2].r[1], 1u) << "an id of 1 is a player's like any other";
  EXPECT_EQ(local.count(), 0u);
  EXPECT_EQ(Record().member_ids[5], kUser1);
  EXPECT_EQ(Record().member_local[5], 0);
  // A remote member has no user on this console, so its slot keeps user -1 with the local mark
  // clear.
  EXPECT_EQ(Record().member_user[5], -1);
  EXPECT_EQ(Record().member_ids[127], kFar);
  EXPECT_EQ(Record().member_ids[2], kUser0);
  EXPECT_EQ(Record().member_ids[9], 0u);
  // A second pass finds everyone listed.
  Call(slots::SessionMembersSync, {kRecord});
  // kLate still asks for slot 5 and still finds it taken, so the join count stays at 3.
  EXPECT_EQ(joins.count(), 3u);
  EXPECT_EQ(leaves.count(), 1u);
  // With the current session not the service's, nothing is synced.
  Record().member_ids[5] = 0;
  // Slot 5 was just emptied, so a running sync would join kUser1 again. With system_session at 0
  // the count does not move, which shows that this flag alone stops the pass.
  Record().system_session = 0;
  Call(slots::SessionMembersSync, {kRecord});
  EXPECT_EQ(joins.count(), 3u);
}

}  // namespace
}  // namespace tb::test
