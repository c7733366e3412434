#pragma once
// A host thread that runs one function at a fixed period until it is
// stopped, on a clock that tests replace with one they step by hand.
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace tb::input {

struct StopSignal {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
};

class TimerClock {
 public:
  using Duration = std::chrono::nanoseconds;
  virtual ~TimerClock() = default;
  // Sleeps for `d`; false when the signal stopped the sleep.
  virtual bool Sleep(StopSignal& signal, Duration d) = 0;
};

// The steady clock.
TimerClock& SteadyTimerClock();

// A clock that moves only when the test says so.
class FakeTimerClock final : public TimerClock {
 public:
  bool Sleep(StopSignal& signal, Duration d) override;
  // Moves the clock on; sleepers whose time is up wake.
  void Advance(Duration by);
  // Blocks until `count` sleeps have begun in all (false after 5 s).
  bool WaitForSleeps(int count);
  // The threads asleep on the clock now.
  size_t sleepers();

 private:
  Duration now();
  std::mutex mutex_;
  std::condition_variable sleeps_changed_;
  Duration now_{0};
  int sleeps_ = 0;
  std::set<StopSignal*> sleeping_;
};

class PeriodicThread {
 public:
  PeriodicThread() = default;
  ~PeriodicThread();  // stops and joins
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

  // The first tick runs at once. False when the thread could not be
  // started (the caller logs it and goes on without).
  bool Start(std::chrono::milliseconds period, std::function<void()> tick, TimerClock& clock = SteadyTimerClock());
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  StopSignal signal_;
  std::thread thread_;
};

}  // namespace tb::input
