// A texture record's texture as a screen quad centred on a point, with a
// colour, optional mirroring and the texture's own size deciding how much of
// it shows. An entry whose texture was never loaded draws nothing.
#include "tb_pch/math_types.h"
#include "game_audio/game_audio.h"
#include "render_draw/render_draw.h"
#include "render_immediate/render_immediate.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_FUNCTION(DrawTextureRecordQuad) {
  const uint32_t record = ctx.r3.u32, centre = ctx.r4.u32, half = ctx.r5.u32;
  const bool mirror_u = ctx.r9.u32 != 0, mirror_v = ctx.r10.u32 != 0;
  uint32_t colour[4];
  for (unsigned k = 0; k < 4; ++k) colour[k] = StackArgument(base, ctx, 9 + k);
  const uint32_t address_mode = StackArgument(base, ctx, 13);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const auto& size = View<Vec2>(base, half);
  const float w = size.x, h = size.y;
  if (!(w > zero) || !(h > zero)) return;
  const float q = ImageFloat(base, kImageTwo);
  float u = (w * q) / static_cast<float>(static_cast<int32_t>(Load32(base, record + 8)));
  if (mirror_u) u = one - u;
  float v = (h * q) / static_cast<float>(static_cast<int32_t>(Load32(base, record + 12)));
  if (mirror_v) v = one - v;
  const auto& middle = View<Vec2>(base, centre);
  const float x = middle.x, y = middle.y;
  const float k = ImageFloat(base, kImageByteToUnit);

  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, record);
  // Binding texture 0 would read a texture record at guest address 0 and
  // sample whatever its words name.
  if (texture == 0) return;
  const float floats[12] = {static_cast<float>(static_cast<int32_t>(colour[0])) * k,
                            static_cast<float>(static_cast<int32_t>(colour[1])) * k,
                            static_cast<float>(static_cast<int32_t>(colour[2])) * k,
                            static_cast<float>(static_cast<int32_t>(colour[3])) * k,
                            x - w, y - h, x + w, y + h,
                            mirror_u ? one : zero, mirror_v ? one : zero, u, v};
  // View and world 0, filter 1.
  slots::DrawTexturedQuadCore.Call(ctx, base, texture, floats[0], floats[1], floats[2], floats[3], floats[4], floats[5],
                                   floats[6], floats[7], floats[8], floats[9], floats[10], floats[11], 0u, 0u, 0u, 1u,
                                   address_mode);
}
