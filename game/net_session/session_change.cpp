// A peer's side of the session change after a host migration: the new
// host's session key re-keys the links and joins the replacement session,
// its address switch moves every link into it; and the key message the new
// host builds.
#include "consolelib/net_library.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "net_records/session_record.h"
#include "net_records/peer_table.h"
#include "net_replication/lobby_link_messages.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "net_session/transport_classes.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "net_core/peer_records.h"

using namespace tb;

namespace {

constexpr uint32_t kOptionFlagA = 540, kRankedOption = 1044, kOptionByteC = 1172;
constexpr uint32_t kAckResendMs = 300;

// Any value but record A, zero included, is answered with A, so the result is always one of the
// two records.
uint32_t sc_other_record(uint32_t current) { return current == kSessionRecordA ? kSessionRecordB : kSessionRecordA; }
uint32_t sc_session_id(uint32_t record) { return record + static_cast<uint32_t>(offsetof(SessionRecord, info.id)); }
bool sc_open(uint8_t* base, uint32_t record) { return SessionAt(base, record).state != kSessionNone; }

bool sc_same_id(uint8_t* base, uint32_t a, uint32_t b) {
  for (uint32_t i = 0; i < 8; ++i)
    if (Load8(base, a + i) != Load8(base, b + i)) return false;
  return true;
}

// Without a lobby manager each option reads as 0. The whole word comes back, so callers that want
// a byte option mask it with 0xFF.
uint32_t sc_option(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t l = Load32(base, kLobbyManagerInstance);
  return l != 0 ? CallVirtual(ctx, base, l + offset, kPropertyValueSlot) : 0;
}

// The aux record's connection, or -2 (never a sender) when there is none.
int32_t sc_aux_connection(PPCContext& ctx, uint8_t* base) {
  const uint32_t aux = slots::LobbyAuxGet.Call(ctx, base);
  return aux != 0 ? Peer(base, aux).connection.get() : -2;
}

// Every remote peer's link under the session id at `id`; a link whose
// address does not convert keeps the one it had.
void sc_switch_addresses(PPCContext& ctx, uint8_t* base, uint32_t id, uint32_t scratch) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t p) {
    const int32_t c = Peer(base, p).connection;
    if (c < 0) return;
    const uint32_t xnaddr = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(c));
    // The call returns 0 on success, and only then is the address in scratch handed to the link.
    if (xnaddr != 0 && CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr, {xnaddr, id, scratch}) == 0)
      slots::ConnectionInAddrSet.Call(ctx, base, static_cast<int32_t>(c), scratch);
  });
}

}  // namespace

// The ids and the key are copied out of guest memory into the message, so the caller may reuse its
// buffers as soon as this returns.
TB_GUEST_SIGNED_FUNCTION(SessionKeyMessageInit, uint32_t m, uint32_t id, uint32_t key, uint32_t extra) {
  MessageHeaderDefaults(base, m, Load32(base, kSessionJoinInfoClassWord));
  auto& k = View<SessionJoinInfoMessage>(base, m);
  rex::ReadBytes(base, id, k.session_id, sizeof k.session_id);
  rex::ReadBytes(base, key, k.session_key, sizeof k.session_key);
  rex::ReadBytes(base, extra, k.second_session_id, sizeof k.second_session_id);
  return m;
}

