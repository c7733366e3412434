// Text on the text object chain that the HUD and the menus share: bars,
// measures, wrapped blocks and lines with outline copies.
#include <cmath>

#include "core_matrix4/matrix4.h"
#include "player_control/menu_text_draws.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Each draw builds a text chain of its own and hands it position, colour, wrap width and scale
// step by step. The wrapped block and the line draw take x and y as addresses of guest words, read
// both and write y back moved down, so calls sharing a y word stack: the block moves by its
// measured height, the line by an advance its caller chooses. The rotation byte picks the block's
// rotated path and holds until it is set again; the line draw ignores it and looks at the outline
// words instead.
float as_float(int32_t v) { return static_cast<float>(v); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawSelectionBar, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t colour) {
  slots::DrawBox.Call(ctx, base, colour, as_float(l), as_float(t), as_float(r), as_float(b), 0u, 0u);
}

// The style word and the zero after it are handed in by every caller but
// read by nothing here.
TB_GUEST_SIGNED_FUNCTION(MeasureText, uint32_t height, uint32_t width, uint32_t text, uint32_t font, uint32_t, uint32_t,
                         float size) {
  // The guest signature takes the height address first, while the chain wants width before height,
  // so the two swap places here.
  TextChain chain(ctx, base);
  chain.CreateSized(font, text, width, height, size);
}

TB_GUEST_SIGNED_FUNCTION(SetTextDrawFlag, uint32_t arg1) { Store8(base, kMenuTextRotated, arg1 != 0 ? 1 : 0); }

TB_GUEST_SIGNED_FUNCTION(DrawMenuTextBlock, uint32_t x_word, uint32_t y_word, uint32_t text, uint32_t font, uint32_t,
                         uint32_t colour, uint32_t width_word, uint32_t, uint32_t y_offset_word, uint32_t,
                         uint32_t size_word) {
  const int32_t width = static_cast<int32_t>(width_word);
  const int32_t y_offset = static_cast<int32_t>(y_offset_word);
  // The size word is read as signed: 0xFFFFFFFF becomes -1.0f, not a huge scale.
  const float size = as_float(static_cast<int32_t>(size_word));
  GuestFrame frame(ctx, 16 + 128);
  const uint32_t measured_w = frame.locals(), measured_h = measured_w + 4;
  // Two 64-byte matrices follow the two measure words, rounded up to a 16-byte boundary: with
  // locals at 0x1000, rotation lies at 0x1010 and the product at 0x1050.
  const uint32_t rotation = (frame.locals() + 16 + 15) & ~15u, matrix = rotation + 64;
  Store32(base, measured_w, 0);
  Store32(base, measured_h, 0);
  {
    const int32_t x = static_cast<int32_t>(Load32(base, x_word));
    TextChain chain(ctx, base);
    chain.CreateSized(font, text, measured_w, measured_h, ImageFloat(base, kImageMinusOne));
    // The limit passed is a right edge, not a width: x 70 and width 640 give 711. Measuring and
    // drawing share this edge and the scale, so the height belongs to the same layout.
    chain.Step(slots::TextSetWrapWidth, {as_float(x + width + 1)});
    chain.Step(slots::TextSetScale, {size});
  }
  const int32_t x = static_cast<int32_t>(Load32(base, x_word));
  const int32_t y = static_cast<int32_t>(Load32(base, y_word));
  // The offset shifts only the drawing. With y 100, offset 5 and a measured height of 22, the text
  // stands at 105 and the y word becomes 122.
  const int32_t draw_y = y + y_offset;
  if (Load8(base, kMenuTextRotated) == 0) {
    TextChain chain(ctx, base);
    chain.Create(font, text);
    chain.Step(slots::TextSetPosition, {as_float(x), as_float(draw_y)});
    chain.Step(slots::TextSetColour, {}, colour);
    chain.Step(slots::TextSetWrapWidth, {as_float(x + width + 1)});
    chain.Step(slots::TextSetScale, {size});
  } else {
    slots::Matrix4RotationAxis.Call(ctx, base, rotation, static_cast<uint8_t>('z'),
                                    static_cast<float>(ImageFloat(base, kDegreesToRadians) * ImageFloat(base, kRotatedTextAngle)));
    const uint32_t style = slots::TextMatrixAddress.Call(ctx, base);
    slots::Matrix4MultiplySimd.Call(ctx, base, style, rotation, matrix);
    TextChain chain(ctx, base);
    chain.Create(font, text);
    // The rotated path passes y negated, while x and the wrap edge stay as in the upright path.
    chain.Step(slots::TextSetPosition, {as_float(x), as_float(-draw_y)});
    chain.Step(slots::TextSetColour, {}, colour);
    chain.Step(slots::TextSetWrapWidth, {as_float(x + width + 1)});
    chain.Step(slots::TextSetMatrix, {}, matrix);
    chain.Step(slots::TextSetScale, {size});
  }
  Store32(base, y_word, static_cast<uint32_t>(y + static_cast<int32_t>(Load32(base, measured_h))));
}

TB_GUEST_SIGNED_FUNCTION(DrawMenuTextLines, uint32_t x_word, uint32_t y_word, uint32_t text, uint32_t font, uint32_t,
                         uint32_t colour, uint32_t outline, uint32_t width_word, uint32_t advance_word,
                         uint32_t y_offset_word, uint32_t, uint32_t size_word) {
  const int32_t width = static_cast<int32_t>(width_word);
  const int32_t advance = static_cast<int32_t>(advance_word);
  const int32_t y_offset = static_cast<int32_t>(y_offset_word);
  const float size = as_float(static_cast<int32_t>(size_word));
  const int32_t x = static_cast<int32_t>(Load32(base, x_word));
  const int32_t y = static_cast<int32_t>(Load32(base, y_word));
  const int32_t draw_y = y + y_offset;
  // Read as signed and fetched anew for each loop test, not cached.
  auto radius = [&] { return static_cast<int32_t>(Load32(base, kOutlineRadius)); };
  // Radius r gives (2r+1) squared copies, the centre included: 9 for radius 1, one for 0, and a
  // negative radius gives none.
  if (Load8(base, kOutlineSwitch) != 0 && radius() >= -radius()) {
    for (int32_t j = -radius(); j <= radius(); ++j) {
      for (int32_t i = -radius(); i <= radius(); ++i) {
        const float k = ImageFloat(base, kOutlineStep);
        TextChain chain(ctx, base);
        chain.Create(font, text);
        chain.Step(slots::TextSetPosition,
                   {std::fma(as_float(j), k, as_float(x)), std::fma(as_float(i), k, as_float(draw_y))});
        chain.Step(slots::TextSetColour, {}, outline);
        // The wrap edge moves with the copy's x, so every copy keeps the same line width and
        // breaks where the main text does.
        chain.Step(slots::TextSetWrapWidth, {std::fma(as_float(j), k, as_float(x + width))});
        chain.Step(slots::TextSetScale, {size});
      }
    }
  }
  {
    // The main text comes after the outline copies, so that they do not cover it.
    TextChain chain(ctx, base);
    chain.Create(font, text);
    chain.Step(slots::TextSetPosition, {as_float(x), as_float(draw_y)});
    chain.Step(slots::TextSetColour, {}, colour);
    chain.Step(slots::TextSetWrapWidth, {as_float(x + width)});
    chain.Step(slots::TextSetScale, {size});
  }
  // Nothing is measured here; text that wraps onto more lines still moves y by the given advance
  // only.
  Store32(base, y_word, static_cast<uint32_t>(y + advance));
}
