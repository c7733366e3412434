// What the runtime tells the diagnostics: its thread list with start
// addresses and registers, the guest memory in use, the guest clock's rate.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rex/cvar.h"
#include "rex/diagnostics.h"
#include "rex/thread.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

// Holds its thread until told, with a register the list should show.
TB_DECLARE_GUEST(DiagnosticsThreadWaits, 0x40001230)

namespace {
std::atomic<bool> g_release{false};
std::atomic<bool> g_running{false};
}  // namespace

TB_GUEST_FUNCTION(DiagnosticsThreadWaits) {
  ctx.r28.u64 = 0x1234;
  g_running = true;
  while (!g_release) std::this_thread::yield();
}

namespace {

class RuntimeDiagnostics : public tb::test::GuestBench {};

TEST_F(RuntimeDiagnostics, ARunningThreadIsListedWithItsEntryAndStack) {
  g_release = false;
  g_running = false;
  rex::GuestThread thread(base(), tb::slots::DiagnosticsThreadWaits, {}, 0x10000);
  // A failed check lets the thread go, so the test ends rather than waits.
  struct Release {
    ~Release() { g_release = true; }
  } release;
  ASSERT_TRUE(thread.Start());
  while (!g_running) std::this_thread::yield();
  const auto threads = rex::ListGuestThreads();
  const rex::GuestThreadSnapshot* found = nullptr;
  for (const auto& t : threads)
    if (t.thread_id == thread.thread_id()) found = &t;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->start_address, 0x40001230u);
  EXPECT_EQ(found->context.r28.u64, 0x1234u);
  const auto region = rex::QueryGuestRegion(found->context.r1.u32);
  ASSERT_TRUE(region.has_value()) << "the stack is memory in use";
  EXPECT_EQ(region->base, found->stack_base);
  EXPECT_EQ(region->size, 0x10000u);
  EXPECT_EQ(found->stack_size, 0x10000u);
  // The stack's first and last bytes are in it; the byte past its top is not.
  const auto first = rex::QueryGuestRegion(found->stack_base);
  EXPECT_TRUE(first && first->base == found->stack_base);
  const auto last = rex::QueryGuestRegion(found->stack_base + 0xFFFF);
  ASSERT_TRUE(last.has_value()) << "the stack's last byte is in it";
  EXPECT_EQ(last->base, found->stack_base);
  EXPECT_EQ(last->size, 0x10000u);
  const auto past = rex::QueryGuestRegion(found->stack_base + 0x10000);
  EXPECT_FALSE(past && past->base == found->stack_base);
  const auto below = rex::QueryGuestRegion(found->stack_base - 1);
  EXPECT_FALSE(below && below->base == found->stack_base) << "the byte below the stack is not its own";
  g_release = true;
  ASSERT_TRUE(thread.Join());
  for (const auto& t : rex::ListGuestThreads()) EXPECT_NE(t.thread_id, thread.thread_id());
  EXPECT_FALSE(rex::QueryGuestRegion(found->context.r1.u32).has_value()) << "a finished thread's stack is not";
}

TEST_F(RuntimeDiagnostics, RegionsAreTheImageAndWhatOwnersRegister) {
  EXPECT_TRUE(rex::QueryGuestRegion(0x82000000).has_value());
  EXPECT_FALSE(rex::QueryGuestRegion(0x81FFFFFF).has_value()) << "the byte before the image";
  EXPECT_TRUE(rex::QueryGuestRegion(0x830EFFFF).has_value());
  EXPECT_FALSE(rex::QueryGuestRegion(0x830F0000).has_value());
  EXPECT_FALSE(rex::QueryGuestRegion(0x50000000).has_value());
  rex::RegisterGuestRegion(0x50000000, 0x1000);
  EXPECT_FALSE(rex::QueryGuestRegion(0x4FFFFFFF).has_value());
  EXPECT_TRUE(rex::QueryGuestRegion(0x50000000).has_value()) << "its first byte";
  EXPECT_TRUE(rex::QueryGuestRegion(0x50000FFF).has_value());
  EXPECT_FALSE(rex::QueryGuestRegion(0x50001000).has_value());
  rex::UnregisterGuestRegion(0x50000000);
  EXPECT_FALSE(rex::QueryGuestRegion(0x50000000).has_value());
}

