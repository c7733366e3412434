// A vector held as three separate floats scaled to unit length in place.
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_vector/vector_parts.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(NormalizeVectorParts, uint32_t px, uint32_t py, uint32_t pz) {
  float x = LoadF32(base, px), y = LoadF32(base, py), z = LoadF32(base, pz);
  const float len = std::sqrt(FusedMulAdd(y, y, FusedMulAdd(x, x, z * z)));
  // A zero vector has no direction: it is left as it is.
  if (!(len > 0.0f)) return;
  const float inv = ImageFloat(base, kConstAD8) / len;
  StoreF32(base, px, x * inv);
  StoreF32(base, py, y * inv);
  StoreF32(base, pz, z * inv);
}
