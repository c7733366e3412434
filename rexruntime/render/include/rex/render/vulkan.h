#pragma once
// The Vulkan back end (loaded at run time through volk, so the program starts
// on machines without a Vulkan loader). Runs on any conforming driver,
// including mesa's software rasteriser without a GPU or display.
#include <functional>
#include <memory>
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

}  // namespace rex::render
