#pragma once
// Packs a game data folder into the console content package the launcher's
// import takes: the header words the import checks (magic, title id, content
// type), one file table, files laid out in consecutive blocks and hash
// tables whose chain words link the table's blocks and end every other
// chain. Block hashes and signatures are left zero: nothing reads them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tb::synth {

inline constexpr uint32_t kArcadeContentType = 0x000D0000;
// Longest entry name the file table holds.
inline constexpr size_t kPackageNameLimit = 40;

struct PackageItem {
  std::string path;  // folders separated by "/", no leading separator
  std::vector<uint8_t> data;
};

struct PackageHeader {
  uint32_t title_id = 0;
  uint32_t content_type = kArcadeContentType;
};

// The package of the files (their folders are added before them); empty,
// with the reason in `error`, when a name or size does not fit the format.
std::vector<uint8_t> BuildConsolePackage(const std::vector<PackageItem>& files, const PackageHeader& header,
                                         std::string& error);

// Every regular file below `folder`, in path order, as package items.
bool ReadPackageItems(const std::filesystem::path& folder, std::vector<PackageItem>& files, std::string& error);

// ReadPackageItems, BuildConsolePackage and the file written at `out`.
bool WriteConsolePackage(const std::filesystem::path& folder, const std::filesystem::path& out,
                         const PackageHeader& header, std::string& error);

}  // namespace tb::synth
