// Two consoles over the network library's loopback sockets: console 0 asks
// to join, console 1 hosts. The host's receive engine hands the unknown
// sender to the accept hook, the dispatch applies the join request, and the
// host gives the peer an id; the peer's leave gives the record and the id
// back. The join request is a fixture class: id 5 and one payload byte.
#include <map>

#include "consolelib/net_envelope.h"
#include "consolelib/time_base.h"
#include "game_pools/pools.h"
#include "net_transport/property_sync.h"
#include "net_transport/net_clock.h"
#include "image_constants.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/thing_presence.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_session/object_events.h"
#include "net_session/object_table.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_lists.h"
#include "net_transport/lobby_handlers.h"
#include "support/guest_bench.h"
#include "support/net_consoles.h"
#include "support/peer_network.h"

namespace tb::test {
namespace {

constexpr uint32_t kTable = 0x5F000000;
constexpr uint32_t kPayload = 40, kMessageSize = 48;
constexpr int kClient = 0, kHost = 1;
using netconsoles::Alloc;

// Addressed routines these tests do not run, standing in for the fixture
// class's operations and the address-0 routines the tables need.
rex::GuestFunctionSlot* const kStandIns[] = {&slots::HandFireEventSend, &slots::PlayerEventSendA, &slots::PlayerEventSendB,
                                             &slots::PlayerEventSendC,  &slots::PlayerEventSendD, &slots::PlayerHitSend,
                                             &slots::NetEventSendB,     &slots::NetEventSendA,    &slots::NetObjectTableAddr};

class PeerJoinTest : public NetConsolesTest {
 protected:
  PeerJoinTest() : NetConsolesTest(kStandIns) {}
  void SetUp() override {
    GuestBench::SetUp();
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
  }
  void InstallDoubles() {
    Double(slots::GameAlloc, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); });
    Double(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); });
    Double(slots::PoolFree);
    for (auto* s : SlotList{&slots::PeerPropertyListConstruct, &slots::PeerPropertyListDestroy, &slots::PropertyListInit,
                    &slots::PropertyListReleaseAll, &slots::PropertyListClear, &slots::SessionIdListRemove,
                    &slots::MembershipListCountGet, &slots::LobbyHandlersPendingGet, &slots::TrackedObjectsFrameStep,
                    &slots::NetClassListInstall, &slots::LobbyHandlersPrepare, &slots::LobbyManagerCreate,
                    &slots::LocalIndexTableClear, &slots::NetPlayerTableCreate, &slots::LobbyHandlersStart})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    ops_[kMessageOpDestroy] = slots::NetMessageDestroy.guest_address();
    const uint32_t zero = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    const uint32_t one = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    for (uint32_t& op : ops_) op = op ? op : zero;
    ops_[kMessageOpClassId] = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinRequestClass; });
    ops_[kMessageOpWrite] = StandIn([](PPCContext& c, uint8_t* b) {
      bitstream::Write(b, c.r4.u32, kJoinRequestClass, 8);
      bitstream::Write(b, c.r4.u32, Load32(b, c.r3.u32 + kPayload), 8);
    });
    ops_[kMessageOpRead] = StandIn([](PPCContext& c, uint8_t* b) {
      bitstream::Read(b, c.r4.u32, 8);
      Store32(b, c.r3.u32 + kPayload, bitstream::Read(b, c.r4.u32, 8));
    });
    ops_[kMessageOpOnQueued] = StandIn([](PPCContext& c, uint8_t* b) {
      View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
    });
    ops_[kMessageOpIsReady] = one;
    ops_[kMessageOpApplyTestEarly] = one;
    // The join request's apply on the host: the peer of its connection
    // takes part under the first free id.
    ops_[kMessageOpApply] = StandIn([this](PPCContext& c, uint8_t* b) {
      const uint32_t m = c.r3.u32;
      const uint32_t peer = slots::SlotPeerGet.Call(c, b,
                                                    static_cast<uint32_t>(View<NetMessage>(b, m).connection.get()));
      applied_.push_back(Load32(b, m + kPayload));
      const uint32_t id = slots::FreePeerIdFirst.Call(c, b);
      slots::PeerActivate.Call(c, b, peer, id);
      Peer(b, peer).live_state = kPeerLive;
      c.r3.u64 = 1;
    });
    factory_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t m = Alloc(b, kMessageSize);
      View<NetMessage>(b, m).class_word = kTable;
      View<NetMessage>(b, m).connection = -1;
      c.r3.u64 = m;
    });
    restart_ = StandIn([](PPCContext& c, uint8_t* b) { slots::PeerRecordRestart.CallPlaced(c, b); });
  }

  void StartConsole(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    for (uint32_t op = 0; op < 18; ++op) Store32(b, kTable + 4 * op, ops_[op]);
    Store32(b, kPeerRecordClass + 4, restart_);
    m.Call(slots::NetStaticInit);
    netconsoles::StartTransport(m);
    m.Call(slots::LobbyManagerInit);
    // Class 2, the filler, is not built yet.
    m.Call(slots::TransportFillerMakerSet, {0, 0});
    m.Call(slots::MessageClassSet, {kJoinRequestClass, factory_, 0, 0});
    netconsoles::OpenSockets(*network_, i);
  }

  void Frame() { netconsoles::Frame(*network_, now_us_); }
  void SendJoin(uint32_t payload) {
    PeerMachine& c = network_->console(kClient);
    const uint32_t m = Alloc(c.base(), kMessageSize);
    View<NetMessage>(c.base(), m).class_word = kTable;
    View<NetMessage>(c.base(), m).connection = -1;
    Store32(c.base(), m + kPayload, payload);
    c.Call(slots::NetMessageQueue, {m, static_cast<uint32_t>(link_)});
  }
  uint8_t* Host() { return network_->console(kHost).base(); }
  std::vector<uint32_t> RemotePeers() {
    std::vector<uint32_t> out;
    for (uint32_t r = PeerList(Host()).oldest; r != 0; r = Peer(Host(), r).next)
      if (Peer(Host(), r).local == 0) out.push_back(r);
    return out;
  }

  int32_t link_ = -1;
  uint64_t now_us_ = netconsoles::kStartUs;
  uint32_t ops_[18] = {};
  uint32_t factory_ = 0, restart_ = 0;
  std::vector<uint32_t> applied_;
};

