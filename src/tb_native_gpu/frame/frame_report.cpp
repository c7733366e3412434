/*
 * Turns GPU timestamps into log lines and keeps the geometry caches within a byte budget.
 * ReadFrameTimestamps reads one slot's queries and feeds them to CountGpuFrame, which accumulates
 * in state kept across frames and yields a line once per full window. ReportProfiledFrame waits
 * for the profiled frame's fence, then has ProfileReport break its ticks down by operation and by
 * kind. CheckGeometryBudget sums both caches and hands stale entries back to the pool each came
 * from.
 */
#include "tb_native_gpu/frame/frame_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "rex/logging.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/draw/draw_state.h"
#include "tb_native_gpu/frame/frame_end_state.h"

namespace tb::native {
namespace {

auto log() { return rex::GetLogger("krnl"); }

// Groups draws by the part of the label from " vs " on, so draws that differ only in the text
// before it share one kind. Other labels group by their first word, or by the whole label when it
// has no space.
std::string kind_of(const std::string& label) {
  if (label.starts_with("draw#")) {
    size_t vs = label.find(" vs ");
    return vs == std::string::npos ? label : label.substr(vs);
  }
  return label.substr(0, label.find(' '));
}

// An entry last used in frame 100 is released from frame 701 on. The map entry goes together with
// its pool allocation, so no later lookup can find memory already given back.
template <typename Map>
uint64_t release_unused(NativeRendererState& s, Map& entries, BufferPool& pool, uint64_t frame) {
  uint64_t released = 0;
  for (auto it = entries.begin(); it != entries.end();) {
    auto& e = it->second;
    if (frame >= e.last_frame + kGeometryUnusedFrames) {
      // Copied out first, because the reference dies with the erase below.
      PoolAllocation a = e;
      PoolRelease(s, pool, a);
      it = entries.erase(it);
      ++released;
    } else {
      ++it;
    }
  }
  return released;
}

}  // namespace

std::optional<std::string> CountGpuFrame(GpuFrameTimes& t, uint64_t start, uint64_t end, uint64_t copy_start,
                                         double ticks_per_ms) {
  // Ticks are unsigned, so an end at or before the start counts as 0 instead of wrapping to a huge
  // time. With 1000 ticks per ms, start 5000, end 9000 and copy start 4500 give 4 ms of GPU time
  // and 0.5 ms of lead.
  double gpu = end > start ? double(end - start) / ticks_per_ms : 0.0;
  double lead = 0.0;
  // A copy start from another frame is far away or after the frame's start.
  if (start > copy_start && double(start - copy_start) < 100.0 * ticks_per_ms)
    lead = double(start - copy_start) / ticks_per_ms;
  t.sum_ms += gpu;
  t.max_ms = std::max(t.max_ms, gpu);
  t.lead_sum_ms += lead;
  // Frames without a usable copy start still count here, so they pull the average copy time down.
  if (++t.count < kGpuTimeFrames) return std::nullopt;
  std::string line = fmt::format("TBNATIVE gpu time per frame: {:.2f} ms (max {:.2f}) + constants copy {:.2f} ms",
                                 t.sum_ms / t.count, t.max_ms, t.lead_sum_ms / t.count);
  t = {};
  return line;
}

std::vector<std::string> ProfileReport(uint64_t frame, std::span<const std::string> labels,
                                       std::span<const uint64_t> ticks, double ticks_per_ms) {
  size_t n = std::min(labels.size(), ticks.size());
  struct Op {
    double ms;
    const std::string* label;
  };
  std::vector<Op> ops;
  std::map<std::string, std::pair<double, uint32_t>> kinds;
  // Each timestamp closes the operation it labels, so an operation's time is the gap to the tick
  // before it. Entry 0 is only the origin.
  for (size_t i = 1; i < n; ++i) {
    double ms = ticks[i] > ticks[i - 1] ? double(ticks[i] - ticks[i - 1]) / ticks_per_ms : 0.0;
    ops.push_back({ms, &labels[i]});
    auto& k = kinds[kind_of(labels[i])];
    k.first += ms;
    k.second += 1;
  }
  // Taken from first to last tick, not summed from the operations: ticks 1000, 3000, 2500 at 1000
  // per ms give operations of 2 and 0 ms but a total of 1.5 ms.
  double total = n >= 2 && ticks[n - 1] > ticks[0] ? double(ticks[n - 1] - ticks[0]) / ticks_per_ms : 0.0;
  std::vector<std::string> lines;
  lines.push_back(fmt::format("TBNATIVE profile frame {}: {} operations, {:.3f} ms GPU", frame, n ? n - 1 : 0, total));
  std::stable_sort(ops.begin(), ops.end(), [](const Op& a, const Op& b) { return a.ms > b.ms; });
  for (size_t i = 0; i < ops.size() && i < 25; ++i)
    lines.push_back(fmt::format("TBNATIVE profile op {:.3f} ms {}", ops[i].ms, *ops[i].label));
  std::vector<std::pair<double, std::string>> named;
  for (const auto& [kind, v] : kinds) named.push_back({v.first, fmt::format("{} x{}", kind, v.second)});
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < named.size() && i < 20; ++i)
    lines.push_back(fmt::format("TBNATIVE profile kind {:.3f} ms {}", named[i].first, named[i].second));
  return lines;
}

