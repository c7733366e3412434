// A recorded call read past the calls recorded fails the one test that
// reads it, where a plain vector would bring the whole program down.
#include <gtest/gtest-spi.h>

#include "support/guest_bench.h"

namespace {

TEST(RecordedCalls, AnEntryNeverRecordedFailsTheTestAndReadsAsZero) {
  tb::test::CallRecorder recorder;
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(recorder.last().r[0], 0u), "recorded entry");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(recorder.calls[0].r[0], 0u), "entry 0 read, but 0 were recorded");
  recorder.calls.push_back({{7}, {}});
  EXPECT_EQ(recorder.calls[0].r[0], 7u);
  EXPECT_EQ(recorder.last().r[0], 7u);
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(recorder.calls[1].r[0], 0u), "entry 1 read, but 1 were recorded");
}

}  // namespace
