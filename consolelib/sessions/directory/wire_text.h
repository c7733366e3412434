#pragma once
// The text forms the service's line protocol shares between its two ends:
// tokens split at single spaces, numbers and byte strings in hexadecimal
// ("-" for no bytes).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tb::sessions::wire {

inline std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> tokens;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    tokens.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return tokens;
}

// A whole token of at most the type's hexadecimal digits.
template <typename T>
bool ParseHex(std::string_view token, T& out) {
  if (token.empty() || token.size() > 2 * sizeof(T)) return false;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out, 16);
  return error == std::errc() && end == token.data() + token.size();
}

// Exactly `size` bytes, two digits each.
inline bool ParseHexBytes(std::string_view token, uint8_t* out, size_t size) {
  if (token.size() != 2 * size) return false;
  for (size_t i = 0; i < size; ++i)
    if (!ParseHex(token.substr(2 * i, 2), out[i])) return false;
  return true;
}

inline std::string HexBytes(const uint8_t* data, size_t size) {
  std::string s;
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", data[i]);
    s += digits;
  }
  return s.empty() ? "-" : s;
}

template <typename T>
std::string HexNumber(T v) {
  char text[20];
  auto [end, error] = std::to_chars(text, text + sizeof text, v, 16);
  (void)error;
  return std::string(text, end);
}

}  // namespace tb::sessions::wire
