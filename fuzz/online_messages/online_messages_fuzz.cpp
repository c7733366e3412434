// Input: a first byte choosing the reader (its value mod 6); then
// - 0: the wire bytes of a class-0x58 message: the read never passes the
//   bytes given, kinds 5 to 7 fail it, and a message read whole, written
//   again, reads back the same fields;
// - 2: the wire bytes of a class-0x0f list: 1 to 64 entries each, read back
//   the same once written again;
// - 3, 4, 5: the wire bytes of class 0x18 (set-up), 0x19 (history resend)
//   or 0x1a (peer ready): never read past the bytes given, entries only
//   inside the array the reader obtained;
// - 1: 8 bytes of a user id, then the registration results buffer as the
//   platform would fill it: every count and pointer in it is checked
//   against the buffer, whose surroundings are poisoned under the address
//   sanitizer.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_core/game_session.h"
#include "net_records/net_player.h"
#include "net_replication/replica_messages.h"
#include "net_replication/session_player_list.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature test is nested inside its own defined() check because a compiler without that
// operator could not parse both in one condition.
#define TB_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// A compiler that meets both tests defines the macro twice with the same body, which the
// preprocessor accepts.
#define TB_FUZZ_ASAN 1
#endif
#ifdef TB_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100, kOut = 0x5F000200, kOutData = 0x5F000300;
constexpr uint32_t kRecord = 0x5F200000, kObject = 0x5F210000;
// One guard lies directly below the buffer, from 0x5F300000, and one starts right after its last
// byte.
constexpr uint32_t kBuffer = 0x5F301000, kGuard = 4096;

// Next free guest address, shared by both allocator doubles; it only moves forward during an input
// and is wound back to kHeap before the next.
uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG and the fuzzer
// sees a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

// Takes guest addresses and converts them, since the sanitizer marks host memory. Without the
// sanitizer it does nothing, and registration() then checks only the returned value.
void poison(uint8_t* base, uint32_t at, uint32_t size, bool on) {
#ifdef TB_FUZZ_ASAN
  if (on) {
    ASAN_POISON_MEMORY_REGION(rex::GuestToHost(base, at), size);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(rex::GuestToHost(base, at), size);
  }
#else
  (void)base, (void)at, (void)size, (void)on;
#endif
}

void install(uint8_t* b) {
  // A bump allocator: the size arrives in r3 and is rounded up to 16, so 20 bytes advance g_next
  // by 32. Passing kHeapEnd yields 0, and a request for 0 bytes returns the address the next block
  // will also get.
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  // Draws on the same g_next as the double above, so blocks from the two allocators do not
  // overlap.
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  // Static because the raw pointer from data() is handed on and must stay valid after install()
  // returns.
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  // The index is scaled by 4 because guest addresses are stored as 32-bit words.
  Store32(b, kSessionHelloClassWord + 4 * kMessageOpClassId, slots::SessionHelloMessageClassId.guest_address());
  // This call goes straight through the slot and not through call(), so arguments and stack
  // pointer are set by hand first.
  SetArguments(g_ctx, {});
  g_ctx.r1.u64 = kStackTop - 0x1000;
  slots::SessionPlayerListClassRegister.Call(g_ctx, b);
}

void hello(uint8_t* b, const uint8_t* data, uint32_t n) {
  if (n) rex::WriteBytes(b, kData, data, n);
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, slots::SessionHelloMessageCreate, {});
  check(m != 0);
  call(b, slots::SessionHelloMessageRead, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  // Running out of input is allowed, but then the stream must say it failed; a stream still in
  // good state may not stand past its capacity.
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  const auto& x = View<SessionHelloMessage>(b, m);
  check(!(x.kind > 4) || bitstream::Failed(s));
  if (bitstream::Failed(s)) return;
  call(b, slots::BitStreamInit, {kOut, kOutData, 64});
  call(b, slots::SessionHelloMessageWrite, {m, kOut});
  // Rewinds the stream just written so that the same bytes can be read; otherwise the read would
  // start behind the last written bit.
  View<BitStream>(b, kOut).byte_index = 0;
  View<BitStream>(b, kOut).bit_offset = 0;
  // A second object receives the reread fields, leaving the first intact for comparison.
  const uint32_t again = call(b, slots::SessionHelloMessageCreate, {});
  call(b, slots::SessionHelloMessageRead, {again, kOut});
  check(!bitstream::Failed(View<BitStream>(b, kOut)));
  const auto& y = View<SessionHelloMessage>(b, again);
  check(x.kind == y.kind && x.nonce == y.nonce && x.success == y.success);
  check(std::memcmp(x.id, y.id, sizeof x.id) == 0 && std::memcmp(x.key, y.key, sizeof x.key) == 0);
}

