// Builds console content packages in memory for the launcher's tests: both
// hash-table layouts, files laid out consecutively or through block chains,
// nested folders, and raw access to break what a test needs broken. The
// bytes come from the synthetic game's package layout (LayOutPackage); this
// adds entries in any order and the offsets the damage helpers need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console_package.h"

namespace tb::launcher::test {

struct PackageLayout {
  uint32_t shift = 0;             // 1: every hash table takes two blocks
  uint32_t headerSize = 0x971A;   // data start is this rounded up to 4 KiB
  const char* magic = "CON ";
  uint32_t titleId = 0x4D5307E6;
  uint32_t contentType = 0x000D0000;
};

class ConsolePackageWriter {
 public:
  explicit ConsolePackageWriter(PackageLayout layout = {}) : layout_(layout) {}

  // Folders and files take the next table position; parents are positions
  // (-1 for the root). Returns the new entry's position.
  int AddFolder(const std::string& name, int parent = -1);
  // chained: the file's blocks lie in reverse order and are linked through
  // the hash tables, so only a reader that follows the chain gets the bytes.
  int AddFile(const std::string& name, const std::string& data, int parent = -1, bool chained = false);
  // Adds folders as needed for a path like "files/loc/english/x.str".
  int AddPath(const std::string& path, const std::string& data, bool chained = false);

  std::string Build();

  // Offsets into the built bytes, for tests that damage a package.
  uint64_t EntryOffset(int position) const;
  uint64_t HashEntryOffset(uint32_t block) const;
  uint64_t BlockOffset(uint32_t block) const;
  uint32_t FirstBlockOf(int position) const { return entries_[position].firstBlock; }
  uint64_t DataStart() const { return synth::PackageDataStart(layout()); }
  // Damage helpers on built bytes: a block's next block in its chain, and
  // an entry's size and block count.
  void SetNextBlock(std::string& bytes, uint32_t block, uint32_t next) const;
  void SetSizeAndBlocks(std::string& bytes, int position, uint32_t size, uint32_t blocks) const;

 private:
  struct Entry {
    std::string name;
    std::string data;
    int parent = -1;
    bool folder = false;
    bool chained = false;
    uint32_t firstBlock = 0;
    uint32_t blockCount = 0;
  };
  int find_child(const std::string& name, int parent) const;
  synth::PackageLayout layout() const;

  PackageLayout layout_;
  std::vector<Entry> entries_;
};

// Helpers shared by the launcher tests.
std::string Sha256Hex(const std::string& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Bytes that differ from file to file, so misplaced blocks show.
std::string PatternBytes(size_t size, uint32_t seed);
// A text bank of the build the menu patch expects.
std::string ExpectedDefaultStr();

}  // namespace tb::launcher::test
