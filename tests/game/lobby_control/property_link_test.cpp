// Three consoles over the network library's loopback sockets, each with its
// transport, peer records and properties: console 0 owns a property of a test
// owner domain and hosts the lobby, consoles 1 and 2 receive. The per-frame
// send runs LobbyPropertyTick for every remote peer, as the send step does;
// values go through the real 0x37/0x38 classes, both engines and the
// dispatch.
#include <map>

#include "net_core/link_upkeep.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/match_flow.h"
#include "lobby_control/stage_objects_net.h"
#include "lobby_control/session_control.h"
#include "stage_objects/id_counters.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_sync.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_records/peer_slots.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_send.h"
#include "net_transport/sync_states.h"
#include "net_transport/lobby_handlers.h"
#include "game/net_replication/shared_object_bench.h"
#include "game/net_transport/property_bench.h"
#include "support/guest_bench.h"
#include "support/net_consoles.h"

namespace tb::test {
namespace {

using netconsoles::Alloc;

constexpr int kConsoles = 3, kHost = 0;
// These addresses, like the definitions and properties below, lie between kDefs and 0x5E100000.
// The list doubles in InstallDoubles run the real code only inside that range, so a list moved out
// of it would silently stay unbuilt.
constexpr uint32_t kScope = 0x5E0F0000, kHandlerClass = 0x5E0F1040, kHandlers = 0x5E0F1000;
constexpr uint32_t kTestBlock = 0x5E0F2000, kTestList = 0x5E0F2100, kOwnerRef = 0x5E0F2200, kLobbyRef = 0x5E0F2210;
constexpr uint32_t kListClass = 0x5E0F2300;
constexpr uint32_t kDefs = 0x5E010000, kProperty = 0x5E020000, kLobby = 0x5E080000;

rex::GuestFunctionSlot* const kStandIns[] = {
    &slots::SessionControlGet,  &slots::MatchResultCollect, &slots::SessionStageStartFlags,
    &slots::SessionStageStartFlagsB, &slots::NetStageStartPlayers, &slots::NetStageObjectsSetup,
    &slots::NetCounterNext,     &slots::NetCounterTableNext, &slots::SequenceCounterNext,
    &slots::NetSetupByteStore,  &slots::RespawnStateSend,   &slots::VoiceStart,
    &slots::VoiceFrameUpdate,   &slots::NetMarkFlagSet,     &slots::NetGameFrameUpdate,
    &slots::LobbyFrameUpdate,   &slots::PlayerHitSend};

uint32_t block_of(uint32_t domain) { return domain == 0 ? kLobbyDefinitionBlock : kTestBlock; }
uint32_t list_of(uint32_t domain) { return domain == 0 ? kLobby : kTestList; }

class PropertyLinkTest : public NetConsolesTest {
 protected:
  PropertyLinkTest() : NetConsolesTest(kStandIns) {}
  void SetUp() override {
    GuestBench::SetUp();
    InstallDoubles();
    InstallFunctionTable();
    network_ = std::make_unique<PeerNetwork>(kConsoles, 21);
    ASSERT_TRUE(network_->ok());
    for (int i = 0; i < kConsoles; ++i) StartConsole(i);
    for (int i = 0; i < kConsoles; ++i) Meet(i);
  }
  void InstallDoubles() {
    auto alloc = [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); };
    Double(slots::GameAlloc, alloc);
    Double(slots::PoolAllocRaw, alloc);
    Double(slots::PoolAlloc, alloc);
    // The freeing slots do nothing here, so a block handed out by the allocation doubles is not
    // released through them during a test.
    for (auto* s : SlotList{&slots::PoolFree, &slots::GameFree, &slots::PoolFreeDefault, &slots::PeerPropertyListConstruct,
                    &slots::PeerPropertyListDestroy, &slots::SessionIdListRemove, &slots::MembershipListCountGet,
                    &slots::TrackedObjectsFrameStep, &slots::LobbyManagerCreate, &slots::LocalIndexTableClear,
                    &slots::NetPlayerTableCreate, &slots::LobbyDomainsStaticInit})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The peer records' own lists are not built; the fixture's lists are.
    for (auto* s : SlotList{&slots::PropertyListInit, &slots::PropertyListReleaseAll, &slots::PropertyListClear}) {
      // The built function is captured and called only for lists in the fixture's range, for
      // example kLobby at 0x5E080000. For any other list the call returns without touching memory.
      PPCFunc* built = s->implementation();
      Double(*s, [built](PPCContext& c, uint8_t* b) {
        if (c.r3.u32 >= kDefs && c.r3.u32 < 0x5E100000) built(c, b);
      });
    }
    Double(slots::PeerConnectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // An answer of 1 lets phase 1 go on, so in these tests the phase waits only for the peers.
    Double(slots::LobbyStateCatchUp, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // Counts the value messages each console builds, keyed by its memory base, then runs the real
    // function. This shows needless messages even if they never reach a peer.
    Double(slots::PropertyValueMessageInit, [this](PPCContext& c, uint8_t* b) {
      ++values_built_[b];
      slots::PropertyValueMessageInit.implementation()(c, b);
    });
    for (int k = 0; k < 4; ++k)
      notify_[k] = StandIn([this, k](PPCContext&, uint8_t* b) { ++notified_[b][k]; });
    scope_ = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    nothing_ = StandIn({});
    zero_ = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    one_ = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // The interval comes from the message's delivery record. A message without one answers 0
    // instead of reading through a null address.
    interval_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t d = View<NetMessage>(b, c.r3.u32).delivery;
      c.r3.s64 = d ? View<NetDeliveryRecord>(b, d).resend_interval.get() : 0;
    });
    on_queued_ = StandIn([](PPCContext& c, uint8_t* b) { View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32); });
    restart_ = StandIn([](PPCContext& c, uint8_t* b) { slots::PeerRecordRestart.CallPlaced(c, b); });
    read_value_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageRead.CallPlaced(c, b); });
    factory_a_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageCreateA.Call(c, b); });
    factory_b_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageCreateB.Call(c, b); });
    // The test domains: a reference is the definition index in 8 bits.
    write_ref_ = StandIn([](PPCContext& c, uint8_t* b) {
      // The index goes out in 8 bits, so a reference can name definitions 0 to 255 of its domain.
      bitstream::Write(b, c.r4.u32, static_cast<uint32_t>(View<PropertyDefinition>(b, c.r6.u32).index.get()), 8);
    });
    // The reference carries no domain of its own. The handler being called supplies it: the domain
    // is stored through r5, and the address of the definition found in that domain's block through
    // r6.
    read_ref_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t domain = View<LobbyHandler>(b, c.r3.u32).domain;
      const uint32_t index = bitstream::Read(b, c.r4.u32, 8);
      View<OwnerReference>(b, c.r5.u32).domain = domain;
      Store32(b, c.r6.u32, slots::PropertyBlockGet.Call(c, b, block_of(domain), index));
    });
    // The property is looked up under its definition's index, which works because Property enters
    // each one in the list at that index. A null definition finds no property.
    find_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t domain = View<LobbyHandler>(b, c.r3.u32).domain, definition = c.r5.u32;
      c.r3.u64 = definition == 0 ? 0
                                 : slots::PropertyListGet.Call(c, b, list_of(domain),
                                                               static_cast<uint32_t>(View<PropertyDefinition>(b, definition).index.get()));
    });
  }

  uint32_t Definition(uint8_t* b, uint32_t at, uint32_t block, uint32_t cls, uint32_t maximum, uint32_t bits) {
    auto& d = View<ByteDefinition>(b, at);
    d.header.class_word = cls;
    d.header.domain = 4;
    d.header.index = -1;
    d.header.sync_mode = 1;
    d.header.default_value.class_word = kPropertyValueClass;
    d.header.default_value.kind = cls == kBoolDefinitionClass ? kValueBool : kValueUInt8;
    d.minimum = 0;
    d.maximum = static_cast<uint8_t>(maximum);
    // The width must cover the range from minimum to maximum: 2 bits for the phase values 0 to 2,
    // 8 bits for 0 to 255.
    d.bits = bits;
    PeerMachine& m = machine(b);
    m.Call(slots::PropertyBlockAppend, {block, at});
    return at;
  }
  // Finds the console that owns a memory base, for helpers that are given only the base. An
  // unknown base falls back to console 0.
  PeerMachine& machine(uint8_t* b) {
    for (int i = 0; i < kConsoles; ++i)
      if (network_->console(i).base() == b) return network_->console(i);
    return network_->console(0);
  }
  // A property of the definition at `at`, entered in the list at its index.
  void Property(PeerMachine& m, uint32_t at, uint32_t definition, uint32_t list, uint32_t ref) {
    // The value kind comes from the definition, so bool and byte properties share this helper and
    // the same property class.
    m.Call(slots::PropertyRecordInit, {at, View<PropertyDefinition>(m.base(), definition).default_value.kind});
    Store32(m.base(), at, kBytePropertyClass);
    m.Call(slots::PropertyLinkInit, {at, kScope, definition, ref});
    m.Call(slots::PropertyListSet, {list, at, static_cast<uint32_t>(View<PropertyDefinition>(m.base(), definition).index.get())});
  }

  // Every console runs the same steps and appends its definitions in the same order. References
  // are sent as bare indexes, so a different order on one console would make an index name another
  // property there.
  void StartConsole(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    WritePropertyClassTables(b, notify_);
    netconsoles::WriteMessageClasses(b, {kPropertyValueMessageClass, kPropertyAnnounceMessageClass},
                                     {zero_, one_, interval_, on_queued_, read_value_});
    Store32(b, kPeerRecordClass + 4, restart_);
    Store32(b, kScope, kScope + 16);
    // The scope test always answers 1, so in these tests no property is held back for being out of
    // scope.
    Store32(b, kScope + 16 + kScopeTestSlot, scope_);
    for (uint32_t slot : {kHandlerPrepareSlot, kHandlerRebuildSlot, kHandlerStartSlot, kHandlerCallASlot, kHandlerCallBSlot,
                          kHandlerDiscardSlot, kHandlerResetPeerSlot, kHandlerForgetPeerSlot})
      Store32(b, kHandlerClass + slot, nothing_);
    // Handlers report ready as soon as they are asked, so how fast phase 0 ends depends on the
    // messages between the consoles.
    Store32(b, kHandlerClass + kHandlerReadySlot, one_);
    // Applying a received value uses the real function, so what Value and Phase read on a follower
    // has passed through the whole receive path.
    Store32(b, kHandlerClass + kHandlerApplyValueSlot, slots::LobbyHandlerApplyValue.guest_address());
    Store32(b, kHandlerClass + kHandlerFindSlot, find_);
    Store32(b, kHandlerClass + kHandlerWriteRefSlot, write_ref_);
    Store32(b, kHandlerClass + kHandlerReadRefSlot, read_ref_);
    // Creating through the list does nothing; the calls to Property further down make the
    // properties and enter them instead.
    Store32(b, kListClass + kListCreateSlot, nothing_);
    // Static set-up: handlers, blocks, then the network start.
    for (uint32_t d = 0; d < 2; ++d) {
      m.Call(slots::LobbyHandlerInit, {kHandlers + 12 * d, d});
      Store32(b, kHandlers + 12 * d, kHandlerClass);
    }
    m.Call(slots::PropertyBlockInit, {kLobbyDefinitionBlock, 0, 1});
    m.Call(slots::PropertyBlockInit, {kTestBlock, 1, 1});
    ready_def_ = Definition(b, kDefs, kLobbyDefinitionBlock, kBoolDefinitionClass, 1, 1);
    phase_def_ = Definition(b, kDefs + 64, kLobbyDefinitionBlock, kUInt8DefinitionClass, 2, 2);
    done_def_ = Definition(b, kDefs + 128, kLobbyDefinitionBlock, kBoolDefinitionClass, 1, 1);
    value_def_ = Definition(b, kDefs + 192, kTestBlock, kUInt8DefinitionClass, 255, 8);
    m.Call(slots::NetStaticInit);
    // The shared-object domain's handler the static start-up made (no
    // shared object exists here).
    WriteSharedObjectHandlerClass(b, nothing_);
    netconsoles::StartTransport(m);
    ASSERT_FALSE(m.Call(slots::LobbyManagerInit).stopped);
    m.Call(slots::TransportFillerMakerSet, {0, 0});
    // Classes 0 and 1 get the two real factories, through which the transport creates a message
    // object for an arriving value or announcement.
    m.Call(slots::MessageClassSet, {0, factory_a_, 0, 0});
    m.Call(slots::MessageClassSet, {1, factory_b_, 0, 0});
    netconsoles::OpenSockets(*network_, i);
    // The owners: the lobby manager and one record of the test domain.
    Store32(b, kLobby, kListClass);
    m.Call(slots::PropertyListInit, {kLobby, kLobbyDefinitionBlock, kLobbyManagerContext});
    Store32(b, kTestList, kListClass);
    m.Call(slots::PropertyListInit, {kTestList, kTestBlock, 0});
    Store32(b, kOwnerRef, kPropertyValueClass);
    // The word at + 12 of an owner reference is its domain: 1 for the test list here, 0 for the
    // lobby below.
    Store32(b, kOwnerRef + 12, 1);
    Store32(b, kLobbyRef, kPropertyValueClass);
    Store32(b, kLobbyRef + 12, 0);
    Property(m, kLobby + kLobbyHandlersReadyProperty, ready_def_, kLobby, kLobbyRef);
    Property(m, kLobby + kLobbySyncPhaseProperty, phase_def_, kLobby, kLobbyRef);
    Property(m, kLobby + kLobbyStepDoneProperty, done_def_, kLobby, kLobbyRef);
    Property(m, kProperty, value_def_, kTestList, kOwnerRef);
    // The lobby becomes visible to the network code only after its three properties exist.
    Store32(b, kLobbyManagerInstance, kLobby);
    const uint32_t own = PeerList(b).local;
    // The record index is the console's number on every console, so a peer index means the same
    // machine everywhere. The first test relies on this when it names console 2 as index 2.
    Peer(b, own).record_index = i;
    Peer(b, own).flag_a = 1;
    Store32(b, own + kPeerExemptProperty, kBytePropertyClass);
    // Only the host keeps the lobby owner flag, so only its main step drives the phase; the
    // followers take the phase from it.
    if (i != kHost) Peer(b, own).lobby_owner = 0;
  }

  // Console i's records for the other two, on links to their addresses;
  // then each property's state by who owns it.
  void Meet(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    for (int j = 0; j < kConsoles; ++j) {
      if (j == i) continue;
      const int32_t c = netconsoles::OpenLink(*network_, i, j);
      ASSERT_GE(c, 0);
      const uint32_t r = m.Call(slots::SlotAllocate, {0, static_cast<uint32_t>(c)}).u32();
      ASSERT_NE(r, 0u);
      // The record is marked live before it is linked and activated. Its index and participation
      // flag are written after PeerActivate, so the values set here are the ones that stand.
      Peer(b, r).live_state = kPeerLive;
      m.Call(slots::SlotListLink, {r});
      m.Call(slots::PeerActivate, {r, static_cast<uint32_t>(j)});
      Peer(b, r).record_index = j;
      Peer(b, r).flag_a = 1;
      Store32(b, r + kPeerExemptProperty, kBytePropertyClass);
      peers_[i][j] = r;
    }
    const bool host = i == kHost;
    // The owner is named by a record in this console's own memory: the local record on the host,
    // and the record kept for the host on a follower.
    const uint32_t owner = host ? PeerList(b).local : peers_[i][kHost];
    // The flag runs the other way round here: the host passes 0 and the followers 1, through a
    // different initialiser. For the phase, the step flag and the test value the host passes 1. Do
    // not line the four calls up.
    m.Call(slots::PropertyStateInitOwned, {kLobby + kLobbyHandlersReadyProperty, host ? 0u : 1u, owner});
    m.Call(slots::PropertyStateInit, {kLobby + kLobbySyncPhaseProperty, host ? 1u : 0u, owner});
    m.Call(slots::PropertyStateInit, {kLobby + kLobbyStepDoneProperty, host ? 1u : 0u, owner});
    m.Call(slots::PropertyStateInit, {kProperty, host ? 1u : 0u, owner});
  }

  // One frame: receive, the lobby step, the property send for every remote
  // peer, send.
  void Frame(bool lobby_step = false, const std::function<void(int)>& before_send = {}) {
    netconsoles::Frame(*network_, now_us_, [&](PeerMachine& m, int i) {
      // The lobby step comes before the property ticks, so a phase changed in this frame can be
      // queued in the same frame.
      if (lobby_step) m.Call(slots::LobbyMainStep);
      if (before_send) before_send(i);
      for (auto [j, peer] : peers_[i]) m.Call(slots::LobbyPropertyTick, {peer});
    });
  }
  uint8_t* B(int i) { return network_->console(i).base(); }
  uint8_t Value(int i) { return Load8(B(i), kProperty + 12); }
  uint8_t Phase(int i) { return Load8(B(i), kLobby + kLobbySyncPhaseProperty + 12); }
  // Counts notifications, not values: a second message carrying the same value would show up here
  // if it raised a notification.
  int Received(int i) { return notified_[B(i)][1]; }

  uint64_t now_us_ = netconsoles::kStartUs;
  uint32_t notify_[4] = {};
  uint32_t scope_ = 0, nothing_ = 0, zero_ = 0, one_ = 0, interval_ = 0, on_queued_ = 0, restart_ = 0;
  uint32_t write_ref_ = 0, read_ref_ = 0, find_ = 0, read_value_ = 0, factory_a_ = 0, factory_b_ = 0;
  uint32_t ready_def_ = 0, phase_def_ = 0, done_def_ = 0, value_def_ = 0;
  // peers_[i][j] is console i's record for console j. The address is valid only in console i's
  // memory.
  std::map<int, std::map<int, uint32_t>> peers_;
  std::map<uint8_t*, std::map<int, int>> notified_;
  std::map<uint8_t*, int> values_built_;
};

