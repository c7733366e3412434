/*
 * Exercises the fixed table of peer records and the routines around it by calling them through
 * their slots and reading the results from guest memory. A record is taken from the table, filed
 * under an id when it is activated, taken out of the id map when it is deactivated, and given back
 * when its slot is released. The id lists, the owner word and the table's free count are shared
 * state, so the order of calls within a test matters. Where a callee would hide a step or needs a
 * chosen answer, a double stands in for it and records its arguments, and it is put in place
 * before the call it observes.
 */
#include <algorithm>
#include <set>

#include "game/net_transport/peer_bench.h"
#include "consolelib/net_library.h"
#include "game_pools/pools.h"
#include "net_core/peer_properties.h"
#include "net_transport/property_lists.h"
#include "net_transport/sync_states.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_records.h"
#include "support/lobby_tables.h"

namespace tb::test {
namespace {

// Adds views of the record table and the two id lists to the bench, which has already taken one
// record for this console before a test body runs. Tests therefore start with index 63 in use, and
// the first record they take is index 62.
class PeerRecordsTest : public PeerBench {
 protected:
  // Plain address arithmetic with no bounds check, so i must stay within 0 to 63.
  uint32_t RecordAt(uint32_t i) const { return Table() + i * static_cast<uint32_t>(sizeof(PeerRecord)); }
  std::vector<uint32_t> Parked() const { return IdListKeys(base(), kParkedPeerIdList); }
  // Only looks at the list: after it has answered 0, id 0 is still among the free ids.
  uint32_t FirstFree() { return Call(slots::FreePeerIdFirst).u32(); }
};

// Follows the table from nearly full to empty and back. Free records form a stack: the record
// released last is the one taken next.
TEST_F(PeerRecordsTest, RecordsComeFromTheTableEndAndAReleasedOneIsNextAgain) {
  // The bench took the last record for this console.
  EXPECT_EQ(Own(), RecordAt(63));
  // The stored index is the record's position counted from the table's start, not the order in
  // which it was taken.
  EXPECT_EQ(Peer(base(), Own()).record_index, 63);
  const uint32_t second = Take(0, 5);
  EXPECT_EQ(second, RecordAt(62));
  EXPECT_EQ(Call(slots::SlotPeerGet, {5}).u32(), second);
  // Slot 0 is a valid connection, so it must be told apart from the -1 used below for a take
  // without a slot.
  const uint32_t first_connection = Take(0, 0);
  EXPECT_EQ(Call(slots::SlotPeerGet, {0}).u32(), first_connection);
  // Three of the 64 records are gone by now (this console's, second and first_connection), so 61
  // more takes use up the table exactly.
  for (int i = 0; i < 61; ++i) ASSERT_NE(Take(0, -1), 0u);
  // Both takes fail for want of a record. Slot 7 was empty and slot 5 is held, and the lookups
  // below show that a failed take changes neither.
  EXPECT_EQ(Take(0, 7), 0u);
  EXPECT_EQ(Take(0, 5), 0u);
  EXPECT_EQ(PeerList(base()).free, 0u);
  EXPECT_EQ(Call(slots::SlotPeerGet, {7}).u32(), 0u);  // no slot touched without a record
  EXPECT_EQ(Call(slots::SlotPeerGet, {5}).u32(), second) << "nor a held one";
  // The order of the two releases decides the takes below: second goes back last and so comes out
  // first. The third take finds nothing again.
  Call(slots::SlotRelease, {first_connection});
  EXPECT_EQ(Call(slots::SlotPeerGet, {0}).u32(), 0u);
  Call(slots::SlotRelease, {second});
  EXPECT_EQ(Call(slots::SlotPeerGet, {5}).u32(), 0u);
  EXPECT_EQ(Take(0, 9), second);
  EXPECT_EQ(Take(0, 9), first_connection);
  EXPECT_EQ(Take(0, 9), 0u);
}

// With an allocator that answers null, the create leaves a null table address and a free count of
// zero, so a later take answers 0 instead of handing out an address counted from null.
TEST_F(PeerRecordsTest, ATableThatCannotBeMadeLeavesNoRecordToTake) {
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  // The bench's own table has left a count here. It is zeroed by hand so that the take below
  // depends on what this create does.
  PeerList(base()).free = 0;
  LogCapture log;
  Call(slots::SlotTableCreate);
  EXPECT_EQ(Table(), 0u);
  EXPECT_EQ(Take(1, -1), 0u);
  EXPECT_TRUE(log.Contains("network stays off"));
}

// The second argument of the release picks the list: 0 gives the id back to the end of the free
// list, 1 goes to the parked list.
TEST_F(PeerRecordsTest, IdsComeFromTheFrontAndReturnLastParkedOnesNever) {
  EXPECT_EQ(FirstFree(), 0u);
  const uint32_t a = Take(0, 1);
  // Removing 5 moves the first id into its place.
  Call(slots::PeerActivate, {a, 5});
  // Removal keeps the list dense without shifting it. From 0 1 2 3 4 5 6 7, the front id 0 is
  // written over 5 and the front is dropped, which leaves 1 2 3 4 0 6 7. Ids are therefore not
  // handed out in ascending order for good.
  const std::vector<uint32_t> ids = FreeIds();
  const std::vector<uint32_t> front(ids.begin(), ids.begin() + 7);
  EXPECT_EQ(front, (std::vector<uint32_t>{1, 2, 3, 4, 0, 6, 7}));
  EXPECT_EQ(FirstFree(), 1u);
  Call(slots::PeerIdRelease, {5, 0});
  EXPECT_EQ(FreeIds().back(), 5u);
  EXPECT_EQ(FreeIds().size(), 128u);
  // The parked list already holds 0..7; a parked id is never handed out.
  Call(slots::PeerIdRelease, {3, 1});
  EXPECT_EQ(Parked(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Ids no node of a list can hold are ignored.
  Call(slots::PeerIdRelease, {200, 0});
  Call(slots::PeerIdRelease, {9, 1});
  EXPECT_EQ(FreeIds().size(), 128u);
  EXPECT_EQ(Parked().size(), 8u);
}

// With nothing left to hand out, the answer is the invalid id. Callers must compare with that
// value, because 0 is a valid id.
TEST_F(PeerRecordsTest, AnEmptyFreeListAnswersTheInvalidId) {
  for (uint32_t id = 0; id < kPeerIds; ++id) Call(slots::IdListRemove, {kFreePeerIdList, id});
  EXPECT_TRUE(FreeIds().empty());
  EXPECT_EQ(FirstFree(), kPeerIdInvalid);
}

// Deactivating makes the self reference stale but keeps its key, so a holder can still see which
// id it meant, while the id entry itself goes back to the invalid id. The record can then be
// activated again under another id.
TEST_F(PeerRecordsTest, ActivationFilesTheRecordUnderItsIdUntilCleared) {
  const uint32_t r = Join(3, 5);
  EXPECT_EQ(Call(slots::PeerFindById, {5}).u32(), r);
  EXPECT_EQ(Peer(base(), r).self_ref.kind, kPeerRefLive);
  EXPECT_EQ(Peer(base(), r).self_ref.key, 5u);
  Call(slots::PeerDeactivate, {r});
  EXPECT_EQ(Call(slots::PeerFindById, {5}).u32(), 0u);
  EXPECT_EQ(Peer(base(), r).id_entry.key, kPeerIdInvalid);
  EXPECT_EQ(Peer(base(), r).self_ref.kind, kPeerRefStale);
  EXPECT_EQ(Peer(base(), r).self_ref.key, 5u);
  Call(slots::PeerActivate, {r, 6});
  // The property list is emptied and then given up, after its record left the id map.
  std::vector<std::string> steps;
  // The double notes the list's address as well as the call, so a release aimed at another
  // record's list would show up as a different step.
  Double(slots::PropertyListReleaseAll, [&](PPCContext& c, uint8_t*) {
    steps.push_back(c.r3.u32 == r + kPeerProperties ? "release" : "release elsewhere");
  });
  Double(slots::PropertyListClear, [&](PPCContext& c, uint8_t*) {
    steps.push_back(c.r3.u32 == r + kPeerProperties ? "clear" : "clear elsewhere");
  });
  Call(slots::PeerRecordClear, {r});
  EXPECT_EQ(Call(slots::PeerFindById, {6}).u32(), 0u);
  EXPECT_EQ(steps, (std::vector<std::string>{"release", "release", "clear"}));
  // Only this console's own record is still linked, and the cleared one keeps no pointer to a
  // neighbour.
  EXPECT_EQ(PeerList(base()).count, 1u);
  EXPECT_EQ(Peer(base(), r).next, 0u);
}

// The key is -1 while property 6 has no sync state or the record is inactive. Otherwise the values
// below fit a rank times 128 plus the peer id, so a higher rank outweighs any id below 128.
TEST_F(PeerRecordsTest, HostRankKeyFollowsTheCandidacyProperties) {
  const uint32_t r = Join(2, 12);
  const uint32_t p6 = PeerProperty(r, 6);
  // Property 6's class answers the byte it holds.
  const uint32_t table = 0x5E100000;
  WriteU32(table + kPropertyGetValueSlot,
           StandIn([](PPCContext& c, uint8_t* b) { c.r3.u64 = Load8(b, c.r3.u32 + kPropertyValueByte); }));
  InstallFunctionTable();
  WriteU32(p6, table);
  EXPECT_EQ(Call(slots::PeerHostRankKey, {r}).s32(), -1) << "no replication record yet";
  WriteU32(p6 + kPropertySyncState, 0x5E200000);
  struct Row {
    uint8_t p6, p9, p10;
    int32_t key;
  };
  // The id is 12: 140 is 1 * 128 + 12, 268 is 2 * 128 + 12 and 396 is 3 * 128 + 12. Property 9
  // outranks 10, and both together count no more than 9 alone. With 5 in property 6 the two flags
  // are passed over and the lowest rank remains.
  for (const Row& row : {Row{0, 0, 0, 140}, Row{0, 1, 0, 396}, Row{0, 0, 1, 268}, Row{0, 1, 1, 396}, Row{5, 1, 1, 140}}) {
    WriteU8(p6 + kPropertyValueByte, row.p6);
    WriteU8(PeerProperty(r, 9) + kPropertyValueByte, row.p9);
    WriteU8(PeerProperty(r, 10) + kPropertyValueByte, row.p10);
    EXPECT_EQ(Call(slots::PeerHostRankKey, {r}).s32(), row.key) << int(row.p6) << int(row.p9) << int(row.p10);
  }
  // The sync state is still set here, so this -1 comes from the deactivation alone.
  Call(slots::PeerDeactivate, {r});
  EXPECT_EQ(Call(slots::PeerHostRankKey, {r}).s32(), -1);
}

// The owner word and the records' own flags are separate. Setting a second record's flag moves the
// word but leaves the first flag set, and clearing a flag that was not set leaves the word alone.
TEST_F(PeerRecordsTest, OnlyTheOwnerRecordsFlagClearsTheOwnerWord) {
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), Own());
  const uint32_t host = Join(1, 1);
  Call(slots::LobbyManagerSetActive, {host, 0});  // its flag was clear
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), Own());
  Call(slots::LobbyManagerSetActive, {host, 1});
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), host);
  EXPECT_EQ(Peer(base(), Own()).lobby_owner, 1) << "the first record keeps its flag";
  // Releasing the owner empties the word. It does not fall back to this console's record, although
  // that one still has its flag.
  Call(slots::SlotRelease, {host});
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), 0u);
}

