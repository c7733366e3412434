#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "rex/guest_exit.h"
#include "rex/runtime.h"
#include "rex/system/kernel_state.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

TB_DECLARE_GUEST(ThreadEntrySumsArgs, 0)
TB_DECLARE_GUEST(ThreadEntryCallsMissing, 0)
TB_DECLARE_GUEST(ThreadMissingCallee, 0)
TB_DECLARE_GUEST(ThreadEntryEndsOnRequest, 0)
TB_DECLARE_GUEST(ThreadEntryWaitsForRelease, 0)
TB_DECLARE_GUEST(ThreadEntryAnswersItsStackSize, 0)
TB_DECLARE_GUEST(ThreadEntryAnswersItsStackBase, 0)
TB_DECLARE_GUEST(ThreadEntrySetsAnSdlError, 0)
TB_DECLARE_GUEST(ThreadEntryAnswersItsLastArgument, 0)
TB_DECLARE_GUEST(ThreadEntryCountsItsRuns, 0)

namespace {
std::atomic<bool> g_thread_release{false};
std::atomic<int> g_thread_runs{0};
}  // namespace

TB_GUEST_FUNCTION(ThreadEntrySumsArgs) {
  auto* state = rex::ThreadState::Get();
  // The stack pointer lies inside this thread's own guest stack.
  bool on_stack = state && ctx.r1.u32 > state->stack_base() && ctx.r1.u32 < state->stack_top();
  rex::Store32(base, ctx.r1.u32, 0x5A5A5A5A);  // the stack is guest memory
  ctx.r3.u64 = on_stack ? ctx.r3.u64 + ctx.r4.u64 : 0;
}
// The last argument (r10) and the first, while r11 after them is clear.
TB_GUEST_FUNCTION(ThreadEntryAnswersItsLastArgument) {
  ctx.r3.u64 = ctx.r11.u64 == 0 ? ctx.r10.u64 * 100 + ctx.r3.u64 : ~0ull;
}
TB_GUEST_FUNCTION(ThreadEntryCallsMissing) { TB_CALL(ThreadMissingCallee); }
TB_GUEST_FUNCTION(ThreadEntryEndsOnRequest) {
  ctx.r3.u64 = 7;
  throw rex::GuestThreadExit{};
}
TB_GUEST_FUNCTION(ThreadEntryAnswersItsStackSize) { ctx.r3.u64 = rex::ThreadState::Get()->stack_size(); }
TB_GUEST_FUNCTION(ThreadEntryAnswersItsStackBase) { ctx.r3.u64 = rex::ThreadState::Get()->stack_base(); }
// SDL makes this thread its own error buffer.
TB_GUEST_FUNCTION(ThreadEntrySetsAnSdlError) { SDL_SetError("guest thread %u", ctx.r3.u32); }
TB_GUEST_FUNCTION(ThreadEntryWaitsForRelease) {
  while (!g_thread_release) std::this_thread::yield();
}
TB_GUEST_FUNCTION(ThreadEntryCountsItsRuns) {
  ++g_thread_runs;
  while (!g_thread_release) std::this_thread::yield();
}

namespace {

class GuestThreadTest : public tb::test::GuestBench {};

// A host thread's state as the kernel gives it ('S': asleep, as in a wait);
// 0 once the thread has gone.
char host_thread_state(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  const size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : 0;
}

// Another host thread in a wait without a timeout on a kernel thread.
class Waiter {
 public:
  explicit Waiter(rex::system::XThread* thread)
      : host_([this, thread] {
          tid_ = ::gettid();
          status_ = thread->Wait(0, 0, false, nullptr);
          returned_ = true;
        }) {}
  ~Waiter() {
    if (host_.joinable()) host_.join();
  }
  // True once the waiter sleeps in its wait, false when the wait returned first.
  bool Asleep() const {
    while (tid_ == 0) std::this_thread::yield();
    while (!returned_) {
      if (host_thread_state(tid_) == 'S') return true;
      std::this_thread::yield();
    }
    return false;
  }
  rex::X_STATUS Join() {
    host_.join();
    return status_;
  }

 private:
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> returned_{false};
  rex::X_STATUS status_ = ~0u;
  std::thread host_;
};

// A kernel thread that counts its going.
class CountedThread : public rex::system::XThread {
 public:
  CountedThread(std::atomic<int>& gone, uint8_t* base, uint32_t entry) : XThread(nullptr, base, entry, 0), gone_(gone) {}
  ~CountedThread() override { ++gone_; }

