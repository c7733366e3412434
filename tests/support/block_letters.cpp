/*
 * Draws a small block font from a table of letter pictures. BlockLetterSquare answers whether one
 * square of a character is inked, and BlockLetterFont paints the same pictures into a texture and
 * describes each with a glyph record. Since both read one table, a change to a picture shows in
 * the squares and the texels alike.
 */
#include "support/block_letters.h"

#include <array>

namespace tb::test {
namespace {

// A character and its picture, one string per row from the top, with '#' for ink. Rows must be
// kBlockColumns characters long, because both readers index them by column without looking for the
// end.
struct Letter {
  char16_t character;
  const char* rows[kBlockRows];
};

// Drawn for this font: plain strokes one square wide.
constexpr std::array<Letter, 44> kLetters = {{
    {u'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {u'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {u'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {u'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {u'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {u'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {u'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {u'J', {"    #", "    #", "    #", "    #", "    #", "#   #", " ### "}},
    {u'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {u'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {u'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {u'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {u'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {u'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {u'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {u'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {u'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {u'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {u'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {u'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {u'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {u'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {u'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {u'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {u'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {u'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {u'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {u'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {u'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {u'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {u'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {u'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {u'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
    {u',', {"     ", "     ", "     ", "     ", "     ", "  #  ", " #   "}},
    {u':', {"     ", "  #  ", "     ", "     ", "     ", "  #  ", "     "}},
    {u'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {u'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {u'%', {"##  #", "##  #", "   # ", "  #  ", " #   ", "#  ##", "#  ##"}},
}};

constexpr int kCellsPerRow = 16;
constexpr uint32_t kInk = 0xFFFFFFFFu;  // opaque white

// A linear search that gives null for characters outside the table, such as the space and
// lower-case letters.
const Letter* find(char16_t c) {
  for (const Letter& l : kLetters)
    if (l.character == c) return &l;
  return nullptr;
}

}  // namespace

bool BlockLetterSquare(char16_t c, int column, int row) {
  // The bounds are tested before the table is indexed, so squares around the letter read as blank,
  // as do characters that have no picture.
  if (column < 0 || column >= kBlockColumns || row < 0 || row >= kBlockRows) return false;
  const Letter* l = find(c);
  return l != nullptr && l->rows[row][column] == '#';
}

// Scale is the side of one square in texels. Glyph width and height are stored as int8_t, so with
// seven rows a scale above 18 would exceed 127.
FontPackageSpec BlockLetterFont(int scale, const std::string& main_allocator, const std::string& physical_allocator,
                                const std::string& font_type, const std::string& texture_type) {
  FontPackageSpec f;
  f.main_allocator = main_allocator;
  f.physical_allocator = physical_allocator;
  f.font_type = font_type;
  f.texture_type = texture_type;
  f.metrics[0] = BlockLetterLineHeight(scale);
  f.metrics[1] = 7 * scale;   // baseline below the line's top
  f.metrics[2] = 1;           // the factor of the advances
  f.word16 = kBlockReplacement;
  f.word20 = 1;
  // Cells of 8 x 8 squares, the letter one square in from the cell's corner.
  const int cell = 8 * scale;
  // Rounds up so a part-filled last row is kept: 44 letters at 16 per row need 3 rows. At scale 2
  // the cells are 16 texels wide and the texture is 256 by 48.
  const auto rows = static_cast<int>((kLetters.size() + kCellsPerRow - 1) / kCellsPerRow);
  f.texture_width = static_cast<uint16_t>(kCellsPerRow * cell);
  f.texture_height = static_cast<uint16_t>(rows * cell);
  // Texels start at zero and only inked squares are painted, which leaves the margins between
  // letters empty.
  f.texels.assign(size_t(f.texture_width) * f.texture_height, 0);
  for (size_t i = 0; i < kLetters.size(); ++i) {
    // Index 17, the R, falls in column 1 of row 1; at scale 2 both its corner coordinates are 16 +
    // 2 = 18. The one-square margin separates it from the cells to the left and above.
    const int u0 = int(i % kCellsPerRow) * cell + scale, v0 = int(i / kCellsPerRow) * cell + scale;
    // Dividing by the scale maps a texel back to its square, so a '#' becomes a solid block of
    // scale by scale texels.
    for (int y = 0; y < kBlockRows * scale; ++y)
      for (int x = 0; x < kBlockColumns * scale; ++x)
        if (kLetters[i].rows[y / scale][x / scale] == '#')
          f.texels[size_t(v0 + y) * f.texture_width + size_t(u0 + x)] = kInk;
    FontGlyph g{};
    g.character = kLetters[i].character;
    g.left = 0;
    g.width = static_cast<int8_t>(kBlockColumns * scale);
    g.height = static_cast<int8_t>(kBlockRows * scale);
    g.u0 = uint16_t(u0);
    g.v0 = uint16_t(v0);
    // The far corner is exclusive: at scale 2 a letter of five columns that starts at 18 ends at
    // 28.
    g.u1 = uint16_t(u0 + kBlockColumns * scale);
    g.v1 = uint16_t(v0 + kBlockRows * scale);
    // Six squares for a five-square letter leave one blank square before the next.
    g.advance = static_cast<int16_t>(6 * scale);
    // Equals the baseline distance in metrics[1]; the two should change together.
    g.top = static_cast<int16_t>(7 * scale);
    // Glyphs keep the order of the table, not of character codes: the digits come after Z.
    f.glyphs.push_back(g);
  }
  return f;
}

}  // namespace tb::test
