#include <gtest/gtest.h>

#include <string>

#include "consolelib/crt.h"
#include "support/guest_bench.h"

TB_DECLARE_GUEST(TestSearchCompare, 0x0000DA60)

namespace {

constexpr uint32_t kA = 0x82F00000;
constexpr uint32_t kB = 0x82F00100;

class CrtMemoryStringTest : public tb::test::GuestBench {};

TEST_F(CrtMemoryStringTest, CopyAndFillAnswerTheDestination) {
  WriteString(kA, "0123456789");
  auto r = Call(tb::slots::CrtMemcpy, {kB, kA, 4});
  EXPECT_EQ(r.u32(), kB);
  EXPECT_EQ(ReadString(kB), "0123");
  r = Call(tb::slots::CrtMemset, {kB + 1, 0x17A, 2});  // only the low byte counts
  EXPECT_EQ(r.u32(), kB + 1);
  EXPECT_EQ(ReadString(kB), "0zz3");
}

TEST_F(CrtMemoryStringTest, CopyOfOverlappingRangesKeepsTheSource) {
  WriteString(kA, "abcdefgh");
  Call(tb::slots::CrtMemcpy, {kA + 2, kA, 6});
  EXPECT_EQ(ReadString(kA), "ababcdef");
  WriteString(kA, "abcdefgh");
  Call(tb::slots::CrtMemcpy, {kA, kA + 2, 6});
  EXPECT_EQ(ReadString(kA), "cdefghgh");
}

TEST_F(CrtMemoryStringTest, RangesAcrossTheHighShiftAndTheTopOfTheSpace) {
  // A copy and a fill that cross 0xE0000000 reach both sides.
  constexpr uint32_t kEdge = rex::kHighRangeStart - 2;
  WriteString(kA, "wxyz");
  Call(tb::slots::CrtMemcpy, {kEdge, kA, 4});
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU8(kEdge + i), "wxyz"[i]);
  // And back down, to below its source: no byte past the count.
  WriteU8(kB + 4, 0x5A);
  EXPECT_EQ(Call(tb::slots::CrtMemcpy, {kB, kEdge, 4}).u32(), kB);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU8(kB + i), "wxyz"[i]);
  EXPECT_EQ(ReadU8(kB + 4), 0x5A);
  Call(tb::slots::CrtMemset, {kEdge, '-', 4});
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadU8(kEdge + i), '-');
  // A fill past the last address stops there instead of wrapping.
  WriteU8(0, 0x55);
  Call(tb::slots::CrtMemset, {0xFFFFFFFE, 1, 16});
  EXPECT_EQ(ReadU8(0xFFFFFFFF), 1);
  EXPECT_EQ(ReadU8(0), 0x55);
}

TEST_F(CrtMemoryStringTest, CompareOrdersByUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  for (const Case& c : {Case{"abc", "abc", 0}, Case{"abc", "abd", -1}, Case{"abd", "abc", 1},
                        Case{"ab", "abc", -1}, Case{"", "", 0}, Case{"\xE9", "e", 1},
                        Case{"Abc", "abc", -1}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    WriteString(kA, c.a);
    WriteString(kB, c.b);
    int32_t r = Call(tb::slots::CrtStrcmp, {kA, kB}).s32();
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST_F(CrtMemoryStringTest, BoundedCompareStopsAtCountOrTerminator) {
  WriteString(kA, "font_latin");
  WriteString(kB, "font_greek");
  EXPECT_EQ(Call(tb::slots::CrtStrncmp, {kA, kB, 5}).s32(), 0);
  EXPECT_GT(Call(tb::slots::CrtStrncmp, {kA, kB, 6}).s32(), 0);
  EXPECT_EQ(Call(tb::slots::CrtStrncmp, {kA, kB, 0}).s32(), 0);
  WriteString(kB, "font_latin");
  EXPECT_EQ(Call(tb::slots::CrtStrncmp, {kA, kB, 100}).s32(), 0);  // stops at the 0
}

TEST_F(CrtMemoryStringTest, BoundedCopyPadsAndMayLeaveTheTextOpen) {
  WriteString(kA, "name");
  rex::FillBytes(base(), kB, 0xAA, 16);
  auto r = Call(tb::slots::CrtStrncpy, {kB, kA, 8});
  EXPECT_EQ(r.u32(), kB);
  EXPECT_EQ(ReadString(kB), "name");
  for (uint32_t i = 4; i < 8; ++i) EXPECT_EQ(ReadU8(kB + i), 0) << i;  // padded with zeros
  EXPECT_EQ(ReadU8(kB + 8), 0xAA);
  // A source of count bytes or more fills exactly count bytes, unterminated.
  rex::FillBytes(base(), kB, 0xAA, 16);
  Call(tb::slots::CrtStrncpy, {kB, kA, 3});
  EXPECT_EQ(ReadU8(kB + 2), 'm');
  EXPECT_EQ(ReadU8(kB + 3), 0xAA);
}

// Every element of a sorted table is found, the first and last included, at
// each count up to one that takes three halvings; a key between, before or
// past the elements is not. The compare is handed the key first.
TEST_F(CrtMemoryStringTest, SearchFindsEachElementAndNoKeyThatIsNotThere) {
  InstallFunctionTable();
  Double(tb::slots::TestSearchCompare, [](auto& c, uint8_t* m) {
    const auto key = static_cast<int32_t>(rex::Load32(m, c.r3.u32));
    const auto element = static_cast<int32_t>(rex::Load32(m, c.r4.u32));
    c.r3.u64 = static_cast<uint64_t>(int64_t{key < element ? -1 : key > element ? 1 : 0});
  });
  const auto search = [&](int32_t key, uint32_t count) {
    WriteU32(kB, static_cast<uint32_t>(key));
    return Call(tb::slots::CrtBsearch, {kB, kA, count, 4, tb::slots::TestSearchCompare.guest_address()}).u32();
  };
  for (uint32_t i = 0; i < 8; ++i) WriteU32(kA + 4 * i, 10 * (i + 1));
  EXPECT_EQ(search(10, 0), 0u);
  for (uint32_t count = 1; count <= 8; ++count) {
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_EQ(search(int32_t(10 * (i + 1)), count), kA + 4 * i) << count << " " << i;
      EXPECT_EQ(search(int32_t(10 * i + 5), count), 0u) << count << " " << i;
    }
    EXPECT_EQ(search(int32_t(10 * count + 5), count), 0u) << count;
  }
}

}  // namespace
