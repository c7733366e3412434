#pragma once
// What the frame end reports besides the frame lines: the GPU time per frame
// from the frame-timing timestamps, the GPU profile of one requested frame,
// and the geometry caches' budget.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tb_native_gpu/core/native_state.h"
#include "tb_native_gpu/frame/frame_stats.h"

namespace tb::native {

inline constexpr uint32_t kGpuTimeFrames = 600;

// One finished frame's timestamps (ticks of `ticks_per_ms`): its start, end
// and its constant copy's start. Every 600 frames the line to log.
std::optional<std::string> CountGpuFrame(GpuFrameTimes& t, uint64_t start, uint64_t end, uint64_t copy_start,
                                         double ticks_per_ms);

// The profile of frame `frame` (counted from 1) from its labels and their
// timestamps (one each, the first "start").
std::vector<std::string> ProfileReport(uint64_t frame, std::span<const std::string> labels,
                                       std::span<const uint64_t> ticks, double ticks_per_ms);

inline constexpr uint64_t kGeometryBudgetBytes = 256ull << 20;
inline constexpr uint64_t kGeometryUnusedFrames = 601;
// Over budget, entries unused for 601 frames go back to their pools.
void CheckGeometryBudget(NativeRendererState& s, bool stats_on);

// The steps of the frame end that read the timestamps: the GPU time of the
// slot just waited for, and the profile of the current frame when it is
// profiled (waits for its fence).
void ReadFrameTimestamps(NativeRendererState& s, uint32_t slot);
void ReportProfiledFrame(NativeRendererState& s);

}  // namespace tb::native
