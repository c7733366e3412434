// The device: what it is and what it can do, and its life.
#include <algorithm>

#include "vk_objects.h"

namespace rex::render::vk {

// Describes the physical device, answers what it supports and controls the end of the logical one.
// The constructor takes over the Context and fills the description from it once. Support queries
// read the stored properties or ask the driver, and device loss is a flag kept in the Context.
VkDeviceImpl::VkDeviceImpl(std::unique_ptr<Context> c) : c_(std::move(c)) {
  description_.name = c_->properties.deviceName;
  description_.vendor_id = c_->properties.vendorID;
  switch (c_->properties.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: description_.type = DeviceType::kIntegrated; break;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: description_.type = DeviceType::kDiscrete; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: description_.type = DeviceType::kVirtual; break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: description_.type = DeviceType::kCpu; break;
    default: description_.type = DeviceType::kUnknown;
  }
  VkPhysicalDeviceMemoryProperties mem{};
  vkGetPhysicalDeviceMemoryProperties(c_->physical, &mem);
  // Takes the largest device-local heap, not the sum: heaps of 256 MB and 8 GB give 8 GB.
  for (uint32_t i = 0; i < mem.memoryHeapCount; ++i)
    if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
      description_.dedicated_video_memory = std::max<uint64_t>(description_.dedicated_video_memory, mem.memoryHeaps[i].size);
}
VkDeviceImpl::~VkDeviceImpl() {
  // The order matters: work must finish first, then the sampler and the allocator go while the
  // device they belong to still exists.
  vkDeviceWaitIdle(c_->device);
  default_sampler_.reset();
  c_->memory.reset();
  vkDestroyDevice(c_->device, nullptr);
}
uint32_t VkDeviceImpl::SampleCountsSupported(Format format) const {
  const auto& l = c_->properties.limits;
  // A mask of sample count bits, not a highest count.
  return IsDepthFormat(format) ? l.framebufferDepthSampleCounts : l.framebufferColorSampleCounts;
}
bool VkDeviceImpl::SupportsSampledFormat(Format format) const {
  const VkFormat vk = to_vk(format);
  if (vk == VK_FORMAT_UNDEFINED) return false;
  const bool bc = format == Format::kBC1Unorm || format == Format::kBC2Unorm || format == Format::kBC3Unorm;
  if (bc && !c_->bc_textures) return false;
  VkFormatProperties p{};
  vkGetPhysicalDeviceFormatProperties(c_->physical, vk, &p);
  // Both are needed: sampling alone is no use if texels can't be copied in.
  const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  return (p.optimalTilingFeatures & need) == need;
}
void VkDeviceImpl::WaitIdle() { c_->note(vkDeviceWaitIdle(c_->device)); }
bool VkDeviceImpl::Lost() const { return c_->lost.load(std::memory_order_relaxed); }

}  // namespace rex::render::vk