// A kept stamp goes into the other of two slots and the selector changes, its low bit naming the
// newest slot. A stamp that is not newer changes nothing.
TEST_F(PeerRecordsTest, TimeStampsKeepTheNewerOfTwoSlots) {
  const uint32_t r = Join(1, 1);
  auto& p = Peer(base(), r);
  struct Step {
    uint32_t s;
    bool kept;
  };
  // Newer is judged by the signed 32-bit difference. 0x80000006 - 6 is 0x80000000, which is
  // negative, so it is dropped; 0x80000005 - 6 is 0x7FFFFFFF, the largest step forward, so it is
  // kept. An equal stamp differs by 0 and is dropped.
  for (const Step& step : {Step{5, true}, Step{5, false}, Step{6, true}, Step{0x80000006, false}, Step{0x80000005, true}}) {
    const uint32_t selector = p.remote_base_selector;
    Call(slots::PeerTimeStampRecord, {r, step.s});
    EXPECT_EQ(p.remote_base_selector != selector, step.kept) << std::hex << step.s;
    if (step.kept) {
      EXPECT_EQ(p.remote_bases[p.remote_base_selector & 1], step.s);
    }
  }
  p.remote_bases[p.remote_base_selector & 1] = 0xFFFFFFFF;
  Call(slots::PeerTimeStampRecord, {r, 0});
  EXPECT_EQ(p.remote_bases[p.remote_base_selector & 1], 0u) << "wraps";
}

