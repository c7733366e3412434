#pragma once
// The Vulkan back end (loaded at run time through volk, so the program starts
// on machines without a Vulkan loader). Runs on any conforming driver,
// including mesa's software rasteriser without a GPU or display.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "rex/render/render.h"

namespace rex::render {

struct VulkanOptions {
  // Turns on the Khronos validation layer; every message it reports goes to
  // `on_validation_message` (and the log).
  bool validation = false;
  std::function<void(const std::string& message)> on_validation_message;
  // Surface extensions for swap chains (needs a display to be useful).
  bool surfaces = true;
};

// Null when no loader, instance or device is available (logged).
std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanOptions& options = {});

// The Vulkan handles behind the interface objects, for code that talks to
// Vulkan directly (the output pass). Null for objects of another back end.
struct VulkanHandles {
  void* instance = nullptr;         // VkInstance
  void* physical_device = nullptr;  // VkPhysicalDevice
  void* device = nullptr;           // VkDevice
  void* queue = nullptr;            // VkQueue
  uint32_t queue_family = 0;
};
VulkanHandles GetVulkanHandles(Device* device, CommandQueue* queue);

// The back end's choices that depend on what the driver offers, apart from
// any driver. The memory type an allocation takes: the lowest of
// `allowed_types` (a bit per type) whose flags hold all of `required`, the
// lowest of those holding `preferred` too where one does; -1 when none.
int PickVulkanMemoryType(std::span<const uint32_t> type_flags, uint32_t allowed_types, uint32_t required,
                         uint32_t preferred);
// Whether a set's range is bound update-after-bind and partially bound on a
// driver that offers it: the texture and sampler tables, not those with
// immutable samplers (nor buffers).
bool VulkanRangeUpdatesAfterBind(const DescriptorRange& range);

}  // namespace rex::render
