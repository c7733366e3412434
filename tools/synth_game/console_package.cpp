/*
 * Turns a list of files into the bytes of a console package. BuildConsolePackage checks the files
 * and flattens their paths into table entries, then LayOutPackage gives each entry its blocks and
 * writes header, hash entries, table and data into one zeroed buffer. Both steps count blocks by
 * the same rule, so the limit checked in the first holds in the second. WriteConsolePackage wraps
 * this with a folder read before it and a file write after it.
 */
#include "console_package.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace tb::synth {
namespace {

constexpr uint64_t kBlock = 4096;
constexpr uint64_t kMinimumSize = 0xC000;
constexpr uint32_t kGroup = 170;  // blocks under one hash table
constexpr uint32_t kLevelOneSpan = 170 * 170;
constexpr uint32_t kEntriesPerBlock = 64;
constexpr uint32_t kEntrySize = 64;
constexpr uint32_t kHashEntrySize = 24;
constexpr uint32_t kChainEnd = 0xFFFFFF;
constexpr uint32_t kBlockLimit = 0xFFFFFF;  // block numbers are 24-bit and the top one ends chains
constexpr uint32_t kRootParent = kPackageRootParent;
constexpr uint8_t kConsecutive = 0x40, kFolder = 0x80;

// A group's blocks follow its hash table (two blocks with shift 1); a
// level-one table comes before the second group and every 170 groups.
uint64_t block_position(uint64_t b, uint32_t shift) {
  const uint64_t upper = b < kGroup ? 0 : b < kLevelOneSpan ? 1 : (b + kLevelOneSpan) / kLevelOneSpan + 1;
  return b + (((b + kGroup) / kGroup + upper) << shift);
}
// Must agree with block_position: block 170 gives 172 with shift 0, one before its data. With
// shift 1 it gives 174, the first of two copies, and the data follows at 176.
uint64_t hash_position(uint64_t b, uint32_t shift) {
  if (b < kGroup) return 0;
  const uint64_t upper = b / kLevelOneSpan + (b >= kLevelOneSpan ? 1 : 0) + 1;
  return (b / kGroup) * (kGroup + 1 + shift) + (upper << shift);
}

void put_be(std::string& out, uint64_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}
void put_le(std::string& out, uint64_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// Names the launcher's reader keeps and can unpack here.
bool fitting_name(const std::string& name) {
  if (name.empty() || name.size() > kPackageNameLimit || name == "." || name == "..") return false;
  for (char c : name) {
    // Bytes above 0x7E are refused whether char is signed or not: as negative values they fall
    // below 0x20.
    if (c < 0x20 || c > 0x7E || std::strchr("<>:\"/\\|?*", c)) return false;
  }
  return name.back() != '.' && name.back() != ' ';
}

struct Entry {
  std::string name;
  uint32_t parent = kRootParent;
  const PackageItem* file = nullptr;  // none for a folder
};

}  // namespace

std::vector<uint8_t> BuildConsolePackage(const std::vector<PackageItem>& files, const PackageHeader& header,
                                         std::string& error) {
  std::vector<const PackageItem*> order;
  for (const auto& f : files) order.push_back(&f);
  // A path sorts before any longer path it begins, so a file "a" is already in file_paths when
  // "a/b" asks for a folder "a".
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->path < b->path; });

  // Folders take their table position before the first entry inside them.
  std::vector<Entry> entries;
  // Keyed by the whole path, so "a/x" and "b/x" are two folders; the value is the folder's
  // position in entries.
  std::map<std::string, uint32_t> folders;
  std::set<std::string> file_paths;
  for (const PackageItem* f : order) {
    uint32_t parent = kRootParent;
    size_t start = 0;
    for (size_t slash; (slash = f->path.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string folder = f->path.substr(0, slash);
      if (file_paths.count(folder)) {
        error = "both a file and a folder: " + folder;
        return {};
      }
      // The position is taken before the push, so it is the index the new entry gets. "a/b/c"
      // gives a at 0 under the root, b at 1 with parent 0, and c at 2 with parent 1.
      auto [it, fresh] = folders.emplace(folder, static_cast<uint32_t>(entries.size()));
      if (fresh) entries.push_back({f->path.substr(start, slash - start), parent, nullptr});
      parent = it->second;
    }
    if (folders.count(f->path)) {
      error = "both a file and a folder: " + f->path;
      return {};
    }
    file_paths.insert(f->path);
    entries.push_back({f->path.substr(start), parent, f});
  }
  if (entries.empty()) {
    error = "no files to pack";
    return {};
  }
  // Parents are 16-bit positions and 0xFFFF means the root, so no entry may sit there.
  if (entries.size() >= kRootParent) {
    error = "too many files and folders for one file table";
    return {};
  }
  for (const Entry& e : entries) {
    if (!fitting_name(e.name)) {
      error = "a name the file table cannot hold: \"" + e.name + "\"";
      return {};
    }
  }

  const uint64_t table_blocks = (entries.size() + kEntriesPerBlock - 1) / kEntriesPerBlock;
  uint64_t next = table_blocks;
  std::vector<PackageEntry> table;
  for (const Entry& e : entries) {
    PackageEntry t{e.name, e.parent, e.file == nullptr};
    if (e.file) {
      if (e.file->data.size() > UINT32_MAX) {
        error = "larger than a file of the format: " + e.file->path;
        return {};
      }
      // Only a view: the caller's files must stay unchanged until LayOutPackage has copied them.
      t.data = {reinterpret_cast<const char*>(e.file->data.data()), e.file->data.size()};
      next += (e.file->data.size() + kBlock - 1) / kBlock;
    }
    table.push_back(t);
  }
  // Checked before laying out, because LayOutPackage narrows block numbers to 24-bit fields
  // without looking.
  if (next >= kBlockLimit) {
    error = "more data than the package's block numbers reach";
    return {};
  }
  PackageLayout layout;
  layout.title_id = header.title_id;
  layout.content_type = header.content_type;
  const std::string bytes = LayOutPackage(table, layout);
  return {bytes.begin(), bytes.end()};
}

