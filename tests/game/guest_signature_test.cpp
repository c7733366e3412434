// A routine's declared registers: where a call places each kind of argument,
// that the body reads them back from there, and that a call with another
// kind or number of arguments does not compile.
#include <gtest/gtest.h>

#include <array>
#include <vector>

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

// A routine of the test's own, declared with a result and defined with its
// arguments by name.
TB_DECLARE_GUEST_SIGNED(SignatureTestScaleOffset, 0, int32_t(int32_t, float, uint32_t))
TB_GUEST_SIGNED_FUNCTION(SignatureTestScaleOffset, int32_t count, float scale, uint32_t offset) {
  return static_cast<int32_t>(static_cast<float>(count) * scale) + static_cast<int32_t>(offset);
}
TB_DECLARE_GUEST_SIGNED(SignatureTestHalf, 0, float(float))
TB_GUEST_SIGNED_FUNCTION(SignatureTestHalf, float value) { return value / 2; }
TB_DECLARE_GUEST_SIGNED(SignatureTestDouble, 0, double(double))
TB_GUEST_SIGNED_FUNCTION(SignatureTestDouble, double value) { return value * 3; }
TB_DECLARE_GUEST_SIGNED(SignatureTestStore, 0, void(uint32_t, uint32_t))
TB_GUEST_SIGNED_FUNCTION(SignatureTestStore, uint32_t at, uint32_t value) { ctx.r4.u64 = at + value; }
TB_DECLARE_GUEST_SIGNED(SignatureTestCount, 0, uint32_t())
TB_GUEST_SIGNED_FUNCTION(SignatureTestCount) { return 7; }

namespace {

static_assert(SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, float, uint32_t>);
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, uint32_t, float, uint32_t>);  // count unsigned
static_assert(!TakesRegistersByHand<tb::slots::SignatureTestScaleOffset>);
// What turns into a position's kind without loss passes; nothing else does.
static_assert(SlotTakes<tb::slots::SignatureTestScaleOffset, int16_t, float, uint8_t>);
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, double, uint32_t>);   // narrowed
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, float, uint64_t>);    // narrowed
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, float, int32_t>);     // sign lost
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, float, bool>);        // not a number
static_assert(!SlotTakes<tb::slots::SignatureTestScaleOffset, int32_t, int32_t, uint32_t>);  // an integer as a float
static_assert(SlotTakes<tb::slots::SignatureTestDouble, float>);
static_assert(std::is_same_v<decltype(tb::slots::SignatureTestHalf.Call(std::declval<rex::PPCContext&>(), nullptr, 1.0f)), float>);
static_assert(std::is_void_v<decltype(tb::slots::SignatureTestStore.Call(std::declval<rex::PPCContext&>(), nullptr, 1u, 2u))>);
static_assert(!SlotTakes<tb::slots::SignatureTestCount, uint32_t>);  // no arguments

TEST(GuestSignature, ASignedBodyTakesItsArgumentsByNameAndItsResultReachesTheCaller) {
  rex::PPCContext ctx{};
  EXPECT_EQ(tb::slots::SignatureTestScaleOffset.Call(ctx, nullptr, -3, 2.5f, 10u), 3);  // -7 (toward 0) + 10
  EXPECT_EQ(ctx.r3.s64, 3);
  EXPECT_EQ(tb::slots::SignatureTestScaleOffset.Call(ctx, nullptr, -4, 2.0f, 0u), -8);
  EXPECT_EQ(ctx.r3.s64, -8);  // a signed result is sign-extended, as the guest returns it
  EXPECT_EQ(tb::slots::SignatureTestHalf.Call(ctx, nullptr, 5.0f), 2.5f);
  EXPECT_EQ(ctx.f1.f64, 2.5);
  EXPECT_EQ(tb::slots::SignatureTestDouble.Call(ctx, nullptr, 0.1f), 3 * static_cast<double>(0.1f));
  ctx.r3.u64 = 0x77;
  tb::slots::SignatureTestStore.Call(ctx, nullptr, 0x1000u, 0x20u);
  EXPECT_EQ(ctx.r4.u64, 0x1020u);
  EXPECT_EQ(ctx.r3.u64, 0x1000u);  // a void routine leaves r3 as its first argument placed it
  ctx.r4.u64 = 0x55;
  EXPECT_EQ(tb::slots::SignatureTestCount.Call(ctx, nullptr), 7u);  // without arguments
  EXPECT_EQ(ctx.r3.u64, 7u);
  EXPECT_EQ(ctx.r4.u64, 0x55u);  // nothing placed
}

