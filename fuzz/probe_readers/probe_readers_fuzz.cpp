// The first 12 bytes pick three addresses (a read, a text and a program) and
// a length; the rest is laid in guest memory at each of them. No read may
// leave its window, and a program's length stays within 3 x 1024 words.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "rex/memory.h"
#include "tb_native_probe/guest_readers.h"

namespace {

uint32_t word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

rex::GuestMemory& memory() {
  static rex::GuestMemory m;
  static const bool reserved = m.Reserve();
  if (!reserved) std::abort();
  return m;
}

void lay(uint8_t* base, uint32_t address, const uint8_t* data, size_t size) {
  const uint64_t end = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(size, end - address));
  if (n != 0) std::memcpy(base + rex::GuestOffset(address), data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint8_t* base = memory().base();
  const uint32_t read_at = word(data), text_at = word(data + 4), program_at = word(data + 8);
  const uint32_t length = word(data + 12) & 0xFFFF;
  const uint8_t* rest = data + 16;
  const size_t rest_size = size - 16;
  for (uint32_t a : {read_at, text_at, program_at}) lay(base, a, rest, rest_size);
  std::vector<uint8_t> buffer(length);
  const bool read = tb::probe::ReadGuestBytes(base, buffer.data(), read_at, length);
  const uint64_t end = read_at >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
  if (read && (read_at == 0 || uint64_t(read_at) + length > end)) std::abort();
  tb::probe::ReadGuestWord(base, read_at);
  if (tb::probe::ReadGuestCString(base, text_at).size() > 64) std::abort();
  const uint32_t words = tb::probe::CfMicrocodeDwords(base, program_at);
  if (words > 3 * 1024 || words % 3 != 0) std::abort();
  // Leave the memory as it was for the next input.
  std::vector<uint8_t> zero(rest_size, 0);
  for (uint32_t a : {read_at, text_at, program_at}) lay(base, a, zero.data(), zero.size());
  return 0;
}
