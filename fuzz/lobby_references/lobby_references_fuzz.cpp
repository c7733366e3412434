// The owner reference of a property message as the lobby (0), network-object
// (1) and peer (2) domains read it: a read never passes the bytes given, the
// definition it names is one of its domain's or none, the property it leads
// to belongs to a record the maps know (an id of no peer or object leads to
// none), and what was read writes back to the same bits.
//
// Input: a byte choosing the domain (its value mod 3), then the reference's
// wire bytes.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/lobby_manager.h"
#include "net_core/net_core.h"
#include "net_core/peer_properties.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_transport/bit_stream.h"
#include "net_records/peer_slots.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100, kBack = 0x5F000200, kBackData = 0x5F000300;
constexpr uint32_t kRef = 0x5F000400, kDefinitionWord = 0x5F000420;
constexpr uint32_t kPeer = 0x5F010000, kPeerArray = 0x5F011000, kPeerEntry = 0x5F012000;
constexpr uint32_t kKnownPeer = 5;

uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

const uint32_t kHandler[3] = {kLobbyDomainHandler, kObjectDomainHandler, kPeerDomainHandler};
const uint32_t kBlock[3] = {kLobbyDefinitionBlock, kObjectDefinitionBlock, kPeerDefinitionBlock};

void install(uint8_t* b) {
  auto bump = [](PPCContext& c, uint8_t* m) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    if (g_next <= kHeapEnd) std::memset(rex::GuestToHost(m, at), 0, c.r3.u32);
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  };
  rex::SetDouble(slots::PoolAllocRaw, bump);
  rex::SetDouble(slots::PoolAlloc, bump);
  rex::SetDouble(slots::GameAlloc, bump);
  rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
  // One peer in the id map; no network object in the object map.
  rex::SetDouble(slots::IdMapFind, [](PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r3.u32 == kPeerIdMap && c.r4.u32 == kKnownPeer ? kPeerEntry : 0;
  });
  rex::SetDouble(slots::NetObjectMapFind, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  static std::vector<rex::GuestFunctionPair> functions = rex::BuildFunctionTable();
  rex::SetFunctionTable(functions.data());
  rex::FillIndirectTable(b, functions.data());
  Store32(b, kLobbyManagerClass + kListCreateSlot, slots::LobbyManagerCreateProperties.guest_address());
  call(b, slots::LobbyDomainsStaticInit, {});
  call(b, slots::LobbyDomainPrepare, {kLobbyDomainHandler});
  call(b, slots::PeerHandlerWidthInit, {kPeerDomainHandler});
  call(b, slots::NetObjectDomainPrepare, {kObjectDomainHandler});
  call(b, slots::LobbyManagerCreate, {});
  check(Load32(b, kLobbyManagerInstance) != 0);
  // The known peer's list, its properties entered by index.
  call(b, slots::PeerPropertyListConstruct, {kPeer + kPeerProperties});
  auto& list = View<PropertyList>(b, kPeer + kPeerProperties);
  list.block = kPeerDefinitionBlock;
  list.array = kPeerArray;
  for (uint32_t k = 0; k < kPeerPropertyCount; ++k) Store32(b, kPeerArray + 4 * k, PeerProperty(kPeer, k));
  Store32(b, kPeerEntry + 8, kPeer);
}

uint32_t stream_over(uint8_t* b, uint32_t stream, uint32_t data, uint32_t n) {
  call(b, slots::BitStreamInit, {stream, data, n});
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  const uint32_t domain = data[0] % 3, handler = kHandler[domain], block = kBlock[domain];
  const uint32_t n = static_cast<uint32_t>(size - 1);
  if (n) rex::WriteBytes(b, kData, data + 1, n);
  std::memset(rex::GuestToHost(b, kRef), 0, sizeof(OwnerReference));
  Store32(b, kDefinitionWord, 0);
  static const rex::GuestFunctionSlot* const reads[3] = {&slots::LobbyHandlerRefRead, &slots::NetObjectHandlerRefRead,
                                                         &slots::PeerHandlerRefRead};
  static const rex::GuestFunctionSlot* const writes[3] = {&slots::LobbyHandlerRefWrite, &slots::NetObjectHandlerRefWrite,
                                                          &slots::PeerHandlerRefWrite};
  static const rex::GuestFunctionSlot* const finds[3] = {&slots::LobbyHandlerPropertyGet, &slots::NetObjectDomainFindProperty,
                                                         &slots::PeerDomainPropertyFind};
  call(b, *reads[domain], {handler, stream_over(b, kStream, kData, n), kRef, kDefinitionWord});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  const auto& ref = View<OwnerReference>(b, kRef);
  check(ref.domain == domain);
  const uint32_t d = Load32(b, kDefinitionWord);
  const auto& blk = View<PropertyBlock>(b, block);
  if (d != 0) {
    const int32_t index = View<PropertyDefinition>(b, d).index;
    check(index >= 0 && static_cast<uint32_t>(index) < blk.count && Load32(b, blk.buffer + 4 * index) == d);
  }
  if (d == 0 || bitstream::Failed(s)) return 0;
  const uint32_t index = static_cast<uint32_t>(View<PropertyDefinition>(b, d).index.get());
  const uint32_t found = call(b, *finds[domain], {handler, kRef, d});
  if (domain == 0) check(found == Load32(b, kLobbyManagerInstance) + LobbyPropertyOffset(index));
  if (domain == 1) check(found == 0);
  if (domain == 2) check(found == (ref.first == kKnownPeer ? PeerProperty(kPeer, index) : 0));
  // What was read writes back to the bits it came from.
  const uint64_t used = bitstream::BitPosition(s);
  call(b, *writes[domain], {handler, stream_over(b, kBack, kBackData, 16), kRef, d});
  const BitStream& back = View<BitStream>(b, kBack);
  check(bitstream::BitPosition(back) == used);
  const uint32_t again = stream_over(b, kStream, kBackData, 16);
  for (uint64_t bit = 0; bit < used; ++bit) {
    const uint32_t v = bitstream::Read(b, again, 1);
    check(v == ((data[1 + bit / 8] >> (bit % 8)) & 1));
  }
  return 0;
}
