// Buffers: device memory from the sub-allocator, mapped where the heap is
// host-visible, with a device address when asked for.
#include <algorithm>

#include "vk_objects.h"

namespace rex::render::vk {

// Creates a buffer in a fixed order: the Vulkan handle first, then memory chosen by heap type,
// then the bind, then an optional device address. Each stage needs the one before it, since the
// memory requirements come from the handle and the address from the bound memory. A failed
// creation or allocation is reported as a null pointer.
std::unique_ptr<Buffer> VkDeviceImpl::CreateBuffer(const BufferDesc& d) {
  auto b = std::make_unique<VkBufferImpl>(*c_, d);
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  // Vulkan refuses a buffer of size zero, so a request for 0 bytes creates one of 4.
  info.size = std::max<uint64_t>(d.size, 4);
  // Copies in both directions are allowed whatever usage was asked for, so CopyBuffer and the
  // texture copies need no flag from the caller.
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (d.usage & buffer_usage::kVertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.usage & buffer_usage::kIndex) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.usage & buffer_usage::kConstant) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (d.usage & buffer_usage::kStorage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (d.usage & buffer_usage::kDeviceAddress) info.usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(c_->device, &info, nullptr, &b->buffer) != VK_SUCCESS) return nullptr;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(c_->device, b->buffer, &req);
  VkMemoryPropertyFlags required = 0, preferred = 0;
  switch (d.heap) {
    case HeapType::kDefault: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case HeapType::kUpload:
      required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
      break;
    case HeapType::kReadback:
      // Coherent memory needs no explicit flush or invalidate; cached memory is only a preference,
      // as it speeds up reads by the CPU.
      required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
      preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
      break;
  }
  b->allocation = c_->memory->Allocate(req, required, preferred);
  if (!b->allocation) {
    log()->error("Vulkan: no memory for a buffer of {} bytes", d.size);
    return nullptr;
  }
  vkBindBufferMemory(c_->device, b->buffer, b->allocation.memory, b->allocation.offset);
  // Vulkan gives an address only for a buffer already bound to memory, so this stays after the
  // bind.
  if (d.usage & buffer_usage::kDeviceAddress) {
    VkBufferDeviceAddressInfo a{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    a.buffer = b->buffer;
    b->address = vkGetBufferDeviceAddress(c_->device, &a);
  }
  return b;
}

}  // namespace rex::render::vk
