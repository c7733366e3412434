#pragma once
// Guest threads: host threads that run a guest function with their own
// register context and a stack in guest memory.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "rex/function_table.h"
#include "rex/ppc_context.h"

namespace rex {

// Guest stacks are carved from this range, top down within each stack.
inline constexpr uint32_t kGuestStackRegionBase = 0x70000000u;
inline constexpr uint32_t kGuestStackRegionEnd = 0x7F000000u;
inline constexpr uint32_t kDefaultGuestStackSize = 256 * 1024;
// Bytes left free above the initial stack pointer (the guest ABI's back chain
// and the callee's save area).
inline constexpr uint32_t kGuestStackTopReserve = 0x100;

// Per thread state of a thread that runs guest code.
class ThreadState {
 public:
  ThreadState(uint8_t* base, uint32_t thread_id, uint32_t stack_base, uint32_t stack_size);
  ~ThreadState();
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;

  // The calling thread's state; null on a thread that runs no guest code.
  static ThreadState* Get();
  // Makes this state the calling thread's (null to leave it).
  static void Bind(ThreadState* state);

  PPCContext& context() { return *context_; }
  uint8_t* base() const { return base_; }
  uint32_t thread_id() const { return thread_id_; }
  uint32_t stack_base() const { return stack_base_; }
  uint32_t stack_size() const { return stack_size_; }
  uint32_t stack_top() const { return stack_base_ + stack_size_; }
  // The guest entry the thread was started at; 0 for host code that runs
  // guest functions on its own thread.
  uint32_t start_address() const { return start_address_; }
  void set_start_address(uint32_t address) { start_address_ = address; }

  // Thread-local slots of the console kernel (KeTls*), one word each.
  static constexpr size_t kTlsSlots = 64;
  std::array<uint32_t, kTlsSlots>& tls() { return tls_; }

 private:
  uint8_t* base_;
  uint32_t thread_id_;
  uint32_t stack_base_;
  uint32_t stack_size_;
  uint32_t start_address_ = 0;
  std::unique_ptr<PPCContext> context_;
  std::array<uint32_t, kTlsSlots> tls_{};
};

// Guest stacks: fixed-size blocks of the stack range, reused after release.
uint32_t AllocateGuestStack(uint32_t size);
void ReleaseGuestStack(uint32_t stack_base, uint32_t size);

uint32_t NextGuestThreadId();

// Runs `entry` on a new host thread with r3..r10 taken from `args`.
class GuestThread {
 public:
  GuestThread(uint8_t* base, const GuestFunctionSlot& entry, std::array<uint64_t, 8> args = {},
              uint32_t stack_size = kDefaultGuestStackSize);
  GuestThread(uint8_t* base, PPCFunc* entry, std::array<uint64_t, 8> args = {},
              uint32_t stack_size = kDefaultGuestStackSize);
  ~GuestThread();  // joins
  GuestThread(const GuestThread&) = delete;
  GuestThread& operator=(const GuestThread&) = delete;

  bool Start();
  // Waits for the thread to end; true when it did so normally, false when a
  // guest call was stopped (a missing function) or Start was never called.
  bool Join();
  uint64_t result() const { return result_; }  // r3 at the end
  uint32_t thread_id() const { return thread_id_; }
  bool finished() const { return finished_.load(); }

 private:
  void Run();

  uint8_t* base_;
  std::function<void(PPCContext&, uint8_t*)> entry_;
  uint32_t entry_address_ = 0;
  std::array<uint64_t, 8> args_;
  uint32_t stack_size_;
  uint32_t thread_id_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  bool completed_ = false;
  uint64_t result_ = 0;
};

}  // namespace rex
