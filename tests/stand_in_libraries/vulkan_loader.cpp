// A graphics loader for the adapter probe's tests, loaded by path before the
// probe loads the loader by name: a software rasteriser first, then one
// hardware adapter whose kind the test picks; or a loader that gives no
// instance, without the call that makes one or with one that fails.
#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <cstring>

namespace {

VkPhysicalDeviceType g_adapter_type = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
int g_instance_mode = 0;  // 0 made, 1 no vkCreateInstance, 2 it fails
uint32_t g_vendor = 0x1234, g_driver = VK_MAKE_API_VERSION(0, 23, 1, 4);
// Handles are only compared, never followed.
int g_instance, g_devices[2];

VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                               VkInstance* instance) {
  // A failed call may leave the handle written: only its result tells.
  *instance = reinterpret_cast<VkInstance>(&g_instance);
  return g_instance_mode == 2 ? VK_ERROR_INITIALIZATION_FAILED : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL enumerate_devices(VkInstance, uint32_t* count, VkPhysicalDevice* devices) {
  if (!devices) {
    *count = 2;
    return VK_SUCCESS;
  }
  const uint32_t n = *count < 2 ? *count : 2;
  for (uint32_t i = 0; i < n; ++i) devices[i] = reinterpret_cast<VkPhysicalDevice>(&g_devices[i]);
  *count = n;
  return n < 2 ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL device_properties(VkPhysicalDevice device, VkPhysicalDeviceProperties* p) {
  *p = {};
  if (device == reinterpret_cast<VkPhysicalDevice>(&g_devices[0])) {
    p->deviceType = VK_PHYSICAL_DEVICE_TYPE_CPU;
    std::strcpy(p->deviceName, "stand-in rasteriser");
    return;
  }
  p->deviceType = g_adapter_type;
  p->vendorID = g_vendor;
  p->driverVersion = g_driver;
  std::strcpy(p->deviceName, "Stand-in adapter");
}

// 512 and 256 MiB on the device, 1 GiB beside them that is not.
VKAPI_ATTR void VKAPI_CALL device_memory(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* m) {
  *m = {};
  m->memoryHeapCount = 3;
  m->memoryHeaps[0] = {VkDeviceSize{512} << 20, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
  m->memoryHeaps[1] = {VkDeviceSize{1} << 30, 0};
  m->memoryHeaps[2] = {VkDeviceSize{256} << 20, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) PFN_vkVoidFunction vkGetInstanceProcAddr(VkInstance, const char* name) {
  const struct {
    const char* name;
    PFN_vkVoidFunction function;
  } functions[] = {
      {"vkCreateInstance", reinterpret_cast<PFN_vkVoidFunction>(create_instance)},
      {"vkEnumeratePhysicalDevices", reinterpret_cast<PFN_vkVoidFunction>(enumerate_devices)},
      {"vkGetPhysicalDeviceProperties", reinterpret_cast<PFN_vkVoidFunction>(device_properties)},
      {"vkGetPhysicalDeviceMemoryProperties", reinterpret_cast<PFN_vkVoidFunction>(device_memory)},
  };
  if (g_instance_mode == 1 && std::strcmp(name, "vkCreateInstance") == 0) return nullptr;
  for (const auto& f : functions)
    if (std::strcmp(f.name, name) == 0) return f.function;
  return nullptr;
}

__attribute__((visibility("default"))) void tb_stand_in_adapter_type(VkPhysicalDeviceType type) {
  g_adapter_type = type;
}

__attribute__((visibility("default"))) void tb_stand_in_instance_mode(int mode) { g_instance_mode = mode; }

__attribute__((visibility("default"))) void tb_stand_in_adapter_driver(uint32_t vendor, uint32_t driver) {
  g_vendor = vendor;
  g_driver = driver;
}

}  // extern "C"
