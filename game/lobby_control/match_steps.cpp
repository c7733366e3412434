// The steps both sides of the lobby cycle share: entering the lobby, a
// countdown round, readiness, the per-round reset, entering states 3, 5 and
// 10, the match clock and end test, the return to the lobby and the two
// stage-start hooks.
#include "game_setup/game_setup.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/lobby_hooks.h"
#include "net_core/game_session.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_core/lobby_manager.h"
#include "net_core/peer_lobby_flags.h"
#include "net_core/peer_records.h"
#include "net_replication/shared_objects.h"
#include "net_replication/net_replication.h"
#include "players/player_record.h"
#include "tb_pch/slot_named.h"
#include "net_records/net_player.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_requests.h"
#include "net_transport/net_objects.h"
#include "stage_objects/id_counters.h"

using namespace tb;
using namespace tb::cycle;

namespace {

// These are byte offsets into the virtual table, not indexes: CallVirtual takes 4 * index, so 32
// reaches entry 8. In session_control.cpp virtual_call does that scaling itself, so the two kinds
// of constant can't be exchanged.
constexpr uint32_t kListReadySlot = 32, kListHostReadySlot = 40, kListResetSlot = 44, kListHostResetSlot = 48;
constexpr uint32_t kNetPlayerRoundResetSlot = 64;
constexpr uint32_t kTitleSessionByte = 16;


// Takes the player object's address and steps to the readiness part inside it, which has its own
// virtual table. Passing an address that already points at that part would add the offset twice.
uint32_t list_call(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t slot) {
  return CallVirtual(ctx, base, o + kNetPlayerReadiness, slot);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyModeEnter) {
  SetState(ctx, base, 0);
  slots::LobbySubStateSet.Call(ctx, base, 0u);
  slots::LobbySlotScan.Call(ctx, base, Lobby(base));
  auto& c = LobbyControl(base);
  c.match_ended = 0;
  c.match_started = 0;
  c.clock_pending = 0;
  c.match_start_time = 0;
  c.match_end_time = 0;
  c.clock_pending_time = 0;
  TB_CALL(MatchRoundReset);
  // MatchRoundReset does not write pending_word itself, so it is cleared here.
  LobbyControl(base).pending_word = 0;
  LobbyControl(base).round_flag = 0;
}

TB_GUEST_SIGNED_FUNCTION(LobbyCountdownEnter) {
  // A nonzero low byte from the hook drops the whole step: state and round stay as they were.
  if ((CallGuest(ctx, base, slots::CountdownJustStartedHook, {}) & 0xFF) != 0) return;
  SetState(ctx, base, 1);
  uint32_t r;
  // The host counts rounds 1 to kLobbyRounds and wraps to 1, both from 0 and past the last. Other
  // machines don't count: they take bits 4 to 6 of the match state property, so a value of 0x31
  // means round 3.
  if (IsHost(ctx, base)) {
    const uint32_t now = LobbyControl(base).round;
    r = now == 0 || now + 1 > kLobbyRounds ? 1 : now + 1;
  } else {
    r = (Value(ctx, base, Lobby(base) + kMatchStateProperty) >> 4) & 7;
  }
  slots::LobbySubStateSet.Call(ctx, base, r);
}

// The answer starts from AllPeersReadyCheck and can only turn false afterwards. With no players
// and no peers to visit, that first check decides alone.
TB_GUEST_FUNCTION(MatchReadyCheck) {
  const bool host = IsHost(ctx, base);
  bool ok = slots::AllPeersReadyCheck.Call(ctx, base, Lobby(base)) != 0;
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    // The local test and the host test are separate, so a player local to the host must pass both,
    // while a remote player is asked only on the host and only through the host's slot.
    if (slots::NetObjectIsLocal.Call(ctx, base, o) != 0 && list_call(ctx, base, o, kListReadySlot) == 0) ok = false;
    if (host && list_call(ctx, base, o, kListHostReadySlot) == 0) ok = false;
  });
  WalkLivePeers(ctx, base, kAllPeers, [&](uint32_t peer) {
    if (slots::LobbyAgreementTest.Call(ctx, base, peer + kPeerPropertyList) == 0) ok = false;
    // Answering true keeps the walk going, so the remaining peers are still tested after one has
    // failed.
    return true;
  });
  // This form of guest function has no return value; the caller finds the answer in r3.
  ctx.r3.u64 = ok ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(MatchRoundReset) {
  const uint32_t lobby = Lobby(base);
  // MatchEndCheck reports an ended match at once while catch_up is nonzero, so a value left over
  // would end the next round as it begins.
  LobbyControl(base).catch_up = 0;
  slots::SessionPropertiesReset.Call(ctx, base, lobby);
  TB_CALL(HoldTimeTablesClear);
  TB_CALL(NetCounterReset);
  TB_CALL(NetCounterTableReset);
  TB_CALL(SequenceCountersReset);
  slots::SpawnSlotTableReset.Call(ctx, base, kSpawnSlotTable);
  const bool host = IsHost(ctx, base);
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    CallVirtual(ctx, base, o, kNetPlayerRoundResetSlot);
    // Same split as in MatchReadyCheck: local players get the local reset, and on the host every
    // player also gets the host's reset. Both sides of readiness must be reset, or an old answer
    // could pass the next check.
    if (slots::NetObjectIsLocal.Call(ctx, base, o) != 0) list_call(ctx, base, o, kListResetSlot);
    if (host) list_call(ctx, base, o, kListHostResetSlot);
    auto& record = View<NetRecord>(base, o);
    record.respawn[2] = ImageFloat(base, kConstA80);
    record.respawn[1] = ImageFloat(base, kConstB80);
    record.respawn[0] = ImageFloat(base, kConstB80);
    record.respawn_flag = 0;
    Store8(base, o + netplayer::kResetByteC, 0);
  });
  WalkLivePeers(ctx, base, kAllPeers, [&](uint32_t peer) {
    slots::PeerRecordStateWrite.Call(ctx, base, peer);
    slots::LobbyPropertyFlagSet.Call(ctx, base, peer + kPeerPropertyList);
    return true;
  });
  TB_CALL(SharedObjectsDeleteAll);
  if (lobby != 0) SetBool(ctx, base, lobby + kPeerResultsReadyProperty, 0);
  LobbyControl(base).round_flag = 0;
}

