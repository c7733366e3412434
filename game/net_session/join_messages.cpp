// The join messages: the lobby request and its reply (classes 5 and 6), and
// each player's admission request and its reply (classes 7 and 8), with the
// host's admission of a joined console's player.
#include <cstring>

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "lobby_control/lobby_cycle.h"
#include "net_core/game_session.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_session/join_exchange.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"

#include "rex/logging.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

// A byte offset from the lobby manager to its player-limit property object.
constexpr uint32_t kPlayerLimitProperty = 1100;
// Four bits hold lengths 0 to 15, so kJoinNameMax must not go beyond 15.
constexpr uint32_t kNameLengthBits = 4;

// The object id a player has until the host numbers it. It is read from guest memory at each use.
uint32_t invalid_id(const uint8_t* base) { return Load32(base, kInvalidIdWord); }

// The factories' common part. The class word is loaded at the time of the call because the
// registrations fill that table at run time; a result of 0 means the pool had no message to give.
uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

void send(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// The id comes from the message's own operation, so one helper serves each class. It has to be
// written first, as the read routines begin by consuming kClassIdBits.
void write_class_id(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t s) {
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
}

// The width follows from the id limit. The write and read routines both use it, so changing
// kNetworkIdLimit changes the wire format for both ends.
uint32_t network_id_bits() { return bitstream::BitsNeededUnsigned(kNetworkIdLimit); }

// Calls the object's virtual setter. Guest table entries are 4 bytes wide, so slot 3 would be at
// offset 12.
void set_object_id(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t id) {
  CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectIdSetterSlot), {object, id});
}

// Shared by the host when it adds a player and by the joining side when its player is admitted, so
// both ends mark the object alike.
void mark_new(PPCContext& ctx, uint8_t* base, uint32_t object) {
  slots::NetMarkFlagSet.Call(ctx, base, object);
  slots::PropertySetBool.Call(ctx, base, View<NetRecord>(base, object).property_list + kNetPlayerNewFlag,
                              static_cast<uint32_t>(1));
}

// Without a lobby manager the limit is 0, and LobbyHasRoom then turns down any request for one
// place or more.
uint32_t player_limit(PPCContext& ctx, uint8_t* base) {
  const uint32_t lobby = Load32(base, kLobbyManagerInstance);
  return lobby != 0 ? CallVirtual(ctx, base, lobby + kPlayerLimitProperty, kPropertyValueSlot) & 0xFF : 0;
}

// The host's answer to one player. Result 0 means admitted, 1 that HostPlayerAdd turned the player
// down, and 3 that the session state was no longer below 3. It returns 1 on each path, and
// requests without a valid connection or peer get no reply.
uint32_t player_join_request_apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if ((slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) == 0) return 1;
  const int32_t connection = View<NetMessage>(base, m).connection;
  if (!ConnectionIndexValid(base, connection)) return 1;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
  if (peer == 0) return 1;
  PeerRecord& p = Peer(base, peer);
  // The place reserved at console acceptance is given back before HostPlayerAdd checks for room.
  // With a limit of 8, 7 players and 1 reservation, asking first would give 8 + 1 = 9 and refuse
  // the very player the place was kept for; after the decrement it is 7 + 1 = 8. The countdown
  // restarts for the players still to come.
  if (p.countdown_active > 0) {
    p.countdown_active = p.countdown_active - 1;
    p.countdown = kJoinCountdownStart;
  }
  const auto& request = View<PlayerJoinRequestMessage>(base, m);
  // 3 stands unless the session test below lets the player through to HostPlayerAdd.
  uint32_t result = 3, object_id = 0;
  uint8_t joined_active = 0;
  if (slots::SessionStateBelow3Test.Call(ctx, base, kGameSessionRecord) & 0xFF) {
    SetArguments(ctx, {peer, request.network_id});
    ctx.r5.u64 = request.user_id;
    ctx.r6.u64 = request.user_flag;
    ctx.r7.u64 = m + uint32_t{offsetof(PlayerJoinRequestMessage, name)};
    // The name is passed as a guest address inside the request, so the message must stay alive
    // through the call.
    TB_CALL(HostPlayerAdd);
    const uint32_t object = ctx.r3.u32;
    if (object != 0) {
      result = 0;
      object_id = View<NetRecord>(base, object).object_id;
      joined_active = slots::NetStateActiveTest.Call(ctx, base) & 0xFF ? 1 : 0;
    } else {
      result = 1;
    }
  }
  const uint32_t network_id = View<PlayerJoinRequestMessage>(base, m).network_id;
  const uint32_t reply = create(ctx, base, sizeof(PlayerJoinReplyMessage), kPlayerJoinReplyClassWord);
  if (reply == 0) return 1;
  auto& r = View<PlayerJoinReplyMessage>(base, reply);
  // Echoed so that the joining side can find its own player object by this number.
  r.network_id = network_id;
  r.result = result;
  r.object_id = object_id;
  r.joined_while_active = joined_active;
  send(ctx, base, reply, connection);
  return 1;
}

