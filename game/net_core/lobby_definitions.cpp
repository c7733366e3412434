// The two static definition blocks: the lobby manager's 159 definitions and
// the 19 of every peer. Each is built before the game starts with its kinds
// and full-range limits, then configured (limits, defaults, widths) and
// appended in index order once the network starts.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_lists.h"

using namespace tb;

namespace {

constexpr int32_t kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;
constexpr int32_t kUInt32Max = -1;  // 0xFFFFFFFF as the table's word

// The offset functions add these sizes up, so changing the size of a kind moves every definition
// placed after one of that kind. The default case covers the two 32-bit kinds.
uint32_t definition_size(PropertyValueKind kind) {
  switch (kind) {
    case kValueBool: return kBoolDefinitionSize;
    case kValueInt8:
    case kValueUInt8: return kByteDefinitionSize;
    default: return kWordDefinitionSize;
  }
}

// The two 8-bit kinds share a size but not a class, and so do the two 32-bit kinds, so the class
// has to be chosen apart from the size.
uint32_t definition_class(PropertyValueKind kind) {
  switch (kind) {
    case kValueBool: return kBoolDefinitionClass;
    case kValueInt8: return kInt8DefinitionClass;
    case kValueUInt8: return kUInt8DefinitionClass;
    case kValueInt32: return kInt32DefinitionClass;
    default: return kUInt32DefinitionClass;
  }
}

// Kinds, modes and full ranges, before configuration.
void build_definition(uint8_t* base, uint32_t d, const LobbyDefinitionSpec& s) {
  auto& h = View<PropertyDefinition>(base, d);
  h.class_word = definition_class(s.kind);
  h.domain = kLobbyDomains;
  // Not yet in the block's order: configure_definition sets no index itself but hands the
  // definition to the block's append.
  h.index = -1;
  h.sync_mode = s.mode;
  h.default_value.class_word = kPropertyValueClass;
  h.default_value.kind = s.kind;
  // Clears all four value bytes whatever the kind, since the bool and 8-bit kinds later store
  // their default in the first byte only.
  Store32(base, d + offsetof(PropertyDefinition, default_value) + kValueBytesAt, 0);
  if (s.kind == kValueInt8 || s.kind == kValueUInt8) {
    auto& b = View<ByteDefinition>(base, d);
    // The limits are raw bytes: 0x80 and 0x7F are -128 and 127 for the signed kind, against 0 and
    // 255 for the unsigned one.
    b.minimum = s.kind == kValueInt8 ? 0x80 : 0;
    b.maximum = s.kind == kValueInt8 ? 0x7F : 0xFF;
    b.bits = 8;
  } else if (s.kind != kValueBool) {
    auto& w = View<WordDefinition>(base, d);
    w.variable = 0;
    w.minimum = static_cast<uint32_t>(s.kind == kValueInt32 ? kInt32Min : 0);
    w.maximum = static_cast<uint32_t>(s.kind == kValueInt32 ? kInt32Max : kUInt32Max);
    w.bits = 32;
  }
}

// Narrows a built definition to its spec. Class, domain, index and mode are not written here, so
// build_definition must have run on d first.
void configure_definition(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t d, const LobbyDefinitionSpec& s) {
  const uint32_t fallback_at = d + offsetof(PropertyDefinition, default_value) + kValueBytesAt;
  // A bool has neither limits nor width, so the 0 and 1 in its spec's range go unread.
  if (s.kind == kValueBool) {
    Store8(base, fallback_at, static_cast<uint8_t>(s.fallback));
  } else if (s.kind == kValueInt8 || s.kind == kValueUInt8) {
    auto& b = View<ByteDefinition>(base, d);
    Store8(base, fallback_at, static_cast<uint8_t>(s.fallback));
    // The casts keep the low byte, so a minimum of -1 is stored as 0xFF. The range -1 to 30 still
    // gives a span of 31 for the width.
    b.minimum = static_cast<uint8_t>(s.minimum);
    b.maximum = static_cast<uint8_t>(s.maximum);
    // The span of the 8-bit values, signed ones as their difference.
    b.bits = bitstream::BitsNeededUnsigned(static_cast<uint8_t>(s.maximum - s.minimum));
  } else {
    auto& w = View<WordDefinition>(base, d);
    w.variable = s.variable ? 1 : 0;
    Store32(base, fallback_at, static_cast<uint32_t>(s.fallback));
    w.minimum = static_cast<uint32_t>(s.minimum);
    w.maximum = static_cast<uint32_t>(s.maximum);
    // Subtracting as unsigned keeps the span right for a negative minimum and free of signed
    // overflow: for -1 to 127, 127 - 0xFFFFFFFF wraps to 128.
    w.bits = bitstream::BitsNeededUnsigned(static_cast<uint32_t>(s.maximum) - static_cast<uint32_t>(s.minimum));
  }
  slots::PropertyBlockAppend.Call(ctx, base, block, d);
}

// Puts back the base class words of a block's definitions and of their default values, last
// definition first. Limits and values stay as they are, and the offset function passed in must be
// the one the block was built with.
void restore_classes(uint8_t* base, uint32_t block, uint32_t count, uint32_t (*offset)(uint32_t)) {
  for (uint32_t k = count; k-- > 0;) {
    const uint32_t d = block + offset(k);
    Store32(base, d, kDefinitionBaseClass);
    Store32(base, d + offsetof(PropertyDefinition, default_value), kPropertyValueClass);
  }
}

}  // namespace

