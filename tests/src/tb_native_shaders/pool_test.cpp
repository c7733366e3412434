#include "tb_native_shaders/pool.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "src/dxc_api/structural_compiler.h"
#include "support/scratch_folder.h"
#include "support/shader_blob_writer.h"
#include "tb_app/settings_native_shaders.h"

namespace tb::native_shaders {
namespace {

using namespace test::cf;
namespace fs = std::filesystem;

std::atomic<int> g_compilers{0};

Compiler structural_compiler() {
  ++g_compilers;
  void* made = nullptr;
  dxc::StructuralCreateInstance(dxc::kClsidCompiler, dxc::kIidCompiler3, &made);
  return Compiler(static_cast<dxc::IDxcCompiler3*>(made));
}

std::vector<uint8_t> vertex_blob(uint32_t register_index = 0) {
  test::ShaderBlobSpec spec;
  spec.vertex = true;
  spec.constants = {{"World", 2, uint16_t(register_index), 4}};
  spec.vertex_elements = {test::VertexElement(1, 0, 0)};
  spec.microcode = {Pair(Exec(2, 1, 1, 0x1), Op(0)), test::VertexFetch(0, test::Selectors(0, 1, 2, 3))};
  return test::WriteShaderBlob(spec);
}

class PoolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    set_spirv_output(false);
    settings::gpu_native_translate() = true;
  }
  TranslationPool::Options options(unsigned workers = 2) {
    TranslationPool::Options o;
    o.cache_folder = folder_.path();
    o.workers = workers;
    o.make_compiler = structural_compiler;
    return o;
  }
  bool cached(uint64_t key, std::string_view extension, bool vertex = true) const {
    return fs::exists(folder_ / CacheFileName(key, vertex, extension));
  }
  test::ScratchFolder folder_;
};

TEST_F(PoolTest, TranslatesEachShaderOnceAndRemembersTheOutcome) {
  // The one worker takes no job before the gate opens: both submissions of
  // key 1 come before its first job runs.
  std::mutex gate_lock;
  std::condition_variable gate_opened;
  bool open = false;
  auto o = options(1);
  o.make_compiler = [&] {
    std::unique_lock guard(gate_lock);
    gate_opened.wait(guard, [&] { return open; });
    return structural_compiler();
  };
  TranslationPool pool(o);
  EXPECT_FALSE(pool.WaitFor(1));  // nothing submitted
  pool.Submit(1, vertex_blob());
  pool.Submit(1, vertex_blob(8));
  {
    std::lock_guard guard(gate_lock);
    open = true;
  }
  gate_opened.notify_all();
  EXPECT_TRUE(pool.WaitFor(1));
  EXPECT_EQ(pool.JobCount(), 1u);
  EXPECT_EQ(test::ScratchFolder::Read(folder_ / CacheFileName(1, true, "cbsize")), "64");
  EXPECT_TRUE(cached(1, "final.dxil"));

  // A failed job stays failed for this run, whatever comes later.
  auto bad = vertex_blob();
  bad[16] = 0xFF;
  pool.Submit(2, bad);
  EXPECT_FALSE(pool.WaitFor(2));
  pool.Submit(2, vertex_blob());
  EXPECT_FALSE(pool.WaitFor(2));
  EXPECT_EQ(pool.JobCount(), 2u);
  EXPECT_FALSE(cached(2, "final.dxil"));
  // One worker takes the jobs in order: had the second submission of key 1
  // made a job, it would have run by now and measured register 8.
  EXPECT_EQ(test::ScratchFolder::Read(folder_ / CacheFileName(1, true, "cbsize")), "64");
}

TEST_F(PoolTest, DropsWhatNeedsNoJob) {
  TranslationPool pool(options());
  settings::gpu_native_translate() = false;
  pool.Submit(1, vertex_blob());
  EXPECT_FALSE(pool.WaitFor(1));
  settings::gpu_native_translate() = true;

  pool.Submit(2, std::vector<uint8_t>(35, 1));
  EXPECT_EQ(pool.JobCount(), 0u);
  pool.Submit(2, std::vector<uint8_t>(36, 1));  // queued; its translation fails
  EXPECT_EQ(pool.JobCount(), 1u);
  EXPECT_FALSE(pool.WaitFor(2));

  folder_.Write(CacheFileName(3, true, "final.dxil"), "old");
  pool.Submit(3, vertex_blob());
  EXPECT_EQ(pool.JobCount(), 1u);
  EXPECT_FALSE(pool.WaitFor(3));
  EXPECT_FALSE(cached(3, "cbsize"));
  // The compiled file looked for is of the blob's own kind.
  folder_.Write(CacheFileName(4, false, "final.dxil"), "old");
  auto pixel = vertex_blob();
  pixel[3] = 0;
  pool.Submit(4, pixel);
  EXPECT_EQ(pool.JobCount(), 1u);
}

