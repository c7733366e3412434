// The network player's block of 31 replicated properties and the one list
// of their definitions that every block is bound to.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_records/peer_slots.h"
#include "matchmaking/net_player_properties.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/sync_states.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

// Describes, builds and links a network player's replicated properties from one table, kInfo. The
// definitions are built once with full ranges, then given their real defaults and limits and
// appended, which gives each its index. A player's block is set up separately: its records are
// initialised first, then linked to the shared definitions, which copies in the defaults and picks
// a sync state from the owning peer. So definitions must be ready, and the block's owner set,
// before linking. The remaining routines decide whether a property may pass, reset groups of them
// and test whether peers agree.
constexpr int32_t kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;
// Property 3's maximum: a count of the property layer times 9, less 1.
constexpr int32_t kWideCount = 4097;
// 4097 * 9 - 1 = 36872. With the minimum of -1 that makes 36874 values, too many for 15 bits
// (32768), hence the width of 16 in the table.
constexpr int32_t kWideMaximum = kWideCount * 9 - 1;

// Columns: block offset, definition offset, kind, scope, default, minimum, maximum, bits,
// variable. The row number is the property index, so rows must not be reordered. Definition
// offsets advance by the size of the kind: 28 for a bool, 36 for a byte, 44 for an Int32. Block
// offsets mostly step by 52, but property 3 is followed by a step of 68 and property 5 by one of
// 56. Bits must cover the whole range: -1 to 16 is 18 values, so 5 bits.
constexpr NetPlayerPropertyInfo kInfo[kNetPlayerPropertyCount] = {
    {120, 24, kValueInt8, 1, 0, 0, 7, 3, false},
    {16, 60, kValueBool, 2, 0, 0, 1, 1, false},
    {68, 88, kValueBool, 1, 0, 0, 1, 1, false},
    {172, 116, kValueInt32, 1, -1, -1, kWideMaximum, 16, false},
    {240, 160, kValueUInt8, 1, 0, 0, 255, 8, false},
    {292, 196, kValueBool, 1, 0, 0, 1, 1, false},
    {348, 224, kValueBool, 1, 0, 0, 1, 1, false},
    {400, 252, kValueBool, 3, 0, 0, 1, 1, false},
    {452, 280, kValueUInt8, 1, 0, 0, 3, 2, false},
    {504, 316, kValueInt8, 2, -1, -1, 16, 5, false},
    {556, 352, kValueUInt8, 1, 0, 0, 89, 7, false},
    {608, 388, kValueUInt8, 1, 0, 0, 89, 7, false},
    {660, 424, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {712, 468, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {764, 512, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {816, 556, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {868, 600, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {920, 644, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {972, 688, kValueUInt8, 1, 0, 0, 4, 3, false},
    {1024, 724, kValueInt32, 1, 0, kInt32Min, kInt32Max, 32, true},
    {1076, 768, kValueUInt8, 1, 0, 0, 63, 6, false},
    {1128, 804, kValueUInt8, 1, 64, 0, 64, 7, false},
    {1180, 840, kValueUInt8, 1, 5, 0, 5, 3, false},
    {1232, 876, kValueUInt8, 1, 0, 0, 255, 8, false},
    {1284, 912, kValueUInt8, 1, 0, 0, 255, 8, false},
    {1336, 948, kValueBool, 1, 0, 0, 1, 1, false},
    {1388, 976, kValueBool, 1, 1, 0, 1, 1, false},
    {1440, 1004, kValueInt8, 3, -1, -1, 127, 8, false},
    {1492, 1040, kValueInt8, 3, -1, -1, 127, 8, false},
    {1544, 1076, kValueInt8, 3, -1, -1, 127, 8, false},
    {1596, 1112, kValueInt8, 3, -1, -1, 127, 8, false},
};
// The last definition is an Int8 of 36 bytes, so the definitions end at 1112 + 36 = 1148. This
// catches a shift that reaches the last row; the offsets before it have to be kept in step by
// hand.
static_assert(kInfo[30].definition_offset + 36 == 1148);

// The counters that reset together and must agree at every peer.
constexpr uint32_t kCounters[] = {12, 13, 19, 14, 15, 16, 17};

// The default case serves kValueInt32, and would also take a kind added without a case of its own.
uint32_t definition_class(uint32_t kind) {
  switch (kind) {
    case kValueBool: return kBoolDefinitionClass;
    case kValueInt8: return kInt8DefinitionClass;
    case kValueUInt8: return kUInt8DefinitionClass;
    default: return kInt32DefinitionClass;
  }
}

uint32_t definition_at(uint32_t defs, uint32_t index) { return defs + kInfo[index].definition_offset; }
uint32_t property_at(uint32_t block, uint32_t index) { return block + kInfo[index].block_offset; }

// The record as the static initialiser builds it: the kind's full range.
void build_definition(uint8_t* base, uint32_t defs, uint32_t index) {
  const NetPlayerPropertyInfo& info = kInfo[index];
  const uint32_t d = definition_at(defs, index);
  auto& h = View<PropertyDefinition>(base, d);
  h.class_word = definition_class(info.kind);
  h.domain = 4;
  // -1 marks a definition not yet appended; link_one tests for it before using the index as a list
  // position.
  h.index = -1;
  h.sync_mode = info.scope;
  h.default_value.class_word = kPropertyValueClass;
  h.default_value.kind = info.kind;
  // Clears the whole default word, so a byte-sized default leaves no stray bits beside it.
  Store32(base, d + 24, 0);
  if (info.kind == kValueInt8 || info.kind == kValueUInt8) {
    auto& b = View<ByteDefinition>(base, d);
    // 0x80 is -128 as a signed byte, so an Int8 starts at -128 to 127 and a UInt8 at 0 to 255.
    // define then narrows both to the table's limits.
    b.minimum = info.kind == kValueInt8 ? 0x80 : 0;
    b.maximum = info.kind == kValueInt8 ? 0x7F : 0xFF;
    b.bits = 8;
  } else if (info.kind == kValueInt32) {
    auto& w = View<WordDefinition>(base, d);
    w.variable = 0;
    w.minimum = static_cast<uint32_t>(kInt32Min);
    w.maximum = static_cast<uint32_t>(kInt32Max);
    w.bits = 32;
  }
}

// The define operations: the Part's defaults, limits and widths, then the
// definition appended, which gives it its index.
void define(PPCContext& ctx, uint8_t* base, uint32_t defs, uint32_t first, uint32_t last) {
  // The last index is included. Going upward matters, since the append order sets the indices: 0
  // to 5 come from the base call and 6 to 30 from the second.
  for (uint32_t i = first; i <= last; ++i) {
    const NetPlayerPropertyInfo& info = kInfo[i];
    const uint32_t d = definition_at(defs, i);
    if (info.kind == kValueBool || info.kind == kValueInt8 || info.kind == kValueUInt8) {
      // A byte default sits in the top byte of the word: -1 becomes 0xFF000000 and 64 becomes
      // 0x40000000. The mask stops a negative default from spreading its sign bits.
      Store32(base, d + 24, static_cast<uint32_t>(info.fallback & 0xFF) << 24);
      if (info.kind != kValueBool) {
        auto& b = View<ByteDefinition>(base, d);
        b.minimum = static_cast<uint8_t>(info.minimum);
        b.maximum = static_cast<uint8_t>(info.maximum);
        b.bits = info.bits;
      }
    } else {
      auto& w = View<WordDefinition>(base, d);
      Store32(base, d + 24, static_cast<uint32_t>(info.fallback));
      w.variable = info.variable ? 1 : 0;
      w.minimum = static_cast<uint32_t>(info.minimum);
      w.maximum = static_cast<uint32_t>(info.maximum);
      w.bits = info.bits;
    }
    slots::PropertyBlockAppend.Call(ctx, base, defs, d);
  }
}

// Bools share the byte property class; only Int32 properties get the word class.
void init_record(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t index) {
  const uint32_t p = property_at(block, index);
  slots::PropertyRecordInit.Call(ctx, base, p, kInfo[index].kind);
  Store32(base, p, kInfo[index].kind == kValueInt32 ? kWordPropertyClass : kBytePropertyClass);
}

// Block order: the base's six records carry indices 1, 2, 0, 3, 4, 5.
constexpr uint32_t kBaseOrder[kNetPlayerBaseProperties] = {1, 2, 0, 3, 4, 5};

// Takes two steps: the block's owner is a player record, and that record's owner is the peer.
// Gives 0 when the block has no player yet or the player has no peer.
uint32_t owner_peer(uint8_t* base, uint32_t block) {
  const uint32_t player = View<NetPlayerPropertyBlock>(base, block).owner;
  return player != 0 ? View<NetRecord>(base, player).owner.get() : 0;
}

// Ties one record to its definition, gives it the default value, then sets up its sync state. The
// value is written before the state is initialised.
void link_one(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t defs, uint32_t index) {
  const uint32_t p = property_at(block, index), d = definition_at(defs, index);
  const int32_t at = View<PropertyDefinition>(base, d).index;
  if (at >= 0) slots::PropertyListSet.Call(ctx, base, block, p, static_cast<uint32_t>(at));
  slots::PropertyLinkInit.Call(ctx, base, p, block, d, static_cast<uint32_t>(View<PropertyList>(base, block).context));
  auto& v = View<Property>(base, p).value;
  v.kind = View<PropertyDefinition>(base, d).default_value.kind;
  // Copies the raw default word whatever the kind, which works because define already placed byte
  // defaults in the top byte.
  Store32(base, p + kPropertyValueAt + kValueBytesAt, Load32(base, d + 24));
  uint32_t peer = owner_peer(base, block);
  // The player index is the lobby owner's to give (see NetPlayerIndexBindToLobbyOwner).
  if (index == kPropPlayerIndex)
    if (const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base); owner != 0) peer = owner;
  // Without a peer the property counts as local. For scope 2 the flag is then inverted below, so
  // local 1 is passed as 0.
  const uint32_t local = peer != 0 ? Peer(base, peer).local : 1;
  switch (kInfo[index].scope) {
    case 1: slots::PropertyStateInit.Call(ctx, base, p, static_cast<uint8_t>(local), peer); break;
    // Each peer tells the owner: the owner collects, the others send to it.
    case 2: slots::PropertyStateInitOwned.Call(ctx, base, p, static_cast<uint8_t>(local ? 0u : 1u), peer); break;
    default: slots::PropertyStateInitTable.Call(ctx, base, p, static_cast<uint8_t>(local), peer); break;
  }
}

uint32_t block_of(PPCContext& ctx, uint32_t arg1) { return arg1; }

}  // namespace

namespace tb {
// An index past the table yields entry 0, so 31 reads the same as 0. The caller gets no sign of
// this and must check the range itself if it matters.
const NetPlayerPropertyInfo& NetPlayerPropertyAt(uint32_t index) { return kInfo[index < kNetPlayerPropertyCount ? index : 0]; }

// Applies the rule link_one uses for the player index to a property already linked. Takes the
// player, not its block. With no lobby owner the present state is left as it is.
void NetPlayerIndexBindToLobbyOwner(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
  if (owner == 0) return;
  slots::PropertyStateSwitch.Call(ctx, base, NetPlayerProperty(player, kPropPlayerIndex), Peer(base, owner).local,
                                  owner);
}
}  // namespace tb

// Every record is built before the define call, because define fills in only defaults, limits and
// widths and relies on the class, domain and scope being there.
TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyDefinitionsInit, uint32_t defs, uint32_t header) {
  slots::PropertyBlockInit.Call(ctx, base, defs, kNetPlayerDomain, header);
  Store32(base, defs, kNetPlayerDefinitionsBaseClass);
  // Both stores write the same word, so the derived class is the one that stays; the destroy
  // routine puts the base class back.
  Store32(base, defs, kNetPlayerDefinitionsClass);
  for (uint32_t i = 0; i < kNetPlayerPropertyCount; ++i) build_definition(base, defs, i);
  slots::NetPlayerPropertyDefine.Call(ctx, base, defs);
  return defs;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyDefinitionsDestroy, uint32_t defs) {
  // The test compares before decrementing, so the body sees 30 down to 0 and the unsigned counter
  // never wraps inside it.
  for (uint32_t i = kNetPlayerPropertyCount; i-- > 0;) {
    const uint32_t d = definition_at(defs, i);
    Store32(base, d, kDefinitionBaseClass);
    // Offset 16 is the class word of the default value held inside the definition.
    Store32(base, d + 16, kPropertyValueClass);
  }
  Store32(base, defs, kNetPlayerDefinitionsBaseClass);
  slots::PropertyBlockDestroy.Call(ctx, base, defs);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyDefinitionsDelete, uint32_t defs, uint32_t flags) {
  slots::NetPlayerPropertyDefinitionsDestroy.Call(ctx, base, defs);
  // Bit 0 asks for the memory to be freed as well. The address is still returned, but must not be
  // read after that.
  if (flags & 1) slots::GameFree.Call(ctx, base, defs);
  return defs;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerBasePropertyDefine,
                         uint32_t arg1) { define(ctx, base, arg1, 0, kNetPlayerBaseProperties - 1); }

// The base six have to be appended first, or they would lose indices 0 to 5.
TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyDefine, uint32_t defs) {
  slots::NetPlayerBasePropertyDefine.Call(ctx, base, defs);
  define(ctx, base, defs, kNetPlayerBaseProperties, kNetPlayerPropertyCount - 1);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyBaseInit, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  slots::PropertyListBaseInit.Call(ctx, base, block);
  for (uint32_t i : kBaseOrder) init_record(ctx, base, block, i);
  auto& b = View<NetPlayerPropertyBlock>(base, block);
  b.wide_zero = 0;
  // Starts as the invalid id rather than 0, the same word NetPlayerPropertyCheck compares object
  // ids with.
  b.wide_index = Load32(base, kInvalidIdWord);
  b.wide_byte = 0;
  // While the owner is 0, NetPlayerPropertyCheck refuses every property and owner_peer finds no
  // peer.
  b.owner = 0;
  Store32(base, block, kNetPlayerBlockBaseClass);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyBlockInit, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  slots::NetPlayerPropertyBaseInit.Call(ctx, base, block);
  Store32(base, block, kNetPlayerBlockClass);
  for (uint32_t i = kNetPlayerBaseProperties; i < kNetPlayerPropertyCount; ++i) init_record(ctx, base, block, i);
  return block;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyBlockDestroy, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  Store32(base, block, kNetPlayerBlockClass);
  // Runs from 30 down to 6: at i = 6 the test 6 > 6 fails, leaving the base six for the loop
  // below.
  for (uint32_t i = kNetPlayerPropertyCount; i-- > kNetPlayerBaseProperties;)
    slots::PropertyDestroy.Call(ctx, base, property_at(block, i));
  Store32(base, block, kNetPlayerBlockBaseClass);
  // Walks kBaseOrder backwards, giving 5, 4, 3, 0, 2, 1, the exact reverse of how they were
  // initialised.
  for (uint32_t k = kNetPlayerBaseProperties; k-- > 0;)
    slots::PropertyDestroy.Call(ctx, base, property_at(block, kBaseOrder[k]));
  slots::PropertyListBaseDestroy.Call(ctx, base, block);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyBlockDelete, uint32_t arg1, uint32_t arg2) {
  const uint32_t block = block_of(ctx, arg1), flags = arg2;
  slots::NetPlayerPropertyBlockDestroy.Call(ctx, base, block);
  if (flags & 1) slots::GameFree.Call(ctx, base, block);
  return block;
}

// Links in block order, while list positions come from the definition indices. The shared
// definitions must already be appended, or the list entries are not set.
TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyLink, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  for (uint32_t i : kBaseOrder) link_one(ctx, base, block, kNetPlayerDefinitions, i);
  for (uint32_t i = kNetPlayerBaseProperties; i < kNetPlayerPropertyCount; ++i)
    link_one(ctx, base, block, kNetPlayerDefinitions, i);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyCheck, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t block = block_of(ctx, arg1), property = arg2, peer = arg3;
  const uint32_t owner = View<NetPlayerPropertyBlock>(base, block).owner;
  if (owner == 0) {
    return 0;
  }
  // The announce property skips the session and peer tests, so it can pass before the player has
  // joined. It still needs an owner and a valid object id.
  if (property != property_at(block, kPropAnnounce)) {
    const bool in_session = View<NetRecord>(base, owner).joined != 0;
    // Peer 0 means no particular peer, so only the player's joined flag counts. For a named peer,
    // flag_b must be set too.
    if (!in_session || (peer != 0 && Peer(base, peer).flag_b == 0)) {
      return 0;
    }
  }
  return View<NetRecord>(base, owner).object_id != Load32(base, kInvalidIdWord) ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertiesReset, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  // The setters take the byte as an unsigned word, so a default of -1 would be passed as 0xFF, not
  // 0xFFFFFFFF.
  slots::PropertySetUInt8.Call(ctx, base, property_at(block, 18), static_cast<uint32_t>(kInfo[18].fallback) & 0xFF);
  slots::PropertySetInt8.Call(ctx, base, property_at(block, kPropSpawnSlot),
                              static_cast<uint32_t>(kInfo[kPropSpawnSlot].fallback) & 0xFF);
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerPropertyCountersReset, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  // Each index in kCounters is an Int32 property, which PropertySetInt32 is used for; a byte
  // property does not belong in that list.
  for (uint32_t i : kCounters)
    slots::PropertySetInt32.Call(ctx, base, property_at(block, i), static_cast<int32_t>(kInfo[i].fallback));
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerAgreementTestA, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  // One counter that fails clears the result for good, but the loop goes on, so all seven are
  // tested on each call.
  uint32_t all = 1;
  for (uint32_t i : kCounters)
    if (slots::AllPeersPropertyTest.Call(ctx, base, property_at(block, i)) == 0) all = 0;
  return all;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerAgreementTestB, uint32_t arg1) {
  const uint32_t block = block_of(ctx, arg1);
  // The spawn slot goes through a different test from property 18, and when it fails property 18
  // is not tested at all.
  if (slots::AllPeersSyncedTest.Call(ctx, base, property_at(block, kPropSpawnSlot)) == 0) {
    return 0;
  }
  return slots::AllPeersPropertyTest.Call(ctx, base, property_at(block, 18)) != 0 ? 1 : 0;
}
