// Frame end: submission, the swap chain and the turn of the three frame slots.
#include <gtest/gtest.h>

#include "tb_native_gpu/device_creation.h"
#include "tb_native_gpu/frame_begin.h"
#include "tb_native_gpu/frame_present.h"
#include "native_fixture.h"

namespace {

using namespace tb::native;

class FramePresentTest : public tb::test::NativeFixture {};

TEST_F(FramePresentTest, SlotsTurnAndAreWaitedForBeforeReuse) {
  native_window_ = reinterpret_cast<void*>(0x1000);
  ASSERT_TRUE(EnsureDevice(state()));
  recorder_.Clear();
  auto& s = state();
  for (int frame = 0; frame < 4; ++frame) {
    PresentFrame(s);
    EXPECT_FALSE(s.frame_open);
  }
  EXPECT_EQ(s.frame_number.load(), 4u);
  EXPECT_EQ(s.frame_slot, 1u);
  EXPECT_EQ(s.command_list, s.command_lists[1].get());
  EXPECT_EQ(recorder_.Count("Present"), 4u);
  // Slots 0 and 1 were taken again after their earlier frames: each waited once.
  EXPECT_EQ(recorder_.Count("WaitForFence"), 2u);
  auto executes = recorder_.CallsStartingWith("Execute");
  ASSERT_EQ(executes.size(), 4u);
  EXPECT_NE(executes[0].find("waits 1 signals 1"), std::string::npos);
  // The 1280x720 scene goes onto the swap chain's texture as it is.
  EXPECT_EQ(recorder_.Count("ResolveTexture"), 4u);
}

TEST_F(FramePresentTest, HeadlessFramesAreSubmittedWithoutPresenting) {
  ASSERT_TRUE(EnsureDevice(state()));
  recorder_.Clear();
  tb::test::LogCapture log;
  PresentFrame(state());
  EXPECT_EQ(recorder_.Count("Present"), 0u);
  EXPECT_EQ(recorder_.Count("Execute"), 1u);
  EXPECT_TRUE(log.Contains("TBNATIVE frames on screen: 1 (headless)"));
}

TEST_F(FramePresentTest, OnVulkanFramesAfterFramesStayValid) {
  if (!UseVulkan()) GTEST_SKIP() << "no Vulkan driver with the validation layer";
  ASSERT_TRUE(EnsureDevice(state()));
  auto& s = state();
  for (int frame = 0; frame < 5; ++frame) {
    BeginFrame(s);
    s.command_list->ClearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
    s.command_list->ClearDepthStencil(true, true, 1.0f, 0);
    PresentFrame(s);
  }
  s.device->WaitIdle();
  EXPECT_EQ(s.frame_number.load(), 5u);
  state().Reset();
  ExpectNoVulkanMessages();
}

}  // namespace
