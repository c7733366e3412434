// A 0x5d event read from arbitrary bytes: every field comes back within its
// width (an index of 0..63, single-bit flags), the read never reports a
// position past the bytes without failing the stream, and a message read
// as a respawn keeps no damage fields.
#include "object_event_read.h"

#include <cstdlib>
#include <cstring>

#include "lobby_control/lobby_cycle.h"
#include "net_transport/bit_stream.h"

namespace tb::fuzz {
namespace {

constexpr uint32_t kStream = 0x31000000, kStorage = 0x31001000, kMessage = 0x31002000;
constexpr uint32_t kStackTop = 0x7FF00000;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

void ReadObjectEvent(uint8_t* base, const uint8_t* data, size_t size) {
  if (size > 512) size = 512;
  std::memset(rex::GuestToHost(base, kStorage), 0x5A, 1024);
  if (size) std::memcpy(rex::GuestToHost(base, kStorage), data, size);
  std::memset(rex::GuestToHost(base, kMessage), 0, sizeof(StageObjectEventMessage));
  auto& s = View<BitStream>(base, kStream);
  s.bit_offset = 0;
  s.byte_index = 0;
  s.buffer = kStorage;
  s.capacity = static_cast<uint32_t>(size);
  PPCContext ctx{};
  ctx.r1.u64 = kStackTop - 0x1000;
  slots::StageObjectEventRead.Call(ctx, base, kMessage, kStream);
  const auto& e = View<StageObjectEventMessage>(base, kMessage);
  check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
  check(e.object_index < kNetStageObjects && e.respawn_toggle <= 1 && e.kind <= 1 && e.destroyed <= 1);
  if (e.kind == kObjectEventRespawn) check(e.destroyed == 0 && e.damage_level == 0);
}

}  // namespace tb::fuzz
