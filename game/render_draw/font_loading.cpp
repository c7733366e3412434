// A font of the game data made into the font record of the 2D text API: the
// font element and a draw-state block sized for the screen.
#include <string>

#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/font_loading.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_text/render_text.h"
#include "rex/logging.h"
#include "tb_pch/guest_calls.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

constexpr uint32_t kPool = 0;
constexpr uint32_t kMaxNameLength = 260;

std::string guest_name(const uint8_t* base, uint32_t a) {
  std::string s;
  for (uint32_t k = 0; k < kMaxNameLength; ++k) {
    const char c = static_cast<char>(Load8(base, a + k));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

template <typename Signature>
void call_float2(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot, uint32_t block,
                 float x, float y) {
  // Both sizes travel in f1 and f2 beside the block in r3.
  slot.Call(ctx, base, block, x, y);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LoadFont, uint32_t record, uint32_t arg2, double float1) {
  auto& font = View<FontRecord>(base, record);
  const uint32_t name = arg2;
  const float size = static_cast<float>(float1);
  GuestFrame frame(ctx, 16);
  const uint32_t scratch = frame.locals();
  const uint32_t found = scratch + 4;
  const uint32_t width = scratch + 8;
  const uint32_t height = scratch + 12;
  Store32(base, found, 0);

  slots::FindNamedResource.Call(ctx, base, name, scratch, found);
  const uint32_t data = Load32(base, found);
  // A missing font or an exhausted pool would build the element or the block
  // over guest address 0; the record keeps 0 in both words instead, written
  // here since a fresh pool block may hold stale words.
  if (data == 0) {
    rex::GetLogger("render")->error("Font: resource \"{}\" not found", guest_name(base, name));
    font.block = 0;
    font.element = 0;
    return record;
  }
  const uint32_t element_size = slots::DrawStateFontElementSize.Call(ctx, base, data);
  const uint32_t element = slots::PoolAllocRaw.Call(ctx, base, element_size, kPool);
  font.element = element;
  if (element == 0) {
    rex::GetLogger("render")->error("Font: no room for the font element of {} bytes", element_size);
    font.block = 0;
    return record;
  }
  slots::DrawStateCreateFontElement.Call(ctx, base, data, element);

  const uint32_t block_size = slots::DrawStateBlockSize.Call(ctx, base);
  const uint32_t block = slots::PoolAllocRaw.Call(ctx, base, block_size, kPool);
  font.block = block;
  if (block == 0) {
    rex::GetLogger("render")->error("Font: no room for the draw-state block of {} bytes", block_size);
    return record;
  }
  slots::DrawStateBlockReset.Call(ctx, base, block);
  slots::DrawStateSetWrapFlag.Call(ctx, base, block, uint8_t{1});
  slots::DrawStateSetWrapWidth.Call(ctx, base, block, ImageFloat(base, draw::kImageWrapWidth));
  font.default_size = size;

  slots::GetScreenSize.Call(ctx, base, width, height);
  const float w = static_cast<float>(static_cast<int32_t>(Load32(base, width)));
  const float h = static_cast<float>(static_cast<int32_t>(Load32(base, height)));
  call_float2(ctx, base, slots::DrawStateSetDesignSize, block, w, h);
  call_float2(ctx, base, slots::DrawStateSetScreenSize, block, w, h);
  slots::DrawStateSetScreenProjection.Call(ctx, base, block, uint8_t{0});
  return record;
}
