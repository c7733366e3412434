// The 36 pooled network players: the table, the class's operations, local
// numbering and remote creation, network ids, the queries by id, user,
// player index and object index, the counters and per-user bytes beside the
// pool, the stage-start passes and the per-frame local publish.
#include <cstring>

#include "game_setup/game_setup.h"
#include "game_state.h"
#include "game_items/hands.h"
#include "stage_words/stage_words.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/net_player_properties.h"
#include "matchmaking/net_player_records.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_records/peer_slots.h"
#include "rex/logging.h"
#include "players/upper_calls.h"
#include "player_control/upper_calls.h"
#include "matchmaking/upper_calls.h"
#include "net_replication/upper_calls.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

constexpr uint32_t kUserJoinCodes = 20;

uint32_t no_id(uint8_t* base) { return Load32(base, kInvalidIdWord); }
uint32_t block_of(uint32_t o) { return o + kPropertyBlock; }
// Takes the address of the first object, not of the allocation, which begins with an 8-byte
// header.
uint32_t player_at(uint32_t table, uint32_t i) { return table + i * kNetPlayerSize; }

// Slots are numbered from 0 and each is a 4-byte word in the class table, so slot 5 is reached at
// offset 20.
uint32_t call_slot(PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t slot, std::initializer_list<uint32_t> rest = {}) {
  return CallVirtual(ctx, base, o, 4 * slot, rest);
}

// Every network player, in list order: f(object) -> false stops.
template <typename F>
uint32_t find_player(PPCContext& ctx, uint8_t* base, uint32_t mode, F&& match) {
  // The walk itself runs on to the end, but once an object is found the match is no longer called.
  // The first match in list order wins, and 0 means none.
  uint32_t found = 0;
  ForEachNetObject(ctx, base, mode, kNetObjectTypePlayer, [&](uint32_t o) {
    if (found == 0 && match(o)) found = o;
  });
  return found;
}

// The counters are single bytes and nothing here stops them at 0, so each increase needs exactly
// one matching decrease.
void bump(uint8_t* base, uint32_t counter, int delta) {
  Store8(base, counter, static_cast<uint8_t>(Load8(base, counter) + delta));
}

// The part both creations share: a spare object of kind 2 taken, listed,
// given its tally index, owned by `owner` and bound to the definitions.
// 0 when all 36 are in use.
uint32_t take_player(PPCContext& ctx, uint8_t* base, uint32_t owner, int32_t number) {
  const uint32_t o = slots::NetObjectSpareTake.Call(ctx, base, static_cast<int32_t>(kNetObjectTypePlayer));
  if (o == 0) {
    rex::GetLogger("net")->warn("TBNET all {} network players are in use; a player is refused", kNetPlayerCount);
    return 0;
  }
  // The number is stored and counted together. NetPlayerDeactivate lowers the numbered count only
  // for a number of 0 or more, so a remote player, taken with -1, is left out of it both times.
  View<NetPlayer>(base, o).player_number = number;
  bump(base, kNetPlayersInUse, 1);
  if (number >= 0) bump(base, kNetPlayersNumbered, 1);
  slots::NetObjectListAdd.Call(ctx, base, o);
  slots::LocalIndexAssign.Call(ctx, base, o);
  call_slot(ctx, base, o, kNetPlayerSlotSetUp);
  slots::ChildListAppend.Call(ctx, base, owner, o);
  slots::PropertyListInit.Call(ctx, base, block_of(o), kNetPlayerDefinitions, o + kHandle);
  // The attach operation is told whether the owning peer is the local one.
  call_slot(ctx, base, o, kNetPlayerSlotAttach, {Peer(base, owner).local});
  return o;
}

// Runs after take_player. A name address of 0 leaves the name as it was.
void set_identity(PPCContext& ctx, uint8_t* base, uint32_t o, uint64_t user_id, uint32_t flag, uint32_t name) {
  auto& player = View<NetPlayer>(base, o);
  player.user_id = user_id;
  player.creation_flag = static_cast<uint8_t>(flag);
  if (name != 0) CallGuest(ctx, base, slots::NetNameCopy, {o, name});
}

bool local_player(PPCContext& ctx, uint8_t* base, uint32_t o) {
  return (slots::NetObjectIsLocal.Call(ctx, base, o) & 0xFF) != 0;
}

}  // namespace

