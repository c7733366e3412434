/*
 * Collects what the validation layer says while tests use a Vulkan interface without surfaces, and
 * copies textures back to memory for comparison. The message callback and the two readers share
 * one list under a mutex.
 */
#include "support/vulkan_bench.h"

#include <cstring>

namespace tb::test {

VulkanValidation::VulkanValidation() {
  rex::render::VulkanOptions options;
  options.validation = true;
  options.surfaces = false;
  // The callback holds this object's address, so the object must outlive the interface. The member
  // order sees to it: vulkan_ is declared last and destroyed first, while the list and the mutex
  // still exist.
  options.on_validation_message = [this](const std::string& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  };
  vulkan_ = rex::render::CreateVulkanInterface(options);
}

std::vector<std::string> VulkanValidation::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void VulkanValidation::ExpectNoMessages() {
  std::lock_guard lock(mutex_);
  for (const auto& m : messages_) ADD_FAILURE() << "Vulkan validation: " << m;
  messages_.clear();
}

std::vector<uint32_t> ReadBackTexture(rex::render::Device& device, rex::render::CommandQueue& queue,
                                      const rex::render::Texture& texture) {
  using namespace rex::render;
  const auto& d = texture.desc();
  auto buffer = device.CreateBuffer({uint64_t(d.width) * d.height * 4, 0, HeapType::kReadback});
  auto list = device.CreateCommandList(&queue);
  auto fence = device.CreateFence();
  list->Begin();
  list->CopyTextureToBuffer(buffer.get(), {0, d.width, d.height, 1, 0}, &texture, {});
  list->End();
  CommandList* lists[] = {list.get()};
  queue.Execute(lists, {}, {}, fence.get());
  // The buffer holds the texels only once the fence is reached, so this wait must come before Map.
  queue.WaitForFence(fence.get());
  std::vector<uint32_t> texels(size_t(d.width) * d.height);
  std::memcpy(texels.data(), buffer->Map(), texels.size() * 4);
  return texels;
}

}  // namespace tb::test
