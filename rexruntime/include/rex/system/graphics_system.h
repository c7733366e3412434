#pragma once
// What the runtime asks of a graphics system, and the loader of GPU plugins.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "rex/status.h"
#include "rex/ui/presenter.h"

namespace rex::ui {
class WindowedAppContext;
}  // namespace rex::ui

namespace rex::system {

class IGraphicsSystem {
 public:
  virtual ~IGraphicsSystem() = default;
  virtual X_STATUS Setup(ui::WindowedAppContext* app_context) = 0;
  // None when the system shows nothing itself.
  virtual ui::Presenter* presenter() { return nullptr; }
  virtual std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() { return nullptr; }
  virtual void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                                       bool blocking) {}
};

// The GPU plugins the program knows; any other name is refused unloaded.
bool IsKnownGpuPlugin(std::string_view name);
// The plugin's library in the program's folder: "gpu_<name>.so".
std::filesystem::path GpuPluginPath(std::string_view name);
// Loads a known plugin by its full path and asks it for a graphics system on
// the given back end ("vulkan" or "d3d12"); none on any failure (logged).
std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend);

// The entry a plugin library exports: a new graphics system, or null.
using GpuPluginCreateFn = IGraphicsSystem* (*)(const char* backend);
inline constexpr const char* kGpuPluginEntry = "rex_gpu_plugin_create";

}  // namespace rex::system

namespace rex::ui {

// A graphics system that only presents: frames come from the game's own
// renderer through the presenter, and the runtime's overlays are drawn on
// top of them.
class PresenterGraphicsSystem : public system::IGraphicsSystem {
 public:
  enum class Api { kVulkan, kD3D12 };
  explicit PresenterGraphicsSystem(Api api) : api_(api) {}
  // SDL's renderer stands in for Vulkan presentation (with a software
  // fallback); there is no Direct3D 12 here.
  static bool IsAvailable(Api api) { return api == Api::kVulkan; }

  X_STATUS Setup(WindowedAppContext* app_context) override;
  Presenter* presenter() override { return presenter_.get(); }
  std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() override;
  Api api() const { return api_; }

 private:
  Api api_;
  std::unique_ptr<SDLPresenter> presenter_;
};

}  // namespace rex::ui
