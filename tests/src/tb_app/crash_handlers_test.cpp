#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <csignal>
#include <thread>

#include "support/app_harness.h"
#include "rex/filesystem.h"
#include "tb_app/app_services.h"
#include "tb_app/crash_handlers.h"

namespace {

TEST(CrashLines, AccessViolationAndExceptionForms) {
  EXPECT_EQ(tb::AccessViolationLine(1, 0x10, "Tamberlyn Q88", 0x1234, 7),
            "Game crashed: access violation (writing address 10) at Tamberlyn Q88+0x1234, thread 7");
  EXPECT_EQ(tb::AccessViolationLine(8, 0xABC, "?", 0xABC, 1),
            "Game crashed: access violation (running address ABC) at ?+0xABC, thread 1");
  EXPECT_EQ(tb::ExceptionLine(0xC0000005, "?", 0x10, 2), "Game crashed: exception C0000005 at ?+0x10, thread 2");
}

using CrashHandlersDeathTest = ::testing::Test;

TEST_F(CrashHandlersDeathTest, EachHandlerWritesItsLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ tb::InstallCrashHandlers(); std::abort(); }, "Game crashed: abort \\(std::terminate or a failed check\\), thread");
  EXPECT_DEATH({ tb::InstallCrashHandlers(); std::terminate(); }, "Game crashed: abort");
  EXPECT_EXIT(tb::tb_purecall(), ::testing::ExitedWithCode(7), "Game crashed: pure virtual call, thread");
  EXPECT_DEATH(
      {
        tb::InstallCrashHandlers();
        volatile uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(address) = 1;
      },
      "Game crashed: access violation \\(writing address 10\\) at .*, thread");
}

// The other fault signals carry codes of their own, a division by zero apart
// from the other arithmetic faults. The handler hands each back to the
// default action, which ends the process at the fault's next raise.
TEST_F(CrashHandlersDeathTest, EachFaultSignalHasItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int signal;
    const char* line;
  } cases[] = {{SIGBUS, "C0000006"}, {SIGILL, "C000001D"}, {SIGFPE, "C0000090"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EXIT(
        {
          tb::InstallCrashHandlers();
          ::raise(c.signal);
          ::raise(c.signal);
        },
        ::testing::KilledBySignal(c.signal),
        std::string("Game crashed: exception ") + c.line + " at libc[^ ]*\\+0x[0-9A-F]+, thread [0-9]+");
  }
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer tree reports a division by zero itself and ends the
  // process before the signal is raised.
  EXPECT_EXIT(
      {
        tb::InstallCrashHandlers();
        volatile int seven = 7;
        volatile int zero = 0;
        volatile int quotient = seven / zero;
        (void)quotient;
      },
      ::testing::KilledBySignal(SIGFPE), "Game crashed: exception C0000094 at ");
#endif
}

// A fault while the native renderer's device is gone restarts the game;
// with the device there, the fault ends it as any other.
TEST_F(CrashHandlersDeathTest, AFaultAfterTheDeviceWasLostRestartsTheGame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool removed : {true, false}) {
    SCOPED_TRACE(removed);
    auto fault = [removed] {
      tb::ResetRestartOnceForTesting();
      tb::InstallCrashHandlers();
      tb::Services().native_device_removed = [removed] { return removed; };
      tb::SetSpawnForTesting([](auto&, auto& args, auto&) {
        std::fprintf(stderr, "started again with %zu arguments\n", args.size());
        return true;
      });
      tb::SetProcessEndForTesting([](int code) { std::_Exit(40 + code); });
      volatile uintptr_t address = 0x10;
      *reinterpret_cast<volatile int*>(address) = 1;
    };
    if (removed) {
      EXPECT_EXIT(fault(), ::testing::ExitedWithCode(40),
                  "Graphics device lost \\(a fault while drawing on it\\): restarting the game(.|\n)*started again "
                  "with 0 arguments");
    } else {
      EXPECT_EXIT(fault(), ::testing::KilledBySignal(SIGSEGV), "access violation \\(writing address 10\\)");
    }
  }
}

