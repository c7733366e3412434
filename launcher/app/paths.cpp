#include "app/paths.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr size_t kLocationReadLimit = 4095;

fs::path own_program() {
  std::vector<char> buffer(32768);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<size_t>(n)));
}

}  // namespace

Paths BuildPaths() { return BuildPathsFor(own_program()); }

Paths BuildPathsFor(const fs::path& launcher_exe) {
  Paths p;
  p.launcherExe = launcher_exe;
  p.root = launcher_exe.parent_path();
  if (p.root.empty()) p.root = launcher_exe.root_path();
  p.resources = p.root / "resources";
  p.runtime = p.resources / "runtime";
  p.gameExe = p.runtime / kGameFileName;
  p.assets = p.resources / "assets";
  p.saves = ResolveSavesFolder(p.resources);
  p.settingsFile = p.saves / "tb.toml";
  p.locationFile = p.resources / "userdata-location.txt";
  p.customSaves = !ReadSavesLocation(p.resources).empty();
  p.logs = p.runtime / "logs";
  p.importStaging = p.resources / ".import";
  p.assetsPrevious = p.resources / ".assets-previous";
  return p;
}

fs::path ReadSavesLocation(const fs::path& resources) {
  platform::InFile file;
  if (!file.Open(resources / "userdata-location.txt", false)) return {};
  std::string text(kLocationReadLimit, '\0');
  int64_t n = file.Read(text.data(), text.size());
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return {};
  return fs::path(text);
}

fs::path ResolveSavesFolder(const fs::path& resources) {
  fs::path recorded = ReadSavesLocation(resources);
  return recorded.empty() ? resources / "userdata" : recorded;
}

}  // namespace tb::launcher
