// The wide-string routines: lengths, compares, the bounded copy, the number
// conversions and the formatted scan, over big-endian UTF-16 guest texts.
#include <gtest/gtest.h>

#include <string>

#include "consolelib/crt.h"
#include "support/guest_bench.h"

namespace {

constexpr uint32_t kText = 0x82F00000;
constexpr uint32_t kFormat = 0x82F01000;
constexpr uint32_t kOut = 0x82F02000;

class CrtWideTest : public tb::test::GuestBench {
 protected:
  uint32_t Wide(const std::u16string& s, uint32_t at = kText) {
    for (size_t i = 0; i < s.size(); ++i) WriteU16(at + 2 * uint32_t(i), s[i]);
    WriteU16(at + 2 * uint32_t(s.size()), 0);
    return at;
  }
};

TEST_F(CrtWideTest, LengthSearchAndCompares) {
  EXPECT_EQ(Call(tb::slots::CrtWcslen, {Wide(u"abc")}).u32(), 3u);
  EXPECT_EQ(Call(tb::slots::CrtWcschr, {Wide(u"a%b"), '%'}).u32(), kText + 2);
  EXPECT_EQ(Call(tb::slots::CrtWcschr, {Wide(u"ab"), 0x1025}).u32(), 0u) << "all 16 bits count";
  EXPECT_EQ(Call(tb::slots::CrtWcschr, {Wide(u"ab"), 'b'}).u32(), kText + 2);
  EXPECT_EQ(Call(tb::slots::CrtWcschr, {Wide(u"ab"), 0}).u32(), kText + 4) << "the terminator is found";
  EXPECT_EQ(Call(tb::slots::CrtWcscmp, {Wide(u"abc"), Wide(u"abd", kFormat)}).s32(), -1);
  EXPECT_EQ(Call(tb::slots::CrtWcscmp, {Wide(u"abc"), Wide(u"ABC", kFormat)}).s32(), 1);
  EXPECT_EQ(Call(tb::slots::CrtWcsicmp, {Wide(u"abc"), Wide(u"ABC", kFormat)}).s32(), 0);
  EXPECT_EQ(Call(tb::slots::CrtWcsicmp, {Wide(u"AZ"), Wide(u"az", kFormat)}).s32(), 0);
  // The units just outside 'A'..'Z' are not folded.
  EXPECT_EQ(Call(tb::slots::CrtWcsicmp, {Wide(u"@"), Wide(u"`", kFormat)}).s32(), -1);
  EXPECT_EQ(Call(tb::slots::CrtWcsicmp, {Wide(u"["), Wide(u"{", kFormat)}).s32(), -1);
  EXPECT_NE(Call(tb::slots::CrtWcsicmp, {Wide(u"\u00E9"), Wide(u"\u00C9", kFormat)}).s32(), 0);
  // A text running to the very end of the space stops there.
  tb::Store16(base(), 0xFFFFFFFE, 'x');
  EXPECT_EQ(Call(tb::slots::CrtWcslen, {0xFFFFFFFEu}).u32(), 1u);
  // A text read for the host stops at its limit and at the end of the space too.
  Wide(u"abcd");
  EXPECT_EQ(tb::crt::ReadWide(base(), kText, 3), u"abc");
  EXPECT_EQ(tb::crt::ReadWide(base(), kText, 4), u"abcd");
  EXPECT_EQ(tb::crt::ReadWide(base(), 0xFFFFFFFEu), u"x");
}

TEST_F(CrtWideTest, BoundedCopyPadsAndNeverPassesItsCount) {
  rex::FillBytes(base(), kOut, 0xAA, 32);
  Call(tb::slots::CrtWcsncpy, {kOut, Wide(u"abcdef"), 4});
  EXPECT_EQ(ReadU16(kOut + 6), 'd');
  EXPECT_EQ(ReadU16(kOut + 8), 0xAAAA);
  Call(tb::slots::CrtWcsncpy, {kOut, Wide(u"a"), 3});
  EXPECT_EQ(ReadU16(kOut + 2), 0);
  EXPECT_EQ(ReadU16(kOut + 4), 0);
  EXPECT_EQ(ReadU16(kOut + 6), 'd');
}

// The append copies the source up to its end, every other unit (1 too)
// included, and leaves the room past the new end alone.
TEST_F(CrtWideTest, BoundedAppendEndsAtTheSourcesEnd) {
  rex::FillBytes(base(), kOut, 0xAA, 32);
  Wide(u"ab", kOut);
  Wide(std::u16string(u"c\u0001d\0XY", 6));
  EXPECT_EQ(Call(tb::slots::CrtWcscatBounded, {kOut, 16, kText}).u32(), kOut);
  const std::u16string want = u"abc\u0001d";
  for (uint32_t i = 0; i < want.size(); ++i) EXPECT_EQ(ReadU16(kOut + 2 * i), want[i]) << i;
  EXPECT_EQ(ReadU16(kOut + 10), 0);
  EXPECT_EQ(ReadU16(kOut + 12), 0xAAAA) << "nothing past the end was copied";
  // A size of 4 units holds 3 and the terminator.
  rex::FillBytes(base(), kOut, 0xAA, 32);
  Wide(u"ab", kOut);
  Call(tb::slots::CrtWcscatBounded, {kOut, 4, Wide(u"cdef")});
  EXPECT_EQ(ReadU16(kOut + 4), 'c');
  EXPECT_EQ(ReadU16(kOut + 6), 0);
  EXPECT_EQ(ReadU16(kOut + 8), 0xAAAA);
  // No terminator inside the size: nothing is appended.
  rex::FillBytes(base(), kOut, 0xAA, 32);
  Wide(u"abcd", kOut);
  Call(tb::slots::CrtWcscatBounded, {kOut, 4, Wide(u"e")});
  EXPECT_EQ(ReadU16(kOut + 8), 0);
  EXPECT_EQ(ReadU16(kOut + 10), 0xAAAA);
}

TEST_F(CrtWideTest, NumberConversions) {
  struct Case {
    std::u16string text;
    double value;
    uint32_t used;
  } cases[] = {{u"  12.5x", 12.5, 6}, {u"-3e2", -300, 4}, {u"1e", 1, 1},
               {u"%50", 0, 0},      {u".5", 0.5, 2},     {u"0x10", 0, 1},
               // The units just outside the digits end a number.
               {u"1/2", 1, 1},       {u"9:1", 9, 1},
               // Digits up to the text's end.
               {u"42", 42, 2},       {u"2.25", 2.25, 4},
               // Spaces are the blank and tab to carriage return.
               {u"\t\r 5", 5, 4},    {u"\x08" u"5", 0, 0}, {u"\x0E" u"5", 0, 0}};
  for (const auto& c : cases) {
    Call(tb::slots::CrtWcstodEnd, {Wide(c.text), kOut});
    EXPECT_EQ(ctx().f1.f64, c.value);
    EXPECT_EQ(ReadU32(kOut), c.used ? kText + 2 * c.used : kText + 0) << c.used;
  }
  EXPECT_EQ(Call(tb::slots::CrtWcstod, {Wide(u"50%")}).f1, 50.0);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u" -42z")}).s32(), -42);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"99999999999")}).s32(), INT32_MAX);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"-99999999999")}).s32(), INT32_MIN);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"\t\r7")}).s32(), 7);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"\x08" u"7")}).s32(), 0);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"\x0E" u"7")}).s32(), 0);
  EXPECT_EQ(Call(tb::slots::CrtWtoi, {Wide(u"z")}).s32(), 0);
}

