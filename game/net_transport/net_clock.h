#pragma once
// The network layer's clock: microseconds of the console's time base since
// network start-up, brought up to date once a frame. Per-frame logic reads
// the cached milliseconds of that update, so every reader in a frame sees
// the same time.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

struct NetClock {
  be<uint64_t> step_us;              // +0 the last step, at most one second when measured
  be<uint64_t> since_base_us;        // +8 as of the last update
  be<float> scaled_step;             // +16 seconds, after the time scale
  be<uint32_t> scaled_ms;            // +20 the scaled total / 1000
  be<uint64_t> base_time;            // +24 NetTimeNow at NetClockInit
  be<uint64_t> last_update;          // +32
  be<float> step_override;           // +40 frame step handed in by NetTimerWrap
  be<float> step_rate;               // +44 1 / step seconds
  be<uint64_t> previous_update;      // +48
  be<uint32_t> cached_ms;            // +56 NetTimeCachedGet
  be<float> scaled_remainder;        // +60 fraction carried to the next update
  be<float> scaled_rate;             // +64
  be<float> step_seconds;            // +68 NetFloatGet
  be<uint64_t> scaled_total;         // +72 scaled time in microseconds
  be<uint32_t> update_count;         // +80
  be<uint32_t> freeze;               // +84 non-zero: the scaled step stays 0
  be<uint32_t> override_pending;     // +88 1: use step_override once
  be<uint32_t> mode;                 // +92 0 measured, else fixed rate
  be<uint32_t> fixed_frame;          // +96 frame number on the fixed-rate grid
  be<uint32_t> started;              // +100 1 once NetClockInit ran
};
static_assert(offsetof(NetClock, step_override) == 40 && offsetof(NetClock, cached_ms) == 56);
static_assert(offsetof(NetClock, update_count) == 80 && offsetof(NetClock, fixed_frame) == 96);
static_assert(sizeof(NetClock) == 104);

inline constexpr uint32_t kNetClock = 0x830C8C40;
inline constexpr uint32_t kNetClockTimeScale = 0x82F04CA0;  // float, the game's factor
inline constexpr uint32_t kNetClockFixedRate = 0x82F04CA4;  // steps per second, 60 as started
// A step never counts as longer than one second, so a stall (loading, a
// debugger) does not jump the game's timers.
inline constexpr uint64_t kMaxStepMicroseconds = 1000000;
// The seconds reading's factor from milliseconds.
inline constexpr float kMillisecondsToSeconds = 0.001f;

inline NetClock& NetClockRecord(uint8_t* base) { return View<NetClock>(base, kNetClock); }

}  // namespace tb

// -> u64 microseconds of the console's time base.
TB_DECLARE_GUEST_SIGNED(NetTimeNow, 0x823B3048, uint64_t())
// (mode 0 measured / else fixed, fixed rate): the base is now.
TB_DECLARE_GUEST_SIGNED(NetClockInit, 0x823B3088, void(uint32_t, uint32_t))
// (): the clock brought up to date; run by NetTimerWrap.
TB_DECLARE_GUEST_SIGNED(NetClockUpdate, 0x823B3108, void())
// (f1 frame step in seconds): the step for the next update, then the update.
TB_DECLARE_GUEST_SIGNED(NetTimerWrap, 0x823B34C0, void(double))
// -> the number of updates since start.
TB_DECLARE_GUEST_SIGNED(NetClockUpdateCountGet, 0x823B34D8, uint32_t())
// -> f1 the last step in seconds.
TB_DECLARE_GUEST_SIGNED(NetFloatGet, 0x823B34E8, double())
// -> r3 the 64-bit time in microseconds since the base time, read now.
TB_DECLARE_GUEST_SIGNED(NetTimeSinceBase, 0x823B34F8, uint64_t())
// -> u32 milliseconds since the base, read now (wraps after 49.7 days).
TB_DECLARE_GUEST_SIGNED(NetTimeElapsedMs, 0x823B3528, uint32_t())
// -> f1 seconds since the base, read now, to the millisecond.
TB_DECLARE_GUEST_SIGNED(NetTimeElapsedSeconds, 0, double())
// -> u32 milliseconds since the base as of the last update.
TB_DECLARE_GUEST_SIGNED(NetTimeCachedGet, 0x823B3600, uint32_t())

// The same routines under the names the transport's other callers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& NetWordC90Get = NetClockUpdateCountGet;
inline ::rex::GuestFunctionSlot& NetClockFrameStep = NetClockUpdate;
}  // namespace tb::slots
