// Reader of the console's content packages ("CON ", "LIVE", "PIRS"): lists
// the files with their full paths, finds one by path and streams its bytes.
// Read-only; stored hashes and signatures are not checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tb::launcher {

struct PackageEntry {
  std::string name;
  std::string path;  // folders from the root down and the name, joined by "/"
  uint8_t isFolder = 0;
  uint8_t blocksConsecutive = 0;
  uint32_t blockCount = 0;
  uint32_t firstBlock = 0;
  int32_t parentIndex = -1;
  uint32_t size = 0;
};

// Gets each chunk (at most 4,096 bytes, pointing into the mapped package,
// valid during the call); returns false to stop.
using PackageSink = std::function<bool(const uint8_t* data, uint64_t length)>;

class PackageReader {
 public:
  PackageReader() = default;
  ~PackageReader() { Close(); }
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  bool Open(const std::filesystem::path& path, std::string& error);
  // Opens a package held in memory (the bytes must outlive the reader).
  bool OpenBytes(const uint8_t* data, uint64_t size, std::string& error);
  // The first file (not folder) whose path matches, ASCII case ignored;
  // "\" and "/" both separate folders.
  const PackageEntry* Find(const std::string& path) const;
  uint64_t TotalFileBytes() const;
  bool Extract(const PackageEntry& entry, const PackageSink& sink, std::string& error) const;
  void Close();

  const std::vector<PackageEntry>& entries() const { return entries_; }
  uint32_t tableShift() const { return shift_; }
  uint64_t dataStart() const { return dataStart_; }

  // Block arithmetic of the format, exposed for tests and writers.
  static uint64_t BlockPosition(uint32_t block, uint32_t shift);
  static uint64_t HashBlockPosition(uint32_t block, uint32_t shift);

 private:
  bool Parse(std::string& error);
  uint64_t BlockOffset(uint32_t block) const;
  // Next block of a chain, or false when the chain ends.
  bool NextBlock(uint32_t block, uint32_t& next) const;
  bool BuildPaths(std::string& error);

  // Blocks one chain has passed through: a chain that comes back to one of
  // them loops, and following it would never end. Bits are set and cleared
  // per chain, so a walk costs what the chain is long.
  class VisitedBlocks {
   public:
    void Reset(uint64_t packageSize);
    // False when the block was visited already.
    bool Visit(uint32_t block);
    void Clear();

   private:
    std::vector<uint64_t> bits_;
    std::vector<uint32_t> set_;
  };

  platform::MappedFile file_;
  const uint8_t* view_ = nullptr;
  uint64_t size_ = 0;
  uint32_t shift_ = 0;
  uint64_t dataStart_ = 0;
  std::vector<PackageEntry> entries_;
  mutable VisitedBlocks visited_;
};

}  // namespace tb::launcher