 private:
  std::atomic<int>& gone_;
};

TEST_F(GuestThreadTest, RunsEntryWithArgumentsOnItsOwnStack) {
  rex::GuestThread a(base(), tb::slots::ThreadEntrySumsArgs, {2, 3});
  rex::GuestThread b(base(), tb::slots::ThreadEntrySumsArgs, {10, 20});
  EXPECT_NE(a.thread_id(), b.thread_id());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  EXPECT_TRUE(a.Join());
  EXPECT_TRUE(b.Join());
  EXPECT_EQ(a.result(), 5u);
  EXPECT_EQ(b.result(), 30u);
  EXPECT_EQ(rex::ThreadState::Get(), nullptr);  // the test's thread runs no guest code

  // All eight arguments reach r3 to r10, and nothing reaches r11.
  rex::GuestThread eight(base(), tb::slots::ThreadEntryAnswersItsLastArgument, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(eight.Start());
  EXPECT_TRUE(eight.Join());
  EXPECT_EQ(eight.result(), 801u);
}

// A thread runs its entry once: a second start is refused while it runs and
// after it ended.
TEST_F(GuestThreadTest, AThreadStartsOnce) {
  g_thread_release = false;
  rex::GuestThread held(base(), tb::slots::ThreadEntryWaitsForRelease);
  ASSERT_TRUE(held.Start());
  EXPECT_FALSE(held.Start());
  g_thread_release = true;
  EXPECT_TRUE(held.Join());

  rex::GuestThread t(base(), tb::slots::ThreadEntrySumsArgs, {2, 3});
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Join());
  EXPECT_FALSE(t.Start());
  EXPECT_TRUE(t.Join());
  EXPECT_EQ(t.result(), 5u);
}

// A thread's stack is the whole pages it asked for, no more.
TEST_F(GuestThreadTest, AThreadsStackIsItsWholePages) {
  for (auto [asked, pages] : {std::pair<uint32_t, uint32_t>{0x5001, 0x6000}, {0x6000, 0x6000}}) {
    rex::GuestThread t(base(), tb::slots::ThreadEntryAnswersItsStackSize, {}, asked);
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(t.result(), pages) << asked;
  }
}

// A thread that ended gives its stack back: the next thread of its pages runs on it.
TEST_F(GuestThreadTest, AnEndedThreadsStackServesTheNextThread) {
  uint32_t stacks[2] = {};
  for (uint32_t& stack : stacks) {
    rex::GuestThread t(base(), tb::slots::ThreadEntryAnswersItsStackBase, {}, 0x9000);  // a size no other test asks for
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.Join());
    stack = uint32_t(t.result());
  }
  EXPECT_NE(stacks[0], 0u);
  EXPECT_EQ(stacks[1], stacks[0]);
}

TEST_F(GuestThreadTest, StoppedGuestCallEndsThreadAndIsReported) {
  tb::test::LogCapture log;
  rex::GuestThread t(base(), tb::slots::ThreadEntryCallsMissing);
  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.Join());
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(log.Contains("Call to ThreadMissingCallee, which is not built"));
  // The stop's line names the thread first, then where it stopped.
  const std::string head = "error|core|Guest thread " + std::to_string(t.thread_id()) + " stopped at ";
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(head, 0) == 0 && line.find("ThreadMissingCallee", head.size()) != std::string::npos;
  })) << head;
}

