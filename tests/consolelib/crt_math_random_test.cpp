/*
 * Checks the guest C runtime's maths and random-number routines by calling them through their
 * function slots. Arguments go in as integers or doubles, and answers are read back from the
 * result's integer or floating-point register. The maths cases are compared exactly with the
 * host's library or with literals. The random tests depend on call order, since each draw moves on
 * the state that the seeding call set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "consolelib/crt.h"
#include "support/guest_bench.h"

namespace {

class CrtMathRandomTest : public tb::test::GuestBench {};

TEST_F(CrtMathRandomTest, MathsWorkInDoublePrecision) {
  struct Case {
    rex::GuestFunctionSlot* slot;
    double x;
    double expected;
  };
  const double third = 1.0 / 3.0;
  // Equality treats -0.0 and 0.0 as the same, so the -0.5 case needs the separate sign check
  // below.
  for (const Case& c : {Case{&tb::slots::CrtSin, third, std::sin(third)},
                        Case{&tb::slots::CrtCos, third, std::cos(third)},
                        Case{&tb::slots::CrtTan, third, std::tan(third)},
                        Case{&tb::slots::CrtFloor, -2.5, -3.0},
                        Case{&tb::slots::CrtFloor, 2.999, 2.0},
                        Case{&tb::slots::CrtCeil, -0.5, -0.0},
                        Case{&tb::slots::CrtCeil, 2.001, 3.0}}) {
    SCOPED_TRACE(c.slot->name());
    auto r = Call(*c.slot, {}, {c.x});
    EXPECT_EQ(r.f1, c.expected);  // not rounded to single
  }
  // The routines keep the sign of zero and pass NaN on.
  EXPECT_TRUE(std::signbit(Call(tb::slots::CrtCeil, {}, {-0.5}).f1));
  EXPECT_TRUE(std::isnan(Call(tb::slots::CrtFloor, {}, {NAN}).f1));
  // A single-precision caller rounds the double result.
  EXPECT_NE(Call(tb::slots::CrtSin, {}, {third}).f1,
            static_cast<double>(static_cast<float>(std::sin(third))));
}

TEST_F(CrtMathRandomTest, TrigonometryIsReachedAtTheGuestAddresses) {
  EXPECT_EQ(tb::slots::CrtSin.guest_address(), 0x823EDBE0u);
  EXPECT_EQ(tb::slots::CrtCos.guest_address(), 0x823EDCB0u);
  EXPECT_EQ(tb::slots::CrtTan.guest_address(), 0x823F1500u);
  InstallFunctionTable();
  // cos(0) is 1 while sin(0) and tan(0) are 0, so the answer shows which routine was reached.
  ctx().f1.f64 = 0.0;
  rex::CallIndirect(ctx(), base(), 0x823EDCB0);
  EXPECT_EQ(ctx().f1.f64, 1.0);
}

TEST_F(CrtMathRandomTest, RandFollowsItsSeedInRange) {
  // From seed 1 the state becomes 1 * 1103515245 + 12345 = 1103527590, and dividing by 65536 gives
  // 16838.
  Call(tb::slots::CrtSrand, {1});
  // The standard's generator seeded with 1.
  EXPECT_EQ(Call(tb::slots::CrtRand).u32(), 16838u);
  EXPECT_EQ(Call(tb::slots::CrtRand).u32(), 5758u);
  EXPECT_EQ(Call(tb::slots::CrtRand).u32(), 10113u);
  Call(tb::slots::CrtSrand, {12345});
  std::set<uint32_t> seen;
  uint32_t first = Call(tb::slots::CrtRand).u32();
  seen.insert(first);
  for (int i = 0; i < 999; ++i) {
    uint32_t v = Call(tb::slots::CrtRand).u32();
    ASSERT_LE(v, 32767u);
    seen.insert(v);
  }
  // A thousand draws from 32768 values may repeat a few, so the bound leaves room for duplicates.
  EXPECT_GT(seen.size(), 900u);
  Call(tb::slots::CrtSrand, {12345});
  EXPECT_EQ(Call(tb::slots::CrtRand).u32(), first);  // the same seed, the same sequence
}

}  // namespace