TB_GUEST_SIGNED_FUNCTION(MatchResetToLobby) {
  slots::PlayersStartFlagSetAll.Call(ctx, base, 0u);
  slots::LobbyRecordSetup.Call(ctx, base, Lobby(base));
  // peers_in_lobby refuses a countdown while a peer taking part reads 0 in this flag, so leaving
  // the match also withdraws this machine's word that it has joined.
  SetOwnPeerBool(ctx, base, kPeerJoinedProperty, 0);
  SetOwnPeerBool(ctx, base, kPeerInLobbyProperty, 1);
  SetOwnPeerBool(ctx, base, kPeerOnStageProperty, 0);
  SetOwnPeerBool(ctx, base, kPeerFrontEndProperty, 0);
  // The two flags change together here; both stage-start hooks clear match_ended again.
  LobbyControl(base).match_ended = 1;
  LobbyControl(base).match_started = 0;
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) { slots::NetPlayerSettingLatch.Call(ctx, base, o); });
  // The set-up belongs to the front end above the lobby control.
  static const rex::GuestFunctionSlot& reset_setup = SlotNamed("ResetMatchSetup");
  reset_setup.Call(ctx, base);
}

namespace {

void online_session_start(PPCContext& ctx, uint8_t* base) {
  // LobbyEnterState3 calls this on every machine, so the host test has to be made here. A system
  // link game, a game that isn't online or an unset start property also leaves without creating a
  // session.
  if (!IsHost(ctx, base) || slots::NetSystemLinkGet.Call(ctx, base) != 0 ||
      slots::NetMultiplayerFlagGet.Call(ctx, base) != kMultiplayerOnline ||
      !Reads(ctx, base, Lobby(base) + kSessionStartProperty))
    return;
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  // Without an online player there is no user index to create the session for.
  if (slot == 0) return;
  const uint32_t info = slots::NetSessionInfoAddr.Call(ctx, base);
  slots::SessionHostCreate.Call(ctx, base, info, static_cast<uint32_t>(View<PlayerSlot>(base, slot).user_index.get()));
  slots::SessionDirtyFlagSet.Call(ctx, base, slots::NetSessionInfoAddr.Call(ctx, base));
}

}  // namespace

