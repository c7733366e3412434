/*
 * Runs the console-level join handshake on both ends. The joining side resolves the host's
 * address, enters joining mode, draws a random nonce and queues a request. The host checks that
 * request, then refuses it or gives the joiner a peer id, and on acceptance introduces the joiner
 * and the present peers to each other. The joining side takes a reply when its nonce and
 * connection match, then activates both peer records with the ids it carries. The state between
 * these steps lives in the net state block (mode, join_nonce) and in the peer record's live_state,
 * peer_key and countdown_active.
 */
#include "net_session/join_exchange.h"

#include <cstring>

#include "consolelib/net_library.h"
#include "game_setup/game_setup.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/lobby_link_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/session_player_list.h"
#include "net_transport/bit_stream.h"
#include "net_session/discovery.h"
#include "net_transport/net_clock.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_core/game_session.h"
#include "net_core/replica_handshake.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "rex/logging.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/signin_join.h"
#include "net_replication/upper_calls.h"
#include "net_replication/peer_flag_notify.h"

using namespace tb;

namespace {

constexpr uint32_t kReliableResend = 300;
// The online phase in which PeerListUpdateForward lets an update through.
constexpr uint32_t kPhaseAwaitingList = 6;

// Delivery settings go on the message before it is queued. No caller here touches the message
// after this returns.
void send_reliable(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kReliableResend), static_cast<int32_t>(-1));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// The limit is a property object inside the lobby manager, read through the property's own virtual
// getter, with the low byte kept. Without a manager it is 0, so any nonzero player total is then
// over the limit.
uint32_t player_limit(PPCContext& ctx, uint8_t* base) {
  const uint32_t match = Load32(base, kLobbyManagerInstance);
  if (match == 0) return 0;
  const uint32_t property = match + kMatchPlayerLimitProperty;
  return CallGuestAddress(ctx, base, Load32(base, Load32(base, property) + kPropertyValueSlot), {property}) & 0xFF;
}

// The two ids go on the wire with code 0 alone, so refusals pass kPeerIdInvalid for both. With no
// message left in the pool nothing is queued.
void send_reply(PPCContext& ctx, uint8_t* base, int32_t connection, uint64_t nonce, uint32_t code, uint32_t joiner,
                uint32_t host) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(JoinReplyMessage)));
  if (m == 0) return;
  MessageHeaderDefaults(base, m, Load32(base, kJoinReplyClassWord));
  auto& reply = View<JoinReplyMessage>(base, m);
  reply.nonce = nonce;
  reply.code = code;
  reply.joiner_id = joiner;
  reply.host_id = host;
  send_reliable(ctx, base, m, connection);
}

// Introduces the given peer to whoever is on connection "to". A joiner value of 0 describes a peer
// already present to the newcomer; 1 describes the newcomer to the others.
void announce(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t a, uint32_t b, uint32_t c, uint32_t joiner,
              int32_t to) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerIntroMessage)));
  if (m == 0) return;
  slots::PeerAnnounceBuild.Call(ctx, base, m, peer, static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                static_cast<uint8_t>(c), static_cast<uint8_t>(joiner));
  send_reliable(ctx, base, m, to);
}

// Another connection in use from the same console.
bool address_taken_elsewhere(PPCContext& ctx, uint8_t* base, int32_t connection) {
  // A connection with no known address cannot be compared, so it counts as not duplicated.
  const uint32_t own = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(connection));
  if (own == 0) return false;
  const uint32_t count = slots::ConnectionCount.Call(ctx, base);
  for (uint32_t i = 0; i < count; ++i) {
    // The connection itself would match its own address, and an idle slot may not stand for a
    // present console, so both are passed over.
    if (static_cast<int32_t>(i) == connection || slots::ConnectionInUseGet.Call(ctx, base,
                                                                                static_cast<int32_t>(i)) == 0) continue;
    const uint32_t other = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(i));
    if (other != 0 && std::memcmp(rex::GuestToHost(base, own), rex::GuestToHost(base, other), kXnAddrSize) == 0)
      return true;
  }
  return false;
}

