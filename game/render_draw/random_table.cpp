// The effects' pre-computed random words: handed out in order, wrapping at
// the table's end, and the empty routine of this range.
#include "render_draw/render_draw.h"

TB_GUEST_SIGNED_FUNCTION(NextRandomFromTable) {
  uint32_t c = Load32(base, tb::kRandomCursor);
  const uint32_t word = Load32(base, c);
  c += 4;
  Store32(base, tb::kRandomCursor, c);
  // The wrap comes with the last word, so the cursor never rests at the end.
  if (c >= Load32(base, tb::kRandomEndWord)) {
    Store32(base, tb::kRandomCursor, c - Load32(base, tb::draw::kRandomTableSize));
  }
  return word;
}

TB_GUEST_SIGNED_FUNCTION(EmptyCallback) {}
