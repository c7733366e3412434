#include "launcher/support/console_package_writer.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/sha256.h"

namespace tb::launcher::test {

namespace {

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
void put_le24(std::string& s, uint64_t at, uint32_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
  s[at + 2] = static_cast<char>(v >> 16);
}

}  // namespace

synth::PackageLayout ConsolePackageWriter::layout() const {
  synth::PackageLayout l;
  l.magic = layout_.magic;
  l.header_size = layout_.headerSize;
  l.shift = layout_.shift;
  l.title_id = layout_.titleId;
  l.content_type = layout_.contentType;
  return l;
}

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

uint64_t ConsolePackageWriter::BlockOffset(uint32_t block) const { return synth::PackageBlockOffset(layout(), block); }

uint64_t ConsolePackageWriter::HashEntryOffset(uint32_t block) const {
  return synth::PackageHashEntryOffset(layout(), block);
}

uint64_t ConsolePackageWriter::EntryOffset(int position) const {
  return synth::PackageEntryOffset(layout(), static_cast<uint64_t>(position));
}

std::string ConsolePackageWriter::Build() {
  std::vector<synth::PackageEntry> table;
  for (const Entry& e : entries_) {
    synth::PackageEntry t;
    t.name = e.name;
    t.parent = e.parent < 0 ? synth::kPackageRootParent : static_cast<uint32_t>(e.parent);
    t.folder = e.folder;
    t.chained = e.chained;
    t.data = e.data;
    table.push_back(t);
  }
  std::string out = synth::LayOutPackage(table, layout());
  for (size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].firstBlock = table[i].first_block;
    entries_[i].blockCount = table[i].block_count;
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
