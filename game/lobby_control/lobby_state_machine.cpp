// The lobby frame update and the host's lobby and match cycle: thirteen
// states, each left only when every peer taking part has reported it, the
// state read afresh before each block so one frame may pass several.
#include "game_setup/game_setup.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/lobby_hooks.h"
#include "lobby_control/session_control.h"
#include "net_core/game_session.h"
#include "net_core/lobby_manager.h"
#include "net_replication/ordered_messages.h"
#include "tb_pch/slot_named.h"
#include "net_records/net_player.h"
#include "net_records/peer_slots.h"
#include "net_transport/property_core.h"

using namespace tb;
using namespace tb::cycle;

namespace {

// Byte offset of the state word from the session info address.
constexpr uint32_t kSessionStateWord = 1904;
constexpr uint32_t kSessionStateStarted = 12;


bool pass_b(PPCContext& ctx, uint8_t* base, uint32_t lobby, uint32_t peer) {
  return slots::LobbyPropertyPassB.Call(ctx, base, lobby, peer) != 0;
}

void pre_pass(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  // Read once before the walk, so all peers in this pass are treated by the same branch.
  const uint32_t s = State(base);
  WalkLivePeers(ctx, base, kRemotePeers, [&](uint32_t peer) {
    if (s == 0 || s == 1 || s == 11) {
      slots::PropertySetByteForPeer.Call(ctx, base, lobby + kPeerMatchFlagProperty, 0u, peer);
      // The lobby flag is only ever raised here, and the pass test is asked only while the flag
      // still reads 0.
      if ((ValueFor(ctx, base, lobby + kPeerLobbyFlagProperty, peer) & 0xFF) == 0 && pass_b(ctx, base, lobby, peer))
        slots::PropertySetByteForPeer.Call(ctx, base, lobby + kPeerLobbyFlagProperty, 1u, peer);
    } else {
      // The conditional covers the whole && expression. A peer without flag_c gets 0 with no pass
      // test, and one that stops passing loses its match flag on the next frame.
      const uint32_t v = View<PeerRecord>(base, peer).flag_c != 0 && pass_b(ctx, base, lobby, peer) ? 1 : 0;
      slots::PropertySetByteForPeer.Call(ctx, base, lobby + kPeerMatchFlagProperty, v, peer);
    }
    return true;
  });
}

bool reads_for(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer) {
  return (ValueFor(ctx, base, property, peer) & 0xFF) != 0;
}

// Every peer taking part (walk mode) publishes state s, with `flag` of the
// property reading as wanted (none: 0).
bool all_report(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t s, uint32_t flag = 0, bool wanted = false) {
  // flag is an offset from the lobby, and 0 skips that test. With state 6, the results flag and
  // false, a peer in state 6 whose results flag is already up makes the answer false.
  return EveryTakingPart(ctx, base, mode, [&](uint32_t peer) {
    if (flag != 0 && reads_for(ctx, base, Lobby(base) + flag, peer) != wanted) return false;
    return PeerStateOf(ctx, base, peer) == s;
  });
}

void close_online_session(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != kMultiplayerOnline) return;
  // The title's close and the session's move to closing are independent: the first needs a
  // non-zero title word, the second the lobby's close byte.
  if (const uint32_t title = slots::NetTitleWordGet.Call(ctx, base)) CallVirtual(ctx, base, title, kTitleCloseSlot);
  if (Load8(base, lobby + kSessionCloseByte) != 0)
    slots::SessionStateSetClosing.Call(ctx, base, slots::NetSessionInfoAddr.Call(ctx, base));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyEndScanStep) {
  const uint32_t s = State(base);
  // States 0, 9, 10 and 11 give 1. State 8 gives 0, as does the abort state.
  LobbyControl(base).end_scan_done = (s >= 9 && s <= 11) || s == 0 ? 1 : 0;
}
TB_GUEST_SIGNED_FUNCTION(LobbyEndScanDoneGet) { return LobbyControl(base).end_scan_done != 0 ? 1 : 0; }
// Holds both the host's and the follower's flow in LobbyFrameUpdate until that routine or
// LobbyStateCatchUp clears the word.
TB_GUEST_SIGNED_FUNCTION(LobbyPendingWordSet) { LobbyControl(base).pending_word = 1; }
TB_GUEST_SIGNED_FUNCTION(LobbyPendingWordTest) { return LobbyControl(base).pending_word != 0 ? 1 : 0; }

