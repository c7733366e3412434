// Between view space and the screen of the current view: screen x grows to
// the right and y downwards, the view looks along its negative z axis.
#include "tb_pch/math_types.h"
#include "core_view/view.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::view_detail;

void to_screen(uint8_t* base, uint32_t point, uint32_t out, float q) {
  const auto& view = CurrentPlayerView(base);
  const auto& p = View<Vec2>(base, point);
  const float x = p.x, y = p.y;
  const float left = static_cast<float>(view.half_width) + view.origin_x;
  const float ix = view.inverse_scale_x, iy = view.inverse_scale_y;
  auto& screen = View<Vec2>(base, out);
  screen.x = FusedMulAdd(-(x * ix), q, left);
  screen.y = FusedMulAdd(iy * y, q, view.half_height) + view.origin_y;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ScreenPointToViewVector, uint32_t arg1, uint32_t arg2, float float1) {
  const auto& view = CurrentPlayerView(base);
  const uint32_t point = arg1, out = arg2;
  const float length = float1;
  const auto& p = View<Vec2>(base, point);
  const float x = p.x, y = p.y;
  const float a = static_cast<float>(view.scale_x) * ((x - view.origin_x) - view.half_width);
  const float b = (view.half_height - (y - view.origin_y)) * view.scale_y;
  const float k =
      length / std::sqrt(FusedMulAdd(b, b, FusedMulAdd(a, a, ImageFloat(base, kConstAD8))));
  auto& v = View<Vec3>(base, out);
  v.x = a * k;
  v.y = b * k;
  v.z = ImageFloat(base, kImageMinusOne) * k;
}

// A point at z = 0 maps to infinities here.
TB_GUEST_SIGNED_FUNCTION(ViewPointToScreen, uint32_t arg1, uint32_t arg2) {
  const float z = View<Vec3>(base, arg1).z;
  to_screen(base, arg1, arg2, ImageFloat(base, kConstAD8) / z);
}

TB_GUEST_SIGNED_FUNCTION(ViewPointToScreenSafe, uint32_t arg1, uint32_t arg2) {
  const float z = View<Vec3>(base, arg1).z;
  const float q = z == 0.0f ? ImageFloat(base, kImageZeroDepthFactor) : ImageFloat(base, kConstAD8) / z;
  to_screen(base, arg1, arg2, q);
}

TB_GUEST_SIGNED_FUNCTION(ViewSizeToScreen, uint32_t size, float depth, uint32_t out) {
  const auto& view = CurrentPlayerView(base);
  // (size: the extent's two floats; out: its two on screen)
  const float q = ImageFloat(base, kConstAD8) / depth;
  const auto& extent = View<Vec2>(base, size);
  const float w = extent.x, h = extent.y;
  auto& screen = View<Vec2>(base, out);
  screen.x = (w * static_cast<float>(view.inverse_scale_x)) * q;
  screen.y = (static_cast<float>(view.inverse_scale_y) * h) * q;
}
