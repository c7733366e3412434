// The match set-up kept in agreement between the machines of a session: the
// host hands out the characters and publishes the set-up through the lobby
// manager's properties, the others copy it back and publish their ready
// flag; and the front end's part of the match start.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "lobby_control/lobby_cycle.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "lobby_control/lobby_hooks.h"
#include "players/present_players.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_members.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_records/peer_table.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_state.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "render_draw/render_draw.h"
#include "game_menus/player_table.h"

using namespace tb;
using namespace tb::netfront;

namespace {

constexpr uint32_t kMenuScreen = 27;
// Seats without a player keep this value. It lies outside the characters 0..3, so an empty seat
// never makes one of them look used in hand_out.
constexpr uint8_t kNoAssignment = 127;

uint32_t byte_of(PPCContext& ctx, uint8_t* base, uint32_t property) { return PropertyByte(ctx, base, property); }
// Properties carry one byte, so only the low eight bits go out: a word of 0x103 is published as 3,
// and -1 as 0xFF.
void set_byte(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v) {
  slots::PropertySetUInt8.Call(ctx, base, property, v & 0xFF);
}
uint32_t lobby(const uint8_t* base) { return Load32(base, kLobbyManagerInstance); }
uint32_t player_prop(uint32_t object, uint32_t index) { return NetPlayerProperty(object, index); }

// Works out how far back the menu lies. If the screen history does not hold it (-1), one step back
// is asked for and the menu is named as the target as well; otherwise a distance of 3, say,
// becomes three steps. Clearing the pending byte at the end makes this happen once per notice.
void notice_return(PPCContext& ctx, uint8_t* base) {
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(slots::ScreenHistoryDistance.Call(ctx, base,
                                                                                                 kMenuScreen)));
  if (n == -1) {
    Store32(base, kBackSteps, 1);
    Store32(base, kBackFallbackScreen, kMenuScreen);
    Store32(base, kBackTarget, kMenuScreen);
  } else {
    Store32(base, kBackSteps, static_cast<uint32_t>(n));
    Store32(base, kBackFallbackScreen, kMenuScreen);
  }
  Store8(base, fe::kNetNoticePending, 0);
}

// Moves the per-player values between the network objects and the set-up words. The assigned
// character comes in for every player, the local one included, because the host decides it. Set-up
// value and request go out for a local player and come in for a remote one. This runs ahead of
// host_pass, so a character handed out there reaches the local words only on a later pass.
void exchange_players(PPCContext& ctx, uint8_t* base) {
  EachNetPlayer(ctx, base, kWalkLimit, [&](uint32_t, uint32_t object) {
    const uint32_t p = slots::NetPlayerSettingGet.Call(ctx, base, object);
    // A number past the four per-player words names no player here.
    if (p >= kNetSetupPlayers) return;
    Store32(base, mp::PlayerWord(kPlayerCharacter, p), byte_of(ctx, base, player_prop(object, kAssignedCharacterIndex)));
    if (slots::NetObjectIsLocal.Call(ctx, base, object) != 0) {
      const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, p);
      if (slot != 0) {
        const uint32_t c = slots::PlayerSlotByte880.Call(ctx, base, slot) & 0xFF;
        // 0xFF in the slot leaves the earlier request standing. A real choice is stored before the
        // request is published below, so it goes out in the same pass.
        if (c != 0xFF) Store32(base, mp::PlayerWord(kRequestedCharacter, p), c);
      }
      set_byte(ctx, base, player_prop(object, kSetupValueIndex), Load32(base, mp::PlayerWord(kPlayerSetupValue, p)));
      set_byte(ctx, base, player_prop(object, kRequestedCharacterIndex),
               Load32(base, mp::PlayerWord(kRequestedCharacter, p)));
    } else {
      Store32(base, mp::PlayerWord(kPlayerSetupValue, p), byte_of(ctx, base, player_prop(object, kSetupValueIndex)));
      Store32(base, mp::PlayerWord(kRequestedCharacter, p),
              byte_of(ctx, base, player_prop(object, kRequestedCharacterIndex)));
    }
  });
}

// The match's players are the network's count, never past the four
// per-player words the count fills.
void set_player_count(PPCContext& ctx, uint8_t* base) {
  // The count is cut to a byte and then limited: six network players give a front-end count of
  // four.
  const uint32_t n = slots::NetPlayersCountGet.Call(ctx, base) & 0xFF;
  slots::SetFrontEndPlayerCount.Call(ctx, base, static_cast<int32_t>(n < kNetSetupPlayers ? n : kNetSetupPlayers));
}

// Packs the four team bytes into one, bit i for player i: players 0 and 2 with a nonzero team give
// 1 + 4 = 5.
uint32_t team_mask(const uint8_t* base) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 4; ++i)
    if (Load8(base, fe::kPlayerTeams + i) != 0) mask |= 1u << i;
  return mask;
}
// The reverse of team_mask: 5 gives the bytes 1, 0, 1, 0. A nonzero team byte arrives as 1, so a
// mask tells just two teams apart.
void set_teams(uint8_t* base, uint32_t mask) {
  for (uint32_t i = 0; i < 4; ++i) Store8(base, fe::kPlayerTeams + i, (mask >> i) & 1);
}

