// The in-game menu's flat pieces: the tab quads and their page highlight,
// the two symmetric face meshes, and drawing them through the immediate
// batch.
#include <cmath>

#include "game_menus/game_menus.h"
#include "game_menus/in_game_menu.h"
#include "game_menus/menu_pad.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::menu_calls;

namespace {

constexpr uint32_t kMenuVertexSize = 28;
// Five tabs of four vertices make the 20 records that are reset on each highlight; the last four
// are reached only by page 5.
constexpr uint32_t kTabRecords = 20, kLastPageRecords = 24;  // page 5 lights the flicker quad's four
constexpr uint32_t kFaceScale = 0x82003EA4, kFaceGreen = kConst3864, kFaceGreenBase = 0x82003EA8;
constexpr uint8_t kFaceAlpha = 176;

void vertex(uint8_t* base, uint32_t at, float x, float z, const uint8_t (&rgba)[4]) {
  // The word is copied into y, u and v as raw bits, without a conversion from integer to float.
  const uint32_t zero = Load32(base, kConstA80);
  MenuVertex& v = View<MenuVertex>(base, at);
  v.x = x;
  v.y = zero;
  v.z = z;
  v.word12 = 0;
  v.u = zero;
  v.v = zero;
  for (uint32_t i = 0; i < 4; ++i) v.colour[i] = rgba[i];
}

// Alpha is left alone, so lighting or dimming a tab keeps the opacity it was built with.
void colour(uint8_t* base, uint32_t at, uint8_t r, uint8_t g, uint8_t b) {
  MenuVertex& v = View<MenuVertex>(base, at);
  v.colour[0] = r;
  v.colour[1] = g;
  v.colour[2] = b;
}

void batch_vertices(PPCContext& ctx, uint8_t* base, uint32_t records, std::initializer_list<uint32_t> order) {
  for (uint32_t i : order) slots::ImmediateBatchVertex.Call(ctx, base, records + kMenuVertexSize * i);
}

}  // namespace

// Rows become x and columns become z. The vertices run column first, the order DrawFlatQuad's two
// triangles expect, and the result is the address 112 bytes on, where a following quad can start.
// A start of 10, offset 5 and step 20 give rows 15 and 35.
TB_GUEST_SIGNED_FUNCTION(BuildMenuQuad, uint32_t out, int32_t start_row, int32_t start_column, int32_t row_step,
                         int32_t column_step, int32_t row_offset, int32_t column_offset) {
  const int32_t a = start_row + row_offset, b = start_column + column_offset;
  const int32_t step_a = row_step, step_b = column_step;
  const uint8_t rgba[4] = {32, 112, 32, 240};
  for (int32_t row : {a, a + step_a}) {
    for (int32_t column : {b, b + step_b}) {
      vertex(base, out, static_cast<float>(row), static_cast<float>(column), rgba);
      out += kMenuVertexSize;
    }
  }
  return out;
}

TB_GUEST_SIGNED_FUNCTION(HighlightMenuQuads, uint32_t page, uint32_t records) {
  // Resetting all the tabs first leaves no earlier page lit. Page 2 then lights records 8 to 11.
  for (uint32_t i = 0; i < kTabRecords; ++i) colour(base, records + kMenuVertexSize * i, 32, 112, 32);
  // The pages are 0..5; a larger word lights nothing, so no record past the
  // flicker quad's is written.
  if (4 * page + 4 > kLastPageRecords) return;
  const bool sub = Load32(base, kMenuSubState) != 0;
  for (uint32_t i = 4 * page; i < 4 * page + 4; ++i) {
    if (sub) {
      colour(base, records + kMenuVertexSize * i, 48, 160, 48);
    } else {
      colour(base, records + kMenuVertexSize * i, 80, 240, 80);
    }
  }
}

// Writes an optional centre vertex, then pairs mirrored about x = 1 for odd k from 7 to n - 7. The
// ends of the half turn are left out: n = 30 gives k = 7 to 23, nine pairs or 18 vertices, and n
// below 14 gives no pairs. The caller's buffer must fit them, as no count is returned.
TB_GUEST_SIGNED_FUNCTION(BuildMenuMesh, uint32_t out, int32_t n, uint32_t, uint32_t centre_word, double size_value) {
  const bool centre = centre_word != 0;
  const float size = static_cast<float>(size_value);
  if (centre) {
    const uint8_t rgba[4] = {0, 33, 0, 176};
    vertex(base, out, ImageFloat(base, kConstAD8), ImageFloat(base, kConstA80), rgba);
    out += kMenuVertexSize;
  }
  if (n <= 0) return;
  for (int32_t k = 7; k <= n - 7; k += 2) {
    const float angle = static_cast<float>(k) * ImageFloat(base, kHalfTurn) / static_cast<float>(n);
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float scale = ImageFloat(base, kFaceScale);
    // The offsets are cut to whole numbers before mirroring, so both sides of a pair lie equally
    // far from x = 1.
    const int16_t xs = static_cast<int16_t>(ToS32(s * size * scale));
    const int16_t zc = static_cast<int16_t>(ToS32(c * size * scale));
    // The red and blue factor: an image float the hands name in their own file.
    const uint8_t rb = static_cast<uint8_t>(ToS32(c * ImageFloat(base, 0x82003850)));
    const uint8_t g = static_cast<uint8_t>(
        ToS32(std::fmaf(c, ImageFloat(base, kFaceGreen), -ImageFloat(base, kFaceGreenBase))));
    const uint8_t rgba[4] = {rb, g, rb, kFaceAlpha};
    vertex(base, out, static_cast<float>(xs + 1), static_cast<float>(-zc), rgba);
    out += kMenuVertexSize;
    if (k < n) {
      vertex(base, out, static_cast<float>(1 - xs), static_cast<float>(-zc), rgba);
      out += kMenuVertexSize;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawMenuTriangles, uint32_t view, uint32_t world, uint32_t records, uint32_t, uint32_t fan_word) {
  const bool fan = fan_word != 0;
  // The number given here must match the vertices sent after it, three to a triangle: 54 for the
  // fan and 48 for the strip.
  slots::ImmediateBatchBeginFlat.Call(ctx, base, view, world, static_cast<int32_t>(fan ? 18u : 16u), 0u);
  if (!fan) {
    // Each pass joins two neighbouring pairs with two triangles, so the strip reads records 0 to
    // 17.
    for (uint32_t j = 0; j < 8; ++j)
      batch_vertices(ctx, base, records, {2 * j, 2 * j + 1, 2 * j + 2, 2 * j + 1, 2 * j + 2, 2 * j + 3});
  } else {
    // The fan turns about record 1 and reads records 1 to 18, never record 0, so it fits a mesh
    // built with the centre vertex in front.
    batch_vertices(ctx, base, records, {17, 1, 18});
    for (int32_t j = 7; j >= 0; --j) {
      const uint32_t u = static_cast<uint32_t>(j);
      // At j = 0 the first triangle is 1, 1, 3 and covers no area, but it still counts towards the
      // 18 announced.
      batch_vertices(ctx, base, records, {2 * u + 1, 1, 2 * u + 3, 2 * u + 2, 2 * u + 4, 1});
    }
    batch_vertices(ctx, base, records, {2, 3, 1});
  }
  slots::ImmediateBatchFinish.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawFlatQuad, uint32_t view, uint32_t world, uint32_t records) {
  slots::ImmediateBatchBeginFlat.Call(ctx, base, view, world, 2, 0u);
  batch_vertices(ctx, base, records, {0, 1, 2, 1, 2, 3});
  slots::ImmediateBatchFinish.Call(ctx, base);
}