TEST(GuestSignature, ASignedArgumentIsSignExtendedInItsRegister) {
  rex::PPCContext ctx{};
  using Signed = tb::GuestFn<void(int32_t, uint32_t)>;
  Signed::Place(ctx, -1, 0xFFFFFFFFu);
  EXPECT_EQ(ctx.r3.s64, -1);
  EXPECT_EQ(ctx.r4.u64, 0xFFFFFFFFu);
  EXPECT_EQ(Signed::Read(ctx), std::make_tuple(-1, 0xFFFFFFFFu));
}

// A byte or half-word position: the callee takes the low bits of whatever
// the guest left in the register, and a typed call widens its value as its
// kind widens.
using Narrow = tb::GuestFn<void(uint8_t, uint16_t, int16_t)>;
static_assert(CallableWith<Narrow, uint8_t, uint8_t, int8_t>);
static_assert(!CallableWith<Narrow, uint32_t, uint16_t, int16_t>);  // a word for a byte
static_assert(!CallableWith<Narrow, uint8_t, uint32_t, int16_t>);   // a word for a half-word
static_assert(!CallableWith<Narrow, uint8_t, int16_t, int16_t>);    // sign lost
static_assert(!CallableWith<Narrow, uint8_t, uint16_t, uint16_t>);  // sign gained
static_assert(!CallableWith<Narrow, int8_t, uint16_t, int16_t>);
static_assert(!CallableWith<Narrow, bool, uint16_t, int16_t>);

TEST(GuestSignature, ANarrowArgumentIsTheLowBitsOfItsRegister) {
  rex::PPCContext ctx{};
  ctx.r3.u64 = 0xFFFFFFFF12345680u;
  ctx.r4.u64 = 0xABCD0000FFFEu;
  ctx.r5.u64 = 0x12348001u;
  EXPECT_EQ(Narrow::Read(ctx), std::make_tuple(uint8_t{0x80}, uint16_t{0xFFFE}, int16_t{-32767}));
  Narrow::Place(ctx, uint8_t{0x80}, uint16_t{0xFFFE}, int16_t{-2});
  EXPECT_EQ(ctx.r3.u64, 0x80u);
  EXPECT_EQ(ctx.r4.u64, 0xFFFEu);
  EXPECT_EQ(ctx.r5.s64, -2);
}

}  // namespace

// Routines of the test's own whose later positions travel in stack slots: ten
// integer positions (9 and 10 past the registers), and fourteen floats
// after an address (the fourteenth past f13).
TB_DECLARE_GUEST_SIGNED(SignatureTestTenWords, 0,
                        int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float, uint32_t,
                                int32_t))
TB_GUEST_SIGNED_FUNCTION(SignatureTestTenWords, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                         uint32_t g, float h, uint32_t ninth, int32_t tenth) {
  return static_cast<int32_t>(a + b + c + d + e + f + g + ninth) + static_cast<int32_t>(h) * tenth;
}
TB_DECLARE_GUEST_SIGNED(SignatureTestFourteenFloats, 0,
                        float(uint32_t, float, float, float, float, float, float, float, float, float, float, float,
                              float, float, float))
TB_GUEST_SIGNED_FUNCTION(SignatureTestFourteenFloats, uint32_t scale_at, float f1, float f2, float f3, float f4,
                         float f5, float f6, float f7, float f8, float f9, float f10, float f11, float f12, float f13,
                         float f14) {
  return rex::LoadF32(base, scale_at) * (f1 + f2 + f3 + f4 + f5 + f6 + f7 + f8 + f9 + f10 + f11 + f12 + f13) - f14;
}

namespace {

static_assert(tb::GuestFn<void(float, float, float, float, float, float, float, float, uint32_t, uint32_t)>::
                  kLastStackPosition == 10);  // eight floats, then two integers past the registers
static_assert(tb::GuestFn<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>::
                  kRegistersOnly);
static_assert(tb::GuestFn<void(uint32_t, float, float, float, float, float, float, float, float, float, float, float,
                               float, float)>::kRegistersOnly);  // floats at positions 9..14 still in f7..f13
static_assert(decltype(tb::slots::SignatureTestFourteenFloats)::Args::kLastStackPosition == 15);
static_assert(SlotTakes<tb::slots::SignatureTestTenWords, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint32_t, float, uint32_t, int32_t>);
static_assert(!SlotTakes<tb::slots::SignatureTestTenWords, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, float, uint32_t>);  // the tenth missing
static_assert(!SlotTakes<tb::slots::SignatureTestTenWords, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, float, uint32_t, uint32_t>);  // the tenth unsigned
static_assert(!TakesRegistersByHand<tb::slots::SignatureTestTenWords>);

// Guest memory with a stack: the caller's frame at kCallerStack, a word of
// its own just above the stack pointer.
constexpr uint32_t kMemory = 0x10000, kCallerStack = 0x8000, kScaleAt = 0x100;
struct StackCall {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kMemory);
  uint8_t* base = memory.data();
  rex::PPCContext ctx{};
  StackCall() {
    ctx.r1.u64 = kCallerStack;
    rex::Store32(base, kCallerStack, 0xCA11E4);  // the caller's back chain word
  }
};

