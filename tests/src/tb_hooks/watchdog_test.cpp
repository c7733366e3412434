// The watchdog's duties on a fake clock: refresh matching, the GPU clock
// log, the stall check, the stall sampler and the stuck-character log.
#include <gtest/gtest.h>

#include <cstring>

#include "consolelib/d3d/device_record.h"
#include "consolelib/system_heap.h"
#include "rex/diagnostics.h"
#include "diagnostics_fixture.h"

namespace tb::test {
namespace {

class Watchdog : public DiagnosticsTest {};

TEST_F(Watchdog, TheGameClockFollowsDisplaysNear60HzOnly) {
  const struct {
    double rate;
    const char* written;
  } cases[] = {{59.94, "59.940000"}, {119.88, "59.940000"}, {239.76, "59.940000"}, {60.0, "0.000000"},
               {240.0, "0.000000"},  {75.0, "0.000000"},    {144.0, "0.000000"},   {165.0, "0.000000"},
               {300.0, "0.000000"},  {50.0, "0.000000"},    {60.5, "60.500000"},   {60.61, "0.000000"}};
  for (const auto& c : cases) {
    diag::ResetWatchdogForTesting();
    written_.clear();
    refresh_ = c.rate;
    diag::tb_match_display_refresh();
    ASSERT_EQ(written_.size(), 1u) << c.rate;
    EXPECT_EQ(written_[0].first, "vblank_rate_hz");
    EXPECT_EQ(written_[0].second, c.written) << c.rate;
  }
}

// The display's rate is logged when it moves by more than half a thousandth
// of a hertz, the step its line shows.
TEST_F(Watchdog, TheDisplayRateIsLoggedWhenItMoves) {
  const struct {
    double rate;
    size_t lines;
  } steps[] = {{60.0, 1}, {60.0004, 1}, {60.0008, 2}, {60.0008, 2}, {59.94, 3}};
  for (const auto& s : steps) {
    refresh_ = s.rate;
    diag::tb_match_display_refresh();
    EXPECT_EQ(Count("Display refresh: "), s.lines) << s.rate;
  }
  EXPECT_EQ(Count("Display refresh: 60.001 Hz"), 1u);
}

TEST_F(Watchdog, ANetworkGameHoldsSixtyAndMatchingOffReturnsWithinTwoSeconds) {
  refresh_ = 59.94;
  diag::WatchdogPass();
  ASSERT_EQ(written_.back().second, "59.940000");
  EXPECT_EQ(Count("Game clock follows the display: 59.940 Hz"), 1u);
  network_game_ = true;
  for (int i = 0; i < 8; ++i) diag::WatchdogPass();
  EXPECT_EQ(written_.back().second, "0.000000");
  EXPECT_EQ(Count("Network game started: game clock held at 60 Hz"), 1u);
  network_game_ = false;
  for (int i = 0; i < 8; ++i) diag::WatchdogPass();
  EXPECT_EQ(written_.back().second, "59.940000");
  matching_ = false;
  for (int i = 0; i < 8; ++i) diag::WatchdogPass();  // 2 s of passes
  EXPECT_EQ(written_.back().second, "0.000000");
  EXPECT_EQ(written_.size(), 4u) << "a write only on change";
}

TEST_F(Watchdog, GpuClockChangesAreLoggedFortyAMinute) {
  flags_["vblank_timing_log"] = "true";
  // Clocks that cannot be read are no change.
  clocks_.reset();
  for (int i = 0; i < 3; ++i) diag::tb_log_gpu_clock_changes();
  EXPECT_EQ(Count("tb gpu clock:"), 0u);
  for (uint32_t i = 0; i < 41; ++i) {
    clocks_ = diag::GpuClocks{1000 + i, 500, 0};
    diag::tb_log_gpu_clock_changes();
  }
  EXPECT_EQ(Count("tb gpu clock: memory"), 40u);
  clocks_->graphics_mhz = 900;  // the graphics clock alone is not a change
  for (int i = 0; i < 240; ++i) diag::tb_log_gpu_clock_changes();
  EXPECT_EQ(Count("tb gpu clock: memory"), 40u);
  clocks_->memory_mhz = 7000;
  diag::tb_log_gpu_clock_changes();
  EXPECT_EQ(Count("tb gpu clock: 1 more changes not logged"), 1u);
  EXPECT_EQ(Count("tb gpu clock: memory 7000 MHz, graphics 900 MHz, P0"), 1u);
}

class StallCheck : public DiagnosticsTest {
 protected:
  static constexpr uint32_t kDevice = 0x40100000, kIdBlock = 0x40108000;
  void SetUp() override {
    DiagnosticsTest::SetUp();
    diag::GpuWait().device = kDevice;
    diag::GpuWait().id_block = kIdBlock;
    cp_ = rex::CommandProcessorCounters{0, 4, 9};
    regions_.push_back({0x40000000, 0x01000000});
  }
  // A check after the swap count moved while the ring stood still.
  void StalledCheck() {
    diag::GpuWait().swap_count += 1;
    diag::StallCheck();
  }
};

TEST_F(StallCheck, AShortStallRecoversOnceWithoutADump) {
  diag::StallCheck();  // the first look: the previous values
  for (int i = 0; i < 3; ++i) {
    rex::Store32(base(), kIdBlock, 5);
    StalledCheck();
  }
  EXPECT_EQ(Count("TBWATCHDOG RECOVERY: released CP semaphore (idblk=0x40108000 := 0)"), 1u);
  EXPECT_EQ(rex::Load32(base(), kIdBlock), 0u) << "the release is written at each stalled check";
  EXPECT_EQ(Count("TBWATCHDOG STALL"), 0u);
  cp_->read_index = 5;  // the ring moves: the stall is over
  diag::StallCheck();
  StalledCheck();
  StalledCheck();
  EXPECT_EQ(Count("TBWATCHDOG RECOVERY"), 2u) << "a new stall logs its own recovery";
}

TEST_F(StallCheck, ALongStallDumpsOnceAtItsSixthCheck) {
  rex::GuestThreadSnapshot main_thread;
  main_thread.thread_id = 7;
  main_thread.start_address = 0x8235E4A8;
  main_thread.context.lr = 0x82100010;
  main_thread.context.r1.u64 = 0x70000100;
  rex::GuestThreadSnapshot low_stack;
  low_stack.start_address = 0x82200000;
  low_stack.context.r1.u64 = 0x8000;
  threads_ = {main_thread, low_stack};
  regions_.push_back({0x70000000, 0x10000});
  rex::Store32(base(), 0x70000108, 0x82123456);
  // The frame counter and the guest clock, which stand still across the
  // dump's pause.
  regions_.push_back({0x83000000, 0x00100000});
  rex::Store32(base(), 0x8308851C, 77);
  ticks_ = 1234;
  // Submitted and polled counts that differ, so the verdicts read each one.
  rex::Store32(base(), kDevice + tb::d3d::kSubmitCount, 3);
  diag::GpuWait().hook_calls = 5;
  diag::StallCheck();
  for (int i = 0; i < 5; ++i) StalledCheck();
  EXPECT_EQ(Count("TBWATCHDOG STALL"), 0u);
  StalledCheck();
  for (int i = 0; i < 4; ++i) StalledCheck();
  EXPECT_EQ(Count("TBWATCHDOG STALL: ring rpi=0x4 wpi=0x9 [PENDING] | present#=6 (+5/stall) | dbgnow_polls=5 (+0/stall) "
                  "| submit=3"),
            1u);
  EXPECT_EQ(Count("producer=STALLED (not submitting) | polling=guest NOT polling"), 1u);
  EXPECT_EQ(Count("TBWATCHDOG -> frameCounter 0x8308851C 77->77 [FROZEN (main thread STUCK in frame-limiter)] | "
                  "guestTimebase 1234->1234 [FROZEN]"),
            1u);
  EXPECT_EQ(Count("TBWATCHDOG THREAD start="), 2u);
  EXPECT_EQ(Count("TBWATCHDOG   STACK start=0x8235e4a8 sp=0x70000100: 82123456"), 1u);
  EXPECT_EQ(Count("TBWATCHDOG   STACK start=0x82200000"), 0u) << "a stack below 0x10000 has no stack line";
  EXPECT_EQ(Count("TBWATCHDOG MAINPATH (unique lr x1): 82100010"), 1u);
  EXPECT_EQ(Count("TBWATCHDOG FRAMEWORK["), 12u);
}

TEST_F(StallCheck, NothingWithTheNativeRenderer) {
  native_ = true;
  diag::StallCheck();
  for (int i = 0; i < 8; ++i) StalledCheck();
  EXPECT_TRUE(log_.lines().empty() || Count("TBWATCHDOG") == 0u);
  EXPECT_EQ(Count("TBWATCHDOG"), 0u);
}

class StallSampler : public DiagnosticsTest {
 protected:
  void SetUp() override {
    DiagnosticsTest::SetUp();
    flags_["vblank_timing_log"] = "true";
    rex::GuestThreadSnapshot main_thread;
    main_thread.start_address = 0x8235E4A8;
    main_thread.context.lr = 0x82111110;
    threads_ = {main_thread};
  }
  void Stamp() {
    const uint32_t n = diag::g_FrameStampCount.load();
    diag::g_FrameStamps[n & 1023] = qpc_;
    diag::g_FrameStampCount = n + 1;
  }
};

TEST_F(StallSampler, AHundredMillisecondGapGivesThreeReports) {
  Stamp();
  qpc_ += 16000;
  Stamp();
  for (int ms = 1; ms <= 100; ++ms) {
    qpc_ += 1000;
    diag::StallSamplerCycle();
  }
  EXPECT_EQ(Count("tb stall sample: no frame for 28 ms"), 1u);
  EXPECT_EQ(Count("tb stall sample: no frame for 53 ms"), 1u);
  EXPECT_EQ(Count("tb stall sample: no frame for 78 ms"), 1u);
  EXPECT_EQ(Count("tb stall sample"), 3u);
  Stamp();  // the next frame starts a new gap
  for (int ms = 1; ms <= 30; ++ms) {
    qpc_ += 1000;
    diag::StallSamplerCycle();
  }
  EXPECT_EQ(Count("tb stall sample"), 4u);
}

// The setting is looked at once every 500 samples: turned off, the sampler
// runs to the end of its 500 and stops on the next one.
TEST_F(StallSampler, TheSettingIsReadAgainEveryFiveHundredSamples) {
  for (int i = 1; i < 500; ++i) {
    qpc_ += 1000;
    ASSERT_TRUE(diag::StallSamplerCycle()) << i;
  }
  flags_["vblank_timing_log"] = "false";
  qpc_ += 1000;
  EXPECT_TRUE(diag::StallSamplerCycle()) << "the 500th sample";
  qpc_ += 1000;
  EXPECT_FALSE(diag::StallSamplerCycle()) << "the 501st looks again";
}

TEST_F(StallSampler, TheHistogramNamesWhereTheMainThreadRuns) {
  for (int ms = 0; ms <= 10000; ms += 1) {
    qpc_ += 1000;
    diag::StallSamplerCycle();
  }
  EXPECT_EQ(Count("tb main thread lr: 82111110:100% "), 1u);
  flags_["vblank_timing_log"] = "false";
  diag::ResetStallSamplerForTesting();
  EXPECT_FALSE(diag::StallSamplerCycle());
}

// A stage with one character standing in a go-to action, as the guest
// holds it: the stage table entry, its AI list table, the player's world
// list with the character's position record.
class StuckCharacters : public DiagnosticsTest {
 protected:
  static constexpr uint32_t kSetup = 0x82C10000, kAiTable = 0x82C20000, kList = 0x82D00000;
  static constexpr uint32_t kPlayer = 0x41000000, kRecord = 0x82E90000, kCharacter = 0x42000000;
  void SetUp() override {
    DiagnosticsTest::SetUp();
    flags_["npc_path_log"] = "yes";
    rex::Store32(base(), tb::game_main::kCurrentStage, 7);
    rex::Store32(base(), 0x82857E40, 7);
    rex::Store32(base(), 0x82857E44, 0x82001000);
    rex::Store32(base(), 0x82857E40 + 24, kSetup);
    rex::Store32(base(), kSetup + 20, kAiTable);
    rex::Store32(base(), kAiTable, kList);
    rex::Store32(base(), kAiTable + 4, 0x0402);
    rex::Store32(base(), kAiTable + 8, kList + 0x100);
    rex::Store32(base(), kAiTable + 12, 0x0403);
    rex::Store32(base(), 0x82F1FA98, kPlayer);
    rex::Store32(base(), kPlayer + 428, kRecord);
    rex::Store8(base(), kRecord, 3);
    rex::Store32(base(), kRecord + 8, kCharacter);
    rex::StoreF32(base(), kRecord + 12, 100.0f);
    rex::Store32(base(), kCharacter + 24, kRecord);
    rex::Store16(base(), kCharacter, 12);
    rex::Store8(base(), kCharacter + 7, 13);
    rex::Store32(base(), kCharacter + 260, kList + 0x10);
    rex::Store16(base(), kCharacter + 264, 2);
    rex::Store8(base(), kList + 0x12, 0x2A);
  }
  void Seconds(int n) {
    for (int i = 0; i < 4 * n; ++i) diag::tb_log_npc_paths();
  }
};

TEST_F(StuckCharacters, StandingSeventySecondsLogsAtFifteenAndSixty) {
  Seconds(70);
  EXPECT_EQ(Count("tb npc: stage 7, AI list table 82C20000"), 1u);
  EXPECT_EQ(Count("tb npc stuck: chr 12 has not moved for 15 s at 100,0,0; action 13, AI list 0402 step 2 (command 2A)"), 1u);
  EXPECT_EQ(Count("has not moved for 60 s"), 1u);
  EXPECT_EQ(Count("tb npc stuck"), 2u);
  EXPECT_EQ(Count("now on AI list"), 0u) << "the first sight is no change";
  rex::Store32(base(), kCharacter + 260, kList + 0x180);
  Seconds(1);
  EXPECT_EQ(Count("tb npc: chr 12 now on AI list 0403"), 1u);
  rex::Store32(base(), kCharacter + 260, kList - 4);
  Seconds(1);
  EXPECT_EQ(Count("now on AI list FFFFFFFF"), 1u) << "below every entry";
}

TEST_F(StuckCharacters, TheFrontEndAndMovingCharactersGiveNothing) {
  rex::Store32(base(), tb::game_main::kCurrentStage, 90);
  Seconds(20);
  EXPECT_EQ(Count("tb npc"), 0u);
  rex::Store32(base(), tb::game_main::kCurrentStage, 7);
  for (int s = 0; s < 20; ++s) {
    rex::StoreF32(base(), kRecord + 12, 100.0f + 3.0f * float(s));
    Seconds(1);
  }
  EXPECT_EQ(Count("tb npc stuck"), 0u);
}

// The program's own environment reads the system heap's range from its
// first word up to what the heap has handed out, and nothing around it:
// before the first heap from the range's own words, then from the region the
// heap registers.
class DefaultDiagnosticsEnv : public GuestBench {
 protected:
  void ExpectReadableUpTo(uint32_t high_water, const char* when) {
    WriteU32(sysheap::kRangeBase - 4, 0x11111111);
    WriteU32(high_water - 4, 0x22222222);
    WriteU32(high_water, 0x33333333);
    struct Case {
      uint32_t address;
      bool readable;
    };
    for (const Case& c : {Case{sysheap::kRangeBase - 4, false}, Case{sysheap::kRangeBase - 1, false},
                          Case{sysheap::kRangeBase, true}, Case{high_water - 4, true}, Case{high_water - 3, false},
                          Case{high_water, false}}) {
      uint32_t value = 0;
      EXPECT_EQ(diag::ReadGuestWord(c.address, value), c.readable) << when << std::hex << " " << c.address;
      if (c.readable) {
        EXPECT_EQ(value, ReadU32(c.address)) << when << std::hex << " " << c.address;
      }
    }
    // A stack starting at the high water lies outside the range.
    std::string words;
    EXPECT_TRUE(diag::StackImageWords(high_water - 4, 64, 4, 100, words)) << when;
    EXPECT_FALSE(diag::StackImageWords(high_water, 64, 4, 100, words)) << when;
  }
};

TEST_F(DefaultDiagnosticsEnv, TheSystemHeapRangeIsReadableUpToItsHighWater) {
  diag::SetEnvForTesting(diag::DefaultEnv());
  rex::UnregisterGuestRegion(sysheap::kRangeBase);  // another test's heap
  const uint32_t first = sysheap::RangeHighWater(base());
  ASSERT_GT(first, sysheap::kRangeBase + 8);
  ExpectReadableUpTo(first, "before any heap");
  sysheap::DefaultHeap(base());
  const uint32_t high_water = sysheap::RangeHighWater(base());
  ASSERT_GT(high_water, first);
  ExpectReadableUpTo(high_water, "with a heap");
  rex::UnregisterGuestRegion(sysheap::kRangeBase);
}

}  // namespace
}  // namespace tb::test
