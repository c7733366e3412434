// Three consoles started as the game starts its network: the lobby manager's
// 159 properties and every peer's 19 go from the console that owns each value
// to the consoles that hold it, through the real domain handlers, the 0x37
// and 0x38 classes and both engines; a console that joins late is caught up.
#include "game/net_core/lobby_consoles.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "net_transport/property_core.h"

namespace tb::test {
namespace {

class LobbyReplicationTest : public LobbyConsolesTest {
 protected:
  // A value within the limits other than the default.
  static uint32_t Changed(const LobbyDefinitionSpec& s) {
    if (s.kind == kValueBool) return 1;
    return static_cast<uint32_t>(s.fallback != s.maximum ? s.maximum : s.minimum);
  }
  static bool Word(const LobbyDefinitionSpec& s) { return s.kind == kValueInt32 || s.kind == kValueUInt32; }
  void Set(int i, uint32_t p, const LobbyDefinitionSpec& s, uint32_t v) {
    const rex::GuestFunctionSlot* setter = &slots::PropertySetUInt8;
    switch (s.kind) {
      case kValueBool: setter = &slots::PropertySetBool; break;
      case kValueInt8: setter = &slots::PropertySetInt8; break;
      case kValueInt32: setter = &slots::PropertySetInt32; break;
      case kValueUInt32: setter = &slots::PropertySetUInt32; break;
      default: break;
    }
    M(i).Call(*setter, {p, v});
  }
  uint32_t Read(int i, uint32_t p, const LobbyDefinitionSpec& s) {
    const uint32_t v = CallVirtual(M(i).ctx(), B(i), p, kPropertyValueSlot);
    return Word(s) ? v : (v & 0xFF);
  }
  uint32_t ReadFor(int i, uint32_t p, uint32_t peer, const LobbyDefinitionSpec& s) {
    const uint32_t v = CallVirtual(M(i).ctx(), B(i), p, kPropertyValueForPeerSlot, {peer});
    return Word(s) ? v : (v & 0xFF);
  }
  static uint32_t Byte(uint32_t v, const LobbyDefinitionSpec& s) { return Word(s) ? v : (v & 0xFF); }
  uint32_t LobbyProperty(int i, uint32_t k) { return Lobby(i) + LobbyPropertyOffset(k); }

  // The host's lobby values (one per peer where the host sets one for each)
  // and its peer properties: 4 and 5 of every record, 6..18 of its own.
  void HostChanges(std::initializer_list<int> clients) {
    for (uint32_t k = 0; k < kLobbyProperties; ++k) {
      const LobbyDefinitionSpec s = LobbyDefinitionOf(k);
      if (s.mode == 1) Set(kHost, LobbyProperty(kHost, k), s, Changed(s));
      if (s.mode == 3)
        for (int c : clients) M(kHost).Call(slots::PropertySetByteForPeer, {LobbyProperty(kHost, k), 1, Record(kHost, c)});
    }
    for (auto [x, record] : records_[kHost])
      for (uint32_t k : {4u, 5u}) Set(kHost, PeerProperty(record, k), PeerDefinitionOf(k), Changed(PeerDefinitionOf(k)));
    OwnChanges(kHost, clients);
  }
  // A console's own peer properties 6..18 (8 is the others' to set).
  void OwnChanges(int i, std::initializer_list<int> others) {
    const uint32_t own = Record(i, i);
    for (uint32_t k = 6; k < kPeerPropertyCount; ++k) {
      const LobbyDefinitionSpec s = PeerDefinitionOf(k);
      if (k == 8) continue;
      if (k == 7) {
        for (int o : others) M(i).Call(slots::PropertySetByteForPeer, {PeerProperty(own, k), 1, Record(i, o)});
        continue;
      }
      Set(i, PeerProperty(own, k), s, Changed(s));
    }
  }
  // A client's own lobby values, and its view of every peer's 0..3 for the host.
  void ClientChanges(int c) {
    for (uint32_t k = 0; k < kLobbyProperties; ++k) {
      const LobbyDefinitionSpec s = LobbyDefinitionOf(k);
      if (s.mode == 2) Set(c, LobbyProperty(c, k), s, Changed(s));
    }
    for (auto [x, record] : records_[c])
      for (uint32_t k = 0; k < 4; ++k) Set(c, PeerProperty(record, k), PeerDefinitionOf(k), Changed(PeerDefinitionOf(k)));
  }
  void Frames(int n) {
    for (int f = 0; f < n; ++f) Frame();
  }