namespace tb {

// Reads each routine address from the class tables and ties the matching function here to it, so
// that calls through an object's class word arrive in this code. It has to run before the first
// such call, and NetPlayerTableCreate therefore begins with it.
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
  // The block's slots are already byte offsets, unlike the operation slots above, which are
  // multiplied by 4.
  for (const auto& [slot, fn] : kBlock) BindIndirectEntry(base, Load32(base, kNetPlayerBlockClass + slot), fn);
}

}  // namespace tb

// Builds the pool in a fixed order: operations bound, shared definitions made, index width raised,
// then the objects constructed and handed to the spare list. Without the last step take_player
// would find nothing to take.
TB_GUEST_SIGNED_FUNCTION(NetPlayerTableCreate) {
  BindNetPlayerOperations(base);
  // The definitions every block is bound to, built once before the first is.
  slots::NetPlayerPropertyDefinitionsInit.Call(ctx, base, kNetPlayerDefinitions,
                                               Load32(base, kNetPlayerDefinitionsHeader));
  // The object domain sized its index width at start-up, before these
  // existed: with no width every property would name definition 0.
  if (const uint32_t count = View<PropertyBlock>(base, kNetPlayerDefinitions).count; count > 1) {
    auto& handler = View<LobbyHandler>(base, kObjectDomainHandler);
    // The width has to hold the largest index, not the count: 40 definitions have 39 as their last
    // index, which needs 6 bits. It is only ever raised, because the domain may already need more
    // for its other objects.
    const int32_t bits = static_cast<int32_t>(bitstream::BitsNeededUnsigned(count - 1));
    if (bits > handler.index_bits) handler.index_bits = bits;
  }
  const uint32_t table = slots::GameAlloc.Call(ctx, base, kNetPlayerTableBytes);
  if (table == 0) {
    // With the table word at 0 and no object pushed as spare, no player can come from this pool.
    Store32(base, kNetPlayerTableWord, 0);
    rex::GetLogger("net")->error("TBNET the network-player table could not be allocated");
    return;
  }
  // The allocation begins with the object count, and the objects start 8 bytes in. NetPlayerDelete
  // steps back those 8 bytes to find the count again.
  Store32(base, table, kNetPlayerCount);
  const uint32_t first = table + 8;
  for (uint32_t i = 0; i < kNetPlayerCount; ++i) {
    const uint32_t o = player_at(first, i);
    slots::NetRecordConstruct.Call(ctx, base, o);
    auto& player = View<NetPlayer>(base, o);
    player.user_id = 0;
    player.creation_flag = 0;
    // The class word has to be in place before the spare operation is called below, since that
    // call is looked up through it.
    player.record.class_word = kNetPlayerClass;
    slots::NetPlayerPropertyBlockInit.Call(ctx, base, block_of(o));
    // The property block keeps the address of its player, and the record points to the block, so
    // each can be reached from the other.
    Store32(base, block_of(o) + kBlockOwner, o);
    player.name[0] = 0;
    player.record.self_kind = 2;
    player.record.property_list = block_of(o);
    player.constructed_zero = 0;
    player.network_id = -1;
    player.player_number = -1;
  }
  Store32(base, kNetPlayerTableWord, first);
  // A second pass, begun once all the objects are constructed and the table word is set. It goes
  // from the last object to the first.
  for (uint32_t i = kNetPlayerCount; i-- > 0;) call_slot(ctx, base, player_at(first, i), kNetPlayerSlotSpare);
}

// Bit 1 of the flags (value 2) means that o is the first of an array, and bit 0 that the memory is
// to be freed. For an array the block to free and to return starts at the header 8 bytes before o,
// not at o.
TB_GUEST_SIGNED_FUNCTION(NetPlayerDelete, uint32_t o, uint32_t flags) {
  auto destroy = [&](uint32_t p) {
    // The class word is set back to this class before the parts are taken down, the property block
    // first and the base record last, the reverse of how they were constructed.
    Store32(base, p, kNetPlayerClass);
    slots::NetPlayerPropertyBlockDestroy.Call(ctx, base, block_of(p));
    slots::NetRecordDestroy.Call(ctx, base, p);
  };
  if ((flags & 2) == 0) {
    destroy(o);
    if (flags & 1) slots::GameFree.Call(ctx, base, o);
    return o;
  }
  const uint32_t header = o - 8;
  for (uint32_t i = Load32(base, header); i-- > 0;) destroy(player_at(o, i));
  if (flags & 1) slots::GameFree.Call(ctx, base, header);
  return header;
}

