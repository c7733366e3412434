// The GPU-wait hook, the swap hook's lines, the frame-stamp ring and the
// Direct3D stand-in's waits with the hooks in place.
#include <gtest/gtest.h>

#include "console_d3d/console_d3d.h"
#include "consolelib/d3d/device_record.h"
#include "diagnostics_fixture.h"
#include "rex/thread.h"

namespace tb::test {
namespace {

using diag::g_FrameStampCount;

constexpr uint32_t kDevice = 0x40100000, kIdBlock = 0x40108000, kBlocker = 0x40109000;

class GpuWaitHook : public DiagnosticsTest {
 protected:
  void SetUp() override {
    DiagnosticsTest::SetUp();
    state_ = std::make_unique<rex::ThreadState>(base(), 1, 0x70000000, 0x10000);
    rex::ThreadState::Bind(state_.get());
    auto& c = state_->context();
    c.r11.u64 = kIdBlock;
    c.r29.u64 = kDevice;
    c.r31.u64 = kBlocker;
    rex::Store32(base(), kDevice + tb::d3d::kIdBlockAddress, kIdBlock);
    rex::Store32(base(), kDevice + tb::d3d::kIssuedFence, 10);
    rex::Store32(base(), kIdBlock, 3);
  }
  void TearDown() override {
    rex::ThreadState::Bind(nullptr);
    DiagnosticsTest::TearDown();
  }
  void Poll(uint64_t tick) {
    ticks_ = tick;
    rex::PPCRegister thread_block{}, tick_slot{};
    diag::tb_dbg_now(&thread_block, &tick_slot);
    EXPECT_EQ(tick_slot.u64, tick & 0xFFFFFFFF);
  }
  std::unique_ptr<rex::ThreadState> state_;
};

TEST_F(GpuWaitHook, AWaitThatNeverEndsTimesOutEvery80msWithAtMostTwentyLines) {
  const char* line = "TB GPU wait timed out";
  uint64_t tick = 1000;
  for (; tick <= 1000 + 4000000; tick += 50000) Poll(tick);  // the first 80 ms and a bit
  EXPECT_EQ(Count(line), 0u);
  EXPECT_EQ(rex::Load32(base(), kIdBlock), 3u);
  Poll(tick);  // past 4,000,000 ticks
  EXPECT_EQ(Count(line), 1u);
  EXPECT_EQ(diag::GpuWait().timeouts, 1u) << "the next slow frame's line tells of it";
  EXPECT_EQ(rex::Load32(base(), kIdBlock), 8u) << "issued - 2 when ahead";
  EXPECT_EQ(rex::Load32(base(), kBlocker + diag::kBlockerTick), uint32_t(tick));
  // The time-out raised the completed value: a new wait, timed from here.
  for (int i = 0; i < 30; ++i) {
    rex::Store32(base(), kIdBlock, 3);  // the fake GPU takes its value back each time
    for (int k = 0; k < 82; ++k) Poll(tick += 50000);
  }
  EXPECT_EQ(Count(line), 20u);
  EXPECT_EQ(diag::GpuWait().timeouts, 31u) << "counted past the lines' budget";
  EXPECT_EQ(threads_started_, 2) << "the watchdog and the sampler, once";
}

// Calls up to 100,000 ticks apart are one wait, timed from its first call;
// a longer gap starts the wait (and its 80 ms) again.
TEST_F(GpuWaitHook, CallsAtMost100000TicksApartAreOneWait) {
  for (uint64_t gap : {100000u, 100001u}) {
    diag::ResetFrameStatisticsForTesting();
    rex::Store32(base(), kIdBlock, 3);
    uint64_t tick = 1000;
    for (int k = 0; k <= 4000000 / 100000; ++k, tick += gap) Poll(tick);
    EXPECT_EQ(diag::GpuWait().timeouts, 0u) << gap;
    Poll(tick);
    EXPECT_EQ(diag::GpuWait().timeouts, gap == 100000 ? 1u : 0u) << gap;
  }
}

// A time-out takes the completed value to two short of the issued one when
// that is ahead, by one as by more.
TEST_F(GpuWaitHook, ATimeOutRaisesACompletedValueOneBehind) {
  rex::Store32(base(), kIdBlock, 7);
  for (uint64_t tick = 1000; tick <= 1000 + 4050000; tick += 50000) Poll(tick);
  EXPECT_EQ(diag::GpuWait().timeouts, 1u);
  EXPECT_EQ(rex::Load32(base(), kIdBlock), 8u);
}

TEST_F(GpuWaitHook, PacesByYieldingForHalfAMillisecondThenSleeping) {
  for (uint64_t t : {0u, 10000u, 20000u, 24999u}) Poll(100 + t);
  EXPECT_EQ(yields_, 4);
  EXPECT_EQ(half_sleeps_, 0);
  Poll(100 + 25000);
  Poll(100 + 40000);
  EXPECT_EQ(half_sleeps_, 2);
  // A pause over 100,000 ticks starts a new wait; its pacing goes on where
  // the last one stood, as no wait ended between them.
  Poll(100 + 40000 + 100001);
  EXPECT_EQ(yields_, 4);
  EXPECT_EQ(half_sleeps_, 3);
  // A sleep that fails still gives the processor up.
  half_sleep_works_ = false;
  Poll(100 + 40000 + 100001 + 10000);
  EXPECT_EQ(half_sleeps_, 4);
  EXPECT_EQ(yields_, 5);
}

TEST_F(GpuWaitHook, ACommandProcessorThatMovesEndsTheWaitAndCopiesSubmitted) {
  cp_ = rex::CommandProcessorCounters{5, 7, 9};
  rex::Store32(base(), kDevice + tb::d3d::kSubmitCount, 42);
  Poll(100);  // count 5 against the swap snapshot 0: done
  EXPECT_EQ(yields_, 0);
  EXPECT_EQ(rex::Load32(base(), kDevice + tb::d3d::kPresentedCount), 42u);
  EXPECT_EQ(rex::Load32(base(), kIdBlock + diag::kIdBlockReadIndex), 7u);
}

class SwapHook : public DiagnosticsTest {
 protected:
  void Swap(double after_ms) {
    qpc_ += int64_t(after_ms * 1000.0);
    rex::PPCRegister device{};
    device.u64 = kDevice;
    diag::tb_diag_vdswap(&device);
  }
};

TEST_F(SwapHook, SlowFramesLieBetween25And1000ms) {
  flags_["vblank_timing_log"] = "true";
  Swap(0);
  const struct {
    double ms;
    bool slow;
  } cases[] = {{16.7, false}, {24.9, false}, {25.1, true}, {999.0, true}, {1000.0, false}, {1500.0, false}};
  for (const auto& c : cases) {
    const size_t before = Count("tb slow frame:");
    Swap(c.ms);
    EXPECT_EQ(Count("tb slow frame:") - before, c.slow ? 1u : 0u) << c.ms;
  }
  diag::GpuWait().timeouts = 1;
  Swap(30.0);
  EXPECT_EQ(Count("GPU wait timed out; stage"), 1u);
}

// The minute's line comes at sixty seconds exactly, not a millisecond before.
TEST_F(SwapHook, TheMinuteLineComesAtSixtySeconds) {
  Swap(0);
  Swap(59999.0);
  EXPECT_EQ(Count("tb minute:"), 0u);
  Swap(1.0);
  EXPECT_EQ(Count("tb minute:"), 1u);
}

TEST_F(SwapHook, TheMinuteLineComesWithLoggingOffAndPresentLinesEvery64) {
  Swap(0);
  for (int i = 0; i < 3600; ++i) Swap(16.7);
  EXPECT_EQ(Count("tb minute:"), 1u);
  // The first swap has no frame before it: none counted, none slow.
  EXPECT_EQ(Count("tb minute: 59.9 fps; 0 frames over 25 ms (0 over 100 ms); worst 17 ms"), 1u);
  EXPECT_EQ(Count("tb frames:"), 0u);
  EXPECT_EQ(Count("TBGPU present#"), 0u);
  flags_["vblank_timing_log"] = "true";
  diag::ResetFrameStatisticsForTesting();
  for (int i = 0; i < 66; ++i) Swap(16.7);
  EXPECT_EQ(Count("TBGPU present#1 "), 1u);
  EXPECT_EQ(Count("TBGPU present#65 "), 1u);
}

TEST_F(SwapHook, TenSecondsOfFramesGiveTheirStatistics) {
  flags_["vblank_timing_log"] = "true";
  for (int i = 0; i <= 625; ++i) Swap(16.0);
  EXPECT_EQ(Count("tb frames: 625 frames, 62.50 fps, frame time mean 16.000 ms sd 0.000 min 16.000 max 16.000, 0 hitches"), 1u);
}

TEST_F(SwapHook, TheInputPollTimerReportsEveryTenSeconds) {
  flags_["vblank_timing_log"] = "true";
  for (int i = 0; i < 700; ++i) {
    diag::PollTimer timer;
    qpc_ += 40;  // the tick's own work
    (void)timer;
  }
  for (int i = 0; i < 626; ++i) {
    { diag::PollTimer timer; qpc_ += 40; }
    qpc_ += 16000;
  }
  EXPECT_EQ(Count("tb input poll:"), 1u);
  EXPECT_EQ(Count("hook 40.0 us avg, 40.0 us max"), 1u);
  EXPECT_EQ(Count("focus true"), 1u);
}

TEST_F(SwapHook, TheRingGivesAtMost1022TimesOldestFirst) {
  for (int i = 0; i < 1440; ++i) Swap(i < 1000 ? 7.0 : 6.0);
  std::vector<double> times;
  diag::FrameTimeRing(10000.0, times);
  ASSERT_EQ(times.size(), 1022u);
  EXPECT_NEAR(times.front(), 7.0, 1e-9);
  EXPECT_NEAR(times.back(), 6.0, 1e-9);
  diag::FrameTimeRing(60.0, times);  // ten frames' stamps lie within 60 ms
  EXPECT_EQ(times.size(), 10u);
}

// The stand-in's swap waits on its fences through the hook: a GPU that never
// completes is ended by the hook's time-out, and the swap hook counts frames.
uint32_t g_completed_by_fake = 0;
void never_completes(uint8_t*, uint32_t) { ++g_completed_by_fake; }

TEST_F(GpuWaitHook, TheStandInsSwapWaitsThroughTheHooks) {
  d3d::SetGpuWaitHooks(diag::tb_dbg_now, diag::tb_diag_vdswap);
  d3d::SetFenceCompleter(never_completes);
  rex::Store32(base(), kDevice + tb::d3d::kIssuedFence, 0);
  rex::Store32(base(), kIdBlock, 0);
  // Each hook call moves the guest clock 1 ms on.
  uint64_t tick = 0;
  diag::DiagnosticsEnv e = diag::Env();
  e.guest_ticks = [&tick] { return tick += 49875; };
  diag::SetEnvForTesting(e);
  rex::SetCommandProcessorSource({});
  rex::PPCContext& ctx = state_->context();
  for (int frame = 0; frame < 4; ++frame) {
    ctx.r3.u64 = kDevice;
    slots::D3DDevice_Swap.Call(ctx, base());
  }
  EXPECT_EQ(g_FrameStampCount.load(), 4u);
  EXPECT_GE(Count("TB GPU wait timed out"), 1u) << "frames 3 and 4 waited for fences the GPU never reached";
  EXPECT_EQ(rex::Load32(base(), kIdBlock), 2u) << "issued 4 - 2";
  EXPECT_EQ(ctx.r31.u64, kBlocker) << "the wait leaves the caller's registers as they were";
  d3d::SetFenceCompleter(nullptr);
  d3d::SetGpuWaitHooks(nullptr, nullptr);
}

}  // namespace
}  // namespace tb::test
