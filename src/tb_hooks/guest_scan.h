#pragma once
// Scans of guest memory step over space the runtime reports as untaken
// (the whole space is mapped, so what lies there reads as zeros).
#include <algorithm>
#include <cstdint>

#include "consolelib/system_heap.h"
#include "rex/diagnostics.h"

namespace tb::hooks {

// Where this runtime places the console's physical blocks (textures, vertex
// buffers): the system heaps' range.
inline constexpr uint32_t kPhysicalWindowStart = sysheap::kRangeBase;
inline constexpr uint32_t kPhysicalWindowEnd = sysheap::kRangeEnd;

// fn(start, end) for every part of [start, end) inside a taken region, in
// address order.
template <class Fn>
void ForEachTakenSpan(uint32_t start, uint64_t end, Fn&& fn) {
  uint64_t at = start;
  while (at < end) {
    const auto region = rex::NextGuestRegion(static_cast<uint32_t>(at));
    if (!region || region->base >= end) return;
    const uint64_t stop = std::min<uint64_t>(region->end(), end);
    fn(region->base, stop);
    at = stop;
  }
}

}  // namespace tb::hooks