// An end asked for by the host is neither a completed run nor a stop, on
// both kinds of guest thread, and it logs no stop.
TEST_F(GuestThreadTest, AnEndOnRequestIsNeitherCompletedNorStopped) {
  tb::test::LogCapture log;
  rex::GuestThread t(base(), tb::slots::ThreadEntryEndsOnRequest);
  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.Join());
  EXPECT_TRUE(t.finished());

  InstallFunctionTable();
  const struct {
    rex::GuestFunctionSlot* entry;
    bool completed, stopped;
  } cases[] = {{&tb::slots::ThreadEntryEndsOnRequest, false, false},
               {&tb::slots::ThreadEntryCallsMissing, false, true},
               {&tb::slots::ThreadEntrySumsArgs, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry->name());
    auto* x = new rex::system::XThread(nullptr, base(), rex::GuestRoutineAddress(*c.entry), 0);
    x->Resume();
    EXPECT_EQ(x->Wait(0, 0, false, nullptr), rex::system::X_STATUS_WAIT_0);
    ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
    EXPECT_EQ(x->completed(), c.completed);
    EXPECT_EQ(x->stopped(), c.stopped);
    if (c.stopped) {
      // The stop in words, and the log line that names the thread.
      EXPECT_EQ(x->stopped_description(), "ThreadMissingCallee (guest 0x00000000), which is not built");
      EXPECT_TRUE(log.Contains("error|core|Guest thread " + std::to_string(x->thread_id()) +
                               " stopped at ThreadMissingCallee (guest 0x00000000), which is not built"));
    }
    x->Release();
  }
  size_t ended = 0, stopped = 0;
  for (const auto& line : log.lines()) {
    ended += line.find("info|core|Guest thread") == 0 && line.find("ended at the host's request") != std::string::npos;
    stopped += line.find("error|core|Guest thread") == 0 && line.find(" stopped at ") != std::string::npos;
  }
  EXPECT_EQ(ended, 2u);
  EXPECT_EQ(stopped, 1u);
}

// A guest thread that made SDL keep a buffer for it hands the buffer back
// when it ends, on both kinds of guest thread.
TEST_F(GuestThreadTest, AnEndedThreadLeavesNoSdlBufferBehind) {
  const int before = SDL_GetNumAllocations();
  rex::GuestThread t(base(), tb::slots::ThreadEntrySetsAnSdlError);
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.Join());
  EXPECT_EQ(SDL_GetNumAllocations(), before) << "a guest thread";

  InstallFunctionTable();
  auto* x = new rex::system::XThread(nullptr, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntrySetsAnSdlError), 0);
  x->Resume();
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  EXPECT_TRUE(x->completed());
  x->Release();
  EXPECT_EQ(SDL_GetNumAllocations(), before) << "a kernel thread";
}

// A kernel thread hands its stack back when it ends: the next stack of its
// size is the same one, and its guest code runs on it.
TEST_F(GuestThreadTest, AKernelThreadsStackIsReusedAfterItEnds) {
  InstallFunctionTable();
  constexpr uint32_t kSize = 0x23000;  // a size no other test asks for
  const uint32_t stack = rex::AllocateGuestStack(kSize);
  ASSERT_NE(stack, 0u);
  rex::ReleaseGuestStack(stack, kSize);
  auto* x = new rex::system::XThread(nullptr, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntrySumsArgs), kSize);
  x->Resume();
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  x->Release();
  EXPECT_EQ(rex::AllocateGuestStack(kSize), stack);
  rex::ReleaseGuestStack(stack, kSize);
  // And the guest code runs on that stack, not at some other number.
  x = new rex::system::XThread(nullptr, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntryAnswersItsStackBase), kSize);
  x->Resume();
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  EXPECT_EQ(x->exit_code(), stack);
  x->Release();
}

// A second resume starts nothing; the thread goes with its last reference,
// the host thread's own too.
TEST_F(GuestThreadTest, AKernelThreadRunsOnceAndGoesWithItsLastReference) {
  InstallFunctionTable();
  g_thread_release = false;
  g_thread_runs = 0;
  std::atomic<int> gone{0};
  auto* x = new CountedThread(gone, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntryCountsItsRuns));
  EXPECT_EQ(x->Resume(), rex::X_STATUS_SUCCESS);
  EXPECT_EQ(x->Resume(), rex::X_STATUS_SUCCESS);
  g_thread_release = true;
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  EXPECT_EQ(gone, 0) << "the test's reference keeps it";
  x->Release();
  while (gone == 0) std::this_thread::yield();
  EXPECT_EQ(g_thread_runs, 1);
  EXPECT_EQ(gone, 1);
}

