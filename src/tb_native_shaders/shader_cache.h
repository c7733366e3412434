#pragma once
// The on-disk cache of translated shaders: its folder, its file names and
// the one way files are written into it (a temporary file moved over the
// final name, so a reader never sees half a file).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tb::native_shaders {

// "native_shaders/v4" in the saves folder when the program lies in a folder
// named "runtime" (any case), else beside the program; both levels (and the
// saves folder itself, one level) are created, failures ignored.
std::filesystem::path CacheFolderFor(const std::filesystem::path& program_folder);
// The process's cache folder, computed and created on the first call.
const std::filesystem::path& shader_cache_folder();

// "KEY.KIND.EXTENSION": the key as 16 upper-case hexadecimal digits, KIND
// "vs" or "ps".
std::string CacheFileName(uint64_t key, bool vertex, std::string_view extension);

// Writes the content to a temporary file of this call's own (so two jobs
// writing one name never share it) and moves it over `path`. False, with the
// temporary removed, when a write, the close or the move fails.
bool WriteCacheFile(const std::filesystem::path& path, std::string_view content);

}  // namespace tb::native_shaders
