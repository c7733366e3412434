/*
 * Places translated shaders on disk: it creates the versioned folder, builds file names from key
 * and shader kind, and writes each file under a temporary name before renaming it. Folder errors
 * are ignored here and show up later as failed writes.
 */
#include "tb_native_shaders/shader_cache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "rex/filesystem.h"
#include "tb_app/saves_location.h"

namespace tb::native_shaders {
namespace fs = std::filesystem;

fs::path CacheFolderFor(const fs::path& program_folder) {
  std::error_code error;
  fs::path base = program_folder.empty() ? fs::path(".") : program_folder;
  if (InRuntimeFolder(base)) {
    // create_directory makes a single level, so each parent has to be created before its child.
    base = SavesFolder(base);
    fs::create_directory(base, error);
  }
  fs::path folder = base / "native_shaders";
  fs::create_directory(folder, error);
  folder /= "v4";
  fs::create_directory(folder, error);
  return folder;
}

const fs::path& shader_cache_folder() {
  static const fs::path folder = CacheFolderFor(rex::filesystem::GetExecutableFolder());
  return folder;
}

std::string CacheFileName(uint64_t key, bool vertex, std::string_view extension) {
  return fmt::format("{:016X}.{}.{}", key, vertex ? "vs" : "ps", extension);
}

bool WriteCacheFile(const fs::path& path, std::string_view content) {
  static std::atomic<uint64_t> serial{0};
  // The process id separates programs and the serial separates threads, as in "name.4711-0.tmp".
  // Staying in the target's folder keeps the rename within one file system, where it replaces the
  // old file in one step.
  const fs::path temporary = fs::path(path).concat(fmt::format(".{}-{}.tmp", ::getpid(), serial++));
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const size_t written = content.empty() ? 0 : std::fwrite(content.data(), 1, content.size(), file);
  // A failed close can lose buffered bytes: it counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (written == content.size() && closed) {
    fs::rename(temporary, path, error);
    if (!error) return true;
  }
  fs::remove(temporary, error);
  return false;
}

}  // namespace tb::native_shaders