// The order of the tests decides which code the joiner sees: a duplicate address wins over a
// running game, which wins over a full lobby.
uint32_t refusal_code(PPCContext& ctx, uint8_t* base, int32_t connection, uint32_t count) {
  if (address_taken_elsewhere(ctx, base, connection)) return kJoinDuplicate;
  // Joining needs a session state below 3, an inactive net state and a clear local start flag;
  // failing one of them is enough to refuse.
  if (slots::SessionStateBelow3Test.Call(ctx, base, kGameSessionRecord) == 0 ||
      slots::NetStateActiveTest.Call(ctx, base) != 0 || slots::LocalStartFlagGet.Call(ctx, base) != 0)
    return kJoinGameRunning;
  // LobbyPeerWalk also counts places promised to consoles accepted earlier. With a limit of 8 and
  // a walk of 6, a request for 2 players gives 8 and passes, while 3 gives 9 and is refused.
  if (slots::LobbyPeerWalk.Call(ctx, base) + count > player_limit(ctx, base)) return kJoinLobbyFull;
  return kJoinAccepted;
}

// Besides replying, this marks the peer as answered. JoinRequestApply sees a nonzero live_state
// with the same nonce on a repeat and does not decide again.
void refuse(PPCContext& ctx, uint8_t* base, uint32_t peer, int32_t connection, uint64_t nonce, uint32_t code) {
  send_reply(ctx, base, connection, nonce, code, kPeerIdInvalid, kPeerIdInvalid);
  SetArguments(ctx, {});
  TB_CALL(NetTimeElapsedSeconds);
  // The clock routine returns its value in the f1 register, so it is read from the context
  // straight after the call.
  const float now = static_cast<float>(ctx.f1.f64);
  auto& p = Peer(base, peer);
  p.live_state = kJoinWordRefused;
  p.peer_key = nonce;
  p.float_a = now;
}

// The host's acceptance: a free id is found and activated on the peer before the reply that names
// it is built, then both directions of announcements follow.
void accept(PPCContext& ctx, uint8_t* base, uint32_t peer, int32_t connection, uint64_t nonce, uint32_t count) {
  const uint32_t id = slots::FreePeerIdFirst.Call(ctx, base);
  // Every id in use: the lobby is full, whatever the player count said.
  if (id == kPeerIdInvalid) {
    rex::GetLogger("net")->warn("A join was refused: no free peer id");
    refuse(ctx, base, peer, connection, nonce, kJoinLobbyFull);
    return;
  }
  slots::PeerActivate.Call(ctx, base, peer, id);
  const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base);
  send_reply(ctx, base, connection, nonce, kJoinAccepted, id,
             manager != 0 ? Peer(base, manager).id_entry.key.get() : kPeerIdInvalid);
  // The joiner learns of every peer already in the game.
  ForEachLivePeer(ctx, base, 1, [&](uint32_t other) {
    const auto& o = Peer(base, other);
    // Left out are the joiner itself, local peers and peers with no connection. The sign test
    // comes first because the index is used in the next call.
    if (other == peer || o.local != 0 || o.connection < 0) return;
    if (slots::ConnectionInUseGet.Call(ctx, base, static_cast<int32_t>(o.connection.get())) == 0) return;
    announce(ctx, base, other, o.flag_a, o.flag_b, o.flag_c, 0, connection);
  });
  slots::LobbyHandlersCallC.Call(ctx, base, peer);
  slots::SendScheduleWalk.Call(ctx, base, peer);
  // The host's side of the joiner's admission; the joiner answers for the host.
  slots::PropertySetBool.Call(ctx, base, PeerProperty(peer, kPeerAdmitProperty), static_cast<uint32_t>(1));
  auto& p = Peer(base, peer);
  // A nonzero join word together with the stored nonce makes a repeat of this request a no-op in
  // JoinRequestApply.
  p.live_state = kJoinWordJoined;
  p.peer_key = nonce;
  // Reserves a place for each player the console announced. With 4 players present and a count of
  // 2, LobbyPeerWalk gives 6; each player request later takes one reservation away, so an admitted
  // player is not counted twice.
  p.countdown_active = static_cast<int32_t>(count);
  p.countdown = LoadF32(base, kConstADC);
  // And every peer already in the game learns of the joiner.
  ForEachLivePeer(ctx, base, 1, [&](uint32_t other) {
    // The joiner has its own id from the reply and needs no introduction to itself.
    if (other == peer) return;
    announce(ctx, base, peer, 0, 0, 0, 1, Peer(base, other).connection);
  });
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(JoinRequestMessageClassId) { return kJoinRequestClass; }