// The joining side's half. A reply counts when it comes from the lobby owner and names a local
// player that has no object id yet; anything else is consumed without effect.
uint32_t player_join_reply_apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if ((slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) != 0) return 1;
  const auto& r = View<PlayerJoinReplyMessage>(base, m);
  if (r.header.connection != static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx,
                                                                                                    base)))) return 1;
  const uint32_t object = slots::NetObjectFindById.Call(ctx, base, static_cast<uint32_t>(r.network_id));
  if (object == 0) return 1;
  if ((slots::NetObjectIsLocal.Call(ctx, base, object) & 0xFF) == 0) return 1;
  // An object id already set means the player was admitted before, so a repeated reply stops here.
  if (View<NetRecord>(base, object).object_id != invalid_id(base)) return 1;
  const uint32_t user = View<NetPlayer>(base, object).user_word;
  const uint32_t result = View<PlayerJoinReplyMessage>(base, m).result;
  if (result != 0) {
    // self_kind becomes 3 for a refused player and 2 for an admitted one.
    View<NetRecord>(base, object).self_kind = 3;
    uint32_t reason = 10;
    // Turns the result into the user's event flag: for example result 3 raises flag 7, and a value
    // without a case keeps 10.
    switch (result) {
      case 1: reason = 1; break;
      case 2: reason = 9; break;
      case 3: reason = 7; break;
      case 4: reason = 5; break;
      default: break;
    }
    slots::UserEventFlagSet.Call(ctx, base, user, reason);
    // Result 4 also raises event 5 and the pending flag through calls that take no user, besides
    // the user's own flag.
    if (result == 4) {
      slots::NetEventFlagSet.Call(ctx, base, 5u);
      slots::NetPendingFlagSet.Call(ctx, base);
    }
    return 1;
  }
  View<NetRecord>(base, object).self_kind = 2;
  // The id goes through the object's setter. Once it is stored, the invalid-id guard above shuts
  // out further replies for this player.
  set_object_id(ctx, base, object, View<PlayerJoinReplyMessage>(base, m).object_id);
  View<NetPlayer>(base, object).joined_active = View<PlayerJoinReplyMessage>(base, m).joined_while_active;
  mark_new(ctx, base, object);
  // Made before the host's record existed, the player still sends its own
  // index; from now on it takes the host's number.
  NetPlayerIndexBindToLobbyOwner(ctx, base, object);
  // A run of separate processes shows from its log that the host took the player.
  rex::GetLogger("net")->info("TBLINK the host admitted player {} (object id {})", r.network_id.get(),
                              View<PlayerJoinReplyMessage>(base, m).object_id.get());
  return 1;
}

}  // namespace

// Fills a message the caller has allocated and hands the same address back in r3. All three
// arguments are copied out of the registers first.
TB_GUEST_FUNCTION(JoinRequestMessageInit) {
  const uint32_t m = ctx.r3.u32;
  const uint64_t nonce = ctx.r4.u64;
  const uint32_t count = ctx.r5.u32;
  MessageHeaderDefaults(base, m, Load32(base, kJoinRequestClassWord));
  View<JoinRequestMessage>(base, m).nonce = nonce;
  View<JoinRequestMessage>(base, m).player_count = count;
  ctx.r3.u64 = m;
}

TB_GUEST_SIGNED_FUNCTION(JoinRequestMessageWrite, uint32_t m, uint32_t s) {
  write_class_id(ctx, base, m, s);
  bitstream::Write64(base, s, View<JoinRequestMessage>(base, m).nonce, 64);
  // Three bits: eight players arrive as none.
  bitstream::Write(base, s, View<JoinRequestMessage>(base, m).player_count & 7, kJoinCountBits);
}

TB_GUEST_SIGNED_FUNCTION(JoinReplyMessageClassId) { return kJoinReplyClassId; }

