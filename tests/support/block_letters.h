#pragma once
// A font of block letters drawn on a 5 x 7 grid (capitals, digits and a few
// marks), each grid square `scale` texels, white where the letter is and
// clear around it: the text chain's tests find each letter's squares on the
// drawn picture. (The synthetic game's fonts are tools/synth_game's.)
#include <cstdint>
#include <string>

#include "support/font_package.h"

namespace tb::test {

inline constexpr int kBlockColumns = 5, kBlockRows = 7;
inline constexpr char16_t kBlockReplacement = u'?';
// A line: the letter's seven squares and three between lines.
inline constexpr int BlockLetterLineHeight(int scale) { return 10 * scale; }

// Whether the letter's grid square (column, row) is set; false for a
// character the font does not have.
bool BlockLetterSquare(char16_t c, int column, int row);

// The package spec: allocators and type names as given, metrics line
// height and baseline depth in pixels and an advance factor of 1, the
// replacement character in map word +16 and one style in word +20.
FontPackageSpec BlockLetterFont(int scale, const std::string& main_allocator, const std::string& physical_allocator,
                                const std::string& font_type, const std::string& texture_type);

}  // namespace tb::test
