// The online state machine: once a frame it checks the hosting user and the
// link, sends the game back to the front end on a fatal event, runs the
// services beside the session, drives the session change after a host
// migration, the vote, supervision and upkeep of peers, and the hosting,
// joining and leaving modes with their deadlines.
#include <map>
#include <vector>

#include "consolelib/net_library.h"
#include "consolelib/net_qos.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "net_records/peer_table.h"
#include "net_replication/lobby_link_messages.h"
#include "net_session/hosting.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_replication/session_player_list.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_core/link_upkeep.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "matchmaking/session_search.h"
#include "matchmaking/session_members.h"
#include "net_session/transport_classes.h"
#include "net_session/online_state_machine.h"
#include "rex/logging.h"
#include "net_session/leaving.h"

using namespace tb;

namespace {

constexpr uint32_t kHandOverResendMs = 300;

// The guest clock leaves its result in f1, so it is read from the context straight after the call,
// before another guest call can overwrite it. It is narrowed to float because the phase start and
// the deadlines are stored as 32-bit floats.
float osm_now_seconds(PPCContext& ctx, uint8_t* base) {
  slots::NetTimeElapsedSeconds.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

void osm_raise(PPCContext& ctx, uint8_t* base, uint32_t flag) { slots::NetEventFlagSet.Call(ctx, base, flag); }

// Delivery settings go on before the message is queued: a resend interval of 300 and -1 as the
// last argument. Callers do not touch m after this call; phase 5 destroys the list it decides not
// to queue.
void osm_queue(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kHandOverResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

uint32_t osm_header_message(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

// A snapshot of the peer addresses, taken before any of them is worked on, because all_reached
// removes peers while it loops.
std::vector<uint32_t> osm_live_peers(PPCContext& ctx, uint8_t* base) {
  std::vector<uint32_t> out;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t p) { out.push_back(p); });
  return out;
}

bool osm_dropped(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return CallVirtual(ctx, base, PeerProperty(peer, kPeerDropProperty), kPropertyValueSlot) != 0;
}

uint32_t osm_current_record(uint8_t* base) { return Load32(base, kCurrentSessionRecordPtr); }
uint32_t osm_session_id_of(uint32_t record) { return record + static_cast<uint32_t>(offsetof(SessionRecord, info.id)); }

// In mode 4 with a known host user id, some local slot must carry that id and be online. A slot
// with the id that is offline does not end the search; when the loop runs out, the host is taken
// as gone and the session is reset. A zero id means there is no user to check.
void host_user_check(PPCContext& ctx, uint8_t* base) {
  const auto& state = NetState(base);
  if (state.mode != 4 || state.host_user_id == 0) return;
  for (uint32_t u = 0; u < kLocalUsers; ++u) {
    const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(u));
    if (slot == 0) continue;
    slots::PlayerSlotUserId.Call(ctx, base, slot);
    if (ctx.r3.u64 != state.host_user_id) continue;
    if (slots::IsPlayerSlotOnline.Call(ctx, base, slot) != 0) return;
  }
  osm_raise(ctx, base, kFlagHostGone);
  TB_CALL(NetSessionReset);
}

// Acts on the fall of the link, not on its being down: with samples 1, 0, 0 the flag and the reset
// come on the second sample only. With multiplayer at 0 the state is still recorded, but nothing
// is raised.
void link_watch(PPCContext& ctx, uint8_t* base) {
  auto& state = NetState(base);
  if (state.mode == 0) return;
  const uint8_t old = state.ethernet_link_up;
  state.ethernet_link_up = CallGuest(ctx, base, slots::__imp__XNetGetEthernetLinkStatus, {}) != 0 ? 1 : 0;
  if (old == 1 && state.ethernet_link_up == 0 && state.multiplayer != 0) {
    osm_raise(ctx, base, kFlagLinkDown);
    TB_CALL(NetSessionReset);
  }
}

// Asks for the front end when the lowest raised flag lies between kFlagHostGone and kFlagLinkDown.
// A lowest flag outside that range ends the search with no action. The stage is requested again on
// each update until the current stage is the front end.
void front_end_return(PPCContext& ctx, uint8_t* base) {
  if (slots::CurrentStage.Call(ctx, base) == kFrontEndStage) return;
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || NetState(base).multiplayer == 0) return;
  // Only the lowest raised flag decides.
  for (uint32_t i = 0; i < kNetEventFlagCount; ++i) {
    if (slots::NetEventFlagGet.Call(ctx, base, i) == 0) continue;
    if (i >= kFlagHostGone && i <= kFlagLinkDown) {
      // Asked again each frame until the switch; said once.
      if (static_cast<int32_t>(Load32(base, game_main::kNextStage)) != kFrontEndStage)
        rex::GetLogger("net")->info("TBLINK the network game ended (event {}): back to the front end", i);
      slots::SetFrontEndNoticeByte.Call(ctx, base, 1u);
      slots::SetFrontEndNetState.Call(ctx, base, kFrontEndNetFailure);
      slots::SetNextStage.Call(ctx, base, kFrontEndStage);
    }
    return;
  }
}

