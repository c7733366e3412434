// Vertices written straight through the write pointer of the front end's
// open batch: batch-vertex records one at a time (a running count kept) and
// whole rectangles in the 12-, 20- and 24-byte formats.
#include <cmath>
#include <cstdint>

#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::front;

// A 28-byte batch vertex as callers keep them.
struct BatchVertex {
  be<float> x, y, z;
  be<uint32_t> unused;
  be<float> u, v;
  uint8_t red, green, blue, alpha;
};
static_assert(sizeof(BatchVertex) == 28 && offsetof(BatchVertex, red) == 24);

// The write pointer is stored after the position, the colour and the
// texture coordinates, as the guest does.
void write_vertex24(uint8_t* base, float x, float y, float z, uint32_t colour, float u, float v) {
  const uint32_t p = WritePointer(base);
  if (p == 0) return;  // a refused batch drops its vertices
  auto& vertex = View<ColourTexVertex>(base, p);
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  SetWritePointer(base, p + 12);
  vertex.colour = colour;
  SetWritePointer(base, p + 16);
  vertex.u = u;
  vertex.v = v;
  SetWritePointer(base, p + 24);
}

void write_batch_vertex(uint8_t* base, uint32_t source, float x, float y, float z) {
  const auto& s = View<BatchVertex>(base, source);
  const uint32_t colour = uint32_t{s.alpha} << 24 | uint32_t{s.red} << 16 |
                          uint32_t{s.green} << 8 | s.blue;
  write_vertex24(base, x, y, z, colour, s.u, s.v);
}

void bump_vertex_count(uint8_t* base) {
  Store32(base, kImmediateVertexCount, Load32(base, kImmediateVertexCount) + 1);
}

// A channel float to its byte: truncated toward zero to 32 bits as the
// guest converts, then the low byte; nothing clamps.
uint32_t channel_byte(float channel, float scale) {
  const float scaled = channel * scale;
  int32_t v;
  if (std::isnan(scaled) || scaled < -2147483648.0f)
    v = INT32_MIN;
  else if (scaled >= 2147483648.0f)
    v = INT32_MAX;
  else
    v = static_cast<int32_t>(scaled);
  return static_cast<uint32_t>(v) & 0xFF;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBeginTriangles, uint32_t n) {
  Store32(base, kImmediateVertexTarget, 3 * n);
  BeginTriangles(ctx, base, n);
}

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchVertex, uint32_t source) {
  bump_vertex_count(base);
  const auto& s = View<BatchVertex>(base, source);
  write_batch_vertex(base, source, s.x, s.y, s.z);
}

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchVertexTransformed, uint32_t matrix, uint32_t source) {
  bump_vertex_count(base);
  GuestFrame frame(ctx, 32);
  const uint32_t in = frame.locals(), out = frame.locals() + 16;
  for (unsigned i = 0; i < 3; ++i) Store32(base, in + 4 * i, Load32(base, source + 4 * i));
  slots::Matrix4TransformPoint.Call(ctx, base, matrix, in, out);
  write_batch_vertex(base, source, LoadF32(base, out), LoadF32(base, out + 4),
                     LoadF32(base, out + 8));
}

TB_GUEST_SIGNED_FUNCTION(EmitQuadConstantX, float x0, float y0, float z0, double, float y1, float z1) {
  // The fourth float (x1) is not read: the face lies in the plane x = x0.
  const float corners[6][2] = {{y0, z0}, {y1, z0}, {y1, z1}, {y0, z0}, {y0, z1}, {y1, z1}};
  uint32_t p = WritePointer(base);
  if (p == 0) return;
  for (const auto& c : corners) {
    auto& vertex = View<PositionVertex>(base, p);
    vertex.x = x0;
    vertex.y = c[0];
    vertex.z = c[1];
    p += sizeof(PositionVertex);
  }
  SetWritePointer(base, p);
}

TB_GUEST_SIGNED_FUNCTION(EmitTexturedRect, float x0, float y0, float x1, float y1, double, double, float u1, float v1) {
  // The lower texture coordinates are the zero constant, not arguments 5, 6.
  const float z = ImageFloat(base, kConstA80);
  const float vertices[6][4] = {{x0, y0, z, z},   {x1, y0, u1, z}, {x1, y1, u1, v1},
                                {x0, y0, z, z},   {x1, y1, u1, v1}, {x0, y1, z, v1}};
  uint32_t p = WritePointer(base);
  if (p == 0) return;
  for (const auto& v : vertices) {
    auto& vertex = View<TexVertex>(base, p);
    vertex.x = v[0];
    vertex.y = v[1];
    vertex.z = z;
    vertex.u = v[2];
    vertex.v = v[3];
    p += sizeof(TexVertex);
  }
  SetWritePointer(base, p);
}

TB_GUEST_FUNCTION(EmitColouredTexturedRect) {
  const float scale = ImageFloat(base, kConst19C4);
  const uint32_t r = channel_byte(FloatArg(ctx, 1), scale);
  const uint32_t g = channel_byte(FloatArg(ctx, 2), scale);
  const uint32_t b = channel_byte(FloatArg(ctx, 3), scale);
  const uint32_t a = channel_byte(FloatArg(ctx, 4), scale);
  const uint32_t colour = a << 24 | r << 16 | g << 8 | b;
  const float x0 = FloatArg(ctx, 5), y0 = FloatArg(ctx, 6);
  const float x1 = FloatArg(ctx, 7), y1 = FloatArg(ctx, 8);
  const float u0 = FloatArg(ctx, 9), v0 = FloatArg(ctx, 10);
  const float u1 = FloatArg(ctx, 11), v1 = FloatArg(ctx, 12);
  const float z = ImageFloat(base, kConstA80);
  const float vertices[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
  for (const auto& v : vertices) write_vertex24(base, v[0], v[1], z, colour, v[2], v[3]);
}