TEST_F(PropertyLinkTest, AValueReachesExactlyThePeersThatLackItAndThenNothingIsSent) {
  PeerMachine& host = network_->console(kHost);
  // Console 2 is known to hold 9 already.
  const uint32_t nine = Alloc(B(kHost), 16);
  Store32(B(kHost), nine, kPropertyValueClass);
  Store32(B(kHost), nine + 4, kValueUInt8);
  Store8(B(kHost), nine + 8, 9);
  // The word at property + 28 is its sync state. Storing 9 there for index 2 makes the host
  // believe console 2 is up to date, and this has to happen before the property is set and the
  // first tick compares.
  CallVirtual(host.ctx(), B(kHost), Load32(B(kHost), kProperty + 28), kSyncStoreSlot, {2, nine});
  host.Call(slots::PropertySetUInt8, {kProperty, 9});
  for (int f = 0; f < 6; ++f) Frame();
  EXPECT_EQ(Value(1), 9);
  EXPECT_EQ(Received(1), 1);
  EXPECT_EQ(Received(2), 0) << "it held the value: nothing sent to it";
  EXPECT_EQ(values_built_[B(kHost)], 1);
  // The dirty list empties only when no peer lacks the value and no message is outstanding, so an
  // empty list shows that console 1's message was completed too.
  EXPECT_EQ(Load32(B(kHost), kPropertyDirtyHead), 0u) << "every peer holds it";
  for (int f = 0; f < 20; ++f) Frame();
  EXPECT_EQ(values_built_[B(kHost)], 1) << "unchanged: nothing frame after frame";
}

