// The players' start flags, the match start preparation, and the lobby state
// and round words with their publication and the tests other code asks.
#include "lobby_control/lobby_hooks.h"
#include "lobby_control/cycle_calls.h"
#include "lobby_control/upper_calls.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_records/net_player.h"
#include "rex/logging.h"

using namespace tb;
using namespace tb::cycle;

namespace {

uint32_t packed(uint8_t* base) {
  const auto& c = LobbyControl(base);
  return PackLobbyState(c.state, c.round);
}

// The packed value goes whole to the setter, whose limits drop a round of 8
// or more.
void publish(PPCContext& ctx, uint8_t* base, bool own_always) {
  const uint32_t lobby = Lobby(base);
  if (lobby == 0) return;
  if (own_always || Load32(base, lobby + kPeerStateSyncWord) != 0)
    slots::PropertySetUInt8.Call(ctx, base, lobby + kPeerStateProperty, packed(base));
  if (IsHost(ctx, base)) slots::PropertySetUInt8.Call(ctx, base, lobby + kMatchStateProperty, packed(base));
}


}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayersStartFlagSetAll, uint32_t flag_word) {
  const uint32_t flag = flag_word & 0xFF;
  slots::StampMatchStarting.Call(ctx, base, flag_word);
  ForEachNetPlayer(ctx, base, kLocalPlayers,
                   [&](uint32_t o) { SetBool(ctx, base, o + kStartFlagProperty, flag); });
}

TB_GUEST_SIGNED_FUNCTION(PlayersStartFlagClearAll) { slots::PlayersStartFlagSetAll.Call(ctx, base, 0u); }

TB_GUEST_SIGNED_FUNCTION(LocalStartFlagGet) {
  uint32_t first = 0;
  ForEachNetObject(ctx, base, kLocalPlayers, kNetObjectTypePlayer, [&](uint32_t o) {
    if (first == 0) first = o;
  });
  return first != 0 ? Value(ctx, base, first + kStartFlagProperty) : 0u;
}

TB_GUEST_SIGNED_FUNCTION(MatchStartPrepare) {
  uint32_t flag = 0;
  if (!IsHost(ctx, base) && slots::NetStateActiveTest.Call(ctx, base) == 0)
    flag = Reads(ctx, base, Lobby(base) + kClientStartProperty) ? 0 : 1;
  slots::PlayersStartFlagSetAll.Call(ctx, base, flag);
  SetOwnPeerBool(ctx, base, kPeerJoinedProperty, 1);
  SetOwnPeerBool(ctx, base, kPeerOnStageProperty, 0);
  SetOwnPeerBool(ctx, base, kPeerFrontEndProperty, 0);
  Store32(base, kMatchStartHostFlag, slots::NetSessionActiveGet.Call(ctx, base));
}

TB_GUEST_SIGNED_FUNCTION(MatchStartPlayersSetup, uint32_t arg) {
  for (uint32_t i = 0; i < kMatchIds; ++i) Store32(base, kMatchIdTable + 4 * i, 0xFFFFFFFFu);
  const uint32_t flag = slots::NetMultiplayerFlagGet.Call(ctx, base) != kMultiplayerOnline ? 1 : 0;
  LobbyCallsUp().lobby_host_start.Call(ctx, base, flag, arg);
  ForEachNetObject(ctx, base, 0, kNetObjectTypeAny, [&](uint32_t o) { View<NetRecord>(base, o).f4 = 1; });
}

TB_GUEST_SIGNED_FUNCTION(NetMarkFlagSet, uint32_t arg1) { View<NetRecord>(base, arg1).f4 = 1; }

TB_GUEST_SIGNED_FUNCTION(LobbyStateSet, uint32_t arg1) {
  if (LobbyControl(base).state != arg1)
    rex::GetLogger("net")->debug("TBLOBBY lobby state {} -> {}", LobbyControl(base).state.get(), arg1);
  LobbyControl(base).state = arg1;
  publish(ctx, base, false);
}

TB_GUEST_SIGNED_FUNCTION(LobbySubStateSet, uint32_t arg1) {
  LobbyControl(base).round = arg1;
  publish(ctx, base, true);
}

TB_GUEST_FUNCTION(NetStateWordGet) { ctx.r3.u64 = State(base); }
TB_GUEST_SIGNED_FUNCTION(NetStateActiveTest) { return State(base) != 0 && State(base) != 11 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(LobbyStateIs5) { return State(base) == 5 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(LobbyStateIs6To11) { return State(base) >= 6 && State(base) <= 11 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(LobbyStateIs9To11) { return State(base) >= 9 && State(base) <= 11 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(LobbyStateIs5To9) { return State(base) >= 5 && State(base) <= 9 ? 1 : 0; }
TB_GUEST_SIGNED_FUNCTION(NetByteFlagBGet) { return LobbyControl(base).match_ended; }
TB_GUEST_SIGNED_FUNCTION(NetByteFlagGet) { return LobbyControl(base).match_started; }
