// A swap chain on an X11 window (Xvfb in the test machine): frames cleared
// and presented one after another with validation on. Without a display it
// runs on a virtual one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>


#include "rex/render/vulkan.h"
#include "support/virtual_display.h"
#include "support/vulkan_bench.h"

// The back end's own entry points, so a test can stand in for one.
#define VK_USE_PLATFORM_XLIB_KHR
#include <volk.h>

namespace {

using namespace rex::render;

// Two indices run through the loop. The slot, frame modulo 3, picks the command list, fence and
// semaphores; the index that AcquireTexture returns picks the texture and its framebuffer. The two
// need not match, so neither can stand in for the other.
TEST(VulkanSwapChainTest, FramesAreClearedAndPresentedOnAWindow) {
  // GTEST_SKIP returns from the test, so these cases do not fall through. Any result other than
  // the three named ends the test here with no checks of its own.
  switch (tb::test::RunOnADisplay()) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  // SDL reads this hint while the video subsystem starts, so it has to be set before
  // SDL_InitSubSystem.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("swap chain", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr);
  // Declared outside the block below because the callback holds a reference to it: messages raised
  // while the device and interface are torn down still land here.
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
    // A driver may create more images than were asked for, so the test sets only a lower bound and
    // sizes the framebuffer list by TextureCount.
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
      // Frame 4 reuses slot 1, so it first waits for the work frame 1 submitted; otherwise the
      // list would be recorded again while the GPU may still read it. Frames 0 to 2 wait on fences
      // that no submission has used yet, and that wait has to return too.
      queue->WaitForFence(fences[slot].get());
      uint32_t index = 0;
      // An assertion rather than an expectation, because everything below depends on a valid
      // index.
      ASSERT_TRUE(swap->AcquireTexture(acquired[slot].get(), &index));
      EXPECT_FALSE(swap->Stale()) << "the window kept its size, frame " << frame;
      auto* list = lists[slot].get();
      list->Begin();
      // The texture must be in the colour write layout before the clear and in the present layout
      // before Present; validation reports a missing transition.
      list->Barrier(swap->GetTexture(index), TextureLayout::kColorWrite);
      list->SetFramebuffer(framebuffers[index].get());
      // Red rises by an eighth each frame, from 0.0 at frame 0 through 0.5 at frame 4 to 1.0 at
      // frame 8.
      list->ClearColor(0, {float(frame) / 8.0f, 0.0f, 0.5f, 1.0f});
      list->Barrier(swap->GetTexture(index), TextureLayout::kPresent);
      list->End();
      CommandList* submit[] = {list};
      Semaphore* waits[] = {acquired[slot].get()};
      Semaphore* signals[] = {rendered[slot].get()};
      // The submission waits until the acquired image is ready and signals the rendered semaphore,
      // which Present then takes, so the image is not shown before its clear has finished.
      queue->Execute(submit, waits, signals, fences[slot].get());
      EXPECT_TRUE(swap->Present(index, signals));
    }
    // The last three submissions have no later frame to wait for them, and the objects they use
    // are destroyed at the end of this block.
    device->WaitIdle();
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Read only after the block has closed, so complaints about teardown fail the test as well.
  for (const auto& m : messages) ADD_FAILURE() << "Vulkan validation: " << m;
}

// A surface the driver does not make leaves no swap chain, and nothing more
// is asked of the driver about it; the next attempt makes one.
TEST(VulkanSwapChainTest, ASurfaceTheDriverRefusesMakesNoSwapChain) {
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
    // volk keeps each Vulkan entry point in a global function pointer, which is what lets the test
    // swap this one and put it back.
    const PFN_vkCreateXlibSurfaceKHR make_surface = vkCreateXlibSurfaceKHR;
    vkCreateXlibSurfaceKHR = [](VkInstance, const VkXlibSurfaceCreateInfoKHR*, const VkAllocationCallbacks*,
                                VkSurfaceKHR*) { return VK_ERROR_OUT_OF_HOST_MEMORY; };
    auto refused = device->CreateSwapChain(queue.get(), {window}, 3, Format::kB8G8R8A8Unorm, 2);
    // Restored before the checks, so the second attempt and any later test in this process reach
    // the real driver.
    vkCreateXlibSurfaceKHR = make_surface;
    EXPECT_EQ(refused, nullptr);
    // The same window is used again, which shows that the refusal left it usable. The swap chain
    // is a temporary and is gone before WaitIdle runs.
    EXPECT_NE(device->CreateSwapChain(queue.get(), {window}, 3, Format::kB8G8R8A8Unorm, 2), nullptr);
    device->WaitIdle();
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  for (const auto& m : messages) ADD_FAILURE() << "Vulkan validation: " << m;
}

