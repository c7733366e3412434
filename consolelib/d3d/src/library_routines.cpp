// The graphics library's helpers outside the device: buffer headers over the
// game's own memory, shader headers, surface tiling, queries, and the
// tessellated draw. The stand-in's surfaces are linear, so tiling copies rows
// into the pitch a texture of that width has here.
#include <algorithm>

#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

constexpr uint32_t kIndexFormat32 = 6;
constexpr uint32_t kIndex32Flag = 0x80000000u;

// The pitch of a one-texel-block surface `width` texels wide: whole units of
// 32 texels, never under 256 bytes, as the stand-in lays its textures out.
uint32_t surface_pitch(uint32_t width, uint32_t texel_bytes) {
  const uint32_t unit = std::max(256u, 32 * texel_bytes);
  return (width * texel_bytes + unit - 1) / unit * unit;
}

// Rows [top, bottom) and texels [left, right) of the source into the surface
// at (x, y); the part outside the surface is left out.
void tile_rows(uint8_t* base, uint32_t destination, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
               uint32_t source, uint32_t source_pitch, uint32_t left, uint32_t top, uint32_t right,
               uint32_t bottom, uint32_t texel_bytes) {
  if (destination == 0 || source == 0 || texel_bytes == 0 || right <= left || bottom <= top) return;
  if (x >= width || y >= height) return;
  const uint32_t pitch = surface_pitch(width, texel_bytes);
  const uint32_t columns = std::min(right - left, width - x);
  const uint32_t rows = std::min(bottom - top, height - y);
  for (uint32_t r = 0; r < rows; ++r)
    CopyGuest(base, destination + (y + r) * pitch + x * texel_bytes,
              source + (top + r) * source_pitch + left * texel_bytes, size_t{columns} * texel_bytes);
}

void fill_buffer_header(uint8_t* base, uint32_t header, uint32_t common, uint32_t data, uint32_t length) {
  if (header == 0) {
    rex::GetLogger("gpu")->error("Buffer header not filled: no header given");
    return;
  }
  auto& buffer = View<BufferObject>(base, header);
  buffer.header = ResourceHeader{};
  buffer.header.common = common;
  buffer.header.ref_count = 1;
  buffer.address = data & ~3u;
  // Endian mode 2, as the stand-in's own buffers; the lock count past the
  // header is not the game's to give, so it is left alone.
  buffer.size_endian = ((length + 3) & ~3u) | 2;
}

void set_shader_microcode(uint8_t* base, uint32_t object, uint32_t microcode, bool vertex) {
  if (object == 0) {
    rex::GetLogger("gpu")->error("{} shader header not set: no shader object", vertex ? "Vertex" : "Pixel");
    return;
  }
  auto& shader = View<ShaderObject>(base, object);
  shader.header.common = kShaderResource;
  if (shader.header.ref_count == 0) shader.header.ref_count = 1;
  if (vertex)
    shader.vertex_microcode = microcode;
  else
    shader.pixel_microcode = microcode;
}

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

TB_GUEST_FUNCTION(FillVertexBufferHeader) {
  LogCall(__func__, ctx);
  fill_buffer_header(base, ctx.r7.u32, kVertexBufferResource, ctx.r6.u32, ctx.r3.u32);
}

TB_GUEST_FUNCTION(FillIndexBufferHeader) {
  LogCall(__func__, ctx);
  const uint32_t common = kIndexBufferResource | (ctx.r5.u32 == kIndexFormat32 ? kIndex32Flag : 0u);
  fill_buffer_header(base, ctx.r8.u32, common, ctx.r7.u32, ctx.r3.u32);
}

TB_GUEST_FUNCTION(XGSetPixelShaderHeader) {
  LogCall(__func__, ctx);
  set_shader_microcode(base, ctx.r3.u32, ctx.r4.u32, false);
}

TB_GUEST_FUNCTION(XGRegisterVertexShader) {
  LogCall(__func__, ctx);
  set_shader_microcode(base, ctx.r3.u32, ctx.r4.u32, true);
}

TB_GUEST_FUNCTION(XGTileSurface) {
  LogCall(__func__, ctx);
  const uint32_t width = ctx.r4.u32, height = ctx.r5.u32;
  tile_rows(base, ctx.r3.u32, width, height, 0, 0, ctx.r6.u32, ctx.r7.u32, 0, 0, width, height, ctx.r8.u32);
}

TB_GUEST_FUNCTION(SurfaceTilingCopy) {
  LogCall(__func__, ctx);
  const uint32_t destination = ctx.r3.u32, width = ctx.r4.u32, height = ctx.r5.u32, point = ctx.r6.u32;
  const uint32_t source = ctx.r7.u32, source_pitch = ctx.r8.u32, rect = ctx.r9.u32, texel_bytes = ctx.r10.u32;
  const uint32_t x = point ? Load32(base, point) : 0, y = point ? Load32(base, point + 4) : 0;
  uint32_t left = 0, top = 0, right = width, bottom = height;
  if (rect != 0) {
    left = Load32(base, rect), top = Load32(base, rect + 4);
    right = Load32(base, rect + 8), bottom = Load32(base, rect + 12);
  }
  tile_rows(base, destination, width, height, x, y, source, source_pitch, left, top, right, bottom, texel_bytes);
}

// The stand-in keeps no query results; an issue is only logged.
TB_GUEST_FUNCTION(D3DQuery_Issue) { LogCall(__func__, ctx); }

// Tessellation has no stand-in: the draw goes as a plain indexed one.
TB_GUEST_FUNCTION(D3DDevice_DrawIndexedTessellatedVertices) {
  LogCall(__func__, ctx);
  TB_CALL(D3DDevice_DrawIndexedVertices);
}
