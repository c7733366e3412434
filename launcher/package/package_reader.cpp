/*
 * Maps a package file or borrows its bytes from memory, reads its file table once into entries
 * with full paths, then answers lookups and streams contents straight from that view. Both ways of
 * opening end in Parse, which follows the table's block chain and leaves the paths to BuildPaths;
 * if it fails, the reader is closed again. Extract turns a file's block numbers into offsets with
 * BlockOffset and follows scattered blocks with NextBlock. Closing or opening again drops the view
 * and the entries, so pointers from Find must not be kept past that.
 */
#include "package/package_reader.h"

#include <algorithm>
#include <cstring>

namespace tb::launcher {

namespace {

constexpr uint64_t kBlockSize = 4096;
// Twelve blocks, 49,152 bytes. Parse reads fixed header offsets up to 0x380 without checking them,
// so it relies on this minimum.
constexpr uint64_t kMinimumSize = 0xC000;
// 170 hash entries of 24 bytes take 4,080 bytes, so one group's table fits in one block.
constexpr uint32_t kEntriesPerGroup = 170;
constexpr uint32_t kBlocksPerLevel1 = 28900;
constexpr uint64_t kEntrySize = 64;
constexpr uint64_t kHashEntrySize = 24;
// Block numbers are stored in 24 bits, so none reaches this value.
constexpr uint32_t kBlockNumbers = 1u << 24;
// Longer paths cannot be unpacked, and only a folder table built to make
// path building costly has them.
constexpr size_t kMaxPathLength = 1024;

constexpr const char* kCannotOpen =
    "The package could not be opened. Check that it is not in use and that you can read it.";
constexpr const char* kTooSmall = "This file is too small to be an Xbox 360 package.";
constexpr const char* kCannotMap = "The package could not be read (not enough memory to map it).";
constexpr const char* kNotPackage = "This is not an Xbox 360 package.";
constexpr const char* kBadName =
    "The package's file table holds an unexpected file name. The package may be damaged.";
constexpr const char* kFolderLoop = "The package's folder table is damaged.";
constexpr const char* kEmptyTable = "The package's file table is empty or damaged.";
constexpr const char* kShorter =
    "A file in the package is shorter than its size says. The package may be damaged.";
constexpr const char* kEndsEarly = "The package ends early. It may be incomplete or damaged.";
constexpr const char* kBrokenChain =
    "A file's block chain in the package is broken. The package may be damaged.";

// The format mixes byte orders: sizes and chain links are big-endian, a table entry's block
// numbers little-endian. Widening each byte first keeps the shift by 24 out of signed int.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t be24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t le24(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool printable(const uint8_t* name, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (name[i] < 0x20 || name[i] > 0x7E) return false;
  }
  return true;
}

// Names that could not be a file here or that would climb out of the
// folder they are unpacked into.
bool acceptable_name(const std::string& name) {
  if (name == "." || name == "..") return false;
  if (name.find_first_of("<>:\"/\\|?*") != std::string::npos) return false;
  // back() needs a non-empty name; Parse skips entries of length zero before it asks.
  char last = name.back();
  return last != '.' && last != ' ';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_package_path(const std::string& stored, const std::string& wanted) {
  if (stored.size() != wanted.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only the wanted path needs its separators changed: stored paths are joined with "/" and
    // acceptable_name refuses a backslash inside a name.
    char w = wanted[i] == '\\' ? '/' : wanted[i];
    if (ascii_lower(stored[i]) != ascii_lower(w)) return false;
  }
  return true;
}

}  // namespace

// Data blocks are numbered without the hash tables between them, so the tables before a block are
// added here, doubled when shift is 1. With shift 0, block 0 is at position 1, block 169 at 170,
// and block 170 at 173, because tables fill 171 and 172.
uint64_t PackageReader::BlockPosition(uint32_t block, uint32_t shift) {
  uint64_t b = block;
  uint64_t level1 = 0;
  if (b >= kBlocksPerLevel1) {
    level1 = (b + kBlocksPerLevel1) / kBlocksPerLevel1 + 1;
  } else if (b >= kEntriesPerGroup) {
    level1 = 1;
  }
  return b + ((((b + kEntriesPerGroup) / kEntriesPerGroup) + level1) << shift);
}

// Gives the table that holds this block's hash entry, and must stay in step with BlockPosition.
// For block 170 and shift 0 it is 1 * 171 + 1 = 172, just before the data at 173; with shift 1 it
// is 172 + 2 = 174, and the data starts at 176.
uint64_t PackageReader::HashBlockPosition(uint32_t block, uint32_t shift) {
  uint64_t b = block;
  if (b < kEntriesPerGroup) return 0;
  uint64_t upper = b / kBlocksPerLevel1 + (b >= kBlocksPerLevel1 ? 1 : 0) + 1;
  return (b / kEntriesPerGroup) * (171 + shift) + (upper << shift);
}

