#pragma once
// A text-bank file as the game's loader leaves it in memory: the resource's
// word +20 points at the contents, whose word +20 is the string table's
// offset; the table holds N sorted 6-byte records, one more record, and the
// 16-bit texts. Shared by the tests and the fuzz target's seeds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tb::test {

// The bytes to place at guest address `at`.
inline std::vector<uint8_t> TextBankFile(uint32_t at, const std::vector<std::pair<uint16_t, std::u16string>>& texts) {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  const uint32_t contents = at + 32;
  for (int i = 0; i < 5; ++i) put32(0);
  put32(contents);  // +20
  for (int i = 0; i < 2; ++i) put32(0);
  // Contents: +20 the table's offset from the contents.
  for (int i = 0; i < 5; ++i) put32(0);
  put32(32);
  for (int i = 0; i < 2; ++i) put32(0);
  put32(0);  // the table header: an unread word, then N
  put32(static_cast<uint32_t>(texts.size()));
  uint32_t offset = 0;
  for (const auto& [id, text] : texts) {
    put16(id);
    put32(offset);
    offset += static_cast<uint32_t>(text.size()) + 1;
  }
  put16(0xFFFF);  // the record past the searched ones
  put32(0);
  for (const auto& t : texts) {
    for (char16_t c : t.second) put16(static_cast<uint16_t>(c));
    put16(0);
  }
  return out;
}

}  // namespace tb::test