TEST(Restart, OnlyOneRestartUnderConcurrentDeviceLoss) {
  std::atomic<int> starts{0}, ends{0};
  tb::ResetRestartOnceForTesting();
  tb::SetSpawnForTesting([&](auto&, auto& args, auto&) {
    EXPECT_TRUE(args.empty());  // the new instance gets no arguments
    ++starts;
    return true;
  });
  tb::SetProcessEndForTesting([&](int code) {
    EXPECT_EQ(code, 0);
    ++ends;
    // The process would be gone here; park the thread like the losers.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  });
  for (int i = 0; i < 4; ++i) std::thread([i] { tb::OnFatalGpuLoss(i % 2); }).detach();
  // Every thread has decided once the winner ended and the other three parked.
  while (ends == 0 || tb::ParkedAfterRestartForTesting() < 3) std::this_thread::yield();
  EXPECT_EQ(tb::ParkedAfterRestartForTesting(), 3);
  EXPECT_EQ(starts.load(), 1);
  EXPECT_EQ(ends.load(), 1);
}

TEST(Restart, FailedStartKeepsTheGameRunning) {
  tb::test::MessageBoxRecorder boxes;  // under a display the box would wait for a click
  bool ended = false;
  tb::SetSpawnForTesting([](auto&, auto&, auto&) { return false; });
  tb::SetProcessEndForTesting([&](int) { ended = true; });
  tb::RestartSelf();
  EXPECT_FALSE(ended);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("could not restart itself"), std::string::npos);
  tb::SetSpawnForTesting({});
  tb::SetProcessEndForTesting({});
}

TEST(Restart, LauncherOnlyInTheInstalledLayout) {
  auto root = std::filesystem::temp_directory_path() / "tb_launcher_path";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Resources" / "RUNTIME");
  auto program = root / "Resources" / "RUNTIME" / "Tamberlyn Q88";
  EXPECT_TRUE(tb::LauncherPathFor(program).empty());
  std::ofstream(root / "Tamberlyn Q88") << "x";
  EXPECT_EQ(tb::LauncherPathFor(program), root / "Tamberlyn Q88");
  EXPECT_TRUE(tb::LauncherPathFor(root / "other" / "runtime" / "Tamberlyn Q88").empty());
  std::filesystem::remove(root / "Tamberlyn Q88");
  std::filesystem::create_directory(root / "Tamberlyn Q88");
  EXPECT_TRUE(tb::LauncherPathFor(program).empty());
  std::filesystem::remove_all(root);
}

// Set-up again starts the launcher with --setup in its folder and then ends
// the game; a launcher that does not start leaves the game running.
TEST(Restart, SetupAgainStartsTheLauncherThenEndsTheGame) {
  tb::test::MessageBoxRecorder boxes;
  auto root = std::filesystem::temp_directory_path() / "tb_setup_again";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "resources" / "runtime");
  std::ofstream(root / "Tamberlyn Q88") << "x";
  rex::filesystem::SetExecutablePathForTesting(root / "resources" / "runtime" / "Tamberlyn Q88");
  for (bool starts : {false, true}) {
    SCOPED_TRACE(starts);
    auto seen = std::make_shared<std::vector<std::string>>();
    auto ended = std::make_shared<std::atomic<int>>(-1);
    auto spawned = std::make_shared<std::atomic<bool>>(false);
    tb::SetSpawnForTesting([=](auto& program, auto& args, auto& folder) {
      *seen = {program.string(), folder.string()};
      seen->insert(seen->end(), args.begin(), args.end());
      *spawned = true;
      return starts;
    });
    tb::SetProcessEndForTesting([=](int code) {
      *ended = code;
      // The process would be gone here: park the thread.
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    if (starts) {
      std::thread([] { tb::RunSetupAgain(); }).detach();
      while (*ended == -1) std::this_thread::yield();
    } else {
      tb::RunSetupAgain();
    }
    ASSERT_TRUE(*spawned);
    EXPECT_EQ(*seen, (std::vector<std::string>{(root / "Tamberlyn Q88").string(), root.string(), "--setup"}));
    EXPECT_EQ(ended->load(), starts ? 0 : -1);
    EXPECT_EQ(boxes.boxes().size(), 1u) << "the failed start is told";
  }
  // Without a launcher beside the package nothing is started.
  std::filesystem::remove(root / "Tamberlyn Q88");
  bool spawned = false;
  tb::SetSpawnForTesting([&](auto&, auto&, auto&) { return spawned = true; });
  tb::RunSetupAgain();
  EXPECT_FALSE(spawned);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  rex::filesystem::SetExecutablePathForTesting({});
  tb::SetSpawnForTesting({});
  tb::SetProcessEndForTesting({});
  std::filesystem::remove_all(root);
}

}  // namespace
