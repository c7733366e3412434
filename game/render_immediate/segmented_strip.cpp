// A strip of record pairs drawn as a triangle list with a fixed pattern of
// its quads left out, so it shows as separate segments.
#include "record_reads.h"
#include "render_immediate/immediate_internal.h"

namespace {

using namespace tb;
using namespace tb::immediate_detail;

constexpr uint32_t kStripRecordSize = sizeof(BatchVertex);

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
  const auto r = ReadRecord<BatchVertex>(base, record);
  auto& v = View<ColourTexVertex>(base, at);
  v.x = r.x;
  v.y = r.y;
  v.z = r.z;
  v.colour = uint32_t{r.alpha} << 24 | uint32_t{r.red} << 16 | uint32_t{r.green} << 8 | r.blue;
  v.u = r.u;
  v.v = r.v;
  Advance(base, at, 24);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawSegmentedStrip, uint32_t view, uint32_t world, uint32_t records, int32_t n) {

  slots::ApplyFlatDrawStates.Call(ctx, base, view, world, 0u);
  const int32_t pairs = n / 2;
  // The game reserves (5n)/8 triangles, which matches what it writes only
  // for a few counts; reserving what is written keeps the batch in bounds.
  const int32_t triangles = 2 * drawn_quads(pairs);
  auto& state = Batch(base);
  state.vertices_expected = static_cast<uint32_t>(3 * triangles);
  BatchBegin(ctx, base, kPrimitiveTriangleList, static_cast<uint32_t>(triangles));

  for (int32_t k = 0; k <= pairs - 2; ++k) {
    if (!quad_drawn(k)) continue;
    const uint32_t r = records + static_cast<uint32_t>(2 * k) * kStripRecordSize;
    const uint32_t order[6] = {0, 1, 2, 1, 2, 3};
    for (uint32_t i : order) {
      state.vertices_written += 1;
      emit_record(base, r + i * kStripRecordSize);
    }
  }
  BatchEnd(ctx, base);
  state.vertices_written = 0;
  state.vertices_expected = 0;
}
