/*
 * Drives the session start and its neighbours: the start step, the order check that decides which
 * console comes first, the reset back to the lobby, the service lookup and the slot configuration.
 * State().host_migration is the word that ties the first three together: the start step moves it
 * on from idle, the order check sets it to first or not first, and the reset returns it to idle.
 * Peers and the match are plain memory whose properties answer from a map, so a test changes a
 * condition by changing a map entry.
 */
#include <map>

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/shared_objects.h"
#include "net_session/discovery.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "consolelib/net_qos.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "net_session/session_start.h"
#include "game/net_transport/peer_bench.h"
#include "matchmaking/session_members.h"

namespace tb::test {
namespace {

class SessionStartTest : public PeerBench {
 protected:
  static constexpr uint32_t kTables = 0x5E940000;  // one property table per value

  void SetUp() override {
    PeerBench::SetUp();
    // The operation receives the property's address and answers with the map entry for it. An
    // address never entered answers 0, since the map creates the entry on lookup.
    value_op_ = StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = values_[c.r3.u32]; });
    InstallFunctionTable();
    Peer(base(), Own()).flag_c = 1;
    for (uint32_t at : {kPeerExcusedProperty, kPeerOrderClassProperty, kPeerClassCProperty, kPeerClassBProperty})
      Property(Own() + at, 0);
    handlers_ = &Double(slots::LobbyHandlersRun);
    Double(slots::LobbyStateMismatchTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = top_class_; });
    mark_ = &Double(slots::LobbyPendingWordSet);
    set_class_ = &Double(slots::PropertySetUInt8);
    // A time is returned in the floating-point register f1; 12.5 is exact in binary, so it
    // survives being stored as a 32-bit float.
    Double(slots::NetTimeElapsedSeconds, [](PPCContext& c, uint8_t*) { c.f1.f64 = 12.5; });
  }
  // A property whose value operation answers `value`.
  void Property(uint32_t at, uint32_t value) {
    WriteU32(at, kTables);
    // The properties all share one table, so this rewrites the same entry; what sets them apart is
    // their address, the key into values_.
    WriteU32(kTables + kPropertyValueSlot, value_op_);
    values_[at] = value;
  }
  // A remote peer that takes part in the order check unless told otherwise.
  uint32_t Ready(int32_t connection, uint32_t order_class) {
    // The connection number doubles as the peer's id. Flag C set, a nonzero order class and no
    // excuse are what make the peer count in the order check.
    const uint32_t p = Join(connection, static_cast<uint32_t>(connection));
    Peer(base(), p).flag_c = 1;
    Property(p + kPeerOrderClassProperty, order_class);
    Property(p + kPeerExcusedProperty, 0);
    return p;
  }

  // gave_up_ is keyed by peer address and, like gate_, is read by the doubles of the order check
  // test.
  std::map<uint32_t, uint32_t> values_, gave_up_;
  uint32_t value_op_ = 0, top_class_ = 0, gate_ = 1;
  CallRecorder *handlers_ = nullptr, *mark_ = nullptr, *set_class_ = nullptr;
};

TEST_F(SessionStartTest, TheStartStepRunsFromIdleOrAgainOnly) {
  Ready(1, 1);
  Ready(2, 1);
  // `start` is the start word before the step, `after` the one expected behind it, and `peers` the
  // expected count. Starting again from 5 runs the step but leaves the count at the 0 set
  // beforehand, so counting belongs to the idle case alone.
  struct Case {
    uint32_t start, after, peers;
  };
  // From idle every record is counted, this console's with the two ready peers.
  for (const Case& k : {Case{0, 1, 3}, Case{5, 1, 0}, Case{2, 2, 0}, Case{3, 3, 0}, Case{1, 1, 0}}) {
    State().host_migration = k.start;
    State().migration_peers = 0;
    // 7 is a marker: a step that runs sets the phase to 0, one that does nothing leaves the 7.
    State().online_phase = 7;
    const size_t runs = handlers_->count();
    Call(slots::SessionStartStep);
    EXPECT_EQ(State().host_migration, k.after) << k.start;
    EXPECT_EQ(State().migration_peers, k.peers) << k.start;
    const bool ran = k.start == 0 || k.start == 5;
    EXPECT_EQ(handlers_->count(), runs + (ran ? 1 : 0)) << k.start;
    EXPECT_EQ(State().online_phase, ran ? 0u : 7u) << k.start;
  }
  EXPECT_FLOAT_EQ(ReadF32(kPhaseStamp), 12.5f);
  // Two of the five cases run the step, from 0 and from 5.
  EXPECT_EQ(mark_->count(), 2u);
}

