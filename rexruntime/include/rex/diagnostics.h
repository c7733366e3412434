#pragma once
// What the runtime tells the port's diagnostics: the guest clock, the guest
// threads with their registers, the guest memory in use, the command
// processor's counters and whether a network game runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rex/ppc_context.h"

namespace rex {

namespace chrono {
// The guest time base the program configures.
inline constexpr uint64_t kGuestTicksPerSecond = 49875000;
// Guest ticks since an arbitrary start, from the host's monotonic clock.
uint64_t QueryGuestTickCount();
// Tests put a clock of their own in place (an empty function restores it).
void SetGuestTickSourceForTesting(std::function<uint64_t()> source);
}  // namespace chrono

// One guest thread as the diagnostics see it: a copy of its registers taken
// while it runs, so the values belong to one moment only roughly.
struct GuestThreadSnapshot {
  uint32_t thread_id = 0;
  uint32_t start_address = 0;  // the guest entry it was started at (0: a host caller)
  uint32_t stack_base = 0;
  uint32_t stack_size = 0;
  PPCContext context;
};
std::vector<GuestThreadSnapshot> ListGuestThreads();

// Guest memory in use: the image, every live guest stack and the regions
// their owners registered. The whole space is mapped, so a read never
// faults; what is not in use holds nothing worth reading.
struct GuestRegion {
  uint32_t base = 0;
  uint32_t size = 0;
  uint64_t end() const { return uint64_t(base) + size; }
};
// A region registered again at the same base takes the new size (an owner
// whose part in use grows or shrinks); size 0 removes it.
void RegisterGuestRegion(uint32_t base, uint32_t size);
void UnregisterGuestRegion(uint32_t base);
// The region holding `address`, none when no region does.
std::optional<GuestRegion> QueryGuestRegion(uint32_t address);
// From `address` to the end of the region holding it, else the lowest region
// above it; none when no region lies there. Scans of a window step by it over space nothing took.
std::optional<GuestRegion> NextGuestRegion(uint32_t address);

// The classic renderer's command processor: a count that changes as it
// works, and its ring's read and write index. This runtime has none (the
// native renderer draws), so the answer is none unless a source is set.
struct CommandProcessorCounters {
  uint32_t count = 0;
  uint32_t read_index = 0;
  uint32_t write_index = 0;
};
void SetCommandProcessorSource(std::function<std::optional<CommandProcessorCounters>()> source);
std::optional<CommandProcessorCounters> ReadCommandProcessorCounters();

// The guest vertical-blank rate in Hz, from the setting vblank_rate_hz
// (0 keeps the console's 60 Hz).
double VblankRateHz();

namespace kernel::xam {
// True while a network game runs; the network code sets it.
bool TbNetworkGameActive();
void SetTbNetworkGameActive(bool active);
}  // namespace kernel::xam

}  // namespace rex
