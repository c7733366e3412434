/*
 * Builds, writes, reads and applies the messages by which peers tell each other about peers,
 * players and object flags. An outgoing message is allocated by a factory or laid over memory the
 * caller supplies, filled, and put on the bit stream in a fixed field order that the matching
 * reader repeats exactly. An arriving one is read, then handed to its apply routine, which checks
 * who sent it before touching any shared peer or object record. Flag notices may be passed on to
 * the other peers. An apply result of 0 asks for the message to be offered again, 1 ends it.
 */
#include "net_session/transport_classes.h"

#include <algorithm>

#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_records/peer_slots.h"
#include "rex/logging.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"

using namespace tb;

namespace {

// Seven bits carry ids 0 to 127. This agrees with the network id limit of 1280000, which is 128
// owners times 10000, so widening one means changing the other as well as every 0x7F mask below.
constexpr uint32_t kIdBits = 7;

// The class word is loaded from its holder at each call, so a word set later reaches the messages
// made after that. A failed allocation comes back as 0 and the callers must test it before setting
// their own defaults.
uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

void write(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t value, uint32_t bits) {
  slots::BitStreamWrite.Call(ctx, base, stream, value, bits);
}
// Once a field runs past the stream's capacity it reads as 0 and the stream is marked failed, so
// the later fields read as 0 too and the readers below can run to their end without testing each
// one.
uint32_t read(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t bits) {
  return slots::BitStreamRead.Call(ctx, base, stream, bits);
}

// Gives 0 both for a connection number outside the valid range and for a slot with no peer, so
// callers have one value to test.
uint32_t arrival_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const int32_t connection = View<NetMessage>(base, m).connection;
  if (!ConnectionIndexValid(base, connection)) return 0;
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
}

// A flag notice stands only when the host or the peer it concerns sent it.
bool sender_may_name(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t concerned) {
  const uint32_t sender = arrival_peer(ctx, base, m);
  // The test against 0 has to come first: with no known sender, a missing host would also be 0 and
  // the two would compare equal.
  if (sender != 0 && (sender == concerned || sender == slots::LobbyManagerGet.Call(ctx, base))) return true;
  rex::GetLogger("net")->debug("A flag notice of class {} from a peer it does not concern was dropped",
               CallMessageOp(ctx, base, m, kMessageOpClassId));
  return false;
}

// One message per live remote peer but the one it came from; a failed
// allocation skips that peer.
void relay(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t size, const std::function<void(uint32_t)>& fill) {
  const int32_t arrival = View<NetMessage>(base, m).connection;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const int32_t connection = Peer(base, peer).connection;
    // Skipping the arrival connection keeps a notice from going straight back to the peer that
    // just delivered it.
    if (connection == arrival) return;
    const uint32_t copy = slots::AllocFromPoolZero.Call(ctx, base, size);
    if (copy == 0) return;
    // Fill comes first because it lays down the header defaults; the delivery settings follow, and
    // queueing is last, when the message is complete.
    fill(copy);
    slots::NetMessageSetDelivery.Call(ctx, base, copy, 300, static_cast<int32_t>(-1));
    slots::NetMessageQueue.Call(ctx, base, copy, static_cast<uint32_t>(connection));
  });
}

// Keeps the id at its full 32 bits; it is cut to seven only when written. Used both for notices
// built here and for relayed copies.
void id_init(uint8_t* base, uint32_t m, uint32_t class_word_at, uint32_t id) {
  MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  View<IdMessage>(base, m).id = id;
}

