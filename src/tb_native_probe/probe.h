#pragma once
// The native-renderer probe: while the setting tb_native_probe is on, every
// call of the console Direct3D functions is counted per frame, with draw
// statistics. Hooks sit at the entry of each declared function, so the
// counts are the same whichever renderer draws.
#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

#include "rex/ppc_context.h"
#include "tb_native_probe/d3d_names.h"

namespace tb::probe {

// One frame's statistics, taken and zeroed together at the frame end.
struct FrameStatistics {
  uint32_t draws = 0, draws_indexed = 0, vertices = 0, indices = 0;
  std::array<uint32_t, 8> buckets{};  // by primitive type: 1..7 own, others 0
  uint32_t rt_sets = 0, ds_sets = 0, resolves = 0, tiles = 0;
  uint32_t query_begin = 0, query_end = 0, shader_events = 0;
};

struct FrameCounts {
  std::array<uint32_t, kD3dEntryCount> calls{};
  FrameStatistics statistics;
};

// The setting's byte and the flag the hooks test (copied at each swap).
std::atomic<uint8_t>& SettingValue();
uint8_t ProbeEnabled();
// A boolean text (rex::cvar::ReadBoolText) turns it on or off; any other is
// refused and leaves `value`.
bool ParseProbeText(std::string_view text, uint8_t& value);

// The hook of entry `index`, with the function's registers; with the guest
// memory the capture hooks also write their rows.
void Hook(size_t index, rex::PPCContext& ctx, const uint8_t* base = nullptr);
// The swap's hook: refreshes the flag, counts the swap itself only when it
// is on, and runs the frame end; answers whether that wrote the frame.
bool SwapHook();

// Every counter's value, each set to 0 in the same exchange.
FrameCounts TakeFrameCounts();

// The guest address of each entry (0: the tree declares no such function,
// and the entry never counts), and the entries whose hooks are installed.
uint32_t EntryAddress(size_t index);
// Every entry's address looked up now, as EntryAddress's first call does
// (it keeps that look-up).
std::array<uint32_t, kD3dEntryCount> ResolveEntryAddresses();
// Puts a hook before the body of every declared function of the table;
// idempotent. Answers how many entries are hooked.
size_t InstallProbeHooks();

}  // namespace tb::probe