TB_GUEST_SIGNED_FUNCTION(LobbyFrameUpdate) {
  if (slots::IsNetworkGame.Call(ctx,
                                base) == 0 || static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0) return;
  // Runs before the lobby test, so the end-scan mark follows the state even when there is no
  // lobby.
  TB_CALL(LobbyEndScanStep);
  const uint32_t lobby = Lobby(base);
  if (lobby == 0) return;
  const uint32_t step_done = lobby + kLobbyStepDoneProperty;
  const bool host = IsHost(ctx, base);
  // The host lowers the step-done mark only after everyone holds it, so no peer misses it.
  if (host && Reads(ctx, base, step_done) && AllHold(ctx, base, step_done)) SetBool(ctx, base, step_done, 0);
  auto& c = LobbyControl(base);
  if (c.pending_word != 0) {
    // The frame that clears the word returns as well, so the state flow resumes on the next frame.
    if (slots::NetPendingTest.Call(ctx, base) == 0 && Reads(ctx, base, step_done)) c.pending_word = 0;
    return;
  }
  if (host)
    TB_CALL(LobbyStateMachine);
  else
    TB_CALL(MatchFlowControl);
}

TB_GUEST_SIGNED_FUNCTION(LobbyStateMachine) {
  const uint32_t lobby = Lobby(base);
  if (lobby == 0) return;
  // A reference to the shared record, not a copy, so the tests further down see what the routines
  // called in between have written.
  auto& c = LobbyControl(base);
  const uint32_t match_state = lobby + kMatchStateProperty, armed = lobby + kMatchArmedProperty;
  const uint32_t ready = lobby + kPeerReadyProperty, results = lobby + kPeerResultsReadyProperty;
  pre_pass(ctx, base, lobby);

  // Until state 3 sends every front end on to the match, a start whose other
  // players all left goes back to the lobby (the port's countdown decides)
  // rather than into a network match of one.
  if ((State(base) == 1 || State(base) == 2) && (CallGuest(ctx, base, slots::StartCalledOffHook, {}) & 0xFF) != 0) {
    TB_CALL(LobbyModeEnter);
    // Returning here keeps the remaining blocks from acting, in the same frame, on the state that
    // entering the lobby leaves behind.
    return;
  }

  // State 1 is left only when the remote peers' ready flags are down. A flag left up from an
  // earlier round would otherwise count towards the ready test in state 2.
  if (State(base) == 1) {
    const bool peers = EveryTakingPart(ctx, base, kRemotePeers, [&](uint32_t peer) {
      return !reads_for(ctx, base, ready, peer) && PeerStateOf(ctx, base, peer) == 1;
    });
    if (peers && AllHold(ctx, base, match_state) &&
        slots::AllPeersMatchFlagClearTest.Call(ctx, base, lobby) != 0) {
      SetBool(ctx, base, armed, 1);
      SetState(ctx, base, 2);
      // The byte is 0 while the round reset runs and 1 once it has finished.
      Store8(base, lobby + kMatchResetDoneByte, 0);
      TB_CALL(MatchRoundReset);
      Store8(base, lobby + kMatchResetDoneByte, 1);
    }
  }
  // State 3 is left out on purpose of the list: the reset applies to 2, 4 and 5 only, with the
  // match neither started nor ended and no catch-up marked. The blocks below read the state again
  // and so see any change it makes.
  if (const uint32_t s = State(base); (s == 2 || s == 4 || s == 5) && c.match_started == 0 && c.match_ended == 0 &&
                                      static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == kNetModeSession &&
                                      slots::LocalStartFlagGet.Call(ctx, base) != 0 && c.catch_up == 0)
    TB_CALL(MatchResetToLobby);

  if (State(base) == 2) {
    if (CallGuest(ctx, base, slots::MatchReadyCheck, {}) != 0) SetBool(ctx, base, ready, 1);
    // Ready flags are counted only once everyone holds the armed mark.
    if (AllHold(ctx, base, armed)) {
      const bool all_ready = EveryTakingPart(ctx, base, kAllPeers, [&](uint32_t peer) { return reads_for(ctx, base, ready, peer); });
      // Starts from the first answer, so the second walk, with its pass test, runs only when
      // everyone is ready. Exempt peers do not count in that walk.
      bool all_two = all_ready;
      if (all_ready)
        WalkLivePeers(ctx, base, kAllPeers, [&](uint32_t peer) {
          if (Reads(ctx, base, peer + kPeerExemptProperty)) return true;
          return all_two = pass_b(ctx, base, lobby, peer) && PeerStateOf(ctx, base, peer) == 2;
        });
      if (all_ready && all_two && AllHold(ctx, base, match_state)) {
        // Both marks go down before state 3 is entered, which leaves the ready flag clear for the
        // next round's state 1 test.
        SetBool(ctx, base, armed, 0);
        SetBool(ctx, base, ready, 0);
        TB_CALL(LobbyEnterState3);
      }
    }
  }
  if (State(base) == 3) {
    const uint32_t info = slots::NetSessionInfoAddr.Call(ctx, base);
    // A zero info address reads as session state 0. With no system link and the start property
    // set, 12 moves on to state 4, 0 aborts, and another value such as 5 waits for a later frame.
    const uint32_t session_state = info != 0 ? Load32(base, info + kSessionStateWord) : 0;
    if (slots::NetSystemLinkGet.Call(ctx, base) != 0 || !Reads(ctx, base, lobby + kSessionStartProperty) ||
        session_state == kSessionStateStarted) {
      SetState(ctx, base, 4);
      TB_CALL(BoolPropertySetOn);
    } else if (session_state == 0) {
      SetState(ctx, base, kLobbyStateAbort);
    }
  }
  // The host waits until everyone holds the abort state before raising its own event, so the
  // others can learn of it first.
  if (State(base) == kLobbyStateAbort && AllHold(ctx, base, match_state)) {
    slots::NetEventFlagSet.Call(ctx, base, kNetEventAbort);
    TB_CALL(NetPendingFlagSet);
  }
  // The order matters: the agreement step is called only after everyone holds both properties, and
  // the peers' reports are read last.
  if (State(base) == 4 && AllHold(ctx, base, match_state) && AllHold(ctx, base, armed) &&
      slots::LobbyAgreementStepA.Call(ctx, base) != 0 && c.match_started != 0 &&
      all_report(ctx, base, kRemotePeers, 4))
    TB_CALL(LobbyEnterState5);
  if (State(base) == 5 && AllHold(ctx, base, match_state) && slots::MatchEndCheck.Call(ctx, base) != 0) {
    SetState(ctx, base, 6);
    c.match_end_time = Now(ctx, base);
    SetOwnPeerBool(ctx, base, kPeerMatchRunsProperty, 0);
  }
  // The results flag must still be down everywhere here, so a flag seen up in state 7 was raised
  // for this round.
  if (State(base) == 6 && all_report(ctx, base, kAllPeers, 6, kPeerResultsReadyProperty, false) &&
      AllHold(ctx, base, match_state)) {
    SetState(ctx, base, 7);
    TB_CALL(BoolPropertySetOff);
  }
  if (State(base) == 7) {
    // Raised before the test below, because the walk over all peers requires the flag to be up.
    if (CallGuest(ctx, base, slots::MatchReadyCheck, {}) != 0) SetBool(ctx, base, results, 1);
    if (AllHold(ctx, base, match_state) && slots::LobbyAgreementStepB.Call(ctx, base) != 0 &&
        all_report(ctx, base, kAllPeers, 7, kPeerResultsReadyProperty, true)) {
      SetState(ctx, base, 8);
      // The slot is looked up by name once, on the first pass through this line, and kept for
      // later matches.
      static const rex::GuestFunctionSlot& state_transition = SlotNamed("GameStateTransition");
      CallGuest(ctx, base, state_transition, {0});
    }
  }
  if (State(base) == 8 && AllHold(ctx, base, match_state) && all_report(ctx, base, kRemotePeers, 8)) {
    SetState(ctx, base, 9);
    if (slots::IsNetworkGame.Call(ctx, base) != 0)
      CallGuest(ctx, base, slots::MatchStatsMarkAll, {slots::SessionControlGet.Call(ctx, base)});
  }
  if (State(base) == 9) {
    // State 9 waits for this console's session alone; no agreement among the peers is asked for.
    const bool ok = SessionIdle(ctx, base);
    if (ok) {
      SetState(ctx, base, 10);
      close_online_session(ctx, base, lobby);
    }
  }
  if (State(base) == 10 && AllHold(ctx, base, match_state) && all_report(ctx, base, kRemotePeers, 10)) {
    // No block here leaves 11, so the cycle rests until another routine moves the state. From the
    // next frame pre_pass treats 11 as a lobby state and clears the match flags.
    SetState(ctx, base, 11);
    ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) { View<NetPlayer>(base, o).companion_flag = 0; });
  }
}
