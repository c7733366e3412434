/*
 * Copies bytes out of guest memory and measures shader microcode for the probe's captures. Word
 * reads and the microcode walk go through the one checked copy, while the string read applies the
 * same window test byte by byte. Nothing here keeps state, and a failed read comes back as false,
 * 0 or a shortened text.
 */
#include "tb_native_probe/guest_readers.h"

#include <algorithm>
#include <cstring>

#include "rex/memory.h"

namespace tb::probe {
namespace {

constexpr uint32_t kCStringMax = 64;
constexpr uint32_t kMaxPairs = 512;
constexpr uint32_t kMaxEnd = 1024;

uint64_t window_end(uint32_t address) {
  return address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
}

bool is_exec(uint32_t opcode) { return (opcode >= 1 && opcode <= 6) || opcode == 13 || opcode == 14; }
bool ends(uint32_t opcode) { return opcode == 2 || opcode == 4 || opcode == 6 || opcode == 14; }

}  // namespace

bool ReadGuestBytes(const uint8_t* base, void* destination, uint32_t address, uint32_t length) {
  if (base == nullptr || address == 0) return false;
  if (uint64_t(address) + length > window_end(address)) return false;
  if (length == 0) return true;  // the destination may be no buffer at all
  std::memcpy(destination, base + rex::GuestOffset(address), length);
  return true;
}

// A 0 can be a stored zero or a failed read; the caller cannot tell which.
uint32_t ReadGuestWord(const uint8_t* base, uint32_t address) {
  uint8_t b[4];
  if (!ReadGuestBytes(base, b, address, 4)) return 0;
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

std::string ReadGuestCString(const uint8_t* base, uint32_t address) {
  std::string out;
  if (base == nullptr || address == 0) return out;
  for (uint32_t i = 0; i < kCStringMax; ++i) {
    const uint64_t at = uint64_t(address) + i;
    if (at >= window_end(address)) break;  // also where the address would wrap
    const char c = static_cast<char>(base[rex::GuestOffset(static_cast<uint32_t>(at))]);
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

uint32_t CfMicrocodeDwords(const uint8_t* base, uint32_t address) {
  if (address == 0) return 0;
  uint32_t max_end = 0, min_address = 4096;
  bool end_seen = false;
  for (uint32_t pair = 0;; ++pair) {
    const uint32_t at = address + 12 * pair;
    if (uint64_t(address) + 12ull * pair + 12 > window_end(address)) break;
    const uint32_t w0 = ReadGuestWord(base, at), w1 = ReadGuestWord(base, at + 4), w2 = ReadGuestWord(base, at + 8);
    // Three words hold two 48-bit instructions. With w0 = 0x2001 and w1 = 0x2000 the first has
    // address 1, count 2 and opcode 2, so it ends at 3 and the answer is 9 words.
    const struct {
      uint32_t address, count, opcode;
    } instructions[2] = {{w0 & 0xFFF, (w0 >> 12) & 7, (w1 >> 12) & 0xF}, {(w1 >> 16) & 0xFFF, (w1 >> 28) & 7, w2 >> 28}};
    for (const auto& i : instructions) {
      if (!is_exec(i.opcode)) continue;
      min_address = std::min(min_address, i.address);
      max_end = std::max(max_end, i.address + i.count);
      if (ends(i.opcode)) end_seen = true;
    }
    // Exec addresses count the same 12-byte units as the pairs, so the control flow stops where
    // the lowest exec body begins; reading on would take shader instructions for control flow.
    if (pair + 1 >= kMaxPairs || pair + 1 >= min_address) break;
  }
  if (end_seen && min_address != 0 && max_end >= 1 && max_end <= kMaxEnd) return 3 * max_end;
  return 0;
}

}  // namespace tb::probe
