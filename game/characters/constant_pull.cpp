// A position and speed stepped under a constant pull, for the characters'
// ground placement.
#include <cmath>

#include "characters/characters.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_FUNCTION(StepUnderConstantPull) {
  const uint32_t p_at = ctx.r3.u32, v_at = ctx.r4.u32;
  const double t = static_cast<float>(ctx.f1.f64);
  const float p = LoadF32(base, p_at), v = LoadF32(base, v_at);
  const float g = ImageFloat(base, 0x82003744), h = ImageFloat(base, kImageHalf);
  const float v2 = static_cast<float>(std::fma(-t, g, static_cast<double>(v)));
  float s = v + v2;
  s = static_cast<float>(s * t);
  const float p2 = static_cast<float>(std::fma(static_cast<double>(s), h, static_cast<double>(p)));
  StoreF32(base, p_at, p2);
  StoreF32(base, v_at, v2);
}