TEST_F(RuntimeDiagnostics, NextRegionStepsOverUntakenSpaceAndAnOwnerCanResizeItsRegion) {
  rex::RegisterGuestRegion(0x50000000, 0x1000);
  rex::RegisterGuestRegion(0x58000000, 0x2000);
  ASSERT_TRUE(rex::NextGuestRegion(0).has_value());
  EXPECT_NE(rex::NextGuestRegion(0)->base, 0u) << "nothing is taken at address 0";
  const auto before = rex::NextGuestRegion(0x4FFFFFFF);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->base, 0x50000000u) << "the byte before a region is not in it";
  EXPECT_EQ(before->size, 0x1000u);
  const auto inside = rex::NextGuestRegion(0x50000800);
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->base, 0x50000800u) << "from the address to the region's end";
  EXPECT_EQ(inside->size, 0x800u);
  const auto after = rex::NextGuestRegion(0x50001000);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->base, 0x58000000u);
  rex::RegisterGuestRegion(0x58000000, 0x3000);
  EXPECT_EQ(rex::NextGuestRegion(0x58000000)->size, 0x3000u) << "registered again: the new size";
  rex::RegisterGuestRegion(0x58000000, 0);
  EXPECT_EQ(rex::NextGuestRegion(0x50001000)->base, rex::kImageBase) << "size 0 removed it";
  rex::UnregisterGuestRegion(0x50000000);
  // The nearer of two regions wins by a single byte, whichever is looked at first.
  rex::RegisterGuestRegion(rex::kImageBase - 1, 1);
  const auto below = rex::NextGuestRegion(rex::kImageBase - 16);
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(below->base, rex::kImageBase - 1);
  EXPECT_EQ(below->size, 1u);
  rex::UnregisterGuestRegion(rex::kImageBase - 1);
  // The image's last byte is a region of one; nothing lies above the image.
  const auto last = rex::NextGuestRegion(rex::kImageEnd - 1);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->base, rex::kImageEnd - 1);
  EXPECT_EQ(last->size, 1u);
  EXPECT_FALSE(rex::NextGuestRegion(rex::kImageEnd).has_value());
  // A region at the last address does not hide a nearer one registered after it.
  rex::RegisterGuestRegion(0xFFFFFFFF, 1);
  rex::RegisterGuestRegion(0xF8000000, 0x1000);
  const auto top = rex::NextGuestRegion(0xF0000000);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->base, 0xF8000000u);
  EXPECT_EQ(top->size, 0x1000u);
  EXPECT_EQ(rex::NextGuestRegion(0xF8001000)->base, 0xFFFFFFFFu);
  rex::UnregisterGuestRegion(0xF8000000);
  rex::UnregisterGuestRegion(0xFFFFFFFF);
}

// The watchdog reads the command processor's counters through the source
// the renderer sets; without one there are none.
TEST_F(RuntimeDiagnostics, TheCommandProcessorCountersComeFromTheSourceSet) {
  rex::SetCommandProcessorSource([] { return rex::CommandProcessorCounters{7, 4, 9}; });
  const auto counters = rex::ReadCommandProcessorCounters();
  ASSERT_TRUE(counters.has_value());
  EXPECT_EQ(counters->count, 7u);
  EXPECT_EQ(counters->read_index, 4u);
  EXPECT_EQ(counters->write_index, 9u);
  rex::SetCommandProcessorSource({});
  EXPECT_FALSE(rex::ReadCommandProcessorCounters().has_value());
}

// A test's tick source stands in for the clock while it is set.
TEST_F(RuntimeDiagnostics, TheGuestClockReadsTheTickSourceSetInItsPlace) {
  uint64_t ticks = 42;
  rex::chrono::SetGuestTickSourceForTesting([&] { return ticks++; });
  EXPECT_EQ(rex::chrono::QueryGuestTickCount(), 42u);
  EXPECT_EQ(rex::chrono::QueryGuestTickCount(), 43u);
  rex::chrono::SetGuestTickSourceForTesting({});
  const uint64_t t0 = rex::chrono::QueryGuestTickCount();
  EXPECT_GT(t0, 44u);
  EXPECT_EQ(ticks, 44u);
}

