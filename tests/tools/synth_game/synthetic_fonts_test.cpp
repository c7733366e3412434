// The synthetic game's two fonts as the screens lay them out: a glyph for
// every character, drawn unstretched inside its own box, ink within the line
// its rows allow, and the synthetic game's texts no wider than the places the
// screens draw them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/synthetic_stage.h"
#include "synthetic_fonts.h"

namespace {

using tb::synth::SyntheticFontKind;
using tb::test::FontGlyph;
using tb::test::FontPackageSpec;

constexpr SyntheticFontKind kKinds[] = {SyntheticFontKind::kMain, SyntheticFontKind::kSmall};
constexpr int kTexels = tb::synth::kFontTexelsPerUnit;

FontPackageSpec font_of(SyntheticFontKind kind) {
  FontPackageSpec font;
  std::string error;
  EXPECT_TRUE(tb::synth::SyntheticFont(kind, "main", "gpu", "dev", "tx2", font, error)) << error;
  return font;
}

const FontGlyph* glyph_of(const FontPackageSpec& font, char16_t c) {
  for (const FontGlyph& g : font.glyphs)
    if (g.character == c) return &g;
  return nullptr;
}

uint8_t coverage(const FontPackageSpec& font, int u, int v) { return font.texels[size_t(v) * font.texture_width + u] & 0xFF; }

// The width of a one-line text as the run drawing advances: a glyph's
// advance, and for a space the advance of "W" (the kind's space query).
int width_of(const FontPackageSpec& font, const std::string& text) {
  int w = 0;
  for (char c : text) {
    const FontGlyph* g = glyph_of(font, c == ' ' ? u'W' : char16_t(c));
    if (g == nullptr) return 100000;
    w += g->advance;
  }
  return w;
}

TEST(SyntheticFontsTest, EveryCharacterHasOneGlyphDrawnUnstretchedInItsOwnBox) {
  for (SyntheticFontKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const FontPackageSpec font = font_of(kind);
    ASSERT_EQ(font.texture_width % 64, 0);
    ASSERT_EQ(font.texels.size(), size_t(font.texture_width) * font.texture_height);
    EXPECT_EQ(font.metrics[0], tb::synth::SyntheticFontLineHeight(kind));
    EXPECT_EQ(font.word16, u'?');
    // Every printable ASCII character but the space: both cases, digits and
    // the marks the port's texts and the game's numbers use.
    EXPECT_EQ(font.glyphs.size(), 94u);
    std::vector<bool> owned(font.texels.size(), false);
    for (char16_t c = u'!'; c <= u'~'; ++c) {
      SCOPED_TRACE(static_cast<char>(c));
      const FontGlyph* g = glyph_of(font, c);
      ASSERT_NE(g, nullptr);
      // Texels per unit alike across and down: the quad shows its texels
      // at the layout's own proportions.
      EXPECT_EQ(g->u1 - g->u0, g->width * kTexels);
      EXPECT_EQ(g->v1 - g->v0, g->height * kTexels);
      ASSERT_LE(g->u1, font.texture_width);
      ASSERT_LE(g->v1, font.texture_height);
      EXPECT_GT(g->advance, 0);
      // No two boxes share a texel, and the texel around each is clear, so
      // filtering at a box's edge never takes a neighbour's ink.
      bool shared = false, inked = false;
      for (int v = g->v0 - 1; v <= g->v1; ++v)
        for (int u = g->u0 - 1; u <= g->u1; ++u) {
          const bool inside = u >= g->u0 && u < g->u1 && v >= g->v0 && v < g->v1;
          const bool in_texture = u >= 0 && v >= 0 && u < font.texture_width && v < font.texture_height;
          if (!in_texture) continue;
          if (!inside) {
            shared |= coverage(font, u, v) != 0;
            continue;
          }
          shared |= owned[size_t(v) * font.texture_width + u];
          owned[size_t(v) * font.texture_width + u] = true;
          inked |= coverage(font, u, v) != 0;
        }
      EXPECT_FALSE(shared);
      EXPECT_TRUE(inked);
    }
    // Clear texels are white at no coverage: an edge fades without darkening.
    EXPECT_EQ(font.texels[0], 0xFFFFFF00u);
  }
}

// The ink of every glyph lies within the line (between its top and the next
// line's) and ends where a highlighted row's bar does, 14 units below the
// row's top (the main menu's, the lists'), and the set as a whole takes most
// of it: the main font's lines lie 16 menu units apart on the mission panels,
// the small font's 10.5 on the in-game pages. Side by side the glyphs keep
// apart: each one's ink ends within its advance.
TEST(SyntheticFontsTest, InkFitsTheRowsAndEachGlyphItsAdvance) {
  for (SyntheticFontKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const FontPackageSpec font = font_of(kind);
    const int line = font.metrics[0] * kTexels, baseline = font.metrics[1] * kTexels;
    const int band = (kind == SyntheticFontKind::kMain ? 14 : font.metrics[0]) * kTexels;
    int highest = line, lowest = 0;  // texels below the line's top
    for (const FontGlyph& g : font.glyphs) {
      int right = 0;  // texels right of the pen
      for (int v = g.v0; v < g.v1; ++v)
        for (int u = g.u0; u < g.u1; ++u) {
          if (coverage(font, u, v) == 0) continue;
          const int y = baseline - g.top * kTexels + (v - g.v0);
          highest = std::min(highest, y);
          lowest = std::max(lowest, y + 1);
          right = std::max(right, g.left * kTexels + (u - g.u0) + 1);
        }
      EXPECT_LE(right, (g.advance + 1) * kTexels) << static_cast<char>(g.character);
    }
    EXPECT_GE(highest, 0);
    EXPECT_LE(lowest, band);
    EXPECT_GE(lowest - highest, band * 3 / 4);
  }
}

// Widths the screens give a text, in the units of the plane they draw in.
struct Place {
  const char* what;
  SyntheticFontKind kind;
  std::string text;
  int width;
};

TEST(SyntheticFontsTest, TheSyntheticTextsFitWhereTheScreensDrawThem) {
  const Place places[] = {
      // The mission panels' heading lines from x 55 of the 440-unit plane.
      {"chosen stage line", SyntheticFontKind::kMain, "STAGE 9: SYNTHETIC STAGE", 440 - 55},
      {"difficulty line", SyntheticFontKind::kMain, "MEDIUM LEVEL", 440 - 55},
      // An objective's letter at x 55, its text from x 75.
      {"objective label", SyntheticFontKind::kMain, "J", 75 - 55},
      // The status page's objective status at x 310.
      {"objective status", SyntheticFontKind::kMain, "COMPLETE", 440 - 310},
      // The difficulty screen's row names from x 150 to the bar's end at 240.
      {"difficulty row", SyntheticFontKind::kMain, "CUSTOM", 240 - 150},
      // The status page's outcome after its lead, from x 55.
      {"outcome line", SyntheticFontKind::kMain, "MISSION NOT COMPLETE", 440 - 55},
      // A numbered list's row text 15 units right of its number.
      {"row number", SyntheticFontKind::kMain, "9", 15},
      // The multiplayer menu's rows in a column 200 wide, after the number.
      {"multiplayer row", SyntheticFontKind::kMain, "SPLIT SCREEN", 200 - 15},
      // The options list's rows from x 55.
      {"options row", SyntheticFontKind::kMain, "Check for Updates", 440 - 55},
      // The back prompt, turned upright along its bar from y 241 to 307.
      {"back prompt", SyntheticFontKind::kSmall, "BACK", 307 - 241},
      // The stage grid's name under its cell, in the second font, before
      // the next column's name 80 units on.
      {"stage grid name", SyntheticFontKind::kSmall, std::string(std::begin(tb::test::kSyntheticStageShortName), std::end(tb::test::kSyntheticStageShortName) - 1), 80},
  };
  const FontPackageSpec main = font_of(SyntheticFontKind::kMain), small = font_of(SyntheticFontKind::kSmall);
  for (const Place& p : places)
    EXPECT_LE(width_of(p.kind == SyntheticFontKind::kMain ? main : small, p.text), p.width) << p.what;
}

}  // namespace
