#include "app/paths.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "app/file_helpers.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

fs::path LinkTarget(const fs::path& link) {
  std::vector<char> buffer(32768);
  ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buffer.data(), static_cast<size_t>(n)));
}

Paths BuildPaths() { return BuildPathsFor(LinkTarget("/proc/self/exe")); }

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

fs::path SavesLocationFromText(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.size() > kLongestSavesPath) return {};
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.find('\0') != std::string_view::npos) return {};
  const std::string line(text);
  // Bytes that are not UTF-8 do not come back whole from a round trip.
  if (WideToUtf8(Utf8ToWide(line)) != line) return {};
  return fs::path(line);
}

fs::path ReadSavesLocation(const fs::path& resources) {
  platform::InFile file;
  if (!file.Open(resources / "userdata-location.txt", false)) return {};
  // Enough for a mark, the longest path and the byte that ends its line.
  std::string text(kByteOrderMark.size() + kLongestSavesPath + 1, '\0');
  int64_t n = file.Read(text.data(), text.size());
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  return SavesLocationFromText(text);
}

fs::path ResolveSavesFolder(const fs::path& resources) {
  fs::path recorded = ReadSavesLocation(resources);
  if (recorded.empty()) return resources / "userdata";
  // As the game program takes it: against the resources folder, never the
  // current folder of whichever program reads it.
  return recorded.is_relative() ? resources / recorded : recorded;
}

}  // namespace tb::launcher
