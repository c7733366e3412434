// A matrix multiplied into another a number of times, for the objects' motion.
#include "active_objects/active_objects.h"
#include "core_quaternion/quaternion.h"

using namespace tb;

TB_GUEST_FUNCTION(MatrixMultiplyRepeat) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const int32_t k = ctx.r5.s32;
  for (int32_t i = 0; i < k; ++i) CallGuest(ctx, base, slots::MatrixMultiplyInPlace, {b, a});
}