// The routine returns a base and writes the index of that base to out. While a new base is
// pending, it uses the one the selector does not name: selector 1 gives 2000 and index 1, and with
// a pending base 1000 and index 0.
TEST_F(PeerRecordsTest, OutgoingTimesReferToTheOtherBaseWhileANewOneIsPending) {
  const uint32_t r = Join(1, 1), out = 0x5E300000;
  auto& p = Peer(base(), r);
  p.local_bases[0] = 1000;
  p.local_bases[1] = 2000;
  p.local_base_selector = 1;
  p.pending_time_base = 0;
  EXPECT_EQ(Call(slots::PeerSlotSelect, {r, out}).u32(), 2000u);
  EXPECT_EQ(ReadU32(out), 1u);
  p.pending_time_base = 0x5E310000;
  EXPECT_EQ(Call(slots::PeerSlotSelect, {r, out}).u32(), 1000u);
  EXPECT_EQ(ReadU32(out), 0u);
}

TEST_F(PeerRecordsTest, RestartSetsTheStartValuesAnew) {
  const uint32_t r = Take(0, 4);
  auto& p = Peer(base(), r);
  EXPECT_EQ(p.live_state, 0u);
  EXPECT_EQ(p.hand_over_state, -1);
  EXPECT_EQ(p.send_budget, kPeerSendBudgetStart);
  EXPECT_EQ(p.counted_vote, kPeerIdInvalid);
  EXPECT_EQ(p.owner, r);
  EXPECT_EQ(p.id_entry.object, r);
  EXPECT_EQ(p.local, 0);
  EXPECT_EQ(p.connection, 4);
}