// The characters handed out without clashes: a request is given unless
// another player holds it as both assignment and request; a clash moves the
// player who did not ask for it to the lowest free of 0..3.
void hand_out(PPCContext& ctx, uint8_t* base, const uint32_t (&players)[4], int8_t (&assigned)[4],
              const int8_t (&requested)[4]) {
  // Called after each change to the array, so that the player's property and the array stay in
  // step.
  auto publish = [&](uint32_t i) {
    set_byte(ctx, base, player_prop(players[i], kAssignedCharacterIndex), static_cast<uint8_t>(assigned[i]));
  };
  // Clashes are settled right after each seat's request, before the next seat is looked at.
  // Example: player 0 has 0 and asks for 1, player 1 has 1 and asked for nothing. Player 0 gets 1,
  // both now hold 1, player 1 did not ask for it, and the lowest free character, 0, goes to player
  // 1.
  for (uint32_t i = 0; i < 4; ++i) {
    if (players[i] == 0) continue;
    const int8_t r = requested[i];
    if (r != static_cast<int8_t>(kNoRequest) && r != assigned[i]) {
      bool held = false;
      // Having a character without asking for it does not hold it against a request. The seat
      // itself cannot match here, since its own assignment differs from r.
      for (uint32_t j = 0; j < 4; ++j) held |= assigned[j] == r && requested[j] == r;
      if (!held) {
        assigned[i] = r;
        publish(i);
      }
    }
    for (uint32_t k = 0; k < 4; ++k)
      for (uint32_t m = 0; m < 4; ++m) {
        // The empty seats all share the value 127 and would clash with one another; the object
        // tests keep them out, and keep publish from being called for an object of 0.
        if (m == k || players[k] == 0 || players[m] == 0 || assigned[m] != assigned[k]) continue;
        // Where neither player asked for the character, m gives way. Players who all start on 0
        // without a request therefore end up on 0, 1, 2 and 3 in seat order.
        const uint32_t loser = requested[m] == assigned[m] ? k : m;
        // A free character always turns up: the loser shares its character with another seat, so
        // the four seats use at most three different values.
        for (int8_t f = 0; f < 4; ++f) {
          bool used = false;
          for (int8_t a : assigned) used |= a == f;
          if (used) continue;
          assigned[loser] = f;
          publish(loser);
          break;
        }
      }
  }
}

// Value: the kind the option takes the byte as (the mode takes it signed).
template <typename Value>
void publish_changed(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v,
                     const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t, Value)>>& option, uint32_t slot,
                     uint32_t title) {
  const uint32_t p = lobby(base) + property;
  // The comparison is on the low byte, the part that is published. An unchanged value ends here,
  // so neither the property nor the session option is written again on every pass.
  if (byte_of(ctx, base, p) == (v & 0xFF)) return;
  set_byte(ctx, base, p, v);
  if (slots::NetMultiplayerFlagGet.Call(ctx, base) == 2 && slot != 0 && title != 0)
    option.Call(ctx, base, title, Load32(base, slot + offsetof(PlayerSlot, user_index)),
                static_cast<Value>(byte_of(ctx, base, p)));
}

// The host's half of a pass. The players are numbered and gathered first, then characters are
// handed out from those arrays, and the count and the match settings follow.
void host_pass(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = lobby(base);
  slots::PropertySetBool.Call(ctx, base, m + kSessionFlagsProperty,
                              Load8(base, mp::kSessionOptionFlag) != 0 || Load8(base, kSessionJoinedFlag) != 0 ? 1u : 0u);
  uint32_t players[4] = {0, 0, 0, 0};
  int8_t assigned[4] = {kNoAssignment, kNoAssignment, kNoAssignment, kNoAssignment};
  int8_t requested[4] = {0, 0, 0, 0};
  // The walk stops at four objects, the size of the arrays it fills. The position in the walk is
  // published as the player's number. The bytes are read as signed so that they compare with the
  // signed form of kNoRequest in hand_out.
  EachNetPlayer(ctx, base, 4, [&](uint32_t i, uint32_t object) {
    set_byte(ctx, base, player_prop(object, kPlayerNumberIndex), i);
    players[i] = object;
    assigned[i] = static_cast<int8_t>(byte_of(ctx, base, player_prop(object, kAssignedCharacterIndex)));
    requested[i] = static_cast<int8_t>(byte_of(ctx, base, player_prop(object, kRequestedCharacterIndex)));
  });
  hand_out(ctx, base, players, assigned, requested);
  set_player_count(ctx, base);
  set_byte(ctx, base, m + kPlayerCountProperty, Load32(base, kSetupPlayerCount));
  // Fetched once for the three calls below. If either is 0, the properties are still published and
  // just the session options are left alone.
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  const uint32_t title = slots::NetTitleWordGet.Call(ctx, base);
  publish_changed(ctx, base, kStageProperty, Load32(base, fe::kMultiplayerStage), slots::SessionOptionApplyA, slot, title);
  publish_changed(ctx, base, kModeEntryProperty, static_cast<uint32_t>(slots::GetModeIndex.Call(ctx,
                                                                                                base)), slots::SessionOptionApplyB,
                  slot, title);
  publish_changed(ctx, base, kGameTypeProperty, Load32(base, kGameTypeIndex), slots::SessionOptionApplyMode, slot, title);
  // From here on the bytes are written on every pass, without the comparison publish_changed
  // makes.
  set_byte(ctx, base, m + kSetupFlagsProperty, Load8(base, kSetupFlagsByte));
  set_byte(ctx, base, m + kModifierMaskProperty, slots::SelectedModifierPackMask.Call(ctx, base));
  set_byte(ctx, base, m + kTeamMaskProperty, team_mask(base));
  set_byte(ctx, base, m + kMatchLimitProperty, Load32(base, kSetupRowIndex));
}

