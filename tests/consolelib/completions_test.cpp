// Completions queued to a thread run only when that thread sleeps
// alertably, and the guest zlib stream follows the host library.
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "consolelib/completions.h"
#include "consolelib/zlib_stream.h"
#include "support/guest_bench.h"

// The tests refer to this routine in two ways: its guest address is what they queue, and Double on
// the same slot records each run with the registers it received.
TB_DECLARE_GUEST(TestCompletionRoutine, 0x0000DA50)

namespace {

using namespace tb;

class CompletionsTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    completions::Reset();
  }
  // A failed ASSERT leaves a test body early, perhaps with completions queued or a stream open.
  // Dropping both here keeps them out of the next test.
  void TearDown() override {
    completions::Reset();
    zstream::Reset();
    GuestBench::TearDown();
  }
};

TEST_F(CompletionsTest, OnlyAnAlertableSleepOfTheQueuingThreadRunsThem) {
  auto& runs = Double(slots::TestCompletionRoutine);
  completions::Queue(slots::TestCompletionRoutine.guest_address(), 1, 2, 3);
  // The join makes certain that the other thread's completion is queued before the first sleep, so
  // its absence from the runs below is no accident of timing.
  std::thread other([] { completions::Queue(slots::TestCompletionRoutine.guest_address(), 9, 9, 9); });
  other.join();
  EXPECT_EQ(Call(slots::SystemSleepEx, {0, 0}).u32(), 0u);
  EXPECT_EQ(runs.count(), 0u);
  // The second argument makes the sleep alertable. 0xC0 is the answer when a completion ran, 0
  // when none did.
  EXPECT_EQ(Call(slots::SystemSleepEx, {0, 1}).u32(), 0xC0u);
  ASSERT_EQ(runs.count(), 1u);
  EXPECT_EQ(runs.last().r[2], 3u);
  // The other thread's completion stays with it.
  EXPECT_EQ(Call(slots::SystemSleepEx, {0, 1}).u32(), 0u);
  EXPECT_EQ(runs.count(), 1u);
}

TEST_F(CompletionsTest, OneSleepRunsEveryQueuedCompletionInOrderAndResetDropsThem) {
  auto& runs = Double(slots::TestCompletionRoutine);
  const uint32_t routine = slots::TestCompletionRoutine.guest_address();
  completions::Queue(routine, 1, 2, 3);
  completions::Queue(routine, 4, 5, 6);
  EXPECT_EQ(completions::PendingOnThisThread(), 2u);
  EXPECT_EQ(Call(slots::SystemSleepEx, {0, 1}).u32(), 0xC0u);
  ASSERT_EQ(runs.count(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Call i must hold its own three arguments in order: for i = 1 and arg = 2 the value is 3 + 2
    // + 1 = 6.
    for (size_t arg = 0; arg < 3; ++arg) EXPECT_EQ(runs.calls[i].r[arg], 3 * i + arg + 1) << i << " " << arg;
  }
  EXPECT_EQ(completions::PendingOnThisThread(), 0u);

  completions::Queue(routine, 7, 8, 9);
  completions::Reset();
  EXPECT_EQ(completions::PendingOnThisThread(), 0u);
  EXPECT_EQ(Call(slots::SystemSleepEx, {0, 1}).u32(), 0u);
  EXPECT_EQ(runs.count(), 2u);
}

TEST_F(CompletionsTest, TheGuestStreamInflatesInPiecesAndKeepsItsTotals) {
  std::vector<uint8_t> plain(1000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
  uLongf size = compressBound(1000);
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, plain.data(), 1000);
  const uint32_t in = 0x82F00000, out = 0x82F10000, z = 0x82F20000;
  rex::WriteBytes(base(), in, packed.data(), size);
  rex::FillBytes(base(), z, 0, 56);
  WriteU32(z + zstream::kNextIn, in);
  WriteU32(z + zstream::kAvailIn, uint32_t(size));
  // The last argument is the caller's size of the stream structure. 55 is refused as a version
  // mismatch, while 56, the bytes cleared above, is accepted.
  EXPECT_EQ(Call(slots::ZlibInflateInit, {z, 0, 55}).s32(), Z_VERSION_ERROR);
  ASSERT_EQ(Call(slots::ZlibInflateInit, {z, 0, 56}).s32(), Z_OK);
  const size_t held = zstream::HeldAllocations();
  ASSERT_EQ(Call(slots::ZlibInflateInit, {z, 0, 56}).s32(), Z_OK);
  EXPECT_EQ(zstream::HeldAllocations(), held) << "an init again releases the state it replaces";
  // 1,000 bytes in pieces of 8 take 125 calls. Only the output fields are set again; the input
  // position must carry over from call to call in the guest's structure.
  for (uint32_t done = 0; done < 1000; done += 8) {
    WriteU32(z + zstream::kNextOut, out + done);
    WriteU32(z + zstream::kAvailOut, 8);
    const int status = Call(slots::ZlibInflate, {z, Z_SYNC_FLUSH}).s32();
    ASSERT_TRUE(status == Z_OK || status == Z_STREAM_END);
  }
  EXPECT_EQ(ReadU32(z + zstream::kTotalOut), 1000u);
  EXPECT_EQ(ReadU32(z + zstream::kTotalIn), uint32_t(size));
  EXPECT_EQ(ReadU8(out + 999), uint8_t(999 * 7));
  EXPECT_GT(zstream::HeldAllocations(), 0u);
  EXPECT_EQ(Call(slots::ZlibInflateEnd, {z}).s32(), Z_OK);
  EXPECT_EQ(zstream::OpenStreams(), 0u);
  EXPECT_EQ(zstream::HeldAllocations(), 0u) << "the host state is released";
  // After the end no host state belongs to this address, so further calls must answer an error.
  EXPECT_EQ(Call(slots::ZlibInflate, {z, Z_FINISH}).s32(), Z_STREAM_ERROR);
  EXPECT_EQ(Call(slots::ZlibInflateEnd, {z}).s32(), Z_STREAM_ERROR) << "ended twice";
  EXPECT_EQ(zstream::OpenStreams(), 0u);
}

}  // namespace
