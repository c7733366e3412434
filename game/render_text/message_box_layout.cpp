// The message box's layout: the text measured at the message size and wrap
// width of its style, the box sized from it (at least the size record's
// minimum) and placed by the style, the text centred in its height.
#include <cmath>
#include <cstdint>

#include "tb_pch/math_types.h"
#include "render_text/render_text.h"
#include "image_constants.h"

namespace {

using namespace tb;

// A size record: extra width and minimum height of the box.
struct BoxSizeRecord {
  be<uint32_t> word0, word1;
  be<int32_t> extra_width;
  be<int32_t> min_height;
};
static_assert(offsetof(BoxSizeRecord, min_height) == 12);


}  // namespace

TB_GUEST_FUNCTION(LayoutMessageBox) {
  const uint32_t record = ctx.r3.u32, text = ctx.r4.u32;
  const int32_t style = static_cast<int32_t>(ctx.r5.u32);
  const float y0 = static_cast<float>(ctx.f1.f64);
  const uint32_t box_x = ctx.r7.u32, box_y = ctx.r8.u32, box_w = ctx.r9.u32, box_h = ctx.r10.u32;
  const uint32_t text_x = StackArgument(base, ctx, 9), text_y = StackArgument(base, ctx, 10),
                 icon_y = StackArgument(base, ctx, 11);
  const auto& e = View<MessageBoxStyle>(base, kImageMessageBoxStyles + 20u * uint32_t(style));
  int32_t extra_width = 0, min_height = 0;
  if (record != 0) {
    extra_width = View<BoxSizeRecord>(base, record).extra_width;
    min_height = View<BoxSizeRecord>(base, record).min_height;
  }

  // Measure. The results start at 0 so a failed creation lays out an empty
  // box instead of one sized from stale stack words.
  const float z = ImageFloat(base, kImageMinusOne);
  int32_t measured_w = 0, measured_h = 0;
  {
    GuestFrame frame(ctx, 32);
    const uint32_t w = frame.locals(), h = frame.locals() + 4, a = frame.locals() + 8,
                   b = frame.locals() + 12, c = frame.locals() + 16;
    Store32(base, w, 0);
    Store32(base, h, 0);
    // A size not above zero: the font's own size until the scale step.
    slots::TextCreateSized.Call(ctx, base, a, Load32(base, kMainFontWord), text, w, h, z);
    slots::TextSetScale.Call(ctx, base, b, a, static_cast<float>(static_cast<int32_t>(Load32(base, kImageMessageTextSize))));
    slots::TextSetWrapWidth.Call(ctx, base, c, b, float(e.wrap_width));
    for (uint32_t handle : {c, b, a}) slots::ObjectRelease.Call(ctx, base, handle);
    measured_w = static_cast<int32_t>(Load32(base, w));
    measured_h = static_cast<int32_t>(Load32(base, h));
  }

  const int32_t width = static_cast<int32_t>(uint32_t(extra_width) + uint32_t(measured_w));
  const int32_t text_h = static_cast<int32_t>(uint32_t(measured_h) - 2u);
  const int32_t height = min_height < text_h ? text_h : min_height;
  const float bw = static_cast<float>(width), bh = static_cast<float>(height);
  const float bx = std::fmaf(e.x_factor, bw, e.x_offset);
  const float by = std::fmaf(e.y_factor, bh, e.y_offset) - y0;
  const float tx = bx + static_cast<float>(extra_width);
  const float ty = std::fmaf(bh - static_cast<float>(text_h), ImageFloat(base, kImageHalf), by);
  const float lead = -std::fmaf(e.y_factor, ImageFloat(base, kImageTwo), -z);
  const float iy = std::fmaf(lead, bh + ImageFloat(base, kImageBoxPadWidth), y0);

  StoreF32(base, box_w, bw);
  StoreF32(base, box_h, bh);
  StoreF32(base, box_x, bx);
  StoreF32(base, box_y, by);
  StoreF32(base, text_x, tx);
  StoreF32(base, text_y, ty);
  StoreF32(base, icon_y, iy);
  ctx.f1.f64 = iy;
}
