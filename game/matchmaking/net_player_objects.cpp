// The 36 pooled network players: the table, the class's operations, local
// numbering and remote creation, network ids, the queries by id, user,
// player index and object index, the counters and per-user bytes beside the
// pool, the stage-start passes and the per-frame local publish.
#include <cstring>

#include "game_setup.h"
#include "game_state.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_records/lobby_manager.h"
#include "net_records/net_players.h"
#include "net_records/peer_records.h"
#include "net_replication/id_maps.h"
#include "net_records/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "rex/logging.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

constexpr uint32_t kUserJoinCodes = 20;

uint32_t no_id(uint8_t* base) { return Load32(base, kInvalidIdWord); }
uint32_t block_of(uint32_t o) { return o + kPropertyBlock; }
uint32_t player_at(uint32_t table, uint32_t i) { return table + i * kNetPlayerSize; }

uint32_t call_slot(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t slot, std::initializer_list<uint32_t> rest = {}) {
  return CallVirtual(ctx, base, o, 4 * slot, rest);
}

// Every network player, in list order: f(object) -> false stops.
template <typename F>
uint32_t find_player(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& match) {
  uint32_t found = 0;
  ForEachNetObject(ctx, base, mode, kNetObjectTypePlayer, [&](uint32_t o) {
    if (found == 0 && match(o)) found = o;
  });
  return found;
}

void bump(uint8_t* base, uint32_t counter, int delta) {
  Store8(base, counter, static_cast<uint8_t>(Load8(base, counter) + delta));
}

// The part both creations share: a spare object of kind 2 taken, listed,
// given its tally index, owned by `owner` and bound to the definitions.
// 0 when all 36 are in use.
uint32_t take_player(PPCContext& ctx, uint8_t* base, uint32_t owner, int32_t number) {
  const uint32_t o = CallGuest(ctx, base, slots::NetObjectSpareTake, {kNetObjectTypePlayer});
  if (o == 0) {
    rex::GetLogger("net")->warn("TBNET all {} network players are in use; a player is refused", kNetPlayerCount);
    return 0;
  }
  Store32(base, o + kPlayerNumber, static_cast<uint32_t>(number));
  bump(base, kNetPlayersInUse, 1);
  if (number >= 0) bump(base, kNetPlayersNumbered, 1);
  CallGuest(ctx, base, slots::NetObjectListAdd, {o});
  CallGuest(ctx, base, slots::LocalIndexAssign, {o});
  call_slot(ctx, base, o, kNetPlayerSlotSetUp);
  CallGuest(ctx, base, slots::ChildListAppend, {owner, o});
  CallGuest(ctx, base, slots::PropertyListInit, {block_of(o), kNetPlayerDefinitions, o + kHandle});
  call_slot(ctx, base, o, kNetPlayerSlotAttach, {Peer(base, owner).local});
  return o;
}

void set_identity(PPCContext& ctx, uint8_t* base, uint32_t o, uint64_t user_id, uint32_t flag, uint32_t name) {
  Store64(base, o + kUserId, user_id);
  Store8(base, o + kCreationFlag, static_cast<uint8_t>(flag));
  if (name != 0) CallGuest(ctx, base, slots::NetNameCopy, {o, name});
}

bool local_player(PPCContext& ctx, uint8_t* base, uint32_t o) {
  return (CallGuest(ctx, base, slots::NetObjectIsLocal, {o}) & 0xFF) != 0;
}

}  // namespace

