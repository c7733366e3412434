// A strip of record pairs drawn as a triangle list with a fixed pattern of
// its quads left out, so it shows as separate segments.
#include "render_immediate/immediate_internal.h"

namespace {

using namespace tb;
using namespace tb::immediate_detail;

constexpr uint32_t kStripRecordSize = 28;

// The first nine quads alternate; from quad 9 on every fourth is skipped.
bool quad_drawn(int32_t k) { return k < 9 ? (k % 2) == 0 : ((k + 3) % 4) != 0; }

int32_t drawn_quads(int32_t pairs) {
  int32_t count = 0;
  for (int32_t k = 0; k <= pairs - 2; ++k) count += quad_drawn(k) ? 1 : 0;
  return count;
}

// x and u pass as raw words; the colour gathered from the record's bytes.
void emit_record(uint8_t* base, uint32_t record) {
  const uint32_t at = WriteAddress(base);
  if (at == 0) return;  // the batch was refused
  Store32(base, at, Load32(base, record));
  Store32(base, at + 4, Load32(base, record + 4));
  Store32(base, at + 8, Load32(base, record + 8));
  const uint32_t colour = uint32_t{Load8(base, record + 27)} << 24 |
                          uint32_t{Load8(base, record + 24)} << 16 |
                          uint32_t{Load8(base, record + 25)} << 8 | Load8(base, record + 26);
  Store32(base, at + 12, colour);
  Store32(base, at + 16, Load32(base, record + 16));
  Store32(base, at + 20, Load32(base, record + 20));
  Advance(base, at, 24);
}

}  // namespace

TB_GUEST_FUNCTION(DrawSegmentedStrip) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t world = ctx.r4.u32;
  const uint32_t records = ctx.r5.u32;
  const int32_t n = ctx.r6.s32;

  CallGuest(ctx, base, slots::ApplyFlatDrawStates, {view, world, 0});
  const int32_t pairs = n / 2;
  // The game reserves (5n)/8 triangles, which matches what it writes only
  // for a few counts; reserving what is written keeps the batch in bounds.
  const int32_t triangles = 2 * drawn_quads(pairs);
  const uint32_t state = kImmediateDrawState;
  Store32(base, state + kImmediateVerticesExpected, static_cast<uint32_t>(3 * triangles));
  BatchBegin(ctx, base, kPrimitiveTriangleList, static_cast<uint32_t>(triangles));

  for (int32_t k = 0; k <= pairs - 2; ++k) {
    if (!quad_drawn(k)) continue;
    const uint32_t r = records + static_cast<uint32_t>(2 * k) * kStripRecordSize;
    const uint32_t order[6] = {0, 1, 2, 1, 2, 3};
    for (uint32_t i : order) {
      const uint32_t written = state + kImmediateVerticesWritten;
      Store32(base, written, Load32(base, written) + 1);
      emit_record(base, r + i * kStripRecordSize);
    }
  }
  BatchEnd(ctx, base);
  Store32(base, state + kImmediateVerticesWritten, 0);
  Store32(base, state + kImmediateVerticesExpected, 0);
}