// Works in three steps: links not yet under key_id are moved to it, the two session records are
// sorted out so that one can take the new session, and the session id is joined there with key.
// Whether that record is open at the end decides between handing the lobby to the sender and
// reporting a failure.
TB_GUEST_FUNCTION(HostSessionKeyApply) {
  // Arguments are taken from the registers before the first guest call, because the calls below go
  // through the same ctx.
  const int32_t sender = ctx.r3.s32;
  const uint32_t id = ctx.r4.u32, key = ctx.r5.u32, key_id = ctx.r6.u32;
  // Only the host this console accepted may move it.
  if (sender < 0 || sender != sc_aux_connection(ctx, base)) return;
  slots::LobbyHandlersCallA.Call(ctx, base, 0u);
  slots::LobbyHandlersRun.Call(ctx, base);

  // The 48 bytes hold a 36-byte XNADDR at 0, an 8-byte session id at 36 and a 4-byte address at
  // 44: 36 + 8 + 4 = 48.
  GuestFrame frame(ctx, 48);
  const uint32_t xnaddr = frame.locals(), found_id = frame.locals() + 36, scratch = frame.locals() + 44;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t p) {
    const int32_t c = Peer(base, p).connection;
    if (c < 0) return;
    // The link's present address is turned back into its session id. If that is already key_id the
    // link is left alone; a missing address or a failed conversion falls through to the re-keying
    // below.
    const uint32_t in_addr = slots::ConnectionInAddrGet.Call(ctx, base, static_cast<int32_t>(c));
    if (in_addr != 0 &&
        CallGuest(ctx, base, slots::__imp__XNetInAddrToXnAddr, {Load32(base, in_addr), xnaddr, found_id}) == 0 &&
        sc_same_id(base, found_id, key_id))
      return;
    const uint32_t stored = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(c));
    if (stored != 0 && CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr, {stored, key_id, scratch}) == 0)
      slots::ConnectionInAddrSet.Call(ctx, base, static_cast<int32_t>(c), scratch);
  });

  auto& state = NetState(base);
  uint32_t cur = Load32(base, kCurrentSessionRecordPtr);
  const uint32_t other = sc_other_record(cur);
  // Finds which record holds the session the links now use. With A current, a match in A keeps it;
  // a match in an open B deletes A and makes B current; no match leaves connect at 0.
  if (sc_same_id(base, sc_session_id(cur), key_id)) {
    state.connect = cur;
  } else if (sc_open(base, other) && sc_same_id(base, sc_session_id(other), key_id)) {
    slots::SessionDeleteRequest.Call(ctx, base, cur);
    Store32(base, kCurrentSessionRecordPtr, other);
    state.connect = other;
    cur = other;
  } else {
    state.connect = 0;
  }
  // The record that is not current is given up, whichever branch ran above, to leave a place for
  // the replacement session.
  if (sc_open(base, sc_other_record(cur))) slots::SessionDeleteRequest.Call(ctx, base, sc_other_record(cur));
  state.online_phase = 3;
  // The new session takes the free record.
  if (sc_open(base, cur)) {
    cur = sc_other_record(cur);
    Store32(base, kCurrentSessionRecordPtr, cur);
  }

  const uint32_t host_address = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(sender));
  // A system link join needs no player. The online join needs an online player slot for its user
  // index; when none is found nothing is joined and the failure path at the end runs.
  if (state.system_link != 0) {
    slots::SessionJoinLinkTask.Call(ctx, base, cur, id, key, host_address);
  } else if (const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base)) {
    const uint32_t user = Load32(base, slot + uint32_t{offsetof(PlayerSlot, user_index)});
    const uint32_t ranked = sc_option(ctx, base, kRankedOption) & 0xFF;
    const uint32_t byte_c = sc_option(ctx, base, kOptionByteC) & 0xFF, flag_a = sc_option(ctx, base, kOptionFlagA) & 0xFF;
    slots::SessionSettingsApply.Call(ctx, base, cur, user, id, key, host_address, 1u, 1u, 1u, ranked != 0 ? 1u : 0u,
                                     1u, 0u, 0u, 0u, byte_c, flag_a);
  }

  // No result is taken from either join call, so an open record is what counts as success. The
  // active mark then passes from the peer LobbyManagerGet returns, if there is one, to the
  // sender's peer.
  if (sc_open(base, cur)) {
    const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
    if (owner != 0) slots::LobbyManagerSetActive.Call(ctx, base, owner, uint8_t{0});
    const uint32_t host = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(sender));
    slots::LobbyManagerSetActive.Call(ctx, base, host, uint8_t{1});
    slots::LobbyHandlersCallB.Call(ctx, base, host);
    return;
  }
  rex::GetLogger("net")->warn("The new host's session could not be joined");
  // The failure is left for others to pick up through pending and the event flag, and the phase
  // set to 3 above goes back to 0.
  state.pending = 1;
  state.event_flags[kFlagSessionChangeFailed] = 1;
  state.online_phase = 0;
}

// Accepted only from the same sender as the key message and only in phase 4. Moving to 6 at once
// means a repeated message finds the wrong phase and does nothing.
TB_GUEST_SIGNED_FUNCTION(SessionAddressSwitchApply, int32_t sender) {
  auto& state = NetState(base);
  if (sender < 0 || sender != sc_aux_connection(ctx, base) || state.online_phase != 4) return;
  state.online_phase = 6;
  const uint32_t cur = Load32(base, kCurrentSessionRecordPtr);
  {
    GuestFrame frame(ctx, 16);
    sc_switch_addresses(ctx, base, sc_session_id(cur), frame.locals());
  }
  // Set after the links have been moved, so connect names the current record only once their
  // addresses belong to its session.
  state.connect = cur;
  // The reply is a plain NetMessage that its class word alone tells apart. If the pool gives
  // nothing, the switch stands and no reply is queued.
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(NetMessage)));
  if (m == 0) return;
  MessageHeaderDefaults(base, m, Load32(base, kPeerAddressReplyClassWord));
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kAckResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(sender));
}
