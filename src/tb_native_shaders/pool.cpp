/*
 * Queues shader translations and runs them on background threads that step their own priority down
 * by one. Submit, the workers and WaitFor share one State under one mutex, while the slow
 * translation itself runs with the mutex released. Workers start with the first queued job.
 * Finished jobs stay in the table, so a key is tried at most once per output kind in a pool's
 * life, even when it failed, and a late WaitFor is answered at once.
 */
#include "tb_native_shaders/pool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "rex/logging.h"
#include "tb_app/settings_native_shaders.h"
#include "tb_native_shaders/translate_shader.h"

namespace tb::native_shaders {
namespace {

struct Job {
  uint64_t key = 0;
  bool spirv = false;
  std::vector<uint8_t> blob;
  bool done = false;
  bool ok = false;
};

// One table entry per shader and output kind: a shader can have a DXIL and
// a SPIR-V job at once without one hiding the other.
uint64_t table_key(uint64_t key, bool spirv) { return spirv ? key ^ 0x0000005350495256ull : key; }

void lower_own_priority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  // On Linux the nice value belongs to a thread, so passing the thread id leaves the other
  // threads' priority alone.
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && current < 19) ::setpriority(PRIO_PROCESS, tid, current + 1);
}

bool start_detached(std::function<void()> body) {
  try {
    // A detached thread cannot be joined; the `running` count and `workers_gone` take the place of
    // a join when the pool is destroyed.
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

struct TranslationPool::State {
  Options options;
  mutable std::mutex lock;
  std::condition_variable work_ready;
  std::condition_variable job_done;
  std::condition_variable workers_gone;
  std::deque<std::shared_ptr<Job>> queue;
  std::unordered_map<uint64_t, std::shared_ptr<Job>> jobs;
  bool workers_started = false;
  bool no_workers = false;
  bool stopping = false;
  unsigned running = 0;

  // Under the lock.
  void complete(Job& job, bool ok) {
    job.ok = ok;
    job.done = true;
    // Swapping with an empty vector frees the memory, which clear() would not promise. It matters
    // because the table holds on to the finished job.
    std::vector<uint8_t>().swap(job.blob);
  }

  // The state is taken by value so that the mutex and condition variables outlive the pool object:
  // the destructor may return as soon as `running` reaches 0, while this thread still has to
  // release the lock. Each worker makes its own compiler before taking the lock, so a slow library
  // load does not block Submit.
  static void worker_loop(std::shared_ptr<State> state) {
    lower_own_priority();
    Compiler compiler = state->options.make_compiler ? state->options.make_compiler() : nullptr;
    std::unique_lock guard(state->lock);
    for (;;) {
      state->work_ready.wait(guard, [&] { return !state->queue.empty() || state->stopping; });
      // Tested before the queue is touched: on a stop, jobs not yet begun are left for the
      // destructor to fail.
      if (state->stopping) break;
      std::shared_ptr<Job> job = std::move(state->queue.front());
      state->queue.pop_front();
      guard.unlock();
      // Only this worker touches the job's blob until it completes.
      const bool ok = TranslateShader(job->key, job->spirv, job->blob, compiler.get(), state->options.cache_folder);
      guard.lock();
      state->complete(*job, ok);
      state->job_done.notify_all();
    }
    --state->running;
    state->workers_gone.notify_all();
  }

  // Under the lock, at the first queued job.
  void start_workers(const std::shared_ptr<State>& self) {
    workers_started = true;
    auto start = options.start_thread ? options.start_thread : start_detached;
    for (unsigned i = 0; i < options.workers; ++i) {
      ++running;
      if (!start([self] { worker_loop(self); })) {
        --running;
        break;
      }
    }
    if (running > 0) return;
    // Without a single worker nothing would ever complete: fail the queued
    // jobs (and every later one) so their waiters are not left hanging.
    no_workers = true;
    rex::GetLogger("krnl")->error("TBNATIVE no shader translation worker could be started");
    for (auto& job : queue) complete(*job, false);
    queue.clear();
    job_done.notify_all();
  }
};

unsigned WorkerCount(unsigned hardware_threads) {
  // Also keeps the unsigned subtraction below from wrapping: 1 - 2 would become a huge number and
  // clamp to 6. Otherwise 4 threads give 2 workers, 8 give 6 and 16 still give 6.
  if (hardware_threads < 3) return 1;
  return std::clamp(hardware_threads - 2, 1u, 6u);
}

TranslationPool::TranslationPool(Options options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

// Waits for translations already under way, then fails the jobs still queued. The wait gives up
// the lock, which the workers need in order to finish.
TranslationPool::~TranslationPool() {
  std::unique_lock guard(state_->lock);
  state_->stopping = true;
  state_->work_ready.notify_all();
  state_->workers_gone.wait(guard, [&] { return state_->running == 0; });
  for (auto& job : state_->queue) state_->complete(*job, false);
  state_->queue.clear();
  state_->job_done.notify_all();
}

void TranslationPool::Submit(uint64_t key, std::vector<uint8_t> blob) {
  if (!settings::gpu_native_translate() || blob.size() < 36) return;
  const bool vertex = blob[3] & 1;
  State& s = *state_;
  {
    std::lock_guard guard(s.lock);
    // Read once and stored in the job, so a later change of the output kind affects neither the
    // table key nor the file this job writes.
    const bool spirv = SpirvOutput();
    const uint64_t entry = table_key(key, spirv);
    if (s.jobs.count(entry)) return;
    std::error_code error;
    const auto compiled = s.options.cache_folder / CacheFileName(key, vertex, spirv ? "final.spv" : "final.dxil");
    // A shader already on disk gets no job, so WaitFor later returns false for it. The link itself
    // is looked at, so a dangling symbolic link counts as present.
    if (std::filesystem::exists(std::filesystem::symlink_status(compiled, error))) return;

    auto job = std::make_shared<Job>();
    job->key = key;
    job->spirv = spirv;
    job->blob = std::move(blob);
    s.jobs.emplace(entry, job);
    if (s.no_workers) {
      s.complete(*job, false);
      return;
    }
    s.queue.push_back(std::move(job));
    if (!s.workers_started) s.start_workers(state_);
  }
  s.work_ready.notify_one();
}

// False means either that the job failed or that no job exists under the current output kind; it
// does not by itself mean that translation failed.
bool TranslationPool::WaitFor(uint64_t key) {
  State& s = *state_;
  std::unique_lock guard(s.lock);
  auto found = s.jobs.find(table_key(key, SpirvOutput()));
  if (found == s.jobs.end()) return false;
  // A copy of the pointer is held because the wait releases the lock, and a Submit meanwhile can
  // rehash the table and invalidate the iterator.
  std::shared_ptr<Job> job = found->second;
  s.job_done.wait(guard, [&] { return job->done; });
  return job->ok;
}

size_t TranslationPool::JobCount() const {
  std::lock_guard guard(state_->lock);
  return state_->jobs.size();
}

namespace {
TranslationPool& process_pool() {
  // Never destroyed: its workers run until the process ends.
  static auto* pool = new TranslationPool(TranslationPool::Options{
      shader_cache_folder(), WorkerCount(std::thread::hardware_concurrency()), CreateCompiler, nullptr});
  return *pool;
}
}  // namespace

void pool_submit(uint64_t key, std::vector<uint8_t> blob) { process_pool().Submit(key, std::move(blob)); }
bool pool_wait_for(uint64_t key) { return process_pool().WaitFor(key); }

}  // namespace tb::native_shaders