// Over a record whose last peer left every word set, a restart writes each
// of its fields itself: none keeps the old value or takes its neighbour's.
TEST_F(PeerRecordsTest, ARestartOverAFilledRecordSetsEveryFieldItOwns) {
  const uint32_t r = Take(0, 4);
  auto& p = Peer(base(), r);
  // The pattern is nonzero in every byte, so a field that the restart leaves out, or writes too
  // narrowly, still shows part of it.
  for (uint32_t off = offsetof(PeerRecord, live_state); off < offsetof(PeerRecord, self_ref); ++off)
    WriteU8(r + off, 0x5A);
  p.check_byte = 0x5A;
  p.last_float = 9.0f;
  // A start value that is neither zero nor the pattern shows which floats are loaded from this
  // address and which are simply cleared.
  WriteF32(kPeerStartFloat, 0.25f);
  Call(slots::PeerRecordRestart, {r});
  const uint32_t now = Call(slots::NetTimeCachedGet).u32();
  EXPECT_EQ(p.live_state, 0u);
  EXPECT_EQ(p.float_a, kPeerFloatAStart);
  EXPECT_EQ(p.lobby_owner, 0);
  EXPECT_EQ(p.peer_key, 0u);
  EXPECT_EQ(p.record_index, 62);
  EXPECT_EQ(p.send_time, now);
  EXPECT_EQ(p.seen_time, now);
  EXPECT_EQ(p.restart_time, now);
  EXPECT_EQ(p.seen, 0);
  EXPECT_EQ(p.pending_heartbeat, 0u);
  EXPECT_EQ(p.hand_over_state, -1);
  // Fields joined with | are zero only if each of them is zero, so one check covers them all here
  // and below.
  EXPECT_EQ(p.state_byte | p.time_base_flipped | p.remote_base_received, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(p.local_bases[i], 0u) << i;
    EXPECT_EQ(p.remote_bases[i], 0u) << i;
    EXPECT_EQ(p.floats_bc[i], kPeerSendFactorStart) << i;
    EXPECT_EQ(p.two_bytes[i], 0) << i;
    EXPECT_EQ(p.state_words[i], 0u) << i;
  }
  EXPECT_EQ(p.local_base_selector, 0u);
  EXPECT_EQ(p.remote_base_selector, 0u);
  EXPECT_EQ(p.pending_time_base, 0u);
  EXPECT_EQ(p.flag_a | p.flag_b | p.flag_c | p.wait_flag | p.registration_acked, 0);
  EXPECT_EQ(p.connect_retries, 0);
  EXPECT_EQ(p.retry_started, 0);
  EXPECT_EQ(p.wait_start, 0u);
  EXPECT_EQ(p.send_budget, kPeerSendBudgetStart);
  EXPECT_EQ(p.word172, 0u);
  EXPECT_EQ(p.send_interval_factor, kPeerSendFactorStart);
  EXPECT_EQ(p.counted_vote, kPeerIdInvalid);
  EXPECT_EQ(p.vote_seen_time, 0u);
  EXPECT_EQ(p.id_list_selector | p.counter_byte | p.counter_clear | p.check_byte, 0);
  EXPECT_EQ(p.counter_word, 0u);
  // The times that count from the start value of the image.
  for (float f : {float(p.latency), float(p.countdown), float(p.idle_time), float(p.session_time),
                  float(p.last_float)})
    EXPECT_EQ(f, 0.25f);
}