TEST_F(SessionStartTest, TheOwnOrderClassFollowsTheMatchAndTheTwoProperties) {
  // The conditions are tried from the top, and the first that holds decides: the match gives 4,
  // property C 3, property B 2, and none of them 1. With all three set the answer is still 4.
  struct Case {
    uint32_t top, c, b, order_class;
  };
  for (const Case& k : {Case{1, 1, 1, 4}, Case{0, 1, 1, 3}, Case{0, 0, 1, 2}, Case{0, 0, 0, 1}}) {
    top_class_ = k.top;
    values_[Own() + kPeerClassCProperty] = k.c;
    values_[Own() + kPeerClassBProperty] = k.b;
    // The step leaves idle when it runs, so the word has to be put back or the next case would be
    // skipped.
    State().host_migration = kStartIdle;
    Call(slots::SessionStartStep);
    // The setter is a double and the property itself does not change, so the class is read from
    // the recorded call.
    EXPECT_EQ(set_class_->last().r[0], Own() + kPeerOrderClassProperty);
    EXPECT_EQ(set_class_->last().r[1], k.order_class) << k.top << k.c << k.b;
  }
}

TEST_F(SessionStartTest, WithoutFlagCOrWithoutASessionObjectTheStartIsRefused) {
  for (const bool object : {true, false}) {
    SCOPED_TRACE(object ? "flag C clear" : "no session object");
    State().pending = 0;
    State().event_flags[kStartRefusedFlag] = 0;
    if (object) {
      Peer(base(), Own()).flag_c = 0;
    } else {
      // Flag C is set again, so that the missing session object is the sole reason for the second
      // refusal.
      Peer(base(), Own()).flag_c = 1;
      // The bytes at address 0 are filled with ones: a step that read flag C through the null
      // record would find it set and go ahead instead of refusing.
      DoubleReturning(slots::NetSessionObjectGet, 0);
      // Nothing is read through the missing record.
      rex::FillBytes(base(), 0, 0xFF, sizeof(PeerRecord));
    }
    State().host_migration = kStartIdle;
    Call(slots::SessionStartStep);
    EXPECT_EQ(State().pending, 1u);
    EXPECT_EQ(State().event_flags[kStartRefusedFlag], 1);
    EXPECT_EQ(State().host_migration, kStartIdle) << "the start word is left alone";
    EXPECT_EQ(handlers_->count(), 0u);
  }
  // Puts zeros back at address 0, so the filler does not outlast the test.
  rex::FillBytes(base(), 0, 0, sizeof(PeerRecord));
}