// A wait without a timeout sleeps until the thread is signalled: by its own
// end, or by the title's end while it still runs.
TEST_F(GuestThreadTest, AWaitWithoutATimeoutLastsUntilTheThreadIsSignalled) {
  InstallFunctionTable();
  rex::system::KernelState kernel(base());
  for (bool by_title : {false, true}) {
    SCOPED_TRACE(by_title ? "the title's end" : "the thread's end");
    g_thread_release = false;
    auto* x = new rex::system::XThread(&kernel, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntryWaitsForRelease), 0);
    x->Resume();
    {
      Waiter waiter(x);
      EXPECT_TRUE(waiter.Asleep());
      if (by_title)
        kernel.TerminateTitle();
      else
        g_thread_release = true;
      EXPECT_EQ(waiter.Join(), rex::system::X_STATUS_WAIT_0);
    }
    g_thread_release = true;
    ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
    x->Release();
  }
}

// A thread never started has nothing to join; a running one is not joined
// before it ends. Terminating the title signals its threads, once.
TEST_F(GuestThreadTest, AJoinWaitsOnlyForAStartedThreadAndTheTitleEndsOnce) {
  InstallFunctionTable();
  g_thread_release = false;
  rex::system::KernelState kernel(base());
  auto* idle = new rex::system::XThread(nullptr, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntrySumsArgs), 0);
  EXPECT_TRUE(idle->JoinFor(std::chrono::milliseconds(0)));
  idle->Release();
  auto* x = new rex::system::XThread(&kernel, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntryWaitsForRelease), 0);
  EXPECT_FALSE(x->running());
  x->Resume();
  EXPECT_FALSE(x->JoinFor(std::chrono::milliseconds(0)));
  EXPECT_FALSE(x->signalled());
  // Held in its entry, it counts as running: the runtime's shutdown waits for it.
  EXPECT_TRUE(x->running());
  EXPECT_EQ(kernel.running_thread_count(), 1u);
  {
    tb::test::LogCapture log;
    kernel.TerminateTitle();
    EXPECT_TRUE(x->signalled());
    kernel.TerminateTitle();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "info|core|Kernel: terminating the title"), 1);
  }
  g_thread_release = true;
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  EXPECT_FALSE(x->running());
  EXPECT_EQ(kernel.running_thread_count(), 0u);
  x->Release();
}

// A thread dropped before it starts leaves its kernel state: the state would
// otherwise count (and signal) memory that is gone and now holds other data.
TEST_F(GuestThreadTest, AThreadDroppedUnstartedLeavesItsKernelState) {
  alignas(rex::system::XThread) unsigned char storage[sizeof(rex::system::XThread)];
  rex::system::KernelState kernel(base());
  auto* x = new (storage) rex::system::XThread(&kernel, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntrySumsArgs), 0);
  x->~XThread();
  std::memset(storage, 0x01, sizeof storage);
  EXPECT_EQ(kernel.running_thread_count(), 0u);
}

// A thread that ran to its end has left its kernel state: its last release,
// whichever thread makes it, does not reach back into a state that went
// meanwhile (its memory then holds other data).
TEST_F(GuestThreadTest, AnEndedThreadDoesNotReachBackIntoAGoneKernelState) {
  InstallFunctionTable();
  alignas(rex::system::KernelState) static unsigned char storage[sizeof(rex::system::KernelState)];
  auto* kernel = new (storage) rex::system::KernelState(base());
  auto* x = new rex::system::XThread(kernel, base(), rex::GuestRoutineAddress(tb::slots::ThreadEntrySumsArgs), 0);
  x->Resume();
  ASSERT_TRUE(x->JoinFor(std::chrono::seconds(10)));
  EXPECT_EQ(kernel->running_thread_count(), 0u);
  kernel->~KernelState();
  std::memset(storage, 0xFF, sizeof storage);
  x->Release();
}

// A kernel state that goes stops being the current one; one that was not
// current leaves the current one alone.
TEST_F(GuestThreadTest, AGoneKernelStateIsNoLongerCurrent) {
  rex::system::KernelState* const before = rex::system::kernel_state();
  auto current = std::make_unique<rex::system::KernelState>(base());
  rex::system::set_kernel_state(current.get());
  std::make_unique<rex::system::KernelState>(base()).reset();
  EXPECT_EQ(rex::system::kernel_state(), current.get());
  current.reset();
  EXPECT_EQ(rex::system::kernel_state(), nullptr);
  rex::system::set_kernel_state(before);
}