// A record taken again starts without what its last peer left: a countdown
// still running would keep the idle time from counting, and the time base
// would wait thirty seconds from the last peer's delivery.
// The wait flag is read as its own byte, whatever its neighbours hold.
TEST_F(PeerRecordsTest, TheWaitFlagIsReadAsItsOwnByte) {
  // The neighbours hold 0xA5 and the flag 0x5A, so a read wider than one byte would bring in 0xA5
  // bits. With the flag at 0 such a read would still answer nonzero.
  const uint32_t r = Take(0, 4);
  for (uint32_t off = offsetof(PeerRecord, live_state); off < offsetof(PeerRecord, self_ref); ++off)
    WriteU8(r + off, 0xA5);
  Peer(base(), r).wait_flag = 0x5A;
  EXPECT_EQ(Call(slots::PeerByteGet, {r}).u32(), 0x5Au);
  Peer(base(), r).wait_flag = 0;
  EXPECT_EQ(Call(slots::PeerByteGet, {r}).u32(), 0u);
}

TEST_F(PeerRecordsTest, ARestartClearsTheCountdownAndTheTimeBaseOfTheLastPeer) {
  const uint32_t r = Take(0, 4);
  auto& p = Peer(base(), r);
  p.countdown_active = 2;
  p.time_base_delivered = 30000;
  Call(slots::PeerRecordRestart, {r});
  EXPECT_EQ(p.countdown_active, 0);
  EXPECT_EQ(p.time_base_delivered, 0u);
}

