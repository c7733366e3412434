/*
 * Builds a font package in memory from a glyph list and texels. The data entry, record and
 * resource are laid out as separate byte buffers, then joined into one section, with the texels in
 * a second. Pointer words are first written as offsets within the entry they point to, and the
 * fixup lists name each of those words. A pointer added to the layout therefore needs both its
 * offset and a fixup.
 */
#include "support/font_package.h"

#include <algorithm>

namespace tb::test {
namespace {

// Symbols of the package. Entries are looked at from the last symbol of the
// section down: the record (its handler makes the texture header) and the
// data (no type) before the font resource, which the lookup keeps.
constexpr uint32_t kResourceSymbol = 1, kDataSymbol = 2, kRecordSymbol = 3, kTexelSymbol = 4;

// A zero-filled buffer written in big-endian order. take() hands out offsets rather than pointers,
// so they stay valid when the vector grows. Sizes round up to 4, so take(10) uses 12 bytes and the
// next block stays word-aligned.
struct Bytes {
  std::vector<uint8_t> v;
  uint32_t take(uint32_t size) {
    const auto at = static_cast<uint32_t>(v.size());
    v.resize(v.size() + ((size + 3) & ~3u), 0);
    return at;
  }
  void u8(uint32_t at, uint8_t x) { v[at] = x; }
  void u16(uint32_t at, uint16_t x) {
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
  }
  void u32(uint32_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (24 - 8 * i));
  }
  // At most three characters are copied, so the fourth byte stays 0 as the terminator.
  void text(uint32_t at, const std::string& s) { std::copy_n(s.begin(), std::min<size_t>(s.size(), 3), v.begin() + at); }
};

bool prime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

}  // namespace

// Takes the first prime from 2 * glyphs + 1 up: 3 glyphs give 7, and 4 give 9, which moves on to
// 11. There are always more buckets than glyphs, so each insertion finds a free one.
uint32_t FontBucketCount(size_t glyphs) {
  auto n = static_cast<uint32_t>(2 * glyphs + 1);
  while (!prime(n)) ++n;
  return n;
}

