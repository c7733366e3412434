#include "rex/system/kernel_state.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "rex/function_table.h"
#include "rex/guest_exit.h"
#include "rex/logging.h"
#include "rex/thread.h"

namespace rex::system {
namespace {
std::atomic<KernelState*> g_kernel_state{nullptr};
}

KernelState* kernel_state() { return g_kernel_state.load(); }
void set_kernel_state(KernelState* state) { g_kernel_state.store(state); }

XThread::XThread(KernelState* kernel_state, uint8_t* base, uint32_t entry_point, uint32_t stack_size)
    : kernel_state_(kernel_state),
      base_(base),
      entry_point_(entry_point),
      stack_size_(stack_size ? stack_size : kDefaultGuestStackSize),
      thread_id_(NextGuestThreadId()) {
  if (kernel_state) kernel_state->RegisterThread(this);
}

XThread::~XThread() {
  if (KernelState* state = kernel_state_.load()) state->UnregisterThread(this);
}

X_STATUS XThread::Resume() {
  if (started_.exchange(true)) return X_STATUS_SUCCESS;
  Retain();  // the host thread's own reference
  running_ = true;
  // Detached: a guest thread that never returns must not hold up the exit.
  std::thread([this] { Run(); }).detach();
  return X_STATUS_SUCCESS;
}

void XThread::Run() {
  uint32_t stack = AllocateGuestStack(stack_size_);
  if (stack) {
    ThreadState state(base_, thread_id_, stack, (stack_size_ + 0xFFFu) & ~0xFFFu);
    ThreadState::Bind(&state);
    PPCContext& ctx = state.context();
    try {
      CallIndirect(ctx, base_, entry_point_);
      completed_ = true;
    } catch (const GuestCallStopped& stop) {
      const std::string description = DescribeStop(stop);
      GetLogger("core")->error("Guest thread {} stopped at {}", thread_id_, description);
      {
        std::lock_guard lock(mutex_);
        // An indirect call stops in the routine that made it.
        const char* name = stop.caller_address != 0 ? stop.caller : stop.function;
        stopped_function_ = name ? name : "";
        stopped_description_ = description;
      }
      stopped_address_ = stop.caller_address != 0 ? stop.caller_address : stop.guest_address;
      stopped_ = true;
    } catch (const GuestThreadExit&) {
      GetLogger("core")->info("Guest thread {} ended at the host's request", thread_id_);
    }
    exit_code_ = ctx.r3.u64;
    // SDL keeps an error buffer for each thread that calls it; one it did
    // not make must hand its own back before it ends.
    SDL_TLSCleanup();
    ThreadState::Bind(nullptr);
    ReleaseGuestStack(stack, state.stack_size());
  } else {
    GetLogger("core")->error("Guest thread {}: no guest stack left", thread_id_);
  }
  // Leaves the kernel state while still counted as running: the owner may
  // destroy it as soon as this thread is no longer counted or has signalled,
  // and the last Release below may run after that.
  if (KernelState* state = kernel_state_.load()) state->UnregisterThread(this);
  running_ = false;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    signalled_ = true;
  }
  signalled_cv_.notify_all();
  Release();
}

std::string XThread::stopped_function() const {
  std::lock_guard lock(mutex_);
  return stopped_function_;
}

std::string XThread::stopped_description() const {
  std::lock_guard lock(mutex_);
  return stopped_description_;
}

bool XThread::signalled() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void XThread::Signal() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  signalled_cv_.notify_all();
}

X_STATUS XThread::Wait(uint32_t, uint32_t, bool, const int64_t* timeout) {
  std::unique_lock lock(mutex_);
  if (!timeout) {
    signalled_cv_.wait(lock, [&] { return signalled_; });
    return X_STATUS_WAIT_0;
  }
  return signalled_cv_.wait_for(lock, WaitLimit(*timeout), [&] { return signalled_; }) ? X_STATUS_WAIT_0
                                                                                       : X_STATUS_TIMEOUT;
}

std::chrono::microseconds WaitLimit(int64_t timeout) {
  // Negative is relative; positive is absolute, taken as relative to now,
  // as the title only uses small values.
  const int64_t units = timeout < 0 ? -timeout : timeout;
  return std::chrono::microseconds(units / 10);
}

bool XThread::JoinFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!started_) return true;
  return signalled_cv_.wait_for(lock, limit, [&] { return finished_; });
}

uint64_t AchievementManager::RegisterNotificationCallback(Callback callback) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  callbacks_.emplace(id, std::move(callback));
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(id);
}

void AchievementManager::Notify(const AchievementEvent& event) {
  std::vector<Callback> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, cb] : callbacks_) callbacks.push_back(cb);
  }
  for (auto& cb : callbacks) cb(event);
}

size_t AchievementManager::callback_count() {
  std::lock_guard lock(mutex_);
  return callbacks_.size();
}

KernelState::KernelState(uint8_t* base) : base_(base) {}
KernelState::~KernelState() {
  if (kernel_state() == this) set_kernel_state(nullptr);
  // Threads that outlive it (made but never started) must not reach back.
  std::lock_guard lock(threads_mutex_);
  for (XThread* t : threads_) t->kernel_state_.store(nullptr);
}

void KernelState::TerminateTitle() {
  if (terminating_.exchange(true)) return;
  GetLogger("core")->info("Kernel: terminating the title");
  std::lock_guard lock(threads_mutex_);
  for (XThread* t : threads_) t->Signal();
}

void KernelState::RegisterThread(XThread* thread) {
  std::lock_guard lock(threads_mutex_);
  threads_.push_back(thread);
}
void KernelState::UnregisterThread(XThread* thread) {
  std::lock_guard lock(threads_mutex_);
  std::erase(threads_, thread);
  thread->kernel_state_.store(nullptr);
}

size_t KernelState::running_thread_count() {
  std::lock_guard lock(threads_mutex_);
  return size_t(std::count_if(threads_.begin(), threads_.end(), [](XThread* t) { return t->running(); }));
}

}  // namespace rex::system
