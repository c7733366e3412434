// The network game's frame step on the game side: the client follows the
// session's game type, the front end exchanges holder bytes and decides the
// countdown or the return to the lobby, the match runs its object and spawn
// steps and places players at their spawn points, and the game-type item
// steps run every frame.
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "players/present_players.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/session_control.h"
#include "lobby_control/stage_objects_net.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "players/player_record.h"
#include "player_support/player_support.h"
#include "world_records/world_records.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/network_placement.h"
#include "net_transport/property_core.h"
#include "lobby_control/upper_calls.h"
#include "player_control/spawn_points.h"

using namespace tb;
using namespace tb::cycle;

// The lobby's names for two fields of the network player.
static_assert(offsetof(NetPlayer, companion_flag) == kNetPlayerStayByte && offsetof(NetRecord, property_list) == kNetPlayerHolderObject);

namespace {

constexpr uint32_t kBodyStateRequestByte = 20;
// place_at_spawn acts only while this bit is set in the body state's byte, and clears it once the
// player is placed.
constexpr uint8_t kPlacementRequest = 0x20;
constexpr uint32_t kSpawnRoomKey = 40;


// Only the low bytes are compared and copied, and the setter runs only when they differ rather
// than on every frame.
void follow_game_type(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  const uint32_t property = lobby + kGameTypeProperty;
  if ((static_cast<uint32_t>(slots::GetGameTypeIndex.Call(ctx,
                                                          base)) & 0xFF) == (Value(ctx, base, property) & 0xFF)) return;
  slots::SetGameTypeIndex.Call(ctx, base, Value(ctx, base, property) & 0xFF);
}

// The host's stats records are the source: the host copies each holder byte into the player's
// property, and the other machines copy the property back into their own records. Players without
// a table index or a property object are skipped.
void exchange_holders(PPCContext& ctx, uint8_t* base, bool host) {
  ForEachNetPlayer(ctx, base, kAllPlayers, [&](uint32_t o) {
    const uint32_t i = PlayerIndexOf(ctx, base, o), h = View<NetRecord>(base, o).property_list;
    if (i >= kNetPlayers || h == 0) return;
    // The byte is widened with its sign for the setter and cut back to 8 bits on arrival, so 0xFF
    // travels as -1 and is stored as 0xFF again.
    if (host)
      slots::PropertySetInt8.Call(ctx, base, h + kHolderProperty,
                                  static_cast<uint32_t>(static_cast<int8_t>(Load8(base, PlayerStatsRecordAt(i) + kHolderByte))));
    else
      Store8(base, PlayerStatsRecordAt(i) + kHolderByte, static_cast<uint8_t>(Value(ctx, base, h + kHolderProperty)));
  });
}

bool players_ready(PPCContext& ctx, uint8_t* base, uint32_t lobby, bool host) {
  bool ready = true;
  ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) {
    // Until the client start property reads set, a client skips the test for each of its players
    // and so counts as ready. A machine without local players also answers true.
    if (!host && !Reads(ctx, base, lobby + kClientStartProperty)) return;
    const uint32_t flag = o + kStartFlagProperty;
    if (!(Reads(ctx, base, flag) && AllHold(ctx, base, flag) &&
          slots::PlayerIndexesReplicatedTest.Call(ctx, base) != 0))
      ready = false;
  });
  return ready;
}

// Every peer taking part has joined and sits in state 0 or 11.
bool peers_in_lobby(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  bool ok = true;
  WalkLivePeers(ctx, base, kAllPeers, [&](uint32_t peer) {
    // Peers not taking part are passed over; the first one that fails stops the walk, so ok keeps
    // that false.
    if (!TakingPart(ctx, base, peer)) return true;
    if (!Reads(ctx, base, peer + kPeerJoinedProperty)) return ok = false;
    // The state is the low four bits of the value held for this peer: 0x2B means state 11.
    const uint32_t s = ValueFor(ctx, base, lobby + kPeerStateProperty, peer) & 15;
    return ok = (s == 0 || s == 11);
  });
  return ok;
}

// Holder bytes are exchanged on every call, even without a lobby or while work is outstanding.
// After the shared tests the roles part: the host may begin a countdown, a client may go back to
// the lobby.
void front_end_step(PPCContext& ctx, uint8_t* base, uint32_t lobby) {
  const bool host = IsHost(ctx, base);
  exchange_holders(ctx, base, host);
  if (lobby == 0) return;
  const uint32_t session = slots::SessionControlGet.Call(ctx, base);
  // Outstanding session work, such as unwritten match statistics, holds back both the countdown
  // and the return.
  if (slots::SessionWorkPending.Call(ctx, base, session) != 0 ||
      slots::LobbyPendingWordTest.Call(ctx, base) != 0)
    return;
  if (!players_ready(ctx, base, lobby, host)) return;
  const uint32_t match_flag = lobby + kPeerMatchFlagProperty;
  if (host) {
    const uint32_t s = CallGuest(ctx, base, slots::NetStateWordGet, {});
    if (s != 0 && s != 11) return;
    // The match flag must be down and, like the match state, pass AllHold before a new round
    // begins, since clients read the round number from the match state.
    if (peers_in_lobby(ctx, base, lobby) && !Reads(ctx, base, match_flag) && AllHold(ctx, base, match_flag) &&
        AllHold(ctx, base, lobby + kMatchStateProperty))
      TB_CALL(LobbyCountdownEnter);
    return;
  }
  if (!Reads(ctx, base, match_flag) || slots::LobbyStateIs6To11.Call(ctx, base) != 0) return;
  bool go = Reads(ctx, base, lobby + kClientStartProperty);
  if (!go)
    ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) {
      // Without the client start property, one local player whose companion_flag is 0 is enough to
      // go back.
      if (View<NetPlayer>(base, o).companion_flag == 0) go = true;
    });
  if (go) TB_CALL(MatchResetToLobby);
}

