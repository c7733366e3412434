#pragma once
// Builders of the scene layer's guest data for tests, fuzz seeds and
// benchmarks: relocatable model resource images and byte-coded draw lists.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tb::test {

// Big-endian writes into a byte vector that grows as needed.
void PutU8(std::vector<uint8_t>& b, uint32_t at, uint8_t v);
void PutU16(std::vector<uint8_t>& b, uint32_t at, uint16_t v);
void PutU32(std::vector<uint8_t>& b, uint32_t at, uint32_t v);
void PutF32(std::vector<uint8_t>& b, uint32_t at, float v);

// One section of an image. With `stored` the bytes travel in the image;
// without, the section starts as zeros of `size` bytes. Fix-ups are (offset,
// value): with `pointer_fixups` the value is an offset inside the section
// that becomes its address, else a plain word.
struct ImageSection {
  std::string name;
  uint32_t size = 0;
  uint32_t alignment = 16;
  bool stored = true;
  std::vector<uint8_t> bytes;
  bool pointer_fixups = true;
  std::vector<std::pair<uint32_t, uint32_t>> fixups;

  // A pointer at `at` to `target` of the same section.
  void Pointer(uint32_t at, uint32_t target) { fixups.emplace_back(at, target); }
  void Word(uint32_t at, uint32_t v) {
    PutU32(bytes, at, v);
    if (size < bytes.size()) size = static_cast<uint32_t>(bytes.size());
  }
};

struct ImageRelocation {
  uint32_t holder, holder_offset, target, target_offset;
};

// A model resource image laid out at a fixed guest address: the 328-byte
// header, the section table, names, descriptors with their fix-ups, the
// sections' stored bytes and the relocations. Header words are set by
// offset; pointers in them are absolute.
class ModelImage {
 public:
  static constexpr uint32_t kHeaderSize = 328;

  explicit ModelImage(uint32_t address) : address_(address) {}

  // Adds a section; returns its entry index.
  uint32_t AddSection(ImageSection section);
  ImageSection& Section(uint32_t index) { return sections_[index]; }
  void AddRelocation(ImageRelocation r) { relocations_.push_back(r); }
  void SetHeader(uint32_t offset, uint32_t value) { header_words_.emplace_back(offset, value); }
  // Bytes placed after the sections (tables the header points at); returns
  // their guest address. Add every section and relocation first.
  uint32_t AddData(std::vector<uint8_t> data);

  // The whole image, for guest address `address`. Descriptors' run-time
  // words start at 0.
  std::vector<uint8_t> Bytes();
  uint32_t address() const { return address_; }
  // Where descriptor `index` lies (valid after Bytes()).
  uint32_t DescriptorAddress(uint32_t index) const { return descriptors_[index]; }

 private:
  uint32_t address_;
  std::vector<ImageSection> sections_;
  std::vector<ImageRelocation> relocations_;
  std::vector<std::pair<uint32_t, uint32_t>> header_words_;
  std::vector<std::vector<uint8_t>> data_;
  std::vector<uint32_t> descriptors_;
  std::vector<uint32_t> data_offsets_;
};

// A byte-coded draw list laid out from a guest address: commands of
// (u16 length, u8 opcode, u8 0, operands). Labels name commands for branch
// targets, filled once the list is laid out.
class DrawListImage {
 public:
  explicit DrawListImage(uint32_t address) : address_(address) {}

  // Appends a command with its operand bytes (from +4); returns its index.
  uint32_t Add(uint8_t opcode, std::vector<uint8_t> operands = {});
  // Appends a command of operand words.
  uint32_t AddWords(uint8_t opcode, std::vector<uint32_t> words);
  // The word at operand offset `at` (from the command's start) becomes the
  // address of command `target`.
  void Target(uint32_t command, uint32_t at, uint32_t target) { targets_.push_back({command, at, target}); }
  // A command of any length (below 4 included), raw.
  uint32_t AddRaw(std::vector<uint8_t> bytes);

  uint32_t CommandAddress(uint32_t command) const;
  std::vector<uint8_t> Bytes() const;
  uint32_t address() const { return address_; }

 private:
  struct Patch {
    uint32_t command, at, target;
  };
  uint32_t address_;
  std::vector<std::vector<uint8_t>> commands_;
  std::vector<Patch> targets_;
};

// Operand bytes of big-endian words, halves and bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words);

}  // namespace tb::test

namespace tb::test {

// Section names the image strings hold in tests.
inline constexpr const char* kMainSectionName = "model";
inline constexpr const char* kSecondSectionName = "verts";
inline constexpr const char* kThirdSectionName = "indices";

// A small model: a main section with the block's tables, two part bit sets
// of 2 bytes, a spare set of 1 byte, two bone matrices, one material slot,
// a device object list of one declaration, one vertex shader, one vertex
// buffer (usage byte 1) and one index buffer, one stream object and one
// index-buffer object. `relocated` puts the vertex data, the index data and
// the two objects into the second and third sections and reaches them
// through relocations; otherwise everything lies in the main section and
// only fix-ups link it.
struct SyntheticModel {
  // Offsets inside the main section.
  static constexpr uint32_t kMainSize = 0x400;
  static constexpr uint32_t kTextureTable = 0x100, kSets = 0x140, kSpareSet = 0x160;
  static constexpr uint32_t kMaterialTable = 0x180, kStreamTable = 0x190, kIndexTable = 0x194;
  static constexpr uint32_t kGroupSelection = 0x198, kBones = 0x200;
  static constexpr uint32_t kDeviceList = 0x2C0, kDeclarationWord = 0x304, kElements = 0x310;
  static constexpr uint32_t kShaderWord = 0x324, kPixelShaderWord = 0x32C;
  static constexpr uint32_t kVertexHeaderWord = 0x360, kVertexHeader = 0x370, kIndexHeader = 0x3A0;
  // Offsets of data, in the main section (plain) or the second and third.
  static constexpr uint32_t kPlainVertexData = 0x3C0, kPlainIndexData = 0x3E0;
  static constexpr uint32_t kPlainStreamObject = 0x240, kPlainIndexObject = 0x280;
  static constexpr uint32_t kSecondSize = 0x80, kThirdSize = 0x80;
  static constexpr uint32_t kVertexBytes = 0x20, kIndexBytes = 0x10, kIndexFormat = 0x19;
  // Words of the image (not of a section) that InitModelBlock copies.
  static constexpr uint32_t kTextureCount = 2, kMaterialCount = 1;

  ModelImage image;
  uint32_t texture_words = 0, material_words = 0, part_table = 0;
  std::vector<uint8_t> bytes;

  SyntheticModel(uint32_t address, bool relocated);
};

}  // namespace tb::test
