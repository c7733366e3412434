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

Step begin_step(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = Load32(base, ctx.r4.u32);
  return {ctx.r3.u32, object, object ? uint32_t(View<TextObject>(base, object).block) : 0u};
}

void end_step(PPCContext& ctx, uint8_t* base, const Step& s) {
  Store32(base, s.out, s.object);
  if (s.object != 0) text_chain::Note(base, s.object, s.out);
  ctx.r3.u64 = s.out;
}

void colour_rgb(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t r, uint32_t g,
                uint32_t b) {
  CallGuest(ctx, base, slots::DrawStateSetColourRgb, {block, r, g, b});
}

}  // namespace

TB_GUEST_FUNCTION(TextSetPosition) {
  const Step s = begin_step(ctx, base);
  const float x = static_cast<float>(ctx.f1.f64), y = static_cast<float>(ctx.f2.f64);
  if (s.object != 0) {
    SetArguments(ctx, {s.block});
    ctx.f1.f64 = x;
    ctx.f2.f64 = y - ImageFloat(base, kConstAD8);
    TB_CALL(DrawStateSetPosition);
  }
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetDrawMode) {
  const Step s = begin_step(ctx, base);
  const uint32_t mode = ctx.r5.u32;
  if (s.object != 0) slots::DrawStateSetDrawMode.Call(ctx, base, s.block, mode);
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetColourRgb) {
  const Step s = begin_step(ctx, base);
  const uint32_t r = ctx.r5.u32, g = ctx.r6.u32, b = ctx.r7.u32;
  if (s.object != 0) colour_rgb(ctx, base, s.block, r, g, b);
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetColourRgba) {
  const Step s = begin_step(ctx, base);
  const uint32_t r = ctx.r5.u32, g = ctx.r6.u32, b = ctx.r7.u32, a = ctx.r8.u32;
  if (s.object != 0) {
    colour_rgb(ctx, base, s.block, r, g, b);
    CallGuest(ctx, base, slots::DrawStateSetAlpha, {s.block, a});
  }
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetColour) {
  const Step s = begin_step(ctx, base);
  const uint32_t colour = ctx.r5.u32;
  if (s.object != 0) {
    colour_rgb(ctx, base, s.block, colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF);
    CallGuest(ctx, base, slots::DrawStateSetAlpha, {s.block, colour & 0xFF});
  }
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetScale) {
  const Step s = begin_step(ctx, base);
  const float size = static_cast<float>(ctx.f1.f64);
  // Not above zero (or NaN): the block keeps the size it has.
  if (s.object != 0 && size > ImageFloat(base, kConstA80)) {
    SetArguments(ctx, {s.block});
    ctx.f1.f64 = size;
    TB_CALL(DrawStateSetSize);
  }
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetWrapWidth) {
  const Step s = begin_step(ctx, base);
  const float width = static_cast<float>(ctx.f1.f64);
  if (s.object != 0) {
    CallGuest(ctx, base, slots::DrawStateSetWrapFlag, {s.block, 1});
    SetArguments(ctx, {s.block});
    ctx.f1.f64 = width;
    TB_CALL(DrawStateSetWrapWidth);
  }
  end_step(ctx, base, s);
}

TB_GUEST_FUNCTION(TextSetMatrix) {
  const Step s = begin_step(ctx, base);
  const uint32_t matrix = ctx.r5.u32;
  if (s.object != 0) slots::DrawStateSetMatrix.Call(ctx, base, s.block, matrix);
  end_step(ctx, base, s);
}
