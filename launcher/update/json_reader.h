// The release service's JSON answers, read with nlohmann-json into a tree
// that keeps members in document order, repeated keys included.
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

// Values nest at most this many levels below the root (depth 0).
inline constexpr int kJsonMaxDepth = 64;

// Reads text that holds exactly one JSON value (white space around it
// allowed). False for anything else: malformed text, text after the value,
// invalid UTF-8 or a lone surrogate in a string, nesting past the limit.
bool ParseJson(std::string_view text, JsonValue& value);

}  // namespace tb::launcher
