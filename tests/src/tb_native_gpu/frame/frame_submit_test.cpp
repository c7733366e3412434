/*
 * Checks when an upload request forces a frame's work out early. FlushUploads adds the request to
 * the ring cursor and acts only past kUploadFlushLimit. With no frame open it just rewinds the
 * cursor; with one open it submits, waits and leaves the frame ready for more draws.
 */
#include <gtest/gtest.h>

#include "src/tb_native_gpu/native_fixture.h"
#include "tb_native_gpu/device/upload_memory.h"
#include "tb_native_gpu/device/upload_state.h"
#include "tb_native_gpu/frame/frame_begin.h"
#include "tb_native_gpu/frame/frame_submit.h"
#include "tb_native_gpu/frame/renderer_start.h"
#include "tb_native_gpu/frame/scene_targets.h"

namespace {

using namespace tb::native;

class FrameSubmitTest : public tb::test::NativeFixture {
 protected:
  void SetUp() override {
    NativeFixture::SetUp();
    ASSERT_TRUE(EnsureDevice(state()));
    recorder_.Clear();
  }
};

TEST_F(FrameSubmitTest, AFullUploadRegionFlushesOnceMidFrame) {
  auto& s = state();
  FlushUploads(s, 100);
  EXPECT_TRUE(recorder_.Calls().empty());
  s.upload->ring_cursor = kUploadFlushLimit - 100;
  FlushUploads(s, 100);  // exactly at the limit: still room
  EXPECT_TRUE(recorder_.Calls().empty());
  FlushUploads(s, 101);  // no frame open: only the cursor starts again
  EXPECT_EQ(s.upload->ring_cursor, 0u);
  EXPECT_TRUE(recorder_.Calls().empty());

  BeginFrame(s);
  s.upload->ring_cursor = kUploadFlushLimit;
  s.upload->constant_cursor = 512;
  // An entry is planted so that its removal shows: offsets into the constants just submitted mean
  // nothing once the cursor is back at 0.
  s.upload->constant_offsets[1] = 0;
  recorder_.Clear();
  FlushUploads(s, 1);
  EXPECT_EQ(s.upload->flush_count, 1u);
  EXPECT_EQ(s.upload->ring_cursor, 0u);
  EXPECT_EQ(s.upload->constant_cursor, 0u);
  EXPECT_TRUE(s.upload->constant_offsets.empty());
  EXPECT_EQ(recorder_.Count("Execute"), 1u);
  EXPECT_EQ(recorder_.Count("CopyBuffer"), 1u);  // the staged constants went first
  // The ring restarts at 0, so the GPU must have finished reading it first.
  EXPECT_EQ(recorder_.Count("WaitForFence"), 1u);
  EXPECT_TRUE(s.frame.command_list->IsOpen());
  EXPECT_EQ(s.targets->bound_framebuffer, s.targets->scene_framebuffer.get());
  FlushUploads(s, 1);
  EXPECT_EQ(s.upload->flush_count, 1u);
}

}  // namespace