uint64_t PackageDataStart(const PackageLayout& layout) {
  // Rounds up to a whole block: the default 0x971A gives 0xA000.
  return (uint64_t{layout.header_size} + kBlock - 1) & ~(kBlock - 1);
}
uint64_t PackageBlockOffset(const PackageLayout& layout, uint64_t block) {
  return PackageDataStart(layout) + block_position(block, layout.shift) * kBlock;
}
uint64_t PackageHashEntryOffset(const PackageLayout& layout, uint64_t block) {
  return PackageDataStart(layout) + hash_position(block, layout.shift) * kBlock + (block % kGroup) * kHashEntrySize;
}
// Goes through the block offset because hash tables can lie between two table blocks; entry 64 is
// the first of block 1.
uint64_t PackageEntryOffset(const PackageLayout& layout, uint64_t position) {
  return PackageBlockOffset(layout, position / kEntriesPerBlock) + (position % kEntriesPerBlock) * kEntrySize;
}

std::string LayOutPackage(std::vector<PackageEntry>& entries, const PackageLayout& layout) {
  const uint32_t table_blocks = static_cast<uint32_t>((entries.size() + kEntriesPerBlock - 1) / kEntriesPerBlock);
  // An empty table still takes its block.
  uint64_t next = std::max<uint32_t>(table_blocks, 1);
  for (PackageEntry& e : entries) {
    e.block_count = e.folder ? 0 : static_cast<uint32_t>((e.data.size() + kBlock - 1) / kBlock);
    // A chained file starts at its highest block: three blocks from 5 on give first block 7, read
    // as 7, 6, 5. An empty file or a folder gets 0.
    e.first_block = e.block_count == 0 ? 0 : static_cast<uint32_t>(e.chained ? next + e.block_count - 1 : next);
    next += e.block_count;
  }
  const uint64_t blocks = next;

  // At least one block exists, so blocks - 1 cannot wrap. Zero filling supplies every field not
  // written below and the padding of short last blocks.
  std::string out(std::max(PackageBlockOffset(layout, blocks - 1) + kBlock, kMinimumSize), '\0');
  std::memcpy(out.data(), layout.magic, 4);
  put_be(out, 0x340, layout.header_size, 4);
  put_be(out, 0x344, layout.content_type, 4);
  put_be(out, 0x360, layout.title_id, 4);
  out[0x379] = 0x24;  // the volume descriptor's size
  out[0x37B] = static_cast<char>(layout.shift == 0 ? 1 : 0);  // 1: one copy of each hash table
  put_le(out, 0x37C, table_blocks, 2);
  put_le(out, 0x37E, 0, 3);
  put_be(out, 0x395, static_cast<uint32_t>(blocks), 4);

  // Every block first gets a link or the end mark; this must precede the entries' loop, which
  // overwrites the links of chained files. Blocks of consecutive files keep the end mark, so the
  // entry's flag tells a reader to count on instead.
  for (uint64_t b = 0; b < blocks; ++b) {
    const bool table_goes_on = b + 1 < table_blocks;
    put_be(out, PackageHashEntryOffset(layout, b) + 0x15, table_goes_on ? static_cast<uint32_t>(b + 1) : kChainEnd, 3);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const PackageEntry& e = entries[i];
    const uint64_t at = PackageEntryOffset(layout, i);
    // Copied before the fields, so that they overwrite whatever a long name puts in their place.
    std::memcpy(out.data() + at, e.name.data(), std::min<size_t>(e.name.size(), kEntrySize));
    // The name length shares this byte with the two flag bits, hence the mask.
    uint8_t flags = static_cast<uint8_t>(e.name.size() & 0x3F);
    if (e.folder) flags |= kFolder;
    else if (!e.chained) flags |= kConsecutive;
    out[at + 0x28] = static_cast<char>(flags);
    put_le(out, at + 0x29, e.block_count, 3);
    put_le(out, at + 0x2C, e.block_count, 3);
    put_le(out, at + 0x2F, e.first_block, 3);
    put_be(out, at + 0x32, e.parent, 2);
    if (e.folder) continue;
    put_be(out, at + 0x34, static_cast<uint32_t>(e.data.size()), 4);
    for (uint32_t k = 0; k < e.block_count; ++k) {
      // The k-th piece of data goes k blocks down or up from the first. For 5000 bytes the second
      // piece is 904 bytes long.
      const uint64_t block = e.chained ? e.first_block - uint64_t{k} : e.first_block + uint64_t{k};
      const uint64_t from = uint64_t{k} * kBlock;
      const uint64_t chunk = std::min<uint64_t>(kBlock, e.data.size() - from);
      std::memcpy(out.data() + PackageBlockOffset(layout, block), e.data.data() + from, chunk);
      // The last piece's block keeps the end mark set earlier.
      if (e.chained && k + 1 < e.block_count)
        put_be(out, PackageHashEntryOffset(layout, block) + 0x15, static_cast<uint32_t>(block - 1), 3);
    }
  }
  return out;
}