// Each address is polled until its call first returns nonzero; zero means the system has no answer
// yet. After that the known field stops further calls.
void own_addresses(PPCContext& ctx, uint8_t* base) {
  auto& state = NetState(base);
  if (state.title_address_known == 0)
    state.title_address_known =
        CallGuest(ctx, base, slots::__imp__XNetGetTitleXnAddr, {kNetStateBlock + offsetof(NetStateBlock, title_address)}) != 0;
  if (state.debug_address_known == 0)
    state.debug_address_known =
        CallGuest(ctx, base, slots::__imp__XNetGetDebugXnAddr, {kNetStateBlock + offsetof(NetStateBlock, debug_address)}) != 0;
}

// Phases 2 and 5 on the new host: failed, dropped and late peers removed;
// true once every remaining peer reached `awaited`.
bool all_reached(PPCContext& ctx, uint8_t* base, int32_t awaited) {
  // Measured from the entry into the phase, so whoever moves to phase 2 or 5 must store
  // kPhaseStartTime too, or peers would be timed against an earlier phase.
  const float elapsed = osm_now_seconds(ctx, base) - LoadF32(base, kPhaseStartTime);
  bool ready = true;
  for (uint32_t p : osm_live_peers(ctx, base)) {
    // Failure and drop are tested first, so a peer that reached the state but has since failed is
    // still removed. A removed peer does not hold ready down: with two peers done and one late,
    // calls before the timeout return false, and the one at the timeout removes the third and
    // returns true. No peers at all also gives true.
    if (slots::PeerConnectStep.Call(ctx, base, p) == 1 || osm_dropped(ctx, base, p))
      slots::PeerRemove.Call(ctx, base, p, uint8_t{0});
    else if (Peer(base, p).hand_over_state == awaited)
      continue;
    else if (!(elapsed < kMigrationTimeoutSeconds))
      slots::PeerRemove.Call(ctx, base, p, uint8_t{0});
    else
      ready = false;
  }
  return ready;
}

