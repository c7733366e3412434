// Triangles of the immediate batch from arrays of batch vertices: a strip
// drawn as separate triangles, and up to four indexed triangles.
#include <array>

#include "record_reads.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"

namespace {

using namespace tb;
using namespace tb::front;

// Turns arrays of batch vertices into separate triangles of the immediate batch. DrawMenuBatch
// unrolls a strip and writes each vertex itself, while the indexed entries read index triples from
// the call's arguments and share emit_triangles. DrawIndexedTriangles sets the draw states and
// brackets its own batch; EmitIndexedTriangles leaves both to its caller. The two drawing entries
// set the shared vertex target before a batch and clear both counts after it.
constexpr uint32_t kBatchVertexSize = sizeof(BatchVertex);

struct Triple {
  int32_t v[3];
  // Three zeros mark an unused slot. A triple such as 0, 0, 1 still counts as a triangle.
  bool empty() const { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
};

// Argument position n: r3.. for 1..8, the stack slots after.
int32_t argument(const uint8_t* base, PPCContext& ctx, unsigned position) {
  if (position <= kRegisterArgumentPositions)
    return static_cast<int32_t>(ctx.gpr(2 + position).u32);
  return static_cast<int32_t>(StackArgument(base, ctx, position));
}

std::array<Triple, 4> triples(const uint8_t* base, PPCContext& ctx, unsigned first) {
  std::array<Triple, 4> t{};
  // Takes twelve positions in a row: from position 5, the first triangle is 5 to 7 and the last 14
  // to 16.
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned k = 0; k < 3; ++k) t[i].v[k] = argument(base, ctx, first + 3 * i + k);
  return t;
}

void emit_triangles(PPCContext& ctx, uint8_t* base, uint32_t vertices,
                    const std::array<Triple, 4>& t) {
  for (const Triple& triangle : t) {
    // This must skip the same triples that DrawIndexedTriangles leaves out of its count, or the
    // batch would get a different number of vertices than it was opened for.
    if (triangle.empty()) continue;
    for (int32_t n : triangle.v)
      slots::ImmediateBatchVertex.Call(ctx, base, vertices + static_cast<uint32_t>(n) * kBatchVertexSize);
  }
}

void clear_counts(uint8_t* base) {
  Store32(base, kImmediateVertexTarget, 0);
  Store32(base, kImmediateVertexCount, 0);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawMenuBatch, uint32_t view, uint32_t world, uint32_t source, int32_t arg4) {
  // A strip of n vertices holds n - 2 triangles: 6 vertices give 4 triangles and a target of 12.
  const int32_t t = arg4 - 2;
  slots::ApplyFlatDrawStates.Call(ctx, base, view, world, 0u);
  Store32(base, kImmediateVertexTarget, static_cast<uint32_t>(3 * t));
  slots::ImmediateBatchBegin.Call(ctx, base, kImmediateDrawState, kTriangleList, static_cast<uint32_t>(t));
  for (int32_t i = 0; i < t; ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      // Triangle i takes vertices i, i + 1 and i + 2, so neighbours share two source vertices,
      // which are written out again for each.
      const uint32_t v = source + static_cast<uint32_t>(i + k) * kBatchVertexSize;
      // Counted before the pointer test, so the count still reaches the target when the vertices
      // are dropped.
      Store32(base, kImmediateVertexCount, Load32(base, kImmediateVertexCount) + 1);
      uint32_t p = WritePointer(base);
      if (p == 0) continue;  // a refused batch drops its vertices
      const auto in = ReadRecord<BatchVertex>(base, v);
      auto& out = View<ColourTexVertex>(base, p);
      out.x = in.x;
      out.y = in.y;
      out.z = in.z;
      SetWritePointer(base, p + 12);
      // Repacks the colour with alpha on top: alpha 0x80, red 0xFF, green 0x40 and blue 0 give
      // 0x80FF4000.
      out.colour = uint32_t{in.alpha} << 24 | uint32_t{in.red} << 16 | uint32_t{in.green} << 8 | in.blue;
      SetWritePointer(base, p + 16);
      out.u = in.u;
      out.v = in.v;
      SetWritePointer(base, p + 24);
    }
  }
  slots::ImmediateBatchEnd.Call(ctx, base);
  clear_counts(base);
}

TB_GUEST_FUNCTION(DrawIndexedTriangles) {
  const uint32_t texture = ctx.r3.u32, view = ctx.r4.u32, world = ctx.r5.u32,
                 vertices = ctx.r6.u32;
  // All twelve indices are copied out before any guest call, since a call may overwrite the
  // argument registers.
  const auto t = triples(base, ctx, 5);
  uint32_t count = 0;
  for (const Triple& triangle : t) count += triangle.empty() ? 0 : 1;
  // With no triangle to draw it leaves before touching the draw states or the shared counts.
  if (count < 1) return;
  // Positions 17 to 19 follow the twelve indices and hold the filter, address mode and flags.
  CallGuest(ctx, base, slots::ApplyTexturedDrawStates,
            {texture, view, world, StackArgument(base, ctx, 17), StackArgument(base, ctx, 18),
             StackArgument(base, ctx, 19)});
  Store32(base, kImmediateVertexTarget, 3 * count);
  slots::ImmediateBatchBegin.Call(ctx, base, kImmediateDrawState, kTriangleList, count);
  emit_triangles(ctx, base, vertices, t);
  slots::ImmediateBatchEnd.Call(ctx, base);
  clear_counts(base);
}

TB_GUEST_FUNCTION(EmitIndexedTriangles) {
  const uint32_t vertices = ctx.r3.u32;
  emit_triangles(ctx, base, vertices, triples(base, ctx, 2));
}
