// The view effect's marker: two rings around the target while it is on
// screen, an arrow at the border pointing toward it otherwise.
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "tb_pch/guest_calls.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kLargestRadius = 0x82420388;
constexpr uint32_t kSmallestRadius = 0x8242038C;
constexpr uint32_t kRemapSlope = 0x82420390;
constexpr uint32_t kRemapThreshold = 0x82420394;
constexpr uint32_t kWidthB = 0x82420398;
constexpr uint32_t kColourB = 0x8242039C;
constexpr uint32_t kWidthA = 0x824203A0;
constexpr uint32_t kColourA = 0x824203A4;
constexpr uint32_t kArrowSize = 0x824203A8;
constexpr uint32_t kRightBound = 0x820030A8;
constexpr uint32_t kBottomBound = kConstB94;

void ring(PPCContext& ctx, uint8_t* base, uint32_t colour, float x, float y, float r, float width) {
  // The colour in r3, the centre, radius and width in f1..f4.
  slots::DrawRing.Call(ctx, base, colour, x, y, r, width);
}

void line(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1, float width) {
  // The colour in r3, the ends and the width in f1..f5.
  slots::DrawThickLineEntry.Call(ctx, base, colour, x0, y0, x1, y1, width);
}

}  // namespace

// The target is projected first, and its pixel position and the returned w decide between rings
// and arrow. The world radius becomes a pixel radius by projecting two points offset from the
// target and measuring how far they land from it.
TB_GUEST_SIGNED_FUNCTION(DrawViewEffectMarker, uint32_t a, uint32_t b, uint32_t target, float radius) {
  GuestFrame frame(ctx, 6 * 16);
  const uint32_t c = frame.locals(), p = c + 16, q1 = c + 32, q2 = c + 48, v = c + 64, dir = c + 80;

  const float w = slots::ProjectPointToScreen.Call(ctx, base, a, b, target, c);
  const auto& aim = View<Vec3>(base, target);
  const float tx = aim.x, ty = aim.y, tz = aim.z;
  // The two sample points differ in the sign of their x and z offsets, so a view along one
  // diagonal, which foreshortens one of them, affects the other differently.
  StoreF32(base, p, tx + radius), StoreF32(base, p + 4, ty + radius), StoreF32(base, p + 8, tz + radius);
  slots::ProjectPointToScreen.Call(ctx, base, a, b, p, q1);
  StoreF32(base, p, tx - radius), StoreF32(base, p + 4, ty + radius), StoreF32(base, p + 8, tz - radius);
  slots::ProjectPointToScreen.Call(ctx, base, a, b, p, q2);
  slots::Vec3Distance.Call(ctx, base, c, q1);
  const float d1 = static_cast<float>(ctx.f1.f64);
  slots::Vec3Distance.Call(ctx, base, c, q2);
  const float d2 = static_cast<float>(ctx.f1.f64);
  // The smaller distance is kept: 30 and 22 pixels give a radius of 22.
  float r = d2 > d1 ? d1 : d2;

  const auto& screen = View<Vec3>(base, c);
  const float cx = screen.x, cy = screen.y, depth = screen.z;
  const float left = ImageFloat(base, kConstC28);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // The comparisons are strict, so a point exactly on a bound counts as off screen. One constant
  // serves as both left and top bound, and w must be positive even when the pixels fall inside.
  const bool on_screen = cx > left && cx < ImageFloat(base, kRightBound) && cy > left &&
                         cy < ImageFloat(base, kBottomBound) && w > zero;
  const float centre_x = ImageFloat(base, kEllipseCentreX), centre_y = ImageFloat(base, kConst30B0);
  float mx = cx, my = cy;
  if (!on_screen) {
    slots::Matrix4TransformPoint.Call(ctx, base, a, target, v);
    slots::Vec3Normalise.Call(ctx, base, v, v);
    const auto& unit = View<Vec3>(base, v);
    const float vx = unit.x, vy = unit.y, vz = unit.z;
    // The y axis is flipped because screen y grows downward, and a positive z is added on top of
    // that.
    float y = -vy;
    if (vz > zero) y += vz;
    // Scaling by the larger component puts the point on the edge of a rectangle: vx 0.5 and y
    // -0.25 give k = 2 and so (1, -0.5), which the half sizes and the centre then turn into
    // pixels.
    const float k = std::fabs(y) < std::fabs(vx) ? one / std::fabs(vx) : one / std::fabs(y);
    mx = std::fma(vx * k, ImageFloat(base, kEllipseHalfX), centre_x);
    my = std::fma(y * k, ImageFloat(base, kConst30A0), centre_y);
  }

  slots::ApplyFlatDrawStatesNoUv.Call(ctx, base, 0u, 0u);
  const uint32_t colour_a = Load32(base, kColourA), colour_b = Load32(base, kColourB);
  const float width_a = LoadF32(base, kWidthA), width_b = LoadF32(base, kWidthB);
  if (on_screen) {
    const float s = LoadF32(base, kRemapSlope), t = LoadF32(base, kRemapThreshold);
    // This equals t + s * (r - t), so it meets the unchanged radius at r = t without a jump. With
    // s = 0.5 and t = 40, a radius of 20 becomes 30.
    if (r < t) r = s * r - (s - one) * t;
    // The limits apply after the remap, which can itself move r past them; the largest radius is
    // tested last and wins.
    if (r < LoadF32(base, kSmallestRadius)) r = LoadF32(base, kSmallestRadius);
    if (r > LoadF32(base, kLargestRadius)) r = LoadF32(base, kLargestRadius);
    ring(ctx, base, colour_a, mx, my, r, width_a);
    // Both rings share centre and radius, and the second is drawn over the first.
    ring(ctx, base, colour_b, mx, my, r, width_b);
    return;
  }
  // The direction runs from the arrow's tip toward the screen centre. Depth takes part in the
  // normalising, so a non-zero depth shortens dx and dy and with them the arrow.
  StoreF32(base, dir, centre_x - mx), StoreF32(base, dir + 4, centre_y - my), StoreF32(base, dir + 8, zero - depth);
  slots::Vec3Normalise.Call(ctx, base, dir, dir);
  const float dx = LoadF32(base, dir), dy = LoadF32(base, dir + 4);
  const float size = LoadF32(base, kArrowSize);
  // From the tip the head goes size along the direction, then size to either side. Tip (100, 50),
  // direction (1, 0) and size 10 give ends at (110, 40) and (110, 60).
  const float w0x = mx + dx * size, w0y = my + dy * size;
  const float nx = dy, ny = -dx;
  const float w1x = w0x + nx * size, w1y = w0y + ny * size;
  const float w2x = w0x - nx * size, w2y = w0y - ny * size;
  // Both strokes in colour A go before both in colour B, so no A stroke covers a B stroke where
  // they meet at the tip.
  line(ctx, base, colour_a, mx, my, w1x, w1y, width_a);
  line(ctx, base, colour_a, mx, my, w2x, w2y, width_a);
  line(ctx, base, colour_b, mx, my, w1x, w1y, width_b);
  line(ctx, base, colour_b, mx, my, w2x, w2y, width_b);
}