TEST_F(PeerRecordsTest, TheRecordClassOfTheImageRestartsATakenRecord) {
  // As the game image holds the class: both operations at code addresses of
  // no known routine, which the static start-up binds. Unbound, the take
  // skipped the restart and the record kept no index into the table.
  WriteU32(kPeerRecordClass, FreeCodeAddress(base()));
  WriteU32(kPeerRecordClass + kPeerRecordRestartSlot, FreeCodeAddress(base()));
  // Binding comes after both class words are written and before the take, because the take reaches
  // the restart through the class.
  BindLobbyDomainOperations(base());
  const uint32_t r = Take(0, 4);
  EXPECT_EQ(r, RecordAt(62));
  EXPECT_EQ(Peer(base(), r).record_index, 62);
  EXPECT_EQ(Peer(base(), r).hand_over_state, -1);
  EXPECT_EQ(Peer(base(), r).connection, 4);
}

// Bit 1 of the flags chooses an array over a single record and bit 0 asks for the memory to be
// freed. The answer is the start of the block: the record itself, or the count word in front of an
// array.
TEST_F(PeerRecordsTest, ADeletedRecordOrArrayFallsBackToTheBaseClassAndIsFreedOnlyWithBitZero) {
  constexpr uint32_t kRecords = 0x5EA00000;
  constexpr uint32_t kSize = static_cast<uint32_t>(sizeof(PeerRecord));
  std::vector<std::pair<uint32_t, uint32_t>> destroyed;  // (list, the record's class word then)
  Double(slots::PeerPropertyListDestroy, [&](PPCContext& c, uint8_t* b) {
    destroyed.emplace_back(c.r3.u32, Load32(b, c.r3.u32 - kPeerProperties));
  });
  auto& freed = Double(slots::GameFree);
  InstallFunctionTable();
  // Overwrites the three class words, so that the values checked afterwards must have been written
  // by the teardown.
  auto scribble = [&](uint32_t r) {
    WriteU32(r, 0xCDCDCDCD);
    WriteU32(r + offsetof(PeerRecord, self_ref), 0xCDCDCDCD);
    WriteU32(r + offsetof(PeerRecord, id_entry), 0xCDCDCDCD);
  };
  auto expect_destroyed = [&](uint32_t r) {
    EXPECT_EQ(ReadU32(r), kPeerRecordBaseClass) << std::hex << r;
    EXPECT_EQ(ReadU32(r + offsetof(PeerRecord, self_ref)), kPropertyValueClass) << std::hex << r;
    EXPECT_EQ(ReadU32(r + offsetof(PeerRecord, id_entry)), kPropertyValueClass) << std::hex << r;
  };
  // One record.
  for (uint32_t flags : {0u, 1u}) {
    destroyed.clear();
    freed.calls.clear();
    scribble(kRecords);
    EXPECT_EQ(Call(slots::PeerRecordDelete, {kRecords, flags}).u32(), kRecords);
    expect_destroyed(kRecords);
    // The class word was scribbled over, yet it reads as the record's own class while the property
    // list is destroyed. The destructor thus sets its own class first and the base class only
    // afterwards.
    EXPECT_EQ(destroyed, (std::vector<std::pair<uint32_t, uint32_t>>{{kRecords + kPeerProperties, kPeerRecordClass}}));
    ASSERT_EQ(freed.count(), flags);
    if (flags != 0) {
      EXPECT_EQ(freed.last().r[0], kRecords);
    }
  }
  // An array: its count in the word 8 bytes before the first record, destroyed last to first.
  const uint32_t first = kRecords + 8;
  for (uint32_t flags : {2u, 3u}) {
    destroyed.clear();
    freed.calls.clear();
    WriteU32(kRecords, 3);
    // One record more than the count is scribbled over, so that a loop running past 3 would be
    // seen in the fourth.
    for (uint32_t i = 0; i < 4; ++i) scribble(first + i * kSize);
    EXPECT_EQ(Call(slots::PeerRecordDelete, {first, flags}).u32(), kRecords);
    for (uint32_t i = 0; i < 3; ++i) expect_destroyed(first + i * kSize);
    EXPECT_EQ(ReadU32(first + 3 * kSize), 0xCDCDCDCDu) << "past the count";
    ASSERT_EQ(destroyed.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(destroyed[i].first, first + (2 - i) * kSize + kPeerProperties);
    ASSERT_EQ(freed.count(), flags & 1);
    if (flags & 1) {
      EXPECT_EQ(freed.last().r[0], kRecords) << "the whole block";
    }
  }
  // The destructor alone, and the base's delete.
  destroyed.clear();
  scribble(kRecords);
  Call(slots::PeerRecordDestroy, {kRecords});
  expect_destroyed(kRecords);
  EXPECT_EQ(destroyed.size(), 1u);
  // The base's delete writes only the base class word and leaves the id entry as it was, unlike
  // the full destructor above.
  for (uint32_t flags : {0u, 1u}) {
    freed.calls.clear();
    scribble(kRecords);
    EXPECT_EQ(Call(slots::PeerRecordBaseDelete, {kRecords, flags}).u32(), kRecords);
    EXPECT_EQ(ReadU32(kRecords), kPeerRecordBaseClass);
    EXPECT_EQ(ReadU32(kRecords + offsetof(PeerRecord, id_entry)), 0xCDCDCDCDu);
    EXPECT_EQ(freed.count(), flags);
  }
}

TEST_F(PeerRecordsTest, AnAddressThatCannotBeShownReadsAsTheFallbackTextCutToTheBuffer) {
  constexpr uint32_t kAddress = 0x5EA10000, kText = 0x5EA10100;
  WriteU32(kAddress, 0x0A000001);
  WriteString(kPeerAddressFallbackText, "unknown");
  uint32_t answer = 1;
  auto& shown = Double(slots::__imp__XNetInAddrToString, [&](PPCContext& c, uint8_t* b) {
    if (answer == 0) rex::WriteBytes(b, c.r4.u32, "10.0.0.1", std::min<uint32_t>(c.r5.u32, 9));
    c.r3.u64 = answer;
  });
  InstallFunctionTable();
  struct Case {
    uint32_t answer, size;
    // The text with its terminator needs 8 bytes, so a size of 7 leaves "unknow" and a size of 1
    // only the terminator. In the last case the double writes the four bytes "10.0" without a
    // terminator, and the routine itself ends the text in the last byte, giving "10.".
    std::string text;
  } cases[] = {{1, 16, "unknown"}, {1, 8, "unknown"}, {1, 7, "unknow"}, {1, 2, "u"}, {1, 1, ""}, {0, 16, "10.0.0.1"},
               {0, 4, "10."}};
  for (const auto& c : cases) {
    rex::FillBytes(base(), kText, 'x', 32);
    answer = c.answer;
    Call(slots::PeerAddressText, {kAddress, kText, c.size});
    EXPECT_EQ(ReadString(kText), c.text) << c.answer << " " << c.size;
    EXPECT_EQ(ReadU8(kText + c.size), 'x') << "nothing past the buffer";
    // The platform call gets the address as a value read from memory, not the pointer to it, and
    // the same buffer size as the caller gave.
    EXPECT_EQ(shown.last().r[0], 0x0A000001u);
    EXPECT_EQ(shown.last().r[2], c.size);
  }
  shown.calls.clear();
  rex::FillBytes(base(), kText, 'x', 32);
  Call(slots::PeerAddressText, {kAddress, kText, 0});
  EXPECT_EQ(shown.count(), 0u);
  EXPECT_EQ(ReadU8(kText), 'x') << "a buffer of none is left alone";
}

// The handler asks about the property list of every live peer and answers 1 only if none is
// flagged. The order of asking is left open, so the lists are compared as a set.
TEST_F(PeerRecordsTest, ThePeerHandlerIsCleanOnlyWhileNoPeersListIsFlagged) {
  const uint32_t a = Join(1, 1), b = Join(2, 2);
  std::set<uint32_t> flagged;
  auto& asked = Double(slots::NoneFlaggedTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = flagged.count(c.r3.u32) ? 0 : 1; });
  InstallFunctionTable();
  const uint32_t lists[] = {Own() + kPeerProperties, a + kPeerProperties, b + kPeerProperties};
  EXPECT_EQ(Call(slots::PeerHandlerCleanTest, {0}).u32(), 1u);
  std::set<uint32_t> seen;
  for (const auto& c : asked.calls) seen.insert(static_cast<uint32_t>(c.r[0]));
  EXPECT_EQ(seen, (std::set<uint32_t>(std::begin(lists), std::end(lists)))) << "every live peer's list, this console's too";
  for (uint32_t list : lists) {
    flagged = {list};
    asked.calls.clear();
    EXPECT_EQ(Call(slots::PeerHandlerCleanTest, {0}).u32(), 0u) << std::hex << list;
    ASSERT_FALSE(asked.calls.empty());
    EXPECT_EQ(static_cast<uint32_t>(asked.last().r[0]), list) << "asking stops at the flagged one";
  }
}

