/*
 * Tests spherical interpolation between quaternions, the logarithm and exponential, and the squad
 * spline that combines them. Slerp compares the dot product of its ends with two thresholds in
 * guest memory and takes one of three branches. SetUp writes the thresholds, and some tests move
 * them to force a branch. The arc cosine is a counting double, and its count shows whether the
 * spherical branch ran. The squad tests reuse this fixture and lay out their keys from kA to kD.
 */
#include "core_quaternion/quaternion.h"
#include "game/core_quaternion/math_bench.h"

namespace {

using namespace tb::test;

// Guest addresses of the branch limits. A dot product below the first is treated as nearly
// opposite, one above the second as nearly equal, and anything else is spherical.
constexpr uint32_t kOppositeThreshold = 0x82006498;
constexpr uint32_t kEqualThreshold = 0x82006494;
// Factor on the summed logarithms of a control point. Its -0.25 is the division by -4 in
// ReferenceControlPoint.
constexpr uint32_t kControlPointFactor = 0x8200649C;

// A turn of 120 degrees about (1, 1, 1), since w = cos 60 = 0.5. Its length is exactly 1 in float.
const Quat kHalves{0.5f, 0.5f, 0.5f, 0.5f};

Quat Neg(const Quat& q) { return {-q[0], -q[1], -q[2], -q[3]}; }

class SlerpTest : public MathBench {
 protected:
  void SetUp() override {
    MathBench::SetUp();
    WriteF32(kOppositeThreshold, -0.95f);
    WriteF32(kEqualThreshold, 0.95f);
    WriteF32(kControlPointFactor, -0.25f);
    acos_ = &DoubleAcos();
  }
  Quat Slerp(const Quat& q0, const Quat& q1, float t) {
    WriteQuat(kA, q0);
    WriteQuat(kB, q1);
    // 0: t holds the third position, out is in r6.
    EXPECT_FALSE(Call(tb::slots::QuaternionSlerp, {kA, kB, 0, kOut}, {t}).stopped);
    return ReadQuat(kOut);
  }
  Quat SlerpFromIdentity(const Quat& q, float t) {
    WriteQuat(kA, q);
    // 0: t holds the second position, out is in r5.
    EXPECT_FALSE(Call(tb::slots::QuaternionSlerpAlt, {kA, 0, kOut}, {t}).stopped);
    return ReadQuat(kOut);
  }
  Quat Unary(const rex::GuestFunctionSlot& slot, const Quat& q) {
    WriteQuat(kA, q);
    EXPECT_FALSE(Call(slot, {kA, kOut}).stopped);
    return ReadQuat(kOut);
  }
  CallRecorder* acos_ = nullptr;
};

TEST_F(SlerpTest, EndsOfEveryBranch) {
  struct Case {
    const char* name;
    // at_one is the result for t = 1. Near opposite it is -q1, which is the same rotation as q1
    // but lies close to q0.
    Quat q0, q1, at_one;
    size_t arc_cosines;  // per call
  } cases[] = {
      {"near opposite: towards -q1", {1, 0, 0, 0}, {-0.99f, 0.141067f, 0, 0},
       {0.99f, -0.141067f, 0, 0}, 0},
      {"near equal: linear", {1, 0, 0, 0}, {0.99f, 0.141067f, 0, 0}, {0.99f, 0.141067f, 0, 0}, 0},
      {"between: spherical", kHalves, {0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, 1},
  };
  // The dot products are -0.99, 0.99 and 0.5 against limits of -0.95 and 0.95, so each case takes
  // a different branch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count runs on through all cases, so only its growth over this case's two calls is
    // compared.
    size_t before = acos_->count();
    ExpectQuatNear(Slerp(c.q0, c.q1, 0), c.q0, 1e-6f);
    ExpectQuatNear(Slerp(c.q0, c.q1, 1), c.at_one, 1e-6f);
    EXPECT_EQ(acos_->count() - before, 2 * c.arc_cosines);
  }
  // The ends are 60 degrees apart, so the weights are sin 45 / sin 60 = 0.8165 and sin 15 / sin 60
  // = 0.2989. That gives w = 0.5 x 1.1154 = 0.558 and x = 0.5 x 0.5176 = 0.259.
  ExpectQuatNear(Slerp(kHalves, {0.5f, -0.5f, 0.5f, 0.5f}, 0.25f), {0.558f, 0.259f, 0.558f, 0.558f},
                 1e-3f);
  // Equal ends have a dot product of 1 and go the linear way, which avoids a division by sin 0.
  ExpectQuatNear(Slerp(kHalves, kHalves, 0.3f), kHalves, 1e-6f);
}

TEST_F(SlerpTest, ThresholdsAreStrictAndNoNumberTakesTheSphericalPath) {
  // (1, 0, 0, 0) . (0.5, 0.5, 0.5, 0.5) is exactly 0.5.
  for (auto [c1, c2] : {std::pair{0.5f, 0.95f}, std::pair{-0.95f, 0.5f}}) {
    WriteF32(kOppositeThreshold, c1);
    WriteF32(kEqualThreshold, c2);
    size_t before = acos_->count();
    // Half-way both weights are sin 30 / sin 60 = 0.57735, so w = 1.5 x 0.57735 = 0.866.
    ExpectQuatNear(Slerp({1, 0, 0, 0}, kHalves, 0.5f), {0.866025f, 0.288675f, 0.288675f, 0.288675f},
                   1e-5f);
    EXPECT_EQ(acos_->count() - before, 1u);
  }
  size_t before = acos_->count();
  // A NaN dot product fails both comparisons and falls through to the arc cosine. Only the branch
  // is checked, not the result.
  Slerp({std::nanf(""), 0, 0, 0}, kHalves, 0.5f);
  EXPECT_EQ(acos_->count() - before, 1u);
}

TEST_F(SlerpTest, FromTheIdentityTakesTheShorterArc) {
  // A quarter of the 60 degree arc is 15 degrees: w = cos 15 = 0.966, and each other part is sin
  // 15 / sqrt 3 = 0.149.
  ExpectQuatNear(SlerpFromIdentity(kHalves, 0.25f), {0.966f, 0.149f, 0.149f, 0.149f}, 1e-3f);
  // With a negative w the path starts at (-1, 0, 0, 0), 60 degrees away instead of 120.
  ExpectQuatNear(SlerpFromIdentity({-0.5f, 0.5f, 0.5f, 0.5f}, 0.25f),
                 {-0.966f, 0.149f, 0.149f, 0.149f}, 1e-3f);
  // Close to the identity: linear from s (1, 0, 0, 0).
  ExpectQuatNear(SlerpFromIdentity({-0.99f, 0.141067f, 0, 0}, 0.5f), {-0.995f, 0.0705335f, 0, 0},
                 1e-6f);
  // A w of exactly 0 keeps the identity's sign.
  ExpectQuatNear(SlerpFromIdentity({0, 1, 0, 0}, 0.5f), {0.707107f, 0.707107f, 0, 0}, 1e-5f);
  // The thresholds are strict here too: a w equal to either is spherical.
  for (auto [c1, c2] : {std::pair{0.5f, 0.95f}, std::pair{-0.95f, 0.5f}}) {
    WriteF32(kOppositeThreshold, c1);
    WriteF32(kEqualThreshold, c2);
    ExpectQuatNear(SlerpFromIdentity(kHalves, 0.25f), {0.966f, 0.149f, 0.149f, 0.149f}, 1e-3f);
  }
  // Undoes the 0.5 that the loop's last pass left here.
  WriteF32(kEqualThreshold, 0.95f);
  // Below the first threshold the identity's term enters negated.
  WriteF32(kOppositeThreshold, 0.6f);
  // w = 0.5 is now below 0.6, so the blend is linear: 0.25 x 0.5 = 0.125 in each part, less 0.75
  // in w.
  ExpectQuatNear(SlerpFromIdentity(kHalves, 0.25f), {0.125f - 0.75f, 0.125f, 0.125f, 0.125f}, 1e-6f);
}

TEST_F(SlerpTest, LogarithmAndExponential) {
  // The angle is acos 0.5 = 1.0472 and its sine 0.8660, so each part is 0.5 x 1.0472 / 0.8660 =
  // 0.6046.
  ExpectQuatNear(Unary(tb::slots::QuaternionLog, kHalves), {0, 0.6046f, 0.6046f, 0.6046f}, 1e-4f);
  ExpectQuatNear(Unary(tb::slots::QuaternionLog, {1, 0, 0, 0}), {0, 0, 0, 0}, 0);
  // The w parts 9 and 7 must have no influence. The vector has length 0.866, so w = cos 0.866 =
  // 0.6479 and each part is 0.5 x sin 0.866 / 0.866 = 0.4398.
  ExpectQuatNear(Unary(tb::slots::QuaternionExp, {9, 0.5f, 0.5f, 0.5f}),
                 {0.6479f, 0.4398f, 0.4398f, 0.4398f}, 1e-4f);
  ExpectQuatNear(Unary(tb::slots::QuaternionExp, {7, 0, 0, 0}), {1, 0, 0, 0}, 0);
  // exp(log q) = q for a unit quaternion, each in place.
  Quat q{0.8f, -0.36f, 0.48f, 0};
  WriteQuat(kB, q);
  Call(tb::slots::QuaternionLog, {kB, kB});
  Call(tb::slots::QuaternionExp, {kB, kB});
  ExpectQuatNear(ReadQuat(kB), q, 1e-6f);
}

TEST_F(SlerpTest, LogarithmIsZeroWheneverTheSineIsExactlyZero) {
  // An angle of 0 makes the sine exactly 0 whatever w is. The vector parts 3, 4 and 5 must then
  // give 0 rather than a division by zero.
  Double("AngleFromCosine", [](tb::PPCContext& c, uint8_t*) { c.f1.f64 = 0; });
  ExpectQuatNear(Unary(tb::slots::QuaternionLog, {0.2f, 3, 4, 5}), {0, 0, 0, 0}, 0);
}

// cur . exp(-(log(cur^-1 next) + log(cur^-1 prev)) / 4), in double.
Quat ReferenceControlPoint(const Quat& p, const Quat& c, const Quat& n) {
  auto mul = [](const Quat& a, const Quat& b) {
    return Quat{a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
                a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
                a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
  };
  auto log = [](const Quat& q) {
    double th = std::acos(std::fmax(-1.0, std::fmin(1.0, double(q[0]))));
    // At w = 1 this is 0 / 0, so the reference works only for keys that differ from their
    // neighbours. Equal keys are compared with the key itself instead.
    double k = th / std::sin(th);
    return Quat{0, float(q[1] * k), float(q[2] * k), float(q[3] * k)};
  };
  // The conjugate is the inverse only at length 1, so c must be a unit quaternion.
  Quat inv{c[0], -c[1], -c[2], -c[3]};
  Quat la = log(mul(inv, p)), lb = log(mul(inv, n));
  double v[3], th = 0;
  for (int i = 0; i < 3; ++i) {
    v[i] = -(la[i + 1] + lb[i + 1]) / 4.0;
    th += v[i] * v[i];
  }
  th = std::sqrt(th);
  double k = th == 0 ? 0 : std::sin(th) / th;
  return mul(c, {float(std::cos(th)), float(v[0] * k), float(v[1] * k), float(v[2] * k)});
}

class SquadTest : public SlerpTest {
 protected:
  void Keys(const Quat& a, const Quat& b, const Quat& c, const Quat& d) {
    WriteQuat(kA, a);
    WriteQuat(kB, b);
    WriteQuat(kC, c);
    WriteQuat(kD, d);
  }
};

TEST_F(SquadTest, ControlPoints) {
  // Equal keys have zero logarithms, so the control point is the middle key. The fourth key is not
  // an argument of this call.
  Keys(kHalves, kHalves, kHalves, {});
  Call(tb::slots::QuaternionSquadControlPoint, {kA, kB, kC, kOut});
  ExpectQuatNear(ReadQuat(kOut), kHalves, 1e-6f);

  Quat p{0.9659258f, 0.2588190f, 0, 0}, c{0.8660254f, 0, 0.5f, 0}, n{0.7071068f, 0, 0, 0.7071068f};
  Keys(p, c, n, {});
  Call(tb::slots::QuaternionSquadControlPoint, {kA, kB, kC, kOut});
  ExpectQuatNear(ReadQuat(kOut), ReferenceControlPoint(p, c, n), 2e-6f);
  ExpectQuatNear(ReadQuat(kB), c, 0);
}

TEST_F(SquadTest, SquadFlipsTheCallersKeysIntoOneHemisphere) {
  Quat q1{0.8660254f, 0, 0.5f, 0}, q2{-0.7071068f, 0, 0, -0.7071068f};
  Quat s1{0.9f, 0.1f, 0.3f, 0.1f}, s2{-0.8f, 0, 0.2f, -0.6f};
  // Arguments: q1, s1, s2, q2, t, out; 0 in t's position.
  Keys(q1, s1, s2, q2);
  Call(tb::slots::QuaternionSquad, {kA, kB, kC, kD, 0, kOut}, {0.0f});
  // q1 . q2 = -0.612 and q1 . s2 = -0.593, so both lie in the opposite hemisphere and are negated
  // in the caller's memory.
  ExpectQuatNear(ReadQuat(kD), Neg(q2), 0);
  ExpectQuatNear(ReadQuat(kC), Neg(s2), 0);
  ExpectQuatNear(ReadQuat(kOut), q1, 1e-6f);
  // The first call changed kC and kD, so the keys have to be written again.
  Keys(q1, s1, s2, q2);
  Call(tb::slots::QuaternionSquad, {kA, kB, kC, kD, 0, kOut}, {1.0f});
  ExpectQuatNear(ReadQuat(kOut), Neg(q2), 1e-6f);
  // Mid-way the two interpolations' results are brought into one hemisphere
  // too: the identity's path and -halves' path end at (1,0,0,0) and -halves,
  // so the last slerp goes the short way to +halves.
  Keys({1, 0, 0, 0}, Neg(kHalves), Neg(kHalves), {1, 0, 0, 0});
  Call(tb::slots::QuaternionSquad, {kA, kB, kC, kD, 0, kOut}, {0.5f});
  // The middle of the 60 degree arc from the identity to +halves. The long way, to -halves, would
  // give (0.5, -0.5, -0.5, -0.5).
  ExpectQuatNear(ReadQuat(kOut), {0.866025f, 0.288675f, 0.288675f, 0.288675f}, 1e-5f);
}

TEST_F(SquadTest, FromKeysBuildsTheControlPointsAndPassesTheMiddleKeys) {
  // The doubles isolate the wiring: a control point is a copy of its middle key, and the squad
  // stores t in the output's w.
  auto& control = Double(tb::slots::QuaternionSquadControlPoint, [this](tb::PPCContext& c, uint8_t*) {
    WriteQuat(c.r6.u32, ReadQuat(c.r4.u32));
  });
  auto& squad = Double(tb::slots::QuaternionSquad, [this](tb::PPCContext& c, uint8_t*) {
    WriteQuat(c.r8.u32, {float(c.f1.f64), 0, 0, 0});
  });
  Keys({1, 0, 0, 0}, kHalves, {0.5f, -0.5f, 0.5f, 0.5f}, {0, 1, 0, 0});
  Call(tb::slots::QuaternionSquadFromKeys, {kA, kB, kC, kD, 0, kOut}, {0.375f});  // 0: t's position
  ASSERT_EQ(control.count(), 2u);
  // The first control point comes from keys 0, 1 and 2, the second from keys 1, 2 and 3. The squad
  // then runs from key 1 to key 2.
  EXPECT_EQ(control.calls[0].r[0], kA);
  EXPECT_EQ(control.calls[0].r[1], kB);
  EXPECT_EQ(control.calls[0].r[2], kC);
  EXPECT_EQ(control.calls[1].r[0], kB);
  EXPECT_EQ(control.calls[1].r[1], kC);
  EXPECT_EQ(control.calls[1].r[2], kD);
  ASSERT_EQ(squad.count(), 1u);
  const auto& call = squad.last();
  EXPECT_EQ(call.r[0], kB);
  // The squad must read its control points from the addresses where the two earlier calls wrote
  // them.
  EXPECT_EQ(call.r[1], control.calls[0].r[3]);
  EXPECT_EQ(call.r[2], control.calls[1].r[3]);
  EXPECT_EQ(call.r[3], kC);
  EXPECT_EQ(call.r[5], kOut);  // r8: t holds the fifth position
  EXPECT_EQ(ReadF32(kOut), 0.375f);
}

TEST_F(SquadTest, EqualKeysStayPut) {
  Keys(kHalves, kHalves, kHalves, kHalves);
  Call(tb::slots::QuaternionSquadFromKeys, {kA, kB, kC, kD, 0, kOut}, {0.4f});
  ExpectQuatNear(ReadQuat(kOut), kHalves, 1e-6f);
}

}  // namespace
