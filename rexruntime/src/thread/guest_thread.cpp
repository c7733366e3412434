/*
 * Runs guest code on host threads, each with its own register context and a stack carved from one
 * guest address range. GuestThread's Run takes a stack, builds and binds a ThreadState, calls the
 * entry, stores r3 and gives the stack back. The stack pool and the list of live states are shared
 * by the whole process, each behind its own mutex, while the bound state is per host thread.
 */
#include <SDL.h>

#include <mutex>
#include <vector>

#include "rex/guest_exit.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "thread_list.h"

namespace rex {
namespace {

thread_local ThreadState* g_thread_state = nullptr;
std::atomic<uint32_t> g_next_thread_id{1};

struct StackPool {
  std::mutex mutex;
  uint32_t next = kGuestStackRegionEnd;  // grows downwards
  std::vector<std::pair<uint32_t, uint32_t>> free_list;  // base, size
};
StackPool& stack_pool() {
  // Never deleted, so a thread still running while statics are destroyed can still use the pool.
  static StackPool* pool = new StackPool;
  return *pool;
}

}  // namespace

namespace detail {
ThreadList& thread_list() {
  static ThreadList* list = new ThreadList;
  return *list;
}
}  // namespace detail

ThreadState::ThreadState(uint8_t* base, uint32_t thread_id, uint32_t stack_base,
                         uint32_t stack_size)
    : base_(base),
      thread_id_(thread_id),
      stack_base_(stack_base),
      stack_size_(stack_size),
      context_(std::make_unique<PPCContext>()) {
  *context_ = PPCContext{};
  context_->r1.u64 = stack_top() - kGuestStackTopReserve;
  auto& list = detail::thread_list();
  std::lock_guard lock(list.mutex);
  list.states.push_back(this);
}

ThreadState::~ThreadState() {
  // Unbinds only on the thread running the destructor; another thread's binding is out of its
  // reach.
  if (g_thread_state == this) g_thread_state = nullptr;
  auto& list = detail::thread_list();
  std::lock_guard lock(list.mutex);
  std::erase(list.states, this);
}

ThreadState* ThreadState::Get() { return g_thread_state; }
void ThreadState::Bind(ThreadState* state) { g_thread_state = state; }

uint32_t AllocateGuestStack(uint32_t size) {
  // Rounds up to 4 KiB pages: 0x10001 becomes 0x11000, and 0xFFFFF001 wraps to 0.
  size = (size + 0xFFFu) & ~0xFFFu;
  // No pages (none asked for, or so many they wrap): a stack of no bytes would
  // sit at the last stack's base, its thread on memory a later stack gets.
  if (!size) {
    GetLogger("core")->error("Guest stacks: a stack of no pages was asked for");
    return 0;
  }
  auto& pool = stack_pool();
  std::lock_guard lock(pool.mutex);
  for (auto it = pool.free_list.begin(); it != pool.free_list.end(); ++it) {
    // Only an exact size is reused; free stacks are never split or joined.
    if (it->second == size) {
      uint32_t stack = it->first;
      pool.free_list.erase(it);
      return stack;
    }
  }
  // Compares the room left rather than a lowered address, which could wrap below zero.
  if (pool.next - kGuestStackRegionBase < size) {
    GetLogger("core")->error("Guest stacks: the stack range is used up");
    return 0;
  }
  pool.next -= size;
  return pool.next;
}

void ReleaseGuestStack(uint32_t stack_base, uint32_t size) {
  if (!stack_base) return;
  auto& pool = stack_pool();
  std::lock_guard lock(pool.mutex);
  pool.free_list.emplace_back(stack_base, (size + 0xFFFu) & ~0xFFFu);
}

uint32_t NextGuestThreadId() { return g_next_thread_id.fetch_add(1); }

// The entry is held by reference, so the slot must outlive the thread.
GuestThread::GuestThread(uint8_t* base, const GuestFunctionSlot& entry,
                         std::array<uint64_t, 8> args, uint32_t stack_size)
    : base_(base),
      entry_([&entry](PPCContext& ctx, uint8_t* b) { entry.Call(ctx, b); }),
      entry_address_(entry.guest_address()),
      args_(args),
      stack_size_(stack_size),
      thread_id_(NextGuestThreadId()) {}

GuestThread::GuestThread(uint8_t* base, PPCFunc* entry, std::array<uint64_t, 8> args,
                         uint32_t stack_size)
    : base_(base), entry_(entry), args_(args), stack_size_(stack_size),
      thread_id_(NextGuestThreadId()) {}

GuestThread::~GuestThread() { Join(); }

bool GuestThread::Start() {
  // One start per object: after a join the thread is no longer joinable, but finished_ still
  // refuses.
  if (thread_.joinable() || finished_) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool GuestThread::Join() {
  if (thread_.joinable()) thread_.join();
  // False also covers a thread never started, one that got no stack and one ended by an exception.
  return completed_;
}

void GuestThread::Run() {
  uint32_t stack = AllocateGuestStack(stack_size_);
  if (stack) {
    ThreadState state(base_, thread_id_, stack, (stack_size_ + 0xFFFu) & ~0xFFFu);
    state.set_start_address(entry_address_);
    ThreadState::Bind(&state);
    PPCContext& ctx = state.context();
    // The eight arguments land in r3 to r10.
    for (unsigned i = 0; i < args_.size(); ++i) ctx.gpr(3 + i).u64 = args_[i];
    try {
      entry_(ctx, base_);
      completed_ = true;
    } catch (const GuestCallStopped& stop) {
      GetLogger("core")->error("Guest thread {} stopped at {}", thread_id_, DescribeStop(stop));
    } catch (const GuestThreadExit&) {
      GetLogger("core")->info("Guest thread {} ended at the host's request", thread_id_);
    }
    // Read after the try block, so a stopped thread also leaves its last r3.
    result_ = ctx.r3.u64;
    // SDL keeps an error buffer for each thread that calls it; one it did
    // not make must hand its own back before it ends.
    SDL_TLSCleanup();
    ThreadState::Bind(nullptr);
    ReleaseGuestStack(stack, state.stack_size());
  }
  finished_ = true;
}

}  // namespace rex
