// Ownership over the wire between three consoles: console 1 asks console 0,
// the owner, for a shared object; the reply, and the announcements both
// send to console 2, reach every console through the transport's engines,
// so all three end agreeing on the new owner and sequence.
#include <map>

#include "game/net_replication/shared_object_bench.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/stage_objects_net.h"
#include "lobby_control/session_control.h"
#include "stage_objects/id_counters.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/player_motion.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_replication/shared_objects.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_transport/property_lists.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_records/peer_slots.h"
#include "support/net_consoles.h"

namespace tb::test {
namespace {

using netconsoles::Alloc;

constexpr int kConsoles = 3;
// Every console has its own memory, so the object can lie at the same address on all three. Its
// map entry sits at +208, inside the object's 256 bytes.
constexpr uint32_t kObject = 0x5E000000, kObjectClass = 0x5E0F0000, kHandle = kObject + 208, kObjectId = 9;

rex::GuestFunctionSlot* const kStandIns[] = {
    &slots::SessionControlGet,  &slots::MatchResultCollect, &slots::SessionStageStartFlags,
    &slots::SessionStageStartFlagsB, &slots::NetStageStartPlayers, &slots::NetStageObjectsSetup,
    &slots::NetCounterNext,     &slots::NetCounterTableNext, &slots::SequenceCounterNext,
    &slots::NetSetupByteStore,  &slots::RespawnStateSend,   &slots::VoiceStart,
    &slots::VoiceFrameUpdate,   &slots::NetMarkFlagSet,     &slots::NetGameFrameUpdate,
    &slots::LobbyFrameUpdate,   &slots::PlayerHitSend};

class SharedObjectLinkTest : public NetConsolesTest {
 protected:
  SharedObjectLinkTest() : NetConsolesTest(kStandIns) {}
  void SetUp() override {
    GuestBench::SetUp();
    auto alloc = [](PPCContext& c, uint8_t* b) { c.r3.u64 = Alloc(b, c.r3.u32); };
    Double(slots::GameAlloc, alloc);
    Double(slots::PoolAllocRaw, alloc);
    for (auto* s : SlotList{&slots::PoolFree, &slots::GameFree, &slots::PoolFreeDefault, &slots::PeerPropertyListConstruct,
                    &slots::PeerPropertyListDestroy, &slots::SessionIdListRemove, &slots::LobbyManagerCreate,
                    &slots::LocalIndexTableClear, &slots::NetPlayerTableCreate, &slots::MembershipListCountGet,
                    &slots::TrackedObjectsFrameStep, &slots::PropertyListInit, &slots::PropertyListReleaseAll,
                    &slots::PropertyListClear, &slots::LobbyDomainsStaticInit})
      Double(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    zero_ = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    one_ = StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    // A message without a delivery record has no resend interval, so this answers 0 for it instead
    // of reading through a null address.
    interval_ = StandIn([](PPCContext& c, uint8_t* b) {
      const uint32_t d = View<NetMessage>(b, c.r3.u32).delivery;
      c.r3.s64 = d ? View<NetDeliveryRecord>(b, d).resend_interval.get() : 0;
    });
    on_queued_ = StandIn([](PPCContext& c, uint8_t* b) { View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32); });
    // These wrappers run the built routines. They give each an address that the class tables can
    // hold or the class registration can take.
    restart_ = StandIn([](PPCContext& c, uint8_t* b) { slots::PeerRecordRestart.CallPlaced(c, b); });
    read_value_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageRead.CallPlaced(c, b); });
    factory_a_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageCreateA.Call(c, b); });
    factory_b_ = StandIn([](PPCContext& c, uint8_t* b) { slots::TransportValueMessageCreateB.Call(c, b); });
    pin_id_ = StandIn([](PPCContext& c, uint8_t* b) { slots::SharedObjectPinMessageClassId.Call(c, b); });
    status_id_ = StandIn([](PPCContext& c, uint8_t* b) { slots::PeerStatusMessageClassId.Call(c, b); });
    // The shared object's class: its reference and its owner setter.
    ref_ = StandIn([](PPCContext& c, uint8_t* b) {
      auto& r = View<SharedObjectRef>(b, c.r3.u32);
      r.kind = 0;
      r.id = kObjectId;
      r.flag = 0;
    });
    // Stores the owner and the sequence together. The final checks read both from the object, on
    // every console.
    set_owner_ = StandIn([](PPCContext& c, uint8_t* b) {
      Shared(b, c.r3.u32).owner = c.r4.u32;
      Shared(b, c.r3.u32).sequence = c.r5.u32;
    });
    InstallFunctionTable();
    network_ = std::make_unique<PeerNetwork>(kConsoles, 23);
    ASSERT_TRUE(network_->ok());
    for (int i = 0; i < kConsoles; ++i) StartConsole(i);
    // A second loop, because a link joins two consoles and both need the sockets that StartConsole
    // opens.
    for (int i = 0; i < kConsoles; ++i) Meet(i);
  }

  void StartConsole(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    netconsoles::Prepare(m);
    WriteSharedObjectClassTables(b, pin_id_, status_id_);
    netconsoles::WriteMessageClasses(b,
                                     {kPinMessageClass, kRequestMessageClass, kReplyMessageClass, kAnnounceMessageClass,
                                      kTakeMessageClass, kTakeReplyMessageClass, kPresenceMessageClass, kNotifyMessageClass},
                                     {zero_, one_, interval_, on_queued_, read_value_});
    Store32(b, kPeerRecordClass + 4, restart_);
    Store32(b, kObjectClass + kSharedObjectRefSlot, ref_);
    Store32(b, kObjectClass + kSharedObjectSetOwnerSlot, set_owner_);
    m.Call(slots::NetStaticInit);
    // The shared-object handler's class as the image holds it.
    Store32(b, kSharedObjectHandlerClass + kHandlerPrepareSlot, zero_);
    // The start slot runs the built routine, while the prepare slot just answers 0. Both are in
    // place before the lobby manager is initialised below.
    Store32(b, kSharedObjectHandlerClass + kHandlerStartSlot, slots::SharedObjectsStart.guest_address());
    netconsoles::StartTransport(m);
    ASSERT_FALSE(m.Call(slots::LobbyManagerInit).stopped);
    m.Call(slots::TransportFillerMakerSet, {0, 0});
    m.Call(slots::MessageClassSet, {0, factory_a_, 0, 0});
    m.Call(slots::MessageClassSet, {1, factory_b_, 0, 0});
    netconsoles::OpenSockets(*network_, i);
    const uint32_t own = PeerList(b).local;
    ASSERT_NE(own, 0u);
    m.Call(slots::LobbyManagerSetActive, {own, i == 0 ? 1u : 0u});
    // The id and record index equal the console's number here and in Meet, so an owner id sent
    // over the wire means the same console everywhere.
    Peer(b, own).id_entry.key = static_cast<uint32_t>(i);
    Peer(b, own).record_index = i;
    Peer(b, own).flag_c = 1;
  }

  // Console i's records for the other two, and its copy of the object.
  void Meet(int i) {
    PeerMachine& m = network_->console(i);
    uint8_t* b = m.base();
    for (int j = 0; j < kConsoles; ++j) {
      if (j == i) continue;
      const int32_t c = netconsoles::OpenLink(*network_, i, j);
      ASSERT_GE(c, 0);
      const uint32_t r = m.Call(slots::SlotAllocate, {0, static_cast<uint32_t>(c)}).u32();
      ASSERT_NE(r, 0u);
      Peer(b, r).live_state = kPeerLive;
      m.Call(slots::SlotListLink, {r});
      m.Call(slots::PeerActivate, {r, static_cast<uint32_t>(j)});
      Peer(b, r).record_index = j;
      Peer(b, r).flag_c = 1;
      // The entry for i == j is not filled, since a console's own record is its peer list's local
      // one.
      peers_[i][j] = r;
    }
    // Clearing the whole object leaves it idle, with no messages or pins and no next object, so
    // storing its address as the list head makes a list of one.
    std::memset(rex::GuestToHost(b, kObject), 0, 256);
    Store32(b, kObject, kObjectClass);
    // All three copies name console 0 as owner, each by its own record address: the local record
    // on console 0, the remote one elsewhere.
    Shared(b, kObject).owner = i == 0 ? PeerList(b).local.get() : peers_[i][0];
    Shared(b, kObject).sequence = 30;
    Store32(b, kHandle + 4, kObjectId);
    Store32(b, kHandle + 8, kObject);
    m.Call(slots::IdMapInsertObject, {kSharedObjectMap, kHandle});
    Store32(b, kSharedObjectList, kObject);
  }

  SharedObject& O(int i) { return Shared(network_->console(i).base(), kObject); }
  void Frame() { netconsoles::Frame(*network_, now_us_); }

  uint64_t now_us_ = netconsoles::kStartUs;
  uint32_t zero_ = 0, one_ = 0, interval_ = 0, on_queued_ = 0, restart_ = 0, read_value_ = 0, factory_a_ = 0, factory_b_ = 0;
  uint32_t pin_id_ = 0, status_id_ = 0, ref_ = 0, set_owner_ = 0;
  std::map<int, std::map<int, uint32_t>> peers_;
};

