#pragma once
// The game's zlib inflate calls on its 56-byte guest stream record, served
// by the host zlib: the record's pointers, counts and totals are carried
// over on every call; the host state lives beside it, keyed by the record's
// address. The record's allocation routines are not called (the host
// library keeps its state in host memory).
#include <cstddef>
#include <cstdint>

#include "tb_pch.h"

namespace tb::zstream {
inline constexpr uint32_t kNextIn = 0, kAvailIn = 4, kTotalIn = 8, kNextOut = 12, kAvailOut = 16,
                          kTotalOut = 20, kMessage = 24, kState = 28, kZAlloc = 32, kZFree = 36,
                          kOpaque = 40, kDataType = 44, kAdler = 48, kRecordSize = 56;
// Host states still open (for tests).
size_t OpenStreams();
// Blocks the host library holds for them (for tests).
size_t HeldAllocations();
void Reset();
}  // namespace tb::zstream

// (stream, version string, record size) -> zlib status.
TB_DECLARE_GUEST(ZlibInflateInit, 0)
// (stream, flush) -> zlib status.
TB_DECLARE_GUEST(ZlibInflate, 0)
// (stream) -> zlib status.
TB_DECLARE_GUEST(ZlibInflateEnd, 0)
