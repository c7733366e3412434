// Where a line may break: spaced scripts at white space and after a hyphen,
// Chinese and Japanese between any two wide characters, Korean either way
// (flag 4 keeps Hangul words together), and with flag 1 the characters that
// may not start or end a line.
#include <algorithm>
#include <array>

#include "text_engine/text_engine.h"

namespace {

using namespace tb;

// Answers whether a line may break before a given character, from that character, the one before
// it and the flags. CanBreakBefore first applies the script rules through is_white, is_hangul and
// is_wide, then asks CannotStartLine and CannotEndLine, which search two sorted tables. This table
// is written unsorted and put in order at compile time, because the binary search depends on it.
// The array size must match the list: a shorter list would be filled up with zeros, and character
// 0 would then match.
constexpr std::array<uint16_t, 114> kCannotStart = [] {
  std::array<uint16_t, 114> a = {
      0xFF0C, 0xFF0E, 0xFF1A, 0xFE30, 0xFE50, 0x00B7, 0xFE56, 0xFF5D, 0x300F, 0xFE5C, 0x201D, 0x003A,
      0x005D, 0x2022, 0x2027, 0x2026, 0xFE51, 0xFE54, 0xFE57, 0x3011, 0x300D, 0xFE5E, 0x301E, 0x003B,
      0x007D, 0xFF1B, 0xFF01, 0xFE52, 0xFE55, 0x3015, 0x3009, 0xFE5A, 0x2019, 0x2032, 0x0025, 0x00B0,
      0x2033, 0x2103, 0x300B, 0xFF05, 0xFF3D, 0xFFE0, 0x2013, 0x2014, 0xFF61, 0xFF64, 0x3063, 0x3083,
      0x3085, 0x3087, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x308E,
      0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30EE, 0x0022, 0x0027, 0x002F, 0x00A2, 0x00A8, 0x00A9,
      0x00AE, 0x2015, 0x2016, 0x2025, 0x2122, 0x2236, 0x2574, 0x02C7, 0x02C9, 0x3003, 0x3005, 0x3017,
      0x301F, 0x3099, 0x309A, 0x309B, 0x309C, 0x309D, 0x309E, 0x30F5, 0x30F6, 0x30FB, 0x30FD, 0x30FE,
      0xFF02, 0xFF07, 0xFF40, 0xFF5C, 0xFF5E, 0x0021, 0x0029, 0x002C, 0x002E, 0x003F, 0x3001, 0x3002,
      0x30FC, 0xFF09, 0xFF1F, 0xFF70, 0xFF9E, 0xFF9F};
  std::sort(a.begin(), a.end());
  return a;
}();

// Kept sorted by hand; the assertion below stops the build if a new entry is out of order. Some
// characters, such as 0x0022 and 0x00B7, stand in both tables.
constexpr std::array<uint16_t, 38> kCannotEnd = {
    0x0022, 0x0024, 0x0027, 0x0028, 0x002E, 0x002F, 0x005B, 0x005C, 0x007B, 0x00A3,
    0x00A5, 0x00A7, 0x00B7, 0x2018, 0x201C, 0x2035, 0x266F, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3012, 0x3014, 0x3016, 0x301D, 0xFE59, 0xFE5B, 0xFE5D, 0xFF04,
    0xFF08, 0xFF20, 0xFF3B, 0xFF5B, 0xFFE0, 0xFFE1, 0xFFE5, 0xFFE6};
static_assert(std::is_sorted(kCannotEnd.begin(), kCannotEnd.end()));

bool in_set(const uint16_t* first, const uint16_t* last, uint16_t c) {
  return std::binary_search(first, last, c);
}

bool is_white(uint16_t c) {
  return c == 0x0009 || c == 0x000D || c == 0x0020 || c == 0x3000 || c == 0x00A0;
}

bool is_hangul(uint16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3);
}

// The range from 0x3000 to 0xD7AF takes in the Hangul syllables too, so without flag 4 Korean
// breaks like Chinese and Japanese.
bool is_wide(uint16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFDC);
}

}  // namespace

namespace tb::text {

bool CannotStartLine(uint16_t c, uint32_t flags) {
  return (flags & 1) && in_set(kCannotStart.data(), kCannotStart.data() + kCannotStart.size(), c);
}

bool CannotEndLine(uint16_t c, uint32_t flags) {
  return (flags & 1) && in_set(kCannotEnd.data(), kCannotEnd.data() + kCannotEnd.size(), c);
}

}  // namespace tb::text

TB_GUEST_SIGNED_FUNCTION(CannotStartLine, uint16_t c, uint32_t flags) { return text::CannotStartLine(c, flags); }

TB_GUEST_SIGNED_FUNCTION(CannotEndLine, uint16_t c, uint32_t flags) { return text::CannotEndLine(c, flags); }

TB_GUEST_SIGNED_FUNCTION(CanBreakBefore, uint32_t at, uint32_t text, uint32_t flags) {
  // The first character has no predecessor, and reading at - 2 would leave the text.
  if (at == text) {
    return 0;
  }
  const uint16_t c = Load16(base, at);
  const uint16_t p = Load16(base, at - 2);
  const bool words = (flags & 4) != 0;
  // White space skips the look at the previous character. In "a b" the break therefore falls
  // before the space, while before "b" it is refused.
  const bool check_previous = !is_white(c) && ((words && is_hangul(c)) || !is_wide(c));
  // Two narrow characters stay together unless the first is a hyphen. With flag 4 Hangul counts as
  // narrow, so 0xAC00 0xAC01 holds together, yet Hangul after a Han character may still break.
  if (check_previous && ((words && is_hangul(p)) || !is_wide(p)) && p != 0x002D) {
    return 0;
  }
  // With flag 1 a break before 0x3002 is refused even after a wide character.
  return !text::CannotStartLine(c, flags) && !text::CannotEndLine(p, flags);
}
