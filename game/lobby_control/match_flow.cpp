// A console that does not host follows the host's published state one step
// at a time; one that joins a running lobby first catches up with the states
// its peers publish; the join step asks whether the local state fits.
#include "game_setup/game_setup.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/match_flow.h"
#include "net_transport/property_core.h"
#include "lobby_control/session_control.h"
#include "net_records/net_player.h"
#include "net_replication/ordered_messages.h"
#include "tb_pch/slot_named.h"

using namespace tb;
using namespace tb::cycle;

namespace {


// The lobby has two numbers: 0, and 11 after a finished match.
bool in_lobby(uint32_t s) { return s == 0 || s == 11; }

void stats_end_step(PPCContext& ctx, uint8_t* base) {
  if (slots::IsNetworkGame.Call(ctx, base) != 0)
    CallGuest(ctx, base, slots::MatchStatsMarkAll, {slots::SessionControlGet.Call(ctx, base)});
}

void enter_6(PPCContext& ctx, uint8_t* base) {
  SetState(ctx, base, 6);
  LobbyControl(base).match_end_time = Now(ctx, base);
  SetOwnPeerBool(ctx, base, kPeerMatchRunsProperty, 0);
}

void enter_11(PPCContext& ctx, uint8_t* base) {
  SetState(ctx, base, 11);
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) { View<NetPlayer>(base, o).companion_flag = 0; });
}

// Leaves the stored lobby state as it is and only raises the pending flag and the event.
void abort_to_front_end(PPCContext& ctx, uint8_t* base, uint32_t event) {
  TB_CALL(NetPendingFlagSet);
  slots::NetEventFlagSet.Call(ctx, base, event);
}

