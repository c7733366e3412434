/*
 * Checks the builders that take an eye, a second vector and an up vector. For MatrixLookAt and
 * MatrixLookAtAlt the second vector is the point looked at, for the two Floats slots it is a
 * direction of any non-zero length. Each pair has a view form, which brings the eye to the origin,
 * and an object form, its inverse, which keeps the eye in row 3.
 */
#include "core_quaternion/quaternion.h"
#include "game/core_quaternion/math_bench.h"

namespace {

using namespace tb::test;

class LookAtTest : public MathBench {
 protected:
  Mat Run(const rex::GuestFunctionSlot& slot, V3 eye, V3 second, V3 up) {
    auto r = Call(slot, {kOut},
                  {eye[0], eye[1], eye[2], second[0], second[1], second[2], up[0], up[1], up[2]});
    EXPECT_FALSE(r.stopped);
    return ReadMatrix(kOut);
  }
};

struct LookAtCase {
  const char* name;
  bool object_form;
  V3 eye, target, up;
  Mat want;
};

TEST_F(LookAtTest, TargetFormsWriteTheViewAndObjectMatrices) {
  // Row 3 of a view is the negated eye measured along the axes. Looking along +x the axes are X =
  // (0, 0, 1), Y = (0, 1, 0) and Z = (-1, 0, 0), so the eye (1, 2, 3) gives (-3, -2, 1).
  const LookAtCase cases[] = {
      {"view, eye on +z", false, {0, 0, 5}, {0, 0, 0}, {0, 1, 0},
       {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}}},
      {"object, eye on +z", true, {0, 0, 5}, {0, 0, 0}, {0, 1, 0},
       {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}}},
      {"view, looking along +x", false, {1, 2, 3}, {4, 2, 3}, {0, 1, 0},
       {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-3, -2, 1, 1}}}},
      {"object, looking along +x", true, {1, 2, 3}, {4, 2, 3}, {0, 1, 0},
       {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 2, 3, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteMatrix(kOut, {{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
    auto& slot = c.object_form ? tb::slots::MatrixLookAtAlt : tb::slots::MatrixLookAt;
    ExpectMatrixNear(Run(slot, c.eye, c.target, c.up), c.want, 1e-6f);
  }
}

TEST_F(LookAtTest, SlantedUpAndLongDirectionGiveAnOrthonormalFrameThatInvertsTheView) {
  V3 eye{1.5f, -2, 0.25f}, dir{3, 1, -2}, up{0.3f, 1, 0.6f};
  V3 unit{};
  // 3 x 3 + 1 x 1 + 2 x 2 = 14, the squared length of dir.
  float len = std::sqrt(14.0f);
  for (int i = 0; i < 3; ++i) unit[i] = dir[i] / len;

  Mat view = Run(tb::slots::MatrixLookAtFloats, eye, dir, up);
  Mat object = Run(tb::slots::MatrixLookAtFloatsAlt, eye, dir, up);
  ExpectMatrixNear(Run(tb::slots::MatrixLookAtFloats, eye, unit, up), view, 1e-6f);

  // Rows of the object form are the axes: unit length, perpendicular, and
  // the forward axis points back along the direction.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += double(object[i][k]) * object[j][k];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
    }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(object[2][k], -unit[k], 1e-6f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(object[i][j], view[j][i]);
  // Object first, then view: a point goes out to the world and comes back, translation included.
  ExpectMatrixNear(Product(view, object), kIdentity, 1e-5f);
}

TEST_F(LookAtTest, EyeOnTheTargetWritesNonFiniteEntries) {
  // Eye and target coincide, so the direction is zero and has no unit vector. One infinite or NaN
  // entry is enough to pass.
  EXPECT_FALSE(AllFinite(Run(tb::slots::MatrixLookAt, {1, 1, 1}, {1, 1, 1}, {0, 1, 0})));
  EXPECT_FALSE(AllFinite(Run(tb::slots::MatrixLookAtAlt, {1, 1, 1}, {1, 1, 1}, {0, 1, 0})));
}

}  // namespace