namespace tb {

void BindNetPlayerOperations(uint8_t* base) {
  const std::pair<uint32_t, PPCFunc*> kOperations[] = {
      {kNetPlayerSlotDelete, &ThroughSlot<slots::NetPlayerDelete>},
      {kNetPlayerSlotTaken, &ThroughSlot<slots::NetPlayerRecordReset>},
      {kNetPlayerSlotSetUp, &ThroughSlot<slots::NetRecordEmptyMethod>},
      {kNetPlayerSlotDeactivate, &ThroughSlot<slots::NetPlayerDeactivate>},
      {kNetPlayerSlotSpare, &ThroughSlot<slots::NetPlayerSparePush>},
      {kNetPlayerSlotType, &ThroughSlot<slots::NetPlayerGetType>},
      {kNetPlayerSlotAttach, &ThroughSlot<slots::NetPlayerAttach>},
      {kNetPlayerSlotRegister, &ThroughSlot<slots::NetPlayerRegister>},
      {kNetPlayerSlotRelease, &ThroughSlot<slots::NetPlayerRelease>},
      {kNetPlayerSlotSession, &ThroughSlot<slots::NetPlayerSessionFlagSet>},
      {kNetPlayerSlotPublish, &ThroughSlot<slots::NetPlayerLocalPublish>},
      {kNetPlayerSlotReady, &ThroughSlot<slots::NetPlayerReadinessCheck>},
      {kNetPlayerSlotSpawned, &ThroughSlot<slots::NetRecordEmptyMethod>},
  };
  for (const auto& [slot, fn] : kOperations) BindIndirectEntry(base, Load32(base, kNetPlayerClass + 4 * slot), fn);
  const std::pair<uint32_t, PPCFunc*> kBlock[] = {
      {kBlockCheckSlot, &ThroughSlot<slots::NetPlayerPropertyCheck>},
      {kBlockLinkSlot, &ThroughSlot<slots::NetPlayerPropertyLink>},
  };
  for (const auto& [slot, fn] : kBlock) BindIndirectEntry(base, Load32(base, kNetPlayerBlockClass + slot), fn);
}

}  // namespace tb

TB_GUEST_FUNCTION(NetPlayerTableCreate) {
  BindNetPlayerOperations(base);
  // The definitions every block is bound to, built once before the first is.
  CallGuest(ctx, base, slots::NetPlayerPropertyDefinitionsInit,
            {kNetPlayerDefinitions, Load32(base, kNetPlayerDefinitionsHeader)});
  // The object domain sized its index width at start-up, before these
  // existed: with no width every property would name definition 0.
  if (const uint32_t count = View<PropertyBlock>(base, kNetPlayerDefinitions).count; count > 1) {
    auto& handler = View<LobbyHandler>(base, kObjectDomainHandler);
    const int32_t bits = static_cast<int32_t>(bitstream::BitsNeededUnsigned(count - 1));
    if (bits > handler.index_bits) handler.index_bits = bits;
  }
  const uint32_t table = CallGuest(ctx, base, slots::GameAlloc, {kNetPlayerTableBytes});
  if (table == 0) {
    Store32(base, kNetPlayerTableWord, 0);
    rex::GetLogger("net")->error("TBNET the network-player table could not be allocated");
    return;
  }
  Store32(base, table, kNetPlayerCount);
  const uint32_t first = table + 8;
  for (uint32_t i = 0; i < kNetPlayerCount; ++i) {
    const uint32_t o = player_at(first, i);
    CallGuest(ctx, base, slots::NetRecordConstruct, {o});
    Store64(base, o + kUserId, 0);
    Store8(base, o + kCreationFlag, 0);
    Store32(base, o, kNetPlayerClass);
    CallGuest(ctx, base, slots::NetPlayerPropertyBlockInit, {block_of(o)});
    Store32(base, block_of(o) + kBlockOwner, o);
    Store8(base, o + kName, 0);
    Store32(base, o + kState, 2);
    Store32(base, o + kPropertyBlockPtr, block_of(o));
    Store32(base, o + kConstructedZero, 0);
    Store32(base, o + kNetworkId, static_cast<uint32_t>(-1));
    Store32(base, o + kPlayerNumber, static_cast<uint32_t>(-1));
  }
  Store32(base, kNetPlayerTableWord, first);
  for (uint32_t i = kNetPlayerCount; i-- > 0;) call_slot(ctx, base, player_at(first, i), kNetPlayerSlotSpare);
}

TB_GUEST_FUNCTION(NetPlayerDelete) {
  const uint32_t o = ctx.r3.u32, flags = ctx.r4.u32;
  auto destroy = [&](uint32_t p) {
    Store32(base, p, kNetPlayerClass);
    CallGuest(ctx, base, slots::NetPlayerPropertyBlockDestroy, {block_of(p)});
    CallGuest(ctx, base, slots::NetRecordDestroy, {p});
  };
  if ((flags & 2) == 0) {
    destroy(o);
    if (flags & 1) CallGuest(ctx, base, slots::GameFree, {o});
    ctx.r3.u64 = o;
    return;
  }
  const uint32_t header = o - 8;
  for (uint32_t i = Load32(base, header); i-- > 0;) destroy(player_at(o, i));
  if (flags & 1) CallGuest(ctx, base, slots::GameFree, {header});
  ctx.r3.u64 = header;
}

