// Right-handed projections for row vectors with depth 0 at the near plane
// and 1 at the far plane.
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4_access.h"
#include "core_vector/scalar.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::matrix4_detail;

void write_zeros(uint8_t* base, uint32_t m) {
  const float zero = ImageFloat(base, kConstA80);
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 4; ++j) SetElement(base, m, i, j, zero);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(Matrix4Perspective, uint32_t m, float fov, float aspect, float near, float far) {
  // The two image constants turn the callers' field-of-view unit into the
  // half-angle in radians.
  const float half_angle =
      ImageFloat(base, kDegreesToRadians) * (ImageFloat(base, kImageHalf) * fov);
  const float t = slots::FloatTangent.Call(ctx, base, half_angle);
  const float y_scale = ImageFloat(base, kConstAD8) / t;
  const float x_scale = y_scale / aspect;
  const float depth = near - far;
  // No argument is tested: equal planes give infinities or NaNs.
  write_zeros(base, m);
  SetElement(base, m, 0, 0, x_scale);
  SetElement(base, m, 1, 1, y_scale);
  SetElement(base, m, 2, 2, far / depth);
  SetElement(base, m, 2, 3, ImageFloat(base, kImageMinusOne));
  SetElement(base, m, 3, 2, (near * far) / depth);
}

// Vertical bounds first, then horizontal.
TB_GUEST_SIGNED_FUNCTION(Matrix4Orthographic, uint32_t m, float top, float bottom, float left, float right, float near,
                         float far) {
  const float one = ImageFloat(base, kConstAD8);
  const float two = ImageFloat(base, kImageTwo);
  const float rx = one / (right - left);
  const float ry = one / (top - bottom);
  const float rz = one / (far - near);
  write_zeros(base, m);
  SetElement(base, m, 0, 0, two * rx);
  SetElement(base, m, 1, 1, ry * two);
  SetElement(base, m, 2, 2, -rz);
  SetElement(base, m, 3, 0, -(rx * (right + left)));
  SetElement(base, m, 3, 1, -(ry * (top + bottom)));
  SetElement(base, m, 3, 2, -(near * rz));
  SetElement(base, m, 3, 3, one);
}