// Every machine passes here once all are ready: the front end goes on to the
// match's stage, whose start state 4 waits on.
TB_GUEST_FUNCTION(LobbyEnterState3) {
  SetState(ctx, base, 3);
  online_session_start(ctx, base);
  // The static keeps the slot found by name, so the lookup runs only on the first entry.
  static const rex::GuestFunctionSlot& begin_match = SlotNamed("BeginNetworkMatch");
  begin_match.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(LobbyEnterState5) {
  SetState(ctx, base, 5);
  auto& c = LobbyControl(base);
  // The match-runs flag needs both a started stage and state 5, which may come in either order. If
  // the stage came first it is set here; if state 5 came first, SessionStageStartFlags sets it.
  if (c.match_started != 0) SetOwnPeerBool(ctx, base, kPeerMatchRunsProperty, 1);
  uint32_t t;
  // MatchClockStart parks a start time when it runs outside state 5. It is used once and cleared,
  // so a later entry without a new one starts from the present time.
  if (LobbyControl(base).clock_pending != 0) {
    t = LobbyControl(base).clock_pending_time;
    LobbyControl(base).clock_pending = 0;
    LobbyControl(base).clock_pending_time = 0;
  } else {
    t = Now(ctx, base);
  }
  LobbyControl(base).match_start_time = t;
  // With the end equal to the start, MatchClockRead gives 0 outside state 5 until a later end is
  // written.
  LobbyControl(base).match_end_time = t;
  const uint32_t title = slots::NetTitleWordGet.Call(ctx, base);
  // The start property is tested the opposite way from online_session_start, so for one value of
  // it only one of the two can act.
  if (title != 0 && Load8(base, title + kTitleSessionByte) != 0 && !Reads(ctx, base, Lobby(base) + kSessionStartProperty))
    slots::SessionRecordFlagSet.Call(ctx, base, slots::NetTitleWordGet.Call(ctx, base));
}

TB_GUEST_SIGNED_FUNCTION(LobbyEnterState10) {
  SetState(ctx, base, 10);
  // State 10 is entered in any case; only the closing of the session below is limited to online
  // games.
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) != kMultiplayerOnline) return;
  if (const uint32_t title = slots::NetTitleWordGet.Call(ctx, base)) CallVirtual(ctx, base, title, kTitleCloseSlot);
  if (Load8(base, Lobby(base) + kSessionCloseByte) != 0)
    slots::SessionStateSetClosing.Call(ctx, base, slots::NetSessionInfoAddr.Call(ctx, base));
}

// The clock runs live in state 5 and otherwise shows the stored end. The unsigned difference
// survives a wrap of the time: start 0xFFFFFFF0 and end 0x10 give 32.
TB_GUEST_SIGNED_FUNCTION(MatchClockRead) {
  const auto& c = LobbyControl(base);
  const uint32_t start = c.match_start_time;
  const uint32_t end = State(base) == 5 ? Now(ctx, base) : LobbyControl(base).match_end_time.get();
  return end - start;
}

