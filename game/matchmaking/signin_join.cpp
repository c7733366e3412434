// Before a local user takes part in a network game: the slot signed in as
// the game kind needs, then the user's network player made, directly or
// through the host's admission; a slot without a profile gets the system
// sign-in panel instead.
#include "consolelib/user_services.h"
#include "game_setup/game_setup.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_transport/system_link.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/net_messages.h"
#include "net_records/net_object_records.h"
#include "net_records/net_player.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/signin_join.h"
#include "matchmaking/upper_calls.h"
#include "players/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kOnlinePlay = 2;
constexpr uint32_t kSigninPanes = 4;
constexpr uint32_t kSigninLocal = 1, kSigninOnline = 2;
// The user's join reason a refused online join clears (the host's "other" refusal).
constexpr uint32_t kOtherRefusalReason = 10;
// The match record's properties the check reads.
constexpr uint32_t kMatchJoinOpenProperty = 1044, kMatchClosedProperty = 988;

bool online_play(PPCContext& ctx, uint8_t* base) {
  return slots::NetMultiplayerFlagGet.Call(ctx, base) == kOnlinePlay;
}

uint32_t match_property(PPCContext& ctx, uint8_t* base, uint32_t offset) {
  const uint32_t record = Load32(base, kLobbyManagerInstance);
  return record != 0 ? CallVirtual(ctx, base, record + offset, kPropertyValueSlot) & 0xFF : 0;
}

bool slot_byte0(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return (slots::PlayerSlotByteAt.Call(ctx, base, slot, 0u) & 0xFF) != 0;
}

uint32_t check(PPCContext& ctx, uint8_t* base, uint32_t index, uint32_t direct) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0) return 0;
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(index));
  if (Load8(base, kMatchStartedByte) != 0 && match_property(ctx, base, kMatchJoinOpenProperty) == 0) return 0;
  if (slots::NetPendingTest.Call(ctx, base) != 0) return 0;
  const bool online = online_play(ctx, base);
  if (online && match_property(ctx, base, kMatchClosedProperty) == 1) return 0;
  if (slot != 0 && (slots::PlayerSlotKeepsProfile.Call(ctx, base, slot) & 0xFF) != 0) {
    const bool slot_online = (slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF) != 0;
    if (online && (!slot_byte0(ctx, base, slot) || !slot_online)) return 0;
    GuestFrame frame(ctx, kNetPlayerNameBytes);
    const uint32_t name = frame.locals();
    Store8(base, name, 0);
    const uint32_t wide = slots::PlayerSlotField1276.Call(ctx, base, slot);
    slots::NarrowNameCopy.Call(ctx, base, wide, name, kNetPlayerNameBytes);
    Store8(base, name + kNetPlayerNameBytes - 1, 0);
    slots::PlayerSlotUserId.Call(ctx, base, slot);
    const uint64_t user_id = ctx.r3.u64;
    SetArguments(ctx, {index, 0, slot_online ? 1u : 0u, name, direct});
    ctx.r4.u64 = user_id;
    TB_CALL(NetLocalPlayerJoin);
    return ctx.r3.u32;
  }
  CallGuest(ctx, base, slots::__imp__XamShowSigninUI, {kSigninPanes, online ? kSigninOnline : kSigninLocal});
  return 0;
}

}  // namespace

// The direct flag is the low byte of its register, as the guest tests it.
TB_GUEST_SIGNED_FUNCTION(SigninAndJoinCheck, uint32_t user, uint32_t direct) {
  return check(ctx, base, user, static_cast<uint8_t>(direct));
}

TB_GUEST_FUNCTION(NetLocalPlayerJoin) {
  const uint32_t index = ctx.r3.u32;
  const uint64_t user_id = ctx.r4.u64;
  const uint32_t online = ctx.r5.u8, name = ctx.r6.u32, direct = ctx.r7.u8;
  const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(index));
  if (online_play(ctx, base) && (slot == 0 || !slot_byte0(ctx, base, slot))) {
    slots::UserEventFlagClear.Call(ctx, base, index, kOtherRefusalReason);
    ctx.r3.u64 = 0;
    return;
  }
  const bool numbering = slots::NetSessionActiveGet.Call(ctx, base) == 0 || direct != 0;
  uint32_t player = 0;
  if (numbering) {
    player = slots::NetPlayerNumberAssign.Call(ctx, base, static_cast<int32_t>(index), user_id,
                                               static_cast<uint8_t>(online),
                                               name);
  } else {
    player = static_cast<uint32_t>(MatchmakingCallsUp().peer_join_accept.Call(ctx, base, index, user_id, online, name));
  }
  // Made on a console that joined someone else's game (not the host start's
  // direct numbering): the host has yet to admit it, so the upkeep asks for
  // it (a pooled object keeps the state of its last use, which would hide it
  // from the host).
  if (numbering && direct == 0 && player != 0 && NetState(base).mode != 0 &&
      slots::NetSessionActiveGet.Call(ctx, base) == 0)
    View<NetRecord>(base, player).self_kind = kAnnounceWaiting;
  // A user index past the four joined bytes sets none.
  if (player != 0 && index < kNetUsers) Store8(base, kNetUserJoined + index, 1);
  ctx.r3.u64 = player;
}

// The players' code reaches this through its interface.
const tb::UpperRoutineFill fill_signin_and_join_check{tb::PlayersCallsUp().signin_and_join_check,
                                                       tb::slots::SigninAndJoinCheck};