// Each early return leaves the request bit set, so a player whose body, spawn index or pad isn't
// there yet is tried again on the next frame.
void place_at_spawn(PPCContext& ctx, uint8_t* base, uint32_t o, bool host) {
  const uint32_t i = PlayerIndexOf(ctx, base, o);
  const uint32_t p = PlayerRecordAt(base, i);
  if (p == 0) return;
  const uint32_t body = View<PlayerRecord>(base, p).body_object.get();
  if (body == 0) return;
  const uint32_t state = Load32(base, body + offsetof(PositionRecord, owner));
  if (state == 0 || (Load8(base, state + kBodyStateRequestByte) & kPlacementRequest) == 0) return;
  // The index is a signed byte, so 0xFF reads as -1 and means no spawn point, the same as having
  // no lobby manager. The host reads its own value, a client the one held for the manager's
  // record.
  int32_t s = -1;
  if (const uint32_t m = slots::LobbyManagerGet.Call(ctx, base)) {
    const uint32_t property = o + kSpawnIndexProperty;
    s = static_cast<int8_t>((host ? Value(ctx, base, property) : ValueFor(ctx, base, property, m)) & 0xFF);
  }
  if (s < 0) return;
  const uint32_t pad = slots::GetSpawnPad.Call(ctx, base, static_cast<int32_t>(s));
  if (pad == 0) return;
  // The routine takes the position by guest address, so the three floats are copied to guest stack
  // space that lasts until the end of this function.
  GuestFrame frame(ctx, 16);
  const uint32_t position = frame.locals();
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, position + 4 * k, LoadF32(base, pad + 4 * k));
  const uint32_t room = Load32(base, pad + kSpawnRoomKey);
  const uint32_t saved = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // The placement call is made with this player selected as the current one; the earlier selection
  // must come back afterwards, or later code would act on the wrong player.
  slots::SelectCurrentPlayer.Call(ctx, base, i);
  slots::NetworkPlayerRoutine.Call(ctx, base, position, 0u, 0u, room != 0 ? Load8(base, room + 2) : 0u,
                                   room != 0 ? Load16(base, room) : 0u, ImageFloat(base, kConstA80),
                                   ImageFloat(base, kConstA80));
  slots::SelectCurrentPlayer.Call(ctx, base, saved);
  CallVirtual(ctx, base, o, 4 * kNetPlayerSlotSpawned);
  slots::NetEventSendC.Call(ctx, base, o, uint8_t{0}, 0u, uint8_t{0});
  // The byte is read afresh because the calls above may have changed its other bits. If the
  // request stayed set, the player would be placed again on every frame.
  Store8(base, state + kBodyStateRequestByte, Load8(base, state + kBodyStateRequestByte) & ~kPlacementRequest);
}

void match_step(PPCContext& ctx, uint8_t* base) {
  // Spawn points are assigned before the local players are placed, so an index given in this step
  // can be used in the same frame.
  slots::SpawnPointAssignStep.Call(ctx, base, slots::SpawnSlotTableGet.Call(ctx, base));
  LobbyCallsUp().object_state_net_handle.Call(ctx, base, LobbyCallsUp().net_object_table_addr.Call(ctx, base));
  slots::RemoteObjectStatesApply.Call(ctx, base, slots::NetStageObjectTableGet.Call(ctx, base));
  const bool host = IsHost(ctx, base);
  ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) { place_at_spawn(ctx, base, o, host); });
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetGameFrameUpdate, double dt) {
  const uint32_t lobby = Lobby(base);
  const bool network = slots::IsNetworkGame.Call(ctx, base) != 0;
  const bool session = static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == kNetModeSession;
  // The host is left out because its own game type is the one the others follow.
  if (network && session && !IsHost(ctx, base) && lobby != 0) follow_game_type(ctx, base, lobby);
  const bool front_end = static_cast<int32_t>(slots::CurrentStage.Call(ctx, base)) == kFrontEndStageNumber;
  if (front_end && static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                                base)) == kNetModeSession) front_end_step(ctx, base, lobby);
  // The match step needs a network game as well as session mode, while the front end step asks
  // only for the mode.
  if (network && !front_end && static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                                            base)) == kNetModeSession) match_step(ctx, base);
  TB_CALL(GameType3ItemStep);
  TB_CALL(GameType1PlaceStep);
  slots::GameType2ItemStep.Call(ctx, base, static_cast<float>(dt));
  TB_CALL(ItemDropRequestsStep);
}