// Flag A is set through its routine, flag B directly in the peer record. If the peer named is the
// local one, the notice is then passed on. A receiver where that peer is not local sets its flag
// and stops there, so the relay goes one hop.
uint32_t peer_flag_handle(PPCContext& ctx, uint8_t* base, uint32_t m, bool flag_a) {
  const uint32_t id = View<IdMessage>(base, m).id;
  const uint32_t peer = slots::PeerFindById.Call(ctx, base, id);
  // An unknown peer or a sender without standing gives 1, not 0: the notice is dropped for good
  // instead of being offered again.
  if (peer == 0 || !sender_may_name(ctx, base, m, peer)) return 1;
  if (flag_a)
    slots::PeerFlagSet.Call(ctx, base, peer, uint8_t{1});
  else
    Peer(base, peer).flag_b = 1;
  if (Peer(base, peer).local != 0)
    relay(ctx, base, m, sizeof(IdMessage), [&](uint32_t copy) {
      // Each copy is built anew from the id, and the class word chosen here must match the flag
      // just set, or the other peers would set the wrong one.
      id_init(base, copy, flag_a ? kPeerFlagAClassWord : kPeerFlagBClassWord, id);
    });
  return 1;
}

// Steps 1 to 3 of the announcement: only the host's word counts, and not
// while a host migration runs.
bool from_host_outside_migration(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return false;
  // The comparison is between the connection number and the lobby owner's id, without looking up a
  // peer record.
  if (View<NetMessage>(base, m).connection != static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base))))
    return false;
  return slots::NetPendingTest.Call(ctx, base) == 0;
}

uint32_t object_flag_handle(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const uint32_t object = slots::NetObjectMapFind.Call(ctx, base, static_cast<uint32_t>(View<IdMessage>(base, m).id));
  // The peer concerned is the owner in the object's record, so an object's flag can be set by its
  // owner or by the host.
  if (object == 0 || !sender_may_name(ctx, base, m, View<NetRecord>(base, object).owner)) return 1;
  // The object's first word points to its method table, whose entries are four bytes each; the
  // argument 1 turns the flag on.
  CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectFlagSlot), {object, 1});
  // Only the low byte of the result carries the answer, so the upper bits are masked off before
  // the test.
  if (slots::NetObjectIsLocal.Call(ctx, base, object) & 0xFF) {
    const uint32_t id = View<NetRecord>(base, object).object_id.get();
    relay(ctx, base, m, sizeof(IdMessage), [&](uint32_t copy) { id_init(base, copy, kObjectFlagClassWord, id); });
  }
  return 1;
}

// Creates the announced player once. A message that may not act, or a player already present, ends
// with 1; a missing owner or a failed creation gives 0, so the announcement is tried again later.
uint32_t player_announce_handle(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (!from_host_outside_migration(ctx, base, m)) return 1;
  const auto& msg = View<PlayerAnnounceMessage>(base, m);
  const uint32_t network_id = msg.network_id;
  // This test makes repeated announcements harmless: a second one with the same network id creates
  // nothing.
  if (slots::NetObjectFindById.Call(ctx, base, network_id) != 0) return 1;
  const uint32_t owner = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(msg.owner_peer_id));
  // The owner may simply not be known here yet, so the announcement waits instead of being lost.
  if (owner == 0) return 0;
  // The name is passed as a guest address inside the message, so the message has to stay in place
  // during the call.
  const uint32_t object = slots::PlayerListSetup.Call(
      ctx, base, owner, View<PlayerAnnounceMessage>(base, m).user_id.get(),
      static_cast<uint8_t>(View<PlayerAnnounceMessage>(base, m).user_flag),
      static_cast<uint32_t>(m + offsetof(PlayerAnnounceMessage, name)),
      View<PlayerAnnounceMessage>(base, m).object_id.get());
  if (object == 0) return 0;
  View<NetRecord>(base, object).self_kind = 2;
  View<NetPlayer>(base, object).network_id = static_cast<int32_t>(network_id);
  if (View<PlayerAnnounceMessage>(base, m).activate != 0)
    CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectFlagSlot), {object, 1});
  slots::NetMarkFlagSet.Call(ctx, base, object);
  slots::PropertySetBool.Call(ctx, base, View<NetRecord>(base, object).property_list + kNetPlayerNewFlag,
                              static_cast<uint32_t>(1));
  return 1;
}