  // What client c holds of the host's values.
  void ExpectHostValuesOn(int c, bool per_peer, int joined_after = 3) {
    for (uint32_t k = 0; k < kLobbyProperties; ++k) {
      const LobbyDefinitionSpec s = LobbyDefinitionOf(k);
      if (s.mode == 1) {
        EXPECT_EQ(Read(c, LobbyProperty(c, k), s), Byte(Changed(s), s)) << "console " << c << ", lobby property " << k;
      } else if (s.mode == 3 && per_peer) {
        EXPECT_EQ(Read(c, LobbyProperty(c, k), s), 1u) << "console " << c << ", lobby property " << k;
      }
    }
    for (auto [x, record] : records_[c])
      for (uint32_t k : {4u, 5u})
        if (x < joined_after) {
          EXPECT_EQ(Read(c, PeerProperty(record, k), PeerDefinitionOf(k)), Byte(Changed(PeerDefinitionOf(k)), PeerDefinitionOf(k)))
              << "console " << c << ", peer " << x << ", property " << k;
        }
    ExpectOwnValuesOn(c, kHost, per_peer);
  }
  // What console i holds of console o's own peer properties.
  void ExpectOwnValuesOn(int i, int o, bool per_peer) {
    const uint32_t record = Record(i, o);
    for (uint32_t k = 6; k < kPeerPropertyCount; ++k) {
      const LobbyDefinitionSpec s = PeerDefinitionOf(k);
      if (k == 8 || (k == 7 && !per_peer)) continue;
      EXPECT_EQ(Read(i, PeerProperty(record, k), s), k == 7 ? 1u : Byte(Changed(s), s))
          << "console " << i << ", peer " << o << ", property " << k;
    }
  }
};

TEST_F(LobbyReplicationTest, EveryValueReachesTheConsolesThatHoldIt) {
  Start(3, 3);
  HostChanges({1, 2});
  for (int c : {1, 2}) {
    ClientChanges(c);
    OwnChanges(c, {0, 3 - c});
  }
  Frames(80);
  for (int c : {1, 2}) {
    ExpectHostValuesOn(c, true);
    ExpectOwnValuesOn(c, 3 - c, true);
    ExpectOwnValuesOn(kHost, c, true);
    // Each client's own lobby values and its view of the peers, on the host.
    for (uint32_t k = 0; k < kLobbyProperties; ++k) {
      const LobbyDefinitionSpec s = LobbyDefinitionOf(k);
      if (s.mode == 2) {
        EXPECT_EQ(ReadFor(kHost, LobbyProperty(kHost, k), Record(kHost, c), s), Byte(Changed(s), s)) << "client " << c << ", " << k;
      }
    }
    for (int x = 0; x < 3; ++x)
      for (uint32_t k = 0; k < 4; ++k) {
        const LobbyDefinitionSpec s = PeerDefinitionOf(k);
        EXPECT_EQ(ReadFor(kHost, PeerProperty(Record(kHost, x), k), Record(kHost, c), s), Changed(s))
            << "client " << c << ", peer " << x << ", property " << k;
      }
  }
  EXPECT_EQ(PropertyDrops().bad_reference, 0u);
}

TEST_F(LobbyReplicationTest, TheHostsChangesReachALateJoiner) {
  Start(3, 2);
  HostChanges({1});
  ClientChanges(1);
  OwnChanges(1, {0});
  Frames(40);
  ExpectHostValuesOn(1, true);
  Meet(2);
  // The joiner introduces itself: it reports the peers it knows.
  for (auto [x, record] : records_[2]) Set(2, PeerProperty(record, 0), PeerDefinitionOf(0), 1);
  Frames(60);
  ExpectHostValuesOn(2, false, 2);
  ExpectOwnValuesOn(2, 1, false);
}

}  // namespace
}  // namespace tb::test