// Takes one step per update. The new host goes through 1, 2 and 5 and ends in MigrationCommit; a
// client goes from 3 to 4, and phase 4 does nothing here. Phases 1 and 3 wait on the state of the
// current session record, phases 2 and 5 on the peers' hand_over_state.
void session_change(PPCContext& ctx, uint8_t* base) {
  auto& state = NetState(base);
  const uint32_t record = osm_current_record(base);
  const uint32_t session_state = record != 0 ? static_cast<uint32_t>(SessionAt(base, record).state) : 0;
  switch (state.online_phase) {
    case 1:
      if (session_state == kSessionHosting) {
        // state.connect is set to the new record only when phase 2 completes. Until then the id it
        // leads to goes out beside the new session's id and key; if it is zero or its record has
        // state 0, the new id is sent in both places.
        const uint32_t x = state.connect != 0 && SessionAt(base, state.connect).state != 0 ? static_cast<uint32_t>(state.connect) : record;
        for (uint32_t p : osm_live_peers(ctx, base)) {
          Peer(base, p).hand_over_state = kHandOverKeySent;
          const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base,
                                                           static_cast<uint32_t>(sizeof(SessionJoinInfoMessage)));
          if (m == 0) continue;
          slots::SessionKeyMessageInit.Call(ctx, base, m, osm_session_id_of(record),
                                            record + static_cast<uint32_t>(offsetof(SessionRecord, info.key)), osm_session_id_of(x));
          osm_queue(ctx, base, m, Peer(base, p).connection);
        }
        state.online_phase = 2;
        StoreF32(base, kPhaseStartTime, osm_now_seconds(ctx, base));
      } else if (session_state == kSessionNone) {
        TB_CALL(NetSessionReset);
        osm_raise(ctx, base, kFlagNewSessionFailed);
      }
      return;
    case 3:
      if (session_state == kSessionJoined) {
        state.online_phase = 4;
        GuestFrame frame(ctx, 16);
        for (uint32_t p : osm_live_peers(ctx, base)) {
          const uint32_t xnaddr = slots::ConnectionXnAddrGet.Call(ctx, base,
                                                                  static_cast<int32_t>(Peer(base, p).connection));
          CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr, {xnaddr, osm_session_id_of(record), frame.locals()});
        }
        if (const uint32_t m = osm_header_message(ctx, base, sizeof(PeerKeySetMessage), kPeerKeySetClassWord)) {
          View<PeerKeySetMessage>(base, m).announced_key = state.join_nonce;
          const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
          if (owner != 0) osm_queue(ctx, base, m, Peer(base, owner).connection);
        }
      } else if (session_state == kSessionNone) {
        TB_CALL(NetSessionReset);
        osm_raise(ctx, base, kFlagSessionChangeFailed);
      }
      return;
    case 2: {
      if (!all_reached(ctx, base, kHandOverJoined)) return;
      GuestFrame frame(ctx, 16);
      for (uint32_t p : osm_live_peers(ctx, base)) {
        auto& peer = Peer(base, p);
        if (peer.hand_over_state != kHandOverJoined) continue;
        const uint32_t xnaddr = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(peer.connection));
        // Zero is success. On failure the connection keeps the address it had, and the peer still
        // moves on to the switch.
        if (CallGuest(ctx, base, slots::__imp__XNetXnAddrToInAddr, {xnaddr, osm_session_id_of(record), frame.locals()}) == 0)
          slots::ConnectionInAddrSet.Call(ctx, base, static_cast<int32_t>(peer.connection), frame.locals());
        peer.hand_over_state = kHandOverSwitchSent;
        if (const uint32_t m = osm_header_message(ctx, base, sizeof(NetMessage), kPeerAddressRequestClassWord))
          osm_queue(ctx, base, m, peer.connection);
      }
      state.connect = record;
      state.online_phase = 5;
      StoreF32(base, kPhaseStartTime, osm_now_seconds(ctx, base));
      return;
    }
    case 5:
      if (!all_reached(ctx, base, kHandOverSwitched)) return;
      for (uint32_t p : osm_live_peers(ctx, base)) {
        auto& peer = Peer(base, p);
        if (peer.hand_over_state != kHandOverSwitched) continue;
        peer.hand_over_state = 0;
        const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, kMembershipListSize);
        if (m == 0) continue;
        slots::SessionPlayerListBuild.Call(ctx, base, m);
        // No player in the session: nothing to tell, and an empty list has no wire form.
        if (static_cast<int32_t>(Load32(base, m + kMembershipPeerCountAt)) <= 0) {
          DestroyMessage(ctx, base, m);
          continue;
        }
        osm_queue(ctx, base, m, peer.connection);
      }
      TB_CALL(MigrationCommit);
      return;
    default:
      return;
  }
}

// A client's deadline: started on its first frame, then tested.
void client_deadline(PPCContext& ctx, uint8_t* base, uint32_t word) {
  const float d = LoadF32(base, word);
  // A word below kDeadlineStartThreshold means not started. The later comparison is strict: with a
  // deadline of 50 and a clock of 50 the client still has this frame, whereas the join and leave
  // deadlines in mode_supervision count that as passed.
  if (d < kDeadlineStartThreshold) {
    StoreF32(base, word, static_cast<float>(osm_now_seconds(ctx, base) + kSessionEntrySeconds));
  } else if (osm_now_seconds(ctx, base) > d) {
    TB_CALL(NetLeaveAnnounce);
    osm_raise(ctx, base, kFlagJoinFailed);
  }
}

// One line each time the network mode moves (hosting, joining, in a
// session, leaving), so a run of separate processes shows from its log how
// far each got; changes made between two online frames show at the next.
void log_mode_change(uint8_t* base) {
  static std::map<const uint8_t*, int32_t> logged;
  const int32_t mode = NetState(base).mode;
  const auto it = logged.try_emplace(base, 0).first;
  if (it->second == mode) return;
  rex::GetLogger("net")->info("TBLINK network mode {} -> {}", it->second, mode);
  it->second = mode;
}

