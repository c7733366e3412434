// Text objects: the two creators, the block reset they run, the release that
// finishes and destroys an object, the two finishes and the destroy routine.
#include <cmath>
#include <cstdint>
#include <limits>

#include "tb_pch/math_types.h"
#include "game_pools/pools.h"
#include "render_device/render_device.h"
#include "render_text/render_text.h"
#include "render_text/text_chain_handles.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Allocates and fills a text object of either kind; 0 when the pool is
// exhausted, and then the handle holds 0.
uint32_t create_object(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t font,
                       uint32_t text, uint32_t size, uint32_t table) {
  // A font whose resource was missing has no block: its texts are not made,
  // so the chain and the release do nothing.
  if (View<FontRecord>(base, font).block == 0) {
    Store32(base, handle, 0);
    return 0;
  }
  const uint32_t object = slots::GameAlloc.Call(ctx, base, size);
  if (object == 0) {
    Store32(base, handle, 0);
    return 0;
  }
  auto& t = View<TextObject>(base, object);
  t.text = text;
  t.block = View<FontRecord>(base, font).block;
  t.object.count = 0;
  t.object.table = table;
  Store32(base, handle, object);
  t.object.count = t.object.count + 1;
  text_chain::Start(base, object, handle);
  return object;
}

// Truncation toward zero as the console converts: saturating, NaN to the
// most negative value.
int32_t truncate_saturating(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(TextResetDrawState, uint32_t font_address) {
  const auto& font = View<FontRecord>(base, font_address);
  const uint32_t block = font.block;
  if (block == 0) return;  // the font did not load
  const uint32_t element = font.element;
  const float size = font.default_size;
  const float zero = ImageFloat(base, kConstA80);
  slots::DrawStateSetFontElement.Call(ctx, base, block, element);
  slots::DrawStateSetPosition.Call(ctx, base, block, zero, zero);
  slots::DrawStateSetDrawMode.Call(ctx, base, block, 0u);
  slots::DrawStateSetColourRgb.Call(ctx, base, block, uint8_t{255}, uint8_t{255}, uint8_t{255});
  slots::DrawStateSetAlpha.Call(ctx, base, block, uint8_t{255});
  slots::DrawStateSetSize.Call(ctx, base, block, size);
  slots::DrawStateSetWrapFlag.Call(ctx, base, block, uint8_t{0});
  slots::DrawStateSetLineSpacing.Call(ctx, base, block, zero);
  slots::DrawStateSetMatrix.Call(ctx, base, block, kTextMatrix);
}

TB_GUEST_SIGNED_FUNCTION(TextCreate, uint32_t handle, uint32_t font, uint32_t text) {
  slots::TextResetDrawState.Call(ctx, base, font);
  create_object(ctx, base, handle, font, text, kTextDrawObjectSize, kTextDrawTable);
  return handle;
}

TB_GUEST_SIGNED_FUNCTION(TextCreateSized, uint32_t handle, uint32_t font, uint32_t text, uint32_t width_out,
                         uint32_t height_out, float size) {
  slots::TextResetDrawState.Call(ctx, base, font);
  if (size > ImageFloat(base, kConstA80) && View<FontRecord>(base, font).block != 0)
    slots::DrawStateSetSize.Call(ctx, base, static_cast<uint32_t>(View<FontRecord>(base, font).block), size);
  const uint32_t object =
      create_object(ctx, base, handle, font, text, kTextMeasureObjectSize, kTextMeasureTable);
  if (object != 0) {
    auto& t = View<TextObject>(base, object);
    t.width_out = width_out;
    t.height_out = height_out;
  } else if (View<FontRecord>(base, font).block == 0) {
    // Nothing will be measured: the caller reads a zero extent.
    Store32(base, width_out, 0);
    Store32(base, height_out, 0);
  }
  return handle;
}

TB_GUEST_SIGNED_FUNCTION(ObjectRelease, uint32_t handle) {
  const uint32_t object = Load32(base, handle);
  if (object == 0) return;  // a failed creation, or a chain already finished
  auto& o = View<RefCountedObject>(base, object);
  const int32_t count = o.count - 1;
  o.count = count;
  if (count != 0) return;
  CallGuestAddress(ctx, base, Load32(base, o.table), {object});
  // The finish may have changed the table: read it again.
  CallGuestAddress(ctx, base, Load32(base, View<RefCountedObject>(base, object).table + 4),
                   {object, 1});
  text_chain::End(base, object);
}

TB_GUEST_SIGNED_FUNCTION(TextObjectDestroy, uint32_t object, uint32_t flags) {
  View<RefCountedObject>(base, object).table = kBaseObjectTable;
  if (flags & 1) slots::GameFree.Call(ctx, base, object);
  return object;
}

TB_GUEST_SIGNED_FUNCTION(TextObjectDraw, uint32_t t_address) {
  const auto& t = View<TextObject>(base, t_address);
  const uint32_t block = t.block, text = t.text;
  slots::DrawStateBegin.Call(ctx, base, Load32(base, kRenderDeviceWord), block);
  slots::DrawStateDrawText.Call(ctx, base, block, text);
  slots::DrawStateEnd.Call(ctx, base, block);
}

TB_GUEST_SIGNED_FUNCTION(TextObjectMeasure, uint32_t object) {
  GuestFrame frame(ctx, 16);
  const uint32_t width = frame.locals(), height = frame.locals() + 4;
  StoreF32(base, width, 0.0f);
  StoreF32(base, height, 0.0f);
  {
    const auto& t = View<TextObject>(base, object);
    slots::DrawStateMeasureText.Call(ctx, base, static_cast<uint32_t>(t.block), static_cast<uint32_t>(t.text), width,
                                     height);
  }
  const float factor = ImageFloat(base, kImageMeasureFactor);
  auto scaled = [&](uint32_t at) {
    const float whole = static_cast<float>(truncate_saturating(LoadF32(base, at)));
    return static_cast<uint32_t>(truncate_saturating(factor * whole));
  };
  const auto& t = View<TextObject>(base, object);
  Store32(base, t.width_out, scaled(width));
  Store32(base, t.height_out, scaled(height));
}
