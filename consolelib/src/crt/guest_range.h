#pragma once
// Byte ranges of guest memory for the stand-in routines: a range may cross
// the 0xE0000000 shift, and never runs past the end of the 32-bit space.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rex/memory.h"

namespace tb::consolelib_detail {

// The part of [address, address + size) that stays inside the 32-bit space.
inline uint32_t ClampToSpace(uint32_t address, uint32_t size) {
  return static_cast<uint32_t>(std::min<uint64_t>(size, rex::kGuestAddressSpace - address));
}

// Calls fn(host pointer, offset, length) for each host-contiguous piece.
template <typename Fn>
inline void ForEachPiece(uint8_t* base, uint32_t address, uint32_t size, Fn&& fn) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t a = address + done;
    uint32_t piece = size - done;
    if (a < rex::kHighRangeStart) piece = std::min(piece, rex::kHighRangeStart - a);
    fn(rex::GuestToHost(base, a), done, piece);
    done += piece;
  }
}

// A big-endian value that may straddle 0xE0000000 or the top of the space
// (where it wraps to 0, as guest addresses do).
template <typename T>
inline T LoadAnywhere(const uint8_t* base, uint32_t address) {
  uint32_t last = address + sizeof(T) - 1;
  bool straddles = last < address || (address < rex::kHighRangeStart && last >= rex::kHighRangeStart);
  if (!straddles) return rex::LoadBE<T>(base, address);
  uint64_t v = 0;
  for (uint32_t i = 0; i < sizeof(T); ++i) v = (v << 8) | rex::Load8(base, address + i);
  return static_cast<T>(v);
}

inline void WriteRange(uint8_t* base, uint32_t address, const void* data, uint32_t size) {
  ForEachPiece(base, address, size, [&](uint8_t* host, uint32_t offset, uint32_t n) {
    std::memcpy(host, static_cast<const uint8_t*>(data) + offset, n);
  });
}

}  // namespace tb::consolelib_detail
