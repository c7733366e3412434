// Watchdog passes with made-up times: one stall warning per stall, and the
// memory line at the first pass and once a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rex/render/null.h"
#include "support/guest_bench.h"
#include "support/process_status.h"
#include "tb_native_gpu/core/game_words.h"
#include "tb_native_gpu/diagnostics/watchdog.h"
#include "tb_native_gpu/frame/frame_pacing.h"

namespace {

using namespace tb::native;

size_t count(const tb::test::LogCapture& log, const std::string& fragment) {
  size_t n = 0;
  for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos;
  return n;
}

class WatchdogTest : public tb::test::GuestBench {};

TEST_F(WatchdogTest, AStallWarnsOnceAndAgainOnlyAfterFramesResume) {
  PresentBookkeeping presents;
  WriteU32(Words().current_stage, 7);
  WatchdogMemo memo;
  tb::test::LogCapture log;
  CountPresent(presents, 1000.0, 0.0, 1, false);
  // Passes every 250 ms through a 5 s stall.
  for (double now = 1250.0; now <= 6000.0; now += 250.0) WatchdogPass(presents, base(), memo, now);
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE no frame for 1750 ms (after 1 frames, stage 7); private "));
  CountPresent(presents, 6100.0, 0.0, 2, false);
  for (double now = 6250.0; now <= 8000.0; now += 250.0) WatchdogPass(presents, base(), memo, now);
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 2u);
}

// Zero means no frame yet; a frame shown just after the clock's start counts.
TEST_F(WatchdogTest, AStallAfterAFrameShownAtHalfAMillisecondWarns) {
  PresentBookkeeping presents;
  WatchdogMemo memo;
  tb::test::LogCapture log;
  CountPresent(presents, 0.5, 0.0, 1, false);
  WatchdogPass(presents, nullptr, memo, 2000.5);
  EXPECT_TRUE(log.Contains("TBNATIVE no frame for 2000 ms (after 1 frames, stage 0); private "));
}

TEST_F(WatchdogTest, NoWarningBeforeTheFirstFrameAndMemoryOnceAMinute) {
  PresentBookkeeping presents;
  WatchdogMemo memo;
  tb::test::LogCapture log;
  for (double now = 250.0; now <= 120000.0; now += 250.0) WatchdogPass(presents, nullptr, memo, now);
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 0u);
  // At 250 ms, then after each further 60 s.
  EXPECT_EQ(count(log, "TBNATIVE memory: private "), 2u);
  EXPECT_FALSE(log.Contains("video"));
}

// A stall is a frame older than the limit, and the memory line comes again
// once a full minute has passed: each bound with a case on either side.
TEST_F(WatchdogTest, StallAndMemoryLinesComeOnlyPastTheirLimits) {
  PresentBookkeeping presents;
  WatchdogMemo memo;
  tb::test::LogCapture log;
  CountPresent(presents, 1000.0, 0.0, 1, false);
  WatchdogPass(presents, nullptr, memo, 1000.0 + kStallMs);
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 0u);
  WatchdogPass(presents, nullptr, memo, 1000.0 + kStallMs + 1);
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 1u);
  const double first = 1000.0 + kStallMs;
  EXPECT_EQ(count(log, "TBNATIVE memory: private "), 1u);
  WatchdogPass(presents, nullptr, memo, first + kMemoryReportMs);
  EXPECT_EQ(count(log, "TBNATIVE memory: private "), 1u);
  WatchdogPass(presents, nullptr, memo, first + kMemoryReportMs + 1);
  EXPECT_EQ(count(log, "TBNATIVE memory: private "), 2u);
}

// The memory line names the process's private memory in MB, as the system
// counts it (read here before and after, since it moves while tests run).
TEST(MemoryReportTest, NamesThePrivateMemoryInMegabytes) {
  auto private_mb = [] { return static_cast<unsigned long long>(tb::test::ProcessStatusKilobytes("RssAnon") >> 10); };
  // 32 MB written here, so the process holds at least that much of its own.
  std::vector<char> held(32u << 20, 1);
  const unsigned long long before = private_mb();
  const std::string report = MemoryReport();
  const unsigned long long after = private_mb();
  ASSERT_GE(before, 32u);
  ASSERT_TRUE(report.starts_with("private ") && report.ends_with(" MB")) << report;
  const unsigned long long shown = std::stoull(report.substr(8));
  EXPECT_GE(shown + 2, std::min(before, after)) << report;
  EXPECT_LE(shown, std::max(before, after) + 2) << report;
  EXPECT_EQ(held.back(), 1);
}

}  // namespace

