// Input: the stage's room count (one byte), the explosion type (big-endian
// s16) and the room bytes as they arrive, without an end marker of their
// own. An accepted explosion has a type of the table and only rooms of the
// stage up to its end marker or its seventh byte; the check reads nothing
// past those seven bytes.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "effects/effects.h"
#include "world_records/world_records.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"

namespace {

constexpr uint32_t kRooms = 0x3E000000;
constexpr uint32_t kReadable = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t* base = tb::fuzz::GuestMemoryForRun();
  const uint32_t room_count = data[0];
  tb::Store32(base, tb::kRoomCount, room_count);
  const auto type = static_cast<int16_t>((data[1] << 8) | data[2]);
  const size_t n = std::min<size_t>(size - 3, kReadable);
  // Bytes past the input are poison: an accepted list never depends on them.
  std::memset(rex::GuestToHost(base, kRooms), 0xEE, 16);
  std::memcpy(rex::GuestToHost(base, kRooms), data + 3, n);
  const bool accepted = tb::PeerExplosionAcceptable(base, type, kRooms);
  if (!accepted) return 0;
  if (type < 0 || type >= static_cast<int32_t>(tb::kExplosionTypeCount)) std::abort();
  const uint32_t limit = std::min(room_count, tb::kMaxRooms);
  for (uint32_t i = 0; i < kReadable; ++i) {
    const uint8_t room = tb::Load8(base, kRooms + i);
    if (room == tb::kNoRoom) break;
    if (room >= limit) std::abort();
  }
  return 0;
}