// Each callback registered hears every unlock until it is unregistered; ids
// start at 1 (0 is none), and an id not registered changes nothing.
TEST(AchievementManagerTest, EachRegisteredCallbackHearsAnUnlockUntilItGoes) {
  rex::system::AchievementManager manager;
  std::vector<std::string> heard;
  const uint64_t first = manager.RegisterNotificationCallback(
      [&](const rex::system::AchievementEvent& e) { heard.push_back("first " + std::to_string(e.id) + " " + e.title); });
  const uint64_t second = manager.RegisterNotificationCallback(
      [&](const rex::system::AchievementEvent& e) { heard.push_back("second " + std::to_string(e.id)); });
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(manager.callback_count(), 2u);
  manager.Notify({7, "Sharp", "Hit it"});
  EXPECT_EQ(heard, (std::vector<std::string>{"first 7 Sharp", "second 7"}));
  manager.UnregisterCallback(0);
  manager.UnregisterCallback(first);
  EXPECT_EQ(manager.callback_count(), 1u);
  heard.clear();
  manager.Notify({8, "Again", ""});
  EXPECT_EQ(heard, (std::vector<std::string>{"second 8"}));
  EXPECT_EQ(manager.RegisterNotificationCallback([](const rex::system::AchievementEvent&) {}), 3u) << "an id is not reused";
}

// A console timeout counts 100 ns units either way round; a part of a
// microsecond is not waited.
TEST(GuestWaitTest, ATimeoutLastsItsWholeMicroseconds) {
  const std::pair<int64_t, int64_t> cases[] = {
      {0, 0}, {-9, 0}, {-10, 1}, {10, 1}, {-19, 1}, {-20, 2}, {-10'000'000, 1'000'000}, {10'000'000, 1'000'000},
  };
  for (auto [timeout, microseconds] : cases)
    EXPECT_EQ(rex::system::WaitLimit(timeout).count(), microseconds) << timeout;
}

// A stack's size is whole pages: a request a byte past a page takes the
// next one, and a stack given back serves any request of its pages.
TEST(GuestStackTest, StacksAreWholePages) {
  const uint32_t a = rex::AllocateGuestStack(0x3001);  // sizes no other test asks for
  const uint32_t b = rex::AllocateGuestStack(0x3001);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(a % 0x1000, 0u);
  EXPECT_EQ(a - b, 0x4000u);
  rex::ReleaseGuestStack(b, 0x3001);
  EXPECT_EQ(rex::AllocateGuestStack(0x3F00), b);
  rex::ReleaseGuestStack(a, 0x4000);
  rex::ReleaseGuestStack(b, 0x4000);
}

// A request of no pages, or of so many that they wrap, gets no stack (and a
// thread asked to run on one does not run); the next request is served whole.
TEST(GuestStackTest, ARequestOfNoPagesGetsNoStack) {
  tb::test::LogCapture log;
  EXPECT_EQ(rex::AllocateGuestStack(0), 0u);
  EXPECT_EQ(rex::AllocateGuestStack(0xFFFFF001u), 0u);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "error|core|Guest stacks: a stack of no pages was asked for"), 2);
  rex::GuestThread t(nullptr, tb::slots::ThreadEntryAnswersItsLastArgument, {1, 2, 3, 4, 5, 6, 7, 8}, 0);
  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.Join());
  EXPECT_EQ(t.result(), 0u);
  const uint32_t a = rex::AllocateGuestStack(0x2000);  // a size no other test asks for
  const uint32_t b = rex::AllocateGuestStack(0x2000);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a - b, 0x2000u);
  rex::ReleaseGuestStack(a, 0x2000);
  rex::ReleaseGuestStack(b, 0x2000);
}

// A thread state that goes is no longer this thread's; one that was not
// bound leaves the bound one alone.
TEST(GuestThreadStateTest, AGoneStateIsNoLongerBound) {
  auto bound = std::make_unique<rex::ThreadState>(nullptr, 900, 0x70000000, 0x1000);
  rex::ThreadState* const before = rex::ThreadState::Get();
  rex::ThreadState::Bind(bound.get());
  std::make_unique<rex::ThreadState>(nullptr, 901, 0x70010000, 0x1000).reset();
  EXPECT_EQ(rex::ThreadState::Get(), bound.get());
  bound.reset();
  EXPECT_EQ(rex::ThreadState::Get(), nullptr);
  rex::ThreadState::Bind(before);
}