uint64_t PackageReader::BlockOffset(uint32_t block) const {
  return dataStart_ + BlockPosition(block, shift_) * kBlockSize;
}

// Callers pass the same variable as both arguments; that works because block is taken by value.
// next is overwritten even when the result is false, so it is only usable after true.
bool PackageReader::NextBlock(uint32_t block, uint32_t& next) const {
  uint64_t entry = dataStart_ + HashBlockPosition(block, shift_) * kBlockSize +
                   uint64_t{block % kEntriesPerGroup} * kHashEntrySize;
  if (entry + kHashEntrySize > size_) return false;
  next = be24(view_ + entry + 0x15);
  return next != 0xFFFFFF && next != 0xFFFFFE;
}

void PackageReader::VisitedBlocks::Reset(uint64_t packageSize) {
  // A block past the file's end is never read, so it needs no bit.
  uint64_t blocks = std::min<uint64_t>(packageSize / kBlockSize + 1, kBlockNumbers);
  // Rounds up to whole 64-bit words, so Visit can compare word numbers alone.
  bits_.assign(static_cast<size_t>((blocks + 63) / 64), 0);
  set_.clear();
}

bool PackageReader::VisitedBlocks::Visit(uint32_t block) {
  if (block / 64 >= bits_.size()) return true;
  uint64_t& word = bits_[block / 64];
  const uint64_t bit = uint64_t{1} << (block % 64);
  if (word & bit) return false;
  word |= bit;
  set_.push_back(block);
  return true;
}

void PackageReader::VisitedBlocks::Clear() {
  // Zeroing the whole word is enough, since every bit set in it belongs to the chain being
  // cleared.
  for (uint32_t block : set_) bits_[block / 64] = 0;
  set_.clear();
}

bool PackageReader::Open(const std::filesystem::path& path, std::string& error) {
  Close();
  switch (file_.Open(path)) {
    case platform::MappedFile::Status::Ok:
      break;
    case platform::MappedFile::Status::CannotOpen:
      error = kCannotOpen;
      return false;
    case platform::MappedFile::Status::CannotSize:
      error = kTooSmall;
      return false;
    case platform::MappedFile::Status::CannotMap:
      error = kCannotMap;
      return false;
  }
  // An empty file maps successfully but has no data pointer, so the size is tested before the view
  // is used.
  if (file_.size() < kMinimumSize) {
    Close();
    error = kTooSmall;
    return false;
  }
  view_ = file_.data();
  size_ = file_.size();
  if (!Parse(error)) {
    Close();
    return false;
  }
  return true;
}

bool PackageReader::OpenBytes(const uint8_t* data, uint64_t size, std::string& error) {
  Close();
  if (size < kMinimumSize) {
    error = kTooSmall;
    return false;
  }
  view_ = data;
  size_ = size;
  if (!Parse(error)) {
    Close();
    return false;
  }
  return true;
}

bool PackageReader::Parse(std::string& error) {
  if (std::memcmp(view_, "CON ", 4) != 0 && std::memcmp(view_, "LIVE", 4) != 0 &&
      std::memcmp(view_, "PIRS", 4) != 0) {
    error = kNotPackage;
    return false;
  }
  uint32_t header_size = be32(view_ + 0x340);
  // Rounds the header size up to a whole block: 0x971A becomes 0xA000.
  dataStart_ = static_cast<uint32_t>(header_size + 4095u) & ~4095u;
  shift_ = (view_[0x37B] & 1) ? 0 : 1;
  uint32_t table_blocks = le16(view_ + 0x37C);
  uint32_t block = le24(view_ + 0x37E);

  visited_.Reset(size_);
  // Each table block holds 64 entries of 64 bytes. A chain that ends before the stated count only
  // ends the loop, and the entries read so far are kept; a chain that loops is an error.
  for (uint32_t t = 0; t < table_blocks; ++t) {
    if (!visited_.Visit(block)) {
      // The table's chain came back to a block read already.
      error = kEmptyTable;
      return false;
    }
    uint64_t base = BlockOffset(block);
    for (uint64_t k = 0; k < 64; ++k) {
      if (base + (k + 1) * kEntrySize > size_) break;
      const uint8_t* e = view_ + base + k * kEntrySize;
      uint8_t flags = e[0x28];
      // The low six bits are the name's length, at most 63, so reading it stays inside the entry
      // checked above. The two high bits are the folder and consecutive flags.
      size_t n = flags & 0x3F;
      if (n == 0 || !printable(e, n)) continue;
      PackageEntry entry;
      entry.name.assign(reinterpret_cast<const char*>(e), n);
      if (!acceptable_name(entry.name)) {
        error = kBadName;
        return false;
      }
      entry.isFolder = (flags >> 7) & 1;
      entry.blocksConsecutive = (flags >> 6) & 1;
      entry.blockCount = le24(e + 0x29);
      entry.firstBlock = le24(e + 0x2F);
      uint16_t parent = be16(e + 0x32);
      entry.parentIndex = parent == 0xFFFF ? -1 : static_cast<int32_t>(parent);
      entry.size = be32(e + 0x34);
      entries_.push_back(std::move(entry));
    }
    if (t + 1 < table_blocks && !NextBlock(block, block)) break;
  }

  // The table's marks must go before any Extract, or a file's chain could be taken for a loop.
  visited_.Clear();
  if (!BuildPaths(error)) return false;
  if (entries_.empty()) {
    error = kEmptyTable;
    return false;
  }
  return true;
}

