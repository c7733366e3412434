// Unpacking the release archive with libzip (stored and deflate entries,
// CRC-32 checked, no encryption) within the launcher's own limits, and the
// whole-file helpers it uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tb::launcher {

inline constexpr uint64_t kZipEntryLimit = 536870912;        // 512 MiB per file
inline constexpr uint64_t kZipTotalLimit = 2147483648ull;    // 2 GiB for the whole archive

// Reads a file of less than 2 GiB whole.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);
// Creates the parent folders, then writes the file anew; false with errno
// the cause.
bool WriteWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// CRC-32 as ZIP defines it; 0 for no bytes.
uint32_t ZipCrc32(std::span<const uint8_t> bytes);

struct ZipEntryInfo {
  std::string name;         // "/" as the separator; a folder's ends with "/"
  bool folder = false;
  bool executable = false;  // made on Unix with an execute bit (the programs)
};

// Receives each checked entry in directory order and, for a file, its
// unpacked bytes. Returning false stops the walk with "could not unpack "
// and the entry's last component.
using ZipEntrySink = std::function<bool(const ZipEntryInfo& entry, std::vector<uint8_t>& data)>;

// Checks and unpacks every entry of an archive held in memory, stopping at
// the first fault with a lower-case error phrase.
bool WalkZip(std::span<const uint8_t> archive, const ZipEntrySink& sink, std::string& error);

// Unpacks an archive in memory below destination. Files written before a
// failure stay; the caller unpacks into a folder of its own. A file that
// could not be written is named with the reason ("could not unpack a.bin
// (the disk has no room for more files)").
bool UnpackZip(std::span<const uint8_t> archive, const std::filesystem::path& destination, std::string& error);

// Reads the archive file whole and unpacks it below destination.
bool ZipReader(const std::filesystem::path& archive, const std::filesystem::path& destination, std::string& error);

// The name rules (after "\" became "/"): nothing that could leave the
// destination folder or that the file system could read otherwise.
bool IsSafeZipName(const std::string& name);

}  // namespace tb::launcher