TEST_F(RuntimeDiagnostics, TheGuestClockRunsAt49875000TicksASecond) {
  const uint64_t t0 = rex::chrono::QueryGuestTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t t1 = rex::chrono::QueryGuestTickCount();
  EXPECT_GE(t1 - t0, 20u * 49875u);
  EXPECT_EQ(rex::VblankRateHz(), 0.0);
  EXPECT_EQ(rex::cvar::GetFlagInfo("vblank_rate_hz")->default_value, "0") << "0 is the console's 60 Hz";
  EXPECT_TRUE(rex::cvar::SetFlagByName("vblank_rate_hz", "59.940060"));
  EXPECT_DOUBLE_EQ(rex::VblankRateHz(), 59.94006);
  EXPECT_FALSE(rex::cvar::SetFlagByName("vblank_rate_hz", "fast"));
  // A number with more after it is no rate: the one in force stays.
  EXPECT_FALSE(rex::cvar::SetFlagByName("vblank_rate_hz", "75hz"));
  EXPECT_DOUBLE_EQ(rex::VblankRateHz(), 59.94006);
  // A display faster than 1,000 Hz is taken at 1,000, a rate below zero at zero.
  EXPECT_TRUE(rex::cvar::SetFlagByName("vblank_rate_hz", "1500"));
  EXPECT_DOUBLE_EQ(rex::VblankRateHz(), 1000.0);
  EXPECT_TRUE(rex::cvar::SetFlagByName("vblank_rate_hz", "-5"));
  EXPECT_EQ(rex::VblankRateHz(), 0.0);
  EXPECT_TRUE(rex::cvar::SetFlagByName("vblank_rate_hz", "0"));
  EXPECT_FALSE(rex::kernel::xam::TbNetworkGameActive());
}

TEST_F(RuntimeDiagnostics, TheStartUpTimeBaseSettingSetsTheClockRate) {
  // The program sets the console's rate; a rate the clock cannot use is refused.
  const struct {
    const char* text;
    bool taken;
  } rates[] = {{"49875000", true}, {"0", false},         {"50MHz", false},      {"999", false},
               {"1000", true},     {"1000000000", true}, {"1000000001", false}};
  for (const auto& r : rates) EXPECT_EQ(rex::cvar::SetFlagByName("guest_timebase_hz", r.text), r.taken) << r.text;
  ASSERT_TRUE(rex::cvar::SetFlagByName("guest_timebase_hz", "1000000"));
  const uint64_t t0 = rex::chrono::QueryGuestTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t t1 = rex::chrono::QueryGuestTickCount();
  EXPECT_GE(t1 - t0, 20u * 1000u);
  EXPECT_LT(t1 - t0, 20u * 49875u);
  EXPECT_TRUE(rex::cvar::SetFlagByName("guest_timebase_hz", "49875000"));
  // Its default is the console's rate.
  EXPECT_EQ(rex::cvar::GetFlagInfo("guest_timebase_hz")->default_value,
            std::to_string(rex::chrono::kGuestTicksPerSecond));
}

// The clock's settings are the program's own: the command line sets neither.
// A number after the time-base's name is still its value, not a path.
TEST_F(RuntimeDiagnostics, TheClockSettingsTakeNoValueFromTheCommandLine) {
  const char* argv[] = {"prog", "--vblank_rate_hz=30", "--guest_timebase_hz", "1000000", "game.xex"};
  EXPECT_EQ(rex::cvar::Init(5, argv), std::vector<std::string>{"game.xex"});
  rex::cvar::ReleaseWarnings();
  rex::cvar::testing::ClearPendingValues();
  EXPECT_EQ(rex::VblankRateHz(), 0.0);
  EXPECT_EQ(rex::cvar::GetFlagInfo("guest_timebase_hz")->value, "49875000");
}

// A settings file an older copy wrote with the clock's settings in it loses
// each key and the comment above it at the next save.
TEST_F(RuntimeDiagnostics, ASaveDropsAnOldClockKeyWithItsComment) {
  const struct {
    const char* comment;  // what an older save put above the key
    const char* key;
    const char* value;
  } keys[] = {
      {"# Guest time-base frequency in Hz", "guest_timebase_hz", "1000000"},
      {"# Guest vertical-blank rate in Hz (0 = 60 Hz)", "vblank_rate_hz", "30.0"},
  };
  for (const auto& k : keys) {
    tb::test::ScratchFolder folder;
    const auto file = folder.Write("tb.toml", std::string(k.comment) + "\n" + k.key + " = " + k.value + "\n");
    ASSERT_TRUE(rex::cvar::SaveConfig(file)) << k.key;
    const std::string text = tb::test::ScratchFolder::Read(file);
    EXPECT_EQ(text.find(k.comment), std::string::npos) << text;
    EXPECT_EQ(text.find(k.key), std::string::npos) << text;
  }
  EXPECT_EQ(rex::cvar::GetFlagInfo("guest_timebase_hz")->value, "49875000");
  EXPECT_EQ(rex::VblankRateHz(), 0.0);
}

}  // namespace