// Each entry's path is its parent folder's path and its own name, so every
// path is built once from the one before it. A walk that meets a folder
// whose path is still being built has gone round a loop.
bool PackageReader::BuildPaths(std::string& error) {
  enum : uint8_t { kNotBuilt, kBuilding, kBuilt };
  const size_t count = entries_.size();
  std::vector<uint8_t> state(count, kNotBuilt);
  std::vector<size_t> walk;
  auto parent_folder = [&](size_t i) -> int64_t {
    int32_t parent = entries_[i].parentIndex;
    // A parent that is out of range or not a folder counts as the root, so such an entry keeps its
    // bare name as its path.
    if (parent < 0 || static_cast<size_t>(parent) >= count || !entries_[parent].isFolder) return -1;
    return parent;
  };
  for (size_t start = 0; start < count; ++start) {
    // Climb to the first folder whose path is known (or the root).
    for (int64_t at = static_cast<int64_t>(start); at >= 0 && state[at] != kBuilt; at = parent_folder(at)) {
      if (state[at] == kBuilding) {
        error = kFolderLoop;
        return false;
      }
      state[at] = kBuilding;
      walk.push_back(static_cast<size_t>(at));
    }
    // Then build the paths on the way back down.
    for (; !walk.empty(); walk.pop_back()) {
      PackageEntry& entry = entries_[walk.back()];
      int64_t parent = parent_folder(walk.back());
      entry.path = parent < 0 ? entry.name : entries_[parent].path + "/" + entry.name;
      if (entry.path.size() > kMaxPathLength) {
        error = kFolderLoop;
        return false;
      }
      state[walk.back()] = kBuilt;
    }
  }
  return true;
}

const PackageEntry* PackageReader::Find(const std::string& path) const {
  for (const auto& entry : entries_) {
    if (!entry.isFolder && same_package_path(entry.path, path)) return &entry;
  }
  return nullptr;
}

uint64_t PackageReader::TotalFileBytes() const {
  uint64_t total = 0;
  for (const auto& entry : entries_) {
    if (!entry.isFolder) total += entry.size;
  }
  return total;
}

// A file of 10,000 bytes goes out as chunks of 4,096, 4,096 and 1,808 and needs a blockCount of at
// least 3. An empty file succeeds without a call to the sink.
bool PackageReader::Extract(const PackageEntry& entry, const PackageSink& sink, std::string& error) const {
  if (entry.size == 0) return true;
  if (entry.blockCount == 0) {
    error = kShorter;
    return false;
  }
  uint32_t block = entry.firstBlock;
  uint64_t remaining = entry.size;
  uint32_t blocks_read = 0;
  // visited_ is shared by all calls on this reader, so every return must leave it empty for the
  // next chain. For the same reason two extractions on one reader must not overlap, not even from
  // inside a sink.
  struct ClearOnReturn {
    VisitedBlocks& visited;
    ~ClearOnReturn() { visited.Clear(); }
  } clear_visited{visited_};
  if (!entry.blocksConsecutive) visited_.Visit(block);
  for (;;) {
    uint64_t chunk = remaining < kBlockSize ? remaining : kBlockSize;
    uint64_t offset = BlockOffset(block);
    if (offset + chunk > size_) {
      error = kEndsEarly;
      return false;
    }
    // A sink that stops leaves error untouched, so the caller has to know that the stop was its
    // own.
    if (!sink(view_ + offset, chunk)) return false;
    if (remaining <= kBlockSize) return true;
    if (entry.blocksConsecutive) {
      // Consecutive means consecutive numbers, not offsets: BlockOffset still steps over the hash
      // tables in between.
      ++block;
    } else if (!NextBlock(block, block) || !visited_.Visit(block)) {
      // Ended early, or came back to a block it passed: a looping chain
      // would repeat its blocks up to the whole block count.
      error = kBrokenChain;
      return false;
    }
    remaining -= chunk;
    if (++blocks_read >= entry.blockCount) {
      error = kShorter;
      return false;
    }
  }
}

void PackageReader::Close() {
  // For a package given to OpenBytes no file is open here, and the borrowed bytes stay with their
  // owner.
  file_.Close();
  view_ = nullptr;
  size_ = 0;
  shift_ = 0;
  dataStart_ = 0;
  entries_.clear();
}

}  // namespace tb::launcher
