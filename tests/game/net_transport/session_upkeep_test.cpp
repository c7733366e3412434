// The upkeep's two player steps over objects of the real object list: a
// joined client's request for each local player not yet announced, and the
// teardown of the objects marked for removal.
#include <set>
#include <vector>

#include "game/net_transport/online_bench.h"
#include "net_records/net_player_table.h"
#include "net_core/lobby_manager.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_transport/system_link.h"
#include "net_transport/property_sync.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "net_session/peer_removal.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {
namespace {

class SessionUpkeepTest : public OnlineBench {
 protected:
  static constexpr uint32_t kObjects = 0x5EE00000, kLists = 0x5EE80000;
  static constexpr uint32_t kPlayerClass = 0x5EE7F000, kOtherClass = 0x5EE7F100;
  static constexpr int32_t kHostConnection = 5;
  static constexpr uint32_t kOwnId = 3, kHostId = 1;

  void SetUp() override {
    OnlineBench::SetUp();
    Double(slots::PeerLinkUpkeep);
    Double(slots::HostMigrationStep);
    queued_ = &Double(slots::NetMessageQueue, [this](PPCContext& c, uint8_t*) { sent_.push_back({c.r4.s32, c.r3.u32}); });
    create_ = &Double(slots::PlayerJoinRequestCreate, [this](PPCContext& c, uint8_t* b) {
      if (no_messages_) {
        c.r3.u64 = 0;
        return;
      }
      slots::PlayerJoinRequestCreate.CallOriginal(c, b);
    });
    agreed_ = &Double(slots::AllPeersPropertyTest, [this](PPCContext& c, uint8_t*) { c.r3.u64 = agreed_marks_.contains(c.r3.u32) ? 1 : 0; });
    tracked_ = &Double(slots::TrackedIdAdd);
    torn_ = &Double(slots::NetObjectTeardown, [](PPCContext& c, uint8_t* b) { slots::NetObjectListRemove.Call(c, b,
                                                                                                              c.r3.u32); });
    InstallFunctionTable();
    WriteU32(kInvalidIdWord, kPeerIdInvalid);
    // The class tables: slot 5 answers the class id (2 for network players).
    WriteU32(kPlayerClass + 4 * kNetObjectSlotGetType, StandIn(slots::NetPlayerGetType));
    WriteU32(kOtherClass + 4 * kNetObjectSlotGetType, StandIn([](PPCContext& c, uint8_t*) { c.r3.u64 = 7; }));
    Call(slots::PeerActivate, {Own(), kOwnId});
    host_ = Remote(kHostConnection, kHostId);
    Client();
    Peer(base(), Own()).flag_a = 1;
  }
  // This console joined the host's lobby.
  void Client() {
    State().mode = 4;
    Call(slots::LobbyManagerSetActive, {Own(), 0});
    Call(slots::LobbyManagerSetActive, {host_, 1});
  }
  // A network object on the list, owned by `owner`, in state `state`, with
  // a property list whose removal mark answers from the value table.
  uint32_t Object(uint32_t owner, uint32_t state, uint32_t klass = kPlayerClass) {
    const uint32_t i = next_++;
    const uint32_t o = kObjects + 0x1000 * i, list = kLists + 0x400 * i;
    WriteU32(o, klass);
    WriteU32(o + 12, owner);
    WriteU32(o + kNetObjectStateWord, state);
    WriteU32(o + kNetObjectMapId, 40 + i);
    WriteU32(o + kNetObjectNetworkId, 0xFFFFFFFF);
    WriteU32(o + kNetObjectPropertyList, list);
    Bind(list + kNetObjectRemovalProperty);
    Call(slots::NetObjectListAdd, {o});
    return o;
  }
  uint32_t Mark(uint32_t o) const { return ReadU32(o + kNetObjectPropertyList) + kNetObjectRemovalProperty; }
  std::vector<uint32_t> Torn() const {
    std::vector<uint32_t> out;
    for (size_t k = 0; k < torn_->count(); ++k) out.push_back(torn_->calls[k].r[0]);
    return out;
  }