TEST_F(PropertyLinkTest, AValueChangedTwiceBeforeSendingLeavesOneMessageWithTheNewest) {
  PeerMachine& host = network_->console(kHost);
  host.Call(slots::PropertySetUInt8, {kProperty, 10});
  // The callback runs inside the frame, before the regular ticks and before the sockets send. It
  // queues 10 for both peers and then sets 11, so the regular ticks must replace a message that is
  // still waiting in the queue.
  Frame(false, [&](int i) {
    if (i != kHost) return;
    for (auto [j, peer] : peers_[kHost]) host.Call(slots::LobbyPropertyTick, {peer});
    host.Call(slots::PropertySetUInt8, {kProperty, 11});
  });
  for (int f = 0; f < 6; ++f) Frame();
  for (int i : {1, 2}) {
    EXPECT_EQ(Value(i), 11);
    EXPECT_EQ(Received(i), 1) << "one message, the newest value";
  }
}

TEST_F(PropertyLinkTest, TheLobbyPhaseMovesOnlyAsEveryParticipatingPeerAgrees) {
  for (int i = 0; i < kConsoles; ++i) network_->console(i).Call(slots::LobbyHandlersPendingSet);
  // Console 2's answers do not arrive: the host holds phase 0.
  LinkImpairment cut;
  // Only the direction from console 2 to the host is cut. Console 2 still hears the host, so it is
  // the missing answer that holds the phase.
  cut.cut = true;
  network_->Impair(2, kHost, cut);
  for (int f = 0; f < 10; ++f) Frame(true);
  EXPECT_EQ(Phase(kHost), 0);
  network_->Impair(2, kHost, LinkImpairment{});
  std::vector<uint8_t> phases{Phase(kHost)};
  // The loop ends after four recorded phases or 60 frames, so a phase that sticks fails the
  // comparison at the end instead of hanging the test.
  for (int f = 0; f < 60 && phases.size() < 4; ++f) {
    // The host runs first in a frame: what the followers showed before it
    // is all it can have heard.
    const uint8_t before[2] = {Phase(1), Phase(2)};
    Frame(true);
    // The phase is sampled once per frame. Two moves within one frame would leave a value out, so
    // the expected 0, 1, 2, 0 also shows that the host waits between the moves.
    const uint8_t now = Phase(kHost);
    if (now == phases.back()) continue;
    // The host may move to 2 only after both followers showed 1, and back to 0 only after both
    // showed 2. The move to 1 is not checked here because it depends on the ready flags, not on a
    // phase the followers show.
    if (now == 2 || now == 0) {
      const uint8_t shown = now == 2 ? 1 : 2;
      EXPECT_EQ(before[0], shown) << "host moved to " << int{now};
      EXPECT_EQ(before[1], shown) << "host moved to " << int{now};
    }
    phases.push_back(now);
  }
  EXPECT_EQ(phases, (std::vector<uint8_t>{0, 1, 2, 0}));
  // The host's pending mark is gone once the round is over, so the handlers are not synchronised a
  // second time.
  EXPECT_EQ(Load8(B(kHost), kLobbyHandlersPending), 0);
}

}  // namespace
}  // namespace tb::test
