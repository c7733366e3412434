#pragma once
// The front-end bench with the text chain left real: the Direct3D stand-in's
// device, the text objects' tables, a bump heap for the text objects, and a
// glyph-table test font ("T", digits and '?', with a texture of their
// pictures) in the font words, laid out as the game's font loading lays out
// a font for a 1280 x 720 screen. Texts drawn through the menus' routines
// reach D3DDevice_DrawVerticesUP as one four-vertex fan per glyph; selection
// bars and the cursor's sprite (a ring) are recorded and drawn as immediate
// batches; image quads, models and sounds stay recorded. The game tests read the
// fans; the host tests draw the same frame on the native renderer.
#include <cstdint>
#include <string>
#include <vector>

#include "support/front_end_bench.h"

namespace tb::test {

// One glyph fan as the device got it: its corners' extent and the colour
// bytes of its first vertex.
struct GlyphQuad {
  float left, top, right, bottom;
  uint8_t alpha, red, green, blue;
};

class TextChainFixture : public FrontEndBench {
 protected:
  static constexpr uint32_t kScreenWidth = 1280, kScreenHeight = 720;
  // The stage list's caption and row area as a screen lays it out.
  static constexpr int32_t kListX = 50, kListTop = 60, kRowHeight = 12;
  static constexpr uint32_t kListRows = 20;
  // The test font's glyph cell: its picture is 5 x 7 texels, 1 in from the
  // cell's top left; the pen moves 10 a glyph.
  static constexpr int8_t kGlyphWidth = 8, kGlyphHeight = 10;

  void SetUp() override;
  void TearDown() override;

  // Keeps every glyph fan the device is given, then draws it as before
  // (through the native renderer's entry point where the program has it).
  void RecordGlyphQuads();
  const std::vector<GlyphQuad>& Quads() const { return quads_; }

  // The stage list entered, then one frame: the update, the caption opening
  // the list area, 20 rows ("T50000" .. "T50019", `highlighted` drawn with
  // its bar) and the cursor.
  void DrawStageListFrame(uint32_t highlighted = 3);

  // Whether the test font's picture of `c` has a texel at (column, row) of
  // the picture (false outside it and for a character the font lacks).
  static bool GlyphTexel(char16_t c, int column, int row);
  // The text of the stage-list frame's fans, six glyphs to a text: the
  // caption, then the rows.
  static std::u16string StageListFrameText();
  // Whether the cursor sprite's 16 x 16 picture has a texel at (x, y).
  static bool CursorTexel(uint32_t x, uint32_t y);

  uint32_t device() const { return device_; }

 private:
  uint32_t device_ = 0;
  uint32_t next_ = 0;
  std::vector<GlyphQuad> quads_;
};

}  // namespace tb::test
