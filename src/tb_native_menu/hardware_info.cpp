/*
 * Asks Vulkan, SDL, Xrandr and NVIDIA's management library about the graphics hardware. Apart from
 * SDL, the libraries are opened by name at run time, and a missing library or function ends in an
 * empty, zero or false answer instead of a failed start. The Vulkan instance and the management
 * library are set up on first use and kept, while Xrandr is opened and closed within each call.
 * MonitorRefreshRate needs an SDL window under X11, and the display texts need SDL's video part to
 * be running.
 */
#include "tb_native_menu/hardware_info.h"

// The runtime's headers before X11's macros (None, Bool, Status ...).
#include "rex/ui/window.h"

#define VK_NO_PROTOTYPES
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <vulkan/vulkan.h>

#include <cstring>
#include <vector>

namespace tb::menu {
namespace {

// Closes the library when it goes out of scope, so function pointers taken from it must not
// outlive it. Copying is deleted because two owners would close the same handle twice.
struct Library {
  void* handle = nullptr;
  explicit Library(const char* name) : handle(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle) dlclose(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <typename F>
  F get(const char* symbol) const {
    return handle ? reinterpret_cast<F>(dlsym(handle, symbol)) : nullptr;
  }
};

// Driver versions are packed per vendor: NVIDIA 10.8.8.6 bits, Intel on
// Windows 18.14, everyone else the Vulkan version layout.
std::string driver_text(uint32_t vendor, uint32_t v) {
  uint32_t parts[4];
  if (vendor == 0x10DE) {
    parts[0] = v >> 22, parts[1] = (v >> 14) & 0xFF, parts[2] = (v >> 6) & 0xFF, parts[3] = v & 0x3F;
  } else {
    // The variant sits in the top bits of the Vulkan layout but is printed last.
    parts[0] = VK_API_VERSION_MAJOR(v), parts[1] = VK_API_VERSION_MINOR(v), parts[2] = VK_API_VERSION_PATCH(v),
    parts[3] = VK_API_VERSION_VARIANT(v);
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

// A device that is not null implies that both function pointers were found and the library was
// initialised, so callers need to test only the device.
struct Nvml {
  bool looked_up = false;
  int lookups = 0;
  void* device = nullptr;
  int (*clock_info)(void*, int, unsigned*) = nullptr;
  int (*performance_state)(void*, int*) = nullptr;
};
Nvml g_nvml;  // the watchdog thread is its only caller

// Both members are set, or both are null.
struct VulkanInstance {
  VkInstance instance = VK_NULL_HANDLE;
  PFN_vkGetInstanceProcAddr get_proc = nullptr;
};

// Made once and kept for the run: destroying it unloads the driver, whose
// one-time state then reads as a leak, and the renderer loads the same loader.
const VulkanInstance& vulkan_instance() {
  static const VulkanInstance made = [] {
    VulkanInstance v;
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!loader) return v;
    auto get_proc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
    // vkCreateInstance is a global command and is therefore looked up with a null instance. The
    // other functions need the finished instance.
    auto create = get_proc ? reinterpret_cast<PFN_vkCreateInstance>(get_proc(nullptr, "vkCreateInstance")) : nullptr;
    if (!create) return v;
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo ci{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    ci.pApplicationInfo = &app;
    // Returns a fresh empty value, so nothing the failed call may have left in the handle is used.
    if (create(&ci, nullptr, &v.instance) != VK_SUCCESS) return VulkanInstance{};
    v.get_proc = get_proc;
    return v;
  }();
  return made;
}

}  // namespace

GpuInfo GpuAdapterInfo() {
  GpuInfo info;
  const auto [instance, get_proc] = vulkan_instance();
  if (!instance) return info;
  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(get_proc(instance, "vkEnumeratePhysicalDevices"));
  auto properties =
      reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(get_proc(instance, "vkGetPhysicalDeviceProperties"));
  auto memory = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
      get_proc(instance, "vkGetPhysicalDeviceMemoryProperties"));
  uint32_t count = 0;
  if (enumerate && properties && memory && enumerate(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
    std::vector<VkPhysicalDevice> devices(count);
    // Success codes are zero or positive and errors negative, so an incomplete list is accepted
    // too. The call sets count to the number of handles really written.
    if (enumerate(instance, &count, devices.data()) >= VK_SUCCESS) {
      for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties p{};
        properties(devices[i], &p);
        // A software rasteriser is no adapter, but what draws without one.
        if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
          // Only the first software device is remembered, and the loop goes on looking for a real
          // adapter.
          if (info.cpu_device.empty()) info.cpu_device.assign(p.deviceName, strnlen(p.deviceName, 127));
          continue;
        }
        VkPhysicalDeviceMemoryProperties m{};
        memory(devices[i], &m);
        // Sums the heaps local to the device, in bytes; the shift by 20 turns 8589934592 into 8192
        // MB.
        uint64_t local = 0;
        for (uint32_t h = 0; h < m.memoryHeapCount; ++h)
          if (m.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) local += m.memoryHeaps[h].size;
        info.found = true;
        info.integrated = p.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
        info.video_memory_mb = local >> 20;
        info.name.assign(p.deviceName, strnlen(p.deviceName, 127));
        info.driver = driver_text(p.vendorID, p.driverVersion);
        // A software device may have been listed before this adapter, and its name is kept only
        // when no adapter is found.
        info.cpu_device.clear();
        break;
      }
    }
  }
  return info;
}

int MonitorByIndex(int index) {
  if (index < 2) return 0;
  const int count = SDL_GetNumVideoDisplays();
  // With two displays, index 2 gives SDL's display 1 and index 3 falls back to 0. A negative
  // count, SDL's error answer, also gives 0.
  return index <= count ? index - 1 : 0;
}

std::string ModeDescription(int width, int height, int refresh_rate) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // A display that reports no rate (an offscreen or virtual one) gives 0.
  if (refresh_rate <= 0) return size + ", refresh rate unknown";
  return size + " @ " + std::to_string(refresh_rate) + " Hz";
}

std::string MonitorDescription(int index) {
  SDL_DisplayMode mode{};
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(MonitorByIndex(index), &mode) != 0) return "unknown";
  return ModeDescription(mode.w, mode.h, mode.refresh_rate);
}

