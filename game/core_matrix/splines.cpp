// Straight and cubic interpolation of points. Each output component reads
// only the same component of the inputs, so out may be any input.
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "image_constants.h"

namespace {

using namespace tb;

struct Weights {
  float w[4];
};

// out = w0 p0 + w1 p1 + w2 p2 + w3 p3, component by component.
void blend(uint8_t* base, const uint32_t (&points)[4], const Weights& w, uint32_t out) {
  for (uint32_t k = 0; k < 3; ++k) {
    float r = w.w[0] * LoadF32(base, points[0] + 4 * k);
    for (int i = 1; i < 4; ++i) r = FusedMulAdd(w.w[i], LoadF32(base, points[i] + 4 * k), r);
    StoreF32(base, out + 4 * k, r);
  }
}

}  // namespace

// The floats take their own positions: out follows t in r6.
TB_GUEST_FUNCTION(Vec3Lerp) {
  const auto [a, b, t, out] = Vec3LerpArgs::Read(ctx);
  for (uint32_t k = 0; k < 3; ++k) {
    const float ak = LoadF32(base, a + 4 * k);
    const float bk = LoadF32(base, b + 4 * k);
    StoreF32(base, out + 4 * k, FusedMulAdd(bk - ak, t, ak));
  }
}

TB_GUEST_FUNCTION(Vec3CatmullRom) {
  const auto [p0, p1, p2, p3, t, out] = Vec3CatmullRomArgs::Read(ctx);
  const uint32_t points[4] = {p0, p1, p2, p3};
  const float half = ImageFloat(base, kImageHalf);
  const float one_half = ImageFloat(base, kImageOneAndHalf);
  const float t2 = t * t;
  const float t3 = t2 * t;
  Weights w;
  w.w[0] = FusedMulAdd(-half, t + t3, t2);
  w.w[1] = ImageFloat(base, kConstAD8) -
           FusedMulAdd(-one_half, t3, ImageFloat(base, kConst3734) * t2);
  w.w[2] = FusedMulAdd(-one_half, t3, FusedMulAdd(ImageFloat(base, kImageTwo), t2, half * t));
  w.w[3] = half * (t3 - t2);
  blend(base, points, w, out);
}

// The cardinal spline; at tension 0.5 it is the Catmull-Rom curve.
TB_GUEST_FUNCTION(Vec3CardinalSpline) {
  const auto [p0, p1, p2, p3, t, s, out] = Vec3CardinalSplineArgs::Read(ctx);
  const uint32_t points[4] = {p0, p1, p2, p3};
  const float one = ImageFloat(base, kConstAD8);
  const float two = ImageFloat(base, kImageTwo);
  const float three = ImageFloat(base, kImageThree);
  const float t2 = t * t;
  const float t3 = t2 * t;
  Weights w;
  w.w[0] = s * (FusedMulAdd(two, t2, -t) - t3);
  w.w[1] = FusedMulAdd(s - three, t2, FusedMulAdd(two - s, t3, one));
  w.w[2] = FusedMulAdd(s - two, t3, FusedMulAdd(FusedMulAdd(-two, s, three), t2, s * t));
  w.w[3] = s * (t3 - t2);
  blend(base, points, w, out);
}