// Both ids start as invalid because JoinReplyMessageRead leaves them alone when the reply is a
// refusal.
TB_GUEST_SIGNED_FUNCTION(JoinReplyMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(JoinReplyMessage), kJoinReplyClassWord);
  if (m != 0) {
    View<JoinReplyMessage>(base, m).joiner_id = invalid_id(base);
    View<JoinReplyMessage>(base, m).host_id = invalid_id(base);
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(JoinReplyMessageRead, uint32_t m, uint32_t s) {
  auto& r = View<JoinReplyMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.nonce = bitstream::Read64(base, s, 64);
  r.code = bitstream::Read(base, s, kJoinResultBits);
  // The writer sends the ids with code 0 alone. Reading on after a refusal would take bits that
  // are not part of this message.
  if (r.code != 0) return;
  r.joiner_id = bitstream::Read(base, s, kPeerIdWireBits);
  r.host_id = bitstream::Read(base, s, kPeerIdWireBits);
}

TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestClassId) { return kPlayerJoinRequestClassId; }

TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestCreate) {
  const uint32_t m = create(ctx, base, sizeof(PlayerJoinRequestMessage), kPlayerJoinRequestClassWord);
  // Marks the request as naming no player until Init or Read sets the number.
  if (m != 0) View<PlayerJoinRequestMessage>(base, m).network_id = 0xFFFFFFFF;
  return m;
}

// Copies the local player's identity into the request, so later changes to the object do not reach
// a message already built.
TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestInit, uint32_t m, uint32_t object) {
  MessageHeaderDefaults(base, m, Load32(base, kPlayerJoinRequestClassWord));
  auto& r = View<PlayerJoinRequestMessage>(base, m);
  const NetPlayer& player = View<NetPlayer>(base, object);
  r.network_id = static_cast<uint32_t>(player.network_id.get());
  r.user_id = player.user_id.get();
  r.user_flag = player.creation_flag;
  uint32_t i = 0;
  // Stops at the terminator or after kJoinNameMax characters, whichever comes first; longer names
  // are cut.
  for (; i < kJoinNameMax; ++i) {
    const char c = static_cast<char>(Load8(base, object + kName + i));
    if (c == 0) break;
    r.name[i] = c;
  }
  // Clears the rest of the field. For the name Ana the copy stops at i = 3, and every byte from
  // index 3 on becomes 0.
  for (; i < sizeof r.name; ++i) r.name[i] = 0;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestWrite, uint32_t m, uint32_t s) {
  const auto& r = View<PlayerJoinRequestMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.network_id, network_id_bits());
  bitstream::Write64(base, s, r.user_id, 64);
  bitstream::Write(base, s, r.user_flag != 0 ? 1 : 0, 1);
  // The length is sent before the characters and no terminator follows: Ana goes out as the 4-bit
  // value 3 and then three bytes.
  const uint32_t n = static_cast<uint32_t>(strnlen(r.name, kJoinNameMax));
  bitstream::Write(base, s, n, kNameLengthBits);
  bitstream::WriteBytes(base, s, m + uint32_t{offsetof(PlayerJoinRequestMessage, name)}, n);
}

// Mirrors PlayerJoinRequestWrite field by field; a change of order or width in one has to be made
// in the other.
TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestRead, uint32_t m, uint32_t s) {
  auto& r = View<PlayerJoinRequestMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.network_id = bitstream::Read(base, s, network_id_bits());
  r.user_id = bitstream::Read64(base, s, 64);
  r.user_flag = bitstream::Read(base, s, 1) != 0 ? 1 : 0;
  const uint32_t n = bitstream::Read(base, s, kNameLengthBits);
  bitstream::ReadBytes(base, s, m + uint32_t{offsetof(PlayerJoinRequestMessage, name)}, n);
  // The terminator is not on the wire, so it is put back at the received length, before the strip
  // below walks the text.
  View<PlayerJoinRequestMessage>(base, m).name[n] = 0;
  // The name reaches the lobby's cards: printable only.
  StripControlCharacters(View<PlayerJoinRequestMessage>(base, m).name, sizeof r.name);
}