TB_GUEST_FUNCTION(NetPlayerRecordReset) {
  const uint32_t o = ctx.r3.u32;
  CallGuest(ctx, base, slots::NetRecordSetup, {o});
  StoreF32(base, o + kValueA, ImageFloat(base, kConstB80));
  StoreF32(base, o + kValueB, ImageFloat(base, kConstB80));
  StoreF32(base, o + kTimerA, ImageFloat(base, kConst6484));
  StoreF32(base, o + kTimerB, ImageFloat(base, kConstA80));
  StoreF32(base, o + kTimerC, ImageFloat(base, kConstA80));
  Store32(base, o + kPlayerNumber, static_cast<uint32_t>(-1));
  Store32(base, o + kNetworkId, static_cast<uint32_t>(-1));
  Store8(base, o + kName, 0);
  Store64(base, o + kUserId, 0);
  for (uint32_t at : {kCreationFlag, kCompanionFlag, 800u, 801u, 848u, 849u, kUserGone, kSpawnPending, 866u}) Store8(base, o + at, 0);
  for (uint32_t at : {804u, 808u, 812u, 828u, 836u, 840u, kResetWord, kRespawnWord}) Store32(base, o + at, 0);
}

TB_GUEST_FUNCTION(NetPlayerSparePush) { CallGuest(ctx, base, slots::NetObjectSparePush, {ctx.r3.u32}); }
TB_GUEST_FUNCTION(NetPlayerGetType) { ctx.r3.u64 = kNetObjectTypePlayer; }

TB_GUEST_FUNCTION(NetPlayerAttach) {
  const uint32_t o = ctx.r3.u32;
  CallGuest(ctx, base, slots::NetObjectCreateA, {o, ctx.r4.u8});
  if (const uint32_t attached = Load32(base, o + kReplica)) Store32(base, attached + 48, 0);
}

TB_GUEST_FUNCTION(NetPlayerRegister) {
  const uint32_t o = ctx.r3.u32, index = ctx.r4.u32;
  CallGuest(ctx, base, slots::NetRecordFieldSet, {o, index});
  CallGuest(ctx, base, slots::IdMapInsertObject, {kObjectIdMap, o + kMapNode});
  CallGuest(ctx, base, slots::IdListRemove, {kFreeObjectIndices, index});
  Store32(base, o + kHandleIndex, index);
  Store32(base, o + kHandleType, call_slot(ctx, base, o, kNetPlayerSlotType));
  Store32(base, o + kHandleState, 1);
}

TB_GUEST_FUNCTION(NetPlayerRelease) {
  const uint32_t o = ctx.r3.u32;
  CallGuest(ctx, base, slots::IdMapEraseObject, {kObjectIdMap, o + kMapNode});
  CallGuest(ctx, base, slots::NetRecordFieldSetB, {o});
  Store32(base, o + kHandleState, 4);
  CallGuest(ctx, base, slots::PropertyListReleaseAll, {block_of(o)});
}

TB_GUEST_FUNCTION(NetPlayerDeactivate) {
  const uint32_t o = ctx.r3.u32;
  if (const uint32_t owner = Load32(base, o + kOwner)) CallGuest(ctx, base, slots::ChildListRemove, {owner, o});
  // Off the list, its local index back in the table, out of the id map
  // (the release slot), its motion records freed.
  CallGuest(ctx, base, slots::NetRecordDetach, {o});
  CallGuest(ctx, base, slots::PropertyListReleaseAll, {block_of(o)});
  CallGuest(ctx, base, slots::PropertyListClear, {block_of(o)});
  if (static_cast<int32_t>(Load32(base, o + kPlayerNumber)) >= 0) {
    Store32(base, o + kPlayerNumber, static_cast<uint32_t>(-1));
    bump(base, kNetPlayersNumbered, -1);
  }
  bump(base, kNetPlayersInUse, -1);
  // Back on the spare list for the next player.
  call_slot(ctx, base, o, kNetPlayerSlotSpare);
}

