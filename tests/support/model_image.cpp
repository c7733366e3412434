/*
 * Lays out big-endian guest images in byte vectors. ModelImage collects sections, relocations,
 * data blocks and header words, and Bytes() works out the offsets anew from those lists, so it can
 * run repeatedly while an image is being put together. DrawListImage keeps its commands apart in
 * the same way and patches branch targets when it joins them. SyntheticModel drives ModelImage: it
 * fills a main section, links it by fix-ups or relocations, appends tables, sets the header and
 * finishes a few words in the built bytes. Sections and relocations come before data, whose
 * addresses depend on their sizes.
 */
#include "support/model_image.h"

#include <cstring>

namespace tb::test {

namespace {
void grow(std::vector<uint8_t>& b, size_t n) {
  // Growth is zero-filled and nothing shrinks, so fields may be written in any order and gaps read
  // as 0.
  if (b.size() < n) b.resize(n, 0);
}
// `a` has to be a power of two for the mask to work: align(358, 16) is 373 & ~15 = 368.
uint32_t align(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }
}  // namespace

void PutU8(std::vector<uint8_t>& b, uint32_t at, uint8_t v) {
  grow(b, at + 1);
  b[at] = v;
}
void PutU16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
  grow(b, at + 2);
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void PutU32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  grow(b, at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void PutF32(std::vector<uint8_t>& b, uint32_t at, float v) {
  uint32_t bits;
  // Copies the bit pattern rather than converting: 1.0f is stored as 3F 80 00 00.
  std::memcpy(&bits, &v, 4);
  PutU32(b, at, bits);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  uint32_t at = 0;
  for (uint32_t w : words) PutU32(b, at, w), at += 4;
  return b;
}

uint32_t ModelImage::AddSection(ImageSection section) {
  // A size larger than the bytes is kept, and the rest of a stored section reads as zeros. A
  // smaller one is raised, so the copy in Bytes() cannot run into the next section.
  if (section.size < section.bytes.size()) section.size = static_cast<uint32_t>(section.bytes.size());
  sections_.push_back(std::move(section));
  return static_cast<uint32_t>(sections_.size() - 1);
}

uint32_t ModelImage::AddData(std::vector<uint8_t> data) {
  data_.push_back(std::move(data));
  // A full layout runs just to refresh data_offsets_. The address returned holds while only data
  // and header words follow; one more relocation would shift it by 16 bytes.
  Bytes();
  return address_ + data_offsets_.back();
}

std::vector<uint8_t> ModelImage::Bytes() {
  std::vector<uint8_t> b(kHeaderSize, 0);
  const uint32_t n = static_cast<uint32_t>(sections_.size());
  const uint32_t table = kHeaderSize;
  const uint32_t entries = table + 16;
  // With one section named "model", the entries start at 344 and the names at 352; the terminating
  // zero ends them at 358, and the first descriptor lands at 368.
  uint32_t at = entries + 8 * n;
  std::vector<uint32_t> names(n), descriptors(n), stored(n);
  for (uint32_t i = 0; i < n; ++i) {
    names[i] = at;
    for (char c : sections_[i].name) PutU8(b, at++, uint8_t(c));
    PutU8(b, at++, 0);
  }
  at = align(at, 16);
  for (uint32_t i = 0; i < n; ++i) {
    descriptors[i] = at;
    at += 24 + 8 * static_cast<uint32_t>(sections_[i].fixups.size());
    at = align(at, 16);
  }
  const uint32_t relocations = at;
  at += 16 * static_cast<uint32_t>(relocations_.size());
  for (uint32_t i = 0; i < n; ++i) {
    at = align(at, 16);
    // A section that is not stored takes no room, and its descriptor gets a plain 0 instead of an
    // address. Stored bytes start on 16 whatever alignment the section asks for; that value is
    // just recorded in the descriptor.
    stored[i] = sections_[i].stored ? at : 0;
    if (sections_[i].stored) at += sections_[i].size;
  }
  at = align(at, 16);
  // Fills the member itself, because AddData reads its last entry after this returns.
  std::vector<uint32_t>& data_at = data_offsets_;
  data_at.clear();
  for (const auto& d : data_) {
    data_at.push_back(at);
    at += align(static_cast<uint32_t>(d.size()), 16);
  }
  // Sizes the whole image now; the byte loops below index b directly and rely on it.
  grow(b, at);
  PutU32(b, table, address_ + entries);
  PutU32(b, table + 4, n);
  PutU32(b, table + 8, address_ + relocations);
  PutU32(b, table + 12, static_cast<uint32_t>(relocations_.size()));
  descriptors_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const auto& s = sections_[i];
    descriptors_.push_back(address_ + descriptors[i]);
    PutU32(b, entries + 8 * i, address_ + descriptors[i]);
    PutU32(b, entries + 8 * i + 4, address_ + names[i]);
    const uint32_t d = descriptors[i];
    PutU32(b, d, s.size);
    PutU32(b, d + 4, s.alignment);
    PutU32(b, d + 8, s.stored ? address_ + stored[i] : 0);
    PutU32(b, d + 12, s.pointer_fixups ? 1 : 0);
    PutU32(b, d + 16, static_cast<uint32_t>(s.fixups.size()));
    PutU32(b, d + 20, 0);
    for (size_t k = 0; k < s.fixups.size(); ++k) {
      PutU32(b, d + 24 + 8 * static_cast<uint32_t>(k), s.fixups[k].first);
      PutU32(b, d + 28 + 8 * static_cast<uint32_t>(k), s.fixups[k].second);
    }
    if (s.stored)
      for (size_t k = 0; k < s.bytes.size(); ++k) b[stored[i] + k] = s.bytes[k];
  }
  for (size_t r = 0; r < relocations_.size(); ++r) {
    const auto& x = relocations_[r];
    const uint32_t o = relocations + 16 * static_cast<uint32_t>(r);
    PutU32(b, o, x.holder);
    PutU32(b, o + 4, x.holder_offset);
    PutU32(b, o + 8, x.target);
    PutU32(b, o + 12, x.target_offset);
  }
  for (size_t i = 0; i < data_.size(); ++i)
    for (size_t k = 0; k < data_[i].size(); ++k) b[data_at[i] + k] = data_[i][k];
  PutU32(b, 240, address_ + table);
  // Written last and in call order, so a header word may replace the one at 240, and the last
  // value set for an offset wins.
  for (const auto& [offset, value] : header_words_) PutU32(b, offset, value);
  return b;
}

uint32_t DrawListImage::Add(uint8_t opcode, std::vector<uint8_t> operands) {
  std::vector<uint8_t> c(4, 0);
  c.insert(c.end(), operands.begin(), operands.end());
  while (c.size() % 4) c.push_back(0);
  // The length counts the head and the padding, so it is written after both: 5 operand bytes make
  // 9, padded to 12, and 12 is stored. The total has to fit 16 bits.
  PutU16(c, 0, static_cast<uint16_t>(c.size()));
  c[2] = opcode;
  commands_.push_back(std::move(c));
  return static_cast<uint32_t>(commands_.size() - 1);
}

uint32_t DrawListImage::AddWords(uint8_t opcode, std::vector<uint32_t> words) {
  std::vector<uint8_t> b;
  uint32_t at = 0;
  for (uint32_t w : words) PutU32(b, at, w), at += 4;
  return Add(opcode, std::move(b));
}

uint32_t DrawListImage::AddRaw(std::vector<uint8_t> bytes) {
  commands_.push_back(std::move(bytes));
  return static_cast<uint32_t>(commands_.size() - 1);
}

uint32_t DrawListImage::CommandAddress(uint32_t command) const {
  uint32_t at = address_;
  // Sums the commands ahead, so appending more leaves an address unchanged. An index equal to the
  // command count gives the end of the list; a larger one reads past the vector.
  for (uint32_t i = 0; i < command; ++i) at += static_cast<uint32_t>(commands_[i].size());
  return at;
}

std::vector<uint8_t> DrawListImage::Bytes() const {
  std::vector<uint8_t> b;
  for (const auto& c : commands_) b.insert(b.end(), c.begin(), c.end());
  // Patching after the join lets a branch name a command added later. The first operand word is at
  // 4, and it must already exist as a placeholder, or the write lands in the following command.
  for (const auto& p : targets_) PutU32(b, CommandAddress(p.command) - address_ + p.at, CommandAddress(p.target));
  return b;
}

}  // namespace tb::test