// The set-up the host published, in the order the match start reads it.
void take_setup(PPCContext& ctx, uint8_t* base, uint32_t m) {
  // Each value comes back as an unsigned byte, so a stage word of -1 on the host arrives here as
  // 255.
  Store32(base, fe::kMultiplayerStage, byte_of(ctx, base, m + kStageProperty));
  slots::SetModeIndex.Call(ctx, base, byte_of(ctx, base, m + kModeEntryProperty));
  Store8(base, kSetupFlagsByte, static_cast<uint8_t>(byte_of(ctx, base, m + kSetupFlagsProperty)));
  slots::ResetModifierSelection.Call(ctx, base, byte_of(ctx, base, m + kModifierMaskProperty));
  set_teams(base, byte_of(ctx, base, m + kTeamMaskProperty));
}

// A machine that does not host takes the host's set-up: the match limit and
// the game type stay as they are.
void take_host_setup(PPCContext& ctx, uint8_t* base) {
  // While this machine's session is active it is the one that publishes these values in host_pass,
  // so there is nothing to take over.
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return;
  const uint32_t m = lobby(base);
  Store32(base, kSetupPlayerCount, byte_of(ctx, base, m + kPlayerCountProperty));
  take_setup(ctx, base, m);
}

void client_pass(PPCContext& ctx, uint8_t* base) {
  const uint32_t m = lobby(base);
  // The game would publish 1 here; the port's hook puts this machine's
  // ready flag in its place.
  ctx.r3.u64 = 1;
  TB_CALL(ClientReadyFlagHook);
  // The flag comes back from the hook in r3, so no other call may come between the two lines. Only
  // its low byte is used.
  slots::PlayersStartFlagSetAll.Call(ctx, base, ctx.r3.u32 & 0xFF);
  Store32(base, kSetupPlayerCount, byte_of(ctx, base, m + kPlayerCountProperty));
  set_player_count(ctx, base);
  take_setup(ctx, base, m);
  // The match limit and the game type are copied on this pass alone. The resets and the match
  // start go through take_host_setup and rely on what the last pass left here.
  Store32(base, kSetupRowIndex, byte_of(ctx, base, m + kMatchLimitProperty));
  Store32(base, kGameTypeIndex, byte_of(ctx, base, m + kGameTypeProperty));
}

}  // namespace

// One pass of the agreement. With no network mode it only deals with a waiting notice, and modes
// other than the session mode do nothing. In a session, the start is prepared while the session's
// property still reads 0, the player values are exchanged, and then the host publishes or the
// client copies.
TB_GUEST_SIGNED_FUNCTION(SyncMatchSetup) {
  const uint32_t mode = slots::NetModeGet.Call(ctx, base);
  if (mode == 0) {
    if (Load8(base, fe::kNetNoticePending) != 0) notice_return(ctx, base);
    return;
  }
  if (mode != kSessionMode) return;
  const uint32_t session = slots::NetSessionObjectGetAlias.Call(ctx, base);
  if (session != 0 && byte_of(ctx, base, session + kStartPreparedProperty) == 0) TB_CALL(MatchStartPrepare);
  exchange_players(ctx, base);
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) host_pass(ctx, base);
  else client_pass(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(ResetMatchSetup) { take_host_setup(ctx, base); }

TB_GUEST_SIGNED_FUNCTION(BeginNetworkMatch) {
  take_host_setup(ctx, base);
  // Read as signed, so that a negative row fails the range test below and is stored as stage -1
  // without a table lookup.
  const int32_t row = LoadS32(base, fe::kMultiplayerStage);
  // A row past the table names no stage.
  Store32(base, mp::kStartStageNumber,
          static_cast<uint32_t>(row >= 0 && row <= mp::kLastStageRow ? mp::StageChoiceRow(base, row).stage.get() : -1));
  const uint32_t run = static_cast<uint32_t>(fe::kMissionRunScreen);
  // If the run screen is already the jump target, requested or showing, the start flag and the
  // jump are not set again. A repeated call still refreshes the set-up and the stage number above.
  if (Load32(base, kJumpScreen) == run || Load32(base, kRequestedScreen) == run ||
      Load32(base, draw::kCurrentScreen) == run)
    return;
  Store32(base, fe::kGameStartFlag, 1);
  Store32(base, kJumpScreen, run);
}