TEST_F(SharedObjectLinkTest, AGrantedRequestLeavesEveryConsoleAgreeingOnTheNewOwner) {
  PeerMachine& asker = network_->console(1);
  uint8_t* b = asker.base();
  const uint32_t owner_record = peers_[1][0];
  // Puts the console in the state of having asked. The peer and sequence noted here match where
  // the message goes and the 30 it carries.
  O(1).state = kSharedRequestOut;
  O(1).asked_peer = owner_record;
  O(1).asked_sequence = 30;
  const uint32_t m = asker.Call(slots::AllocFromPoolZero, {sizeof(OwnershipRequestMessage)}).u32();
  ASSERT_NE(m, 0u);
  // Links the message into the object's list, which the later purge works on.
  asker.Call(slots::SharedObjectMessageInit, {m, kObject});
  auto& r = View<OwnershipRequestMessage>(b, m);
  // Set after the base init, so that the request's class is the one in force when the message is
  // queued.
  r.base.header.class_word = kRequestMessageClass;
  r.ref.kind = 0;
  r.ref.id = kObjectId;
  r.sequence = 30;
  asker.Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFFu});
  asker.Call(slots::NetMessageQueue, {m, static_cast<uint32_t>(Peer(b, owner_record).connection.get())});
  // Shows that the request is on the list now, so finding the list empty at the end means it was
  // taken off.
  ASSERT_EQ(O(1).messages, m);
  // Leaves room for the request from 1 to 0, the reply back, and the announcements to 2, which may
  // take several frames.
  for (int f = 0; f < 12; ++f) Frame();
  // The new owner is console 1 in all three checks: a remote record on consoles 0 and 2, and the
  // local record on console 1 itself.
  EXPECT_EQ(O(0).owner, peers_[0][1]);
  EXPECT_EQ(O(1).owner, PeerList(b).local);
  EXPECT_EQ(O(2).owner, peers_[2][1]);
  // The grant raises the sequence by one, from 30 to 31, and console 2 learns it from the
  // announcements.
  for (int i = 0; i < kConsoles; ++i) EXPECT_EQ(O(i).sequence, 31u) << "console " << i;
  EXPECT_EQ(O(1).state, kSharedIdle);
  EXPECT_EQ(O(1).messages, 0u) << "the request was purged when the reply came";
}

}  // namespace
}  // namespace tb::test