TB_GUEST_FUNCTION(NetPlayerSessionFlagSet) {
  const uint32_t o = ctx.r3.u32;
  const uint8_t flag = ctx.r4.u8;
  CallGuest(ctx, base, slots::NetPlayerFlagByteSet, {o, flag});
  if (flag == 0 || CallGuest(ctx, base, slots::NetSystemLinkGet, {}) != 0) return;
  const uint32_t info = CallGuest(ctx, base, slots::NetSessionInfoAddr, {});
  const uint32_t local = CallGuest(ctx, base, slots::NetObjectIsLocal, {o}) & 0xFF;
  SetArguments(ctx, {info, 0, local, Load32(base, o + kUserWord)});
  ctx.r4.u64 = Load64(base, o + kUserId);
  TB_CALL(SessionJoinIfActive);
}

TB_GUEST_FUNCTION(NetPlayerNameAddr) { ctx.r3.u64 = ctx.r3.u32 + kName; }

TB_GUEST_FUNCTION(NetPlayerMotionReset) { CallGuest(ctx, base, slots::NetRecordReset, {ctx.r3.u32}); }

TB_GUEST_FUNCTION(NetPlayerLocalPublish) {
  const uint32_t o = ctx.r3.u32;
  if (CallGuest(ctx, base, slots::IsNetworkGame, {}) == 0 || !local_player(ctx, base, o) ||
      CallGuest(ctx, base, slots::IsFrontEndStage, {}) != 0)
    return;
  const uint32_t index = CallGuest(ctx, base, slots::NetPlayerSettingGet, {o});
  // An index from a replicated property indexes the four records only when valid.
  const uint32_t p = index < 4 ? Load32(base, kPlayerRecords + 4 * index) : 0;
  const uint32_t remembered = CallGuest(ctx, base, slots::GetCurrentPlayerIndex, {});
  if (index < 4) CallGuest(ctx, base, slots::SelectCurrentPlayer, {index});
  if (p != 0) {
    const uint32_t a = CallGuest(ctx, base, slots::PlayerHandWord, {1}) & 0xFF;
    const uint32_t b = CallGuest(ctx, base, slots::PlayerHandWord, {0}) & 0xFF;
    CallGuest(ctx, base, slots::PropertySetUInt8, {NetPlayerProperty(o, kPropHand1Item), a});
    CallGuest(ctx, base, slots::PropertySetUInt8, {NetPlayerProperty(o, kPropHand0Item), b});
    const uint32_t x = b == 3 ? (Load32(base, p + 2380) != 0 || Load32(base, p + 2388) != 0 ? 1 : 0) : 1;
    CallGuest(ctx, base, slots::PropertySetBool, {NetPlayerProperty(o, kPropHand0State), x});
    CallGuest(ctx, base, slots::PropertySetBool, {NetPlayerProperty(o, kPropLocalPublish), Load32(base, p + 416) != 2 ? 1u : 0u});
  }
  CallGuest(ctx, base, slots::SelectCurrentPlayer, {remembered});
}

TB_GUEST_FUNCTION(NetPlayerReadinessCheck) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t owner = Load32(base, o + kOwner);
  if (Load8(base, o + kInSession) != 0 || owner == 0 || Peer(base, owner).flag_a == 0) return;
  bool all = true;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    if (!all || Peer(base, peer).flag_a == 0) return;
    const uint32_t exempt = peer + kPeerExemptProperty;
    if (CallVirtual(ctx, base, exempt, kPropertyValueSlot) & 0xFF) return;
    const uint32_t announce = NetPlayerProperty(o, kPropAnnounce);
    if ((CallVirtual(ctx, base, announce, kPropertyValueForPeerSlot, {peer}) & 0xFF) == 0) all = false;
  });
  if (all) call_slot(ctx, base, o, kNetPlayerSlotSession, {1});
}

TB_GUEST_FUNCTION(NetPlayerStateUpdateB) {
  const uint32_t o = ctx.r3.u32;
  CallGuest(ctx, base, slots::NetPlayerStateUpdate, {o});
  Store8(base, o + kSpawnPending, 0);
}

