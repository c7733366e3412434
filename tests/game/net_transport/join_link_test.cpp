// Two consoles over the network library's loopback sockets: console 0 asks
// to join, console 1 hosts. The request and the reply go through the
// transport both ways with the peer layer's own read, apply and write; the
// request's write and the reply's read are fixtures in the wire form of
// their classes. Messages go once, without delivery records.
#include "game_pools/pools.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_core/net_core.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/thing_presence.h"
#include "net_replication/effect_events.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/property_sync.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_session/join_messages.h"
#include "net_session/net_drivers.h"
#include "net_session/object_events.h"
#include "net_session/object_table.h"
#include "net_transport/system_link.h"
#include "net_transport/property_lists.h"
#include "support/net_consoles.h"
#include "support/peer_network.h"

namespace tb::test {
namespace {

// Each table holds 18 four-byte entries, 72 bytes, so the 0x100 spacing keeps them apart. Both
// consoles use the same addresses, each in its own memory.
constexpr uint32_t kRequestTable = 0x5F000000, kReplyTable = 0x5F000100;
constexpr uint32_t kMatch = 0x5F010000, kLimitTable = 0x5F011000;
// All eight bytes differ, so a swapped or truncated half would show up in the comparisons.
constexpr uint64_t kNonce = 0x0123456789ABCDEFull;
constexpr int kClient = 0, kHost = 1;
using netconsoles::Alloc;

rex::GuestFunctionSlot* const kStandIns[] = {&slots::HandFireEventSend, &slots::PlayerEventSendA, &slots::PlayerEventSendB,
                                             &slots::PlayerEventSendC,  &slots::PlayerEventSendD, &slots::PlayerHitSend,
                                             &slots::NetEventSendB,     &slots::NetEventSendA,    &slots::NetObjectTableAddr,
                                             &slots::LobbyMainStep,     &slots::NetGameFrameUpdate};

class JoinLinkTest : public NetConsolesTest {
 protected:
  JoinLinkTest() : NetConsolesTest(kStandIns) {}
  void SetUp() override {
    GuestBench::SetUp();
    // Comes before the consoles start, because StartConsole copies the operation addresses made
    // here; run later, it would leave the tables full of zeros.
    InstallDoubles();
    InstallFunctionTable();
    network_ = std::make_unique<PeerNetwork>(2, 5);
    ASSERT_TRUE(network_->ok());
    for (int i = 0; i < 2; ++i) StartConsole(i);
    link_ = netconsoles::OpenLink(*network_, kClient, kHost);
    ASSERT_GE(link_, 0);
    auto& host = NetState(network_->console(kHost).base());
    host.mode = 4;
    host.multiplayer = 1;
    // The client knows the host as its lobby manager on the link.
    PeerMachine& c = network_->console(kClient);
    const uint32_t own = c.Call(slots::NetSessionObjectGet).u32();
    host_record_ = c.Call(slots::SlotAllocate, {0, static_cast<uint32_t>(link_)}).u32();
    Peer(c.base(), host_record_).live_state = kPeerLive;
    c.Call(slots::SlotListLink, {host_record_});
    // Moves the manager role from the client's own record to the host's, so that one record holds
    // it.
    c.Call(slots::LobbyManagerSetActive, {own, 0});
    c.Call(slots::LobbyManagerSetActive, {host_record_, 1});
    auto& client = NetState(c.base());
    client.mode = kNetModeJoining;
    // The same nonce goes into the request in SendRequest, which ties the host's reply to this
    // pending join.
    client.join_nonce = kNonce;
  }

