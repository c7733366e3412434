// The bytes of one message through the reader of its class: no read may
// pass the bytes given (a short read fails the stream), a player name stays
// terminated inside its field and printable, and what was read, written
// again, reads back the same fields.
//
// Input: a byte choosing the class, then the message's wire bytes.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_replication/lobby_link_messages.h"
#include "net_replication/net_replication.h"
#include "net_replication/peer_key_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/system_link.h"
#include "net_session/join_exchange.h"
#include "net_session/discovery.h"
#include "net_session/join_messages.h"
#include "net_session/system_link_classes.h"
#include "net_session/system_link_discovery.h"

namespace {

using namespace tb;

// The heap spans 16 MiB. Of the fixed buffers below it, kData and kOutData each hold message
// bytes: the gap from kData to kOut is 256 bytes, so the longest input, 199 bytes after the class
// byte, fits.
constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100, kOut = 0x5F000200, kOutData = 0x5F000300;

// Next free address of the pool double. Each input starts it at kHeap again, so messages live only
// until the next input.
uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// One message class: how to make it, read it and, where there is a writer, write it. A class with
// a writer needs a size of at least 40, because the round trip compares size - 40 bytes and that
// subtraction is unsigned.
struct Kind {
  rex::GuestFunctionSlot* factory;
  rex::GuestFunctionSlot* read;
  rex::GuestFunctionSlot* write;  // 0: no writer of this system's
  uint32_t size;
};

// The first input byte picks a row modulo the 12 rows, so 14 picks PlayerJoinRequest at index 2.
// Inserting or reordering rows changes which class a stored input exercises.
const Kind kKinds[] = {
    {&slots::DiscoveryProbeCreate, &slots::DiscoveryProbeRead, nullptr, sizeof(DiscoveryProbeMessage)},
    {&slots::JoinReplyMessageCreate, &slots::JoinReplyMessageRead, nullptr, sizeof(JoinReplyMessage)},
    {&slots::PlayerJoinRequestCreate, &slots::PlayerJoinRequestRead, &slots::PlayerJoinRequestWrite,
     sizeof(PlayerJoinRequestMessage)},
    {&slots::PlayerJoinReplyCreate, &slots::PlayerJoinReplyRead, &slots::PlayerJoinReplyWrite,
     sizeof(PlayerJoinReplyMessage)},
    {&slots::PeerKeyMessageCreate, &slots::PeerKeyMessageRead, &slots::PeerKeyMessageWrite, sizeof(PeerKeyMessage)},
    {&slots::SessionJoinInfoCreate, &slots::SessionJoinInfoRead, &slots::SessionJoinInfoWrite,
     sizeof(SessionJoinInfoMessage)},
    {&slots::PeerKeySetCreate, &slots::PeerKeySetRead, &slots::PeerKeySetWrite, sizeof(PeerKeySetMessage)},
    {&slots::PeerAddressRequestCreate, &slots::TransportEmptyMessageRead, nullptr, sizeof(NetMessage)},
    {&slots::PeerAddressReplyCreate, &slots::TransportEmptyMessageRead, nullptr, sizeof(NetMessage)},
    {&slots::PeerLeaveCreate, &slots::PeerLeaveRead, &slots::PeerLeaveWrite, sizeof(PeerLeaveMessage)},
    {&slots::TimeRequestMessageCreate, &slots::TransportEmptyMessageRead, nullptr, sizeof(NetMessage)},
    {&slots::TimeReplyMessageCreate, &slots::TimeReplyMessageRead, nullptr, sizeof(NetMessage)},
};
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

void install(uint8_t* b) {
  // Hands out memory upwards in steps of 16 bytes, so a request for 20 moves g_next by 32. Past
  // kHeapEnd it answers 0.
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
  // Static, so the array behind the pointers given out here outlives this call.
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  // The classes' own tables, as the static start-up builds them.
  call(b, slots::PeerKeyClassesRegister, {});
  call(b, slots::SystemLinkClassesRegister, {});
  call(b, slots::LobbyLinkClassesRegister, {});
}

// Passes 0x20 to 0x7E and bytes from 0x80 up; the cast keeps those high bytes from comparing as
// negative where char is signed. An empty name passes. The text must be terminated.
bool printable(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) < 0x20 || *text == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  // Runs for the first accepted input only, so what install lays in guest memory has to last from
  // one input to the next.
  if (!installed) {
    install(b);
    installed = true;
  }
  const Kind& k = kKinds[data[0] % kKindCount];
  g_next = kHeap;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  // With a lone class byte n is 0: nothing is copied and the reader gets an empty stream.
  if (n) rex::WriteBytes(b, kData, data + 1, n);
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, *k.factory, {});
  check(m != 0);
  call(b, *k.read, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  // A stream marked failed may stand anywhere; one that did not fail must have stopped within its
  // bits.
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  if (k.read == &slots::PlayerJoinRequestRead) {
    const auto& r = View<PlayerJoinRequestMessage>(b, m);
    // The search for the terminator comes first, so printable never walks out of the name field.
    check(std::memchr(r.name, 0, sizeof r.name) != nullptr && printable(r.name));
  }
  if (bitstream::Failed(s) || k.write == nullptr) return 0;
  call(b, slots::BitStreamInit, {kOut, kOutData, 256});
  call(b, *k.write, {m, kOut});
  // The writer leaves the position after its last bit, so both parts go back to 0 for the reader
  // to start at the first bit.
  View<BitStream>(b, kOut).byte_index = 0;
  View<BitStream>(b, kOut).bit_offset = 0;
  // g_next is not reset before this second message, so the pool double cannot hand it the memory
  // of the first, which is still to be compared.
  const uint32_t again = call(b, *k.factory, {});
  call(b, *k.read, {again, kOut});
  check(!bitstream::Failed(View<BitStream>(b, kOut)));
  // Compares raw bytes from offset 40 on, any padding included; the first 40 bytes may differ
  // between the two messages.
  check(std::memcmp(rex::GuestToHost(b, m + 40), rex::GuestToHost(b, again + 40), k.size - 40) == 0);
  return 0;
}
