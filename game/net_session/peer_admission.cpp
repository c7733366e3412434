// The host's staged admission of peers (introduced, listed, synchronised,
// each acknowledged once) and the per-user voice talker lists.
#include <vector>

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/game_session.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_core/replica_handshake.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/replica_messages.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_session/transport_classes.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

constexpr uint32_t kAdmissionResendMs = 300;
constexpr uint32_t kIdMessageSize = sizeof(IdMessage), kAnnounceMessageSize = sizeof(PlayerAnnounceMessage);

std::vector<uint32_t> adm_records(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  std::vector<uint32_t> out;
  ForEachLivePeer(ctx, base, mode, [&](uint32_t p) { out.push_back(p); });
  return out;
}

std::vector<uint32_t> adm_players_of(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  std::vector<uint32_t> out;
  GuestFrame frame(ctx, sizeof(ChildListIterator));
  for (uint32_t o = slots::ListIterBegin.Call(ctx, base, frame.locals(), peer); o != 0;
       o = slots::ListIterNext.Call(ctx, base, frame.locals()))
    out.push_back(o);
  return out;
}

// Queued reliably to the peer.
void adm_send(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t to) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kAdmissionResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, to).connection.get()));
}

// No message is built for a peer without a connection (this console).
bool adm_reaches(uint8_t* base, uint32_t to) { return Peer(base, to).connection >= 0; }

// (message, a, b) filled by `init`; an allocation that fails skips it.
void adm_send_init(PPCContext& ctx, uint8_t* base, uint32_t size, const rex::GuestFunctionSlot& init, uint32_t a,
                   uint32_t b, uint32_t to) {
  if (!adm_reaches(base, to)) return;
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m == 0) return;
  CallGuest(ctx, base, init, {m, a, b});
  adm_send(ctx, base, m, to);
}

// The local peer counts as reachable without a connection. For the others the sign is tested
// first, so a negative index never gets to the connection routines.
bool adm_reachable(PPCContext& ctx, uint8_t* base, uint32_t q) {
  const auto& r = Peer(base, q);
  if (r.local != 0) return true;
  const int32_t c = r.connection;
  return c >= 0 && slots::ConnectionInUseGet.Call(ctx, base, static_cast<int32_t>(c)) != 0 &&
         slots::ConnectionIsLost.Call(ctx, base, static_cast<int32_t>(c)) == 0;
}

// Repeated each update until ReplicaCreateSend leaves flag_a set. The rest then runs once, since
// PeerAdmissionStep hands a peer with flag_a to adm_advance.
void adm_introduce(PPCContext& ctx, uint8_t* base, uint32_t p) {
  slots::ReplicaCreateSend.Call(ctx, base, p);
  if (Peer(base, p).flag_a == 0) return;
  adm_send_init(ctx, base, kIdMessageSize, slots::PeerFlagAMessageInit, p, 0, p);
  for (uint32_t q : adm_records(ctx, base, 0)) {
    // The newcomer p hears only of peers already introduced. With one such peer and another still
    // waiting, p is told of the first one's players only; when the waiting peer's turn comes, p
    // has flag_a set and its players are announced to that peer.
    if (q == p || Peer(base, q).flag_a == 0 || !adm_reachable(ctx, base, q)) continue;
    for (uint32_t x : adm_players_of(ctx, base, q))
      adm_send_init(ctx, base, kAnnounceMessageSize, slots::PlayerAnnounceMessageInit, x,
                    Load8(base, x + netplayer::kInSession), p);
  }
  slots::PeerHelloSend.Call(ctx, base, kGameSessionRecord, p);
}

