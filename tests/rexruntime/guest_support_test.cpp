#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "rex/guest_support.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

TB_DECLARE_GUEST(JumpSetsAndCalls, 0)
TB_DECLARE_GUEST(JumpInnerSetsAndJumpsOuter, 0)
TB_DECLARE_GUEST(JumpThrows, 0)

// setjmp on the buffer in r3, then call JumpThrows (or return 0 in r3 on the
// longjmp's way back); r31 records what was seen.
TB_GUEST_FUNCTION(JumpSetsAndCalls) {
  TB_SETJMP_FRAME(ctx);
  ctx.r31.u64 = 0xAAAA;  // saved at the setjmp
  TB_GUEST_SETJMP(ctx);
  if (ctx.r3.u64 != 0) {
    ctx.r30.u64 = ctx.r3.u64;  // the longjmp value
    return;
  }
  ctx.r31.u64 = 0xBBBB;  // changed after the setjmp: must be restored
  ctx.r3.u64 = ctx.r4.u64;  // the inner buffer
  TB_CALL(JumpInnerSetsAndJumpsOuter);
}

// Inner setjmp on r3, then longjmp to the outer buffer (r5) with value r6.
TB_GUEST_FUNCTION(JumpInnerSetsAndJumpsOuter) {
  TB_SETJMP_FRAME(ctx);
  TB_GUEST_SETJMP(ctx);
  if (ctx.r3.u64 != 0) {
    ctx.r29.u64 = 0xDEAD;  // inner buffer is never the target here
    return;
  }
  rex::GuestLongjmp(ctx.r5.u32, ctx.r6.s32);
}

TB_GUEST_FUNCTION(JumpThrows) { rex::GuestLongjmp(ctx.r3.u32, 42); }

namespace {

using tb::test::GuestBench;
using tb::test::LogCapture;

class GuestSupportTest : public GuestBench {};

struct TrapCase {
  uint16_t type;
  const char* expected;  // null: nothing logged
};

TEST_F(GuestSupportTest, TrapTable) {
  WriteString(0x82004000, "ABCDEFGH");
  const TrapCase cases[] = {
      {0, "warning|cpu|tw/td trap hit (type 0)"},
      {22, "warning|cpu|tw/td trap hit (type 22)"},
      {20, "debug|cpu|(service trap) ABCDE"},
      {26, "debug|cpu|(service trap) ABCDE"},
      {25, nullptr},
      {7, "warning|cpu|Unknown trap type 7"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    ctx().r3.u64 = 0xFFFFFFFF00000000ull | 0x82004000;  // only the low word is the address
    ctx().r4.u64 = 0x12340005;                            // length in the low 16 bits
    rex::ppc_trap(ctx(), base(), c.type);
    auto lines = log.lines();
    if (!c.expected) {
      EXPECT_TRUE(lines.empty()) << "type " << c.type;
    } else {
      ASSERT_EQ(lines.size(), 1u) << "type " << c.type;
      EXPECT_EQ(lines[0], c.expected);
    }
  }
}

TEST_F(GuestSupportTest, ServiceTrapTextInHighRangeIsShifted) {
  rex::WriteBytes(base(), 0xE0000010, "HIGH", 4);
  LogCapture log;
  ctx().r3.u64 = 0xE0000010;
  ctx().r4.u64 = 4;
  rex::ppc_trap(ctx(), base(), 20);
  EXPECT_TRUE(log.Contains("(service trap) HIGH"));
}

TEST_F(GuestSupportTest, LongjmpFromInnerToOuterRestoresOuterRegisters) {
  auto result = Call(tb::slots::JumpSetsAndCalls, {0x82005000, 0x82005100, 0x82005000, 9});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(ctx().r30.u64, 9u);       // setjmp answered the longjmp value
  EXPECT_EQ(ctx().r31.u64, 0xAAAAu);  // registers as at the outer setjmp
  EXPECT_EQ(ctx().r29.u64, 0u);
  EXPECT_EQ(ctx().r4.u64, 0x82005100u);
}

TEST_F(GuestSupportTest, LongjmpValueZeroReturnsOne) {
  auto result = Call(tb::slots::JumpSetsAndCalls, {0x82005000, 0x82005100, 0x82005000, 0});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(ctx().r30.u64, 1u);
}

TEST_F(GuestSupportTest, ReusedBufferAddressSharesOneEntryAndReturnsToLaterSetjmp) {
  rex::HostJumpBuffer& first = rex::JumpBufferFor(0x82006000);
  EXPECT_EQ(&first, &rex::JumpBufferFor(0x82006000));
  // Two setjmps on one buffer; the longjmp returns to the second (the one
  // whose frame is live), with its registers.
  Double(tb::slots::JumpInnerSetsAndJumpsOuter,
         [](rex::PPCContext& c, uint8_t*) { rex::GuestLongjmp(0x82006000, 5); });
  auto result = Call(tb::slots::JumpSetsAndCalls, {0x82006000, 0x82006000});
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(ctx().r30.u64, 5u);
  EXPECT_EQ(ctx().r31.u64, 0xAAAAu);
}

using GuestSupportDeathTest = GuestSupportTest;

// Aborted, not left to jump through a buffer that is not there.
TEST_F(GuestSupportDeathTest, LongjmpToUnknownBufferAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A fresh thread has never set any buffer.
        std::thread t([] { rex::GuestLongjmp(0x82007000, 1); });
        t.join();
      },
      testing::KilledBySignal(SIGABRT), "");
}

TEST_F(GuestSupportTest, BuffersArePerThread) {
  rex::JumpBufferFor(0x82008000);
  rex::HostJumpBuffer* other = nullptr;
  std::thread t([&] { other = &rex::JumpBufferFor(0x82008000); });
  t.join();
  EXPECT_NE(other, &rex::JumpBufferFor(0x82008000));
}

}  // namespace