TEST_F(PeerRecordsTest, APeerPropertyListIsTornDownLastToFirstWithEachPropertysOwnClass) {
  constexpr uint32_t kList = 0x5EA20000;
  // The real list routines in place of the bench's doubles.
  rex::ClearDouble(slots::PeerPropertyListConstruct);
  rex::ClearDouble(slots::PeerPropertyListDestroy);
  std::vector<std::pair<uint32_t, uint32_t>> destroyed;  // (property, its class word then)
  Double(slots::PropertyDestroy, [&](PPCContext& c, uint8_t* b) { destroyed.emplace_back(c.r3.u32, Load32(b, c.r3.u32)); });
  auto& base_destroyed = Double(slots::PropertyListBaseDestroy, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(Load32(b, c.r3.u32), kPeerPropertyListClass);
  });
  auto& freed = Double(slots::GameFree);
  InstallFunctionTable();
  Call(slots::PeerPropertyListConstruct, {kList});
  std::vector<uint32_t> classes;
  // Properties start 16 bytes into the list and are 52 bytes apart, so property 5 is at 16 + 52 *
  // 5 = 276. The classes set at construction are kept for comparison with those seen at teardown.
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k) classes.push_back(ReadU32(kList + 16 + 52 * k));
  EXPECT_EQ(classes[5], kPeerCounterPropertyClass);
  EXPECT_EQ(classes[11], kPeerProperty11Class);
  for (uint32_t flags : {0u, 1u}) {
    destroyed.clear();
    freed.calls.clear();
    base_destroyed.calls.clear();
    WriteU32(kList, 0xCDCDCDCD);
    // With the class words overwritten, a property can show its own class in the double only if
    // the teardown restores it before destroying that property.
    for (uint32_t k = 0; k < kPeerPropertyCount; ++k) WriteU32(kList + 16 + 52 * k, 0xCDCDCDCD);
    EXPECT_EQ(Call(slots::PeerPropertyBlockDelete, {kList, flags}).u32(), kList);
    ASSERT_EQ(destroyed.size(), kPeerPropertyCount);
    for (uint32_t i = 0; i < kPeerPropertyCount; ++i) {
      const uint32_t k = kPeerPropertyCount - 1 - i;
      EXPECT_EQ(destroyed[i].first, kList + 16 + 52 * k) << k;
      EXPECT_EQ(destroyed[i].second, classes[k]) << k;
    }
    // The base part is destroyed once, and the double checks that the list carries its own class
    // word again by then.
    ASSERT_EQ(base_destroyed.count(), 1u);
    EXPECT_EQ(base_destroyed.last().r[0], kList);
    ASSERT_EQ(freed.count(), flags);
    if (flags != 0) {
      EXPECT_EQ(freed.last().r[0], kList);
    }
  }
}

}  // namespace
}  // namespace tb::test