// Prepares an object as it leaves the spare list, so that nothing of its last player remains. It
// therefore has to run before the number and identity are filled in.
TB_GUEST_SIGNED_FUNCTION(NetPlayerRecordReset, uint32_t o) {
  slots::NetRecordSetup.Call(ctx, base, o);
  auto& player = View<NetPlayer>(base, o);
  player.record.respawn[0] = ImageFloat(base, kConstB80);
  player.record.respawn[1] = ImageFloat(base, kConstB80);
  player.timer_a = ImageFloat(base, kConst6484);
  player.timer_b = ImageFloat(base, kConstA80);
  player.timer_c = ImageFloat(base, kConstA80);
  // Number and network id go back to -1 and not 0, because 0 is a valid value for both.
  // NetObjectAssignId gives out an id only while this one is negative.
  player.player_number = -1;
  player.network_id = -1;
  player.name[0] = 0;
  player.user_id = 0;
  for (uint8_t* flag : {&player.creation_flag, &player.companion_flag, &player.byte800, &player.joined_active, &player.byte848,
                        &player.byte849, &player.user_gone, &player.spawn_pending, &player.byte866})
    *flag = 0;
  for (be<uint32_t>* word : {&player.word804, &player.word808, &player.word812, &player.word828, &player.word836,
                             &player.word840, &player.record.w4, &player.respawn_word})
    *word = 0;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerSparePush, uint32_t arg1) { slots::NetObjectSparePush.Call(ctx, base, arg1); }
TB_GUEST_SIGNED_FUNCTION(NetPlayerGetType) { return kNetObjectTypePlayer; }

// After the shared creation step the record may have an attached object, and its word at offset 48
// then starts from 0.
TB_GUEST_SIGNED_FUNCTION(NetPlayerAttach, uint32_t o, uint8_t arg2) {
  slots::NetObjectCreateA.Call(ctx, base, o, arg2);
  if (const uint32_t attached = View<NetRecord>(base, o).owned) Store32(base, attached + 48, 0);
}

// Puts the player into the id map under the given index and takes that index off the free list, so
// that TrackedIdFirstGet does not offer it to another object. The handle is filled in last with
// the index, the type and state 1.
TB_GUEST_SIGNED_FUNCTION(NetPlayerRegister, uint32_t o, uint32_t index) {
  slots::NetRecordFieldSet.Call(ctx, base, o, index);
  slots::IdMapInsertObject.Call(ctx, base, kObjectIdMap, o + kMapNode);
  slots::IdListRemove.Call(ctx, base, kFreeObjectIndices, index);
  auto& handle = View<NetRecord>(base, o).handle;
  handle[1] = index;
  handle[2] = call_slot(ctx, base, o, kNetPlayerSlotType);
  handle[3] = 1;
}

// The counterpart of NetPlayerRegister: the player leaves the id map, its handle goes to state 4
// and its properties are released.
TB_GUEST_SIGNED_FUNCTION(NetPlayerRelease, uint32_t o) {
  slots::IdMapEraseObject.Call(ctx, base, kObjectIdMap, o + kMapNode);
  slots::NetRecordFieldSetB.Call(ctx, base, o);
  View<NetRecord>(base, o).handle[3] = 4;
  slots::PropertyListReleaseAll.Call(ctx, base, block_of(o));
}

// Undoes take_player and must run once for each player taken, since the in-use count drops on
// every call.
TB_GUEST_SIGNED_FUNCTION(NetPlayerDeactivate, uint32_t o) {
  // The owner's child list is dealt with before the detach, while the record still names its
  // owner. A player without an owner skips this.
  if (const uint32_t owner = View<NetRecord>(base, o).owner) slots::ChildListRemove.Call(ctx, base, owner, o);
  // Off the list, its local index back in the table, out of the id map
  // (the release slot), its motion records freed.
  slots::NetRecordDetach.Call(ctx, base, o);
  slots::PropertyListReleaseAll.Call(ctx, base, block_of(o));
  slots::PropertyListClear.Call(ctx, base, block_of(o));
  // Setting the number to -1 along with the decrease keeps one player from being taken off the
  // numbered count twice, and makes the number free for NetPlayerNumberAssign.
  if (auto& number = View<NetPlayer>(base, o).player_number; number >= 0) {
    number = -1;
    bump(base, kNetPlayersNumbered, -1);
  }
  bump(base, kNetPlayersInUse, -1);
}

