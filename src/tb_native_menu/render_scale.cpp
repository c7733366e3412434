/*
 * Fixes the render scale and GPU record for the run, prunes numbered log files and composes the
 * session header. ApplyRenderScale fills two file-level variables that the header code reads
 * later, so it has to run before LogSessionHeader; otherwise the header shows scale 0 and an empty
 * GPU record. The other settings are read by name at each call. Header facts are gathered first
 * and formatted in a separate step, which lets the lines be built from any HeaderFacts.
 */
#include "tb_native_menu/render_scale.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/rex_app.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/pc_texts.h"

namespace tb::menu {
namespace {

float g_applied_scale = 0.0f;  // 0 until ApplyRenderScale
GpuInfo g_gpu_info;

std::string setting(const char* name) { return rex::SettingText(name); }

// "tb_<digits>.log" gives the number; anything else 0 (not a log of ours).
uint64_t log_number(const std::string& name) {
  constexpr std::string_view prefix = "tb_", suffix = ".log";
  // The name must be longer than the 3 + 4 characters of prefix and suffix, so "tb_.log" gives 0
  // and at least one character is left for the number.
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. Leading zeros
  // are accepted: "tb_0012.log" gives 12.
  if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtoull(digits.c_str(), nullptr, 10);
}

// The adapter as the log names it; the adapters are looked for through Vulkan.
std::string gpu_text(const GpuInfo& gpu) {
  if (!gpu.found && !gpu.cpu_device.empty())
    return "no graphics card found through Vulkan; " + gpu.cpu_device + " draws on the processor";
  if (!gpu.found) return "no graphics adapter found through Vulkan";
  return fmt::format("{} ({}, {} MB video memory)", gpu.name.empty() ? "unnamed" : gpu.name,
                     gpu.integrated ? "integrated" : "dedicated", gpu.video_memory_mb);
}

}  // namespace

// The text is matched exactly, not parsed as a number: "2.0" gives 1, as an empty setting does.
float RequestedRenderScale() {
  const std::string text = setting("tb_render_scale");
  if (text == "2") return 2.0f;
  if (text == "3") return 3.0f;
  if (text == "1.5") return 1.5f;
  return 1.0f;
}

void ApplyRenderScale() {
  g_gpu_info = GpuAdapterInfo();
  g_applied_scale = RequestedRenderScale();
  // The adapter is named once, by the session header.
  rex::GetLogger("core")->info("Render scale {}x (setting {})", g_applied_scale, setting("tb_render_scale"));
}

float AppliedRenderScale() { return g_applied_scale; }

float RenderScaleValue() { return g_applied_scale > 0.0f ? g_applied_scale : 2.0f; }

const GpuInfo& AppliedGpuInfo() { return g_gpu_info; }

void ApplyPerformanceDiagnostics() {
  // The logging registry already flushes every second; the timing log is
  // what this switch adds.
  if (setting("performance_diagnostics") == "true") rex::cvar::SetFlagByName("vblank_timing_log", "true");
  const auto folder = rex::filesystem::GetExecutableFolder();
  // With an empty folder the path would be a plain "logs" in the working directory, and files
  // there could be deleted.
  if (!folder.empty()) CleanLogFolder(folder / "logs");
}

void CleanLogFolder(const std::filesystem::path& folder, size_t keep) {
  std::vector<std::pair<uint64_t, std::filesystem::path>> logs;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop then ends,
  // and what was gathered so far is still pruned below.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status: a link is never followed, whatever it names.
    std::error_code type_error;
    if (!std::filesystem::is_regular_file(it->symlink_status(type_error)) || type_error) continue;
    const uint64_t number = log_number(it->path().filename().string());
    if (number > 0) logs.emplace_back(number, it->path());
  }
  if (logs.size() <= keep) return;
  // Pairs sort by number first, so tb_9.log comes before tb_10.log, which sorting by name would
  // reverse.
  std::sort(logs.begin(), logs.end());
  // Deletes from the lowest number up: with 23 logs and keep 20, i runs over 0, 1 and 2. Adding
  // keep to i avoids an unsigned subtraction.
  for (size_t i = 0; i + keep < logs.size(); ++i) {
    std::error_code remove_error;
    std::filesystem::remove(logs[i].second, remove_error);  // one that stays is no failure
  }
}

