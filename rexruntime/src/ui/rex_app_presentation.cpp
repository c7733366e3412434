// The app base's presentation step: runtime configuration, graphics system,
// window, ImGui layer and the developer overlays.
#include <dlfcn.h>
#include <vulkan/vulkan.h>

#include <fmt/format.h>
#include <imgui.h>

#include <array>

#include "rex/cvar.h"
#include "rex/log_capture_sink.h"
#include "rex/logging.h"
#include "rex/message_box.h"
#include "rex/rex_app.h"
#include "rex/system/audio_system.h"
#include "rex/system/graphics_system.h"
#include "rex/system/input_system.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/keybinds.h"

namespace rex {
namespace {

bool g_developer_hotkeys = false;

// SetupOverlays reads this setting once, so a later change neither adds nor removes the hotkeys.
cvar::FlagRegistrar g_flag_developer_hotkeys(cvar::BoolFlag(
    "developer_hotkeys", "UI",
    "Enable the runtime developer hotkeys: F3 debug overlay, backtick console, F4 settings overlay, F7 "
    "achievements overlay (off by default)",
    g_developer_hotkeys));

// The runtime's window setting.
bool g_fullscreen = false;

// Read when the window is created; later changes reach the window through the change callback
// registered in SetupPresentation.
cvar::FlagRegistrar g_flag_fullscreen(cvar::BoolFlag("fullscreen", "Display", "Start in full screen", g_fullscreen));

// System copies of the Vulkan loader; never a name searched on the library path.
constexpr std::array<const char*, 3> kVulkanLoaderPaths = {
    "/usr/lib/x86_64-linux-gnu/libvulkan.so.1", "/usr/lib64/libvulkan.so.1", "/usr/lib/libvulkan.so.1"};

std::shared_ptr<spdlog::logger> core() { return GetLogger("core"); }

}  // namespace

// 0x10DE selects "d3d12"; any other id selects "vulkan", including the 0 that the probe returns
// when it finds no card.
std::string BackendForVendor(uint32_t vendor_id) { return vendor_id == 0x10DE ? "d3d12" : "vulkan"; }

// Loads Vulkan just long enough to read the vendor id of the first device that is not a CPU
// implementation. Returns 0 when there is no loader, no instance or no such device, so a machine
// without Vulkan is not an error here.
uint32_t ProbeFirstHardwareGpuVendor() {
  void* loader = nullptr;
  // The first path that opens wins. RTLD_LOCAL keeps the loader's symbols from resolving
  // references in libraries loaded later.
  for (const char* path : kVulkanLoaderPaths)
    if ((loader = dlopen(path, RTLD_NOW | RTLD_LOCAL))) break;
  if (!loader) return 0;
  uint32_t vendor = 0;
  auto get_proc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  // vkCreateInstance is one of the few commands that may be looked up with a null instance; those
  // below need the created one.
  auto create = get_proc ? reinterpret_cast<PFN_vkCreateInstance>(get_proc(nullptr, "vkCreateInstance")) : nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  if (create && create(&info, nullptr, &instance) == VK_SUCCESS) {
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(get_proc(instance, "vkEnumeratePhysicalDevices"));
    auto properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(get_proc(instance, "vkGetPhysicalDeviceProperties"));
    auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(get_proc(instance, "vkDestroyInstance"));
    uint32_t count = 0;
    // The first call asks for the number of devices, the second fills the array. A count of 0
    // stops here.
    if (enumerate && properties && enumerate(instance, &count, nullptr) == VK_SUCCESS && count) {
      std::vector<VkPhysicalDevice> devices(count);
      // VK_INCOMPLETE is positive and passes this test; count then holds the number of entries
      // really written, so the loop stays within them.
      if (enumerate(instance, &count, devices.data()) >= VK_SUCCESS) {
        for (uint32_t i = 0; i < count; ++i) {
          VkPhysicalDeviceProperties p{};
          properties(devices[i], &p);
          if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) continue;  // software rasterisers
          vendor = p.vendorID;
          break;
        }
      }
    }
    // The instance must go before dlclose, because the function pointers lead into the loaded
    // library.
    if (destroy) destroy(instance, nullptr);
  }
  dlclose(loader);
  return vendor;
}

