#pragma once
// Zero-terminated texts of 16-bit big-endian characters in guest memory, as
// the text banks hand them out.
#include "tb_pch.h"

namespace tb {

// Characters before the terminator, at most `limit`.
inline uint32_t Text16Length(const uint8_t* base, uint32_t text, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && Load16(base, text + 2 * n) != 0) ++n;
  return n;
}

// Appends `text` to the text in `buffer` of `size` characters. What does not
// fit is cut: the buffer always ends in a terminator within its size. A text
// address of 0 appends nothing.
inline void AppendText16(uint8_t* base, uint32_t buffer, int32_t size, uint32_t text) {
  if (size <= 0) return;
  const uint32_t room = static_cast<uint32_t>(size) - 1;
  uint32_t n = Text16Length(base, buffer, room);
  if (text != 0) {
    for (uint32_t i = 0; n < room; ++i, ++n) {
      const uint16_t c = Load16(base, text + 2 * i);
      if (c == 0) break;
      Store16(base, buffer + 2 * n, c);
    }
  }
  Store16(base, buffer + 2 * n, 0);
}

}  // namespace tb
