/*
 * Hands out descriptor indexes, freed ones before new ones; Free ignores slot 0 and indexes beyond
 * the table, so the shared fallback never enters the free list.
 */
#include "tb_native_gpu/textures/texture_slots.h"

namespace tb::native_gpu {

uint32_t DescriptorSlots::Allocate() {
  if (!free_.empty()) {
    uint32_t index = free_.back();
    free_.pop_back();
    return index;
  }
  if (next_ < kCount) return next_++;
  return 0;
}

void DescriptorSlots::Free(uint32_t index) {
  if (index != 0 && index < kCount) free_.push_back(index);
}

}  // namespace tb::native_gpu