uint32_t ref_values_handle(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (!from_host_outside_migration(ctx, base, m)) return 1;
  // A sender with no peer record gives 0 and the message is offered again, unlike one refused by
  // the host test above.
  return arrival_peer(ctx, base, m) != 0 ? 1 : 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerIntroMessageClassId) { return kPeerIntroClassId; }
TB_GUEST_SIGNED_FUNCTION(PeerFlagAMessageClassId) { return kPeerFlagAClassId; }
TB_GUEST_SIGNED_FUNCTION(PlayerAnnounceMessageClassId) { return kPlayerAnnounceClassId; }
TB_GUEST_SIGNED_FUNCTION(ObjectFlagMessageClassId) { return kObjectFlagClassId; }
TB_GUEST_SIGNED_FUNCTION(PeerFlagBMessageClassId) { return kPeerFlagBClassId; }
TB_GUEST_SIGNED_FUNCTION(RefValuesMessageClassId) { return kRefValuesClassId; }

TB_GUEST_SIGNED_FUNCTION(PeerIntroMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(PeerIntroMessage), kPeerIntroClassWord);
  if (m != 0) View<PeerIntroMessage>(base, m).peer_id = kPeerIdInvalid;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerFlagAMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(IdMessage), kPeerFlagAClassWord);
  if (m != 0) View<IdMessage>(base, m).id = kPeerIdInvalid;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ObjectFlagMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(IdMessage), kObjectFlagClassWord);
  if (m != 0) View<IdMessage>(base, m).id = kPeerIdInvalid;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerFlagBMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(IdMessage), kPeerFlagBClassWord);
  if (m != 0) View<IdMessage>(base, m).id = kPeerIdInvalid;
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PlayerAnnounceMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(PlayerAnnounceMessage), kPlayerAnnounceClassWord);
  if (m != 0) {
    auto& a = View<PlayerAnnounceMessage>(base, m);
    // All ones lies above the network id limit, so an unset id cannot be taken for a real one.
    a.network_id = 0xFFFFFFFF;
    a.object_id = kPeerIdInvalid;
    a.owner_peer_id = kPeerIdInvalid;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(RefValuesMessageCreate) {
  const uint32_t m = create(ctx, base, sizeof(RefValuesMessage), kRefValuesClassWord);
  if (m != 0) View<RefValuesMessage>(base, m).ref[2] = kPeerIdInvalid;
  return m;
}

// Fills memory the caller owns and allocates nothing. The peer's key and id come from its record,
// the address from its connection.
TB_GUEST_SIGNED_FUNCTION(PeerAnnounceBuild, uint32_t m, uint32_t peer, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  MessageHeaderDefaults(base, m, Load32(base, kPeerIntroClassWord));
  auto& msg = View<PeerIntroMessage>(base, m);
  msg.flag_a = a;
  msg.flag_b = b;
  msg.flag_c = c;
  msg.flag_d = d;
  msg.peer_key = Peer(base, peer).peer_key;
  msg.peer_id = Peer(base, peer).id_entry.key;
  const uint32_t xnaddr =
      slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(Peer(base, peer).connection.get()));
  // The copy goes straight into the 36-byte address field, so the size constant must not exceed
  // that. Without an address for the connection the field is left as it is.
  if (xnaddr != 0) rex::ReadBytes(base, xnaddr, View<PeerIntroMessage>(base, m).address, kXnAddrSize);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerFlagAMessageInit, uint32_t arg1, uint32_t arg2) {
  id_init(base, arg1, kPeerFlagAClassWord, Peer(base, arg2).id_entry.key);
}
TB_GUEST_SIGNED_FUNCTION(PeerFlagBMessageInit, uint32_t arg1, uint32_t arg2) {
  id_init(base, arg1, kPeerFlagBClassWord, Peer(base, arg2).id_entry.key);
}
TB_GUEST_SIGNED_FUNCTION(ObjectFlagMessageInit, uint32_t arg1, uint32_t arg2) {
  id_init(base, arg1, kObjectFlagClassWord, View<NetRecord>(base, arg2).object_id.get());
}