// Runs from configuration to an open window and stops with false at the first step that fails.
// Failures from the app hook or the plugin load also show a message box; the graphics setup and
// window failures are just logged.
bool ReXApp::SetupPresentation() {
  auto log = core();
  runtime_config_.audio_factory = audio::sdl::SDLAudioSystem::Create;
  runtime_config_.input_factory = input::CreateDefaultInputSystem;
  runtime_config_.kernel_init = kernel::InitializeKernel;

  // Called after the default factories are set, so the app can replace them, and before a graphics
  // system is chosen, so it can supply its own or name a plugin.
  OnPreSetup(runtime_config_);
  if (!runtime_config_.stop_reason.empty()) {
    log->error("{}", runtime_config_.stop_reason);
    ShowSimpleMessageBox(SimpleMessageBoxType::kError, runtime_config_.stop_reason);
    return false;
  }

  // A graphics system supplied by the app takes precedence over the plugin. With neither, setup
  // goes on without graphics.
  if (!runtime_config_.graphics && !runtime_config_.gpu_plugin.empty()) {
    std::string backend = runtime_config_.gpu_backend;
    // An explicit "vulkan" or "d3d12" is kept and no probe is made; any other text is replaced by
    // the choice based on the vendor.
    if (backend != "vulkan" && backend != "d3d12") {
      uint32_t vendor = ProbeFirstHardwareGpuVendor();
      backend = BackendForVendor(vendor);
      log->info("GPU plugin back end by the graphics card's maker: vendor {:04X} -> {}", vendor, backend);
    }
    runtime_config_.graphics = system::LoadGpuPlugin(runtime_config_.gpu_plugin, backend);
    if (!runtime_config_.graphics) {
      std::string text = fmt::format("Failed to load GPU plugin '{}'. See log for details.", runtime_config_.gpu_plugin);
      log->error("{}", text);
      ShowSimpleMessageBox(SimpleMessageBoxType::kError, text);
      return false;
    }
  }
  if (runtime_config_.graphics) {
    X_STATUS status = runtime_config_.graphics->Setup(&app_context());
    if (XFailed(status)) {
      log->error("Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }

  // Each side falls back by itself: a configured 1920 by 0 opens as 1920 by 720.
  const uint32_t width = runtime_config_.window_width > 0 ? runtime_config_.window_width : 1280;
  const uint32_t height = runtime_config_.window_height > 0 ? runtime_config_.window_height : 720;
  window_ = ui::Window::Create(app_context(), name(), width, height);
  if (!window_) {
    log->error("Failed to create window");
    return false;
  }
  window_->SetTitle(WindowTitle());
  // The listeners go in before Open, which sends OnOpened before it returns; added later, the app
  // would miss it and window_open_ would stay false.
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  // Applied while the window is still hidden, so it does not first appear at its windowed size.
  if (ParseBoolSettingText(SettingText("fullscreen"))) window_->SetFullscreen(true);
  fullscreen_callback_id_ = cvar::RegisterChangeCallback("fullscreen", [this](std::string_view text) {
    // The text is a view, so it is parsed here and just the resulting bool goes into the deferred
    // call.
    bool on = ParseBoolSettingText(text);
    app_context().CallInUIThreadDeferred([this, on] {
      // By the time the deferred call runs, OnDestroy may have reset the window.
      if (window_) window_->SetFullscreen(on);
    });
  });
  window_->Open();

  system::IGraphicsSystem* graphics = runtime_config_.graphics.get();
  // Without a graphics system the app's own drawer serves the overlays and there is no presenter.
  // A graphics system that has no presenter gets neither drawer nor overlays, yet setup still
  // succeeds.
  if (!graphics) {
    immediate_drawer_ = CreateImmediateDrawer();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  } else if (ui::Presenter* presenter = graphics->presenter()) {
    immediate_drawer_ = graphics->CreateImmediateDrawer();
    if (immediate_drawer_) {
      immediate_drawer_->SetPresenter(presenter);
      SetupOverlays(presenter, immediate_drawer_.get());
    }
    // The presenter is tied to the window last, once the drawer and overlays are connected to it.
    // This happens even if no immediate drawer could be made.
    window_->SetPresenter(presenter);
  }
  return true;
}

// The slot owns the dialog, so a filled slot means the overlay is showing. If make returns null
// the slot stays empty and the next key press tries again.
void ReXApp::ToggleOverlay(std::unique_ptr<ui::ImGuiDialog>& slot,
                           const std::function<std::unique_ptr<ui::ImGuiDialog>()>& make) {
  if (slot) {
    slot.reset();
  } else {
    slot = make();
  }
}

// Needs window_ to exist, and an immediate drawer that outlives imgui_drawer_, which gets just a
// raw pointer; OnDestroy releases the two in that order.
void ReXApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate) {
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), 64, [this](ImFontAtlas& atlas) { OnLoadFonts(atlas); },
      [this](ImGuiStyle& style, ui::UIStyle& ui_style) { OnApplyStyle(style, ui_style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(immediate);

  if (ParseBoolSettingText(SettingText("developer_hotkeys"))) {
    // OnDestroy unregisters these binds by name, so a bind added here needs its name in that list
    // too. The handlers capture this and read the members when the key is pressed, not now.
    ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [this] {
      ToggleOverlay(debug_overlay_, [this] {
        return std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_statistics_);
      });
    });
    ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay", [this] {
      ToggleOverlay(console_overlay_, [this] {
        return std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), log_capture_sink_);
      });
    });
    ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] {
      ToggleOverlay(settings_overlay_, [this] {
        return std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), config_path_);
      });
    });
    ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay", [this] {
      ToggleOverlay(achievements_overlay_, [this] { return CreateAchievementsOverlay(); });
    });
  }
  // Comes last, so the app's own dialogs get a drawer that already has its presenter and immediate
  // drawer.
  OnCreateDialogs(imgui_drawer_.get());
}

std::unique_ptr<ui::ImGuiDialog> ReXApp::CreateAchievementsOverlay() {
  // The key can be pressed before the runtime has a kernel state; returning null leaves the
  // overlay closed.
  if (!runtime_ || !runtime_->kernel_state() || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(),
                                                         &runtime_->kernel_state()->achievement_manager());
}

}  // namespace rex