TEST_F(PeerJoinTest, AJoinRequestBecomesAPeerAndItsLeaveFreesTheRecordAndTheId) {
  SendJoin(7);
  for (int f = 0; f < 3; ++f) Frame();
  ASSERT_EQ(applied_, (std::vector<uint32_t>{7}));
  auto peers = RemotePeers();
  ASSERT_EQ(peers.size(), 1u);
  const uint32_t peer = peers[0];
  const int32_t connection = Peer(Host(), peer).connection;
  EXPECT_EQ(network_->console(kHost).Call(slots::SlotPeerGet, {static_cast<uint32_t>(connection)}).u32(), peer);
  EXPECT_EQ(Peer(Host(), peer).id_entry.key, 0u) << "the first free id";
  EXPECT_EQ(network_->console(kHost).Call(slots::PeerFindById, {0}).u32(), peer);
  EXPECT_EQ(Peer(Host(), peer).seen, 1) << "the seen hook stamped the arrival";
  const auto& slot = View<ConnectionSlot>(Host(), Transport(Host()).slots + static_cast<uint32_t>(connection) * 44);
  EXPECT_EQ(std::string(slot.address_text).rfind("127.", 0), 0u) << slot.address_text;

  // The peer leaves: its record and id go back; the id comes last again.
  PeerMachine& h = network_->console(kHost);
  h.Call(slots::PeerRecordClear, {peer});
  h.Call(slots::PeerIdRelease, {0, 0});
  h.Call(slots::SlotRelease, {peer});
  h.Call(slots::ConnectionClose, {static_cast<uint32_t>(connection)});
  EXPECT_TRUE(RemotePeers().empty());
  EXPECT_EQ(h.Call(slots::PeerFindById, {0}).u32(), 0u);
  EXPECT_EQ(IdListKeys(Host(), kFreePeerIdList).back(), 0u);
  EXPECT_EQ(PeerList(Host()).free, peer);

  // It joins again from the same address: the released record, the next id.
  SendJoin(8);
  for (int f = 0; f < 3; ++f) Frame();
  ASSERT_EQ(applied_, (std::vector<uint32_t>{7, 8}));
  peers = RemotePeers();
  ASSERT_EQ(peers.size(), 1u);
  EXPECT_EQ(peers[0], peer);
  EXPECT_EQ(Peer(Host(), peer).id_entry.key, 1u);
}

TEST_F(PeerJoinTest, AClientDoesNotTakeNewSenders) {
  // Console 1 joins a game itself (mode 2): the request opens nothing there.
  NetState(Host()).mode = 2;
  SendJoin(7);
  for (int f = 0; f < 3; ++f) Frame();
  EXPECT_TRUE(applied_.empty());
  EXPECT_TRUE(RemotePeers().empty());
  const StatsBlock& stats = View<StatsBlock>(Host(), kGlobalStats);
  EXPECT_GE(stats.first[27], 1u) << "a refused sender is counted";
}

}  // namespace
}  // namespace tb::test
