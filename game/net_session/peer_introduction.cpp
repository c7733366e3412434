// A client's side of the host's peer introduction (class 18): the peer's
// record and connection, its flags, and the first messages to it. An
// introduction that finds no free peer record is dropped with a log line.
// Both peers of an introduction mark each other admitted (property 1).
#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_core/replica_handshake.h"
#include "net_core/peer_status_messages.h"
#include "net_core/peer_records.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/replica_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_session/transport_classes.h"
#include "net_session/peer_introduction.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kSessionIdAt = 17;
constexpr uint32_t kAddressTextBytes = 20;

void send(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// One message of `size` filled by `init`(message, argument) and sent; a
// failed allocation skips it.
// (init: a message's fill, taking the message and the object it tells of)
template <typename Sig>
void send_filled(PPCContext& ctx, uint8_t* base, int32_t connection, uint32_t size, const SignedGuestSlot<Sig>& init,
                 uint32_t argument) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m == 0) return;
  init.Call(ctx, base, m, argument);
  send(ctx, base, m, connection);
}

void open_conversation(PPCContext& ctx, uint8_t* base, int32_t connection) {
  const uint32_t heartbeat = slots::PeerStatusMessageCreate.Call(ctx, base);
  if (heartbeat != 0) send(ctx, base, heartbeat, connection);
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  const bool has_id = own != 0 && Peer(base, own).id_entry.key != Load32(base, kInvalidIdWord);
  if (has_id && Peer(base, own).flag_a != 0)
    send_filled(ctx, base, connection, sizeof(IdMessage), slots::PeerFlagAMessageInit, own);
  std::vector<uint32_t> flagged;
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    if (View<NetRecord>(base, o).object_id.get() != Load32(base, kInvalidIdWord) && Load8(base, o + netplayer::kInSession) != 0)
      flagged.push_back(o);
  });
  for (uint32_t o : flagged) send_filled(ctx, base, connection, sizeof(IdMessage), slots::ObjectFlagMessageInit, o);
  if (has_id && Peer(base, own).flag_b != 0)
    send_filled(ctx, base, connection, sizeof(IdMessage), slots::PeerFlagBMessageInit, own);
  // Class 0x1a goes out only once its class is registered.
  if (has_id && Peer(base, own).flag_c != 0 && Load32(base, kPeerReadyClassWord) != 0)
    send_filled(ctx, base, connection, sizeof(PeerReadyMessage), slots::PeerReadyMessageInit, own);
}

uint32_t handle(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) return 1;
  const auto& intro = View<PeerIntroMessage>(base, m);
  if (intro.header.connection != static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx,
                                                                                                        base)))) return 1;
  if (slots::NetPendingTest.Call(ctx, base) != 0) return 1;
  if (slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(intro.peer_id)) != 0) return 1;
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base))) != 4) return 0;
  int32_t connection = -1;
  GuestFrame frame(ctx, 16);
  const uint32_t address = frame.locals();
  const uint32_t record = slots::NetTitleWordGet.Call(ctx, base);
  if (CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr,
                {m + uint32_t{offsetof(PeerIntroMessage, address)}, record + kSessionIdAt, address}) == 0)
    connection = static_cast<int32_t>(static_cast<uint32_t>(slots::ConnectionOpenForInAddr.Call(ctx, base, address)));
  const uint32_t peer = slots::SlotAllocate.Call(ctx, base, uint8_t{0}, static_cast<int32_t>(connection));
  if (peer == 0) {
    rex::GetLogger("net")->warn("Peer introduction for id {} dropped: no free peer record",
                                   View<PeerIntroMessage>(base, m).peer_id.get());
    return 1;
  }
  Peer(base, peer).peer_key = View<PeerIntroMessage>(base, m).peer_key.get();
  slots::PeerActivate.Call(ctx, base, peer, static_cast<uint32_t>(View<PeerIntroMessage>(base, m).peer_id));
  Peer(base, peer).live_state = kPeerLive;
  slots::SlotListLinkAlias.Call(ctx, base, peer);
  if (connection >= 0) {
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
    auto& s = View<ConnectionSlot>(base, slot);
    for (auto& w : s.words) w = 0;
    s.close_request = 0;
    slots::PeerAddressText.Call(ctx, base, address, slot + uint32_t{offsetof(ConnectionSlot, address_text)},
                                kAddressTextBytes);
  }
  slots::LobbyHandlersCallC.Call(ctx, base, peer);
  slots::SendScheduleWalk.Call(ctx, base, peer);
  const auto& flags = View<PeerIntroMessage>(base, m);
  const bool a = flags.flag_a != 0, b = flags.flag_b != 0, c = flags.flag_c != 0;
  if (a) slots::PeerFlagSet.Call(ctx, base, peer, uint8_t{1});
  if (b) Peer(base, peer).flag_b = 1;
  if (c) slots::PeerFlagSetAndNotify.Call(ctx, base, peer, uint8_t{1});
  if (connection >= 0) open_conversation(ctx, base, connection);
  slots::PropertySetBool.Call(ctx, base, PeerProperty(peer, 0), static_cast<uint32_t>(1));
  // This console's side of the two peers' admission to each other, as a join
  // sets it between the joiner and the host; the host admits a new client only
  // once every admitted client has it both ways.
  slots::PropertySetBool.Call(ctx, base, PeerProperty(peer, kPeerAdmitProperty), static_cast<uint32_t>(1));
  return 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerIntroMessageHandle, uint32_t message) { return handle(ctx, base, message); }