TB_GUEST_FUNCTION(NetPlayerNumberAssign) {
  const int32_t user = ctx.r3.s32;
  const uint64_t user_id = ctx.r4.u64;
  const uint32_t flag = ctx.r5.u8, name = ctx.r6.u32;
  const uint32_t local = CallGuest(ctx, base, slots::NetSessionObjectGet, {});
  bool used[kLocalNumbers] = {};
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    const int32_t n = static_cast<int32_t>(Load32(base, o + kPlayerNumber));
    if (n >= 0 && n < static_cast<int32_t>(kLocalNumbers)) used[n] = true;
  });
  int32_t number = -1;
  for (int32_t n = 0; n < static_cast<int32_t>(kLocalNumbers) && number < 0; ++n)
    if (!used[n]) number = n;
  if (local == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t o = take_player(ctx, base, local, number);
  if (o != 0) {
    set_identity(ctx, base, o, user_id, flag, name);
    Store32(base, o + kUserWord, static_cast<uint32_t>(user));
    for (uint32_t code = 0; code < kUserJoinCodes; ++code)
      CallGuest(ctx, base, slots::UserEventFlagClear, {static_cast<uint32_t>(user), code});
  }
  ctx.r3.u64 = o;
}

TB_GUEST_FUNCTION(PlayerListSetup) {
  const uint32_t owner = ctx.r3.u32;
  const uint64_t user_id = ctx.r4.u64;
  const uint32_t flag = ctx.r5.u8, name = ctx.r6.u32, index = ctx.r7.u32;
  const uint32_t o = owner != 0 ? take_player(ctx, base, owner, -1) : 0;
  if (o != 0) {
    set_identity(ctx, base, o, user_id, flag, name);
    call_slot(ctx, base, o, kNetPlayerSlotRegister, {index});
  }
  ctx.r3.u64 = o;
}

TB_GUEST_FUNCTION(NetPlayerQueryForMenu) {
  const int32_t n = ctx.r3.s32;
  ctx.r3.u64 = find_player(ctx, base, 2, [&](uint32_t o) { return static_cast<int32_t>(Load32(base, o + kPlayerNumber)) == n; });
}

TB_GUEST_FUNCTION(NetNameCopy) {
  const uint32_t o = ctx.r3.u32, name = ctx.r4.u32;
  if (name == 0) return;
  // At most 15 characters, always terminated; control characters are left
  // out so no name from a peer reaches a screen with them.
  uint32_t n = 0;
  for (uint32_t i = 0; i < kNameBytes - 1; ++i) {
    const uint8_t c = Load8(base, name + i);
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F) continue;
    Store8(base, o + kName + n++, c);
  }
  for (; n < kNameBytes; ++n) Store8(base, o + kName + n, 0);
}

TB_GUEST_FUNCTION(NetObjectAssignId) {
  const uint32_t o = ctx.r3.u32;
  if (static_cast<int32_t>(Load32(base, o + kNetworkId)) >= 0) return;
  const uint32_t owner = Load32(base, o + kOwner);
  const uint32_t peer_id = owner != 0 ? Peer(base, owner).id_entry.key.get() : 0;
  const uint32_t serial = Load32(base, kNetIdSerial) % kNetIdSerials;
  Store32(base, o + kNetworkId, peer_id * kNetIdSerials + serial);
  Store32(base, kNetIdSerial, (serial + 1) % kNetIdSerials);
}

TB_GUEST_FUNCTION(NetObjectMapFind) {
  const uint32_t node = CallGuest(ctx, base, slots::IdMapFind, {kObjectIdMap, ctx.r3.u32});
  const uint32_t o = node != 0 ? Load32(base, node + 8) : 0;
  ctx.r3.u64 = o != 0 && Load32(base, o + kState) == 2 ? o : 0;
}

TB_GUEST_FUNCTION(NetObjectFindById) {
  const uint32_t id = ctx.r3.u32;
  ctx.r3.u64 = find_player(ctx, base, 0, [&](uint32_t o) { return Load32(base, o + kNetworkId) == id; });
}

TB_GUEST_FUNCTION(NetObjectFindByUserWord) {
  const uint32_t word = ctx.r3.u32;
  ctx.r3.u64 = find_player(ctx, base, 0, [&](uint32_t o) { return Load32(base, o + kUserWord) == word; });
}

TB_GUEST_FUNCTION(NetPlayerSettingGet) {
  const uint32_t o = ctx.r3.u32;
  if (CallGuest(ctx, base, slots::IsFrontEndStage, {}) != 0)
    ctx.r3.u64 = CallVirtual(ctx, base, NetPlayerProperty(o, kPropPlayerIndex), kPropertyValueSlot) & 0xFF;
  else
    ctx.r3.u64 = Load32(base, o + kPlayerIndex);
}

