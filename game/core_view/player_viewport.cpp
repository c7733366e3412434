// The current player's view block: extent, origin and lens, and the scales,
// zoom and view-space side planes derived from them.
#include "consolelib/crt.h"
#include "core_view/side_plane.h"
#include "core_view/view.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::view_detail;

// The run-time library's sine and cosine (double precision), kept as floats.
float crt_sin(PPCContext& ctx, uint8_t* base, double x) {
  // The argument and the result share f1, so the call replaces x; the result is narrowed to float
  // only afterwards.
  ctx.f1.f64 = x;
  TB_CALL(CrtSin);
  return static_cast<float>(ctx.f1.f64);
}
float crt_cos(PPCContext& ctx, uint8_t* base, double x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtCos);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace

// Stores the extent and its halves but leaves the scales alone. RecalcPlayerViewScales reads only
// the halves, and has to run afterwards for the scales, zoom and side planes to match.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetViewExtent, float width,
                         float height) {
  auto& view = CurrentPlayerView(base);
  const float half = ImageFloat(base, kImageHalf);
  view.extent_width = width;
  view.extent_height = height;
  view.half_width = width * half;
  view.half_height = height * half;
}

// No recalculation is needed after this, because the screen mapping applies the origin itself on
// each call.
TB_GUEST_SIGNED_FUNCTION(CurrentPlayerSetViewOrigin, float x, float y) {
  auto& view = CurrentPlayerView(base);
  view.origin_x = x;
  view.origin_y = y;
}

// Only stores the lens. The field of view and aspect ratio take effect at the next
// RecalcPlayerViewScales, which does not read range_first.
TB_GUEST_FUNCTION(CurrentPlayerSetViewLens) {
  auto& view = CurrentPlayerView(base);
  view.range_first = FloatArg(ctx, 1);
  view.field_of_view = FloatArg(ctx, 2);
  view.aspect_ratio = FloatArg(ctx, 3);
}

// Nothing is guarded: a lens with cos 0 or a half extent of 0 gives infinite
// scales, which the zoom level then saturates.
TB_GUEST_SIGNED_FUNCTION(RecalcPlayerViewScales) {
  const uint32_t player_view = Load32(base, kCurrentPlayerWord) + kPlayerViewBlockOffset;
  const float one = ImageFloat(base, kConstAD8);
  const float zero = ImageFloat(base, kConstA80);

  float hw, hh, aspect, angle;
  {
    const auto& view = View<PlayerViewBlock>(base, player_view);
    hw = view.half_width;
    hh = view.half_height;
    aspect = view.aspect_ratio;
    angle = ImageFloat(base, kImageViewAngleFactor) * static_cast<float>(view.field_of_view);
  }
  const float sin_a = crt_sin(ctx, base, angle);
  const float cos_a = crt_cos(ctx, base, angle);
  // This is tan(angle) / hh, so angle is half the vertical view angle. A tangent of 1 with hh =
  // 120 gives 1/120 view-plane unit per screen unit.
  const float sy = sin_a / (cos_a * hh);
  // Makes sx * hw equal aspect * tan(angle). With hw = 160, hh = 120 and an aspect of 4/3 the
  // factor is 1, so both scales agree.
  const float sx = (hh * (aspect / hw)) * sy;

  const double reference_angle = ImageDouble(base, kImageReferenceAngle);
  const float sin_d = crt_sin(ctx, base, reference_angle);
  const float cos_d = crt_cos(ctx, base, reference_angle);
  // The same formula as sy with a fixed angle and half height, so zoom is 1 when the view matches
  // this reference and smaller for a narrower view.
  const float reference = sin_d / (cos_d * ImageFloat(base, kConst30B0));
  const float zoom = sy / reference;
  const float level = zoom * ImageFloat(base, kConst3F1C);

  auto& view = View<PlayerViewBlock>(base, player_view);
  view.scale_y = sy;
  view.scale_x = sx;
  view.inverse_scale_x = one / sx;
  view.inverse_scale_y = one / sy;
  view.scale_y_copy = sy;
  view.reference_scale = reference;
  view.zoom_ratio = zoom;
  // A NaN level fails the comparison and reaches TruncateToS32, which gives INT32_MIN rather than
  // -1.
  view.zoom_level = ImageFloat(base, kImageZoomLevelThreshold) > level ? -1 : TruncateToS32(level);

  // sy * hh is the tangent of the half-angle again. For 0.75 the cosine is 0.8 and the sine 0.6,
  // so top_normal is (0, 0.8, 0.6), perpendicular to the edge direction (0, 0.75, -1).
  const SidePlane vertical = SidePlaneOf(base, sy * hh);
  view.top_normal.x = zero;
  view.top_normal.y = vertical.c;
  view.top_normal.z = vertical.s;
  const SidePlane horizontal = SidePlaneOf(base, sx * hw);
  // The negative x makes the normal point out of the view on the left, as top_normal points out at
  // the top.
  view.left_normal.x = -horizontal.c;
  view.left_normal.y = zero;
  view.left_normal.z = horizontal.s;
}

TB_GUEST_SIGNED_FUNCTION(SetClampedViewLevel, float level) {
  const float bound = ImageFloat(base, kImageViewLevelBound);
  const float zero = ImageFloat(base, kConstA80);
  // A NaN passes both comparisons unchanged and is stored as INT32_MIN. Other levels lose their
  // fraction after clamping: 3.9 within the bound stores 3.
  if (level > bound) level = bound;
  if (level < zero) level = zero;
  Store32(base, kViewLevel, static_cast<uint32_t>(TruncateToS32(level)));
  Store32(base, kViewLevelSecond, 10);
}