  void InstallDoubles() {
    // Allocates from the memory of whichever console makes the call, since b is that console's
    // base.
    Double(slots::GameAlloc, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); });
    Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); });
    Double(slots::PoolFree);
    for (auto* s : SlotList{&slots::PeerPropertyListConstruct, &slots::PeerPropertyListDestroy, &slots::PropertyListInit,
                    &slots::PropertyListReleaseAll, &slots::PropertyListClear, &slots::SessionIdListRemove,
                    &slots::MembershipListCountGet, &slots::LobbyHandlersPendingGet, &slots::TrackedObjectsFrameStep,
                    &slots::NetClassListInstall, &slots::LobbyHandlersPrepare, &slots::LobbyManagerCreate,
                    &slots::LocalIndexTableClear, &slots::NetPlayerTableCreate, &slots::LobbyHandlersStart,
                    &slots::NetStateActiveTest, &slots::LocalStartFlagGet, &slots::LobbyHandlersCallC,
                    &slots::SendScheduleWalk, &slots::PeerFlagSetAndNotify})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Sent once each: the link loses nothing, and reliability is the
    // transport's own tests' business.
    Double(slots::NetMessageSetDelivery);
    DoubleReturning(slots::SessionStateBelow3Test, 1);
    DoubleReturning(slots::LobbyPeerWalk, 1);
    const uint32_t zero = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    const uint32_t one = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // Every entry first gets a routine that answers 0, so no operation is a null address; the
    // specific ones are then laid over it. Reversing the order would wipe them out.
    for (uint32_t* ops : {request_ops_, reply_ops_}) {
      for (uint32_t op = 0; op < 18; ++op) ops[op] = zero;
      ops[kMessageOpDestroy] = slots::NetMessageDestroy.guest_address();
      ops[kMessageOpIsReady] = one;
      ops[kMessageOpApplyTestEarly] = one;
    }
    // The queue hands its key over in r4 and the message has to remember it; both classes share
    // this one routine.
    request_ops_[kMessageOpOnQueued] = reply_ops_[kMessageOpOnQueued] = StandIn([](PPCContext& c, uint8_t* b) {
      View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
    });
    request_ops_[kMessageOpClassId] = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinRequestClass; });
    // Must match JoinRequestRead field for field: 8 bits of class id, 64 of nonce and 3 of player
    // count, 75 in all. Three bits carry counts from 0 to 7, so the tests' 2 goes out as 010.
    request_ops_[kMessageOpWrite] = StandIn([](PPCContext& c, uint8_t* b) {
      const auto& r = View<JoinRequestMessage>(b, c.r3.u32);
      bitstream::Write(b, c.r4.u32, kJoinRequestClass, 8);
      bitstream::Write64(b, c.r4.u32, r.nonce, 64);
      bitstream::Write(b, c.r4.u32, r.player_count, 3);
    });
    request_ops_[kMessageOpRead] = slots::JoinRequestRead.guest_address();
    request_ops_[kMessageOpApply] = slots::JoinRequestApply.guest_address();
    reply_ops_[kMessageOpClassId] = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinReplyClassId; });
    reply_ops_[kMessageOpWrite] = slots::JoinReplyWrite.guest_address();
    // Mirrors JoinReplyWrite. Id, nonce and code take 8 + 64 + 2 = 74 bits; only code 0, an
    // acceptance, is followed by two 7-bit ids, which makes 88. A refusal leaves both id fields as
    // they were.
    reply_ops_[kMessageOpRead] = StandIn([](PPCContext& c, uint8_t* b) {
      auto& r = View<JoinReplyMessage>(b, c.r3.u32);
      // The class id is still in the stream at this point, so it is read and dropped to reach the
      // nonce.
      bitstream::Read(b, c.r4.u32, 8);
      const uint64_t nonce = bitstream::Read64(b, c.r4.u32, 64);
      const uint32_t code = bitstream::Read(b, c.r4.u32, 2);
      r.nonce = nonce;
      r.code = code;
      if (code == 0) {
        const uint32_t joiner = bitstream::Read(b, c.r4.u32, 7);
        View<JoinReplyMessage>(b, c.r3.u32).joiner_id = joiner;
        View<JoinReplyMessage>(b, c.r3.u32).host_id = bitstream::Read(b, c.r4.u32, 7);
      }
    });
    reply_ops_[kMessageOpApply] = slots::JoinReplyApply.guest_address();
    // Builds the reply on the receiving side. The class word must be set here, as the read and
    // apply operations are found through it.
    reply_factory_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t m = Alloc(b, sizeof(JoinReplyMessage));
      View<NetMessage>(b, m).class_word = kReplyTable;
      View<NetMessage>(b, m).connection = -1;
      c.r3.u64 = m;
    });
    // Captures the fixture and reads limit_ at each call, so a test can still change the limit
    // after SetUp has finished.
    limit_op_ = StandIn([this](PPCContext& c, uint8_t*) { c.r3.u64 = limit_; });
    // Gives the restart routine a guest address that can be stored in the peer record class's
    // table.
    restart_ = StandIn([](PPCContext& c, uint8_t* b) { slots::PeerRecordRestart.CallPlaced(c, b); });
  }

  // Brings one console up in order: class tables and the match object first, then the transport,
  // then the message classes, and its sockets last, so that traffic starts with everything in
  // place.
  void StartConsole(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    for (uint32_t op = 0; op < 18; ++op) {
      Store32(b, kRequestTable + 4 * op, request_ops_[op]);
      Store32(b, kReplyTable + 4 * op, reply_ops_[op]);
    }
    Store32(b, kJoinRequestClassWord, kRequestTable);
    Store32(b, kJoinReplyClassWord, kReplyTable);
    Store32(b, kLobbyManagerInstance, kMatch);
    // The player limit is a property object inside the match. Its first word points to a table
    // whose value entry is limit_op_, so a query goes from match to property to table and ends at
    // limit_.
    Store32(b, kMatch + kMatchPlayerLimitProperty, kLimitTable);
    Store32(b, kLimitTable + kPropertyValueSlot, limit_op_);
    Store32(b, kPeerRecordClass + 4, restart_);
    m.Call(slots::NetStaticInit);
    netconsoles::StartTransport(m);
    m.Call(slots::LobbyManagerInit);
    m.Call(slots::TransportFillerMakerSet, {0, 0});
    // Registered on both consoles: the host needs the request's factory to build what it receives,
    // and the client needs the reply's.
    m.Call(slots::MessageClassSet, {kJoinRequestClass, slots::JoinRequestMessageCreate.guest_address(), 0, 0});
    m.Call(slots::MessageClassSet, {kJoinReplyClassId, reply_factory_, 0, 0});
    netconsoles::OpenSockets(*network_, i);
  }

  // Queues one request on the client's link and runs the network long enough for it to reach the
  // host and for the answer to return. Nothing is checked in between; the tests judge the end
  // state.
  void SendRequest(uint32_t players) {
    PeerMachine& c = network_->console(kClient);
    const uint32_t m = c.Call(slots::JoinRequestMessageCreate).u32();
    ASSERT_NE(m, 0u);
    View<JoinRequestMessage>(c.base(), m).nonce = kNonce;
    View<JoinRequestMessage>(c.base(), m).player_count = players;
    c.Call(slots::NetMessageQueue, {m, static_cast<uint32_t>(link_)});
    for (int f = 0; f < 4; ++f) netconsoles::Frame(*network_, now_us_);
  }
  NetStateBlock& ClientState() { return NetState(network_->console(kClient).base()); }

  int32_t link_ = -1;
  uint64_t now_us_ = netconsoles::kStartUs;
  // The size has to agree with the 18-entry loops that fill these arrays and copy them to the
  // consoles.
  uint32_t request_ops_[18] = {}, reply_ops_[18] = {};
  // A limit of 8 leaves room by default: one player in the game and two joining make 3.
  uint32_t reply_factory_ = 0, limit_op_ = 0, limit_ = 8, host_record_ = 0, restart_ = 0;
};

