#include "game/net_transport/peer_bench.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_records.h"
#include "support/lobby_tables.h"

namespace tb::test {
namespace {

class PeerRecordsTest : public PeerBench {
 protected:
  uint32_t RecordAt(uint32_t i) const { return Table() + i * static_cast<uint32_t>(sizeof(PeerRecord)); }
  std::vector<uint32_t> Parked() const { return IdListKeys(base(), kParkedPeerIdList); }
  uint32_t FirstFree() { return Call(slots::FreePeerIdFirst).u32(); }
};

TEST_F(PeerRecordsTest, RecordsComeFromTheTableEndAndAReleasedOneIsNextAgain) {
  // The bench took the last record for this console.
  EXPECT_EQ(Own(), RecordAt(63));
  EXPECT_EQ(Peer(base(), Own()).record_index, 63);
  const uint32_t second = Take(0, 5);
  EXPECT_EQ(second, RecordAt(62));
  EXPECT_EQ(Call(slots::SlotPeerGet, {5}).u32(), second);
  for (int i = 0; i < 62; ++i) ASSERT_NE(Take(0, -1), 0u);
  EXPECT_EQ(Take(0, 7), 0u);
  EXPECT_EQ(PeerList(base()).free, 0u);
  EXPECT_EQ(Call(slots::SlotPeerGet, {7}).u32(), 0u);  // no slot touched without a record
  Call(slots::SlotRelease, {second});
  EXPECT_EQ(Call(slots::SlotPeerGet, {5}).u32(), 0u);
  EXPECT_EQ(Take(0, 9), second);
  EXPECT_EQ(Take(0, 9), 0u);
}

TEST_F(PeerRecordsTest, ATableThatCannotBeMadeLeavesNoRecordToTake) {
  Double(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  InstallFunctionTable();
  PeerList(base()).free = 0;
  LogCapture log;
  Call(slots::SlotTableCreate);
  EXPECT_EQ(Table(), 0u);
  EXPECT_EQ(Take(1, -1), 0u);
  EXPECT_TRUE(log.Contains("network stays off"));
}

TEST_F(PeerRecordsTest, IdsComeFromTheFrontAndReturnLastParkedOnesNever) {
  EXPECT_EQ(FirstFree(), 0u);
  const uint32_t a = Take(0, 1);
  // Removing 5 moves the first id into its place.
  Call(slots::PeerActivate, {a, 5});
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

TEST_F(PeerRecordsTest, AnEmptyFreeListAnswersTheInvalidId) {
  for (uint32_t id = 0; id < kPeerIds; ++id) Call(slots::IdListRemove, {kFreePeerIdList, id});
  EXPECT_TRUE(FreeIds().empty());
  EXPECT_EQ(FirstFree(), kPeerIdInvalid);
}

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
  Call(slots::PeerRecordClear, {r});
  EXPECT_EQ(Call(slots::PeerFindById, {6}).u32(), 0u);
  EXPECT_EQ(PeerList(base()).count, 1u);
  EXPECT_EQ(Peer(base(), r).next, 0u);
}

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
  for (const Row& row : {Row{0, 0, 0, 140}, Row{0, 1, 0, 396}, Row{0, 0, 1, 268}, Row{0, 1, 1, 396}, Row{5, 1, 1, 140}}) {
    WriteU8(p6 + kPropertyValueByte, row.p6);
    WriteU8(PeerProperty(r, 9) + kPropertyValueByte, row.p9);
    WriteU8(PeerProperty(r, 10) + kPropertyValueByte, row.p10);
    EXPECT_EQ(Call(slots::PeerHostRankKey, {r}).s32(), row.key) << int(row.p6) << int(row.p9) << int(row.p10);
  }
  Call(slots::PeerDeactivate, {r});
  EXPECT_EQ(Call(slots::PeerHostRankKey, {r}).s32(), -1);
}

TEST_F(PeerRecordsTest, OnlyTheOwnerRecordsFlagClearsTheOwnerWord) {
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), Own());
  const uint32_t host = Join(1, 1);
  Call(slots::LobbyManagerSetActive, {host, 0});  // its flag was clear
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), Own());
  Call(slots::LobbyManagerSetActive, {host, 1});
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), host);
  EXPECT_EQ(Peer(base(), Own()).lobby_owner, 1) << "the first record keeps its flag";
  Call(slots::SlotRelease, {host});
  EXPECT_EQ(Call(slots::LobbyManagerGet).u32(), 0u);
}

TEST_F(PeerRecordsTest, TimeStampsKeepTheNewerOfTwoSlots) {
  const uint32_t r = Join(1, 1);
  auto& p = Peer(base(), r);
  struct Step {
    uint32_t s;
    bool kept;
  };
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

// A record taken again starts without what its last peer left: a countdown
// still running would keep the idle time from counting, and the time base
// would wait thirty seconds from the last peer's delivery.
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
  BindLobbyDomainOperations(base());
  const uint32_t r = Take(0, 4);
  EXPECT_EQ(r, RecordAt(62));
  EXPECT_EQ(Peer(base(), r).record_index, 62);
  EXPECT_EQ(Peer(base(), r).hand_over_state, -1);
  EXPECT_EQ(Peer(base(), r).connection, 4);
}

}  // namespace
}  // namespace tb::test
