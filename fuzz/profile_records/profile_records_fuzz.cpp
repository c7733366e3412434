// Input: a first byte choosing the reader. 0..127: the rest is a profile
// file's text; every setting parsed must be well formed (a byte block of at
// most 1000 bytes). 128..255: the rest is the system's answer to a profile
// read: eight 40-byte setting records (missing bytes read as 0) and after
// them the bytes byte-block records point into; it goes through the slot's
// reader, which must keep every copy inside the slot's 1000-byte buffers.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "../fuzz_guest_memory.h"
#include "consolelib/user_services.h"
#include "players/local_players.h"

namespace {

using namespace tb;

constexpr uint32_t kSlot = 0x50000000;
constexpr uint32_t kBlock = 0x50100000;
constexpr uint32_t kData = 0x50200000;
constexpr uint32_t kBuffers = 0x50300000;  // one 1000-byte buffer per setting, 0x1000 apart
constexpr uint32_t kGuard = 0xA5;
constexpr uint32_t kStackTop = 0x7FF00000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] < 128) {
    for (const auto& s : user_services::ParseProfile(
             std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))) {
      if (s.bytes.size() > user_services::kProfileBlockLimit) __builtin_trap();
    }
    return 0;
  }
  uint8_t* base = fuzz::GuestMemoryForRun();
  PPCContext ctx{};
  rex::FillBytes(base, kSlot, 0, kPlayerSlotSize);
  rex::FillBytes(base, kBlock, 0, 8 + 8 * 40);
  rex::FillBytes(base, kData, 0, 0x10000);
  rex::FillBytes(base, kBuffers, kGuard, 8 * 0x1000);
  // Setting ids of every type, and the records the system answered.
  for (uint32_t i = 0; i < 8; ++i) Store32(base, kProfileSettingIds + 4 * i, (i % 7 + 1) << 28 | i);
  const size_t records = std::min<size_t>(size - 1, 8 * 40);
  rex::WriteBytes(base, kBlock + 8, data + 1, records);
  const size_t rest = size - 1 - records;
  rex::WriteBytes(base, kData, data + 1 + records, std::min<size_t>(rest, 0x10000));
  Store32(base, kBlock + 4, kBlock + 8);
  // Byte-block records point into the data; any other address is the input's.
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t r = kBlock + 8 + 40 * i;
    if (Load32(base, r + 36) != 0) Store32(base, r + 36, kData + (Load32(base, r + 36) & 0x7FFF));
    Store32(base, kSlot + kSlotProfileCopies + 40 * i + 36, kBuffers + 0x1000 * i);
  }
  Store32(base, kSlot + kSlotProfileBlock, kBlock);
  ctx.r1.u64 = kStackTop - 0x100;
  ctx.r3.u64 = kSlot;
  slots::FinishReadProfileSettings.CallPlaced(ctx, base);
  if (ctx.r3.u32 != 1) __builtin_trap();
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t buffer = kBuffers + 0x1000 * i;
    for (uint32_t b = kProfileBlockBytes; b < 0x1000; ++b)
      if (Load8(base, buffer + b) != kGuard) __builtin_trap();
    if (Load32(base, kSlot + kSlotProfileCopies + 40 * i + 32) > kProfileBlockBytes && (i % 7 + 1) == 6)
      __builtin_trap();
    ctx.r3.u64 = kSlot;
    ctx.r4.u64 = i;
    slots::ProfileSettingValue.Call(ctx, base);
  }
  return 0;
}
