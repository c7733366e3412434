#include <dlfcn.h>

#include <array>
#include <string>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/system/graphics_system.h"

namespace rex::system {
namespace {
// The setting that names the plugin comes from files and the command line:
// only these names ever reach the library loader.
constexpr std::array<std::string_view, 1> kKnownPlugins = {"xenos"};
}  // namespace

bool IsKnownGpuPlugin(std::string_view name) {
  for (auto known : kKnownPlugins)
    if (known == name) return true;
  return false;
}

std::filesystem::path GpuPluginPath(std::string_view name) {
  return rex::filesystem::GetExecutableFolder() / ("gpu_" + std::string(name) + ".so");
}

std::unique_ptr<IGraphicsSystem> LoadGpuPlugin(std::string_view name, std::string_view backend) {
  auto log = GetLogger("gpu");
  if (!IsKnownGpuPlugin(name)) {
    log->error("GPU plugin '{}' is not one this program knows; nothing loaded", std::string(name));
    return nullptr;
  }
  auto path = GpuPluginPath(name);
  // A full path: the loader never searches its library path for a plugin.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    log->error("GPU plugin '{}' cannot be loaded from {}: {}", std::string(name), path.string(),
               why ? why : "unknown error");
    return nullptr;
  }
  auto create = reinterpret_cast<GpuPluginCreateFn>(dlsym(library, kGpuPluginEntry));
  if (!create) {
    log->error("GPU plugin {} has no entry {}", path.string(), kGpuPluginEntry);
    dlclose(library);
    return nullptr;
  }
  std::unique_ptr<IGraphicsSystem> system(create(std::string(backend).c_str()));
  if (!system) {
    log->error("GPU plugin '{}' made no graphics system for the back end {}", std::string(name),
               std::string(backend));
    dlclose(library);
    return nullptr;
  }
  // The library stays loaded for the life of the process: the system's code lives in it.
  log->info("GPU plugin '{}' loaded from {} ({})", std::string(name), path.string(), std::string(backend));
  return system;
}

}  // namespace rex::system