TB_GUEST_FUNCTION(PeerAnnounceWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const auto& msg = View<PeerIntroMessage>(base, m);
  bitstream::Write64(base, s, msg.peer_key, 64);
  // The mask keeps the value inside its seven bits: an id of 130 would go out as 2.
  write(ctx, base, s, msg.peer_id & 0x7F, kIdBits);
  slots::BitStreamWriteBytes.Call(ctx, base, s, m + static_cast<uint32_t>(offsetof(PeerIntroMessage, address)),
                                  kXnAddrSize);
  // Any nonzero flag is sent as a single 1 bit, in the order A, B, C, D that the reader relies on.
  for (uint8_t f : {msg.flag_a, msg.flag_b, msg.flag_c, msg.flag_d}) write(ctx, base, s, f != 0 ? 1 : 0, 1);
}

TB_GUEST_SIGNED_FUNCTION(PeerAnnounceRead, uint32_t m, uint32_t s) {
  // Read only to move past it; the fields start right behind.
  read(ctx, base, s, kClassIdBits);
  View<PeerIntroMessage>(base, m).peer_key = bitstream::Read64(base, s, 64);
  View<PeerIntroMessage>(base, m).peer_id = read(ctx, base, s, kIdBits);
  slots::BitStreamReadBytes.Call(ctx, base, s, m + static_cast<uint32_t>(offsetof(PeerIntroMessage, address)),
                                 kXnAddrSize);
  auto& msg = View<PeerIntroMessage>(base, m);
  msg.flag_a = read(ctx, base, s, 1) != 0;
  msg.flag_b = read(ctx, base, s, 1) != 0;
  msg.flag_c = read(ctx, base, s, 1) != 0;
  msg.flag_d = read(ctx, base, s, 1) != 0;
}

TB_GUEST_FUNCTION(IdMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // Three classes share this routine, so the number must come from the message itself and not from
  // a constant.
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  write(ctx, base, s, View<IdMessage>(base, m).id & 0x7F, kIdBits);
}

TB_GUEST_SIGNED_FUNCTION(IdMessageRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  View<IdMessage>(base, m).id = read(ctx, base, s, kIdBits);
}

TB_GUEST_FUNCTION(PlayerAnnounceMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // The compact form ends after the user flag and saves eight bits: the owner id and the activate
  // bit. The reader below always expects both, so it can take only the full form.
  const bool compact = ctx.r5.u8 != 0;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const auto& msg = View<PlayerAnnounceMessage>(base, m);
  // The limit 1280000 lies between 2^20 and 2^21, so this field takes 21 bits; the reader derives
  // its width from the same constant.
  write(ctx, base, s, msg.network_id, bitstream::BitsNeededUnsigned(kNetworkIdLimit));
  write(ctx, base, s, msg.object_id & 0x7F, kIdBits);
  // Capping the length at 15 makes it fit the four-bit count, even when the name has no terminator
  // in its 16 bytes.
  const uint32_t n = static_cast<uint32_t>(strnlen(msg.name, kPlayerNameBytes - 1));
  write(ctx, base, s, n, 4);
  for (uint32_t i = 0; i < n; ++i) write(ctx, base, s, static_cast<uint8_t>(msg.name[i]), 8);
  bitstream::Write64(base, s, msg.user_id, 64);
  write(ctx, base, s, msg.user_flag != 0 ? 1 : 0, 1);
  if (compact) return;
  write(ctx, base, s, msg.owner_peer_id & 0x7F, kIdBits);
  write(ctx, base, s, msg.activate != 0 ? 1 : 0, 1);
}

TB_GUEST_SIGNED_FUNCTION(MessageForwardA, uint32_t arg1, uint32_t arg2) {
  // Passing 0 selects the full form, the one the reader understands.
  CallGuest(ctx, base, slots::PlayerAnnounceMessageWrite, {arg1, arg2, 0});
}