TEST_F(PoolTest, EachOutputKindHasItsOwnJob) {
  TranslationPool pool(options());
  pool.Submit(5, vertex_blob(0));
  EXPECT_TRUE(pool.WaitFor(5));
  set_spirv_output(true);
  EXPECT_FALSE(pool.WaitFor(6));
  pool.Submit(5, vertex_blob(8));
  EXPECT_TRUE(pool.WaitFor(5));
  EXPECT_EQ(pool.JobCount(), 2u);
  EXPECT_TRUE(cached(5, "final.dxil"));
  EXPECT_TRUE(cached(5, "final.spv"));
  // The second job's measurement replaced the first one's.
  EXPECT_EQ(test::ScratchFolder::Read(folder_ / CacheFileName(5, true, "cbsize")), "192");
  EXPECT_EQ(shader_output_extension(), L"final.spv");

  pool.Submit(6, vertex_blob());
  set_spirv_output(false);
  EXPECT_FALSE(pool.WaitFor(6));  // queued under the other kind
  EXPECT_EQ(shader_output_extension(), L"final.dxil");
}

TEST_F(PoolTest, ManyShadersOnSeveralWorkers) {
  const int before = g_compilers;
  {
    TranslationPool pool(options(4));
    for (uint64_t key = 100; key < 164; ++key) pool.Submit(key, vertex_blob(uint32_t(key % 7)));
    for (uint64_t key = 100; key < 164; ++key) EXPECT_TRUE(pool.WaitFor(key)) << key;
  }
  EXPECT_EQ(g_compilers - before, 4);  // one compiler per worker
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    EXPECT_NE(entry.path().extension(), ".tmp");
    ++files;
  }
  EXPECT_EQ(files, 128u);
}

TEST_F(PoolTest, WithoutAnyWorkerJobsFailInsteadOfHanging) {
  auto o = options(3);
  int attempts = 0;
  o.start_thread = [&](std::function<void()>) {
    ++attempts;
    return false;
  };
  TranslationPool pool(o);
  pool.Submit(1, vertex_blob());
  EXPECT_FALSE(pool.WaitFor(1));
  pool.Submit(2, vertex_blob());
  EXPECT_FALSE(pool.WaitFor(2));
  EXPECT_EQ(attempts, 1);  // no further start is tried
  EXPECT_EQ(pool.JobCount(), 2u);

  // With some of the workers started the pool works on.
  auto partly = options(3);
  int started = 0;
  partly.start_thread = [&](std::function<void()> body) {
    if (started++ > 0) return false;
    std::thread(std::move(body)).detach();
    return true;
  };
  TranslationPool second(partly);
  second.Submit(3, vertex_blob());
  EXPECT_TRUE(second.WaitFor(3));
}

// Translation yields to the game: each worker runs one nice step below the
// thread that started it.
TEST_F(PoolTest, WorkersRunOneNiceStepBelowTheirStarter) {
  const auto own_nice = [] {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return errno == 0 ? nice : -100;
  };
  const int starter = own_nice();
  if (starter == -100 || starter >= 19) GTEST_SKIP() << "no step below this thread's nice " << starter;
  auto o = options(1);
  int worker = -100;  // written before the job runs, read after it completes
  o.make_compiler = [&] {
    worker = own_nice();
    return structural_compiler();
  };
  TranslationPool pool(o);
  pool.Submit(1, vertex_blob());
  EXPECT_TRUE(pool.WaitFor(1));
  EXPECT_EQ(worker, starter + 1);

  // Near the floor: a starter at 18 gets workers at 19, the last step; one
  // at 19 keeps them there. Each starter is a thread of its own, since a
  // thread may not step back up.
  for (const int nice : {18, 19}) {
    int seen = -100;
    std::thread starter_thread([&] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
      if (own_nice() != nice) return;
      auto near = options(1);
      near.make_compiler = [&] {
        seen = own_nice();
        return structural_compiler();
      };
      TranslationPool floor_pool(near);
      floor_pool.Submit(2, vertex_blob());
      EXPECT_TRUE(floor_pool.WaitFor(2));
    });
    starter_thread.join();
    EXPECT_EQ(seen, 19) << "starter at " << nice;
    fs::remove(folder_ / CacheFileName(2, true, "final.dxil"));
  }
}

TEST(PoolWorkerCountTest, FollowsTheHardwareThreads) {
  const std::pair<unsigned, unsigned> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2},
                                                 {7, 5}, {8, 6}, {64, 6}};
  for (auto [threads, workers] : cases) EXPECT_EQ(WorkerCount(threads), workers) << threads;
}

}  // namespace
}  // namespace tb::native_shaders
