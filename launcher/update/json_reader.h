// A small one-pass reader for the release service's JSON answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::launcher {

struct JsonMember;

struct JsonValue {
  enum Kind : int32_t { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

  int32_t kind = kNull;
  uint8_t boolean = 0;
  double number = 0.0;
  std::string string;  // decoded UTF-8 bytes
  std::vector<JsonValue> elements;
  std::vector<JsonMember> members;  // document order; repeated keys kept

  // The string of the first member keyed exactly `name`; empty when there is
  // no such member or its value is not a string.
  std::string GetString(std::string_view name) const;
  // The first member keyed `name`, or null.
  const JsonValue* Find(std::string_view name) const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// The text being read (not copied) and the position in it.
struct JsonReader {
  std::string_view text;
  size_t position = 0;
};

// Reads one value at the reader's position (white space before it skipped) and
// advances past it. Values may nest 64 levels below the root (depth 0). What
// follows the value is left to the caller.
bool ParseJson(JsonReader& reader, JsonValue& value, int depth);

}  // namespace tb::launcher