double RefreshFromFraction(uint64_t numerator, uint64_t denominator) {
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

double MonitorRefreshRate(rex::ui::Window* window) {
  SDL_Window* sdl = window ? window->sdl_window() : nullptr;
  if (!sdl) return 0;
  SDL_SysWMinfo wm;
  // SDL reads the version from the structure, so it must be filled in before the call.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(sdl, &wm) || wm.subsystem != SDL_SYSWM_X11) return 0;
  Library xrandr("libXrandr.so.2");
  auto resources_of = xrandr.get<XRRScreenResources* (*)(Display*, Window)>("XRRGetScreenResourcesCurrent");
  auto free_resources = xrandr.get<void (*)(XRRScreenResources*)>("XRRFreeScreenResources");
  auto crtc_of = xrandr.get<XRRCrtcInfo* (*)(Display*, XRRScreenResources*, RRCrtc)>("XRRGetCrtcInfo");
  auto free_crtc = xrandr.get<void (*)(XRRCrtcInfo*)>("XRRFreeCrtcInfo");
  if (!resources_of || !free_resources || !crtc_of || !free_crtc) return 0;
  // The connection belongs to SDL and is only borrowed here, so it is not closed.
  Display* display = wm.info.x11.display;
  XRRScreenResources* res = resources_of(display, DefaultRootWindow(display));
  if (!res) return 0;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &w, &h);
  // The window's centre decides which monitor counts when it spans two.
  const int cx = x + w / 2, cy = y + h / 2;
  RRMode shown = 0, first = 0;
  for (int i = 0; i < res->ncrtc && shown == 0; ++i) {
    XRRCrtcInfo* c = crtc_of(display, res, res->crtcs[i]);
    if (!c) continue;
    // A controller without a mode is switched off and shows nothing.
    if (c->mode != 0) {
      if (first == 0) first = c->mode;  // the window lies on no monitor: the first one
      // The right and bottom edges are excluded, so a centre on the border of two adjoining
      // monitors belongs to one of them.
      if (cx >= c->x && cx < c->x + static_cast<int>(c->width) && cy >= c->y && cy < c->y + static_cast<int>(c->height))
        shown = c->mode;
    }
    // Only the mode's id is kept beyond this point, never a pointer into the freed data.
    free_crtc(c);
  }
  if (shown == 0) shown = first;
  double rate = 0;
  for (int i = 0; i < res->nmode; ++i) {
    const XRRModeInfo& m = res->modes[i];
    if (m.id != shown) continue;
    // The rate is the pixel clock divided by all pixels of a frame, blanking included: 148500000 /
    // (2200 * 1125) is 60 Hz. Double scan sends each line twice and halves the rate; interlacing
    // sends two fields a frame and doubles it.
    uint64_t lines = m.vTotal;
    if (m.modeFlags & RR_DoubleScan) lines *= 2;
    uint64_t denominator = static_cast<uint64_t>(m.hTotal) * lines;
    uint64_t numerator = m.dotClock;
    if (m.modeFlags & RR_Interlace) numerator *= 2;
    rate = RefreshFromFraction(numerator, denominator);
    break;
  }
  free_resources(res);
  return rate;
}

bool ReadNvmlClocks(uint32_t* memory_clock, uint32_t* graphics_clock, uint32_t* performance_state) {
  auto& n = g_nvml;
  if (!n.looked_up) {
    // Set before the attempt, so a system without the library is not searched again at each call.
    n.looked_up = true;
    ++n.lookups;
    // Kept loaded for the rest of the run.
    void* lib = dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib) {
      auto init = reinterpret_cast<int (*)()>(dlsym(lib, "nvmlInit_v2"));
      auto by_index = reinterpret_cast<int (*)(unsigned, void**)>(dlsym(lib, "nvmlDeviceGetHandleByIndex_v2"));
      n.clock_info = reinterpret_cast<int (*)(void*, int, unsigned*)>(dlsym(lib, "nvmlDeviceGetClockInfo"));
      n.performance_state = reinterpret_cast<int (*)(void*, int*)>(dlsym(lib, "nvmlDeviceGetPerformanceState"));
      void* device = nullptr;
      // The order matters: initialisation must succeed before a handle can be asked for. The
      // device is stored last, once everything else is in place.
      if (init && by_index && n.clock_info && n.performance_state && init() == 0 && by_index(0, &device) == 0)
        n.device = device;
    }
  }
  if (!n.device || !memory_clock || !graphics_clock || !performance_state) return false;
  unsigned mem = 0, gfx = 0;
  int state = 0;
  // Clock type 2 is memory and 0 is graphics. The results go into locals first, so the caller's
  // values stay untouched if one of the three queries fails.
  if (n.clock_info(n.device, 2, &mem) != 0 || n.clock_info(n.device, 0, &gfx) != 0 ||
      n.performance_state(n.device, &state) != 0)
    return false;
  *memory_clock = mem;
  *graphics_clock = gfx;
  *performance_state = static_cast<uint32_t>(state);
  return true;
}

int NvmlLookups() { return g_nvml.lookups; }

}  // namespace tb::menu
