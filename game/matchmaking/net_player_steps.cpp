// The network players' per-frame step: during play, this console's players
// placed at their spawn points once a slot is assigned; on the front end, a
// pad press turned into a join request.
#include "game_setup/game_setup.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "net_records/properties.h"
#include "players/pad_layer.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_steps.h"
#include "matchmaking/player_mirror.h"
#include "matchmaking/net_player_records.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/signin_join.h"
#include "matchmaking/network_placement.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "players/player_record.h"
#include "players/pad_rumble.h"
#include "player_control/player_view.h"
#include "player_control/spawn_points.h"
#include "game_items/hand_block.h"
#include "player_support/player_support.h"
#include "tb_pch/slot_named.h"

using namespace tb;
using namespace tb::netplayer;

namespace {
// A remote player's ammunition of this type: none while its hand 0 is empty,
// else plenty; the owner keeps the real count.
constexpr int32_t kMirroredAmmoType = 10;
// NetPlayerRemoteMirror writes this on each run while the hand is not empty, so rounds used up by
// the local copy of the player are filled up again.
constexpr uint32_t kMirroredAmmo = 999;
}  // namespace

namespace {

constexpr uint32_t kJoinButton = 0x1000;
// A neutral facing for a placed player (yaw and pitch).
constexpr float kSpawnFacing = 0.0f;
// Byte offset of the room pointer in a spawn pad. place() reads the room's id from the halfword at
// 0 and its key from the byte at 2.
constexpr uint32_t kSpawnRoomKey = 40;

// Gives the assigned spawn slot, or a negative number when there is no lobby or no slot yet.
int32_t spawn_slot(PPCContext& ctx, uint8_t* base, uint32_t o) {
  const uint32_t lobby = slots::LobbyManagerGet.Call(ctx, base);
  if (lobby == 0) return -1;
  const uint32_t p = NetPlayerProperty(o, kPropSpawnSlot);
  const uint32_t v = slots::NetSessionActiveGet.Call(ctx, base) != 0
                         ? slots::PropertyGetByte.Call(ctx, base, p)
                         : slots::PropertyGetByteForPeer.Call(ctx, base, p, lobby);
  // The property is one signed byte, so 0xFF becomes -1 and is caught by the slot < 0 test in
  // place().
  return static_cast<int8_t>(v & 0xFF);
}

// Each early return leaves spawn_pending set, so a player whose slot, pad or index is not ready
// yet is tried again on the next update.
void place(PPCContext& ctx, uint8_t* base, uint32_t o) {
  const int32_t slot = spawn_slot(ctx, base, o);
  if (View<NetPlayer>(base, o).spawn_pending == 0 || slot < 0) return;
  if (slots::PlayerObjectStep.Call(ctx, base) != 1) return;
  const uint32_t pad = slots::GetSpawnPad.Call(ctx, base, static_cast<int32_t>(slot));
  const int32_t index = static_cast<int32_t>(slots::NetPlayerSettingGet.Call(ctx, base, o));
  if (pad == 0 || index < 0) return;
  const uint32_t room = Load32(base, pad + kSpawnRoomKey);
  // NetworkPlayerRoutine moves whichever player is current, so the right one is selected around
  // the call and the earlier choice put back.
  const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
  slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(index));
  // The pad's address doubles as the position, since a pad begins with its three coordinates. A
  // pad without a room passes key 0 and id 0.
  slots::NetworkPlayerRoutine.Call(ctx, base, pad, 0u, 0u, room != 0 ? Load8(base, room + 2) : 0u,
                                   room != 0 ? Load16(base, room) : 0u, kSpawnFacing, kSpawnFacing);
  slots::SelectCurrentPlayer.Call(ctx, base, remembered);
  CallVirtual(ctx, base, o, 4 * kNetPlayerSlotSpawned);
  slots::NetEventSendC.Call(ctx, base, o, uint8_t{0}, 0u, uint8_t{0});
  // Cleared only once the player has been placed and the event sent; earlier, a failed try would
  // count as done.
  View<NetPlayer>(base, o).spawn_pending = 0;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetPlayerInputUpdate) {
  if (slots::IsFrontEndStage.Call(ctx, base) == 0) {
    TB_CALL(CopyNetPlayerStats);
    // The objects are collected before the first is placed, so the slot calls and events in
    // place() run after the walk over the object list has ended.
    std::vector<uint32_t> players;
    ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) { players.push_back(o); });
    for (uint32_t o : players) place(ctx, base, o);
    return;
  }
  // With net mode 0 there is nothing to join, and the pads are not looked at.
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base)) == 0) return;
  for (uint32_t user = 0; user < kNetUsers; ++user) {
    if ((slots::IsPadConnected.Call(ctx, base, user) & 0xFF) == 0) continue;
    if (slots::PadButtonPressed.Call(ctx, base, user, kJoinButton) == 0) continue;
    // A user who already has a player object is passed over, so pressing the button again does not
    // start a second join.
    if (slots::NetObjectFindByUserWord.Call(ctx, base, user) != 0) continue;
    if (slots::SigninAndJoinCheck.Call(ctx, base, user, 0u) == 0) continue;
    slots::NetUserFlagSet.Call(ctx, base, user, uint8_t{1});
  }
}