TEST_F(SessionStartTest, TheOrderCheckPutsTheLowestKeyFirst) {
  std::map<uint32_t, uint32_t> keys;
  // The keys come from the map, built as order class times 128 plus a small id: 133 for this
  // console, 132 for a peer of the same class that goes before it.
  Double(slots::PeerHostRankKey, [&](PPCContext& c, uint8_t*) { c.r3.u64 = keys[c.r3.u32]; });
  Double(slots::PeerConnectStep, [&](PPCContext& c, uint8_t*) { c.r3.u64 = gave_up_[c.r3.u32]; });
  Double(slots::MigrationQuorumCheck, [&](PPCContext& c, uint8_t*) { c.r3.u64 = gate_; });
  auto& elected = Double(slots::PropertySetByteForPeer);
  auto& aux = Double(slots::LobbyAuxSet);
  keys[Own()] = 128 + 5;

  // No peer: first.
  Call(slots::PeerOrderCheck);
  EXPECT_EQ(State().host_migration, kStartFirst);
  EXPECT_EQ(elected.count(), 0u);

  // A peer of the same class with a lower id comes first, unless it is not
  // ready in one of the four ways.
  const uint32_t lower = Ready(1, 1);
  keys[lower] = 128 + 4;
  // The first case is a peer that is ready in all four ways, and its 132 beats 133. Each later
  // case breaks one condition, and the peer is then passed over although its key is still the
  // lowest.
  struct Case {
    uint8_t flag_c;
    uint32_t order_class, excused, gave_up, start;
  };
  for (const Case& k : {Case{1, 1, 0, 0, kStartNotFirst}, Case{0, 1, 0, 0, kStartFirst}, Case{1, 0, 0, 0, kStartFirst},
                        Case{1, 1, 1, 0, kStartFirst}, Case{1, 1, 0, 1, kStartFirst}}) {
    Peer(base(), lower).flag_c = k.flag_c;
    values_[lower + kPeerOrderClassProperty] = k.order_class;
    values_[lower + kPeerExcusedProperty] = k.excused;
    gave_up_[lower] = k.gave_up;
    const size_t aux_calls = aux.count();
    Call(slots::PeerOrderCheck);
    EXPECT_EQ(State().host_migration, k.start) << int{k.flag_c} << k.order_class << k.excused << k.gave_up;
    // The aux call is made just when another console comes first.
    EXPECT_EQ(aux.count(), aux_calls + (k.start == kStartNotFirst ? 1 : 0));
  }
  // First among ready peers: each is elected through the pair property.
  keys[lower] = 128 + 9;
  const uint32_t other = Ready(2, 2);
  // The class outweighs the id: 256 + 1 is 257 and comes after 133, although the id part 1 is
  // lower than 5.
  keys[other] = 256 + 1;
  Peer(base(), lower).flag_c = 1;
  values_[lower + kPeerOrderClassProperty] = 1;
  values_[lower + kPeerExcusedProperty] = 0;
  gave_up_[lower] = 0;
  // Drops the calls of the earlier rounds, so the two counted below belong to this run.
  elected.calls.clear();
  Call(slots::PeerOrderCheck);
  EXPECT_EQ(State().host_migration, kStartFirst);
  ASSERT_EQ(elected.count(), 2u);
  EXPECT_EQ(elected.calls[0].r[0], Own() + kPeerElectedProperty);
  EXPECT_EQ(elected.calls[0].r[1], 1u);
  EXPECT_EQ(elected.calls[0].r[2], lower);
  EXPECT_EQ(elected.calls[1].r[2], other);

  // With the quorum check answering 0 no order is decided, and the start word keeps the 1 written
  // here.
  gate_ = 0;
  State().host_migration = 1;
  Call(slots::PeerOrderCheck);
  EXPECT_EQ(State().host_migration, 1u) << "the gate closed";
}

TEST_F(SessionStartTest, TheResetClearsTheWordsAndReentersTheLobby) {
  // The double records the removal but leaves the peer joined, so the count shows one call for
  // each remote peer and none for this console.
  auto& removed = Double(slots::PeerRemove);
  Double(slots::NetObjectQueryFirst);
  for (rex::GuestFunctionSlot* s : SlotList{&slots::SharedObjectsDeleteAll, &slots::OrderHistoryClear,
                                    &slots::LobbyHandlersNotify, &slots::SessionStateSetClosing})
    Double(*s);
  auto& start_flags = Double(slots::PlayersStartFlagClearAll);
  auto& lobby = Double(slots::LobbyModeEnter);
  auto& record_op = Double(slots::SessionSlotConfigRefresh);  // stands in for a game record's operation
  const uint32_t table = Alloc(64);
  // A game record reaches its operation through entry +24 of the table its first word points at.
  // The function table is installed again below, now that the doubles exist.
  WriteU32(table + 24, slots::SessionSlotConfigRefresh.guest_address());
  InstallFunctionTable();
  auto& state = State();

  for (uint32_t peers : {0u, 2u}) {
    for (uint32_t i = 0; i < peers; ++i) Join(static_cast<int32_t>(i + 1), i + 1);
    state.mode = 4;
    state.online_phase = 3;
    state.host_migration = kStartFirst;
    state.connect = 1;
    state.byte8f = 1;
    removed.calls.clear();
    Call(slots::NetSessionReset);
    EXPECT_EQ(removed.count(), peers);
    EXPECT_EQ(state.mode, 0);
    EXPECT_EQ(state.online_phase, 0u);
    EXPECT_EQ(state.host_migration, kStartIdle);
    EXPECT_EQ(state.connect, 0u);
    EXPECT_EQ(state.byte8f, 0);
  }
  EXPECT_EQ(start_flags.count(), 2u);
  EXPECT_EQ(lobby.count(), 2u);
  EXPECT_EQ(record_op.count(), 0u) << "neither game record holds a session";

  // Both game records close, the current one first.
  WriteU32(kCurrentSessionRecordPtr, kSessionRecordB);
  for (uint32_t r : {kSessionRecordA, kSessionRecordB}) {
    WriteU32(r, table);
    // A nonzero word at +8 marks the record as holding a session; the rounds above left it at zero
    // and the operation was not called.
    WriteU32(r + 8, 1);
  }
  Call(slots::NetSessionReset);
  ASSERT_EQ(record_op.count(), 2u);
  EXPECT_EQ(record_op.calls[0].r[0], kSessionRecordB);
  EXPECT_EQ(record_op.calls[1].r[0], kSessionRecordA);
  // Both names are one and the same slot object, so a double set on either serves both. The
  // election name below shares its guest address with the order check.
  EXPECT_EQ(&slots::NetTeardown, &slots::NetSessionReset);
  EXPECT_EQ(slots::HostLostHandle.guest_address(), 0x821603F0u);
  EXPECT_EQ(slots::HostElectionDecide.guest_address(), slots::PeerOrderCheck.guest_address());
}

