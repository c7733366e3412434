#pragma once
// The console kernel's state as the app sees it: the title, its guest
// threads and its achievement notifications.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rex/status.h"

namespace rex::system {

class KernelState;

// A counted kernel object.
class XObject {
 public:
  virtual ~XObject() = default;
  void Retain() { refs_.fetch_add(1); }
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }

 private:
  std::atomic<int> refs_{1};
};

inline constexpr X_STATUS X_STATUS_WAIT_0 = 0x00000000;
inline constexpr X_STATUS X_STATUS_TIMEOUT = 0x00000102;

// How long a wait of a console timeout lasts: the timeout is in 100 ns
// units, whole microseconds of it are waited.
std::chrono::microseconds WaitLimit(int64_t timeout);

// A guest thread: made suspended, started by Resume, signalled when it ends
// or when the title is terminated.
class XThread : public XObject {
 public:
  XThread(KernelState* kernel_state, uint8_t* base, uint32_t entry_point, uint32_t stack_size);
  ~XThread() override;

  X_STATUS Resume();
  // Waits until the thread is signalled; a null timeout waits for ever,
  // otherwise it is in 100 ns units as the console counts (negative:
  // relative).
  X_STATUS Wait(uint32_t wait_reason, uint32_t processor_mode, bool alertable,
                const int64_t* timeout);

  uint32_t thread_id() const { return thread_id_; }
  uint32_t entry_point() const { return entry_point_; }
  bool running() const { return running_.load(); }
  bool signalled() const;
  // Guest code ran to its end (not stopped, not terminated).
  bool completed() const { return completed_.load(); }
  // Guest code stopped at a call of a function that is not built: its name
  // and guest address (for an indirect call, the routine that made it), and
  // the stop in words, once the thread has ended.
  bool stopped() const { return stopped_.load(); }
  std::string stopped_function() const;
  std::string stopped_description() const;
  uint32_t stopped_address() const { return stopped_address_.load(); }
  uint64_t exit_code() const { return exit_code_.load(); }

  // Wakes the waiters; the host thread may still be inside guest code.
  void Signal();
  // The host thread's end has been seen (after Join or at exit).
  bool JoinFor(std::chrono::milliseconds limit);

 private:
  void Run();
  friend class KernelState;

  // Null once the thread has left its kernel state (at its end, or when the
  // kernel state goes first).
  std::atomic<KernelState*> kernel_state_;
  uint8_t* base_;
  uint32_t entry_point_;
  uint32_t stack_size_;
  uint32_t thread_id_;
  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> completed_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<uint32_t> stopped_address_{0};
  std::string stopped_function_;     // under mutex_
  std::string stopped_description_;  // under mutex_
  std::atomic<uint64_t> exit_code_{0};
  mutable std::mutex mutex_;
  std::condition_variable signalled_cv_;
  bool signalled_ = false;
  bool finished_ = false;  // the host thread has left guest code
};

struct AchievementEvent {
  uint32_t id = 0;
  std::string title;
  std::string description;
};

class AchievementManager {
 public:
  using Callback = std::function<void(const AchievementEvent&)>;
  // Ids start at 1; 0 means none.
  uint64_t RegisterNotificationCallback(Callback callback);
  void UnregisterCallback(uint64_t id);
  // Called by the kernel when the title unlocks an achievement.
  void Notify(const AchievementEvent& event);
  size_t callback_count();

 private:
  std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Callback> callbacks_;
};

class KernelState {
 public:
  explicit KernelState(uint8_t* base);
  ~KernelState();

  uint8_t* memory_base() const { return base_; }
  uint32_t title_id() const { return title_id_.load(); }
  void set_title_id(uint32_t id) { title_id_.store(id); }

  // Ends the title: its guest threads are signalled as ended, and blocking
  // kernel calls of the title return.
  void TerminateTitle();
  bool is_terminating() const { return terminating_.load(); }

  AchievementManager& achievement_manager() { return achievements_; }

  void RegisterThread(XThread* thread);
  // Also clears the thread's link to this kernel state.
  void UnregisterThread(XThread* thread);
  // Guest threads whose host thread is still inside guest code.
  size_t running_thread_count();

 private:
  uint8_t* base_;
  std::atomic<uint32_t> title_id_{0};
  std::atomic<bool> terminating_{false};
  AchievementManager achievements_;
  std::mutex threads_mutex_;
  std::vector<XThread*> threads_;
};

// The kernel state of the runtime that is set up; null before.
KernelState* kernel_state();
void set_kernel_state(KernelState* state);

}  // namespace rex::system