void adm_advance(PPCContext& ctx, uint8_t* base, uint32_t p) {
  for (uint32_t x : adm_players_of(ctx, base, p)) {
    // The byte is read before and after the check, so the activation goes out once, on the update
    // in which it turns nonzero.
    if (Load8(base, x + netplayer::kInSession) != 0) continue;
    slots::NetPlayerReadinessCheck.Call(ctx, base, x);
    if (Load8(base, x + netplayer::kInSession) == 0) continue;
    // A remote player's activation goes to its owner, a local one to everyone.
    if (slots::NetObjectIsLocal.Call(ctx, base, x) == 0) {
      adm_send_init(ctx, base, kIdMessageSize, slots::ObjectFlagMessageInit, x, 0, p);
    } else {
      for (uint32_t r : adm_records(ctx, base, 1)) adm_send_init(ctx, base, kIdMessageSize, slots::ObjectFlagMessageInit, x, 0, r);
    }
  }
  auto& peer = Peer(base, p);
  // flag_b and flag_c are taken in turn, at most one per update, and each message goes out only on
  // the update that sets its flag. The peer reference points into guest memory, so testing the
  // flag again after the call reads what the call wrote.
  if (peer.flag_b == 0) {
    slots::PeerListUpdateStep.Call(ctx, base, p);
    if (peer.flag_b == 0) return;
    adm_send_init(ctx, base, kIdMessageSize, slots::PeerFlagBMessageInit, p, 0, p);
    slots::PeerSlotNumberSet.Call(ctx, base, p);
  } else if (peer.flag_c == 0) {
    slots::ReplicaSyncPass.Call(ctx, base, p);
    if (peer.flag_c == 0) return;
    // This console's own peer can reach flag_c too, but no ready message is built for it.
    if (!adm_reaches(base, p)) return;
    if (const uint32_t m = slots::PeerReadyMessageCreate.Call(ctx, base)) {
      slots::PeerReadyMessageInit.Call(ctx, base, m, p);
      adm_send(ctx, base, m, p);
    }
  }
}

}  // namespace

// Runs only in mode 4 with the session active and no session change under way. A peer climbs one
// stage per update: flag_a in the first, flag_b in the second and flag_c in the third at the
// earliest, later if a stage leaves its flag at 0.
TB_GUEST_SIGNED_FUNCTION(PeerAdmissionStep) {
  const auto& state = NetState(base);
  if (state.mode != 4 || state.online_phase != 0 || slots::NetSessionActiveGet.Call(ctx, base) == 0) return;
  for (uint32_t p : adm_records(ctx, base, 0)) {
    if (Peer(base, p).flag_a == 0)
      adm_introduce(ctx, base, p);
    else
      adm_advance(ctx, base, p);
  }
}

// For a local user with a network object in mode 4, the ids of the player objects are passed to
// UserListEntryScan. Any other user just has an existing entry updated.
TB_GUEST_FUNCTION(TalkerListsUpdate) {
  const auto& state = NetState(base);
  for (uint32_t u = 0; u < kLocalUsers; ++u) {
    if (slots::NetObjectFindByUserWord.Call(ctx, base, u) != 0 && state.mode == 4) {
      CallGuest(ctx, base, slots::UserListTablePoll, {u});
      ForEachNetObject(ctx, base, 1, kNetObjectTypePlayer, [&](uint32_t o) {
        uint64_t id;
        // The scan needs a nonzero id. With multiplayer at 2 that is the 64-bit user id; otherwise
        // the object id is shifted up by one, so object 0 gives 1, while an invalid object id
        // gives 0 and is skipped.
        if (state.multiplayer == 2) {
          id = Load64(base, o + netplayer::kUserId);
        } else {
          const uint32_t map_id = View<NetRecord>(base, o).object_id.get();
          id = map_id == kPeerIdInvalid ? 0 : static_cast<uint32_t>(map_id + 1);
        }
        if (id == 0) return;
        SetArguments(ctx, {u});
        // Written to r4 directly at its full 64 bits, after SetArguments has placed the user.
        ctx.r4.u64 = id;
        TB_CALL(UserListEntryScan);
      });
    } else if ((CallGuest(ctx, base, slots::UserListEntryWordA, {u}) & 0xFF) != 0) {
      slots::UserListEntryUpdate.Call(ctx, base, u);
    }
  }
}
