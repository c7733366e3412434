#pragma once
// Small reads and walks the lobby cycle's files share: the lobby manager,
// a property's value, host or client, the network-player and peer walks.
#include "game_setup/game_setup.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"
#include "lobby_control/session_control.h"
#include "net_transport/property_walks.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "players/player_record.h"

namespace tb::cycle {

inline uint32_t Lobby(const uint8_t* base) { return Load32(base, kLobbyManagerInstance); }
inline bool IsHost(PPCContext& ctx, uint8_t* base) { return slots::NetSessionActiveGet.Call(ctx, base) != 0; }
inline uint32_t Now(PPCContext& ctx, uint8_t* base) { return slots::NetTimeCachedGet.Call(ctx, base); }
inline uint32_t Value(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return CallVirtual(ctx, base, property, kPropertyValueSlot);
}
inline uint32_t ValueFor(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer) {
  return CallVirtual(ctx, base, property, kPropertyValueForPeerSlot, {peer});
}
inline bool Reads(PPCContext& ctx, uint8_t* base, uint32_t property) { return (Value(ctx, base, property) & 0xFF) != 0; }
inline bool AllHold(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return slots::AllPeersPropertyTest.Call(ctx, base, property) != 0;
}
inline void SetBool(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v) {
  slots::PropertySetBool.Call(ctx, base, property, v);
}
inline uint32_t OwnPeer(PPCContext& ctx, uint8_t* base) {
  return slots::NetSessionObjectGetAlias.Call(ctx, base);
}
// A property of this console's own peer record, asked for afresh each time.
inline void SetOwnPeerBool(PPCContext& ctx, uint8_t* base, uint32_t offset, uint32_t v) {
  SetBool(ctx, base, OwnPeer(ctx, base) + offset, v);
}
inline uint32_t PlayerIndexOf(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return slots::NetPlayerSettingGet.Call(ctx, base, object);
}
// Network players: every one (mode 0) or this console's own (mode 2).
inline constexpr uint32_t kAllPlayers = 0, kLocalPlayers = 2;
template <typename F>
void ForEachNetPlayer(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& f) {
  ForEachNetObject(ctx, base, mode, kNetObjectTypePlayer, std::forward<F>(f));
}
// Peers taking part: the byte set and not exempt.
inline bool TakingPart(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return View<PeerRecord>(base, peer).flag_c != 0 && !Reads(ctx, base, peer + kPeerExemptProperty);
}
inline constexpr uint32_t kAllPeers = 0, kRemotePeers = 1;
// true when f holds for every peer taking part (walk mode as given).
template <typename F>
bool EveryTakingPart(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& f) {
  bool all = true;
  WalkLivePeers(ctx, base, mode, [&](uint32_t peer) {
    if (!TakingPart(ctx, base, peer)) return true;
    return all = f(peer);
  });
  return all;
}
// The state nibble a peer publishes in PeerStateProperty.
inline uint32_t PeerStateOf(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return ValueFor(ctx, base, Lobby(base) + kPeerStateProperty, peer) & 15;
}
// A player record of g_Players, 0 when empty; indices past 3 name none.
inline uint32_t PlayerRecordAt(const uint8_t* base, uint32_t index) {
  return index < kNetPlayers ? PlayerRecordWord(base, index) : 0;
}

inline constexpr uint32_t kNetEventAbort = 17, kNetEventCatchUpFailed = 16;
inline constexpr uint32_t kTitleCloseSlot = 36;
inline constexpr uint32_t kHolderByte = 105, kTallyWords = 36;

inline uint32_t State(uint8_t* base) { return LobbyControl(base).state; }
inline void SetState(PPCContext& ctx, uint8_t* base, uint32_t s) { slots::LobbyStateSet.Call(ctx, base, s); }

// State 9's test on both sides: no local network player still busy online
// and no session work outstanding (always true outside network games).
inline bool SessionIdle(PPCContext& ctx, uint8_t* base) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return true;
  bool any = false;
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) == kMultiplayerOnline)
    ForEachNetPlayer(ctx, base, kLocalPlayers, [&](uint32_t o) {
      if (View<NetPlayer>(base, o).byte848 != 0) any = true;
    });
  return slots::SessionWorkPending.Call(ctx, base, slots::SessionControlGet.Call(ctx, base)) == 0 &&
         !any;
}

}  // namespace tb::cycle
