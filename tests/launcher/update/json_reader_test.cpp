/*
 * Pins down what the JSON reader accepts and how it stores it. Each test parses short texts into a
 * JsonValue and looks at its kind, its fields or GetString, or expects the parse to fail. Between
 * them they cover the kinds of value, repeated keys, string escapes, numbers, malformed text and
 * the nesting limit.
 */
#include "update/json_reader.h"

#include <gtest/gtest.h>

namespace tb::launcher {
namespace {

bool Parse(std::string_view text, JsonValue& value) { return ParseJson(text, value); }

TEST(JsonReaderTest, ReadsTheKindsOfValue) {
  JsonValue value;
  ASSERT_TRUE(Parse(R"( {"a": [1, -2.5e1, true, false, null], "s": "x\ty", "o": {}} )", value));
  ASSERT_EQ(value.kind, JsonValue::kObject);
  ASSERT_EQ(value.members.size(), 3u);
  const JsonValue& array = value.members[0].value;
  ASSERT_EQ(array.kind, JsonValue::kArray);
  ASSERT_EQ(array.elements.size(), 5u);
  EXPECT_EQ(array.elements[0].number, 1.0);
  EXPECT_EQ(array.elements[1].number, -25.0);
  EXPECT_EQ(array.elements[2].boolean, 1);
  EXPECT_EQ(array.elements[3].kind, JsonValue::kBoolean);
  EXPECT_EQ(array.elements[3].boolean, 0);
  EXPECT_EQ(array.elements[4].kind, JsonValue::kNull);
  EXPECT_EQ(value.GetString("s"), "x\ty");
  EXPECT_EQ(value.GetString("o"), "");  // not a string
  EXPECT_EQ(value.GetString("missing"), "");
}

TEST(JsonReaderTest, RepeatedKeysAreKeptAndTheFirstIsFound) {
  JsonValue value;
  ASSERT_TRUE(Parse(R"({"name":"first","name":"second"})", value));
  EXPECT_EQ(value.members.size(), 2u);
  EXPECT_EQ(value.GetString("name"), "first");
  // The first member of a name decides even when it is not a string: the search does not go on to
  // the later "second", so the answer is empty.
  JsonValue not_string;
  ASSERT_TRUE(Parse(R"({"name":1,"name":"second"})", not_string));
  EXPECT_EQ(not_string.GetString("name"), "");
}

TEST(JsonReaderTest, Escapes) {
  // Escapes come out as UTF-8. The pair d83d de00 is one character: 0x10000 + 0x3d * 0x400 + 0x200
  // = 0x1f600, which takes the four bytes F0 9F 98 80. The hex digits may be of either case, as
  // 20AC shows.
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u20AC")", "\xE2\x82\xAC"},
      {R"("\u0041")", "A"},
      {R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
  };
  for (const Case& c : cases) {
    JsonValue value;
    ASSERT_TRUE(Parse(c.text, value)) << c.text;
    EXPECT_EQ(value.string, c.bytes) << c.text;
  }
  // Raw control characters in a string are kept as they are; escaped, they are refused.
  const struct {
    const char* text;
    std::string bytes;
  } raw[] = {{"\"raw\nline\"", "raw\nline"}, {"\"a\tb\\n\x01\"", "a\tb\n\x01"}, {"\"\r\"", "\r"}};
  for (const auto& r : raw) {
    JsonValue value;
    ASSERT_TRUE(Parse(r.text, value)) << r.text;
    EXPECT_EQ(value.string, r.bytes) << r.text;
  }
  JsonValue keyed;
  ASSERT_TRUE(Parse("{\"k\tey\": \"v\nw\"}\n", keyed));
  EXPECT_EQ(keyed.GetString("k\tey"), "v\nw");
  // A lone surrogate half is not JSON, nor is a raw control character out of a string.
  for (const char* bad : {R"("\x")", R"("\u12")", R"("\u12g4")", R"("\ud83d\u12")", R"("\ud83dx")", "\"open",
                          "\"\\", "\"\\\n\"", "[1,\x01 2]", "\"\xC3\""}) {
    JsonValue value;
    EXPECT_FALSE(Parse(bad, value)) << bad;
  }
}

TEST(JsonReaderTest, Numbers) {
  // Exact comparison works because both sides round alike: 18446744073709551615 has no exact
  // double, and the text and the literal both become 2 to the power of 64.
  struct Case {
    const char* text;
    double number;
  } cases[] = {{"1e3", 1000.0}, {"-0.25", -0.25}, {"18446744073709551615", 18446744073709551615.0}, {" 7 ", 7.0}};
  for (const Case& c : cases) {
    JsonValue value;
    ASSERT_TRUE(Parse(c.text, value)) << c.text;
    EXPECT_EQ(value.kind, JsonValue::kNumber);
    EXPECT_EQ(value.number, c.number) << c.text;
  }
}

TEST(JsonReaderTest, RefusesMalformedText) {
  // Text after the value is refused too: an answer is one value.
  for (const char* bad : {"", "   ", "[1,]", R"({"a":1,})", "[1 2]", R"({"a" 1})", R"({a:1})", "x", "[", "{",
                          "truex", "{} {}", "1.5e", "---", "+7", "01"}) {
    JsonValue value;
    EXPECT_FALSE(Parse(bad, value)) << bad;
  }
}

TEST(JsonReaderTest, NestsSixtyFourLevelsBelowTheRoot) {
  // The root array is level 0, so nested(64) writes 65 pairs of brackets and its innermost array
  // lies at level 64, the deepest allowed.
  auto nested = [](int levels) { return std::string(levels + 1, '[') + std::string(levels + 1, ']'); };
  JsonValue value;
  EXPECT_TRUE(Parse(nested(64), value));
  JsonValue too_deep;
  EXPECT_FALSE(Parse(nested(65), too_deep));
  // Every value counts, not only containers: a number or an object member 65 levels down fails the whole parse.
  auto holding = [](int levels, const std::string& innermost) {
    // Here the brackets number exactly levels, which puts the innermost value at that level:
    // holding(64, "1") has its number at level 64.
    return std::string(levels, '[') + innermost + std::string(levels, ']');
  };
  EXPECT_TRUE(Parse(holding(64, "1"), value));
  EXPECT_FALSE(Parse(holding(65, "1"), too_deep));
  // The object sits at level 63 and its member at 64, which still passes. One more bracket moves
  // the member to 65, though the object itself is within the limit.
  EXPECT_TRUE(Parse(holding(63, R"({"a":1})"), value));
  EXPECT_FALSE(Parse(holding(64, R"({"a":1})"), too_deep));
  EXPECT_EQ(too_deep.kind, JsonValue::kNull) << "nothing of a failed parse is kept";
}

}  // namespace
}  // namespace tb::launcher
