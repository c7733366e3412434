// What a peer sends about a network player: the value of one of its 31
// replicated properties, read through the property's definition and applied
// to a bound block, must never leave a value outside the definition's
// limits; an announcement's name, read and copied into a player, is always
// terminated within 16 bytes and holds no control character.
//
// Input: a byte choosing the form (bit 0: announcement) and, for a value,
// the property index (the byte's upper bits, modulo 31); then the wire bytes.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "net_transport/property_wire.h"
#include "net_records/properties.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_session/transport_classes.h"
#include "matchmaking/net_player_properties.h"
#include "matchmaking/net_player_objects.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
// The wire bytes take at most kDataLimit from kData, so they end at 0x5F000300, before the value
// and message areas.
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100, kValue = 0x5F000800, kMessage = 0x5F000900;
constexpr uint32_t kPlayer = 0x5F100000, kPeer = 0x5F200000, kLinkEntry = 0x82410500;
constexpr uint32_t kDataLimit = 512;

uint32_t g_next = kHeap;
PPCContext g_ctx{};
// A borrowed slot whose body install replaces with an empty one, to fill class table entries that
// need no behaviour here.
rex::GuestFunctionSlot& g_nothing = slots::HandFireEventSend;

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

void install(uint8_t* b) {
  // One bump allocator serves both pool slots. Sizes round up to 16, so 20 bytes take 32, and a
  // request past the arena's end returns 0.
  auto bump = [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  };
  rex::SetDouble(slots::PoolAllocRaw, bump);
  rex::SetDouble(slots::PoolAlloc, bump);
  // Frees do nothing; the memory comes back when build rewinds g_next.
  rex::SetDouble(slots::PoolFree, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::LobbyManagerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // Whatever peer the code asks for, it gets the one record that build fills in as local.
  rex::SetDouble(slots::NetSessionObjectGetAlias, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPeer; });
  rex::SetDouble(g_nothing, [](PPCContext&, uint8_t*) {});
  static std::vector<rex::GuestFunctionPair> functions = rex::BuildFunctionTable();
  rex::SetFunctionTable(functions.data());
  rex::FillIndirectTable(b, functions.data());
  // Fills the words at +4, +8, +12 and +16 of both property class tables, leaving the word at +0
  // alone.
  for (uint32_t cls : {kBytePropertyClass, kWordPropertyClass})
    for (uint32_t slot = 4; slot <= 16; slot += 4) Store32(b, cls + slot, g_nothing.guest_address());
  Store32(b, kNetPlayerBlockClass + kBlockLinkSlot, kLinkEntry);
  BindNetPlayerOperations(b);
}

// A local player's block bound to freshly built definitions.
void build(uint8_t* b) {
  g_next = kHeap;
  // The dirty list may still lead to properties of the previous input, so its head is cleared
  // before the player's memory is wiped and bound again.
  Store32(b, kPropertyDirtyHead, 0);
  std::memset(rex::GuestToHost(b, kPeer), 0, sizeof(PeerRecord));
  Peer(b, kPeer).local = 1;
  Peer(b, kPeer).record_index = 0;
  std::memset(rex::GuestToHost(b, kPlayer), 0, kNetPlayerSize);
  Store32(b, kPlayer + netplayer::kOwner, kPeer);
  // The definitions are built before PropertyListInit, which ties the block to them. The block
  // itself is initialised and given its owner in between.
  call(b, slots::NetPlayerPropertyDefinitionsInit, {kNetPlayerDefinitions, 0});
  const uint32_t block = kPlayer + netplayer::kPropertyBlock;
  call(b, slots::NetPlayerPropertyBlockInit, {block});
  Store32(b, block + kBlockOwner, kPlayer);
  call(b, slots::PropertyListInit, {block, kNetPlayerDefinitions, kPlayer + netplayer::kHandle});
}

void open_stream(uint8_t* b, const uint8_t* data, size_t size) {
  // Clears the whole area so no bytes of the previous input remain behind a shorter one. The
  // stream's capacity is still size, so a read beyond it has to fail.
  std::memset(rex::GuestToHost(b, kData), 0, kDataLimit);
  if (size) std::memcpy(rex::GuestToHost(b, kData), data, size);
  call(b, slots::BitStreamInit, {kStream, kData, static_cast<uint32_t>(size)});
}