// Resets the network record first, then respawns the game's player it drives, and last gives its
// spawn slots back.
TB_GUEST_SIGNED_FUNCTION(NetPlayerRespawn, uint32_t o) {
  slots::NetRecordRespawnDefaults.Call(ctx, base, o);
  View<NetPlayer>(base, o).respawn_word = 0;
  // On the front end the index is read from the replicated property; during play the copy kept in
  // the object is used.
  const uint32_t index = slots::IsFrontEndStage.Call(ctx, base) != 0
                             ? CallVirtual(ctx, base, NetPlayerProperty(o, kPropPlayerIndex), kPropertyValueSlot) & 0xFF
                             : View<NetPlayer>(base, o).player_index.get();
  // The index may come from a peer: only one of the four players respawns.
  if (index < kLocalNumbers) {
    const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
    slots::SelectCurrentPlayer.Call(ctx, base, index);
    slots::PlayerRespawn.Call(ctx, base);
    slots::SelectCurrentPlayer.Call(ctx, base, remembered);
  }
  // The spawn slots it held go back (on the host); they stand in the lobby
  // control above the matchmaking.
  static const rex::GuestFunctionSlot& table_get = SlotNamed("SpawnSlotTableGet");
  // The two routines are looked up by name on the first call only, and the references are kept for
  // later calls.
  static const rex::GuestFunctionSlot& point_release = SlotNamed("SpawnPointRelease");
  CallGuest(ctx, base, point_release, {CallGuest(ctx, base, table_get, {}), o});
}

// Copies a remote player's replicated state into the local player that stands for it. It works
// through the services of the current player, so that choice is changed at the start and restored
// at the end.
TB_GUEST_SIGNED_FUNCTION(NetPlayerRemoteMirror, uint32_t o) {
  if ((slots::NetObjectIsRemote.Call(ctx, base,
                                     o) & 0xFF) == 0 || slots::IsNetworkGame.Call(ctx, base) == 0 ||
      slots::IsFrontEndStage.Call(ctx, base) != 0)
    return;
  const uint32_t index = View<NetPlayer>(base, o).player_index;
  // The index is a copy of a replicated property: only the four records.
  const uint32_t p = index < kLocalNumbers ? PlayerRecordWord(base, index) : 0;
  const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
  if (index < kLocalNumbers) slots::SelectCurrentPlayer.Call(ctx, base, index);
  if (p != 0 && View<PlayerRecord>(base, p).body_object.get() != 0) {
    // Hand 1 is brought up to date before hand 0, each from its own property.
    for (auto [hand, k] : {std::pair{1u, kPropHand1Item}, std::pair{0u, kPropHand0Item}}) {
      const uint32_t v = CallVirtual(ctx, base, NetPlayerProperty(o, k), kPropertyValueSlot) & 0xFF;
      const uint32_t held = slots::PlayerHandWord.Call(ctx, base, hand) & 0xFF;
      const uint32_t coming = CallGuest(ctx, base, slots::MatchmakingPlayerHelper, {hand, 0}) & 0xFF;
      // A switch takes several frames, so the item on its way is compared as well. With 5 held, 7
      // coming and 7 replicated nothing is started; testing only the held item would begin the
      // switch anew each time.
      if (v != held && v != coming) slots::HandStartAction.Call(ctx, base, hand, v);
    }
    auto& hand0 = hands::Hand(base, p, 0);
    // Three things must agree before the hand counts as empty: the held item value, an idle local
    // hand, and a zero hand state from the owner. A hand in the middle of an action keeps its
    // rounds.
    const bool empty = (slots::PlayerHandWord.Call(ctx, base, 0u) & 0xFF) == 3 && hand0.state == 0 &&
                       (CallVirtual(ctx, base, NetPlayerProperty(o, kPropHand0State), kPropertyValueSlot) & 0xFF) == 0;
    if (empty) hand0.rounds = 0;
    Store32(base, hands::AmmoPoolAddress(p, kMirroredAmmoType), empty ? 0 : kMirroredAmmo);
    const bool flag = (CallVirtual(ctx, base, NetPlayerProperty(o, kPropLocalPublish), kPropertyValueSlot) & 0xFF) != 0;
    // The stance is clamped to 0..2, so a step of 2 reaches the end from anywhere: 2 - 2 gives 0,
    // and repeating it stays at 0. Sending it on each run is therefore harmless.
    CallGuest(ctx, base, slots::AddPlayerScoreValue, {static_cast<uint32_t>(flag ? -2 : 2), 0});
  }
  slots::SelectCurrentPlayer.Call(ctx, base, remembered);
}