TEST_F(SessionStartTest, TheLookupStartsOnceForAnOnlinePlayer) {
  constexpr uint32_t kLookup = 0x5E950000;
  uint32_t online = 1, answer = 0;
  DoubleReturning(slots::FindOnlinePlayerSlot, 0x5E960000);
  Double(slots::IsPlayerSlotOnline, [&](PPCContext& c, uint8_t*) { c.r3.u64 = online; });
  auto& lookup = Double(slots::__imp__XNetQosServiceLookup, [&](PPCContext& c, uint8_t*) { c.r3.u64 = answer; });
  // `lookups` is a running total. An offline player makes no lookup; a failed one, answer 5,
  // leaves the started byte clear, so the next call tries again; a byte already set stops any
  // further lookup and the total stays at 2.
  struct Case {
    uint32_t online, answer;
    uint8_t started_before, started_after;
    size_t lookups;
  };
  for (const Case& k : {Case{0, 0, 0, 0, 0}, Case{1, 5, 0, 0, 1}, Case{1, 0, 0, 1, 2}, Case{1, 0, 1, 1, 2}}) {
    online = k.online;
    answer = k.answer;
    WriteU8(kLookup + 4, k.started_before);
    Call(slots::QosServiceLookupStart, {kLookup});
    EXPECT_EQ(ReadU8(kLookup + 4), k.started_after);
    EXPECT_EQ(lookup.count(), k.lookups);
  }
  // The third argument is where the lookup stores its result, four bytes past the started byte.
  EXPECT_EQ(lookup.last().r[2], kLookup + 8);
}

TEST_F(SessionStartTest, TheSlotConfigurationComesFromTheMatch) {
  constexpr uint32_t kRecord = 0x5E970000, kMatch = 0x5E980000;
  WriteU32(kCurrentSessionRecordPtr, kRecord);
  WriteU32(kLobbyManagerInstance, kMatch);
  Property(kMatch + kMatchPrivateProperty, 1);
  // A limit wider than a byte: of 0x108 just the low 8 may arrive in the call below.
  Property(kMatch + kMatchPlayerLimitProperty, 0x108);
  Property(kMatch + kMatchSlotWordProperty, 0x55);
  auto& set = Double(slots::SessionSlotConfigSet);
  // The word at +8 alone is not enough; the byte at +16 must be set too before the configuration
  // is sent.
  WriteU32(kRecord + 8, 1);
  Call(slots::SessionSlotConfigRefresh);
  EXPECT_EQ(set.count(), 0u) << "its byte +16 is clear";
  WriteU8(kRecord + 16, 1);
  Call(slots::SessionSlotConfigRefresh);
  ASSERT_EQ(set.count(), 1u);
  const auto& a = set.last().r;
  EXPECT_EQ(a[0], kRecord);
  EXPECT_EQ(a[1], 1u);
  // The OR is zero only if all three arguments are.
  EXPECT_EQ(a[2] | a[3] | a[4], 0u);
  EXPECT_EQ(a[5], 8u) << "the limit's low byte";
  EXPECT_EQ(a[6], 0x55u);
}

}  // namespace
}  // namespace tb::test
