#pragma once
// Start-up steps that turn the PC settings into the renderer's and the
// runtime's own (render scale, upscaling, timing log), keep the log folder
// small, and write a header of the PC and the chosen settings into the log.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tb_native_menu/hardware_info.h"
#include "tb_native_menu/pc_texts.h"

namespace tb::menu {

// tb_render_scale: "1.5", "2" and "3" as such; anything else ("auto" too) is 1.
float RequestedRenderScale();
// Probes the GPU once and fixes this run's scale (a change needs a restart).
void ApplyRenderScale();
// The scale fixed for this run; 2 before ApplyRenderScale has run.
float RenderScaleValue();
// The scale put in force at start, 0 before.
float AppliedRenderScale();
// The timing log when performance_diagnostics is on; always the log clean-up.
void ApplyPerformanceDiagnostics();

// Keeps the `keep` highest-numbered logs of the folder. Only regular files
// named "tb_<number>.log" with a number above 0 count; links, folders and
// any other name are never touched.
void CleanLogFolder(const std::filesystem::path& folder, size_t keep = 20);

// resources/version.txt, else version.txt, beside the program.
std::string ReadVersionFile();
// The same from an installation folder (none: empty).
std::string ReadVersionFileIn(const std::filesystem::path& folder);

struct HeaderFacts {
  std::string version;  // ReadVersionFile's text
  std::string system;   // "Linux 6.1.0-18-amd64"
  std::string cpu;
  unsigned threads = 0;
  uint64_t memory_bytes = 0;
  GpuInfo gpu;
  std::string display;  // MonitorDescription of the setting `monitor`
};
HeaderFacts GatherHeaderFacts();
// The header's six lines from the facts and the current settings.
std::vector<std::string> SessionHeaderLines(const HeaderFacts& facts);
// The six lines at info on "core".
void LogSessionHeader();

// The GPU record ApplyRenderScale filled.
const GpuInfo& AppliedGpuInfo();
void ResetRenderScaleForTesting();

}  // namespace tb::menu