TEST_F(CrtWideTest, FormattedScan) {
  struct Case {
    std::u16string text, format;
    int32_t result;
    std::vector<uint32_t> words;  // the targets' words
  } cases[] = {
      {u"1,2,3,4", u"%d,%d,%d,%d", 4, {1, 2, 3, 4}},
      {u"1, 2", u"%d,%d", 2, {1, 2}},
      {u"1;2", u"%d,%d", 1, {1}},
      {u"", u"%d", -1, {}},
      {u"x", u"%d", 0, {}},
      {u"-7", u"%u", 1, {uint32_t(-7)}},
      {u"0x1F 017", u"%i %i", 2, {31, 15}},
      {u"1.5", u"%f", 1, {0x3FC00000}},
      {u"12345", u"%3d%d", 2, {123, 45}},
      {u"125", u"%2f%d", 2, {0x41400000, 5}},
      {u"5 6", u"%*d %d", 1, {6}},
      {u"ab", u"%s", 0, {}},
      {u"a%", u"a%%", 0, {}},
      {u" %", u"%%", 0, {}},
      {u"", u"%%", -1, {}},
      {u"", u"y", -1, {}},
      {u"x", u"y", 0, {}},
      // Sizes: h a half-word, one l still a word, two a double word; l on a float a double.
      {u"-2", u"%hd", 1, {0xFFFE0000}},
      {u"7", u"%ld", 1, {7}},
      {u"-2", u"%lld", 1, {0xFFFFFFFF, 0xFFFFFFFE}},
      {u"1.5", u"%lf", 1, {0x3FF80000, 0}},
      {u"0.25", u"%g", 1, {0x3E800000}},
      // Radixes and prefixes.
      {u"aB", u"%x", 1, {0xAB}},
      {u"0xFF", u"%X", 1, {255}},
      {u"-0x10", u"%x", 1, {uint32_t(-16)}},
      {u"17", u"%o", 1, {15}},
      {u"19", u"%o", 1, {1}},
      {u"08", u"%i", 1, {0}},
      {u"0x", u"%i", 0, {}},
      {u"A", u"%x", 1, {10}},
      {u"0X1f", u"%i", 1, {31}},
      {u"0X1f", u"%x", 1, {31}},
      {u"0xF", u"%x", 1, {15}},
      {u"0x5", u"%1i%c", 2, {0, 0x00780000}},
      {u"0x", u"%1x%c", 2, {0, 0x00780000}},
      {u"9", u"%o", 0, {}},
      // Widths of two digits, and the smallest.
      {u"12345678901", u"%10d", 1, {1234567890}},
      {u"1234567890", u"%9d", 1, {123456789}},
      {u"12", u"%1d%d", 2, {1, 2}},
      // Spaces are the blank and tab to carriage return.
      {u"\t 8", u"%d", 1, {8}},
      {u"\r8", u"%d", 1, {8}},
      {u"\x0E" u"8", u"%d", 0, {}},
      // Units, positions and conversions the scan stops at.
      {u"ab", u"%c%c", 2, {0x00610000, 0x00620000}},
      {u"abc", u"%2c", 1, {0x00610062}},
      {u"a", u"%2c", 0, {}},
      {u"", u"%c", -1, {}},
      {u"1z", u"%d%c", 2, {1, 0x007A0000}},
      {u"12 34", u"%d %n%d", 2, {12, 3, 34}},
      {u"1 ab 2", u"%d %*s %d", 2, {1, 2}},
      {u"8", u"%0d", 0, {}},
      {u"1 2", u"%d %p", 1, {1}},
      {u"5", u"%d%", 1, {5}},
      {u"5", u"%l", 0, {}},
  };
  for (const auto& c : cases) {
    rex::FillBytes(base(), kOut, 0, 64);
    const auto r = Call(tb::slots::CrtSwscanf,
                        {Wide(c.text), Wide(c.format, kFormat), kOut, kOut + 4, kOut + 8, kOut + 12});
    const std::string shown(c.text.begin(), c.text.end());
    EXPECT_EQ(r.s32(), c.result) << shown;
    for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(ReadU32(kOut + 4 * uint32_t(k)), c.words[k]) << shown;
  }
  // A string conversion with a width stays inside it.
  rex::FillBytes(base(), kOut, 0xAA, 16);
  EXPECT_EQ(Call(tb::slots::CrtSwscanf, {Wide(u"abcdef"), Wide(u"%3s", kFormat), kOut}).s32(), 1);
  EXPECT_EQ(ReadU16(kOut + 4), 'c');
  EXPECT_EQ(ReadU16(kOut + 6), 0);
  EXPECT_EQ(ReadU16(kOut + 8), 0xAAAA);
}

}  // namespace
