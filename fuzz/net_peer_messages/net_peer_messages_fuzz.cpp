// The bytes of one message through the reader of its class: no read may
// pass the bytes given (a short read fails the stream), a name stays
// terminated inside its field, and what was read, written again, reads back
// the same fields.
//
// Input: a byte choosing the class (peer introduction, an id notice, a
// player announcement, signed values), then the message's wire bytes.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/bit_stream.h"
#include "net_session/transport_classes.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5F000000, kData = 0x5F000100, kOut = 0x5F000200, kOutData = 0x5F000300;
constexpr uint32_t kTables = 0x5F100000;

uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

struct Kind {
  rex::GuestFunctionSlot* factory;
  rex::GuestFunctionSlot* read;
  rex::GuestFunctionSlot* write;
  uint32_t size;
};

// The class-id operation of every table: the id kept in the table's word +64.
rex::GuestFunctionSlot& g_class_id = slots::HandFireEventSend;

void install(uint8_t* b) {
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  rex::SetDouble(g_class_id, [](PPCContext& c, uint8_t* m) { c.r3.u64 = Load32(m, Load32(m, c.r3.u32) + 64); });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  const uint32_t words[] = {kPeerIntroClassWord, kPeerFlagAClassWord, kPlayerAnnounceClassWord, kObjectFlagClassWord,
                            kPeerFlagBClassWord, kRefValuesClassWord};
  const uint32_t ids[] = {18, 20, 21, 22, 23, 77};
  for (int i = 0; i < 6; ++i) {
    const uint32_t t = kTables + 0x100 * static_cast<uint32_t>(i);
    Store32(b, words[i], t);
    Store32(b, t + 4 * kMessageOpClassId, g_class_id.guest_address());
    Store32(b, t + 64, ids[i]);
  }
}

bool same_fields(uint8_t* b, uint32_t x, uint32_t y, uint32_t size) {
  return std::memcmp(rex::GuestToHost(b, x + 40), rex::GuestToHost(b, y + 40), size - 40) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 200) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  static const Kind kinds[] = {
      {&slots::PeerIntroMessageCreate, &slots::PeerAnnounceRead, &slots::PeerAnnounceWrite, sizeof(PeerIntroMessage)},
      {&slots::PeerFlagBMessageCreate, &slots::IdMessageRead, &slots::IdMessageWrite, sizeof(IdMessage)},
      {&slots::PlayerAnnounceMessageCreate, &slots::PlayerAnnounceMessageRead, &slots::MessageForwardA,
       sizeof(PlayerAnnounceMessage)},
      {&slots::RefValuesMessageCreate, &slots::RefValuesMessageRead, &slots::RefValuesMessageWrite, sizeof(RefValuesMessage)},
  };
  const Kind& k = kinds[data[0] % 4];
  g_next = kHeap;
  const uint32_t n = static_cast<uint32_t>(size - 1);
  if (n) rex::WriteBytes(b, kData, data + 1, n);
  call(b, slots::BitStreamInit, {kStream, kData, n});
  const uint32_t m = call(b, *k.factory, {});
  check(m != 0);
  call(b, *k.read, {m, kStream});
  const BitStream& s = View<BitStream>(b, kStream);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  if (k.read == &slots::PlayerAnnounceMessageRead)
    check(std::memchr(View<PlayerAnnounceMessage>(b, m).name, 0, kPlayerNameBytes) != nullptr);
  if (bitstream::Failed(s)) return 0;
  // Written again, the fields read back the same.
  call(b, slots::BitStreamInit, {kOut, kOutData, 256});
  call(b, *k.write, {m, kOut});
  View<BitStream>(b, kOut).byte_index = 0;
  View<BitStream>(b, kOut).bit_offset = 0;
  const uint32_t again = call(b, *k.factory, {});
  call(b, *k.read, {again, kOut});
  check(!bitstream::Failed(View<BitStream>(b, kOut)));
  if (k.read == &slots::PlayerAnnounceMessageRead) {
    // Name bytes past the terminator are not carried.
    const auto& x = View<PlayerAnnounceMessage>(b, m);
    const auto& y = View<PlayerAnnounceMessage>(b, again);
    check(std::strcmp(x.name, y.name) == 0 && x.network_id == y.network_id && x.user_id == y.user_id &&
          x.object_id == y.object_id && x.owner_peer_id == y.owner_peer_id && x.activate == y.activate &&
          x.user_flag == y.user_flag);
  } else {
    check(same_fields(b, m, again, k.size));
  }
  return 0;
}
