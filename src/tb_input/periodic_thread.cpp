/*
 * Repeats a function on its own thread, with a stoppable sleep between ticks. The thread and Stop
 * share a StopSignal, whose flag ends the sleep early and with it the loop. The fake clock
 * registers sleepers so that Advance can wake them.
 */
#include "tb_input/periodic_thread.h"

#include <system_error>

namespace tb::input {
namespace {

class SteadyClock final : public TimerClock {
 public:
  bool Sleep(StopSignal& signal, Duration d) override {
    std::unique_lock lock(signal.mutex);
    return !signal.wake.wait_for(lock, d, [&] { return signal.stopped; });
  }
};

}  // namespace

TimerClock& SteadyTimerClock() {
  static SteadyClock clock;
  return clock;
}

TimerClock::Duration FakeTimerClock::now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool FakeTimerClock::Sleep(StopSignal& signal, Duration d) {
  std::unique_lock lock(signal.mutex);
  Duration deadline;
  {
    std::lock_guard g(mutex_);
    // Counted from the start of this sleep: at 10 ms with a 4 ms period the deadline is 14, and an
    // Advance to 20 wakes it once, not twice.
    deadline = now_ + d;
    sleeping_.insert(&signal);
    ++sleeps_;
  }
  sleeps_changed_.notify_all();
  signal.wake.wait(lock, [&] { return signal.stopped || now() >= deadline; });
  {
    std::lock_guard g(mutex_);
    sleeping_.erase(&signal);
  }
  return !signal.stopped;
}

void FakeTimerClock::Advance(Duration by) {
  std::set<StopSignal*> sleeping;
  {
    std::lock_guard g(mutex_);
    now_ += by;
    sleeping = sleeping_;
  }
  // Done after mutex_ is released, since sleepers lock their signal first and mutex_ second.
  // Taking the signal's mutex keeps the wake from falling between a sleeper's check and its wait.
  for (StopSignal* s : sleeping) {
    std::lock_guard l(s->mutex);
    s->wake.notify_all();
  }
}

bool FakeTimerClock::WaitForSleeps(int count) {
  std::unique_lock lock(mutex_);
  return sleeps_changed_.wait_for(lock, std::chrono::seconds(5), [&] { return sleeps_ >= count; });
}

size_t FakeTimerClock::sleepers() {
  std::lock_guard lock(mutex_);
  return sleeping_.size();
}

PeriodicThread::~PeriodicThread() { Stop(); }

bool PeriodicThread::Start(std::chrono::milliseconds period, std::function<void()> tick, TimerClock& clock) {
  if (thread_.joinable()) return true;
  {
    std::lock_guard lock(signal_.mutex);
    signal_.stopped = false;
  }
  try {
    thread_ = std::thread([this, period, tick = std::move(tick), &clock] {
      // The period runs from the end of one tick to the start of the next.
      do {
        tick();
      } while (clock.Sleep(signal_, period));
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PeriodicThread::Stop() {
  {
    std::lock_guard lock(signal_.mutex);
    signal_.stopped = true;
  }
  signal_.wake.notify_all();
  // Waits out a tick in progress, so Stop must not be called from the tick itself.
  if (thread_.joinable()) thread_.join();
}

}  // namespace tb::input
