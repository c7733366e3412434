#pragma once
// The side planes of a view, shared by the view block and the frustum.
#include <cmath>

#include "tb_pch/math_types.h"
#include "tb_pch.h"

namespace tb::view_detail {

// A side plane of the view whose half-angle has tangent t: the cosine and
// sine of that angle.
struct SidePlane {
  float c, s;
};
inline SidePlane SidePlaneOf(const uint8_t* base, float t) {
  const float one = ImageFloat(base, kConstAD8);
  const float c = one / std::sqrt(FusedMulAdd(t, t, one));
  return {c, t * c};
}

}  // namespace tb::view_detail
