// The game's bytes of a datagram through the shared world's readers, picked
// by the class id the bytes begin with, as the receive engine picks them: no
// read may pass the bytes given without failing the stream, and what was
// read, written and read again writes the same bits.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_replication/game_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_session/object_table.h"
#include "shared_world_readers.h"

namespace {

using namespace tb;

// Fixed guest addresses for one run. Input is capped at 256 bytes, so kData ends well before kOut,
// and each 512-byte output buffer ends before the next stream begins.
constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100;
constexpr uint32_t kOut = 0x5F001000, kOutData = 0x5F001100, kAgain = 0x5F002000, kAgainData = 0x5F002100;
constexpr uint32_t kPlainTable = 0x5F100000;  // class 90, whose factory is the peer layer's
constexpr uint32_t kOutBytes = 512;

uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Only the plain-block path in make uses size; a factory settles its own allocation. The read and
// write of a row must agree on the wire layout, or the round trip aborts.
struct Reader {
  uint32_t class_id;
  rex::GuestFunctionSlot* factory;  // null: a plain block of `size`
  rex::GuestFunctionSlot* read;
  rex::GuestFunctionSlot* write;
  uint32_t size;
  bool round_trip;  // the direction words of 0x5c go through the game's maths
};

const Reader kReaders[] = {
    {0x30, &slots::PlayerHitMessageCreate, &slots::PlayerHitMessageRead, &slots::PlayerHitMessageWrite,
     sizeof(PlayerHitMessage), true},
    {0x31, &slots::WeaponFireCreate, &slots::WeaponFireRead, &slots::WeaponFireWrite, sizeof(WeaponFireMessage), true},
    {0x32, &slots::ObjectStateChangeCreate, &slots::ObjectStateChangeRead, &slots::ObjectStateChangeWrite,
     sizeof(ObjectStateChangeMessage), true},
    {0x33, &slots::ObjectAmountAddCreate, &slots::ObjectAmountRead, &slots::ObjectAmountWrite,
     sizeof(ObjectAmountMessage), true},
    {0x34, &slots::ObjectAmountSubtractCreate, &slots::ObjectAmountRead, &slots::ObjectAmountWrite,
     sizeof(ObjectAmountMessage), true},
    {0x4C, &slots::ObjectGenerationWaitCreate, &slots::ObjectGenerationWaitRead, &slots::ObjectGenerationWaitWrite,
     sizeof(ObjectAmountMessage), true},
    {0x59, &slots::ThingPresenceCreate, &slots::ThingPresenceRead, &slots::ThingPresenceWrite,
     sizeof(ThingPresenceMessage), true},
    {0x5A, nullptr, &slots::ObjectStateMessageRead, &slots::ObjectStateMessageWrite, sizeof(ObjectStateMessage), true},
    {0x5C, &slots::EffectEventCreate, &slots::EffectEventRead, &slots::EffectEventWrite, sizeof(EffectEventMessage),
     false},
};

// The class-id operation of the plain table: the id in the table's word +64.
rex::GuestFunctionSlot& g_class_id = slots::HandFireEventSend;

// Runs once per process. The doubles go in first, so any registration SharedWorldClassesRegister
// makes reaches the empty one.
void install(uint8_t* b) {
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
    // Bump allocation in 16-byte steps: a request for 40 bytes moves g_next by 48. Past kHeapEnd
    // the result is 0, which the caller must check.
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
  // A message's first word is the address of its table, so two loads lead from the message to its
  // id.
  rex::SetDouble(g_class_id, [](PPCContext& c, uint8_t* m) { c.r3.u64 = Load32(m, Load32(m, c.r3.u32) + 64); });
  // Static because SetFunctionTable gets a pointer into the vector, which has to outlive this
  // call.
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  call(b, slots::SharedWorldClassesRegister, {});
  Store32(b, kPlainTable + 4 * kMessageOpClassId, g_class_id.guest_address());
  Store32(b, kPlainTable + 64, kObjectStateClassId);
}

// Without a factory the block is cleared first and only then given its table word; the other order
// would wipe the word that the class-id operation follows.
uint32_t make(uint8_t* b, const Reader& r) {
  if (r.factory != nullptr) return call(b, *r.factory, {});
  const uint32_t m = g_next;
  g_next += (r.size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, m), 0, r.size);
  Store32(b, m, kPlainTable);
  return m;
}

// Clearing the buffer keeps the spare bits of the last byte at zero, so two outputs can be
// compared by whole bytes. Returns the length in bits, and aborts if the message overruns the
// buffer.
uint64_t write_out(uint8_t* b, const Reader& r, uint32_t m, uint32_t stream, uint32_t data) {
  std::memset(rex::GuestToHost(b, data), 0, kOutBytes);
  call(b, slots::BitStreamInit, {stream, data, kOutBytes});
  call(b, *r.write, {m, stream});
  check(!bitstream::Failed(View<BitStream>(b, stream)));
  return bitstream::BitPosition(View<BitStream>(b, stream));
}

}  // namespace

namespace tb::fuzz {

void ReadSharedWorldMessage(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256) return;
  const Reader* reader = nullptr;
  for (const Reader& r : kReaders)
    if (r.class_id == data[0]) reader = &r;
  if (reader == nullptr) return;
  uint8_t* b = GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  // Rewinding before make gives each input the whole arena.
  g_next = kHeap;
  const auto n = static_cast<uint32_t>(size);
  rex::WriteBytes(b, kData, data, n);
  // The class id byte stays in the stream: n counts it, and the reader meets it first.
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = make(b, *reader);
  check(m != 0);
  call(b, *reader->read, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  // Running out of bytes is a valid outcome, but the fields may be incomplete, so nothing is
  // written back.
  if (bitstream::Failed(s)) return;
  // The write must succeed for 0x5c too; only the comparison of a second pass is left out for it.
  const uint64_t bits = write_out(b, *reader, m, kOut, kOutData);
  if (!reader->round_trip) return;
  // Reopens the same stream at its start over the bytes just written. The capacity is the full
  // buffer, not the written length.
  call(b, slots::BitStreamInit, {kOut, kOutData, kOutBytes});
  const uint32_t again = make(b, *reader);
  call(b, *reader->read, {again, kOut});
  check(!bitstream::Failed(View<BitStream>(b, kOut)));
  // Lengths are compared before bytes. For 13 bits, (13 + 7) / 8 gives 2 bytes, with the 3 spare
  // bits included.
  check(write_out(b, *reader, again, kAgain, kAgainData) == bits);
  check(std::memcmp(rex::GuestToHost(b, kOutData), rex::GuestToHost(b, kAgainData), (bits + 7) / 8) == 0);
}

}  // namespace tb::fuzz
