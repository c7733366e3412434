// The neighbours' defaults: the renderer's own (restart, the Vulkan device,
// the shader pool) and safe answers (no window, no presenter, render scale
// 1) where the app and the menus wire theirs at start-up
// (src/tb_hooks/renderer_hookup.cpp).
#include "tb_native_gpu/core/native_host.h"

#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "rex/logging.h"

#include "rex/filesystem.h"
#include "rex/render/vulkan.h"
#include "rex/rex_app.h"
#include "tb_native_gpu/core/native_settings.h"
#include "tb_native_shaders/output_kind.h"
#include "tb_native_shaders/pool.h"
#include "tb_native_shaders/shader_cache.h"

namespace tb::native {
namespace {

// Starts the program again with extra arguments, then ends this process
// without running exit-time destruction (the render thread is mid-call).
void restart_with(std::vector<std::string> arguments) {
  auto program = rex::filesystem::GetExecutablePath();
  std::vector<std::string> owned{program.string()};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) rex::GetLogger("krnl")->error("TBNATIVE restarting {} failed: {}", program.string(), std::strerror(rc));
  rex::FlushLogging();
  std::_Exit(rc == 0 ? 0 : 1);
}

NativeHost make_host() {
  NativeHost h;
  h.restart_self = [](std::vector<std::string> arguments) { restart_with(std::move(arguments)); };
  h.render_scale = [] { return 1.0; };
  h.presenter = []() -> rex::ui::Presenter* { return nullptr; };
  h.create_vulkan = [] {
    rex::render::VulkanOptions options;
    options.validation = cfg::debug_layer;
    return rex::render::CreateVulkanInterface(options);
  };
  return h;
}

ShaderTranslation make_translation() {
  ShaderTranslation t;
  t.pool_submit = [](uint64_t key, std::vector<uint8_t> blob) { native_shaders::pool_submit(key, std::move(blob)); };
  t.pool_wait_for = [](uint64_t key) { return native_shaders::pool_wait_for(key); };
  t.cache_folder = [] { return native_shaders::shader_cache_folder(); };
  t.output_extension = [] {
    auto wide = native_shaders::shader_output_extension();
    return std::string(wide.begin(), wide.end());
  };
  t.set_spirv_output = [](bool on) { native_shaders::set_spirv_output(on); };
  t.compile_compute = [](std::string_view hlsl, std::vector<uint8_t>& code, std::string& message) {
    return native_shaders::dxc_compile(hlsl, L"cs_6_0", code, message);
  };
  return t;
}

}  // namespace

NativeHost& Host() {
  static NativeHost host = make_host();
  return host;
}

ShaderTranslation& Translation() {
  static ShaderTranslation translation = make_translation();
  return translation;
}

}  // namespace tb::native