namespace tb::test {

SyntheticModel::SyntheticModel(uint32_t address, bool relocated) : image(address) {
  using M = SyntheticModel;
  ImageSection main{kMainSectionName, kMainSize, 128};
  // Takes the full size at once, because the Put calls below write into the bytes without touching
  // `size`.
  main.bytes.assign(kMainSize, 0);
  main.Pointer(0, kTextureTable);
  for (uint32_t s = 0; s < 4; ++s) main.Pointer(8 + 4 * s, kSets + 8 * s);
  main.Pointer(24, kSpareSet);
  main.Pointer(36, kBones);
  main.Pointer(40, kMaterialTable);
  main.Pointer(48, kStreamTable);
  main.Pointer(52, kIndexTable);
  main.Pointer(60, kGroupSelection);
  // Bones: identity and a translation by (1, 2, 3).
  for (uint32_t b = 0; b < 2; ++b)
    for (uint32_t i = 0; i < 4; ++i) PutF32(main.bytes, kBones + 64 * b + 20 * i, 1.0f);
  // A matrix is 64 bytes with its ones at 0, 20, 40 and 60; the translation takes the first three
  // words of the last row, at 48, 52 and 56.
  PutF32(main.bytes, kBones + 64 + 48, 1), PutF32(main.bytes, kBones + 64 + 52, 2),
      PutF32(main.bytes, kBones + 64 + 56, 3);
  // The device object list.
  const uint32_t L = kDeviceList;
  // The list's 14 words fill 0x2C0 to 0x2F7, so its slot arrays can begin right behind it.
  main.Pointer(L + 0, 0x2F8);  // pixel slots: one pointer to the pixel shader word
  main.Pointer(0x2F8, kPixelShaderWord);
  PutU32(main.bytes, kPixelShaderWord, 0x83400100);
  main.Pointer(L + 4, 0x2FC);  // pixel data words
  PutU32(main.bytes, 0x2FC, 0xD0D0);
  PutU32(main.bytes, L + 8, 1);
  main.Pointer(L + 12, 0x320);  // vertex slots
  main.Pointer(0x320, kShaderWord);
  PutU32(main.bytes, kShaderWord, 0x83400000);
  main.Pointer(L + 16, 0x328);
  PutU32(main.bytes, 0x328, 0xDA7A);
  PutU32(main.bytes, L + 20, 1);
  main.Pointer(L + 24, 0x300);  // declaration slots
  main.Pointer(0x300, kDeclarationWord);
  main.Pointer(L + 28, 0x308);  // element lists
  main.Pointer(0x308, kElements);
  PutU32(main.bytes, L + 32, 1);
  main.Pointer(L + 36, 0x350);  // vertex buffers
  // The vertex header is reached in two steps, 0x350 to 0x360 to 0x370, while the index slot at
  // 0x380 points straight at its header. The data pointers at 0x354 and 0x384 are left for the
  // branches below.
  main.Pointer(0x350, kVertexHeaderWord);
  main.Pointer(kVertexHeaderWord, kVertexHeader);
  PutU32(main.bytes, 0x358, kVertexBytes);
  main.Pointer(L + 40, 0x35C);
  PutU8(main.bytes, 0x35C, 1);
  PutU32(main.bytes, L + 44, 1);
  main.Pointer(L + 48, 0x380);  // index buffers
  main.Pointer(0x380, kIndexHeader);
  PutU32(main.bytes, 0x388, kIndexBytes);
  PutU32(main.bytes, 0x38C, kIndexFormat);
  PutU32(main.bytes, L + 52, 1);

  if (!relocated) {
    main.Pointer(0x354, kPlainVertexData);
    main.Pointer(0x384, kPlainIndexData);
    main.Pointer(kStreamTable, kPlainStreamObject);
    main.Pointer(kIndexTable, kPlainIndexObject);
    main.Pointer(kPlainStreamObject + 32, kVertexHeader);
    PutU32(main.bytes, kPlainStreamObject + 44, 12);
    main.Pointer(kPlainIndexObject + 32, kIndexHeader);
    PutU32(main.bytes, kPlainIndexObject + 40, 6);
    PutU32(main.bytes, kPlainIndexObject + 48, 4);
    image.AddSection(std::move(main));
  } else {
    const uint32_t m = image.AddSection(std::move(main));
    // The second section holds the vertex data at 0 and the stream object
    // at 0x40; it travels as zeros with plain-value fix-ups.
    ImageSection second{kSecondSectionName, kSecondSize, 16, false};
    // No bytes travel with this section, so its one nonzero word has to be a fix-up. As a plain
    // value it stays 12; as a pointer fix-up it would become the section's address plus 12.
    second.pointer_fixups = false;
    second.fixups = {{0x40 + 44, 12}};
    const uint32_t v = image.AddSection(std::move(second));
    // The third holds the index data at 0 and the index object at 0x40.
    ImageSection third{kThirdSectionName, kThirdSize, 16};
    third.bytes.assign(kThirdSize, 0);
    PutU32(third.bytes, 0x40 + 40, 6);
    PutU32(third.bytes, 0x40 + 48, 4);
    const uint32_t x = image.AddSection(std::move(third));
    // Relocations name sections by entry index, so all three have to be added first. This one
    // makes word 0x354 of the main section point at the start of the second.
    image.AddRelocation({m, 0x354, v, 0});
    image.AddRelocation({m, 0x384, x, 0});
    image.AddRelocation({m, kStreamTable, v, 0x40});
    image.AddRelocation({m, kIndexTable, x, 0x40});
    // The links also run back: both objects point at headers that stay in the main section.
    image.AddRelocation({v, 0x40 + 32, m, kVertexHeader});
    image.AddRelocation({x, 0x40 + 32, m, kIndexHeader});
  }
  // Image tables: texture and material words, and a part table of three
  // parts (bits 0, 5 and 9; the second starts hidden).
  texture_words = image.AddData(Words({0x83500000, 0x83500100}));
  material_words = image.AddData(Words({0x83600000}));
  std::vector<uint8_t> parts(8 + 3 * 80, 0);
  PutU32(parts, 0, 3);
  // AddData takes its own copy, at this moment holding the count alone. The full 248 bytes, an
  // 8-byte head and three 80-byte entries, are reserved here so the later writes have their room.
  const uint32_t parts_at = image.AddData(parts);
  PutU32(parts, 4, parts_at + 8);
  for (uint32_t i = 0; i < 3; ++i) PutU32(parts, 8 + 80 * i + 8, std::vector<uint32_t>{0, 5, 9}[i]);
  PutU8(parts, 8 + 80 + 76, 1);
  part_table = parts_at;
  image.SetHeader(28, kTextureCount);
  image.SetHeader(124, texture_words);
  image.SetHeader(244, material_words);
  image.SetHeader(248, kMaterialCount);
  image.SetHeader(40, part_table);
  image.SetHeader(48, 2);
  image.SetHeader(120, 1);
  // An offset inside the main section, unlike the table words above, which are guest addresses.
  image.SetHeader(256, kDeviceList);
  bytes = image.Bytes();
  // The part table's own pointer, now that its place is known.
  PutU32(bytes, part_table - address + 4, part_table + 8);
  // Goes into the built bytes, so `bytes` is the finished model and another image.Bytes() would
  // lack these words. The second part starts at +88 of the table, with its bit number at +96 and
  // its hidden flag at +164.
  for (uint32_t i = 0; i < 3; ++i) PutU32(bytes, part_table - address + 8 + 80 * i + 8, std::vector<uint32_t>{0, 5, 9}[i]);
  PutU8(bytes, part_table - address + 8 + 80 + 76, 1);
  (void)M::kMainSize;
}

}  // namespace tb::test
