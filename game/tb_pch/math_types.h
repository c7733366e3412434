#pragma once
// The maths' helpers over the records of tb_pch.h; the image's literal
// floats are in tb_pch/image_constants.h.
#include "tb_pch.h"

namespace tb {

// Single-precision multiply-add with one rounding, as the guest's fused
// instructions compute it.
inline float FusedMulAdd(float a, float b, float c) { return std::fmaf(a, b, c); }

}  // namespace tb