TEST_F(JoinLinkTest, TheHostAcceptsAJoinAndTheClientTakesItsId) {
  SendRequest(2);
  EXPECT_EQ(ClientState().mode, static_cast<int32_t>(kNetModeJoined));
  uint8_t* c = network_->console(kClient).base();
  const uint32_t own = network_->console(kClient).Call(slots::NetSessionObjectGet).u32();
  uint8_t* h = network_->console(kHost).base();
  uint32_t joined = 0;
  // Walks the host's peer list from the oldest record and picks the one that isn't local, which is
  // the joined client; the host's own record is passed over.
  for (uint32_t r = PeerList(h).oldest; r != 0; r = Peer(h, r).next)
    if (Peer(h, r).local == 0) joined = r;
  ASSERT_NE(joined, 0u);
  EXPECT_EQ(Peer(h, joined).live_state, kJoinWordJoined);
  // The host takes the request's nonce as the new peer's key, so this also shows that all 64 bits
  // survived the trip.
  EXPECT_EQ(Peer(h, joined).peer_key, kNonce);
  // Compares records in two separate memories: the id the client stored for itself against the one
  // the host keeps for that client.
  EXPECT_EQ(Peer(c, own).id_entry.key, Peer(h, joined).id_entry.key) << "the id the host gave";
  EXPECT_EQ(Peer(c, host_record_).flag_b, 1);
}

TEST_F(JoinLinkTest, AFullLobbyRefusesTheJoinOverTheLink) {
  // Set before the request goes out, as the host asks for the limit when it handles the join: 1 +
  // 2 = 3 is over 2.
  limit_ = 2;
  SendRequest(2);  // one in the game and two more
  // A refusal doesn't move the client out of joining mode by itself; it is reported through the
  // event flag and join_refused.
  EXPECT_EQ(ClientState().mode, static_cast<int32_t>(kNetModeJoining));
  EXPECT_EQ(ClientState().event_flags[1], 1);
  EXPECT_EQ(ClientState().join_refused, 1);
}

}  // namespace
}  // namespace tb::test