TEST(GuestSignature, PositionsPastTheRegistersTravelInTheCallersStackSlots) {
  StackCall m;
  rex::PPCContext seen{};
  uint32_t slot9_high = 1, slot9 = 0, slot10_high = 0, slot10 = 0;
  auto& routine = tb::slots::SignatureTestTenWords;
  rex::SetDouble(routine, [&](rex::PPCContext& c, uint8_t* b) {
    seen = c;
    slot9_high = rex::Load32(b, c.r1.u32 + 0x50);
    slot9 = rex::Load32(b, c.r1.u32 + 0x54);  // a word in its slot's low half
    slot10_high = rex::Load32(b, c.r1.u32 + 0x58);
    slot10 = rex::Load32(b, c.r1.u32 + 0x5C);
    c.r3.u64 = 0x1234;
  });
  routine.Call(m.ctx, m.base, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 2.0f, 0x900u, -10);
  rex::ClearDouble(routine);
  for (unsigned r = 3; r <= 9; ++r) EXPECT_EQ(seen.gpr(r).u64, r - 2) << "r" << r;
  EXPECT_EQ(seen.r10.u64, 0u);  // the float's position
  EXPECT_EQ(seen.f1.f64, 2.0);
  EXPECT_EQ(slot9, 0x900u);
  EXPECT_EQ(slot9_high, 0u);  // the whole slot written
  EXPECT_EQ(slot10, 0xFFFFFFF6u);
  EXPECT_EQ(slot10_high, 0xFFFFFFFFu);  // a signed word sign-extended, as in its register
  // The slots lie below the caller's stack pointer, in a frame of the call's
  // own: the caller's words and its stack pointer are as they were.
  EXPECT_LE(seen.r1.u32 + 0x60, kCallerStack);
  EXPECT_EQ(seen.r1.u32 % 16, 0u);
  EXPECT_EQ(m.ctx.r1.u64, kCallerStack);
  EXPECT_EQ(rex::Load32(m.base, kCallerStack), 0xCA11E4u);
}

TEST(GuestSignature, ASignedBodyReadsItsStackPositionsWhereAGuestCallerPlacedThem) {
  StackCall m;
  // As the guest calls it: the registers and the slots set by hand.
  for (unsigned r = 3; r <= 9; ++r) m.ctx.gpr(r).u64 = r;  // 3 + .. + 9 = 42
  m.ctx.f1.f64 = 3.0;
  tb::GuestFrame frame(m.ctx, 0, 10);
  tb::SetStackArgument(m.base, m.ctx, 9, 100);
  tb::SetStackArgument(m.base, m.ctx, 10, static_cast<uint32_t>(-2));
  tb::slots::SignatureTestTenWords.CallPlaced(m.ctx, m.base);
  EXPECT_EQ(m.ctx.r3.s64, 42 + 100 - 6);

  // Through the slot, the round trip gives the same, past f13 too.
  StackCall n;
  EXPECT_EQ(tb::slots::SignatureTestTenWords.Call(n.ctx, n.base, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 3.0f, 100u, -2),
            42 + 100 - 6);
  rex::StoreF32(n.base, kScaleAt, 2.0f);
  EXPECT_EQ(tb::slots::SignatureTestFourteenFloats.Call(n.ctx, n.base, kScaleAt, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                                                        7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 0.5f),
            2.0f * 91.0f - 0.5f);
  EXPECT_EQ(n.ctx.r1.u64, kCallerStack);

  // The fourteenth float as the guest places it: a single in its slot's low word.
  StackCall g;
  g.ctx.r3.u64 = kScaleAt;
  rex::StoreF32(g.base, kScaleAt, 1.0f);
  for (unsigned k = 1; k <= 13; ++k) g.ctx.fpr(k).f64 = 1.0;
  tb::GuestFrame floats_frame(g.ctx, 0, 15);
  tb::SetStackFloatArgument(g.base, g.ctx, 15, 4.0f);
  tb::slots::SignatureTestFourteenFloats.CallPlaced(g.ctx, g.base);
  EXPECT_EQ(g.ctx.f1.f64, 13.0 - 4.0);
}

}  // namespace