// The factory sets just the header; JoinRequestRead fills the nonce and count from the stream. It
// returns 0 when the pool has nothing left.
TB_GUEST_SIGNED_FUNCTION(JoinRequestMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(JoinRequestMessage)));
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, kJoinRequestClassWord));
  return m;
}

// Mode, deadline and nonce are all set before the message is queued, because JoinReplyApply drops
// a reply unless the mode is joining and the nonce matches.
TB_GUEST_FUNCTION(JoinRequestSend) {
  const uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base);
  if (record == 0 || manager == 0) {
    rex::GetLogger("net")->warn("No join request: no game record or no lobby manager");
    return;
  }
  const int32_t connection = Peer(base, manager).connection;
  {
    // XNetXnAddrToInAddr writes its result through a guest address, so the word has to live on the
    // guest stack. The braces end the frame once the address has been used.
    GuestFrame frame(ctx, 16);
    const uint32_t address = frame.locals();
    // Starting from 0 means a translation that writes nothing leaves no old stack contents in the
    // address.
    Store32(base, address, 0);
    CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr,
              {record + kGameRecordHostAddress, record + kGameRecordSessionId, address});
    if (ConnectionIndexValid(base, connection)) {
      const uint32_t c = static_cast<uint32_t>(connection);
      slots::ConnectionAddressSet.Call(ctx, base, static_cast<int32_t>(c), address);
      const uint32_t slots_at = Transport(base).slots;
      if (slots_at != 0) {
        const uint32_t xn_address = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(c));
        // The slot is found with the transport's own stride, not with sizeof(ConnectionSlot):
        // connection 2 lies at slots_at + 2 * slot_size, plus the offset of the text.
        const uint32_t text =
            slots_at + c * Transport(base).slot_size + static_cast<uint32_t>(offsetof(ConnectionSlot, address_text));
        slots::PeerAddressText.Call(ctx, base, xn_address, text, uint32_t{sizeof(ConnectionSlot::address_text)});
      }
    }
  }
  NetState(base).mode = kNetModeJoining;
  // Both join timers start from the image's minus-one constant at each new attempt.
  StoreF32(base, kJoinTimerA, LoadF32(base, kImageMinusOne));
  StoreF32(base, kJoinTimerB, LoadF32(base, kImageMinusOne));
  SetArguments(ctx, {});
  TB_CALL(NetTimeElapsedSeconds);
  // The deadline is a point on the elapsed-seconds clock, not a duration: now plus the constant.
  StoreF32(base, kJoinDeadline, static_cast<float>(ctx.f1.f64) + LoadF32(base, kConstADC));
  // Fills the 8 nonce bytes in place. Each attempt gets a new value, so a late reply to an earlier
  // attempt no longer matches.
  CallGuest(ctx, base, slots::__imp__XNetRandom,
            {kNetStateBlock + static_cast<uint32_t>(offsetof(NetStateBlock, join_nonce)), 8});

  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(JoinRequestMessage)));
  if (m == 0) return;
  const uint32_t players = slots::LobbyPlayerQuery.Call(ctx, base);
  SetArguments(ctx, {m});
  // r4 carries all 64 bits of the nonce, which JoinRequestMessageInit reads from u64.
  ctx.r4.u64 = NetState(base).join_nonce;
  ctx.r5.u64 = players;
  TB_CALL(JoinRequestMessageInit);
  send_reliable(ctx, base, m, connection);
}