// Moves the start back so the clock already shows the elapsed time. Given 5000 at time 20000, the
// start is 15000; if that is parked and state 5 is entered at 21000, the first read gives 6000.
TB_GUEST_SIGNED_FUNCTION(MatchClockStart, uint32_t elapsed) {
  const uint32_t t = Now(ctx, base) - elapsed;
  auto& c = LobbyControl(base);
  if (State(base) == 5) {
    c.match_start_time = t;
    c.match_end_time = t;
  } else {
    // A second call before state 5 replaces the parked time.
    c.clock_pending = 1;
    c.clock_pending_time = t;
  }
}

TB_GUEST_SIGNED_FUNCTION(SessionStageStartFlags) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return;
  LobbyControl(base).match_ended = 0;
  LobbyControl(base).match_started = 1;
  SetOwnPeerBool(ctx, base, kPeerInLobbyProperty, 0);
  SetOwnPeerBool(ctx, base, kPeerOnStageProperty, 1);
  if (State(base) == 5) SetOwnPeerBool(ctx, base, kPeerMatchRunsProperty, 1);
}

// Unlike SessionStageStartFlags this has no network test, and it leaves the in-lobby flag alone.
TB_GUEST_SIGNED_FUNCTION(SessionStageStartFlagsB) {
  LobbyControl(base).match_ended = 0;
  LobbyControl(base).match_started = 0;
  SetOwnPeerBool(ctx, base, kPeerOnStageProperty, 0);
  SetOwnPeerBool(ctx, base, kPeerFrontEndProperty, 1);
}

// Apart from the catch-up shortcut, the time, score and game type 1 tests all run, and one that
// holds is enough to end the match.
TB_GUEST_SIGNED_FUNCTION(MatchEndCheck) {
  if (LobbyControl(base).catch_up != 0) {
    return 1;
  }
  bool end = false;
  const int32_t limit = static_cast<int32_t>(static_cast<uint32_t>(slots::CurrentSetupRowTimeMs.Call(ctx, base)));
  // A limit of 0 or below means no time limit. The match ends on the limit itself: with 600000, a
  // reading of 600000 is enough.
  if (limit > 0 && slots::MatchClockRead.Call(ctx, base) >= static_cast<uint32_t>(limit)) end = true;
  const int32_t score = static_cast<int32_t>(static_cast<uint32_t>(slots::CurrentSetupRowValue.Call(ctx, base)));
  if (score > 0) {
    int32_t count = 0;
    ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
      const uint32_t i = PlayerIndexOf(ctx, base, o);
      static const rex::GuestFunctionSlot& player_score = SlotNamed("PlayerScore");
      // Reaching the target counts as well as passing it, and one such player ends the match: for
      // a target of 10, scores of 9 and 10 give a count of 1.
      if (static_cast<int32_t>(CallGuest(ctx, base, player_score, {i})) >=
          static_cast<int32_t>(static_cast<uint32_t>(slots::CurrentSetupRowValue.Call(ctx, base))))
        ++count;
    });
    if (count > 0) end = true;
  }
  if (static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx, base)) == 1) {
    std::vector<uint32_t> players;
    ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) { players.push_back(PlayerIndexOf(ctx, base, o)); });
    const int32_t n = static_cast<int32_t>(players.size());
    int32_t m = 0;
    // Adds up one column of the tally words over the rows of all listed players, the player's own
    // row included. The match ends when all but one column have reached 2: four players with sums
    // 2, 3, 2 and 0 give m = 3, which meets n - 1. With one player or none the test holds at once.
    for (uint32_t column : players) {
      if (column >= kNetPlayers) continue;
      int32_t sum = 0;
      for (uint32_t row : players)
        if (row < kNetPlayers) sum += static_cast<int32_t>(Load32(base, PlayerStatsRecordAt(row) + kTallyWords + 4 * column));
      if (sum >= 2) ++m;
    }
    if (m >= n - 1) end = true;
  }
  return end ? 1 : 0;
}