// The flag is stored in every case. The session is joined only when the flag is being set and
// there is no system link.
TB_GUEST_SIGNED_FUNCTION(NetPlayerSessionFlagSet, uint32_t o, uint8_t flag) {
  slots::NetPlayerFlagByteSet.Call(ctx, base, o, flag);
  if (flag == 0 || slots::NetSystemLinkGet.Call(ctx, base) != 0) return;
  const uint32_t info = slots::NetSessionInfoAddr.Call(ctx, base);
  const uint32_t local = slots::NetObjectIsLocal.Call(ctx, base, o) & 0xFF;
  const auto& player = View<NetPlayer>(base, o);
  MatchmakingCallsUp().session_join_if_active.Call(ctx, base, info, static_cast<uint64_t>(player.user_id), local,
                                                   static_cast<uint32_t>(player.user_word));
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerNameAddr, uint32_t arg1) { return arg1 + kName; }

TB_GUEST_SIGNED_FUNCTION(NetPlayerMotionReset, uint32_t arg1) { slots::NetRecordReset.Call(ctx, base, arg1); }

// Copies what a local player holds and its stance into replicated properties. It does nothing
// outside a network game, in the front end, or for a player that is not on this console.
TB_GUEST_SIGNED_FUNCTION(NetPlayerLocalPublish, uint32_t o) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || !local_player(ctx, base, o) ||
      slots::IsFrontEndStage.Call(ctx, base) != 0)
    return;
  const uint32_t index = slots::NetPlayerSettingGet.Call(ctx, base, o);
  // An index from a replicated property indexes the four records only when valid.
  const uint32_t p = index < 4 ? PlayerRecordWord(base, index) : 0;
  // PlayerHandWord works on the currently selected player, so this player is selected for the
  // reads and the former selection is put back at the end. Leaving early in between would leave
  // the wrong player selected for the rest of the frame.
  const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
  if (index < 4) slots::SelectCurrentPlayer.Call(ctx, base, index);
  if (p != 0) {
    const uint32_t a = slots::PlayerHandWord.Call(ctx, base, 1u) & 0xFF;
    const uint32_t b = slots::PlayerHandWord.Call(ctx, base, 0u) & 0xFF;
    slots::PropertySetUInt8.Call(ctx, base, NetPlayerProperty(o, kPropHand1Item), a);
    slots::PropertySetUInt8.Call(ctx, base, NetPlayerProperty(o, kPropHand0Item), b);
    const PlayerRecord& player = View<PlayerRecord>(base, p);
    const items::HandBlock& hand = player.hands[0];
    // Only item 3 in hand 0 can give 0, and then only with neither state nor rounds left. Item 3
    // with state 0 and 2 rounds gives 1, and any other item gives 1 without a look at the hand
    // block.
    const uint32_t x = b == 3 ? (hand.state != 0 || hand.rounds != 0 ? 1 : 0) : 1;
    slots::PropertySetBool.Call(ctx, base, NetPlayerProperty(o, kPropHand0State), x);
    slots::PropertySetBool.Call(ctx, base, NetPlayerProperty(o, kPropLocalPublish), player.stance != 2 ? 1u : 0u);
  }
  slots::SelectCurrentPlayer.Call(ctx, base, remembered);
}

// Sets the session flag once every peer that counts has the player's announcement. Until then it
// changes nothing, so it can be called repeatedly.
TB_GUEST_SIGNED_FUNCTION(NetPlayerReadinessCheck, uint32_t o) {
  const NetRecord& record = View<NetRecord>(base, o);
  const uint32_t owner = record.owner;
  // Nothing to do for a player that has already joined, one without an owner, or one whose owner
  // has flag_a clear.
  if (record.joined != 0 || owner == 0 || Peer(base, owner).flag_a == 0) return;
  // Starts as true, so a player is ready at once when no peer has to be waited for.
  bool all = true;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    // Peers with flag_a clear are not waited for. After the first peer that lacks the
    // announcement, the rest are passed over.
    if (!all || Peer(base, peer).flag_a == 0) return;
    const uint32_t exempt = peer + kPeerExemptProperty;
    if (CallVirtual(ctx, base, exempt, kPropertyValueSlot) & 0xFF) return;
    const uint32_t announce = NetPlayerProperty(o, kPropAnnounce);
    if ((CallVirtual(ctx, base, announce, kPropertyValueForPeerSlot, {peer}) & 0xFF) == 0) all = false;
  });
  // Goes through the operation table, which leads to NetPlayerSessionFlagSet and from there to the
  // session join.
  if (all) call_slot(ctx, base, o, kNetPlayerSlotSession, {1});
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerStateUpdateB, uint32_t o) {
  CallGuest(ctx, base, slots::NetPlayerStateUpdate, {o});
  // Cleared after the update, so the mark still has its value when the update begins.
  View<NetPlayer>(base, o).spawn_pending = 0;
}

