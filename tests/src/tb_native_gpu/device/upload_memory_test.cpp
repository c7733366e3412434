#include <gtest/gtest.h>

#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/core/frame_slots.h"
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
  // Each pool's buffers, chunks and own ones alike, are of its kind.
  PoolAllocation indices;
  PoolAlloc(s, indices, s.upload->index_pool, 200);
  EXPECT_EQ(a.buffer->desc().usage, rex::render::buffer_usage::kVertex);
  EXPECT_EQ(big.buffer->desc().usage, rex::render::buffer_usage::kVertex);
  EXPECT_EQ(indices.buffer->desc().usage, rex::render::buffer_usage::kIndex);

  const rex::render::Buffer* chunk = b.buffer;
  PoolRelease(s, s.upload->vertex_pool, b);
  EXPECT_EQ(b.buffer, nullptr);
  PoolRelease(s, s.upload->vertex_pool, b);  // released already: nothing more to retire
  EXPECT_EQ(s.upload->retired.size(), 1u);
  s.frame_number = 2;
  RecycleRetiredAllocations(s);
  EXPECT_TRUE(s.upload->vertex_pool.free_lists[1].empty());  // the GPU may still read it
  s.frame_number = 3;
  RecycleRetiredAllocations(s);
  PoolAllocation again;
  PoolAlloc(s, again, s.upload->vertex_pool, 300);
  EXPECT_EQ(again.buffer, chunk);
  EXPECT_EQ(again.offset, 256u);
  EXPECT_EQ(again.size_class, 1u);
  EXPECT_EQ(s.upload->vertex_pool.bump, 576);
  // Taken once: the next of its class is bumped again.
  PoolAllocation next;
  PoolAlloc(s, next, s.upload->vertex_pool, 300);
  EXPECT_EQ(next.buffer, chunk);
  EXPECT_EQ(next.offset, 576u);
  EXPECT_EQ(s.upload->vertex_pool.bump, 896);
}

// A request that fills the rest of the chunk exactly is put in it; one of a
// whole chunk's size takes a new chunk, not a buffer of its own.
TEST_F(UploadMemoryTest, AChunkIsFilledToItsLastByte) {
  auto& s = state();
  auto& pool = s.upload->vertex_pool;
  const uint64_t half = pool.chunk_size / 2;
  ASSERT_EQ(SizeClassBytes(SizeClassFor(half)), half);
  PoolAllocation first, rest, whole;
  PoolAlloc(s, first, pool, half);
  PoolAlloc(s, rest, pool, half);
  EXPECT_EQ(rest.buffer, first.buffer);
  EXPECT_EQ(rest.offset, half);
  EXPECT_EQ(pool.bump, int64_t(pool.chunk_size));
  PoolAlloc(s, whole, pool, pool.chunk_size);
  EXPECT_NE(whole.buffer, first.buffer);
  EXPECT_EQ(whole.offset, 0u);
  EXPECT_EQ(pool.chunks.back().get(), whole.buffer) << "the current chunk";
  EXPECT_EQ(whole.buffer->desc().size, pool.chunk_size);
  EXPECT_EQ(pool.bump, int64_t(pool.chunk_size));
}

// Each reservation starts at the next multiple of its alignment past the
// last one, inside this frame slot's region.
TEST_F(UploadMemoryTest, ReservationsAreAlignedAfterTheLastOneInTheSlotsRegion) {
  auto& s = state();
  s.upload->ring_cursor = 0;
  s.frame.slot = 1;
  const int64_t region = int64_t(kUploadRegionSize);
  EXPECT_EQ(ReserveUpload(s, 1, 1), region);
  EXPECT_EQ(ReserveUpload(s, 1, 1), region + 1);
  EXPECT_EQ(ReserveUpload(s, 8, 4), region + 4);
  EXPECT_EQ(ReserveUpload(s, 4, 4), region + 12);
  EXPECT_EQ(ReserveUpload(s, 1, 256), region + 256);
  EXPECT_EQ(s.upload->ring_cursor, 257u);
  // The region's end: what fits exactly is given, a byte more is refused.
  s.upload->ring_cursor = kUploadRegionSize - 8;
  EXPECT_EQ(ReserveUpload(s, 9, 1), -1);
  EXPECT_EQ(s.upload->ring_cursor, kUploadRegionSize - 8);
  EXPECT_EQ(ReserveUpload(s, 8, 1), 2 * region - 8);
  s.frame.slot = 0;
  s.upload->ring_cursor = 0;
}

}  // namespace