TEST(GuestStackTest, StacksAreReusedAfterRelease) {
  uint32_t a = rex::AllocateGuestStack(0x10000);
  uint32_t b = rex::AllocateGuestStack(0x10000);
  ASSERT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_GE(a, rex::kGuestStackRegionBase);
  rex::ReleaseGuestStack(a, 0x10000);
  EXPECT_EQ(rex::AllocateGuestStack(0x10000), a);
  rex::ReleaseGuestStack(a, 0x10000);
  rex::ReleaseGuestStack(b, 0x10000);
  // A failed allocation given back is no stack to hand out.
  rex::ReleaseGuestStack(0, 0x7000);
  const uint32_t c = rex::AllocateGuestStack(0x7000);  // a size no other test asks for
  EXPECT_NE(c, 0u);
  rex::ReleaseGuestStack(c, 0x7000);
}

// The range's last stack is given out whole: a request of just what is left
// is met, one of a page more is refused. In a child process, since the range
// stays used up.
TEST(GuestStackTest, TheLastStackOfTheRangeIsGivenOut) {
  EXPECT_EXIT(
      {
        const uint32_t top = rex::AllocateGuestStack(0x5F000);  // a size no other test asks for
        const uint32_t left = top - rex::kGuestStackRegionBase;
        const bool refused = rex::AllocateGuestStack(left + 0x1000) == 0;
        const bool met = rex::AllocateGuestStack(left) == rex::kGuestStackRegionBase;
        std::exit(refused && met ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A runtime set up over the whole image range with no game; null when its
// set-up fails.
std::unique_ptr<rex::Runtime> SetUpRuntime() {
  auto runtime = std::make_unique<rex::Runtime>(std::filesystem::temp_directory_path(), std::filesystem::path(),
                                                std::filesystem::path(), std::filesystem::path(),
                                                std::filesystem::path());
  rex::PPCImageInfo info{};
  info.code_base = rex::kCodeBase;
  info.code_size = rex::kCodeSize;
  info.image_base = rex::kImageBase;
  info.image_size = rex::kImageSize;
  if (runtime->Setup(info, {}) != rex::X_STATUS_SUCCESS) return nullptr;
  return runtime;
}

// A runtime gone takes its memory and kernel state out of the process's
// current ones, and only its own: a later runtime's stay.
TEST(RuntimeShutdown, AShutDownRuntimeLeavesNoCurrentMemoryOfItsOwn) {
  auto first = SetUpRuntime();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(rex::CurrentGuestBase(), first->memory_base());
  {
    tb::test::LogCapture log;
    first.reset();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "info|core|Kernel: terminating the title"), 1)
        << "the title's threads are told to end";
  }
  EXPECT_EQ(rex::CurrentGuestBase(), nullptr);
  EXPECT_EQ(rex::system::kernel_state(), nullptr);
  first = SetUpRuntime();
  auto second = SetUpRuntime();
  ASSERT_TRUE(first && second);
  ASSERT_EQ(rex::CurrentGuestBase(), second->memory_base());
  first.reset();
  EXPECT_EQ(rex::CurrentGuestBase(), second->memory_base()) << "the later runtime's memory stays current";
  second.reset();
  EXPECT_EQ(rex::CurrentGuestBase(), nullptr);
  rex::SetFunctionTable(nullptr);
}

// A guest thread still in guest code when the runtime goes keeps the
// runtime's memory and kernel state: the teardown waits for it a while, says
// so and leaves them, and the thread ends later on memory still there.
TEST(RuntimeShutdown, AGuestThreadStillRunningKeepsTheRuntimesMemory) {
  g_thread_release = false;
  rex::system::XThread* held = nullptr;
  {
    auto runtime = SetUpRuntime();
    ASSERT_NE(runtime, nullptr);
    held = new rex::system::XThread(runtime->kernel_state(), runtime->memory_base(),
                                    rex::GuestRoutineAddress(tb::slots::ThreadEntryWaitsForRelease), 0);
    held->Resume();
    ASSERT_TRUE(held->running());
    tb::test::LogCapture log;
    runtime.reset();
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "warning|core|Runtime: 1 guest thread(s) still running at shutdown; their memory stays until exit"),
              1);
  }
  g_thread_release = true;
  ASSERT_TRUE(held->JoinFor(std::chrono::seconds(10)));
  held->Release();
  rex::SetCurrentGuestBase(nullptr);
  rex::SetFunctionTable(nullptr);
}

}  // namespace
