#pragma once
// Debug overlays drawn over the frame, and the whole-pixel form of the text
// position step.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The memory statistics overlay.
inline constexpr uint32_t kMemoryOverlayLineY = 0x82F0E820;  // word: y of the next line
inline constexpr uint32_t kMemoryOverlayByteScale = 0x82002FF8;  // double
inline constexpr uint32_t kMemoryOverlaySystemFormat = 0x82003000;
inline constexpr uint32_t kMemoryOverlayPoolFormat = 0x82002FA0;
inline constexpr int32_t kMemoryOverlayFirstLineY = 30;
inline constexpr int32_t kMemoryOverlaySystemLineGap = 20;
inline constexpr int32_t kMemoryOverlayPoolLineGap = 10;
inline constexpr uint32_t kMemoryOverlayLineSize = 256;

// The record of the system library's memory status query
// (SystemMemoryStatusQuery): the total and available physical bytes at +8
// and +12.
struct SystemMemoryStatus {
  be<uint32_t> unused0[2];
  be<uint32_t> total_physical;      // +8
  be<uint32_t> available_physical;  // +12
  be<uint32_t> unused16[4];
};
static_assert(sizeof(SystemMemoryStatus) == 32);

}  // namespace tb

// () -> one line of system memory and one per game pool drawn over the frame.
TB_DECLARE_GUEST_SIGNED(DrawMemoryStatsOverlay, 0x8209CDB0, void())  // also known as DrawNetworkStatsOverlay
// (out handle address, in handle address, x, y as integers) -> the out
// handle address; the text placed at that whole-pixel position.
TB_DECLARE_GUEST_SIGNED(TextPlaceHelper, 0x820914C0, uint32_t(uint32_t, uint32_t, int32_t, int32_t))
