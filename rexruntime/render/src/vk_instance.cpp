// The instance (with the validation layer's messenger when asked), the
// choice of a physical device and the logical device made on it.
#include <algorithm>
#include <cstring>

#include "rex/render/vulkan.h"
#include "vk_objects.h"

namespace rex::render {
namespace vk {
namespace {

// Starts Vulkan, picks a physical device and makes the logical device on it. CreateVulkanInterface
// loads the loader library, then Init creates the instance and lists the physical devices.
// CreateDevice tries them in order of preference through make_device, which checks the
// requirements, fills a Context with handles, caps and feature flags, and hands it to a
// VkDeviceImpl. Validation messages reach the caller's sink through debug_message, whose user
// pointer is a member of the interface object. The interface destroys the instance, so devices
// made from it must be gone first.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                             VkDebugUtilsMessageTypeFlagsEXT,
                                             const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* sink = static_cast<std::function<void(const std::string&)>*>(user);
  std::string text = data && data->pMessage ? data->pMessage : "";
  // The loader's own notices (a layer turned on from the environment, say)
  // come through the same messenger but are not the layers' findings.
  if (data && data->pMessageIdName && std::strcmp(data->pMessageIdName, "Loader Message") == 0) {
    log()->info("Vulkan loader: {}", text);
    return VK_FALSE;
  }
  log()->error("Vulkan validation: {}", text);
  // Calling an empty std::function would throw, so an unset sink is skipped and the message is
  // only logged.
  if (sink && *sink) (*sink)(text);
  // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would abort it.
  return VK_FALSE;
}

class VkInterfaceImpl final : public RenderInterface {
 public:
  ~VkInterfaceImpl() override {
    // The messenger belongs to the instance and must go first. Both tests matter because Init can
    // fail before either handle exists.
    if (messenger_) vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
  }
  bool Init(const VulkanOptions& options) {
    // Stored before the instance is created, since messages can already arrive during
    // vkCreateInstance.
    sink_ = options.on_validation_message;
    uint32_t count = 0;
    // The usual Vulkan pair of calls: the first gets the count, the second fills the array.
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    auto has = [&](const char* name) {
      return std::any_of(available.begin(), available.end(),
                         [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
    };
    std::vector<const char*> extensions;
    if (options.surfaces && has(VK_KHR_SURFACE_EXTENSION_NAME) && has(VK_KHR_XLIB_SURFACE_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
      extensions.push_back(VK_KHR_XLIB_SURFACE_EXTENSION_NAME);
      // make_device asks for the swapchain extension only if this is set, because that extension
      // depends on the surface extension.
      surfaces_ = true;
    }
    std::vector<const char*> layers;
    if (options.validation) {
      // The layer's presence is not tested here; if it is not installed, vkCreateInstance fails
      // and Init returns false.
      layers.push_back("VK_LAYER_KHRONOS_validation");
      if (has(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Tamberlyn Q88";
    app.apiVersion = VK_API_VERSION_1_3;
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger.pfnUserCallback = debug_message;
    // The driver keeps this address, so the interface object must not move while the instance
    // lives. CreateVulkanInterface holds it through a unique_ptr.
    messenger.pUserData = &sink_;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    bool debug_utils = options.validation && has(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // Chaining the messenger here covers vkCreateInstance and vkDestroyInstance themselves, when
    // the separate messenger does not exist.
    if (debug_utils) info.pNext = &messenger;
    VkResult r = vkCreateInstance(&info, nullptr, &instance_);
    if (r != VK_SUCCESS) {
      log()->error("Vulkan: no instance ({}{})", int(r), options.validation ? ", validation layer requested" : "");
      return false;
    }
    // volk fetches the instance's functions here; until then calls such as
    // vkEnumeratePhysicalDevices have no address to go to.
    volkLoadInstance(instance_);
    if (debug_utils) vkCreateDebugUtilsMessengerEXT(instance_, &messenger, nullptr, &messenger_);
    uint32_t n = 0;
    vkEnumeratePhysicalDevices(instance_, &n, nullptr);
    // Having no devices is not an error at this point; CreateDevice then finds nothing to try,
    // logs it and returns null.
    physical_.resize(n);
    vkEnumeratePhysicalDevices(instance_, &n, physical_.data());
    return true;
  }
  // Names come in the order of physical_, and CreateDevice relies on the shared index.
  std::vector<std::string> DeviceNames() const override {
    std::vector<std::string> names;
    for (auto p : physical_) {
      VkPhysicalDeviceProperties props;
      vkGetPhysicalDeviceProperties(p, &props);
      names.push_back(props.deviceName);
    }
    return names;
  }
  std::unique_ptr<Device> CreateDevice(const std::string& preferred) override {
    auto names = DeviceNames();
    // Exact name matches go first, then the rest in the driver's order. Names {A, B, A} with A
    // preferred give {0, 2, 1}. A name that matches nothing leaves the driver's order as it is.
    std::vector<size_t> order;
    for (size_t i = 0; i < names.size(); ++i)
      if (!preferred.empty() && names[i] == preferred) order.push_back(i);
    for (size_t i = 0; i < names.size(); ++i)
      if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    for (size_t i : order) {
      // A device that fails a requirement only passes the turn to the next, so the result may not
      // be the preferred one.
      if (auto device = make_device(physical_[i])) return device;
    }
    log()->error("Vulkan: no usable device among {}", names.size());
    return nullptr;
  }

 private:
  std::unique_ptr<Device> make_device(VkPhysicalDevice physical) {
    auto c = std::make_unique<Context>();
    c->instance = instance_;
    c->physical = physical;
    vkGetPhysicalDeviceProperties(physical, &c->properties);
    if (c->properties.apiVersion < VK_API_VERSION_1_3) {
      log()->warn("Vulkan: {} offers only Vulkan {}.{}", c->properties.deviceName,
                  VK_API_VERSION_MAJOR(c->properties.apiVersion), VK_API_VERSION_MINOR(c->properties.apiVersion));
      return nullptr;
    }
    uint32_t n = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, nullptr);
    std::vector<VkQueueFamilyProperties> families(n);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &n, families.data());
    int family = -1;
    for (uint32_t i = 0; i < n; ++i) {
      // One family must do graphics, compute and timestamps, since a single queue is made for all
      // work. The first that fits is taken.
      if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
              (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT) &&
          families[i].timestampValidBits) {
        family = int(i);
        break;
      }
    }
    if (family < 0) return nullptr;
    c->family = uint32_t(family);
    uint32_t ext_count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
    std::vector<VkExtensionProperties> available(ext_count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, available.data());
    std::vector<const char*> extensions;
    bool push_descriptors = false;
    for (const auto& e : available) {
      if (surfaces_ && std::strcmp(e.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
      // Frame pictures shared with another device.
      if (std::strcmp(e.extensionName, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME) == 0) {
        extensions.push_back(VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME);
        c->external_memory = true;
      }
      // The 1 only marks the extension as present; further down it is replaced by the device's
      // real limit or by 0.
      if (std::strcmp(e.extensionName, VK_EXT_MULTI_DRAW_EXTENSION_NAME) == 0) c->multi_draw = 1;
      // A draw's textures and samplers go with it (PushGraphicsDescriptors).
      if (std::strcmp(e.extensionName, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME) == 0) push_descriptors = true;
    }

    VkPhysicalDeviceMultiDrawFeaturesEXT multi{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_FEATURES_EXT};
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // The multi-draw structure joins the query only if the device has the extension that defines
    // it.
    if (c->multi_draw) f13.pNext = &multi;
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f12.pNext = &f13;
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    supported.pNext = &f12;
    // One call fills the whole chain: supported, f12, f13 and, if linked, multi.
    vkGetPhysicalDeviceFeatures2(physical, &supported);
    if (!f13.dynamicRendering || !f12.timelineSemaphore || !f12.hostQueryReset || !f12.bufferDeviceAddress ||
        !push_descriptors) {
      log()->warn("Vulkan: {} lacks a needed feature (dynamic rendering {}, timeline semaphores {}, host query reset {}, "
                  "buffer addresses {}, push descriptors {})",
                  c->properties.deviceName, f13.dynamicRendering, f12.timelineSemaphore, f12.hostQueryReset,
                  f12.bufferDeviceAddress, push_descriptors);
      return nullptr;
    }
    extensions.push_back(VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME);
    // The three are used together on update-after-bind bindings, so lacking one turns the whole
    // scheme off.
    c->after_bind = f12.descriptorBindingSampledImageUpdateAfterBind && f12.descriptorBindingPartiallyBound &&
                    f12.descriptorBindingUpdateUnusedWhilePending;
    if (c->after_bind) {
      VkPhysicalDeviceVulkan12Properties p12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
      VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
      p2.pNext = &p12;
      vkGetPhysicalDeviceProperties2(physical, &p2);
      // The smaller of the stage and set limits, divided by four, so four tables of this size
      // still fit. Limits of 1000000 and 400000 give 100000.
      c->texture_cap = std::min(p12.maxPerStageDescriptorUpdateAfterBindSampledImages,
                                p12.maxDescriptorSetUpdateAfterBindSampledImages) / 4;
      c->sampler_cap = std::min(p12.maxPerStageDescriptorUpdateAfterBindSamplers,
                                p12.maxDescriptorSetUpdateAfterBindSamplers);
    } else {
      // Without update-after-bind the ordinary limits apply, which can be far lower.
      const auto& l = c->properties.limits;
      c->texture_cap = std::min(l.maxPerStageDescriptorSampledImages, l.maxDescriptorSetSampledImages) / 4;
      c->sampler_cap = std::min(l.maxPerStageDescriptorSamplers, l.maxDescriptorSetSamplers);
    }
    // Features are enabled in fresh structures, not by passing back the queried ones, so only
    // those named here are turned on.
    VkPhysicalDeviceVulkan13Features e13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    e13.dynamicRendering = VK_TRUE;
    // Translated vertex shaders write every interpolator; a pixel shader
    // reads only those it uses.
    e13.maintenance4 = f13.maintenance4;
    VkPhysicalDeviceVulkan12Features e12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    e12.pNext = &e13;
    e12.timelineSemaphore = VK_TRUE;
    e12.hostQueryReset = VK_TRUE;
    e12.bufferDeviceAddress = VK_TRUE;
    e12.descriptorBindingSampledImageUpdateAfterBind = c->after_bind;
    e12.descriptorBindingPartiallyBound = c->after_bind;
    e12.descriptorBindingUpdateUnusedWhilePending = c->after_bind;
    VkPhysicalDeviceFeatures2 enabled{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    enabled.pNext = &e12;
    enabled.features.textureCompressionBC = supported.features.textureCompressionBC;
    // SupportsSampledFormat reads this to refuse the BC formats, which may not be used unless the
    // feature is enabled.
    c->bc_textures = supported.features.textureCompressionBC;
    // Runs of draws in one call: a software driver validates its state once a
    // call, not once a draw.
    VkPhysicalDeviceMultiDrawFeaturesEXT multi_on{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_FEATURES_EXT};
    // Needs the extension, the feature and a loaded entry point; if one is absent, multi_draw
    // falls to 0.
    if (c->multi_draw && multi.multiDraw && vkCmdDrawMultiIndexedEXT) {
      VkPhysicalDeviceMultiDrawPropertiesEXT limits{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTI_DRAW_PROPERTIES_EXT};
      VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
      p2.pNext = &limits;
      vkGetPhysicalDeviceProperties2(physical, &p2);
      c->multi_draw = limits.maxMultiDrawCount;
      multi_on.multiDraw = VK_TRUE;
      // Extends the chain to enabled, e12, e13, multi_on. All four are locals and must live until
      // vkCreateDevice returns.
      e13.pNext = &multi_on;
      extensions.push_back(VK_EXT_MULTI_DRAW_EXTENSION_NAME);
    } else {
      c->multi_draw = 0;
    }
    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = c->family;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &enabled;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (vkCreateDevice(physical, &info, nullptr, &c->device) != VK_SUCCESS) return nullptr;
    vkGetDeviceQueue(c->device, c->family, 0, &c->queue);
    // Made after the device it allocates from; the destructor of VkDeviceImpl releases it before
    // that device.
    c->memory = std::make_unique<MemoryAllocator>(physical, c->device, true);
    // Ownership of the Context, and with it the logical device, passes to VkDeviceImpl.
    return std::make_unique<VkDeviceImpl>(std::move(c));
  }

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  std::vector<VkPhysicalDevice> physical_;
  bool surfaces_ = false;
  std::function<void(const std::string&)> sink_;
};

}  // namespace
}  // namespace vk

std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanOptions& options) {
  // Runs once for the process, and the result is kept: a failed load is not tried again by later
  // calls.
  static const VkResult loaded = volkInitialize();
  if (loaded != VK_SUCCESS) {
    vk::log()->error("Vulkan: the loader library is not installed");
    return nullptr;
  }
  auto vulkan = std::make_unique<vk::VkInterfaceImpl>();
  // The half-built interface is destroyed on this path, and its destructor skips handles that were
  // not created.
  if (!vulkan->Init(options)) return nullptr;
  return vulkan;
}

// The queue argument is ignored, as the device has only one. A null device or one of another
// backend fails the cast and gives empty handles. The handles are plain copies without ownership
// and must not be used after the device is gone.
VulkanHandles GetVulkanHandles(Device* device, CommandQueue*) {
  auto* d = dynamic_cast<vk::VkDeviceImpl*>(device);
  if (!d) return {};
  auto& c = d->context();
  return {c.instance, c.physical, c.device, c.queue, c.family};
}

}  // namespace rex::render
