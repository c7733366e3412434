// Two consoles started as the game starts its network: a network player made
// on one console and its copy on the other, registered under one object
// index, and all 31 of its properties carried through the object domain's
// handler, the property classes and the transport, in the direction each
// property's scope gives.
#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_core.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"
#include "net_replication/player_motion.h"
#include "net_records/peer_table.h"

namespace tb::test {
namespace {

class NetPlayerReplicationTest : public LobbyConsolesTest {
 protected:
  static constexpr uint32_t kIndex = 12;
  static constexpr uint64_t kUserId = 0x0009000000000100ull;

  NetPlayerReplicationTest() { net_players_ = true; }

  void BeforeNetwork(int i) override {
    uint8_t* b = B(i);
    if (i == 0) {
      // The replicated state's sub-objects are not part of these consoles.
      DoubleReturning(slots::LocalPlayerMotionRecordInit, 0);
      DoubleReturning(slots::RemotePlayerMotionHistoryInit, 0);
    }
    Store32(b, kInvalidIdWord, 0xFFFFFFFF);
    // The image's class tables: free code addresses the table's creation
    // binds its bodies to; the slots no body answers do nothing.
    const uint32_t nothing = BindHost(b, +[](PPCContext&, uint8_t*) {});
    for (uint32_t slot = 0; slot < 16; ++slot)
      Store32(b, kNetPlayerClass + 4 * slot, slot == 12 || slot == 13 || slot == 15 ? nothing : FreeCodeAddress(b));
    for (uint32_t slot : {kBlockCheckSlot, kBlockLinkSlot}) Store32(b, kNetPlayerBlockClass + slot, FreeCodeAddress(b));
    Store32(b, kNetPlayerDefinitionsClass + kBlockPrepareSlot, nothing);
  }

  // Console `owner` makes a local player, the other console its copy owned
  // by the owner's record; both in the session and every peer reported.
  void MakePlayer(int owner) {
    owner_ = owner;
    other_ = 1 - owner;
    for (int i : {0, 1})
      for (auto [j, record] : records_[i]) Peer(B(i), record).flag_b = 1;
    local_ = M(owner).Call(slots::NetPlayerNumberAssign, {0, kUserId, 0, 0}).u32();
    ASSERT_NE(local_, 0u);
    M(owner).Call(slots::NetPlayerRegister, {local_, kIndex});
    copy_ = M(other_).Call(slots::PlayerListSetup, {Record(other_, owner), kUserId, 0, 0, kIndex}).u32();
    ASSERT_NE(copy_, 0u);
    for (auto [i, p] : {std::pair{owner, local_}, std::pair{other_, copy_}}) M(i).Call(slots::NetPlayerFlagByteSet, {p, 1});
  }