std::string ReadVersionFile() { return ReadVersionFileIn(rex::filesystem::GetExecutableFolder()); }

std::string ReadVersionFileIn(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  // The order is the preference. A file that can't be opened, or holds nothing but spaces and line
  // ends, falls through to the next.
  for (const auto& relative : {std::filesystem::path("resources") / "version.txt", std::filesystem::path("version.txt")}) {
    std::ifstream file(folder / relative, std::ios::binary);
    if (!file) continue;
    char bytes[31];
    file.read(bytes, sizeof bytes);
    // A file shorter than the buffer puts the stream in a failed state, yet gcount still tells how
    // many bytes arrived. The buffer has no terminating zero, so that length is needed.
    std::string version = VersionFromFileBytes(std::string_view(bytes, static_cast<size_t>(file.gcount())));
    if (!version.empty()) return version;
  }
  return {};
}

HeaderFacts GatherHeaderFacts() {
  HeaderFacts facts;
  facts.version = ReadVersionFile();
  struct utsname name {};
  facts.system = uname(&name) == 0 ? std::string(name.sysname) + " " + name.release : "unknown";
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string text((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
  facts.cpu = CpuNameFromCpuinfo(text);
  // The standard library may answer 0 here when the count is not known.
  facts.threads = std::thread::hardware_concurrency();
  struct sysinfo info {};
  // totalram counts units of mem_unit bytes, so it is widened to 64 bits before the
  // multiplication. If the call fails the size stays 0.
  if (sysinfo(&info) == 0) facts.memory_bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  facts.gpu = g_gpu_info;
  facts.display = MonitorDescription(std::atoi(setting("monitor").c_str()));
  return facts;
}

// Memory is rounded to the nearest whole GB by adding 512 MB before the shift: 15.6 GB prints as
// 16, 15.4 as 15. The settings line prints the current tb_render_scale beside the scale fixed at
// start, so the two differ after a change that awaits a restart.
std::vector<std::string> SessionHeaderLines(const HeaderFacts& f) {
  const std::string api = NativeRendererActive() ? "native (graphics API " + setting("gpu_native_api") + ")"
                                                 : "none (no picture)";
  return {
      fmt::format("==== Tamberlyn Q88 VADE PC Vuzizu {} ====", f.version.empty() ? "dev build" : f.version),
      fmt::format("PC: {}; {} ({} threads); {} GB RAM", f.system.empty() ? "unknown" : f.system, f.cpu, f.threads,
                  (f.memory_bytes + (uint64_t{512} << 20)) >> 30),
      f.gpu.found ? fmt::format("GPU: {}, driver {}", gpu_text(f.gpu), f.gpu.driver.empty() ? "unknown" : f.gpu.driver)
                  : "GPU: " + gpu_text(f.gpu),
      fmt::format("Display: {}; {} {}x{}", f.display, setting("fullscreen") == "true" ? "fullscreen, window" : "windowed",
                  setting("tb_window_width"), setting("tb_window_height")),
      fmt::format("Settings: renderer {}, render scale {} ({}x), V-Sync {}, mouse look {}", api,
                  setting("tb_render_scale"), g_applied_scale, setting("vsync"), setting("tb_mouselook_enable")),
      fmt::format("Performance diagnostics: {}", setting("performance_diagnostics") == "true"
                                                     ? "on"
                                                     : "off (set performance_diagnostics = true in tb.toml for a "
                                                       "detailed log)"),
  };
}

void LogSessionHeader() {
  auto log = rex::GetLogger("core");
  // Leaves before the facts are gathered, which opens files and asks the system, when the lines
  // would not be logged.
  if (!log->should_log(spdlog::level::info)) return;
  for (const std::string& line : SessionHeaderLines(GatherHeaderFacts())) log->info("{}", line);
}

void ResetRenderScaleForTesting() {
  g_applied_scale = 0.0f;
  g_gpu_info = GpuInfo{};
}

}  // namespace tb::menu