TB_GUEST_SIGNED_FUNCTION(PlayerAnnounceMessageRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  View<PlayerAnnounceMessage>(base, m).network_id = read(ctx, base, s, bitstream::BitsNeededUnsigned(kNetworkIdLimit));
  View<PlayerAnnounceMessage>(base, m).object_id = read(ctx, base, s, kIdBits);
  const uint32_t n = read(ctx, base, s, 4);
  // Four bits give at most 15 characters: the name and its end fit the field.
  for (uint32_t i = 0; i < n; ++i) View<PlayerAnnounceMessage>(base, m).name[i] = static_cast<char>(read(ctx, base, s, 8));
  // A count of 0, also what a failed stream gives, leaves an empty name.
  View<PlayerAnnounceMessage>(base, m).name[n] = 0;
  View<PlayerAnnounceMessage>(base, m).user_id = bitstream::Read64(base, s, 64);
  View<PlayerAnnounceMessage>(base, m).user_flag = read(ctx, base, s, 1) != 0;
  View<PlayerAnnounceMessage>(base, m).owner_peer_id = read(ctx, base, s, kIdBits);
  View<PlayerAnnounceMessage>(base, m).activate = read(ctx, base, s, 1) != 0;
}

TB_GUEST_FUNCTION(RefValuesMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  slots::NetRefWrite.Call(ctx, base, m + static_cast<uint32_t>(offsetof(RefValuesMessage, ref)), s);
  const int32_t a = View<RefValuesMessage>(base, m).value_a, b = View<RefValuesMessage>(base, m).value_b;
  // Including 0 makes hi at least 0 and lo at most 0, so the wider of the two covers both values
  // with their sign bit. For 5 and -3, hi needs 4 bits and lo 3, so both are sent in 4.
  const int32_t hi = std::max({0, a, b}), lo = std::min({0, a, b});
  const uint32_t w = std::max({1u, bitstream::BitsNeededSigned(hi), bitstream::BitsNeededSigned(lo)});
  // The width runs from 1 to 32, which five bits cannot hold, so one less is sent: 3 for a width
  // of 4.
  write(ctx, base, s, w - 1, 5);
  write(ctx, base, s, static_cast<uint32_t>(a), w);
  write(ctx, base, s, static_cast<uint32_t>(b), w);
}

TB_GUEST_SIGNED_FUNCTION(RefValuesMessageRead, uint32_t m, uint32_t s) {
  read(ctx, base, s, kClassIdBits);
  slots::NetRefRead.Call(ctx, base, m + static_cast<uint32_t>(offsetof(RefValuesMessage, ref)), s);
  const uint32_t w = read(ctx, base, s, 5) + 1;
  // The signed read copies the field's top bit upward: in 4 bits, -3 was sent as 13 and becomes -3
  // again. A plain read would leave it at 13.
  View<RefValuesMessage>(base, m).value_a = static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx, base, s, w)));
  View<RefValuesMessage>(base, m).value_b = static_cast<int32_t>(static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx, base, s, w)));
}

TB_GUEST_SIGNED_FUNCTION(PeerFlagAMessageHandle, uint32_t arg1) { return peer_flag_handle(ctx, base, arg1, true); }
TB_GUEST_SIGNED_FUNCTION(PeerFlagBMessageHandle, uint32_t arg1) { return peer_flag_handle(ctx, base, arg1, false); }

TB_GUEST_SIGNED_FUNCTION(ObjectFlagMessageHandle, uint32_t arg1) { return object_flag_handle(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PlayerAnnounceMessageHandle, uint32_t arg1) { return player_announce_handle(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(RefValuesMessageHandle, uint32_t arg1) { return ref_values_handle(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(DeleteIfSet, uint32_t object) {
  // The test guards the two loads, which fetch the method table from the object and then the
  // table's first entry.
  if (object != 0) CallGuestAddress(ctx, base, Load32(base, Load32(base, object)), {object, 1});
}
