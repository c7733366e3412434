#pragma once
// A small sub-allocator of device memory: blocks of one memory type, carved
// into ranges by first fit with neighbouring free ranges merged on release.
// Large requests get a block of their own. Host-visible blocks are mapped
// once for their whole life.
#include <volk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rex::render::vk {

struct MemoryBlock;

// Each memory type's property flags, in the driver's order.
std::vector<uint32_t> MemoryTypeFlags(const VkPhysicalDeviceMemoryProperties& properties);

struct Allocation {
  MemoryBlock* block = nullptr;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  void* mapped = nullptr;  // host pointer at `offset`, or null
  explicit operator bool() const { return block != nullptr; }
};

struct MemoryBlock {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  uint32_t type_index = 0;
  bool dedicated = false;
  void* mapped = nullptr;
  std::map<VkDeviceSize, VkDeviceSize> free;  // offset -> size
};

class MemoryAllocator {
 public:
  static constexpr VkDeviceSize kBlockSize = 64ull << 20;

  MemoryAllocator(VkPhysicalDevice physical, VkDevice device, bool device_address);
  ~MemoryAllocator();

  // `required` must all be present in the memory type; `preferred` picks
  // among those that have them.
  Allocation Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                      VkMemoryPropertyFlags preferred);
  void Free(Allocation& allocation);

  size_t BlockCount() const;

 private:
  int find_type(uint32_t bits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
  MemoryBlock* new_block(uint32_t type, VkDeviceSize size, bool dedicated);
  static bool take(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize* offset);

  VkDevice device_;
  bool device_address_;
  VkPhysicalDeviceMemoryProperties properties_{};
  std::vector<uint32_t> type_flags_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<MemoryBlock>> blocks_;
};

}  // namespace rex::render::vk
