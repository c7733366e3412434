/*
 * Finds a memory type for a request, carves an aligned range out of a Vulkan allocation of that
 * type and takes the range back later. Allocate tries the shared blocks in order of creation and
 * makes a new one when none has room. A block's map of free ranges is its only record of what is
 * in use, so an Allocation's offset and size must come back to Free unchanged. One mutex guards
 * the block list and those maps.
 */
#include "vk_memory.h"

#include <algorithm>

#include "rex/render/vulkan.h"

namespace rex::render::vk {

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physical, VkDevice device, bool device_address)
    : device_(device), device_address_(device_address) {
  vkGetPhysicalDeviceMemoryProperties(physical, &properties_);
  type_flags_ = MemoryTypeFlags(properties_);
}

MemoryAllocator::~MemoryAllocator() {
  // Buffers and textures call Free from their destructors, so they must be gone before the
  // allocator is.
  for (auto& block : blocks_) {
    if (block->mapped) vkUnmapMemory(device_, block->memory);
    vkFreeMemory(device_, block->memory, nullptr);
  }
}

int MemoryAllocator::find_type(uint32_t bits, VkMemoryPropertyFlags required,
                               VkMemoryPropertyFlags preferred) const {
  return PickVulkanMemoryType(type_flags_, bits, required, preferred);
}

std::vector<uint32_t> MemoryTypeFlags(const VkPhysicalDeviceMemoryProperties& properties) {
  std::vector<uint32_t> flags;
  for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) flags.push_back(properties.memoryTypes[i].propertyFlags);
  return flags;
}

// Changes blocks_ without locking, so the caller holds mutex_. Returns null when the driver
// refuses the memory or the mapping.
MemoryBlock* MemoryAllocator::new_block(uint32_t type, VkDeviceSize size, bool dedicated) {
  VkMemoryAllocateFlagsInfo flags{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
  flags.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  // Buffers whose device address is taken need memory allocated with this flag.
  info.pNext = device_address_ ? &flags : nullptr;
  info.allocationSize = size;
  info.memoryTypeIndex = type;
  auto block = std::make_unique<MemoryBlock>();
  if (vkAllocateMemory(device_, &info, nullptr, &block->memory) != VK_SUCCESS) return nullptr;
  block->size = size;
  block->type_index = type;
  block->dedicated = dedicated;
  if (properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
    if (vkMapMemory(device_, block->memory, 0, VK_WHOLE_SIZE, 0, &block->mapped) != VK_SUCCESS) {
      // The block is not in blocks_ yet, so the destructor would never free this memory.
      vkFreeMemory(device_, block->memory, nullptr);
      return nullptr;
    }
  }
  block->free[0] = size;
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

bool MemoryAllocator::take(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize* offset) {
  for (auto it = block.free.begin(); it != block.free.end(); ++it) {
    // Rounds up to the alignment. With a free range of 1000 at 100, size 200 and alignment 256,
    // start is 256 and end 1100; what stays free is 156 at 100 and 644 at 456.
    VkDeviceSize start = (it->first + alignment - 1) / alignment * alignment;
    VkDeviceSize end = it->first + it->second;
    if (start + size > end) continue;
    VkDeviceSize range_start = it->first;
    block.free.erase(it);
    if (start > range_start) block.free[range_start] = start - range_start;
    if (start + size < end) block.free[start + size] = end - (start + size);
    *offset = start;
    return true;
  }
  return false;
}

Allocation MemoryAllocator::Allocate(const VkMemoryRequirements& req, VkMemoryPropertyFlags required,
                                     VkMemoryPropertyFlags preferred) {
  int type = find_type(req.memoryTypeBits, required, preferred);
  if (type < 0) return {};
  std::lock_guard lock(mutex_);
  VkDeviceSize alignment = std::max<VkDeviceSize>(req.alignment, 1);
  MemoryBlock* block = nullptr;
  VkDeviceSize offset = 0;
  // Over 32 MiB; a request of exactly 32 MiB still shares a block.
  if (req.size > kBlockSize / 2) {
    block = new_block(uint32_t(type), req.size, true);
    if (!block || !take(*block, req.size, alignment, &offset)) return {};
  } else {
    for (auto& b : blocks_) {
      if (b->dedicated || b->type_index != uint32_t(type)) continue;
      if (take(*b, req.size, alignment, &offset)) {
        block = b.get();
        break;
      }
    }
    if (!block) {
      block = new_block(uint32_t(type), kBlockSize, false);
      if (!block || !take(*block, req.size, alignment, &offset)) return {};
    }
  }
  Allocation a;
  a.block = block;
  a.memory = block->memory;
  a.offset = offset;
  a.size = req.size;
  a.mapped = block->mapped ? static_cast<uint8_t*>(block->mapped) + offset : nullptr;
  return a;
}

void MemoryAllocator::Free(Allocation& a) {
  if (!a.block) return;
  std::lock_guard lock(mutex_);
  MemoryBlock* block = a.block;
  if (block->dedicated) {
    if (block->mapped) vkUnmapMemory(device_, block->memory);
    vkFreeMemory(device_, block->memory, nullptr);
    std::erase_if(blocks_, [block](const auto& b) { return b.get() == block; });
  } else {
    // Undoes the split made by take. Giving back 200 at 256 between free ranges 100+156 and
    // 456+644 first absorbs the later one (844 at 256), then the earlier, leaving 1000 at 100. An
    // emptied shared block stays for reuse.
    VkDeviceSize start = a.offset, size = a.size;
    auto next = block->free.lower_bound(start);
    if (next != block->free.end() && next->first == start + size) {
      size += next->second;
      next = block->free.erase(next);
    }
    if (next != block->free.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == start) {
        start = prev->first;
        size += prev->second;
        block->free.erase(prev);
      }
    }
    block->free[start] = size;
  }
  // Clears the block pointer, so a second Free of the same Allocation does nothing.
  a = {};
}

size_t MemoryAllocator::BlockCount() const {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

}  // namespace rex::render::vk

namespace rex::render {

int PickVulkanMemoryType(std::span<const uint32_t> type_flags, uint32_t allowed_types, uint32_t required,
                         uint32_t preferred) {
  int fallback = -1;
  // The mask has 32 bits, and a shift by 32 would be undefined.
  for (uint32_t i = 0; i < type_flags.size() && i < 32; ++i) {
    if (!(allowed_types & (1u << i))) continue;
    const uint32_t flags = type_flags[i];
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return int(i);
    // Remembers the first type that has only the required flags. With flags {1, 6, 7}, all
    // allowed, required 2 and preferred 1, type 1 becomes the fallback but type 2 is returned. The
    // result is -1 if nothing fits.
    if (fallback < 0) fallback = int(i);
  }
  return fallback;
}

}  // namespace rex::render