void value(uint8_t* b, uint32_t index, const uint8_t* data, size_t size) {
  build(b);
  open_stream(b, data, size);
  const NetPlayerPropertyInfo& info = NetPlayerPropertyAt(index);
  const uint32_t p = NetPlayerProperty(kPlayer, index);
  // The word at +20 of the property is its definition, and zero would mean that the binding in
  // build did not take.
  const uint32_t definition = Load32(b, p + 20);
  check(definition != 0);
  // Indexed by info.kind, so the order must follow the kind values: bool, int8, uint8, then the
  // variable-length integer.
  static const rex::GuestFunctionSlot* const readers[] = {&slots::PropertyReadBool, &slots::PropertyReadInt8,
                                                          &slots::PropertyReadUInt8, &slots::PropertyReadVarInt};
  call(b, *readers[info.kind], {definition, kStream, kValue});
  const auto& s = View<BitStream>(b, kStream);
  // A failed read does not end the test. Whatever kValue holds is still passed to the setter,
  // which must keep the property within its limits even then.
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  const uint32_t word = Load32(b, kValue + kValueBytesAt);
  // Guest words are big-endian, so a one-byte value sits in the top byte. A stored 0xFE loads as
  // 0xFExxxxxx, and the shift gives 0xFE.
  const uint32_t byte = word >> 24;
  switch (info.kind) {
    case kValueBool: call(b, slots::PropertySetBool, {p, byte}); break;
    case kValueInt8: call(b, slots::PropertySetInt8, {p, byte}); break;
    case kValueUInt8: call(b, slots::PropertySetUInt8, {p, byte}); break;
    default: call(b, slots::PropertySetInt32, {p, word}); break;
  }
  // Reads back what the property holds after the set, not the value that was offered to it.
  const uint32_t held = Load32(b, p + kPropertyValueAt + kValueBytesAt);
  // 64 bits hold both the signed and the unsigned kinds without wrapping: a held byte 0xFE becomes
  // -2 as int8 and 254 as uint8.
  int64_t v = 0;
  switch (info.kind) {
    case kValueBool: check((held >> 24) <= 1); return;
    case kValueInt8: v = static_cast<int8_t>(held >> 24); break;
    case kValueUInt8: v = held >> 24; break;
    default: v = static_cast<int32_t>(held); break;
  }
  check(v >= info.minimum && v <= info.maximum);
}

void announcement(uint8_t* b, const uint8_t* data, size_t size) {
  open_stream(b, data, size);
  // Filled with a non-zero byte so that a terminator found afterwards was put there by the reader.
  // The check applies to a failed stream as well.
  std::memset(rex::GuestToHost(b, kMessage), 0xEE, sizeof(PlayerAnnounceMessage));
  call(b, slots::PlayerAnnounceMessageRead, {kMessage, kStream});
  const auto& m = View<PlayerAnnounceMessage>(b, kMessage);
  check(std::memchr(m.name, 0, kPlayerNameBytes) != nullptr);
  std::memset(rex::GuestToHost(b, kPlayer + netplayer::kName), 0xEE, netplayer::kNameBytes);
  call(b, slots::NetNameCopy, {kPlayer, kMessage + static_cast<uint32_t>(offsetof(PlayerAnnounceMessage, name))});
  const char* name = reinterpret_cast<const char*>(rex::GuestToHost(b, kPlayer + netplayer::kName));
  // The search is bounded, so a missing terminator shows up as n equal to kNameBytes instead of
  // running on into the player's other fields.
  const size_t n = strnlen(name, netplayer::kNameBytes);
  check(n < netplayer::kNameBytes);
  // The cast matters where char is signed: 0xE9 would otherwise be negative and fail the
  // comparison with 0x20.
  for (size_t i = 0; i < n; ++i) check(static_cast<uint8_t>(name[i]) >= 0x20 && static_cast<uint8_t>(name[i]) != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kDataLimit) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static const bool installed = (install(b), true);
  (void)installed;
  // The form byte 0x06 picks property 3, and 0x3E gives 31 % 31, which is property 0. Any odd byte
  // is an announcement.
  if (data[0] & 1)
    announcement(b, data + 1, size - 1);
  else
    value(b, (data[0] >> 1) % kNetPlayerPropertyCount, data + 1, size - 1);
  return 0;
}
