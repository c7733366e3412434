// A Vulkan driver for tests, loaded by the system's Vulkan loader through a
// driver manifest: its one kind of instance lists the physical devices named
// by TB_FAKE_VULKAN_DEVICES ("cpu:10005,discrete:10de", type and vendor in
// hex), so the graphics card probe can meet cards the test machine lacks.
// It answers only what instance creation and device listing ask.
#include <vulkan/vk_icd.h>
#include <vulkan/vulkan.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Dispatchable objects start with the loader's word.
struct FakeDevice {
  VK_LOADER_DATA loader;
  VkPhysicalDeviceType type;
  uint32_t vendor;
};

struct FakeInstance {
  VK_LOADER_DATA loader;
  std::vector<FakeDevice*> devices;
};

VkPhysicalDeviceType type_named(const std::string& name) {
  if (name == "cpu") return VK_PHYSICAL_DEVICE_TYPE_CPU;
  if (name == "integrated") return VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
  if (name == "virtual") return VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
  if (name == "discrete") return VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
  return VK_PHYSICAL_DEVICE_TYPE_OTHER;
}

std::vector<FakeDevice*> devices_from_environment() {
  std::vector<FakeDevice*> devices;
  const char* list = std::getenv("TB_FAKE_VULKAN_DEVICES");
  std::string text = list ? list : "";
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string entry = text.substr(start, end - start);
    const size_t colon = entry.find(':');
    if (colon != std::string::npos) {
      auto* device = new FakeDevice{};
      set_loader_magic_value(device);
      device->type = type_named(entry.substr(0, colon));
      device->vendor = uint32_t(std::strtoul(entry.c_str() + colon + 1, nullptr, 16));
      devices.push_back(device);
    }
    start = end + 1;
  }
  return devices;
}

VKAPI_ATTR VkResult VKAPI_CALL create_instance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                               VkInstance* instance) {
  auto* made = new FakeInstance{};
  set_loader_magic_value(made);
  made->devices = devices_from_environment();
  *instance = reinterpret_cast<VkInstance>(made);
  return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL destroy_instance(VkInstance instance, const VkAllocationCallbacks*) {
  auto* fake = reinterpret_cast<FakeInstance*>(instance);
  if (!fake) return;
  for (FakeDevice* device : fake->devices) delete device;
  delete fake;
}

VKAPI_ATTR VkResult VKAPI_CALL no_extensions(const char*, uint32_t* count, VkExtensionProperties*) {
  *count = 0;
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL no_device_extensions(VkPhysicalDevice, const char*, uint32_t* count,
                                                    VkExtensionProperties*) {
  *count = 0;
  return VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL enumerate_devices(VkInstance instance, uint32_t* count, VkPhysicalDevice* out) {
  const auto& devices = reinterpret_cast<FakeInstance*>(instance)->devices;
  if (!out) {
    *count = uint32_t(devices.size());
    return VK_SUCCESS;
  }
  const uint32_t n = std::min(*count, uint32_t(devices.size()));
  for (uint32_t i = 0; i < n; ++i) out[i] = reinterpret_cast<VkPhysicalDevice>(devices[i]);
  *count = n;
  return n < devices.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL device_properties(VkPhysicalDevice device, VkPhysicalDeviceProperties* properties) {
  const auto* fake = reinterpret_cast<const FakeDevice*>(device);
  *properties = {};
  properties->apiVersion = VK_API_VERSION_1_0;
  properties->vendorID = fake->vendor;
  properties->deviceType = fake->type;
  // Named by maker, so a test can tell which card was tried.
  std::snprintf(properties->deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE, "test device %x", fake->vendor);
}

// Whatever else the loader looks up: it takes an entry for each core
// function, and the probe calls none of them.
VKAPI_ATTR VkResult VKAPI_CALL not_offered() { return VK_ERROR_FEATURE_NOT_PRESENT; }

}  // namespace

extern "C" {

VKAPI_ATTR VkResult VKAPI_CALL vk_icdNegotiateLoaderICDInterfaceVersion(uint32_t* version) {
  if (*version > 5) *version = 5;
  return VK_SUCCESS;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vk_icdGetInstanceProcAddr(VkInstance, const char* name) {
  const struct {
    const char* name;
    PFN_vkVoidFunction function;
  } table[] = {
      {"vkCreateInstance", reinterpret_cast<PFN_vkVoidFunction>(create_instance)},
      {"vkDestroyInstance", reinterpret_cast<PFN_vkVoidFunction>(destroy_instance)},
      {"vkEnumerateInstanceExtensionProperties", reinterpret_cast<PFN_vkVoidFunction>(no_extensions)},
      {"vkEnumerateDeviceExtensionProperties", reinterpret_cast<PFN_vkVoidFunction>(no_device_extensions)},
      {"vkEnumeratePhysicalDevices", reinterpret_cast<PFN_vkVoidFunction>(enumerate_devices)},
      {"vkGetPhysicalDeviceProperties", reinterpret_cast<PFN_vkVoidFunction>(device_properties)},
  };
  for (const auto& entry : table)
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  return reinterpret_cast<PFN_vkVoidFunction>(not_offered);
}

}  // extern "C"