// Needs no display or driver: the choice depends only on the V-Sync flag and a bit mask of offered
// modes.
TEST(PresentModeTest, VsyncIsFifoAndWithoutItImmediateThenMailboxThenFifo) {
  using present_modes::Bit;
  const uint32_t fifo = Bit(PresentMode::kFifo), immediate = Bit(PresentMode::kImmediate),
                 mailbox = Bit(PresentMode::kMailbox);
  // With V-Sync off and only FIFO and mailbox offered, immediate is missing and mailbox wins. The
  // last two rows pin the fallback: FIFO is the answer even when the mask is empty or lacks it.
  struct Case {
    bool vsync;
    uint32_t offered;
    PresentMode mode;
  } cases[] = {
      {true, fifo | immediate | mailbox, PresentMode::kFifo}, {false, fifo | immediate | mailbox, PresentMode::kImmediate},
      {false, fifo | mailbox, PresentMode::kMailbox},         {false, fifo, PresentMode::kFifo},
      {false, 0, PresentMode::kFifo},                         {true, immediate, PresentMode::kFifo},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChoosePresentMode(c.vsync, c.offered), c.mode) << c.vsync << " " << c.offered;
}

// The swap chain takes the present mode V-Sync asks for at its next remake,
// and a remake after the window changed size takes the new size.
TEST(VulkanSwapChainTest, VsyncAndTheWindowsSizeAreTakenAtTheRemake) {
  switch (tb::test::RunOnADisplay()) {
    case tb::test::DisplayRun::kHere: break;
    case tb::test::DisplayRun::kNoXvfb: GTEST_SKIP() << "needs an X display or Xvfb";
    case tb::test::DisplayRun::kSkippedElsewhere: GTEST_SKIP() << "skipped on the virtual display";
    default: return;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("swap chain", 0, 0, 320, 240, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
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
    EXPECT_EQ(swap->Mode(), PresentMode::kFifo) << "V-Sync is on until asked otherwise";
    EXPECT_TRUE(swap->OfferedModes() & present_modes::Bit(PresentMode::kFifo));
    EXPECT_TRUE(swap->CopySource());
    swap->SetVsync(false);
    ASSERT_TRUE(swap->Resize());
    // The mode depends on what the surface offers, so it is compared with the selection rule
    // instead of a fixed value.
    EXPECT_EQ(swap->Mode(), ChoosePresentMode(false, swap->OfferedModes()));
    // Without this check, a surface offering only FIFO would pass the line above though the mode
    // never changed.
    EXPECT_NE(swap->Mode(), PresentMode::kFifo) << "the virtual display's surface offers more than FIFO";
    // V-Sync and the new size are both left pending here, so the single Resize below has to pick
    // up both.
    swap->SetVsync(true);
    // The request reaches the X server ahead of the remake's size query,
    // which goes over the same connection.
    SDL_SetWindowSize(window, 200, 150);
    SDL_PumpEvents();
    ASSERT_TRUE(swap->Resize());
    EXPECT_EQ(swap->Mode(), PresentMode::kFifo);
    EXPECT_EQ(swap->Width(), 200u);
    EXPECT_EQ(swap->Height(), 150u);
    // Checks the remade texture itself, not just the size the swap chain reports.
    EXPECT_EQ(swap->GetTexture(0)->desc().width, 200u);
    EXPECT_FALSE(swap->Stale());
    device->WaitIdle();
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  for (const auto& m : messages) ADD_FAILURE() << "Vulkan validation: " << m;
}

}  // namespace
