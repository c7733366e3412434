// Arc cosines through the image's fixed-point tables, the angle of a 2D
// vector built on them, and the saturating float-to-integer conversions.
#include <cstdint>

#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "image_constants.h"

namespace {

using namespace tb;

// The guest's truncating conversion: out-of-range values saturate and NaN
// becomes the most negative integer.
int32_t truncate_saturating(double y) {
  if (std::isnan(y)) return INT32_MIN;
  if (y >= 2147483647.0) return INT32_MAX;
  if (y < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(y);
}

float angle_from_cosine(PPCContext& ctx, uint8_t* base, float x) {
  return static_cast<float>(slots::AngleFromCosine.Call(ctx, base, x));
}

int32_t return_int(PPCContext& ctx, int32_t v) { return v; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(AngleFromCosine, float x) {
  int32_t u;
  if (!(x < ImageFloat(base, kConstAD8))) {  // NaN lands here too
    u = 0x7FFF;
  } else if (x <= ImageFloat(base, kImageMinusOne)) {
    u = -0x7FFF;
  } else {
    const float scaled = x * ImageFloat(base, kConstA88);
    u = truncate_saturating(scaled);
  }
  slots::AcosFixed.Call(ctx, base, static_cast<uint32_t>(u) & 0xFFFF);
  const float units = static_cast<float>(ctx.r3.u32);
  return units * ImageFloat(base, kImageAcosUnit);
}

TB_GUEST_SIGNED_FUNCTION(AcosFixed, uint32_t arg1) {
  const int16_t v = static_cast<int16_t>(arg1 & 0xFFFF);
  const int32_t x = v < 0 ? -int32_t{v} : int32_t{v};
  const uint32_t r = slots::AcosTableLookup.Call(ctx, base, x);
  // acos(-x) = pi - acos(x), with pi = 0xFFFF.
  return (v < 0 ? 0xFFFFu - r : r) & 0xFFFF;
}

TB_GUEST_SIGNED_FUNCTION(AcosTableLookup, int32_t x) {
  uint32_t table;
  int32_t d;
  int shift;
  if (x >= 0x7FE0) {
    table = kAcosFineTable, d = x - 0x7FE0, shift = 3;
  } else if (x >= 0x7800) {
    table = kAcosMiddleTable, d = x - 0x7800, shift = 5;
  } else {
    table = kAcosCoarseTable, d = x, shift = 9;
  }
  const int32_t k = d >> shift;
  const int32_t f = d & ((1 << shift) - 1);
  const int32_t t0 = Load16(base, table + 2 * static_cast<uint32_t>(k));
  // On a sample point the next entry is not read: 0x8000 lands on the last
  // entry of the fine table.
  if (f == 0) {
    return return_int(ctx, t0);
  }
  const int32_t t1 = Load16(base, table + 2 * static_cast<uint32_t>(k + 1));
  return return_int(ctx, t0 - ((f * (t0 - t1)) >> shift));
}

TB_GUEST_SIGNED_FUNCTION(AngleOfVector2, float s, float c) {
  const float zero = ImageFloat(base, kConstA80);
  const float pi = ImageFloat(base, kHalfTurn);
  const float two_pi = ImageFloat(base, kFullTurnRadians);
  float result;
  if (s == zero) {
    result = c >= zero ? zero : pi;
  } else if (c == zero) {
    result = s > zero ? ImageFloat(base, kImageHalfPi) : ImageFloat(base, kThreeQuarterTurn);
  } else {
    const float len = std::sqrt(FusedMulAdd(s, s, c * c));
    // Which cosine goes through the table depends on a signed comparison of
    // the arguments; both branches give the same angle.
    if (s <= c) {
      float t = ImageFloat(base, kImageHalfPi) - angle_from_cosine(ctx, base, s / len);
      if (c < zero) t = pi - t;
      if (t < zero) t = t + two_pi;
      result = t;
    } else {
      const float r = angle_from_cosine(ctx, base, c / len);
      result = s >= zero ? r : two_pi - r;
    }
  }
  return result;
}

// The runtime's floor and ceiling take and give the value in f1.
TB_GUEST_SIGNED_FUNCTION(FloatToIntClamped, double x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtFloor);
  return truncate_saturating(ctx.f1.f64);
}

TB_GUEST_SIGNED_FUNCTION(FloatToIntClampedCeil, double x) {
  ctx.f1.f64 = x;
  TB_CALL(CrtCeil);
  return truncate_saturating(ctx.f1.f64);
}