// Appends in the order the directory walk gives; BuildConsolePackage sorts for itself, so the
// package does not depend on it.
bool ReadPackageItems(const std::filesystem::path& folder, std::vector<PackageItem>& files, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // walk.
    std::error_code type_ec;
    if (it->is_symlink(type_ec) || !it->is_regular_file(type_ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    PackageItem item;
    // The generic form separates folders with "/" on every platform, which BuildConsolePackage
    // splits on.
    item.path = it->path().lexically_relative(folder).generic_string();
    item.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that did not open has its fail bit set without end-of-file, and is caught here.
    if (!in.good() && !in.eof()) {
      error = "cannot read " + it->path().string();
      return false;
    }
    files.push_back(std::move(item));
  }
  // A walk error ends the loop as a finished walk does, so only ec tells them apart.
  if (ec) {
    error = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool WriteConsolePackage(const std::filesystem::path& folder, const std::filesystem::path& out,
                         const PackageHeader& header, std::string& error) {
  std::vector<PackageItem> files;
  if (!ReadPackageItems(folder, files, error)) return false;
  const std::vector<uint8_t> bytes = BuildConsolePackage(files, header, error);
  // A built package is never shorter than the minimum size, so empty means failure and error is
  // already set.
  if (bytes.empty()) return false;
  std::error_code ec;
  // A failure here is not read from ec; it shows when the file below cannot be opened.
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so the check after it also covers a write that fails only
  // then.
  file.close();
  if (!file) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}

}  // namespace tb::synth
