// Thick lines and rings as coloured triangles of their own batch, and the
// overlay triangle written into a batch the caller holds open.
#include <algorithm>

#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_vector/vector.h"
#include "render_immediate/immediate_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::immediate_detail;

float run_crt(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float angle) {
  ctx.f1.f64 = angle;
  slot.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// The segment count, kept within what one batch piece holds (96 bytes a
// segment, 250,000 bytes a piece); a negative count draws nothing.
constexpr int32_t kMaxRingSegments = 250000 / 96;
int32_t ring_segments(const uint8_t* base) {
  const int32_t n = static_cast<int32_t>(Load32(base, kRingSegments));
  return std::clamp(n, 0, kMaxRingSegments);
}

}  // namespace

// Both ends pushed out by half the width along the line, the sides half
// the width across it.
TB_GUEST_SIGNED_FUNCTION(DrawThickLine, uint32_t colour, float x0, float y0, float x1, float y1, float width) {

  float dx, dy;
  {
    GuestFrame frame(ctx, 16);
    const uint32_t d = frame.locals();
    StoreF32(base, d, x1 - x0);
    StoreF32(base, d + 4, y1 - y0);
    slots::Vec2Normalise.Call(ctx, base, d, d);
    dx = LoadF32(base, d);
    dy = LoadF32(base, d + 4);
  }
  const float half = ImageFloat(base, kImageHalf);
  const float z = ImageFloat(base, kConstA80);
  const float hx = half * (dx * width);
  const float hy = half * (dy * width);
  const float sx = x0 - hx, sy = y0 - hy;
  const float ex = x1 + hx, ey = y1 + hy;
  const float px = hy, py = -hx;

  BatchBegin(ctx, base, kPrimitiveTriangleList, 2);
  EmitColour(base, sx + px, sy + py, z, colour);
  EmitColour(base, sx - px, sy - py, z, colour);
  EmitColour(base, ex + px, ey + py, z, colour);
  EmitColour(base, ex + px, ey + py, z, colour);
  EmitColour(base, sx - px, sy - py, z, colour);
  EmitColour(base, ex - px, ey - py, z, colour);
  BatchEnd(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawThickLineEntry, uint32_t colour, float x0, float y0, float x1, float y1, float width) {
  slots::DrawThickLine.Call(ctx, base, colour, x0, y0, x1, y1, width);
}

// N segments of two triangles between the inner and outer circle. The step
// is fixed by the segment count of the first ring drawn.
TB_GUEST_SIGNED_FUNCTION(DrawRing, uint32_t colour, float cx, float cy, float radius, float width) {

  const uint32_t ready = Load32(base, kRingStepReady);
  if ((ready & 1u) == 0) {
    Store32(base, kRingStepReady, ready | 1u);
    const double turn = ImageFloat(base, kFullTurnRadians);
    const int32_t n = static_cast<int32_t>(Load32(base, kRingSegments));
    StoreF32(base, kRingStep, static_cast<float>(turn / static_cast<double>(n)));
  }

  const float half = ImageFloat(base, kImageHalf);
  const float z = ImageFloat(base, kConstA80);
  const float half_width = half * width;
  float r_in = radius - half_width;
  if (r_in < z) r_in = z;
  float r_out = radius + half_width;
  if (r_out < z) r_out = z;

  // One piece of the batch holds 2604 segments; more would run past it.
  const int32_t segments = ring_segments(base);
  BatchBegin(ctx, base, kPrimitiveTriangleList, static_cast<uint32_t>(2 * segments));

  float a = LoadF32(base, kRingStartAngle);
  float c_prev = run_crt(ctx, base, slots::CrtCos, a);
  float s_prev = run_crt(ctx, base, slots::CrtSin, a);
  for (int32_t i = 0; i < ring_segments(base) && i < segments; ++i) {
    a = a + LoadF32(base, kRingStep);
    const float c = run_crt(ctx, base, slots::CrtCos, a);
    const float s = run_crt(ctx, base, slots::CrtSin, a);
    const float ipx = std::fmaf(c_prev, r_in, cx), ipy = std::fmaf(s_prev, r_in, cy);
    const float opx = std::fmaf(c_prev, r_out, cx), opy = std::fmaf(s_prev, r_out, cy);
    const float icx = std::fmaf(c, r_in, cx), icy = std::fmaf(s, r_in, cy);
    const float ocx = std::fmaf(c, r_out, cx), ocy = std::fmaf(s, r_out, cy);
    EmitColour(base, ipx, ipy, z, colour);
    EmitColour(base, opx, opy, z, colour);
    EmitColour(base, icx, icy, z, colour);
    EmitColour(base, opx, opy, z, colour);
    EmitColour(base, ocx, ocy, z, colour);
    EmitColour(base, icx, icy, z, colour);
    c_prev = c;
    s_prev = s;
  }
  BatchEnd(ctx, base);
}

// Counters untouched: the caller's batch accounts for these vertices.
TB_GUEST_SIGNED_FUNCTION(EmitOverlayVertices, float x0, float y0, float x1, float y1, float x2, float y2) {
  const float z = ImageFloat(base, kConstA80);
  const float p[6] = {x0, y0, x1, y1, x2, y2};
  for (unsigned i = 0; i < 6; i += 2) EmitPosition(base, p[i], p[i + 1], z);
}
