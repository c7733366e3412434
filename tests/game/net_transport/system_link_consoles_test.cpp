#include "game/net_core/lobby_consoles.h"
#include "local_players/player_slots.h"
#include "net_transport/net_state.h"
#include "net_transport/peer_slots.h"
#include "net_transport/system_link.h"

namespace tb::test {
namespace {

// Two consoles over the loopback link: one hosts a system-link lobby, the
// other finds it, joins and leaves.
class SystemLinkConsolesTest : public LobbyConsolesTest {
 protected:
  static constexpr uint32_t kSlot = 0x5D000000;
  // User 0 signed in on each console, with a name.
  void BeforeNetwork(int i) override {
    uint8_t* b = B(i);
    rex::FillBytes(b, kSlot, 0, sizeof(PlayerSlot));
    View<PlayerSlot>(b, kSlot).in_use = 1;
    View<PlayerSlot>(b, kSlot).user_index = 0;
    Store32(b, kPlayerSlots, kSlot);
  }
  int FramesUntil(const std::function<bool()>& done, int limit = 60) {
    int f = 0;
    for (; f < limit && !done(); ++f) Frame();
    return f;
  }
};

// Needs the peer layer's local users' join check, discovery reply fill, reader and merge, and lobby join request and reply.
TEST_F(SystemLinkConsolesTest, DISABLED_AHostIsFoundJoinedAndLeft) {
  Start(2, 0);
  NetState(B(kHost)).title_address_known = 1;
  M(kHost).Call(slots::LobbyHostStart, {1, 0});
  ASSERT_EQ(NetState(B(kHost)).mode, 1);
  NetState(B(kHost)).mode = 4;  // the online state machine's step once the session is hosted
  M(1).Call(slots::FoundGamesClear);
  M(1).Call(slots::DiscoveryProbeSend);
  FramesUntil([&] { return M(1).Call(slots::FoundGamesCount).u32() > 0; });
  ASSERT_EQ(M(1).Call(slots::FoundGamesCount).u32(), 1u);
  const uint32_t entry = M(1).Call(slots::FoundGameEntry, {0}).u32();
  const FoundGameRecord& found = View<FoundGameRecord>(B(1), entry);
  M(1).Call(slots::SessionJoinStart, {entry + 8, entry + 16, entry + 32, found.config, 1});
  FramesUntil([&] { return NetState(B(1)).mode == 4; });
  EXPECT_EQ(NetState(B(1)).mode, 4);
  EXPECT_NE(Peer(B(1), M(1).Call(slots::NetSessionObjectGet).u32()).id_entry.key, kPeerIdInvalid);
  M(1).Call(slots::NetLeaveAnnounce);
  EXPECT_EQ(NetState(B(1)).mode, 5);
  FramesUntil([&] { return NetState(B(1)).pending != 0; });
  EXPECT_NE(NetState(B(1)).pending, 0u) << "the host's echo of the leave";
}

}  // namespace
}  // namespace tb::test
