// Teardown: every worker (texture worker, watchdog) is joined before the objects and the guest memory
// it reads are released.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "native_fixture.h"
#include "tb_native_gpu/frame/frame_present.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/textures/texture_worker.h"
#include "texture_fixture.h"

namespace {

using namespace tb::native;
using namespace tb::native_gpu;

class TeardownTest : public tb::test::NativeFixture {};

// Big linear RGBA8 textures in a heap block of their own, so the sanitizer
// sees any read after the block is freed.
std::vector<std::shared_ptr<TextureJob>> queue_big_textures(const uint8_t* memory, uint32_t count) {
  std::vector<std::shared_ptr<TextureJob>> jobs;
  for (uint32_t i = 0; i < count; ++i) {
    auto job = MakeTextureJob();
    job->fetch = test::MakeFetch({.format = 6, .width = 1024, .height = 1024, .pitch_texels = 1024});
    job->data_address = 0x1000;
    job->texture_object = 0x40001000 + i * 0x100;
    job->base = memory;
    jobs.push_back(job);
    ProcessTextureWorker().Queue(job);
  }
  return jobs;
}

TEST_F(TeardownTest, TeardownJoinsARunningTextureWorkerBeforeGuestMemoryGoes) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  ASSERT_NE(state().watchdog, nullptr);
  PresentFrame(state());
  auto memory = std::make_unique<uint8_t[]>(0x1000 + 1024 * 1024 * 4);
  auto jobs = queue_big_textures(memory.get(), 6);
  state().Reset();
  EXPECT_FALSE(ProcessTextureWorker().started());
  for (const auto& job : jobs) EXPECT_TRUE(job->Done());
  memory.reset();
  EXPECT_EQ(state().device, nullptr);
  EXPECT_EQ(state().watchdog, nullptr);
}

TEST_F(TeardownTest, AStoppedWorkerStartsAgainForTheNextJob) {
  ProcessTextureWorker().Stop();
  auto memory = std::make_unique<uint8_t[]>(0x1000 + 1024 * 1024 * 4);
  auto jobs = queue_big_textures(memory.get(), 1);
  EXPECT_TRUE(ProcessTextureWorker().started());
  ProcessTextureWorker().WaitUntilIdle();
  EXPECT_TRUE(jobs[0]->Done());
  EXPECT_TRUE(jobs[0]->prepared.ready);
  EXPECT_EQ(jobs[0]->prepared.width, 1024u);
  ProcessTextureWorker().Stop();
}

}  // namespace