void CheckGeometryBudget(NativeRendererState& s, bool stats_on) {
  uint64_t total = 0;
  for (const auto& [key, e] : s.draw->vertex.geometry) total += e.capacity;
  for (const auto& [key, e] : s.draw->index.entries) total += e.capacity;
  // Exactly 256 MB is still within budget. The sum counts allocated capacity, and the logged size
  // is the one before the release.
  if (total > kGeometryBudgetBytes) {
    log()->info("TBNATIVE geometry cache {} MB over budget: unused entries released", total >> 20);
    uint64_t frame = s.frame_number.load();
    release_unused(s, s.draw->vertex.geometry, s.upload->vertex_pool, frame);
    release_unused(s, s.draw->index.entries, s.upload->index_pool, frame);
  } else if (stats_on) {
    log()->info("TBNATIVE geometry cache {} MB ({} vertex, {} index buffers)", total >> 20, s.draw->vertex.geometry.size(),
                s.draw->index.entries.size());
  }
}

void ReadFrameTimestamps(NativeRendererState& s, uint32_t slot) {
  if (!s.timing_queries) return;
  uint64_t frame[2] = {};
  uint64_t copy = 0;
  // Each slot owns two neighbouring frame queries, and the copy queries start at index 6: slot 1
  // uses 2 and 3 for the frame and 7 for the copy.
  if (!s.timing_queries->GetTimestamps(2 * slot, frame)) return;
  // A query that was never written must not be read.
  if (!s.end->copy_timed[slot] || !s.timing_queries->GetTimestamps(slot + 6, std::span(&copy, 1))) copy = 0;
  s.end->copy_timed[slot] = false;
  double ticks_per_ms = s.timing_queries->TicksPerMicrosecond() * 1000.0;
  if (auto line = CountGpuFrame(s.end->gpu_times, frame[0], frame[1], copy, ticks_per_ms)) log()->info("{}", *line);
}

void ReportProfiledFrame(NativeRendererState& s) {
  if (!s.profiled || !s.profile_queries) return;
  // The frame must already be submitted with this fence, otherwise its timestamps are not there to
  // read. Once waited for, the slot's fence is no longer marked pending.
  s.queue->WaitForFence(s.frame.fence);
  s.frame.fence_pending[s.frame.slot] = false;
  std::vector<uint64_t> ticks(s.profile_labels.size());
  if (!ticks.empty() && s.profile_queries->GetTimestamps(0, ticks)) {
    double ticks_per_ms = s.profile_queries->TicksPerMicrosecond() * 1000.0;
    for (const auto& line : ProfileReport(s.frame_number.load() + 1, s.profile_labels, ticks, ticks_per_ms))
      log()->info("{}", line);
  }
  s.profiled = false;
}

}  // namespace tb::native
