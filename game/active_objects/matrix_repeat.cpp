// A matrix multiplied into another a number of times, for the objects' motion.
#include "active_objects/active_objects.h"
#include "core_quaternion/quaternion.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(MatrixMultiplyRepeat, uint32_t a, uint32_t b, int32_t k) {
  for (int32_t i = 0; i < k; ++i) slots::MatrixMultiplyInPlace.Call(ctx, base, b, a);
}
