// A swap chain on an X11 window (Xvfb in the test machine): frames cleared
// and presented one after another with validation on. Without a display it
// runs on a virtual one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>


#include "rex/render/vulkan.h"
#include "support/virtual_display.h"
#include "support/vulkan_bench.h"

namespace {

using namespace rex::render;

TEST(VulkanSwapChainTest, FramesAreClearedAndPresentedOnAWindow) {
  switch (tb::test::RunOnADisplay()) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("swap chain", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> messages;
  VulkanOptions options;
  options.validation = true;
  options.on_validation_message = [&](const std::string& m) { messages.push_back(m); };
  {
    auto vulkan = CreateVulkanInterface(options);
    if (!vulkan) GTEST_SKIP() << "no Vulkan driver with the validation layer";
    auto device = vulkan->CreateDevice("");
    ASSERT_NE(device, nullptr);
    auto queue = device->CreateCommandQueue();
    auto swap = device->CreateSwapChain(queue.get(), {window}, 3, Format::kB8G8R8A8Unorm, 2);
    ASSERT_NE(swap, nullptr);
    EXPECT_GE(swap->TextureCount(), 2u);
    EXPECT_EQ(swap->Width(), 320u);
    std::vector<std::unique_ptr<Framebuffer>> framebuffers;
    for (uint32_t i = 0; i < swap->TextureCount(); ++i)
      framebuffers.push_back(device->CreateFramebuffer({{swap->GetTexture(i)}, nullptr}));
    std::unique_ptr<CommandList> lists[3];
    std::unique_ptr<Fence> fences[3];
    std::unique_ptr<Semaphore> acquired[3], rendered[3];
    for (int i = 0; i < 3; ++i) {
      lists[i] = device->CreateCommandList(queue.get());
      fences[i] = device->CreateFence();
      acquired[i] = device->CreateSemaphore();
      rendered[i] = device->CreateSemaphore();
    }
    for (int frame = 0; frame < 9; ++frame) {
      int slot = frame % 3;
      queue->WaitForFence(fences[slot].get());
      uint32_t index = 0;
      ASSERT_TRUE(swap->AcquireTexture(acquired[slot].get(), &index));
      auto* list = lists[slot].get();
      list->Begin();
      list->Barrier(swap->GetTexture(index), TextureLayout::kColorWrite);
      list->SetFramebuffer(framebuffers[index].get());
      list->ClearColor(0, {float(frame) / 8.0f, 0.0f, 0.5f, 1.0f});
      list->Barrier(swap->GetTexture(index), TextureLayout::kPresent);
      list->End();
      CommandList* submit[] = {list};
      Semaphore* waits[] = {acquired[slot].get()};
      Semaphore* signals[] = {rendered[slot].get()};
      queue->Execute(submit, waits, signals, fences[slot].get());
      EXPECT_TRUE(swap->Present(index, signals));
    }
    device->WaitIdle();
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  for (const auto& m : messages) ADD_FAILURE() << "Vulkan validation: " << m;
}

}  // namespace