TB_GUEST_FUNCTION(NetPlayerSettingLatch) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t v = CallVirtual(ctx, base, NetPlayerProperty(o, kPropPlayerIndex), kPropertyValueSlot) & 0xFF;
  Store32(base, o + kPlayerIndex, v);
}

TB_GUEST_FUNCTION(NetPlayerTeamQuery) {
  const uint32_t index = ctx.r3.u32;
  ctx.r3.u64 = find_player(ctx, base, 0, [&](uint32_t o) { return CallGuest(ctx, base, slots::NetPlayerSettingGet, {o}) == index; });
}

TB_GUEST_FUNCTION(PlayerIndexesReplicatedTest) {
  bool all = true;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    if (all && CallGuest(ctx, base, slots::AllPeersPropertyTest, {NetPlayerProperty(o, kPropPlayerIndex)}) == 0) all = false;
  });
  ctx.r3.u64 = all ? 1 : 0;
}

TB_GUEST_FUNCTION(NetFlagGet) { ctx.r3.u64 = Load8(base, kNetPlayersNumbered); }
TB_GUEST_FUNCTION(NetPlayersCountGet) { ctx.r3.u64 = Load8(base, kNetPlayersInUse); }

TB_GUEST_FUNCTION(NetUserFlagGet) {
  const uint32_t user = ctx.r3.u32;
  ctx.r3.u64 = user < kNetUsers ? Load8(base, kNetUserJoined + user) : 0;
}

TB_GUEST_FUNCTION(NetUserFlagSet) {
  const uint32_t user = ctx.r3.u32;
  if (user < kNetUsers) Store8(base, kNetUserJoined + user, ctx.r4.u8);
}

TB_GUEST_FUNCTION(TrackedIdFirstGet) {
  const uint32_t first = View<IdList>(base, kFreeObjectIndices).first;
  ctx.r3.u64 = first != 0 ? Load32(base, first) : no_id(base);
}

TB_GUEST_FUNCTION(TrackedIdAdd) {
  const uint32_t index = ctx.r3.u32;
  if (CallGuest(ctx, base, slots::IdListLacks, {kFreeObjectIndices, index}) != 0)
    CallGuest(ctx, base, slots::IdListAddUnique, {kFreeObjectIndices, index});
}

TB_GUEST_FUNCTION(PeerInfoForCard) {
  const uint32_t o = ctx.r3.u32, other = ctx.r4.u32;
  const uint8_t want = static_cast<uint8_t>(Load32(base, other + kRecordId));
  bool found = false;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    for (uint32_t k = 0; k < 4 && !found; ++k) {
      const uint32_t card = NetPlayerProperty(o, kPropPeerCards + k);
      if ((CallVirtual(ctx, base, card, kPropertyValueForPeerSlot, {peer}) & 0xFF) == want) found = true;
    }
  });
  ctx.r3.u64 = found ? 1 : 0;
}

TB_GUEST_FUNCTION(NetPlayersStageStartA) {
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    for (uint32_t i = 0; i < 3; ++i) Store32(base, o + kStageWords + 4 * i, Load32(base, kConst62E20 + 4 * i));
    StoreF32(base, o + kStageFloat, ImageFloat(base, kConstA80));
    Store8(base, o + kResetDone, 1);
    if (const uint32_t attached = Load32(base, o + kReplica)) CallVirtual(ctx, base, attached, 16, {4});
    for (uint32_t at : {kResetFloat, kStageFloatB, kTimerB, kTimerC}) StoreF32(base, o + at, ImageFloat(base, kConstA80));
    StoreF32(base, o + kTimerA, ImageFloat(base, kConst6484));
    Store8(base, o + kSpawnPending, 0);
    Store8(base, o + kStageByte, 0);
    Store32(base, o + kRespawnWord, 0);
  });
}

TB_GUEST_FUNCTION(NetPlayersStageStartB) {
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
      CallGuest(ctx, base, slots::PropertySetByteForPeer, {NetPlayerProperty(o, kPropPeerValue), 0, peer});
    });
    if (const uint32_t attached = Load32(base, o + kReplica)) CallVirtual(ctx, base, attached, 16, {1});
  });
}