// Creates a player for a user of this console, owned by the session object and with the lowest
// free local number. The result is 0 when there is no session object or the pool is used up.
TB_GUEST_SIGNED_FUNCTION(NetPlayerNumberAssign, int32_t user, uint64_t user_id, uint8_t flag, uint32_t name) {
  const uint32_t local = slots::NetSessionObjectGet.Call(ctx, base);
  bool used[kLocalNumbers] = {};
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    const int32_t n = View<NetPlayer>(base, o).player_number;
    // The range test also protects the array, since an unnumbered player holds -1.
    if (n >= 0 && n < static_cast<int32_t>(kLocalNumbers)) used[n] = true;
  });
  // With 0 and 2 taken, the new player gets 1. If all the numbers are taken it stays -1, and the
  // player is still created but not counted as numbered.
  int32_t number = -1;
  for (int32_t n = 0; n < static_cast<int32_t>(kLocalNumbers) && number < 0; ++n)
    if (!used[n]) number = n;
  if (local == 0) return 0;
  const uint32_t o = take_player(ctx, base, local, number);
  if (o != 0) {
    set_identity(ctx, base, o, user_id, flag, name);
    View<NetPlayer>(base, o).user_word = static_cast<uint32_t>(user);
    // Clears event codes 0 to 19 of this user, so none of them carries over from before the player
    // was created.
    for (uint32_t code = 0; code < kUserJoinCodes; ++code)
      slots::UserEventFlagClear.Call(ctx, base, static_cast<uint32_t>(user), code);
  }
  return o;
}

// Creates a player owned by another peer. It gets no local number, and unlike a local creation it
// is registered at once, under the object index given by the caller. An owner of 0 or a used-up
// pool gives 0.
TB_GUEST_SIGNED_FUNCTION(PlayerListSetup, uint32_t owner, uint64_t user_id, uint8_t flag, uint32_t name,
                         uint32_t index) {
  const uint32_t o = owner != 0 ? take_player(ctx, base, owner, -1) : 0;
  if (o != 0) {
    set_identity(ctx, base, o, user_id, flag, name);
    call_slot(ctx, base, o, kNetPlayerSlotRegister, {index});
  }
  return o;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerQueryForMenu, int32_t n) {
  return find_player(ctx, base, 2, [&](uint32_t o) { return View<NetPlayer>(base, o).player_number == n; });
}

TB_GUEST_FUNCTION(NetNameCopy) {
  const uint32_t o = ctx.r3.u32, name = ctx.r4.u32;
  if (name == 0) return;
  // At most 15 characters, always terminated; control characters are left
  // out so no name from a peer reaches a screen with them.
  uint32_t n = 0;
  // The bound counts characters read, not kept, so left-out ones are not made up for from further
  // on. A name of "A", a control character and "B" is stored as "AB".
  for (uint32_t i = 0; i < kNameBytes - 1; ++i) {
    const uint8_t c = Load8(base, name + i);
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F) continue;
    Store8(base, o + kName + n++, c);
  }
  // Fills the rest with zeros, which ends the name and also removes what a longer earlier name
  // left behind.
  for (; n < kNameBytes; ++n) Store8(base, o + kName + n, 0);
}

// An id is given once: a player that already has one keeps it, and the serial does not advance.
TB_GUEST_SIGNED_FUNCTION(NetObjectAssignId, uint32_t o) {
  auto& player = View<NetPlayer>(base, o);
  if (player.network_id >= 0) return;
  const uint32_t owner = player.record.owner;
  const uint32_t peer_id = owner != 0 ? Peer(base, owner).id_entry.key.get() : 0;
  // The remainder keeps the serial below kNetIdSerials, so each peer id has its own range of ids.
  // Peer 2 with serial 5 gets 2 * kNetIdSerials + 5, and after the last serial the count starts
  // again at 0.
  const uint32_t serial = Load32(base, kNetIdSerial) % kNetIdSerials;
  player.network_id = static_cast<int32_t>(peer_id * kNetIdSerials + serial);
  Store32(base, kNetIdSerial, (serial + 1) % kNetIdSerials);
}

