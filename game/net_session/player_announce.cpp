// The announcement of a network player to a peer, filled from the player.
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_session/transport_classes.h"

using namespace tb;
using namespace tb::netplayer;

TB_GUEST_SIGNED_FUNCTION(PlayerAnnounceMessageInit, uint32_t m, uint32_t player, uint8_t activate) {
  MessageHeaderDefaults(base, m, Load32(base, kPlayerAnnounceClassWord));
  auto& msg = View<PlayerAnnounceMessage>(base, m);
  msg.activate = activate != 0 ? 1 : 0;
  msg.network_id = uint32_t(View<NetPlayer>(base, player).network_id.get());
  msg.object_id = View<NetRecord>(base, player).object_id.get();
  msg.user_id = View<NetPlayer>(base, player).user_id.get();
  msg.user_flag = View<NetPlayer>(base, player).creation_flag;
  // Bounded: at most 15 characters, the 16th byte always the end.
  uint32_t i = 0;
  for (; i + 1 < kPlayerNameBytes; ++i) {
    const char c = static_cast<char>(Load8(base, player + kName + i));
    if (c == 0) break;
    msg.name[i] = c;
  }
  for (; i < kPlayerNameBytes; ++i) msg.name[i] = 0;
  const uint32_t owner = View<NetRecord>(base, player).owner.get();
  msg.owner_peer_id = owner != 0 ? Peer(base, owner).id_entry.key.get() : Load32(base, kInvalidIdWord);
  return m;
}