namespace {

// A lost device is reported once, with its frames and stage, and from then
// on counts as removed for the shell; nothing is written before a loss.
TEST_F(WatchdogTest, ALostDeviceIsReportedOnceWithItsFramesAndStage) {
  ResetDeviceLossForTesting();
  tb::test::LogCapture log;
  NativeReportDeviceLost();
  EXPECT_FALSE(NativeDeviceRemoved());
  EXPECT_EQ(count(log, "TBNATIVE graphics device lost"), 0u);
  PresentBookkeeping presents;
  CountPresent(presents, 1000.0, 0.0, 1, false);
  CountPresent(presents, 1016.0, 0.0, 2, false);
  WriteU32(Words().current_stage, 12);
  NoteDeviceLost(presents, base());
  EXPECT_TRUE(NativeDeviceRemoved());
  CountPresent(presents, 1032.0, 0.0, 3, false);
  NoteDeviceLost(presents, base());  // the first sight is kept
  NativeReportDeviceLost();
  NativeReportDeviceLost();
  EXPECT_EQ(count(log, "TBNATIVE graphics device lost"), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE graphics device lost: VK_ERROR_DEVICE_LOST after 2 frames, stage 12; private "));
  ResetDeviceLossForTesting();
}

// The thread that sees its device lost notes the loss and reports it itself,
// before its watch ends.
TEST_F(WatchdogTest, TheThreadReportsALostDevice) {
  ResetDeviceLossForTesting();
  tb::test::LogCapture log;
  rex::render::NullRecorder recorder;
  std::atomic<bool> lost{false};
  PresentBookkeeping presents;
  rex::render::NullOptions options;
  // A frame counted as the device is seen lost: a pass after the loss would
  // warn that it stalled.
  options.lost = [&] {
    if (!lost.load()) return false;
    if (presents.presents.load() == 1) CountPresent(presents, 2000.0, 0.0, 2, false);
    return true;
  };
  auto device = rex::render::CreateNullInterface(recorder, options)->CreateDevice("");
  ASSERT_NE(device, nullptr);
  CountPresent(presents, 1000.0, 0.0, 1, false);
  WriteU32(Words().current_stage, 9);
  {
    Watchdog watchdog(presents, base(), device.get());
    while (!log.Contains("TBNATIVE memory: private ")) std::this_thread::yield();
    EXPECT_FALSE(NativeDeviceRemoved());
    lost = true;
    while (!NativeDeviceRemoved()) std::this_thread::yield();
  }  // joined: the thread reports before it ends
  EXPECT_EQ(count(log, "TBNATIVE graphics device lost"), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE graphics device lost: VK_ERROR_DEVICE_LOST after 2 frames, stage 9; private "));
  EXPECT_EQ(count(log, "TBNATIVE no frame for"), 1u) << "the watch ends at the loss";
  ResetDeviceLossForTesting();
}

// Without a device to watch, the thread's passes go on and no loss is noted.
TEST_F(WatchdogTest, WithoutADeviceTheThreadWatchesFramesAndNotesNoLoss) {
  ResetDeviceLossForTesting();
  tb::test::LogCapture log;
  PresentBookkeeping presents;
  {
    Watchdog watchdog(presents, nullptr);
    // The first pass ends in either its memory line or a loss.
    while (!log.Contains("TBNATIVE memory: private ") && !NativeDeviceRemoved()) std::this_thread::yield();
  }
  EXPECT_FALSE(NativeDeviceRemoved());
  EXPECT_EQ(count(log, "TBNATIVE graphics device lost"), 0u);
  ResetDeviceLossForTesting();
}

}  // namespace