std::vector<uint8_t> FontPackage(PackageSpec spec, const FontPackageSpec& font) {
  // The data entry: its first bytes stay 0 (no type), then the texture
  // header the record's handler fills, the character map, the face.
  Bytes data;
  data.take(16);
  const uint32_t header = data.take(64);
  const uint32_t map = data.take(44);
  const uint32_t buckets_n = FontBucketCount(font.glyphs.size());
  const uint32_t buckets = data.take(4 * buckets_n + 4);
  const uint32_t faces = data.take(4);
  const uint32_t face = data.take(16);
  const uint32_t metrics = data.take(12);
  const uint32_t glyphs = data.take(20 * static_cast<uint32_t>(font.glyphs.size()) + 20);
  const uint32_t kerning = data.take(4);

  data.u32(map + 12, static_cast<uint32_t>(font.glyphs.size()));
  data.u16(map + 16, font.word16);
  data.u32(map + 20, font.word20);
  data.u32(map + 24, buckets_n);  // every bucket may be probed
  data.u32(map + 28, buckets);
  data.u32(map + 32, buckets_n);
  // 0xFFFF in a bucket's first half marks it empty, so the font cannot hold that character.
  for (uint32_t i = 0; i < buckets_n; ++i) data.u16(buckets + 4 * i, 0xFFFF);
  // Probes start at the bucket after the character's home.
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const uint32_t c = font.glyphs[i].character;
    // With 7 buckets, 'A' (65) has home 65 % 7 = 2 and goes into bucket 3. 'H' (72) has the same
    // home, finds 3 taken and goes into 4. As j runs up to buckets_n, the home bucket itself is
    // tried last.
    for (uint32_t j = 1; j <= buckets_n; ++j) {
      const uint32_t at = buckets + 4 * ((c + j) % buckets_n);
      if (data.v[at] != 0xFF || data.v[at + 1] != 0xFF) continue;
      data.u16(at, uint16_t(c));
      data.u16(at + 2, uint16_t(i));
      break;
    }
  }
  data.u32(faces, face);
  data.u32(face, metrics);
  // Zero is the offset of the record's first byte; the fixup to kRecordSymbol covers this word.
  data.u32(face + 4, 0);  // the texture record
  data.u32(face + 8, glyphs);
  data.u32(face + 12, kerning);
  for (int k = 0; k < 3; ++k) data.u32(metrics + 4 * k, static_cast<uint32_t>(font.metrics[k]));
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    const FontGlyph& g = font.glyphs[i];
    const uint32_t at = glyphs + 20 * static_cast<uint32_t>(i);
    // The casts keep the bit pattern, so a left bearing of -1 is stored as 0xFF.
    data.u8(at, uint8_t(g.left));
    data.u8(at + 2, uint8_t(g.width));
    data.u8(at + 3, uint8_t(g.height));
    data.u16(at + 4, g.u0);
    data.u16(at + 6, g.v0);
    data.u16(at + 8, g.u1);
    data.u16(at + 10, g.v1);
    data.u16(at + 12, uint16_t(g.advance));
    data.u16(at + 14, 0xFFFF);  // no kerning pairs
    data.u16(at + 16, uint16_t(g.top));
    data.u16(at + 18, g.character);
  }
  data.u8(kerning, 0xFF);

  Bytes record;
  record.take(kFontRecordBytes);
  record.text(0, font.texture_type);
  record.u32(24, kFontTextureFormat);
  record.u32(28, 0);  // one 2D texture
  record.u16(36, font.texture_width);
  record.u16(38, font.texture_height);
  record.u32(40, 0);  // the texels' address once fixed
  record.u32(44, 0);
  record.u8(48, 1);   // one level
  record.u32(52, header);

  Bytes resource;
  resource.take(64);
  resource.text(0, font.font_type);
  resource.u32(24, map);
  resource.u32(28, faces);
  resource.u8(32, 1);

  std::vector<uint8_t> texels(size_t(font.texels.size()) * 4);
  // The highest byte of each texel goes first: 0x11223344 becomes 11 22 33 44.
  for (size_t i = 0; i < font.texels.size(); ++i)
    for (int b = 0; b < 4; ++b) texels[4 * i + b] = uint8_t(font.texels[i] >> (24 - 8 * b));

  std::vector<uint8_t> section = resource.v;
  // Each start is taken just before its entry is appended, so it matches the symbol offset below.
  // The resource fills 64 bytes, which puts the data at 64.
  const auto data_at = static_cast<uint32_t>(section.size());
  section.insert(section.end(), data.v.begin(), data.v.end());
  const auto record_at = static_cast<uint32_t>(section.size());
  section.insert(section.end(), record.v.begin(), record.v.end());
  const auto size = [](const Bytes& b) { return static_cast<uint32_t>(b.v.size()); };

  // The joined section can be moved because the symbol sizes come from the separate buffers. The
  // texels are copied, as their size is still read below.
  spec.sections = {{font.main_allocator, 4, std::move(section)}, {font.physical_allocator, 12, texels}};
  spec.symbols = {{kResourceSymbol, 1, 0, size(resource)},
                  {kDataSymbol, 1, data_at, size(data)},
                  {kRecordSymbol, 1, record_at, size(record)},
                  {kTexelSymbol, 2, 0, static_cast<uint32_t>(texels.size())}};
  // Each entry gives the symbol holding the pointers, the symbol they point into, and the words'
  // offsets within the holder. Those offsets count from the holder's own start, not from the
  // section's.
  spec.fixups[0] = {{kRecordSymbol, kDataSymbol, {52}},
                    {kRecordSymbol, kTexelSymbol, {40}},
                    {kDataSymbol, kDataSymbol, {map + 28, faces, face, face + 8, face + 12}},
                    {kDataSymbol, kRecordSymbol, {face + 4}},
                    {kResourceSymbol, kDataSymbol, {24, 28}}};
  // Drops anything the caller's spec had here, since the texels hold no pointers.
  spec.fixups[1].clear();
  return BuildPackage(spec).bytes;
}

}  // namespace tb::test
