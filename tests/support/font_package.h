#pragma once
// A glyph-table font as a resource package, as the font loader finds it by
// name: the font resource, a data entry and the texture record entry (whose
// type's handler makes the texture header over the texels); the named
// lookup visits them from the last and keeps the font resource. The texels lie in a section of
// physical memory, page-aligned, so the texture's fetch words can hold their
// address. Shared by the tests and the synthetic game.
#include <cstdint>
#include <string>
#include <vector>

#include "support/package_writer.h"

namespace tb::test {

struct FontGlyph {
  char16_t character;
  int8_t left, width, height;
  uint16_t u0, v0, u1, v1;  // texels
  int16_t advance, top;
};

struct FontPackageSpec {
  std::string main_allocator, physical_allocator;
  std::string font_type, texture_type;  // at most 3 characters each
  // Line height, baseline depth, the third metric.
  int32_t metrics[3] = {0, 0, 0};
  uint16_t word16 = 0;  // character map words +16 and +20
  uint32_t word20 = 0;
  std::vector<FontGlyph> glyphs;
  // 8-bit RGBA texels, row by row; width a multiple of 64.
  uint16_t texture_width = 0, texture_height = 0;
  std::vector<uint32_t> texels;
};

// The linear 8_8_8_8 texture format the record names, and where things lie
// in the package's data entry (for tests that read them after the load).
inline constexpr uint32_t kFontTextureFormat = 6u | (0x688u << 18);
inline constexpr uint32_t kFontRecordBytes = 64;

// `spec` gives the magic and signature; its sections, symbols and fixups are
// replaced.
std::vector<uint8_t> FontPackage(PackageSpec spec, const FontPackageSpec& font);

// The open hash's bucket count the package uses for `glyphs` characters.
uint32_t FontBucketCount(size_t glyphs);

}  // namespace tb::test
