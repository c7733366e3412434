// A UTF-8 sequence's length, 0 for one that is cut short, overlong, a
// surrogate, past the last code point or not a sequence at all: each bound
// of the encoding gets a case on each side.
#include <gtest/gtest.h>

#include <string>

#include "rex/utf8.h"

namespace {

TEST(Utf8, EachBoundOfTheEncodingGetsACaseOnEachSide) {
  const struct {
    const char* bytes;
    size_t length;
  } cases[] = {
      {"A", 1},
      {"\x7F", 1},
      {"\xC0\x80", 0},          // U+0000 overlong
      {"\xC1\xBF", 0},          // U+007F overlong
      {"\xC2\x80", 2},          // U+0080
      {"\xD0\x80", 2},          // U+0400
      {"\xDF\xBF", 2},          // U+07FF
      {"\xE0\x9F\xBF", 0},      // U+07FF overlong
      {"\xE0\xA0\x80", 3},      // U+0800
      {"\xED\x9F\xBF", 3},      // U+D7FF
      {"\xED\xA0\x80", 0},      // U+D800, a surrogate
      {"\xED\xBF\xBF", 0},      // U+DFFF
      {"\xEE\x80\x80", 3},      // U+E000
      {"\xEF\xBF\xBF", 3},      // U+FFFF
      {"\xF0\x8F\xBF\xBF", 0},  // U+FFFF overlong
      {"\xF0\x90\x80\x80", 4},  // U+10000
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
      {"\xF4\x90\x80\x80", 0},  // U+110000
      {"\xF8\x88\x80\x80", 0},  // a five-byte lead
      {"\xF8\x90\x80\x80", 0},  // one whose low bits and continuations spell U+10000
      {"\xFC\x80\x80\x80", 0},  // a six-byte lead whose low bits spell U+100000
      {"\x80", 0},              // a continuation on its own
      {"\x81\x80\x80\x80", 0},  // a continuation where a lead goes, before three more
      {"\x82\x80", 0},          // one before one more, whose low bits spell U+0080
      {"\xAF\xBF\xBF", 0},      // one before two more, whose low bits spell U+FFFF
      {"\xC2", 0},              // cut short
      {"\xE2\x82", 0},
      {"\xC2\x41", 0},          // not followed by a continuation
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    EXPECT_EQ(rex::Utf8SequenceLength(bytes, 0), c.length) << ::testing::PrintToString(bytes);
    // The same sequence behind a first character.
    EXPECT_EQ(rex::Utf8SequenceLength("x" + bytes, 1), c.length) << ::testing::PrintToString(bytes);
  }
  // Cut short by the text's end even where the memory after it would finish
  // the sequence.
  const std::string_view whole = "x\xF0\x9F\x98\x80";
  for (size_t n = 2; n <= whole.size(); ++n) {
    EXPECT_EQ(rex::Utf8SequenceLength(whole.substr(0, n), 1), n == whole.size() ? 4u : 0u) << n;
  }
}

TEST(Utf8, ATextIsValidWhenEverySequenceIs) {
  EXPECT_TRUE(rex::IsValidUtf8(""));
  EXPECT_TRUE(rex::IsValidUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"));
  EXPECT_FALSE(rex::IsValidUtf8("\x80" "a"));
  EXPECT_FALSE(rex::IsValidUtf8("a\xC3"));
  EXPECT_FALSE(rex::IsValidUtf8("ab\xED\xA0\x80"));
  // A text cut out of a longer one ends at its own end: the byte after it,
  // here a lead and a continuation, is not read.
  EXPECT_TRUE(rex::IsValidUtf8(std::string_view("ab\xC3\xA9").substr(0, 2)));
  EXPECT_TRUE(rex::IsValidUtf8(std::string_view("a\x80").substr(0, 1)));
}

}  // namespace