namespace tb {

// Each row gives kind, mode, default, minimum, maximum and the variable flag, so {U, 1, 4, 1, 4,
// false} is a byte from 1 to 4 that starts at 4.
LobbyDefinitionSpec LobbyDefinitionOf(uint32_t k) {
  constexpr auto B = kValueBool, U = kValueUInt8;
  // Properties 0..26 one by one; then the three tables.
  static constexpr LobbyDefinitionSpec kSingles[27] = {
      {U, 1, 0, 0, 124, false}, {U, 2, 0, 0, 124, false}, {B, 1, 0, 0, 1, false}, {B, 2, 0, 0, 1, false},
      {B, 3, 0, 0, 1, false},   {B, 3, 0, 0, 1, false},   {B, 1, 0, 0, 1, false}, {B, 2, 0, 0, 1, false},
      {B, 2, 0, 0, 1, false},   {B, 1, 0, 0, 1, false},   {U, 1, 0, 0, 3, false}, {U, 1, 0, 0, 15, false},
      {U, 1, 0, 0, 6, false},   {U, 1, 0, 0, 15, false},  {U, 1, 0, 0, 7, false}, {U, 1, 0, 0, 63, false},
      {U, 1, 0, 0, 31, false},  {U, 1, 0, 0, 15, false},  {B, 1, 0, 0, 1, false}, {B, 1, 0, 0, 1, false},
      {U, 1, 4, 1, 4, false},   {B, 2, 0, 0, 1, false},   {U, 1, 0, 0, 2, false}, {B, 1, 0, 0, 1, false},
      {B, 3, 0, 0, 1, false},   {B, 2, 0, 0, 1, false},   {kValueInt32, 2, -1, -1, 127, false}};
  if (k < 27) return kSingles[k];
  // The remaining ranges are told apart by their upper ends, so these tests must stay in ascending
  // order. The last return takes every higher k, with no check against kLobbyProperties.
  if (k < kHoldTimeFirst) return {U, 1, 0, 0, 15, false};
  if (k < kRespawnFirst) return {kValueUInt32, 1, 0, 0, kUInt32Max, true};
  return {kValueUInt32, 1, 0, 0, 511, false};
}

LobbyDefinitionSpec PeerDefinitionOf(uint32_t k) {
  constexpr auto B = kValueBool, S = kValueInt8, U = kValueUInt8, W = kValueUInt32;
  static constexpr LobbyDefinitionSpec kPeer[kPeerDefinitions] = {
      {B, 2, 0, 0, 1, false},  {B, 2, 0, 0, 1, false},  {S, 2, 0, 0, 2, false},  {S, 2, 0, 0, 2, false},
      {B, 1, 0, 0, 1, false},  {S, 1, -1, -1, 30, false}, {U, 1, 0, 0, 5, false}, {B, 3, 0, 0, 1, false},
      {B, 2, 0, 0, 1, false},  {B, 1, 0, 0, 1, false},  {B, 1, 0, 0, 1, false},  {B, 1, 0, 0, 1, false},
      {B, 1, 0, 0, 1, false},  {B, 1, 0, 0, 1, false},  {U, 1, 4, 0, 64, false}, {U, 1, 4, 0, 64, false},
      {B, 1, 0, 0, 1, false},  {W, 1, 0, 0, kUInt32Max, false}, {W, 1, 0, 0, kUInt32Max, false}};
  // Indexes the table directly, so k must be below kPeerDefinitions.
  return kPeer[k];
}

// Definitions lie back to back behind the block header, so a position is the sum of the sizes
// before it: k = 0 gives sizeof(PropertyBlock), k = 2 adds two byte definitions. Build, configure
// and destroy must all use this same layout.
uint32_t LobbyDefinitionOffset(uint32_t k) {
  uint32_t at = sizeof(PropertyBlock);
  for (uint32_t i = 0; i < k; ++i) at += definition_size(LobbyDefinitionOf(i).kind);
  return at;
}

uint32_t PeerDefinitionOffset(uint32_t k) {
  uint32_t at = sizeof(PropertyBlock);
  for (uint32_t i = 0; i < k; ++i) at += definition_size(PeerDefinitionOf(i).kind);
  return at;
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(LobbyDefinitionsBuild, uint32_t block) {
  slots::PropertyBlockInit.Call(ctx, base, block, 0u, 1u);
  // Stored after the init so that this class word is the one that stands.
  Store32(base, block, kLobbyDefinitionBlockClass);
  for (uint32_t k = 0; k < kLobbyProperties; ++k) build_definition(base, block + LobbyDefinitionOffset(k), LobbyDefinitionOf(k));
}

// Runs after LobbyDefinitionsBuild on the same block, and each call appends every definition once
// more.
TB_GUEST_SIGNED_FUNCTION(LobbyDefinitionsConfigure, uint32_t block) {
  for (uint32_t k = 0; k < kLobbyProperties; ++k)
    configure_definition(ctx, base, block, block + LobbyDefinitionOffset(k), LobbyDefinitionOf(k));
}

// Undoes the build in reverse: the block's own class word, then the definitions from last to
// first, then the underlying block.
TB_GUEST_SIGNED_FUNCTION(LobbyDefinitionBlockDestroy, uint32_t block) {
  Store32(base, block, kLobbyDefinitionBlockClass);
  restore_classes(base, block, kLobbyProperties, &LobbyDefinitionOffset);
  slots::PropertyBlockDestroy.Call(ctx, base, block);
}

TB_GUEST_SIGNED_FUNCTION(PeerDefinitionsBuild) {
  const uint32_t block = kPeerDefinitionBlock;
  // The 2 is this block's domain number, the same one LobbyDomainsStaticInit gives the peer
  // handler; the lobby's block uses 0.
  slots::PropertyBlockInit.Call(ctx, base, block, 2u, kPeerOwnerLimit);
  Store32(base, block, kPeerDefinitionBlockClass);
  for (uint32_t k = 0; k < kPeerDefinitions; ++k) build_definition(base, block + PeerDefinitionOffset(k), PeerDefinitionOf(k));
}

TB_GUEST_SIGNED_FUNCTION(PeerDefinitionsConfigure, uint32_t block) {
  for (uint32_t k = 0; k < kPeerDefinitions; ++k)
    configure_definition(ctx, base, block, block + PeerDefinitionOffset(k), PeerDefinitionOf(k));
}

TB_GUEST_SIGNED_FUNCTION(PeerDefinitionBlockDestroy, uint32_t block) {
  Store32(base, block, kPeerDefinitionBlockClass);
  restore_classes(base, block, kPeerDefinitions, &PeerDefinitionOffset);
  slots::PropertyBlockDestroy.Call(ctx, base, block);
}

TB_GUEST_SIGNED_FUNCTION(PropertyDefinitionDelete, uint32_t d, uint32_t flags) {
  Store32(base, d, kDefinitionBaseClass);
  Store32(base, d + offsetof(PropertyDefinition, default_value), kPropertyValueClass);
  // Bit 0 of flags asks for the memory to be released too. A definition lying inside a block is no
  // allocation of its own, so it must be deleted with the bit clear.
  if (flags & 1) slots::GameFree.Call(ctx, base, d);
  return d;
}
