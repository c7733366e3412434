/*
 * Scripts the time, runs the guest's network clock and compares its record and getters with
 * numbers worked out by hand. Restart comes before the steps, since it fixes the base that later
 * times are measured from. Some readings follow the time at once and others hold what the last
 * update stored, so moving the time without an update tells them apart.
 */
#include <cstring>

#include "transport_bench.h"

namespace tb::test {
namespace {

class NetClockTest : public TransportBench {
 protected:
  NetClock& Clock() { return NetClockRecord(base()); }
  // `us` is an absolute time, not an amount to add, so later steps repeat the earlier sums.
  void Step(uint64_t us, double frame = 1.0 / 60) {
    SetTime(us);
    Call(slots::NetTimerWrap, {}, {frame});
  }
  void Restart(uint32_t mode, uint32_t rate, uint64_t at_us) {
    // The time is set first because the clock takes its base from the moment it starts.
    SetTime(at_us);
    Call(slots::NetClockInit, {mode, rate});
  }
};

TEST_F(NetClockTest, TimeBaseTicksBecomeMicroseconds) {
  console::ScriptTimeBase(base(), 62347);
  // 62347 ticks in 1250 us is a little under 50 a microsecond; dividing by 50 would give 1246.
  EXPECT_EQ(Call(slots::NetTimeNow).r3, 1250u);
  console::ScriptTimeBase(base(), 49);
  EXPECT_EQ(Call(slots::NetTimeNow).r3, 0u);
}

TEST_F(NetClockTest, FreshClockReadsZeroUntilItsFirstUpdate) {
  Restart(0, 60, 7000000);
  EXPECT_EQ(Call(slots::NetTimeElapsedMs).u32(), 0u);
  EXPECT_EQ(Call(slots::NetTimeCachedGet).u32(), 0u);
  EXPECT_EQ(Call(slots::NetFloatGet).f32(), 0.0f);
  SetTime(7000000 + 2500);
  EXPECT_EQ(Call(slots::NetTimeElapsedMs).u32(), 2u);
  EXPECT_EQ(Call(slots::NetTimeSinceBase).r3, 2500u);
  // Seconds come from whole milliseconds: 2500 us is 2 ms, hence 0.002 and not 0.0025.
  EXPECT_FLOAT_EQ(Call(slots::NetTimeElapsedSeconds).f32(), 0.002f);
}

TEST_F(NetClockTest, ARestartedClockForgetsTheRunBeforeIt) {
  // Whatever the record held before (a clock that ran, or a start-up again),
  // the restart leaves the fresh state: nothing reads the old run's step.
  std::memset(&Clock(), 0xA5, sizeof(NetClock));
  Restart(1, 30, 9000000);
  EXPECT_EQ(Clock().mode.get(), 1u);
  EXPECT_EQ(ReadU32(kNetClockFixedRate), 30u);
  EXPECT_EQ(Clock().base_time.get(), 9000000u);
  EXPECT_EQ(Clock().last_update.get(), 9000000u);
  EXPECT_EQ(Clock().previous_update.get(), 9000000u);
  EXPECT_EQ(Clock().scaled_step.get(), 0.0f);
  EXPECT_EQ(Clock().step_rate.get(), 0.0f);
  EXPECT_EQ(Clock().scaled_remainder.get(), 0.0f);
  EXPECT_EQ(Clock().scaled_rate.get(), 0.0f);
  EXPECT_EQ(Clock().step_seconds.get(), 0.0f);
  EXPECT_EQ(Clock().step_us.get(), 0u);
  EXPECT_EQ(Clock().since_base_us.get(), 0u);
  EXPECT_EQ(Clock().scaled_ms.get(), 0u);
  EXPECT_EQ(Clock().cached_ms.get(), 0u);
  EXPECT_EQ(Clock().scaled_total.get(), 0u);
  EXPECT_EQ(Clock().freeze.get(), 0u);
  EXPECT_EQ(Clock().started.get(), 1u);
  EXPECT_EQ(Call(slots::NetFloatGet).f32(), 0.0f);
  EXPECT_EQ(Call(slots::NetTimeCachedGet).u32(), 0u);
}

TEST_F(NetClockTest, CachedTimeMovesOnlyAtTheUpdate) {
  Restart(0, 60, 1000000);
  Step(1000000 + 16667);
  EXPECT_EQ(Call(slots::NetTimeCachedGet).u32(), 16u);
  SetTime(1000000 + 40000);
  EXPECT_EQ(Call(slots::NetTimeCachedGet).u32(), 16u);
  EXPECT_EQ(Call(slots::NetTimeElapsedMs).u32(), 40u);
  EXPECT_EQ(Call(slots::NetClockUpdateCountGet).u32(), 1u);
}

TEST_F(NetClockTest, MeasuredStepOfAStallIsCappedAtOneSecond) {
  Restart(0, 60, 1000000);
  Step(1000000 + 20000);
  Step(1000000 + 20000 + 3000000);
  EXPECT_EQ(Clock().step_us.get(), 1000000u);
  // The cap holds for the step alone: 20000 + 3000000 us count in full as elapsed time.
  EXPECT_EQ(Clock().since_base_us.get(), 3020000u);
  EXPECT_EQ(Clock().cached_ms.get(), 3020u);
  EXPECT_FLOAT_EQ(Call(slots::NetFloatGet).f32(), 1.0f);
  EXPECT_FLOAT_EQ(Clock().step_rate, 1.0f);
  // The frame step handed in sets the scaled step once.
  EXPECT_FLOAT_EQ(Clock().scaled_step, 1.0f / 60);
  EXPECT_EQ(Clock().override_pending.get(), 0u);
}

TEST_F(NetClockTest, ScaledTimeAccumulatesAndStandsStillWhileFrozen) {
  Restart(0, 60, 1000000);
  Step(1000000 + 250000, 0.25);
  EXPECT_EQ(Clock().scaled_total.get(), 250000u);
  EXPECT_EQ(Clock().scaled_ms.get(), 250u);
  EXPECT_FLOAT_EQ(Clock().scaled_rate, 4.0f);
  Clock().freeze = 1;
  // While frozen, the frame length handed in has no effect, and the rate is 0 instead of 1 / 0.
  Step(1000000 + 500000, 0.25);
  EXPECT_EQ(Clock().scaled_total.get(), 250000u);
  EXPECT_EQ(Clock().scaled_step.get(), 0.0f);
  EXPECT_EQ(Clock().scaled_rate.get(), 0.0f);
}

// Steps of 312.5 scaled units: the second one's remainders make a whole
// unit, which is carried at once.
TEST_F(NetClockTest, ScaledTimeCarriesAWholeRemainderAtOnce) {
  Restart(0, 60, 1000000);
  WriteF32(kNetClockTimeScale, 0.25f);
  SetTime(1000000 + 1250);
  // A direct update hands in no frame length, so the scaled step is the measured one times the
  // scale: 1250 x 0.25 = 312.5.
  Call(slots::NetClockUpdate);
  EXPECT_EQ(Clock().scaled_total.get(), 312u);
  EXPECT_EQ(Clock().scaled_remainder.get(), 0.5f);
  SetTime(1000000 + 2500);
  Call(slots::NetClockUpdate);
  EXPECT_EQ(Clock().scaled_total.get(), 625u);
  EXPECT_EQ(Clock().scaled_remainder.get(), 0.0f);
}

TEST_F(NetClockTest, FixedRateStepsAtLeastOneFrameAndCoversAtMostASecond) {
  Restart(1, 60, 1000000);
  Step(1000000 + 1000);
  EXPECT_EQ(Clock().fixed_frame.get(), 1u);  // 1 ms rounds to frame 0: still one frame on
  EXPECT_EQ(Clock().step_us.get(), 16666u);
  Step(1000000 + 1000 + 2500000);
  // 2501 ms at 60 a second is frame 150.06, so 150. The step from frame 1 spans 149 frames, about
  // 2.48 s, and is cut to one second. The cached time is the frame's, 150 / 60 s = 2500 ms, not
  // the measured 2501.
  EXPECT_EQ(Clock().fixed_frame.get(), 150u);
  EXPECT_EQ(Clock().step_us.get(), 1000000u);
  EXPECT_FLOAT_EQ(Clock().step_seconds, 1.0f);
  EXPECT_EQ(Clock().cached_ms.get(), 2500u);
}

TEST_F(NetClockTest, ElapsedMillisecondsWrapWhileSecondsKeepGrowing) {
  Restart(0, 60, 0);
  // 2^32 ms plus 5.5 ms, in microseconds. The 32-bit milliseconds start over and read 5; seconds
  // taken from them would be 0.005, not about 4294967.
  const uint64_t past_wrap = (uint64_t{1} << 32) * 1000 + 5500;
  SetTime(past_wrap);
  EXPECT_EQ(Call(slots::NetTimeElapsedMs).u32(), 5u);
  EXPECT_GT(Call(slots::NetTimeElapsedSeconds).f32(), 4.29e6f);
}

}  // namespace
}  // namespace tb::test