// Fields are read in the order and widths JoinRequestMessageWrite uses. The class id is thrown
// away, but reading it moves the stream on to the nonce.
TB_GUEST_SIGNED_FUNCTION(JoinRequestRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  const uint64_t nonce = bitstream::Read64(base, s, 64);
  const uint32_t count = bitstream::Read(base, s, kJoinPlayerCountBits);
  auto& request = View<JoinRequestMessage>(base, m);
  request.nonce = nonce;
  request.player_count = count;
}

// Every path returns 1, whether the request was answered or dropped. A console without an active
// session, or in mode 0, ignores it.
TB_GUEST_FUNCTION(JoinRequestApply) {
  const uint32_t m = ctx.r3.u32;
  ctx.r3.u64 = 1;
  if (slots::NetSessionActiveGet.Call(ctx, base) == 0 || NetState(base).mode == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const int32_t connection = View<NetMessage>(base, m).connection;
  // An index out of range gives peer 0, and the request then ends without a reply, since there is
  // no record to keep the answer in.
  const uint32_t peer =
      ConnectionIndexValid(base, connection) ? slots::SlotPeerGet.Call(ctx, base,
                                                                       static_cast<uint32_t>(connection)) : 0;
  const uint64_t nonce = View<JoinRequestMessage>(base, m).nonce;
  const uint32_t count = View<JoinRequestMessage>(base, m).player_count;
  if (peer != 0) {
    // A nonzero join word means this peer was answered before. If it joined with nonce A, a second
    // A does nothing, while a request with nonce B gets kJoinDuplicate and PeerStateSetThree is
    // called on the peer.
    if (Peer(base, peer).live_state != 0) {
      // A repeat of the request answered already; another nonce from the
      // same peer is a second console on its connection.
      if (Peer(base, peer).peer_key != nonce) {
        send_reply(ctx, base, connection, nonce, kJoinDuplicate, kPeerIdInvalid, kPeerIdInvalid);
        slots::PeerStateSetThree.Call(ctx, base, peer);
      }
    } else if (const uint32_t code = refusal_code(ctx, base, connection, count); code != kJoinAccepted) {
      refuse(ctx, base, peer, connection, nonce, code);
    } else {
      accept(ctx, base, peer, connection, nonce, count);
    }
  }
  ctx.r3.u64 = 1;
}

// The layout must stay in step with JoinReplyMessageRead. The code has 2 bits, enough for 0 to 3,
// so a further reply code would need a wider field on both sides.
TB_GUEST_FUNCTION(JoinReplyWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const uint32_t id = CallMessageOp(ctx, base, m, kMessageOpClassId);
  const auto& reply = View<JoinReplyMessage>(base, m);
  bitstream::Write(base, s, id, kClassIdBits);
  bitstream::Write64(base, s, reply.nonce, 64);
  bitstream::Write64(base, s, reply.code, kJoinCodeBits);
  // A refusal ends after the code, and the reader stops at the same point.
  if (reply.code == kJoinAccepted) {
    bitstream::Write(base, s, reply.joiner_id, kJoinIdBits);
    bitstream::Write(base, s, reply.host_id, kJoinIdBits);
  }
}

// The joining side's half. The fields are copied out first, and the guards come before any state
// changes.
TB_GUEST_FUNCTION(JoinReplyApply) {
  const uint32_t m = ctx.r3.u32;
  const auto& reply = View<JoinReplyMessage>(base, m);
  const uint32_t code = reply.code, joiner = reply.joiner_id, host = reply.host_id;
  const uint64_t nonce = reply.nonce;
  const int32_t connection = reply.header.connection;
  ctx.r3.u64 = 1;
  // A host takes no replies. Once the mode has moved on to joined, a second copy of the reply is
  // dropped here too.
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0 || NetState(base).mode != kNetModeJoining) return;
  // The reply must arrive on the lobby owner's connection and echo the nonce of the current
  // attempt; otherwise it belongs to another sender or an older try.
  if (connection != static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base))) ||
      nonce != NetState(base).join_nonce.get()) {
    ctx.r3.u64 = 1;
    return;
  }
  if (code != kJoinAccepted) {
    slots::JoinRefusedFlagSet.Call(ctx, base);
    slots::NetPendingFlagSet.Call(ctx, base);
    // The code indexes the flag table: 1 raises flag 1, 2 raises 6 and 3 raises 7. The bound keeps
    // a larger code from reading past the table's four entries and gives it flag 10.
    slots::NetEventFlagSet.Call(ctx, base, code < 4 ? kJoinRefusalFlags[code] : kJoinRefusalOtherFlag);
    ctx.r3.u64 = 1;
    return;
  }
  slots::NetModeSet.Call(ctx, base, static_cast<int32_t>(kNetModeJoined));
  // This console's own peer takes the id the host chose for it, and the manager's record below
  // takes the host's id.
  slots::PeerActivate.Call(ctx, base, slots::NetSessionObjectGet.Call(ctx, base), joiner);
  if (const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base); manager != 0) {
    slots::PeerActivate.Call(ctx, base, manager, host);
    slots::PeerFlagSet.Call(ctx, base, manager, uint8_t{1});
    Peer(base, manager).flag_b = 1;
    slots::PeerFlagSetAndNotify.Call(ctx, base, manager, uint8_t{1});
    // The counterpart of the admit property that the host sets on the joiner's peer in accept.
    slots::PropertySetBool.Call(ctx, base, PeerProperty(manager, kPeerAdmitProperty), static_cast<uint32_t>(1));
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(LocalUsersJoinCheck, uint32_t argument) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return;
  const uint32_t primary = slots::PrimaryPlayerSlot.Call(ctx, base);
  // With no primary slot, -1 matches no user index, so none is skipped as primary.
  const int32_t primary_user = primary != 0 ? View<PlayerSlot>(base, primary).user_index.get() : -1;
  for (uint32_t user = 0; user < kLocalUsers; ++user) {
    if (static_cast<int32_t>(user) == primary_user) continue;
    if (slots::NetUserFlagGet.Call(ctx, base, user) == 0) continue;
    // When multiplayer is 2 the user needs a player slot that is online; with other values the
    // user flag tested above is enough.
    bool may_join = NetState(base).multiplayer != 2;
    if (!may_join) {
      const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(user));
      may_join = slot != 0 && (slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF) != 0;
    }
    if (may_join) slots::SigninAndJoinCheck.Call(ctx, base, user, argument);
  }
}

// An update passes when the auxiliary record exists, its word at +16 equals the id and the phase
// is right; otherwise it is dropped. Membership is applied before the commit.
TB_GUEST_SIGNED_FUNCTION(PeerListUpdateForward, uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t aux = slots::LobbyAuxGet.Call(ctx, base);
  if (aux == 0 || Load32(base, aux + 16) != id || NetState(base).online_phase != kPhaseAwaitingList) return;
  slots::MigrationMembershipApply.Call(ctx, base, a, b, c, d);
  slots::MigrationCommit.Call(ctx, base);
}

// The replication layer below reaches this through its interface.
const tb::UpperRoutineFill fill_peer_list_update_forward{tb::ReplicationCallsUp().peer_list_update_forward,
                                                         tb::slots::PeerListUpdateForward};
