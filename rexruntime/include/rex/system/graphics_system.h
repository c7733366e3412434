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