// An interface place of a lower folder, filled by the routine that builds it.
namespace {

struct TestUpperCalls {
  tb::UpperRoutine<int32_t(int32_t, float, uint32_t)> scale_offset;
  tb::UpperRoutine<float(float)> half;
  tb::UpperRoutine<void()> never_filled;
};
constinit TestUpperCalls test_upper_calls{};
const tb::UpperRoutineFill fill_scale_offset{test_upper_calls.scale_offset, tb::slots::SignatureTestScaleOffset};

template <auto& Place, typename... Given>
concept PlaceTakes = requires(rex::PPCContext& c, uint8_t* b, Given... g) { Place.Call(c, b, g...); };
static_assert(PlaceTakes<test_upper_calls.scale_offset, int32_t, float, uint32_t>);
static_assert(!PlaceTakes<test_upper_calls.scale_offset, uint32_t, float, uint32_t>);  // count unsigned
static_assert(!PlaceTakes<test_upper_calls.scale_offset, int32_t, float>);             // offset missing
// A signed routine fills only a place of its own signature.
template <typename Place, typename Routine>
concept FillsWith = requires(Place& p, const Routine& r) { tb::UpperRoutineFill{p, r}; };
static_assert(FillsWith<decltype(test_upper_calls.half), decltype(tb::slots::SignatureTestHalf)>);
static_assert(!FillsWith<decltype(test_upper_calls.half), decltype(tb::slots::SignatureTestDouble)>);
static_assert(FillsWith<decltype(test_upper_calls.half), rex::GuestFunctionSlot>);  // a routine not yet signed

// A routine of eight integer positions beside two floats, as a hit's send:
// its record lays each value in the register the routine reads.
struct TenPositions {
  std::array<uint32_t, tb::kRegisterArgumentPositions> ints{};
  std::array<float, 2> floats{};
  std::array<uint32_t, tb::kRegisterArgumentPositions> Integers() const { return ints; }
  std::array<float, 2> Floats() const { return floats; }
};
tb::UpperRecordRoutine<TenPositions> ten_positions;
rex::GuestFunctionSlot ten_positions_routine{"(ten positions)", 0};
static_assert(!tb::RegisterRecord<int>);

TEST(GuestSignature, ARecordPlaceLaysEveryValueInItsRegister) {
  rex::PPCContext seen{};
  rex::SetDouble(ten_positions_routine, [&seen](rex::PPCContext& c, uint8_t*) { seen = c; });
  EXPECT_FALSE(ten_positions.filled());
  const tb::UpperRoutineFill fill{ten_positions, ten_positions_routine};
  ASSERT_TRUE(ten_positions.filled());

  rex::PPCContext ctx{};
  ctx.r11.u64 = 0x99;
  ctx.f3.f64 = 7.0;
  ten_positions.Call(ctx, nullptr, {{1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFFu}, {0.5f, -2.0f}});
  for (unsigned r = 3; r <= 9; ++r) EXPECT_EQ(seen.gpr(r).u64, r - 2) << "r" << r;
  EXPECT_EQ(seen.r10.u64, 0xFFFFFFFFu);  // the high word clear, as CallGuest places it
  EXPECT_EQ(seen.f1.f64, 0.5);
  EXPECT_EQ(seen.f2.f64, -2.0);
  EXPECT_EQ(seen.r11.u64, 0x99u);  // past the record: left as it was
  EXPECT_EQ(seen.f3.f64, 7.0);
  rex::ClearDouble(ten_positions_routine);
}

TEST(GuestSignature, AnUpperRoutineIsCalledThroughThePlaceItsFolderFilled) {
  rex::PPCContext ctx{};
  ASSERT_TRUE(test_upper_calls.scale_offset.filled());
  EXPECT_EQ(test_upper_calls.scale_offset.Call(ctx, nullptr, -3, 2.5f, 10u), 3);
  EXPECT_EQ(ctx.r3.s64, 3);

  EXPECT_FALSE(test_upper_calls.half.filled());
  test_upper_calls.half.Fill(tb::slots::SignatureTestHalf);
  EXPECT_EQ(test_upper_calls.half.Call(ctx, nullptr, 5.0f), 2.5f);

  // An empty place answers a slot that no function fills.
  EXPECT_FALSE(test_upper_calls.never_filled.filled());
  EXPECT_EQ(test_upper_calls.never_filled.slot().resolved(), nullptr);
}

}  // namespace
