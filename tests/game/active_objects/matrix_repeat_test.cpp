// A matrix multiplied in a number of times.
#include "game/game_menus/menus_bench.h"
#include "active_objects/active_objects.h"
#include "core_quaternion/quaternion.h"

namespace {

using namespace tb;
using tb::test::MenusBench;

class MatrixRepeatTest : public MenusBench {};

TEST_F(MatrixRepeatTest, MatrixRepeatMultipliesCountTimesProductIntoA) {
  auto& mul = Double(slots::MatrixMultiplyInPlace);
  Call(slots::MatrixMultiplyRepeat, {0x100, 0x200, 3});
  EXPECT_EQ(mul.count(), 3u);
  EXPECT_EQ(mul.last().r[0], 0x200u);
  EXPECT_EQ(mul.last().r[1], 0x100u);
  // The count is taken as signed: 0xFFFFFFFF is -1, so the loop does not run and the total stays
  // at the 3 calls made before, rather than multiplying some four billion times.
  Call(slots::MatrixMultiplyRepeat, {0x100, 0x200, 0xFFFFFFFF});
  EXPECT_EQ(mul.count(), 3u);
}

}  // namespace