// Folds 0 into 11 so that a plain maximum ranks the lobby after state 10. With one console at 10
// and another at 0, the furthest state is 11.
uint32_t as_lobby(uint32_t s) { return s == 0 ? 11 : s; }
// Rounds run from 1 to kLobbyRounds and then wrap to 1. Round 0 is not part of the cycle, and its
// successor is 1.
uint32_t next_round(uint32_t r) { return r >= kLobbyRounds ? 1 : r + 1; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(MatchFlowControl) {
  const uint32_t lobby = Lobby(base);
  if (lobby == 0) return;
  // The low four bits carry the state and the three above them the round: 0x25 is state 5 of round
  // 2. Only the state is used here.
  const uint32_t h = Value(ctx, base, lobby + kMatchStateProperty) & 15;
  const uint32_t ready = lobby + kPeerReadyProperty;
  if (in_lobby(State(base)) && !in_lobby(h)) TB_CALL(LobbyCountdownEnter);
  // The blocks stand in ascending order and each reads the state afresh, so a console that has
  // fallen behind can pass through several in one frame and still run each one's steps.
  if (State(base) == 1) {
    if (h == 1) return;
    SetState(ctx, base, 2);
    Store8(base, lobby + kMatchResetDoneByte, 0);
  }
  if (State(base) == 2) {
    if (Reads(ctx, base, lobby + kMatchArmedProperty)) {
      // The first armed frame does the reset. The ready check waits for a later frame, so ready is
      // not reported for a round that has not been reset.
      if (Load8(base, lobby + kMatchResetDoneByte) == 0) {
        TB_CALL(MatchRoundReset);
        Store8(base, lobby + kMatchResetDoneByte, 1);
      } else if (CallGuest(ctx, base, slots::MatchReadyCheck, {}) != 0) {
        SetBool(ctx, base, ready, 1);
      }
    }
    if (h == 2) return;
    // Lowered on the way out, because the host will not leave state 1 of the next round while a
    // peer's ready flag still reads set.
    SetBool(ctx, base, ready, 0);
    TB_CALL(LobbyEnterState3);
  }
  if (State(base) == 3) {
    // Tested before the wait on 3. The return leaves the local state at 3 while the event and the
    // pending flag do the rest.
    if (h == kLobbyStateAbort) {
      slots::NetEventFlagSet.Call(ctx, base, kNetEventAbort);
      TB_CALL(NetPendingFlagSet);
      return;
    }
    if (h == 3) return;
    SetState(ctx, base, 4);
    if (IsHost(ctx, base)) TB_CALL(BoolPropertySetOn);
  }
  if (State(base) == 4) {
    if (h == 4) return;
    TB_CALL(LobbyEnterState5);
  }
  if (State(base) == 5) {
    if (h == 5) return;
    enter_6(ctx, base);
  }
  if (State(base) == 6) {
    if (h == 6) return;
    SetState(ctx, base, 7);
    if (IsHost(ctx, base)) TB_CALL(BoolPropertySetOff);
  }
  if (State(base) == 7) {
    // Asked before the wait, so the results flag can go up while the host still shows 7; the host
    // needs it from everyone to move on.
    if (CallGuest(ctx, base, slots::MatchReadyCheck, {}) != 0) SetBool(ctx, base, lobby + kPeerResultsReadyProperty, 1);
    if (h == 7) return;
    SetState(ctx, base, 8);
    static const rex::GuestFunctionSlot& state_transition = SlotNamed("GameStateTransition");
    CallGuest(ctx, base, state_transition, {0});
  }
  if (State(base) == 8) {
    if (h == 8) return;
    SetState(ctx, base, 9);
    stats_end_step(ctx, base);
  }
  if (State(base) == 9) {
    if (!SessionIdle(ctx, base)) return;
    TB_CALL(LobbyEnterState10);
  }
  if (State(base) == 10) {
    // This console reaches 10 by its own idle test, perhaps before the host does, so both 9 and 10
    // mean wait.
    if (h == 10 || h == 9) return;
    enter_11(ctx, base);
  }
}

// Compares the local state with the furthest one the peers publish and moves at most one step per
// call. r3 is 1 once caught up, and 0 when LobbyMainStep must call again.
TB_GUEST_FUNCTION(LobbyStateCatchUp) {
  const uint32_t lobby = Lobby(base);
  if (lobby == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t stored = State(base);
  const uint32_t s0 = as_lobby(stored), r0 = LobbyControl(base).round;
  uint32_t best = s0, best_round = r0;
  WalkLivePeers(ctx, base, kAllPeers, [&](uint32_t peer) {
    const uint32_t v = slots::PropertyPeerHeldByte.Call(ctx, base, lobby + kMatchStateProperty, peer) & 0xFF;
    const uint32_t s = as_lobby(v & 15), r = (v >> 4) & 7;
    // A peer without a round has published nothing to compare with.
    if (r == 0) return true;
    // With no round of its own, this console takes the first peer's round and state outright, even
    // if that state is lower.
    if (best_round == 0) {
      best_round = r;
      best = s;
    } else if (r == best_round) {
      best = std::max(best, s);
    } else if (r == next_round(best_round) && s > best) {
      best_round = r;
      best = s;
    }
    return true;
  });

  bool done = false;
  if (s0 == kLobbyStateAbort || best == kLobbyStateAbort) {
    SetState(ctx, base, kLobbyStateAbort);
    done = true;
  } else if (r0 != best_round) {
    // A different round can be joined only from the lobby and only while the others are at state
    // 1; otherwise the catch-up fails.
    if (in_lobby(stored) && best == 1) {
      slots::PlayersStartFlagSetAll.Call(ctx, base, 1u);
      TB_CALL(LobbyCountdownEnter);
    } else {
      abort_to_front_end(ctx, base, kNetEventCatchUpFailed);
    }
    ctx.r3.u64 = 0;
    return;
  } else if (s0 == best) {
    done = true;
  } else {
    bool failed = false;
    // Each case accepts only the step that follows it: from 5, a best of 6 enters 6, while a best
    // of 7 fails.
    switch (stored) {
      case 1:
        if (best != 2) { failed = true; break; }
        SetState(ctx, base, 2);
        Store8(base, lobby + kMatchResetDoneByte, 0);
        break;
      case 2:
        if (best != 3) { failed = true; break; }
        SetState(ctx, base, kLobbyStateAbort);
        done = true;
        break;
      case 3:
        if (best != 4) { failed = true; break; }
        SetState(ctx, base, 4);
        if (IsHost(ctx, base)) TB_CALL(BoolPropertySetOn);
        break;
      case 4:
        if (best != 5) { failed = true; break; }
        TB_CALL(LobbyEnterState5);
        break;
      case 5:
        if (best != 6) { failed = true; break; }
        enter_6(ctx, base);
        break;
      case 6:
        if (best != 7) { failed = true; break; }
        SetState(ctx, base, 7);
        if (IsHost(ctx, base)) TB_CALL(BoolPropertySetOff);
        break;
      case 7:
        if (best != 8) { failed = true; break; }
        SetState(ctx, base, 8);
        static const rex::GuestFunctionSlot& state_transition = SlotNamed("GameStateTransition");
        CallGuest(ctx, base, state_transition, {0});
        break;
      case 8:
        if (best != 9 && best != 10) { failed = true; break; }
        SetState(ctx, base, 9);
        stats_end_step(ctx, base);
        break;
      case 9:
        if (best != 10) { failed = true; break; }
        // The state stays at 9, because the move to 10 waits for the session to be idle and
        // belongs to the frame flow.
        done = true;
        break;
      case 10:
        if (best != 11) { failed = true; break; }
        enter_11(ctx, base);
        break;
      case kLobbyStateAbort:
        SetState(ctx, base, kLobbyStateAbort);
        done = true;
        break;
      default: failed = true; break;
    }
    if (failed) abort_to_front_end(ctx, base, kNetEventCatchUpFailed);
  }
  // A step just taken leaves done false. From 5 with a best of 6, this call enters 6 and returns
  // 0; the next finds both at 6 and finishes.
  if (!done) {
    ctx.r3.u64 = 0;
    return;
  }
  // Switches on the state at entry, not on one set above.
  switch (stored) {
    case 2:
      SetBool(ctx, base, lobby + kMatchArmedProperty, 1);
      TB_CALL(MatchRoundReset);
      Store8(base, lobby + kMatchResetDoneByte, 1);
      break;
    case 3:
      SetBool(ctx, base, lobby + kMatchArmedProperty, 0);
      SetBool(ctx, base, lobby + kPeerReadyProperty, 0);
      SetState(ctx, base, kLobbyStateAbort);
      break;
    case 4: TB_CALL(BoolPropertySetOn); break;
    case 7: TB_CALL(BoolPropertySetOff); break;
    default: break;
  }
  // Clearing the word lets LobbyFrameUpdate run the state flow again, and the step-done mark stops
  // LobbyMainStep from asking for more catch-up.
  LobbyControl(base).pending_word = 0;
  SetBool(ctx, base, lobby + kLobbyStepDoneProperty, 1);
  // If the others are in the lobby, the start flags are cleared. A joined peer that was already in
  // a match state gets catch_up set, which keeps LobbyStateMachine from resetting that match to
  // the lobby.
  if (in_lobby(best))
    slots::PlayersStartFlagSetAll.Call(ctx, base, 0u);
  else if (Reads(ctx, base, OwnPeer(ctx, base) + kPeerJoinedProperty) && !in_lobby(stored))
    LobbyControl(base).catch_up = 1;
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(LobbyStateMismatchTest) {
  const uint32_t v = Value(ctx, base, Lobby(base) + kMatchStateProperty);
  const uint32_t h = v & 15, round = (v >> 4) & 7;
  // A different round is a mismatch whatever the states are, so the table is consulted only within
  // one round.
  if (round != LobbyControl(base).round) {
    return 1;
  }
  // Per local state, the host states that fit it (bit h).
  static constexpr uint16_t kAccepted[kLobbyStateCount] = {
      1 << 0 | 1 << 1 | 1 << 11, 1 << 1 | 1 << 2, 1 << 2 | 1 << 3 | 1 << 4, 1 << 3 | 1 << 4, 1 << 4 | 1 << 5,
      1 << 5 | 1 << 6,           1 << 6 | 1 << 7, 1 << 7 | 1 << 8,          1 << 8 | 1 << 9 | 1 << 10,
      1 << 9 | 1 << 10,          1 << 0 | 1 << 10 | 1 << 11, 1 << 0 | 1 << 1 | 1 << 11, 0xFFFF};
  // The range test guards the table index. Local state 8 fits host states 8, 9 and 10 and returns
  // 0 for them, while host state 7 finds its bit clear and returns 1. The last row accepts any
  // host state.
  const uint32_t s = State(base);
  return s < kLobbyStateCount && (kAccepted[s] >> h & 1) != 0 ? 0 : 1;
}