TB_GUEST_SIGNED_FUNCTION(PlayerJoinRequestApply, uint32_t arg1) { return player_join_request_apply(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PlayerJoinReplyClassId) { return kPlayerJoinReplyClassId; }

TB_GUEST_SIGNED_FUNCTION(PlayerJoinReplyCreate) {
  const uint32_t m = create(ctx, base, sizeof(PlayerJoinReplyMessage), kPlayerJoinReplyClassWord);
  if (m != 0) View<PlayerJoinReplyMessage>(base, m).network_id = 0xFFFFFFFF;
  return m;
}

// A refusal consists of the class id, network id and result. The object id and the active flag
// follow for an admitted player alone.
TB_GUEST_SIGNED_FUNCTION(PlayerJoinReplyWrite, uint32_t m, uint32_t s) {
  const auto& r = View<PlayerJoinReplyMessage>(base, m);
  write_class_id(ctx, base, m, s);
  bitstream::Write(base, s, r.network_id, network_id_bits());
  bitstream::Write(base, s, r.result, kPlayerJoinResultBits);
  if (r.result != 0) return;
  bitstream::Write(base, s, r.object_id, kPeerIdWireBits);
  bitstream::Write(base, s, r.joined_while_active != 0 ? 1 : 0, 1);
}

TB_GUEST_SIGNED_FUNCTION(PlayerJoinReplyRead, uint32_t m, uint32_t s) {
  auto& r = View<PlayerJoinReplyMessage>(base, m);
  bitstream::Read(base, s, kClassIdBits);
  r.network_id = bitstream::Read(base, s, network_id_bits());
  r.result = bitstream::Read(base, s, kPlayerJoinResultBits);
  // After a refusal object_id and joined_while_active keep what the factory left;
  // player_join_reply_apply uses neither in that case.
  if (r.result != 0) return;
  r.object_id = bitstream::Read(base, s, kPeerIdWireBits);
  r.joined_while_active = bitstream::Read(base, s, 1) != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerJoinReplyApply, uint32_t arg1) { return player_join_reply_apply(ctx, base, arg1); }

// Creates the host's record of a remote player and tells the other consoles. The peer must be the
// one whose console sent the request, since it is left out of the announcements.
TB_GUEST_FUNCTION(HostPlayerAdd) {
  const uint32_t peer = ctx.r3.u32, network_id = ctx.r4.u32;
  const uint64_t user_id = ctx.r5.u64;
  const uint32_t user_flag = ctx.r6.u8, name = ctx.r7.u32;
  // A network id already in use would make later lookups by that id ambiguous, so a repeated
  // request is turned down here, as is one for which no place is left.
  if (slots::NetObjectFindById.Call(ctx, base, network_id) != 0 ||
      (slots::LobbyHasRoom.Call(ctx, base, 1u) & 0xFF) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t object_id = slots::TrackedIdFirstGet.Call(ctx, base);
  const uint32_t object =
      slots::PlayerListSetup.Call(ctx, base, peer, user_id, static_cast<uint8_t>(user_flag), name, object_id);
  // No network player left: the caller refuses the player.
  if (object == 0) return;
  View<NetPlayer>(base, object).network_id = static_cast<int32_t>(network_id);
  // The host's copy gets the same kind 2 and new mark that the joining side sets when it applies
  // the reply.
  View<NetRecord>(base, object).self_kind = 2;
  mark_new(ctx, base, object);
  ForEachLivePeer(ctx, base, 1, [&](uint32_t other) {
    // The player's own console learns the outcome from the reply instead. Peers with flag_a clear
    // or without a connection are passed over too.
    if (other == peer || Peer(base, other).flag_a == 0 || Peer(base, other).connection < 0) return;
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PlayerAnnounceMessage)));
    // This leaves the lambda, not the function: one peer goes without its announcement, and the
    // walk goes on to the next.
    if (m == 0) return;
    slots::PlayerAnnounceMessageInit.Call(ctx, base, m, object, uint8_t{0});
    send(ctx, base, m, Peer(base, other).connection);
  });
  ctx.r3.u64 = object;
}

// The sum is made in 64 bits. With a count of 1 and n = 0xFFFFFFFF, 32 bits would wrap to 0 and
// pass as room; here it is 4294967296 and fails. Reaching the limit exactly still counts as room.
TB_GUEST_SIGNED_FUNCTION(LobbyHasRoom, uint32_t n) {
  const uint32_t count = slots::LobbyPeerWalk.Call(ctx, base);
  return uint64_t{count} + n <= player_limit(ctx, base) ? 1 : 0;
}

// Counts the player objects that exist now, without reservations. JoinRequestSend uses it for the
// number of players it announces.
TB_GUEST_SIGNED_FUNCTION(LobbyPlayerQuery) {
  uint32_t count = 0;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t) { ++count; });
  return count;
}

// Players present plus places still reserved for accepted consoles. With 4 players and peers still
// owing 2 and 1, the result is 7. Both refusal_code and LobbyHasRoom compare this figure with the
// limit, so a reservation holds against other joiners.
TB_GUEST_SIGNED_FUNCTION(LobbyPeerWalk) {
  uint32_t count = slots::LobbyPlayerQuery.Call(ctx, base);
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) { count += static_cast<uint32_t>(Peer(base, peer).countdown_active.get()); });
  return count;
}
