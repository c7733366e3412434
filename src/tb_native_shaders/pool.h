#pragma once
// The shader translation pool: the native renderer hands it each shader the
// game creates; background workers translate each new shader once per
// output kind into the on-disk cache, and the renderer waits for a job only
// when it needs a shader that is not cached yet.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tb_native_shaders/dxc_compiler.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/shader_cache.h"

namespace tb::native_shaders {

// The process's pool, created on first use and never torn down.
void pool_submit(uint64_t key, std::vector<uint8_t> blob);
bool pool_wait_for(uint64_t key);

// Workers for a machine with this many hardware threads (0 = unknown): one
// below three, else two fewer than the threads, at most six.
unsigned WorkerCount(unsigned hardware_threads);

// One pool; the process's pool is one of these with the defaults. A pool
// made by a test stops its workers when destroyed.
class TranslationPool {
 public:
  struct Options {
    std::filesystem::path cache_folder;
    unsigned workers = 1;
    std::function<Compiler()> make_compiler = CreateCompiler;
    // Starts one worker thread; false when the thread could not be made.
    std::function<bool(std::function<void()>)> start_thread;
  };
  explicit TranslationPool(Options options);
  ~TranslationPool();
  TranslationPool(const TranslationPool&) = delete;
  TranslationPool& operator=(const TranslationPool&) = delete;

  void Submit(uint64_t key, std::vector<uint8_t> blob);
  bool WaitFor(uint64_t key);
  // Jobs the table remembers, finished or not.
  size_t JobCount() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tb::native_shaders
