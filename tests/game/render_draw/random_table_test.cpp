// The random table filled at start-up and handed out word by word.
#include <gtest/gtest.h>

#include "core_random/core_random.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "support/guest_bench.h"

namespace {

using namespace tb;
using rex::PPCContext;

class RandomTableTest : public tb::test::GuestBench {};

// The filler and the reader agree on the cursor: 256 words in order, the
// 257th the first again, the cursor never left at the end address.
TEST_F(RandomTableTest, FilledTableWrapsWithItsLastWord) {
  WriteU32(tb::kRandomCursor, tb::kRandomTable);
  WriteU32(tb::kRandomEndWord, tb::kRandomTable + 1024);
  WriteU32(draw::kRandomTableSize, 1024);
  uint32_t n = 0;
  Double(slots::RandomInt, [&](PPCContext& c, uint8_t*) { c.r3.u64 = n++; });
  Call(slots::FillRandomTable);
  ASSERT_EQ(ReadU32(tb::kRandomCursor), tb::kRandomTable);
  // Words: (bit 0 of 2k) + 2 x (2k + 1).
  for (uint32_t k = 0; k < 256; ++k) {
    EXPECT_EQ(Call(slots::NextRandomFromTable).u32(), 2 * (2 * k + 1)) << k;
    EXPECT_NE(ReadU32(tb::kRandomCursor), tb::kRandomTable + 1024);
  }
  EXPECT_EQ(ReadU32(tb::kRandomCursor), tb::kRandomTable);
  EXPECT_EQ(Call(slots::NextRandomFromTable).u32(), 2u);
  EXPECT_FALSE(Call(slots::EmptyCallback).stopped);
}

}  // namespace