// Searches by object index, not by network id. The map can hold other kinds of object, so only one
// whose self_kind is 2, as set at construction, is returned.
TB_GUEST_SIGNED_FUNCTION(NetObjectMapFind, uint32_t id) {
  const uint32_t node = slots::IdMapFind.Call(ctx, base, kObjectIdMap, id);
  const uint32_t o = node != 0 ? Load32(base, node + 8) : 0;
  return o != 0 && View<NetRecord>(base, o).self_kind == 2 ? o : 0;
}

// Compares as unsigned, so a search for 0xFFFFFFFF matches a player that has no network id yet.
TB_GUEST_SIGNED_FUNCTION(NetObjectFindById, uint32_t id) {
  return find_player(ctx, base, 0, [&](uint32_t o) { return static_cast<uint32_t>(View<NetPlayer>(base, o).network_id) == id; });
}

TB_GUEST_SIGNED_FUNCTION(NetObjectFindByUserWord, uint32_t word) {
  return find_player(ctx, base, 0, [&](uint32_t o) { return View<NetPlayer>(base, o).user_word == word; });
}

// In the front end the player index is read live from its property and can still change. On a
// stage the stored copy is used, so a late change from the network does not move a player to
// another record in the middle of play.
TB_GUEST_SIGNED_FUNCTION(NetPlayerSettingGet, uint32_t o) {
  if (slots::IsFrontEndStage.Call(ctx, base) != 0)
    return CallVirtual(ctx, base, NetPlayerProperty(o, kPropPlayerIndex), kPropertyValueSlot) & 0xFF;
  return View<NetPlayer>(base, o).player_index;
}

// Takes the copy that NetPlayerSettingGet returns on a stage. It has to run after the index is
// settled and before the stage relies on it.
TB_GUEST_SIGNED_FUNCTION(NetPlayerSettingLatch, uint32_t o) {
  const uint32_t v = CallVirtual(ctx, base, NetPlayerProperty(o, kPropPlayerIndex), kPropertyValueSlot) & 0xFF;
  View<NetPlayer>(base, o).player_index = v;
}

// Matches through NetPlayerSettingGet, so it follows the live index in the front end and the
// stored one on a stage.
TB_GUEST_SIGNED_FUNCTION(NetPlayerTeamQuery, uint32_t index) {
  return find_player(ctx, base, 0, [&](uint32_t o) { return slots::NetPlayerSettingGet.Call(ctx, base, o) == index; });
}

// Gives 1 only if the index property of every player passes the test over all peers. Without any
// players the answer is 1 as well.
TB_GUEST_SIGNED_FUNCTION(PlayerIndexesReplicatedTest) {
  bool all = true;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    if (all && slots::AllPeersPropertyTest.Call(ctx, base, NetPlayerProperty(o, kPropPlayerIndex)) == 0) all = false;
  });
  return all ? 1u : 0u;
}

// The flag is the count of players with a local number, so it is nonzero as long as there is at
// least one.
TB_GUEST_SIGNED_FUNCTION(NetFlagGet) { return Load8(base, kNetPlayersNumbered); }
TB_GUEST_SIGNED_FUNCTION(NetPlayersCountGet) { return Load8(base, kNetPlayersInUse); }

// A user number out of range reads as 0, and NetUserFlagSet ignores a write to one, so neither
// touches memory beyond the per-user bytes.
TB_GUEST_SIGNED_FUNCTION(NetUserFlagGet, uint32_t user) {
  return user < kNetUsers ? Load8(base, kNetUserJoined + user) : 0;
}

TB_GUEST_SIGNED_FUNCTION(NetUserFlagSet, uint32_t user, uint8_t arg2) {
  if (user < kNetUsers) Store8(base, kNetUserJoined + user, arg2);
}

// Looks at the first free index without taking it. The index leaves the list only in
// NetPlayerRegister, so two calls without a registration in between give the same one. An empty
// list gives the invalid id.
TB_GUEST_SIGNED_FUNCTION(TrackedIdFirstGet) {
  const uint32_t first = View<IdList>(base, kFreeObjectIndices).first;
  return first != 0 ? Load32(base, first) : no_id(base);
}