  // A value within the limits other than the default, apart for each property.
  static int32_t Changed(uint32_t k) {
    const NetPlayerPropertyInfo& info = NetPlayerPropertyAt(k);
    if (info.kind == kValueBool) return info.fallback != 0 ? 0 : 1;
    if (info.kind == kValueInt32) {
      if (info.maximum < 100000) return 1000 + static_cast<int32_t>(k);
      const int32_t v = 100000 * static_cast<int32_t>(k) + 7;
      return k % 2 ? -v : v;
    }
    const int32_t span = info.maximum - info.minimum + 1;
    int32_t v = info.minimum + static_cast<int32_t>(3 + 5 * k) % span;
    if (v == info.fallback) v = v == info.maximum ? info.minimum : v + 1;
    return v;
  }
  static uint32_t Wire(uint32_t k, int32_t v) {
    return NetPlayerPropertyAt(k).kind == kValueInt32 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(v) & 0xFF;
  }
  void Set(int i, uint32_t p, uint32_t k) {
    const rex::GuestFunctionSlot* setter = &slots::PropertySetUInt8;
    switch (NetPlayerPropertyAt(k).kind) {
      case kValueBool: setter = &slots::PropertySetBool; break;
      case kValueInt8: setter = &slots::PropertySetInt8; break;
      case kValueInt32: setter = &slots::PropertySetInt32; break;
      default: break;
    }
    M(i).Call(*setter, {NetPlayerProperty(p, k), Wire(k, Changed(k))});
  }
  void SetFor(int i, uint32_t p, uint32_t k, uint32_t peer) {
    const auto& setter = NetPlayerPropertyAt(k).kind == kValueInt8 ? slots::PropertySetInt8ForPeer : slots::PropertySetByteForPeer;
    M(i).Call(setter, {NetPlayerProperty(p, k), Wire(k, Changed(k)), peer});
  }
  uint32_t Read(int i, uint32_t p, uint32_t k) {
    return Wire(k, static_cast<int32_t>(CallVirtual(M(i).ctx(), B(i), NetPlayerProperty(p, k), kPropertyValueSlot)));
  }
  uint32_t ReadFor(int i, uint32_t p, uint32_t k, uint32_t peer) {
    return Wire(k, static_cast<int32_t>(CallVirtual(M(i).ctx(), B(i), NetPlayerProperty(p, k), kPropertyValueForPeerSlot, {peer})));
  }

  // Scope 1 the owner sets for all, scope 3 the owner sets for each peer,
  // scope 2 every other console sets and the owner collects per peer.
  void ChangeAndCarry() {
    // The counts run for the whole program: earlier tests' drops stay in them.
    drops_ = PropertyDrops();
    for (uint32_t k = 0; k < kNetPlayerPropertyCount; ++k) {
      switch (NetPlayerPropertyAt(k).scope) {
        case 1:
          // The player index is the host's to give, whoever owns the player.
          if (k == kPropPlayerIndex)
            Set(kHost, HostsObject(), k);
          else
            Set(owner_, local_, k);
          break;
        case 2: Set(other_, copy_, k); break;
        default: SetFor(owner_, local_, k, Record(owner_, other_)); break;
      }
    }
    for (int f = 0; f < 80; ++f) Frame();
  }
  void ExpectCarried() {
    for (uint32_t k = 0; k < kNetPlayerPropertyCount; ++k) {
      const uint32_t want = Wire(k, Changed(k));
      ASSERT_NE(want, Wire(k, NetPlayerPropertyAt(k).fallback)) << "property " << k;
      if (k == kPropPlayerIndex)
        EXPECT_EQ(Read(1 - kHost, ClientsObject(), k), want) << "property " << k << " at the client";
      else if (NetPlayerPropertyAt(k).scope == 2)
        EXPECT_EQ(ReadFor(owner_, local_, k, Record(owner_, other_)), want) << "property " << k << " at its owner";
      else
        EXPECT_EQ(Read(other_, copy_, k), want) << "property " << k << " at the copy";
    }
    EXPECT_EQ(PropertyDrops().bad_reference, drops_.bad_reference);
    EXPECT_EQ(PropertyDrops().out_of_limits, drops_.out_of_limits);
  }

  uint32_t HostsObject() const { return owner_ == kHost ? local_ : copy_; }
  uint32_t ClientsObject() const { return owner_ == kHost ? copy_ : local_; }

  int owner_ = 0, other_ = 1;
  uint32_t local_ = 0, copy_ = 0;
  PropertyDropCounts drops_;
};

TEST_F(NetPlayerReplicationTest, AHostPlayersPropertiesReachTheClientAndTheClientsReachTheHost) {
  Start(2, 2);
  MakePlayer(kHost);
  ChangeAndCarry();
  ExpectCarried();
}

TEST_F(NetPlayerReplicationTest, AClientPlayersPropertiesReachTheHostAndTheHostsReachTheClient) {
  Start(2, 2);
  MakePlayer(1);
  ChangeAndCarry();
  ExpectCarried();
}

}  // namespace
}  // namespace tb::test