  uint32_t host_ = 0, next_ = 0;
  bool no_messages_ = false;
  std::set<uint32_t> agreed_marks_;
  std::vector<std::pair<int32_t, uint32_t>> sent_;
  CallRecorder *queued_ = nullptr, *create_ = nullptr, *agreed_ = nullptr, *tracked_ = nullptr, *torn_ = nullptr;
};

TEST_F(SessionUpkeepTest, OnlyAnIntroducedClientInMode4OutsideAMigrationAsksForItsNewPlayers) {
  const uint32_t waiting = Object(Own(), kAnnounceWaiting);
  struct Case {
    const char* what;
    int32_t mode;
    bool hosting;
    uint32_t migration;
    uint8_t flag_a;
  } cases[] = {{"joining", 3, false, 0, 1},   {"hosting", 4, true, 0, 1}, {"migrating", 4, false, 5, 1},
               {"not introduced", 4, false, 0, 0}, {"leaving", 5, false, 0, 1}};
  for (const Case& c : cases) {
    State().mode = c.mode;
    Call(slots::LobbyManagerSetActive, {Own(), c.hosting ? 1u : 0u});
    Call(slots::LobbyManagerSetActive, {host_, c.hosting ? 0u : 1u});
    State().host_migration = c.migration;
    Peer(base(), Own()).flag_a = c.flag_a;
    Call(slots::SessionUpkeep);
    EXPECT_TRUE(sent_.empty()) << c.what;
    EXPECT_EQ(ReadU32(waiting + kNetObjectStateWord), kAnnounceWaiting) << c.what;
  }
}

TEST_F(SessionUpkeepTest, EachWaitingLocalPlayerIsAskedForOnceOnTheHostsConnection) {
  const uint32_t a = Object(Own(), kAnnounceWaiting), admitted = Object(Own(), 2), refused = Object(Own(), 3);
  const uint32_t remote = Object(host_, kAnnounceWaiting), b = Object(Own(), kAnnounceWaiting);
  WriteU32(kNetIdSerial, 17);
  Call(slots::SessionUpkeep);
  ASSERT_EQ(sent_.size(), 2u) << "the two waiting local players; admitted, refused and remote ones are not asked for";
  for (auto [connection, m] : sent_) EXPECT_EQ(connection, kHostConnection);
  // Each asked for under the network id it was just given, in list order.
  EXPECT_EQ(ReadU32(a + kNetObjectNetworkId), kOwnId * 10000 + 17);
  EXPECT_EQ(ReadU32(b + kNetObjectNetworkId), kOwnId * 10000 + 18);
  EXPECT_EQ(View<PlayerJoinRequestMessage>(base(), sent_[0].second).network_id, kOwnId * 10000 + 17);
  EXPECT_EQ(View<PlayerJoinRequestMessage>(base(), sent_[1].second).network_id, kOwnId * 10000 + 18);
  for (uint32_t o : {a, b}) EXPECT_EQ(ReadU32(o + kNetObjectStateWord), kAnnounceSent);
  EXPECT_EQ(ReadU32(admitted + kNetObjectStateWord), 2u);
  EXPECT_EQ(ReadU32(refused + kNetObjectStateWord), 3u);
  EXPECT_EQ(ReadU32(remote + kNetObjectStateWord), kAnnounceWaiting);
  EXPECT_EQ(ReadU32(remote + kNetObjectNetworkId), 0xFFFFFFFFu);
  Call(slots::SessionUpkeep);
  EXPECT_EQ(sent_.size(), 2u) << "asked for once";
}

TEST_F(SessionUpkeepTest, APlayerWhoseRequestCannotBeMadeIsAskedForNextFrame) {
  const uint32_t o = Object(Own(), kAnnounceWaiting);
  no_messages_ = true;
  Call(slots::SessionUpkeep);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(ReadU32(o + kNetObjectStateWord), kAnnounceWaiting) << "not left as asked for";
  no_messages_ = false;
  Call(slots::SessionUpkeep);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(ReadU32(o + kNetObjectStateWord), kAnnounceSent);
}

TEST_F(SessionUpkeepTest, ARemoteMarkedObjectGoesAtOnceAnOwnOneOnceEveryPeerHoldsTheMark) {
  const uint32_t own_marked = Object(Own(), 2), own_kept = Object(Own(), 2);
  const uint32_t remote_marked = Object(host_, 2);
  Object(host_, 2);  // unmarked
  const uint32_t no_list = Object(host_, 2);
  WriteU32(no_list + kNetObjectPropertyList, 0);
  for (uint32_t o : {own_marked, remote_marked}) value_[Mark(o)] = 1;
  Call(slots::SessionUpkeep);
  EXPECT_EQ(Torn(), (std::vector<uint32_t>{remote_marked})) << "the own mark has not reached every peer";
  agreed_marks_ = {Mark(own_marked), Mark(own_kept)};
  Call(slots::SessionUpkeep);
  EXPECT_EQ(Torn(), (std::vector<uint32_t>{remote_marked, own_marked}));
  // Both removed players gave their object ids back.
  ASSERT_EQ(tracked_->count(), 2u);
  EXPECT_EQ(tracked_->calls[0].r[0], ReadU32(remote_marked + kNetObjectMapId));
  EXPECT_EQ(tracked_->calls[1].r[0], ReadU32(own_marked + kNetObjectMapId));
}

TEST_F(SessionUpkeepTest, OnlyANetworkPlayerWithAnObjectIdGivesItBack) {
  const uint32_t player_without_id = Object(host_, 2), other = Object(host_, 2, kOtherClass);
  WriteU32(player_without_id + kNetObjectMapId, kPeerIdInvalid);
  for (uint32_t o : {player_without_id, other}) value_[Mark(o)] = 1;
  Call(slots::SessionUpkeep);
  EXPECT_EQ(Torn(), (std::vector<uint32_t>{player_without_id, other}));
  EXPECT_EQ(tracked_->count(), 0u);
}

TEST_F(SessionUpkeepTest, NothingIsRemovedOutsideMode4OrDuringAMigration) {
  const uint32_t o = Object(host_, 2);
  value_[Mark(o)] = 1;
  for (auto [mode, migration] : {std::pair{3, 0u}, {5, 0u}, {4, 1u}}) {
    State().mode = mode;
    State().host_migration = migration;
    Call(slots::SessionUpkeep);
  }
  EXPECT_EQ(torn_->count(), 0u);
  State().mode = 4;
  State().host_migration = 0;
  Call(slots::LobbyManagerSetActive, {host_, 0});
  Call(slots::LobbyManagerSetActive, {Own(), 1});
  Call(slots::SessionUpkeep);
  EXPECT_EQ(Torn(), (std::vector<uint32_t>{o})) << "a host removes too";
}

}  // namespace
}  // namespace tb::test