// An index already on the list is not added again, since a double entry could be handed to two
// objects.
TB_GUEST_SIGNED_FUNCTION(TrackedIdAdd, uint32_t index) {
  if (slots::IdListLacks.Call(ctx, base, kFreeObjectIndices, index) != 0)
    slots::IdListAddUnique.Call(ctx, base, kFreeObjectIndices, index);
}

// Tells whether any live peer's four card entries on player o name the other object. Both sides
// are compared as single bytes, because the property value is cut to its low byte.
TB_GUEST_SIGNED_FUNCTION(PeerInfoForCard, uint32_t o, uint32_t other) {
  const uint8_t want = static_cast<uint8_t>(View<NetRecord>(base, other).object_id);
  bool found = false;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    for (uint32_t k = 0; k < 4 && !found; ++k) {
      const uint32_t card = NetPlayerProperty(o, kPropPeerCards + k);
      if ((CallVirtual(ctx, base, card, kPropertyValueForPeerSlot, {peer}) & 0xFF) == want) found = true;
    }
  });
  return found ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayersStageStartA) {
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    for (uint32_t i = 0; i < 3; ++i) Store32(base, o + kStageWords + 4 * i, Load32(base, kConst62E20 + 4 * i));
    auto& player = View<NetPlayer>(base, o);
    player.record.v1 = ImageFloat(base, kConstA80);
    player.record.f0 = 1;
    // The attached object is told 4 at the start of a stage and 1 in NetPlayersStageStartB. A
    // player without one is passed over.
    if (const uint32_t attached = player.record.owned) CallVirtual(ctx, base, attached, 16, {4});
    for (be<float>* at : {&player.record.v2, &player.record.v3, &player.timer_b, &player.timer_c}) *at = ImageFloat(base, kConstA80);
    // timer_a starts from a different constant than timer_b and timer_c, the same split as in
    // NetPlayerRecordReset.
    player.timer_a = ImageFloat(base, kConst6484);
    player.spawn_pending = 0;
    player.stage_byte = 0;
    player.respawn_word = 0;
  });
}

// Sets each player's per-peer value back to 0 for every live peer. The value is kept separately
// for each peer, so one write would not cover them all.
TB_GUEST_SIGNED_FUNCTION(NetPlayersStageStartB) {
  ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
    ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
      slots::PropertySetByteForPeer.Call(ctx, base, NetPlayerProperty(o, kPropPeerValue), 0u, peer);
    });
    if (const uint32_t attached = View<NetRecord>(base, o).owned) CallVirtual(ctx, base, attached, 16, {1});
  });
}

// The players' code reaches these through its interface.
const tb::UpperRoutineFill fill_net_name_copy{tb::PlayersCallsUp().net_name_copy, tb::slots::NetNameCopy};
// These objects put the routine into the interface while they are constructed at program start.
// The players' code can then call it without including anything from matchmaking.
const tb::UpperRoutineFill fill_net_object_find_by_user_word{tb::PlayersCallsUp().net_object_find_by_user_word,
                                                              tb::slots::NetObjectFindByUserWord};
const tb::UpperRoutineFill fill_net_object_map_find{tb::PlayersCallsUp().net_object_map_find, tb::slots::NetObjectMapFind};
// The same routine goes into three interfaces, one for each layer that needs it, and each has its
// own entry to fill.
const tb::UpperRoutineFill fill_players_net_player_setting_get{tb::PlayersCallsUp().net_player_setting_get,
                                                               tb::slots::NetPlayerSettingGet};

// The player's control reaches this through its interface.
const tb::UpperRoutineFill fill_net_player_setting_get{tb::PlayerControlCallsUp().net_player_setting_get,
                                                       tb::slots::NetPlayerSettingGet};

// The replication layer below reaches these through its interface.
const tb::UpperRoutineFill fill_replication_net_player_setting_get{tb::ReplicationCallsUp().net_player_setting_get,
                                                                   tb::slots::NetPlayerSettingGet};
// Lets the replication layer hand a freed object index back to the list that TrackedIdFirstGet
// reads.
const tb::UpperRoutineFill fill_tracked_id_add{tb::ReplicationCallsUp().tracked_id_add, tb::slots::TrackedIdAdd};
