#pragma once
// How many frames are in flight at once, and the per-slot regions of the
// upload memory each of them writes.
#include <cstdint>

namespace tb::native {

inline constexpr uint32_t kFrameSlots = 3;
inline constexpr uint64_t kUploadRegionSize = 0x6000000;    // per frame slot
inline constexpr uint64_t kConstantRegionSize = 0x800000;   // per frame slot

}  // namespace tb::native
