#pragma once
// The synthetic game's two glyph-table fonts, rasterised from a Debian font
// file through FreeType: the main (menu) font and the small (message) font.
// Their line heights are the image's two font size words, so a text drawn at
// its font's default size keeps the glyphs' own units; the glyphs' texels are
// finer than those units, so a text magnified on the screen stays smooth.
#include <string>
#include <string_view>

#include "support/font_package.h"

namespace tb::synth {

enum class SyntheticFontKind { kMain, kSmall };

// The font face both fonts are drawn from (fonts-dejavu-core).
inline constexpr const char* kSyntheticFontFile = TB_SYNTH_FONT_FILE;

// The rows the fonts must fit: the mission panels' lines lie 16 menu units
// apart and a highlighted row's bar spans 16 units; the in-game pages' rows
// lie 10.5 units apart, and the options list's cursor starts half a row
// (the small size) below the list's top.
inline constexpr int kMainFontLineHeight = 16, kSmallFontLineHeight = 10;
// Texels per unit of the glyphs' layout.
inline constexpr int kFontTexelsPerUnit = 4;

int SyntheticFontLineHeight(SyntheticFontKind kind);

// Every character the fonts draw: the printable ASCII characters (the port's
// texts, key names and menu rows, the game's numbers and formats) but the
// space, which the run drawing advances over without a glyph.
std::u16string SyntheticFontCharacters();

// The font's package spec (allocators and type names as given, metrics line
// height, baseline depth and an advance factor of 1, the replacement
// character '?' in map word +16 and one style in +20); false with `error`
// set when the face cannot be read or a glyph does not fit the line.
bool SyntheticFont(SyntheticFontKind kind, const std::string& main_allocator, const std::string& physical_allocator,
                   const std::string& font_type, const std::string& texture_type, test::FontPackageSpec& out,
                   std::string& error);

}  // namespace tb::synth
