// The chain steps: each reads the object its input handle names, sets one
// thing on the object's block, and hands the object on in its output handle
// (which may be the input handle). The count is not touched. A handle of 0
// (a failed creation or a finished chain) is handed on without a setter.
#include <cstdint>

#include "tb_pch/math_types.h"
#include "render_device/render_device.h"
#include "render_text/render_text.h"
#include "render_text/text_chain_handles.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// The step's object and its block; the values are read by the caller first.
struct Step {
  uint32_t out, object, block;
};

Step begin_step(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t in) {
  const uint32_t object = Load32(base, in);
  return {out, object, object ? uint32_t(View<TextObject>(base, object).block) : 0u};
}

void end_step(PPCContext& ctx, uint8_t* base, const Step& s) {
  Store32(base, s.out, s.object);
  if (s.object != 0) text_chain::Note(base, s.object, s.out);
  ctx.r3.u64 = s.out;
}

void colour_rgb(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t r, uint32_t g,
                uint32_t b) {
  slots::DrawStateSetColourRgb.Call(ctx, base, block, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                    static_cast<uint8_t>(b));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TextSetPosition, uint32_t out, uint32_t in, float x, float y) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) {
    slots::DrawStateSetPosition.Call(ctx, base, s.block, x, y - ImageFloat(base, kConstAD8));
  }
  end_step(ctx, base, s);
  return s.out;
}

TB_GUEST_SIGNED_FUNCTION(TextSetDrawMode, uint32_t out, uint32_t in, uint32_t mode) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) slots::DrawStateSetDrawMode.Call(ctx, base, s.block, mode);
  end_step(ctx, base, s);
}

TB_GUEST_SIGNED_FUNCTION(TextSetColourRgb, uint32_t out, uint32_t in, uint32_t r, uint32_t g, uint32_t b) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) colour_rgb(ctx, base, s.block, r, g, b);
  end_step(ctx, base, s);
}

TB_GUEST_SIGNED_FUNCTION(TextSetColourRgba, uint32_t out, uint32_t in, uint32_t r, uint32_t g, uint32_t b,
                         uint32_t a) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) {
    colour_rgb(ctx, base, s.block, r, g, b);
    slots::DrawStateSetAlpha.Call(ctx, base, s.block, static_cast<uint8_t>(a));
  }
  end_step(ctx, base, s);
}

TB_GUEST_SIGNED_FUNCTION(TextSetColour, uint32_t out, uint32_t in, uint32_t colour) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) {
    colour_rgb(ctx, base, s.block, colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF);
    slots::DrawStateSetAlpha.Call(ctx, base, s.block, static_cast<uint8_t>(colour & 0xFF));
  }
  end_step(ctx, base, s);
}

TB_GUEST_SIGNED_FUNCTION(TextSetScale, uint32_t out, uint32_t in, float size) {
  const Step s = begin_step(ctx, base, out, in);
  // Not above zero (or NaN): the block keeps the size it has.
  if (s.object != 0 && size > ImageFloat(base, kConstA80)) {
    slots::DrawStateSetSize.Call(ctx, base, s.block, size);
  }
  end_step(ctx, base, s);
  return s.out;
}

TB_GUEST_SIGNED_FUNCTION(TextSetWrapWidth, uint32_t out, uint32_t in, float width) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) {
    slots::DrawStateSetWrapFlag.Call(ctx, base, s.block, uint8_t{1});
    slots::DrawStateSetWrapWidth.Call(ctx, base, s.block, width);
  }
  end_step(ctx, base, s);
  return s.out;
}

TB_GUEST_SIGNED_FUNCTION(TextSetMatrix, uint32_t out, uint32_t in, uint32_t matrix) {
  const Step s = begin_step(ctx, base, out, in);
  if (s.object != 0) slots::DrawStateSetMatrix.Call(ctx, base, s.block, matrix);
  end_step(ctx, base, s);
}
