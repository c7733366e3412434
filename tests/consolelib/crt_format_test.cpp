/*
 * Checks the guest C runtime's formatted printing, narrow and wide, and its wide scan, against
 * texts and argument values laid out in guest memory and registers. Narrow cases go through the
 * bounded print, whose values start in r6 and continue on the stack, or through the forms that
 * take a list of 8-byte slots. The wide fixture builds on the narrow one and adds 16-bit texts.
 * Buffers are filled with a sentinel byte before a print, so a write past the bound shows up as a
 * changed byte.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "consolelib/crt.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace {

constexpr uint32_t kFormat = 0x82F00000;
constexpr uint32_t kBuffer = 0x82F10000;
constexpr uint32_t kText = 0x82F20000;
constexpr uint32_t kList = 0x82F30000;
constexpr uint8_t kSentinel = 0xAA;

// A double travels as its 64 raw bits in a general register or list slot, not converted to an
// integer: 1.5 becomes 0x3FF8000000000000.
uint64_t D(double v) { return std::bit_cast<uint64_t>(v); }

class CrtFormatTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    rex::FillBytes(base(), kBuffer, kSentinel, 256);
  }
  // The bounded print with values in r6.. (at most five).
  tb::test::CallResult Snprintf(uint32_t size, const std::string& format,
                                std::initializer_list<uint64_t> values) {
    // Buffer, size and format take r3 to r5, which leaves r6 to r10 for values. They are placed in
    // the context before Call, which is handed only the three fixed arguments.
    WriteString(kFormat, format);
    std::vector<uint64_t> regs{kBuffer, size, kFormat};
    regs.insert(regs.end(), values.begin(), values.end());
    for (unsigned i = 0; i < regs.size(); ++i) ctx().gpr(3 + i).u64 = regs[i];
    return Call(tb::slots::CrtSnprintf, {kBuffer, size, kFormat});
  }
  std::string Output() { return ReadString(kBuffer); }
};

// The expected text also gives the expected result, its length without the terminator. The values
// are raw 64-bit register contents.
struct FormatCase {
  const char* format;
  std::vector<uint64_t> values;
  const char* expected;
};

TEST_F(CrtFormatTest, ConversionsReadGuestArgumentSlots) {
  WriteString(kText, "guest");
  WriteU16(kText + 0x100, 'W');
  WriteU16(kText + 0x102, 0x263A);  // not narrow: shown as '?'
  WriteU16(kText + 0x104, 'z');
  WriteU16(kText + 0x106, 0);
  // Many values carry extra high bits to show how much of a slot each length reads. %hd takes
  // 0x8000 from 0x18000 and prints -32768; %ld takes 32 bits, so 0x1FFFFFFFF prints -1; %lld takes
  // all 64. Ties round to even: -0.25 at one decimal gives -0.2, and 2.5 at none gives +2.
  const std::vector<FormatCase> cases = {
      {"%d|%i|%u", {0xFFFFFFFFFFFFFFFBull, 42, 0xFFFFFFFFull}, "-5|42|4294967295"},
      {"%x %X %o %#x", {0xBEEF, 0xBEEF, 8, 255}, "beef BEEF 10 0xff"},
      {"[%5d][%-5d][%05d][%+d][% d]", {42, 42, 42, 42, 42}, "[   42][42   ][00042][+42][ 42]"},
      {"%hd %hhu %ld", {0x18000, 0x1FF, 0x1FFFFFFFFull}, "-32768 255 -1"},
      {"%hhd|%hu|%hhx", {0x180, 0x18001, 0x1AB}, "-128|32769|ab"},
      {"%Ld|%zu|%ws", {0xFFFFFFFF00000000ull, 0x1FFFFFFFFull, kText + 0x100}, "-4294967296|4294967295|W?z"},
      {"%lld %I64d %I64x", {0xFFFFFFFF00000000ull, 0x100000000ull, 0x123456789ull},
       "-4294967296 4294967296 123456789"},
      {"%*d|%.*f", {4, 7, 2, D(3.14159)}, "   7|3.14"},
      {"%*d", {0xFFFFFFFDull, 9}, "9  "},  // a negative width pads on the right
      {"%f %.1f %e %g", {D(1.5), D(-0.25), D(12345.678), D(0.0001)},
       "1.500000 -0.2 1.234568e+04 0.0001"},
      {"%08.3f|%+.0f", {D(-3.14159), D(2.5)}, "-003.142|+2"},
      {"%s|%.3s|%7s|%-7s|", {kText, kText, kText, kText}, "guest|gue|  guest|guest  |"},
      {"%s", {0}, "(null)"},
      {"%S|%ls|%hs", {kText + 0x100, kText + 0x100, kText}, "W?z|W?z|guest"},
      {"%c%c%3c", {'a', 0x162, 'z'}, "ab  z"},
      {"%p", {0x82001234}, "82001234"},
      {"100%% %k", {}, "100% %k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    WriteString(kFormat, c.format);
    ASSERT_LE(c.values.size(), 5u);  // r6..r10
    ctx().r3.u64 = kBuffer;
    ctx().r4.u64 = 200;
    ctx().r5.u64 = kFormat;
    for (unsigned i = 0; i < c.values.size(); ++i) ctx().gpr(6 + i).u64 = c.values[i];
    auto r = Call(tb::slots::CrtSnprintf, {kBuffer, 200, kFormat});
    EXPECT_EQ(Output(), c.expected);
    EXPECT_EQ(r.s32(), static_cast<int32_t>(std::string(c.expected).size()));
  }
  // A conversion cut off by the text's end ends the print; what lies after
  // the terminator is never read.
  WriteString(kFormat + 6, "XY");  // just after the terminator
  // The format's five characters and its terminator fill bytes 0 to 5, so storing it here leaves
  // the XY at byte 6 in place.
  auto r = Snprintf(200, "ab%-5", {7});
  EXPECT_EQ(Output(), "ab");
  EXPECT_EQ(r.s32(), 2);
}

TEST_F(CrtFormatTest, ValuesPastTheRegistersComeFromTheCallersStack) {
  WriteString(kFormat, "%d %d %d %d %d %d %d");
  for (unsigned i = 0; i < 5; ++i) ctx().gpr(6 + i).u64 = i + 1;
  // Arguments are counted from r3, so r10 holds the 8th and the 9th is the first on the stack. The
  // slots are located from the stack pointer, computed here from the top of the guest stack less
  // its reserve.
  uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  // The 9th and 10th arguments: an int in the low word of its slot.
  rex::Store64(base(), tb::StackArgumentSlot(sp, 9), 6);
  rex::Store64(base(), tb::StackArgumentSlot(sp, 10), 0xFFFFFFFFFFFFFFF9ull);
  auto r = Call(tb::slots::CrtSnprintf, {kBuffer, 64, kFormat});
  EXPECT_EQ(Output(), "1 2 3 4 5 6 -7");
  EXPECT_EQ(r.s32(), 14);
}

// The size includes the terminator: 10 holds all nine characters, while 9 keeps eight and answers
// -1. This form answers -1 for a cut text, unlike the list form tested below, which answers the
// full length.
TEST_F(CrtFormatTest, BoundedPrintNeverWritesPastSizeAndAlwaysTerminates) {
  struct Case {
    uint32_t size;
    const char* expected;
    int32_t result;
  };
  // "abc 12345" is 9 characters.
  for (const Case& c : {Case{20, "abc 12345", 9}, Case{10, "abc 12345", 9},
                        Case{9, "abc 1234", -1}, Case{4, "abc", -1}, Case{1, "", -1}}) {
    SCOPED_TRACE(c.size);
    rex::FillBytes(base(), kBuffer, kSentinel, 64);
    auto r = Snprintf(c.size, "abc %d", {12345});
    EXPECT_EQ(r.s32(), c.result);
    EXPECT_EQ(Output(), c.expected);
    for (uint32_t i = c.size; i < 64; ++i) ASSERT_EQ(ReadU8(kBuffer + i), kSentinel) << i;
  }
  // Size 0 writes nothing at all.
  rex::FillBytes(base(), kBuffer, kSentinel, 64);
  EXPECT_EQ(Snprintf(0, "abc", {}).s32(), -1);
  EXPECT_EQ(ReadU8(kBuffer), kSentinel);
}

TEST_F(CrtFormatTest, HugeWidthIsCountedButStaysInsideTheBound) {
  // The padding alone overruns the bound, so seven spaces and the terminator fill the 8 bytes and
  // neither the 7 nor the X is seen.
  auto r = Snprintf(8, "%100000dX", {7});
  EXPECT_EQ(r.s32(), -1);
  EXPECT_EQ(Output(), "       ");
  EXPECT_EQ(ReadU8(kBuffer + 8), kSentinel);
  // The precision still counts with a width past the host's.
  rex::FillBytes(base(), kBuffer, kSentinel, 16);
  EXPECT_EQ(Snprintf(8, "%-5000.2f", {D(1.5)}).s32(), -1);
  EXPECT_EQ(Output(), "1.50   ");
  EXPECT_EQ(ReadU8(kBuffer + 8), kSentinel);
  rex::FillBytes(base(), kBuffer, kSentinel, 16);
  // The precision gives 007, then the left-aligned padding supplies four spaces before the bound
  // cuts it.
  EXPECT_EQ(Snprintf(8, "%-5000.3d", {7}).s32(), -1);
  EXPECT_EQ(Output(), "007    ");
}

TEST_F(CrtFormatTest, TextsAtTheTopOfTheSpaceWrapAsGuestAddressesDo) {
  // The 16-bit unit starts on the last guest address: its high byte is there and its low byte,
  // 'A', is at address 0. The zero unit at addresses 1 and 2 ends the text.
  WriteU8(0xFFFFFFFF, 0);
  WriteU8(0, 'A');
  WriteU8(1, 0);
  WriteU8(2, 0);
  EXPECT_EQ(Snprintf(16, "[%S]", {0xFFFFFFFF}).s32(), 3);  // the unit 0x0041
  EXPECT_EQ(Output(), "[A]");
}

TEST_F(CrtFormatTest, CountConversionStoresNothing) {
  WriteU32(kText, 0x11111111);
  // %n still uses up its argument: the pointer is skipped and %d prints the 5 after it. The word
  // at kText must keep its value.
  auto r = Snprintf(32, "ab%nc%d", {kText, 5});
  EXPECT_EQ(Output(), "abc5");
  EXPECT_EQ(r.s32(), 4);
  EXPECT_EQ(ReadU32(kText), 0x11111111u);
}

TEST_F(CrtFormatTest, ArgumentListFormsFollowC99Rules) {
  WriteString(kFormat, "%s=%d");
  WriteString(kText, "value");
  // Each list argument takes an 8-byte slot, even a 32-bit pointer or int, so the second value
  // lies at kList + 8.
  rex::Store64(base(), kList, kText);
  rex::Store64(base(), kList + 8, 1234);
  // The whole length is answered even when the text is cut.
  auto r = Call(tb::slots::CrtVsnprintf, {kBuffer, 4, kFormat, kList});
  EXPECT_EQ(r.s32(), 10);
  EXPECT_EQ(Output(), "val");
  EXPECT_EQ(ReadU8(kBuffer + 4), kSentinel);
  // Size 0: only the length.
  rex::FillBytes(base(), kBuffer, kSentinel, 16);
  r = Call(tb::slots::CrtVsnprintf, {kBuffer, 0, kFormat, kList});
  EXPECT_EQ(r.s32(), 10);
  EXPECT_EQ(ReadU8(kBuffer), kSentinel);
}

TEST_F(CrtFormatTest, DebugPrintWritesOneLogLine) {
  tb::test::LogCapture log;
  WriteString(kFormat, "room %d of %s\n");
  WriteString(kText, "stage");
  // With the format in r3, the values begin in r4 here, not r6. The answer of 16 counts the
  // newline as well as the 15 characters of the logged text.
  auto r = Call(tb::slots::CrtDebugPrint, {kFormat, 3, kText});
  EXPECT_EQ(r.s32(), 16);
  EXPECT_TRUE(log.Contains("debug|crt|room 3 of stage")) << ::testing::PrintToString(log.lines());
}

}  // namespace

namespace {

class CrtWideFormatTest : public CrtFormatTest {
 protected:
  void WriteWide(uint32_t a, const std::u16string& s) {
    // The loop runs one step past the text to store the zero unit. WriteU16 stores each unit in
    // guest memory order.
    for (size_t i = 0; i <= s.size(); ++i) WriteU16(a + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string Wide(uint32_t a) {
    std::u16string s;
    // The length read so far is also the index of the next unit. The text must be terminated,
    // since the sentinel units 0xAAAA do not stop the loop.
    for (uint16_t u; (u = ReadU16(a + 2 * static_cast<uint32_t>(s.size()))) != 0;) s.push_back(u);
    return s;
  }
  // Calls the formatter directly with a list instead of going through a guest function. Clearing
  // eight slots first keeps an earlier case's values from being read by a later one. The result is
  // the whole length in units, even when the text is cut.
  uint32_t Format(uint32_t units, const std::u16string& format, std::vector<uint64_t> values) {
    WriteWide(kFormat, format);
    rex::FillBytes(base(), kList, 0, 64);
    for (size_t i = 0; i < values.size(); ++i) rex::Store64(base(), kList + 8 * static_cast<uint32_t>(i), values[i]);
    return tb::crt::FormatBoundedWide(base(), kBuffer, units, kFormat, tb::crt::GuestArgs::FromList(kList));
  }
};

TEST_F(CrtWideFormatTest, WideTextKeepsItsUnitsAndNarrowArgumentsWiden) {
  WriteWide(kText, u"K\u263Ay");
  WriteString(kText + 0x100, "narrow");
  const struct {
    std::u16string format;
    std::vector<uint64_t> values;
    std::u16string expected;
  } cases[] = {
      {u"\u00E9%s|%d", {kText, 42}, u"\u00E9K\u263Ay|42"},     // %s is wide here
      {u"%S|%hs|%ls", {kText + 0x100, kText + 0x100, kText}, u"narrow|narrow|K\u263Ay"},
      {u"%c%C%%", {0x263A, 'n'}, u"\u263An%"},
      {u"%5.2s|", {kText}, u"   K\u263A|"},
      {u"a%nb", {kText + 0x200}, u"ab"},                        // the count is never stored
      {u"%\u0173", {kText}, u"%\u0173"},                        // no conversion, whatever its low byte
  };
  // The low byte of U+0173 is 0x73, the letter s, so the last case would print kText if units were
  // narrowed before being compared.
  for (const auto& c : cases) {
    rex::FillBytes(base(), kBuffer, kSentinel, 256);
    WriteU32(kText + 0x200, 0x11111111);
    Format(64, c.format, c.values);
    EXPECT_EQ(Wide(kBuffer), c.expected);
    EXPECT_EQ(ReadU32(kText + 0x200), 0x11111111u);
  }
}

// The locale form prints 16-bit texts (the menus' texts) from a list in r7,
// its bound in units, its answer the whole length.
TEST_F(CrtWideFormatTest, TheLocaleFormPrintsWideFromItsList) {
  WriteWide(kFormat, u"%s=%d");
  WriteWide(kText, u"value");
  rex::Store64(base(), kList, kText);
  rex::Store64(base(), kList + 8, 1234);
  EXPECT_EQ(Call(tb::slots::CrtWideVsnprintfLocale, {kBuffer, 64, kFormat, 0, kList}).s32(), 10);
  EXPECT_EQ(Wide(kBuffer), u"value=1234");
  rex::FillBytes(base(), kBuffer, kSentinel, 64);
  // A bound of 4 units covers 8 bytes, three letters and the terminator, so byte 8 is the first
  // that must stay untouched.
  EXPECT_EQ(Call(tb::slots::CrtWideVsnprintfLocale, {kBuffer, 4, kFormat, 0, kList}).s32(), 10);
  EXPECT_EQ(Wide(kBuffer), u"val");
  EXPECT_EQ(ReadU8(kBuffer + 8), kSentinel);
}

TEST_F(CrtWideFormatTest, TheBoundCountsUnits) {
  for (uint32_t units : {6u, 5u, 1u}) {
    rex::FillBytes(base(), kBuffer, kSentinel, 64);
    EXPECT_EQ(Format(units, u"ab%d", {123}), 5u);
    // One unit of the bound goes to the terminator: 6 keeps ab123, 5 keeps ab12 and 1 leaves an
    // empty text.
    EXPECT_EQ(Wide(kBuffer), std::u16string(u"ab123").substr(0, units - 1)) << units;
    EXPECT_EQ(ReadU8(kBuffer + 2 * units), kSentinel) << units;
  }
  rex::FillBytes(base(), kBuffer, kSentinel, 64);
  Format(0, u"ab", {});
  EXPECT_EQ(ReadU8(kBuffer), kSentinel);
}

}  // namespace

namespace {

// The print at its guest address is the wide one: the menus and the HUD
// print their texts through it.
TEST_F(CrtWideFormatTest, TheWidePrintIsReachedAtItsGuestAddressAndCountsUnits) {
  InstallFunctionTable();
  WriteWide(kFormat, u"%d:%s");
  WriteWide(kText, u"ab");
  const struct {
    uint32_t units;
    std::u16string text;
    int32_t result;
  } cases[] = {{8, u"77:ab", 5}, {6, u"77:ab", 5}, {5, u"77:a", -1}};
  for (const auto& c : cases) {
    rex::FillBytes(base(), kBuffer, kSentinel, 64);
    ctx().r3.u64 = kBuffer;
    ctx().r4.u64 = c.units;
    ctx().r5.u64 = kFormat;
    ctx().r6.u64 = 77;
    ctx().r7.u64 = kText;
    // The call goes by address through the installed table, so the registers are loaded by hand.
    // r3 must be set again for each case because the result replaces it.
    rex::CallIndirect(ctx(), base(), 0x823EDA88);
    EXPECT_EQ(static_cast<int32_t>(ctx().r3.u32), c.result) << c.units;
    EXPECT_EQ(Wide(kBuffer), c.text);
    EXPECT_EQ(ReadU8(kBuffer + 2 * c.units), kSentinel) << "nothing past the bound";
  }
}

TEST_F(CrtWideFormatTest, TheBoundedAppendKeepsItsBuffer) {
  WriteWide(kText, u"cdef");
  // The size is that of the whole buffer in units, terminator included, not the room left. 7 just
  // holds the six letters, 5 cuts the added text to cd, and 3 is already full.
  const struct {
    std::u16string start;
    uint32_t size;
    std::u16string result;
  } cases[] = {{u"ab", 16, u"abcdef"}, {u"ab", 7, u"abcdef"}, {u"ab", 5, u"abcd"}, {u"ab", 3, u"ab"}};
  for (const auto& c : cases) {
    rex::FillBytes(base(), kBuffer, kSentinel, 64);
    WriteWide(kBuffer, c.start);
    Call(tb::slots::CrtWcscatBounded, {kBuffer, c.size, kText});
    EXPECT_EQ(Wide(kBuffer), c.result) << c.size;
    EXPECT_EQ(ReadU8(kBuffer + 2 * c.size), kSentinel);
  }
  // A buffer without its terminator within the size is left alone.
  rex::FillBytes(base(), kBuffer, 0x41, 8);
  Call(tb::slots::CrtWcscatBounded, {kBuffer, 4, kText});
  EXPECT_EQ(ReadU8(kBuffer + 8), kSentinel);
  EXPECT_EQ(ReadU16(kBuffer + 6), 0x4141u);
}

// %i takes its radix from the prefix, and a width that ends on the sign
// leaves no number, whatever follows it.
TEST_F(CrtWideFormatTest, TheWideScanTakesTheRadixFromThePrefixWithinTheWidth) {
  // A scan that stores nothing must leave the 0x11111111 placed in the target. A sign counts
  // toward the width, so %1i has no room for a digit in -0, while %2i reads 0. In 079 a width of 2
  // takes 07, octal 7.
  const struct {
    std::u16string format, text;
    int32_t stored;
    uint32_t value;
  } cases[] = {
      {u"%i", u"010", 1, 8},          {u"%i", u"0x1F", 1, 31},  {u"%i", u"-12", 1, 0xFFFFFFF4u},
      {u"%2i", u"-0", 1, 0},          {u"%1i", u"-0", 0, 0x11111111u},
      {u"%1i", u"+07", 0, 0x11111111u}, {u"%2i", u"079", 1, 7},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    WriteWide(kFormat, c.format);
    WriteWide(kText, c.text);
    WriteU32(kBuffer, 0x11111111);
    EXPECT_EQ(Call(tb::slots::CrtSwscanf, {kText, kFormat, kBuffer}).s32(), c.stored);
    EXPECT_EQ(ReadU32(kBuffer), c.value);
  }
}

}  // namespace