void player_list(uint8_t* b, const uint8_t* data, uint32_t n) {
  if (n) rex::WriteBytes(b, kData, data, n);
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, slots::SessionPlayerListCreate, {});
  check(m != 0);
  call(b, slots::SessionPlayerListRead, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  const auto& x = View<SessionPlayerListMessage>(b, m);
  // Tested before the early return, so both counts must lie in 1 to 64 even when the read failed.
  check(x.peer_count >= 1 && x.peer_count <= 64 && x.player_count >= 1 && x.player_count <= 64);
  if (bitstream::Failed(s)) return;
  call(b, slots::BitStreamInit, {kOut, kOutData, 256});
  call(b, slots::SessionPlayerListWrite, {m, kOut});
  View<BitStream>(b, kOut).byte_index = 0;
  View<BitStream>(b, kOut).bit_offset = 0;
  const uint32_t again = call(b, slots::SessionPlayerListCreate, {});
  call(b, slots::SessionPlayerListRead, {again, kOut});
  const auto& y = View<SessionPlayerListMessage>(b, again);
  check(!bitstream::Failed(View<BitStream>(b, kOut)) && x.peer_count == y.peer_count && x.player_count == y.player_count);
  // Only the filled entries are compared: 3 peers mean 12 bytes. The line above has already shown
  // the counts equal, so the count from x serves both sides.
  check(std::memcmp(&x.peer_ids, &y.peer_ids, 4 * static_cast<uint32_t>(x.peer_count)) == 0);
  check(std::memcmp(&x.player_indices, &y.player_indices, 4 * static_cast<uint32_t>(x.player_count)) == 0);
}

void replica(uint8_t* b, uint32_t which, const uint8_t* data, uint32_t n) {
  // Must keep the same order as readers, since one index picks both the factory and the reader
  // that gets its object.
  static rex::GuestFunctionSlot* const factories[] = {&slots::ReplicaSetupMessageCreate, &slots::HistoryResendMessageCreate,
                                                      &slots::PeerReadyMessageCreate};
  static rex::GuestFunctionSlot* const readers[] = {&slots::ReplicaSetupMessageRead, &slots::HistoryResendMessageRead,
                                                    &slots::PeerReadyMessageRead};
  if (n) rex::WriteBytes(b, kData, data, n);
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, *factories[which], {});
  check(m != 0);
  call(b, *readers[which], {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  if (which == 0) {
    const auto& r = View<ReplicaSetupMessage>(b, m);
    check(r.entry_count <= kReplicaSetupMaxEntries);
    // The word just before the array holds its length: entries at 0x60000024 means a count at
    // 0x60000020. With no array the count must be 0. There is no early return above, so this
    // covers failed reads too.
    check(r.entries == 0 ? r.entry_count == 0 : Load32(b, r.entries - 4) == r.entry_count);
  }
}

void registration(uint8_t* b, const uint8_t* data, uint32_t n) {
  if (n < 8) return;
  uint64_t user = 0;
  // Most significant byte first: six zero bytes, then 01 02, give user id 0x0102.
  for (int i = 0; i < 8; ++i) user = (user << 8) | data[i];
  data += 8;
  n -= 8;
  const uint32_t size = kRegistrationBufferSize;
  // Clearing first means a short input leaves zeros behind it, not bytes of an earlier input; a
  // longer one is cut at size.
  rex::FillBytes(b, kBuffer, 0, size);
  rex::WriteBytes(b, kBuffer, data, n < size ? n : size);
  GameSessionAt(b, kRecord).registration = kBuffer;
  rex::Store64(b, kObject + netplayer::kUserId, user);
  // The guards stand only around the one call under test and are lifted straight after it.
  poison(b, kBuffer - kGuard, kGuard, true);
  poison(b, kBuffer + size, kGuard, true);
  const uint32_t found = call(b, slots::RegistrationResultsHasUser, {kRecord, kObject});
  poison(b, kBuffer - kGuard, kGuard, false);
  poison(b, kBuffer + size, kGuard, false);
  check(found <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  g_next = kHeap;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  // Only the stream readers get the shortened length; registration() receives all n bytes.
  const uint32_t wire = n < 400 ? n : 400;
  switch (data[0] % 6) {
    case 0: hello(b, data + 1, wire); break;
    case 1: registration(b, data + 1, n); break;
    case 2: player_list(b, data + 1, wire); break;
    // Remainders 3, 4 and 5 become table indices 0, 1 and 2.
    default: replica(b, data[0] % 6 - 3, data + 1, wire); break;
  }
  return 0;
}
