#include <gtest/gtest.h>

#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/frame/renderer_start.h"

namespace {

using namespace tb::native;

class UploadMemoryTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    ASSERT_TRUE(EnsureDevice(state()));
    recorder_.Clear();
  }
};

TEST_F(UploadMemoryTest, SizeClassesRunFourToAPowerOfTwo) {
  EXPECT_EQ(SizeClassBytes(0), 256u);
  EXPECT_EQ(SizeClassBytes(1), 320u);
  EXPECT_EQ(SizeClassBytes(3), 448u);
  EXPECT_EQ(SizeClassBytes(4), 512u);
  EXPECT_EQ(SizeClassBytes(5), 640u);
  EXPECT_EQ(SizeClassBytes(9), 1280u);
  EXPECT_EQ(SizeClassFor(200), 0u);
  EXPECT_EQ(SizeClassFor(256), 0u);
  EXPECT_EQ(SizeClassFor(257), 1u);
  EXPECT_EQ(SizeClassFor(~0ull), 127u);
}

TEST_F(UploadMemoryTest, PoolBumpsRecyclesAndGivesBigRequestsTheirOwnBuffer) {
  auto& s = state();
  PoolAllocation a, b, big;
  PoolAlloc(s, a, s.upload->vertex_pool, 200);
  PoolAlloc(s, b, s.upload->vertex_pool, 257);
  EXPECT_EQ(a.buffer, b.buffer);
  EXPECT_EQ(a.offset, 0u);
  EXPECT_EQ(b.offset, 256u);
  EXPECT_EQ(b.size_class, 1u);
  EXPECT_EQ(s.upload->vertex_pool.bump, 576);
  PoolAlloc(s, big, s.upload->vertex_pool, 40ull << 20);
  EXPECT_EQ(big.offset, 0u);
  EXPECT_EQ(big.buffer->desc().size, SizeClassBytes(SizeClassFor(40ull << 20)));
  EXPECT_EQ(s.upload->vertex_pool.bump, 576);
  EXPECT_EQ(s.upload->vertex_pool.chunks.back().get(), a.buffer);  // still the current chunk

  PoolRelease(s, s.upload->vertex_pool, a);
  EXPECT_EQ(a.buffer, nullptr);
  s.frame_number = 2;
  RecycleRetiredAllocations(s);
  EXPECT_TRUE(s.upload->vertex_pool.free_lists[0].empty());  // the GPU may still read it
  s.frame_number = 3;
  RecycleRetiredAllocations(s);
  PoolAllocation again;
  PoolAlloc(s, again, s.upload->vertex_pool, 100);
  EXPECT_EQ(again.offset, 0u);
  EXPECT_EQ(s.upload->vertex_pool.bump, 576);
}

}  // namespace
