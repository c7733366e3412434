// File helpers shared by the launcher: whole-file reading, writing through a
// temporary file, chunked copying with progress and cancel, path tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tb::launcher {

namespace fs = std::filesystem;

// Text conversions; invalid sequences become U+FFFD, never a failure.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// Same file-system object, or the same absolute path after lexical
// normalisation (ASCII letter case ignored, as players type folder names).
bool SamePath(const fs::path& a, const fs::path& b);
// Lexical path of p below base ("." for base itself), empty when p cannot be
// reached from base.
fs::path RelativePath(const fs::path& p, const fs::path& base);

bool ReadFileToString(const fs::path& path, std::string& out);
// Writes path.tmp, flushes it, renames it over path and flushes the folder:
// path holds the old bytes or the new ones, never a mixture.
bool WriteFileAtomic(const fs::path& path, const std::string& bytes);

// Copies in 1 MiB chunks; progress gets each chunk's size. The bytes go to
// CopyTemporary(destination), are flushed and checked against the source's
// length, and only then take the destination's name (replacing a file there):
// a failed, cancelled or killed copy leaves the destination as it was. On
// failure errno holds the cause.
inline constexpr const char* kCopySuffix = ".copying";
fs::path CopyTemporary(const fs::path& destination);
using ChunkProgress = std::function<void(uint64_t bytes)>;
bool CopyFileChunked(const fs::path& source, const fs::path& destination,
                     const std::atomic<bool>* cancel = nullptr, const ChunkProgress& progress = {});

// Removes folder with everything in it unless keep is set; errors ignored.
void RemoveTreeUnlessKept(const fs::path& folder, bool keep);

// ASCII-only case folding, the rule of every name comparison here.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace tb::launcher
