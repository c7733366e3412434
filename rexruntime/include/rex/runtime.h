#pragma once
// The runtime: guest memory, the function table, the kernel state and the
// systems of the runtime configuration, and the loaded console module.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "rex/function_table.h"
#include "rex/memory.h"
#include "rex/status.h"
#include "rex/xex.h"

namespace rex::ui {
class WindowedAppContext;
class Window;
class ImGuiDrawer;
}  // namespace rex::ui

namespace rex::system {
class IGraphicsSystem;
class IAudioSystem;
class IInputSystem;
class KernelState;
class XThread;
}  // namespace rex::system

namespace rex::runtime {
// Runs guest callbacks for host systems (audio): the guest memory they use.
class FunctionDispatcher {
 public:
  explicit FunctionDispatcher(uint8_t* base) : base_(base) {}
  uint8_t* base() const { return base_; }

 private:
  uint8_t* base_;
};
}  // namespace rex::runtime

namespace rex {

class Runtime;

struct RuntimeConfig {
  std::unique_ptr<system::IGraphicsSystem> graphics;
  // A GPU plugin to load when `graphics` is left empty (none: no picture),
  // and the back end it is asked for (empty: chosen by the first graphics
  // card's maker).
  std::string gpu_plugin;
  std::string gpu_backend;
  // The window's client size at start-up.
  uint32_t window_width = 1280;
  uint32_t window_height = 720;
  // Set by the app's pre-setup to end the start-up: logged as an error and
  // shown in a box.
  std::string stop_reason;
  std::function<std::unique_ptr<system::IAudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  std::function<std::unique_ptr<system::IInputSystem>(bool)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_init;
  uint64_t reserved = 0;

  RuntimeConfig();
  ~RuntimeConfig();
  RuntimeConfig(RuntimeConfig&&) noexcept;
  RuntimeConfig& operator=(RuntimeConfig&&) noexcept;
};

namespace kernel {
// The default kernel initialiser: makes the runtime's kernel state the one
// the console-library functions reach.
void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state);
}  // namespace kernel

struct LoadedModule {
  std::string path;  // the guest path, "game:\default.xex"
  XexInfo info;
};

class Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  void set_display_window(ui::Window* window) { display_window_ = window; }
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* display_window() const { return display_window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }

  // Guest memory, the function and indirect-call tables, the kernel and the
  // configuration's systems.
  X_STATUS Setup(const PPCImageInfo& image_info, RuntimeConfig config);
  // Loads a console executable given by its guest path ("game:\..."): the
  // header is checked and a plainly stored image is copied to the image
  // base. Nothing is placed unless the whole image can be.
  X_STATUS LoadXexImage(std::string_view module_path);
  // The guest main thread at the module's entry point, suspended, with one
  // reference for the caller; null without a module.
  system::XThread* PrepareModuleLaunch();

  // "game:\a\b" (or "d:\a\b") to the file below the game data root; empty
  // when it names no file there.
  std::filesystem::path ResolveGamePath(std::string_view guest_path) const;

  uint8_t* memory_base() const { return memory_->base(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  system::IGraphicsSystem* graphics_system() const { return graphics_.get(); }
  system::IAudioSystem* audio_system() const { return audio_.get(); }
  system::IInputSystem* input_system() const { return input_.get(); }
  const LoadedModule* module() const { return module_ ? module_.get() : nullptr; }
  const PPCImageInfo& image_info() const { return image_info_; }

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

 private:
  std::filesystem::path game_data_root_, user_data_root_, update_data_root_, cache_root_,
      metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* display_window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  PPCImageInfo image_info_{};
  std::unique_ptr<GuestMemory> memory_ = std::make_unique<GuestMemory>();
  std::vector<GuestFunctionPair> built_table_;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher_;
  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<system::IGraphicsSystem> graphics_;
  std::unique_ptr<system::IAudioSystem> audio_;
  std::unique_ptr<system::IInputSystem> input_;
  std::unique_ptr<LoadedModule> module_;
  bool set_up_ = false;
};

}  // namespace rex
