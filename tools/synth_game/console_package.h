#pragma once
// Console content packages, the kind the launcher's import takes: the header
// words the import checks (magic, title id, content type), one file table,
// and hash tables whose chain words link the table's blocks and the blocks
// of chained files and end every other chain. Block hashes and signatures
// are left zero: nothing reads them.
//
// Two levels: LayOutPackage writes entries as given, in either hash-table
// layout (the launcher's tests build odd and broken packages on it), and
// BuildConsolePackage packs a tree of files after checking that every name
// and size fits (the synthetic game's package).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tb::synth {

inline constexpr uint32_t kArcadeContentType = 0x000D0000;
// Longest entry name the file table holds.
inline constexpr size_t kPackageNameLimit = 40;

inline constexpr uint32_t kPackageRootParent = 0xFFFF;

// The header words and where the hash tables sit among the blocks.
struct PackageLayout {
  const char* magic = "CON ";
  uint32_t header_size = 0x971A;  // block space starts at the next 4 KiB
  uint32_t shift = 0;             // 1: each hash table is kept twice, in two blocks
  uint32_t title_id = 0;
  uint32_t content_type = kArcadeContentType;
};

// Byte offsets of a block, of its hash entry, and of the file table's entry
// at a position (the table takes blocks 0, 1, ...).
uint64_t PackageDataStart(const PackageLayout& layout);
uint64_t PackageBlockOffset(const PackageLayout& layout, uint64_t block);
uint64_t PackageHashEntryOffset(const PackageLayout& layout, uint64_t block);
uint64_t PackageEntryOffset(const PackageLayout& layout, uint64_t position);

// One file-table entry, at its position in the table.
struct PackageEntry {
  std::string name;
  uint32_t parent = kPackageRootParent;  // a folder's position, or the root
  bool folder = false;
  // Blocks in reverse order, linked through their hash entries: only a
  // reader that follows the chain gets the bytes.
  bool chained = false;
  std::string_view data;  // the caller keeps the bytes
  // Set by LayOutPackage: files take blocks after the table, in entry order.
  uint32_t first_block = 0, block_count = 0;
};

// The package of `entries`, nothing checked: a name past 40 bytes runs into
// its entry's fields, and its length keeps the low 6 bits.
std::string LayOutPackage(std::vector<PackageEntry>& entries, const PackageLayout& layout);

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
