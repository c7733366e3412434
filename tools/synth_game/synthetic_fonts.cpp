#include "synthetic_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tb::synth {
namespace {

constexpr int kAtlasWidth = 512;  // a multiple of 64, as the texture record needs
constexpr int kPadding = 1;       // clear texels around each glyph, so filtering never reaches a neighbour
constexpr uint32_t kClear = 0xFFFFFF00u;  // white at no coverage: edges fade without darkening
// The largest em over the line: the main font's leaves some three units
// between lines (DejaVu's glyphs span about one em from the top of "|" to
// the bottom of "j"); the small one's fills its line, so that the HUD's and
// the pages' few units stay legible.
double em_per_line(SyntheticFontKind kind) { return kind == SyntheticFontKind::kMain ? 0.8 : 1.0; }
// The units below a line's top its ink may reach: a highlighted row's bar
// ends 14 below the row's top (the main menu's, the lists'); the small font
// has its whole line.
int ink_band(SyntheticFontKind kind) { return kind == SyntheticFontKind::kMain ? 14 : kSmallFontLineHeight; }

struct Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// A glyph rasterised and placed on whole units of the layout: its box starts
// at a unit left of the pen and a unit above the baseline, and its coverage
// lies in that box at the texel offset the outline has.
struct Cell {
  char16_t character;
  int left, right, top, bottom;  // units, top and bottom above the baseline
  int advance;                   // units
  int ink_top, ink_bottom;       // texels above the baseline
  std::vector<uint8_t> coverage; // (right - left) x (top - bottom) units of texels
};

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceil_div(int a, int b) { return -floor_div(-a, b); }

bool rasterise(FT_Face face, char16_t c, Cell& cell) {
  if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0 || FT_Get_Char_Index(face, c) == 0) return false;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& b = g->bitmap;
  const int k = kFontTexelsPerUnit;
  cell.character = c;
  cell.advance = static_cast<int>(std::lround(double(g->advance.x) / 64.0 / k));
  const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
  cell.ink_top = g->bitmap_top;
  cell.ink_bottom = g->bitmap_top - h;
  cell.left = floor_div(g->bitmap_left, k);
  cell.right = std::max(cell.left + 1, ceil_div(g->bitmap_left + w, k));
  cell.top = std::max(1, ceil_div(g->bitmap_top, k));
  cell.bottom = std::min(cell.top - 1, floor_div(g->bitmap_top - h, k));
  const int tw = (cell.right - cell.left) * k, th = (cell.top - cell.bottom) * k;
  cell.coverage.assign(size_t(tw) * th, 0);
  const int dx = g->bitmap_left - cell.left * k, dy = cell.top * k - g->bitmap_top;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      cell.coverage[size_t(y + dy) * tw + size_t(x + dx)] = b.buffer[y * b.pitch + x];
  return true;
}

}  // namespace

int SyntheticFontLineHeight(SyntheticFontKind kind) {
  return kind == SyntheticFontKind::kMain ? kMainFontLineHeight : kSmallFontLineHeight;
}

std::u16string SyntheticFontCharacters() {
  std::u16string s;
  for (char16_t c = 0x21; c <= 0x7E; ++c) s.push_back(c);
  return s;
}

bool SyntheticFont(SyntheticFontKind kind, const std::string& main_allocator, const std::string& physical_allocator,
                   const std::string& font_type, const std::string& texture_type, test::FontPackageSpec& out,
                   std::string& error) {
  Library ft;
  if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, kSyntheticFontFile, 0, &ft.face) != 0) {
    error = std::string("cannot read the font face ") + kSyntheticFontFile;
    return false;
  }
  const int line = SyntheticFontLineHeight(kind), band = ink_band(kind), k = kFontTexelsPerUnit;
  // The largest em (in 1/64 texel steps) whose ink fits the band.
  std::vector<Cell> cells;
  int baseline = -1;
  for (auto em = static_cast<FT_F26Dot6>(std::lround(line * em_per_line(kind) * k * 64.0)); em > 64 * k; em -= 16) {
    if (FT_Set_Char_Size(ft.face, 0, em, 72, 72) != 0) {
      error = "the font face takes no size";
      return false;
    }
    cells.clear();
    int ink_top = 0, ink_bottom = 0;  // texels above the baseline
    for (char16_t c : SyntheticFontCharacters()) {
      Cell cell;
      if (!rasterise(ft.face, c, cell)) {
        error = "the font face has no glyph for " + std::string(1, static_cast<char>(c));
        return false;
      }
      ink_top = std::max(ink_top, cell.ink_top);
      ink_bottom = std::min(ink_bottom, cell.ink_bottom);
      cells.push_back(std::move(cell));
    }
    // The baseline on a whole unit, the band's spare texels shared above
    // and below the ink.
    baseline = static_cast<int>(std::lround(double(band * k + ink_top + ink_bottom) / 2.0 / k));
    if (baseline * k - ink_top >= 0 && baseline * k - ink_bottom <= band * k) break;
    baseline = -1;
  }
  if (baseline < 0) {
    error = "the glyphs do not fit their line";
    return false;
  }

  test::FontPackageSpec f;
  f.main_allocator = main_allocator;
  f.physical_allocator = physical_allocator;
  f.font_type = font_type;
  f.texture_type = texture_type;
  f.metrics[0] = line;
  f.metrics[1] = baseline;  // below the line's top
  f.metrics[2] = 1;
  f.word16 = u'?';
  f.word20 = 1;

  // Shelves of cells, left to right and top to bottom.
  int x = 0, y = 0, shelf = 0;
  struct Placed {
    int u, v;
  };
  std::vector<Placed> at;
  for (const Cell& c : cells) {
    const int w = (c.right - c.left) * k + 2 * kPadding, h = (c.top - c.bottom) * k + 2 * kPadding;
    if (x + w > kAtlasWidth) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    at.push_back({x + kPadding, y + kPadding});
    x += w;
    shelf = std::max(shelf, h);
  }
  f.texture_width = kAtlasWidth;
  f.texture_height = static_cast<uint16_t>(y + shelf);
  f.texels.assign(size_t(f.texture_width) * f.texture_height, kClear);
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const int tw = (c.right - c.left) * k, th = (c.top - c.bottom) * k;
    for (int yy = 0; yy < th; ++yy)
      for (int xx = 0; xx < tw; ++xx)
        f.texels[size_t(at[i].v + yy) * f.texture_width + size_t(at[i].u + xx)] =
            kClear | c.coverage[size_t(yy) * tw + size_t(xx)];
    test::FontGlyph g{};
    g.character = c.character;
    g.left = static_cast<int8_t>(c.left);
    g.width = static_cast<int8_t>(c.right - c.left);
    g.height = static_cast<int8_t>(c.top - c.bottom);
    g.u0 = static_cast<uint16_t>(at[i].u);
    g.v0 = static_cast<uint16_t>(at[i].v);
    g.u1 = static_cast<uint16_t>(at[i].u + tw);
    g.v1 = static_cast<uint16_t>(at[i].v + th);
    g.advance = static_cast<int16_t>(c.advance);
    g.top = static_cast<int16_t>(c.top);
    f.glyphs.push_back(g);
  }
  out = std::move(f);
  return true;
}

}  // namespace tb::synth
