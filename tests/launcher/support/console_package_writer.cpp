#include "launcher/support/console_package_writer.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "package/package_reader.h"
#include "platform/sha256.h"

namespace tb::launcher::test {

namespace {

constexpr uint64_t kBlock = 4096;
constexpr uint64_t kMinimum = 0xC000;

void put_be32(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}
void put_be24(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v >> 16);
  s[at + 1] = static_cast<char>(v >> 8);
  s[at + 2] = static_cast<char>(v);
}
void put_be16(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}
void put_le24(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
  s[at + 2] = static_cast<char>(v >> 16);
}
void put_le16(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

int ConsolePackageWriter::AddFolder(const std::string& name, int parent) {
  Entry e;
  e.name = name;
  e.parent = parent;
  e.folder = true;
  entries_.push_back(e);
  return static_cast<int>(entries_.size()) - 1;
}

int ConsolePackageWriter::AddFile(const std::string& name, const std::string& data, int parent, bool chained) {
  Entry e;
  e.name = name;
  e.data = data;
  e.parent = parent;
  e.chained = chained;
  entries_.push_back(e);
  return static_cast<int>(entries_.size()) - 1;
}

int ConsolePackageWriter::find_child(const std::string& name, int parent) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].folder && entries_[i].parent == parent && entries_[i].name == name) return static_cast<int>(i);
  }
  return -2;
}

int ConsolePackageWriter::AddPath(const std::string& path, const std::string& data, bool chained) {
  int parent = -1;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
    std::string folder = path.substr(start, slash - start);
    int found = find_child(folder, parent);
    parent = found >= -1 ? found : AddFolder(folder, parent);
  }
  return AddFile(path.substr(start), data, parent, chained);
}

uint64_t ConsolePackageWriter::BlockOffset(uint32_t block) const {
  return DataStart() + PackageReader::BlockPosition(block, layout_.shift) * kBlock;
}

uint64_t ConsolePackageWriter::HashEntryOffset(uint32_t block) const {
  return DataStart() + PackageReader::HashBlockPosition(block, layout_.shift) * kBlock + (block % 170) * 24;
}

uint64_t ConsolePackageWriter::EntryOffset(int position) const {
  // Table blocks are 0 .. n-1, linked through their hash entries.
  return BlockOffset(static_cast<uint32_t>(position / 64)) + (position % 64) * 64;
}

std::string ConsolePackageWriter::Build() {
  const uint32_t table_blocks = static_cast<uint32_t>((entries_.size() + 63) / 64);
  uint32_t next = table_blocks == 0 ? 1 : table_blocks;
  for (auto& e : entries_) {
    e.blockCount = static_cast<uint32_t>((e.data.size() + kBlock - 1) / kBlock);
    e.firstBlock = e.blockCount == 0 ? 0 : next;
    if (e.chained && e.blockCount > 0) e.firstBlock = next + e.blockCount - 1;
    next += e.blockCount;
  }
  const uint32_t total_blocks = next;
  uint64_t size = BlockOffset(total_blocks - 1) + kBlock;
  if (size < kMinimum) size = kMinimum;
  std::string out(size, '\0');

  std::memcpy(out.data(), layout_.magic, 4);
  put_be32(out, 0x340, layout_.headerSize);
  put_be32(out, 0x344, layout_.contentType);
  put_be32(out, 0x360, layout_.titleId);
  out[0x37B] = static_cast<char>(layout_.shift == 0 ? 1 : 0);
  put_le16(out, 0x37C, table_blocks);
  put_le24(out, 0x37E, 0);

  // Every chain ends unless a file links it on; table blocks link in order.
  for (uint32_t b = 0; b < total_blocks; ++b) put_be24(out, HashEntryOffset(b) + 0x15, 0xFFFFFF);
  for (uint32_t b = 0; b + 1 < table_blocks; ++b) put_be24(out, HashEntryOffset(b) + 0x15, b + 1);

  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    uint64_t at = EntryOffset(static_cast<int>(i));
    std::memcpy(out.data() + at, e.name.data(), e.name.size());
    uint8_t flags = static_cast<uint8_t>(e.name.size() & 0x3F);
    if (!e.chained) flags |= 0x40;
    if (e.folder) flags |= 0x80;
    out[at + 0x28] = static_cast<char>(flags);
    put_le24(out, at + 0x29, e.blockCount);
    put_le24(out, at + 0x2F, e.firstBlock);
    put_be16(out, at + 0x32, e.parent < 0 ? 0xFFFF : static_cast<uint32_t>(e.parent));
    put_be32(out, at + 0x34, static_cast<uint32_t>(e.data.size()));
    for (uint32_t k = 0; k < e.blockCount; ++k) {
      uint32_t block = e.chained ? e.firstBlock - k : e.firstBlock + k;
      uint64_t chunk = std::min<uint64_t>(kBlock, e.data.size() - k * kBlock);
      std::memcpy(out.data() + BlockOffset(block), e.data.data() + k * kBlock, chunk);
      if (e.chained && k + 1 < e.blockCount) put_be24(out, HashEntryOffset(block) + 0x15, block - 1);
    }
  }
  return out;
}

void ConsolePackageWriter::SetNextBlock(std::string& bytes, uint32_t block, uint32_t next) const {
  put_be24(bytes, HashEntryOffset(block) + 0x15, next);
}

void ConsolePackageWriter::SetSizeAndBlocks(std::string& bytes, int position, uint32_t size, uint32_t blocks) const {
  put_le24(bytes, EntryOffset(position) + 0x29, blocks);
  put_be32(bytes, EntryOffset(position) + 0x34, size);
}

std::string Sha256Hex(const std::string& bytes) {
  platform::Sha256Hasher hash;
  hash.Add(bytes.data(), bytes.size());
  return hash.HexDigest();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PatternBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

std::string ExpectedDefaultStr() {
  std::string file(20000, '\0');
  auto place = [&](size_t at, size_t record, const char* text) {
    size_t p = at;
    for (const char* c = text; *c; ++c, p += 2) file[p + 1] = *c;
    put_be32(file, record + 2, static_cast<uint32_t>((at - 3198) / 2));
    return p + 2;
  };
  place(10618, 2274, "ACHIEVEMENTS\n");
  place(10714, 2292, "RETURN TO ARCADE\n");
  place(19510, 3096, "View your achievements");
  size_t p = place(10860, 2328, "CREATE SYSTEM LINK GAME:");
  place(p, 2334, "JOIN SYSTEM LINK GAME:");
  p = place(12628, 2688, "System Link");
  place(p, 2694, "Xbox Live");
  return file;
}

}  // namespace tb::launcher::test
