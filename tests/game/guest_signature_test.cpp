// A routine's declared registers: where a call places each kind of argument,
// that the body reads them back from there, and that a call with another
// kind or number of arguments does not compile.
#include <gtest/gtest.h>

#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "players/record_words.h"
#include "tb_pch/guest_signature.h"

namespace {

using tb::GuestSignature;
using tb::QuaternionSlerpArgs;

template <typename Signature, typename... Given>
concept CallableWith = requires(rex::PPCContext& c, uint8_t* b, const rex::GuestFunctionSlot& s, Given... g) {
  Signature::Call(c, b, s, g...);
};

static_assert(CallableWith<QuaternionSlerpArgs, uint32_t, uint32_t, float, uint32_t>);
static_assert(!CallableWith<QuaternionSlerpArgs, uint32_t, uint32_t, uint32_t, uint32_t>);  // t as an integer
static_assert(!CallableWith<QuaternionSlerpArgs, uint32_t, float, uint32_t, uint32_t>);     // one position early
static_assert(!CallableWith<QuaternionSlerpArgs, uint32_t, uint32_t, double, uint32_t>);    // not a single float
static_assert(!CallableWith<QuaternionSlerpArgs, uint32_t, uint32_t, float>);               // out missing

// A signed routine's slot takes its arguments only in its declared kinds; the
// calls that place registers by hand do not reach it.
template <auto& Slot, typename... Given>
concept SlotTakes = requires(rex::PPCContext& c, uint8_t* b, Given... g) { Slot.Call(c, b, g...); };
template <auto& Slot>
concept TakesRegistersByHand = requires(rex::PPCContext& c, uint8_t* b) {
  tb::CallGuest(c, b, Slot, std::initializer_list<uint32_t>{0u, 0x1000u});
} || requires(rex::PPCContext& c, uint8_t* b) {
  tb::CallWithFloats(c, b, Slot, std::initializer_list<uint32_t>{0u, 0x1000u}, std::initializer_list<float>{2.0f});
};
static_assert(SlotTakes<tb::slots::MatrixScale3x3, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::MatrixScale3x3, uint32_t, uint32_t>);  // the matrix in r3
static_assert(!SlotTakes<tb::slots::MatrixScale3x3, uint32_t, float>);     // the order swapped
static_assert(!SlotTakes<tb::slots::MatrixScale3x3>);                      // a bare TB_CALL
static_assert(!TakesRegistersByHand<tb::slots::MatrixScale3x3>);
static_assert(SlotTakes<tb::slots::MatrixRotationYTranslation, uint32_t, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::MatrixRotationYTranslation, float, uint32_t, uint32_t>);  // angle first
static_assert(!TakesRegistersByHand<tb::slots::MatrixRotationX>);
static_assert(SlotTakes<tb::slots::QuaternionSlerp, uint32_t, uint32_t, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::QuaternionSlerp, uint32_t, uint32_t, uint32_t, uint32_t>);
static_assert(SlotTakes<tb::slots::Vec3Lerp, uint32_t, uint32_t, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::Vec3Lerp, uint32_t, uint32_t, uint32_t, uint32_t>);  // t's position as 0
static_assert(!TakesRegistersByHand<tb::slots::Vec3Lerp>);
static_assert(SlotTakes<tb::slots::Vec3CatmullRom, uint32_t, uint32_t, uint32_t, uint32_t, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::Vec3CatmullRom, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float>);
static_assert(!TakesRegistersByHand<tb::slots::Vec3CatmullRom>);
static_assert(
    SlotTakes<tb::slots::Vec3CardinalSpline, uint32_t, uint32_t, uint32_t, uint32_t, float, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::Vec3CardinalSpline, uint32_t, uint32_t, uint32_t, uint32_t, float, uint32_t>);  // no tension
static_assert(!TakesRegistersByHand<tb::slots::Vec3CardinalSpline>);

TEST(GuestSignature, EachArgumentTakesTheRegisterOfItsPosition) {
  rex::PPCContext ctx{};
  for (unsigned r = 3; r <= 8; ++r) ctx.gpr(r).u64 = 0xDEAD;
  QuaternionSlerpArgs::Place(ctx, 0x1000u, 0x2000u, 0.25f, 0x3000u);
  EXPECT_EQ(ctx.r3.u64, 0x1000u);
  EXPECT_EQ(ctx.r4.u64, 0x2000u);
  EXPECT_EQ(ctx.r5.u64, 0u);  // the float's position carries nothing
  EXPECT_EQ(ctx.f1.f64, 0.25);
  EXPECT_EQ(ctx.r6.u64, 0x3000u);
  EXPECT_EQ(QuaternionSlerpArgs::Read(ctx), std::make_tuple(0x1000u, 0x2000u, 0.25f, 0x3000u));

  // Floats take f1, f2 ... in order, whatever positions they hold.
  using Mixed = GuestSignature<float, uint32_t, float>;
  Mixed::Place(ctx, 1.5f, 7u, -2.0f);
  EXPECT_EQ(ctx.f1.f64, 1.5);
  EXPECT_EQ(ctx.r4.u64, 7u);
  EXPECT_EQ(ctx.f2.f64, -2.0);
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(ctx.r5.u64, 0u);
  EXPECT_EQ(Mixed::Read(ctx), std::make_tuple(1.5f, 7u, -2.0f));
}

}  // namespace
