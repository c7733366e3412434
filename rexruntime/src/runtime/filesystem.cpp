#include "rex/filesystem.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace rex::filesystem {
namespace {

std::mutex g_override_mutex;
std::filesystem::path g_override;

}  // namespace

std::filesystem::path GetExecutablePath() {
  {
    std::lock_guard lock(g_override_mutex);
    if (!g_override.empty()) return g_override;
  }
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path GetExecutableFolder() {
  auto path = GetExecutablePath();
  if (path.empty()) {
    std::error_code ec;
    return std::filesystem::current_path(ec);
  }
  return path.parent_path();
}

std::filesystem::path GetUserFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share";
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

void SetExecutablePathForTesting(const std::filesystem::path& path) {
  std::lock_guard lock(g_override_mutex);
  g_override = path;
}

}  // namespace rex::filesystem