// Mode 1 waits for the record to reach hosting and becomes 4; mode 2 waits for it to be joined and
// sends the join request; modes 3 and 5 wait on a deadline; mode 4 watches a client's dismissal
// and entry.
void mode_supervision(PPCContext& ctx, uint8_t* base) {
  auto& state = NetState(base);
  const uint32_t record = osm_current_record(base);
  const uint32_t session_state = record != 0 ? static_cast<uint32_t>(SessionAt(base, record).state) : 0;
  switch (state.mode) {
    case 4: {
      // Nonzero is the hosting side, which has no entry deadline; the rest of this case is for a
      // client.
      if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return;
      const uint32_t manager = Load32(base, kLobbyManagerInstance);
      if (CallVirtual(ctx, base, manager + kLobbyDismissalProperty, kPropertyValueSlot) != 0) {
        slots::PropertySetBool.Call(ctx, base, manager + kLobbyLeftProperty, static_cast<uint32_t>(1));
        TB_CALL(NetLeaveAnnounce);
        osm_raise(ctx, base, kFlagDismissed);
        return;
      }
      const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
      if (own == 0) return;
      // Two stages with a deadline word each, so the second gets its full time however long the
      // first took: first until flag_a is set, then until flag_c. With both set nothing is timed
      // any more.
      if (Peer(base, own).flag_a == 0)
        client_deadline(ctx, base, kSessionEntryDeadline);
      else if (Peer(base, own).flag_c == 0)
        client_deadline(ctx, base, kSessionSyncDeadline);
      return;
    }
    case 1:
      if (session_state == kSessionHosting) {
        state.mode = 4;
      } else if (session_state == kSessionNone) {
        osm_raise(ctx, base, kFlagHostGone);
        TB_CALL(NetSessionReset);
      }
      return;
    case 2:
      if (session_state == kSessionJoining) return;
      if (session_state == kSessionJoined) {
        TB_CALL(JoinRequestSend);
        return;
      }
      // Reached in any state other than joining or joined, which ends the attempt.
      TB_CALL(NetSessionReset);
      osm_raise(ctx, base, kFlagJoinFailed);
      return;
    case 3:
      // A deadline equal to now has passed.
      if (!(LoadF32(base, kJoinDeadline) > osm_now_seconds(ctx, base))) {
        TB_CALL(NetSessionReset);
        osm_raise(ctx, base, kFlagJoinFailed);
      }
      return;
    case 5:
      if (!(LoadF32(base, kLeaveDeadline) > osm_now_seconds(ctx, base))) TB_CALL(NetSessionReset);
      return;
    default:
      return;
  }
}

}  // namespace

// The order carries results along within one update: the host and link checks run before
// front_end_return so that it sees their flags at once, and session_change runs before
// PeerAdmissionStep, which stands still while online_phase is not 0. The first log call shows mode
// changes made since the last update, the second those made during this one.
TB_GUEST_FUNCTION(OnlineStateUpdate) {
  log_mode_change(base);
  TB_CALL(TimeSyncUpdate);
  host_user_check(ctx, base);
  Probe(base).connect_timeout = kPeerConnectTimeoutMs;
  link_watch(ctx, base);
  front_end_return(ctx, base);
  TB_CALL(SessionOptionsRefresh);
  slots::QosListenUpdate.Call(ctx, base, kSessionRecordA);
  slots::QosListenUpdate.Call(ctx, base, kSessionRecordB);
  slots::QosSearchUpdate.Call(ctx, base, kNetStatusBlock);
  slots::QosHostProbeUpdate.Call(ctx, base, kQosHostProbe);
  slots::SessionHandle.Call(ctx, base, kGameSessionRecord);
  slots::BandwidthProbeUpdate.Call(ctx, base, slots::BandwidthProbeGet.Call(ctx, base));
  own_addresses(ctx, base);
  // A reference into guest memory, not a copy: the tests of mode and pending further down see what
  // the calls between them have changed.
  auto& state = NetState(base);
  if (state.mode == 4 && slots::NetSessionActiveGet.Call(ctx, base) != 0 &&
      slots::PlayerSlotOnlineFlag.Call(ctx, base) != 0)
    slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance) + kLobbyHostOnlineProperty,
                                static_cast<uint32_t>(1));
  session_change(ctx, base);
  TB_CALL(TalkerListsUpdate);
  TB_CALL(DropVoteUpdate);
  if (state.mode != 5) TB_CALL(PeerSupervise);
  TB_CALL(PeerAdmissionStep);
  TB_CALL(SessionUpkeep);
  mode_supervision(ctx, base);
  // A reset asked for through pending is held back to the end, after the steps that work on the
  // peers and the record, and the request is cleared once it has been carried out.
  if (state.pending != 0) {
    TB_CALL(NetSessionReset);
    state.pending = 0;
  }
  log_mode_change(base);
}
