#pragma once
// The bench of the scene tree's drawing tests: a stand-in device in
// g_RenderDevice, the image's primitive table, octahedron and constants,
// and a decoder of packed triangles in place of the queries' one.
#include <vector>

#include "game/scene/scene_tree_bench.h"
#include "render_device/render_device.h"
#include "image_constants.h"

namespace tb::test {

struct DrawnVertex {
  float x, y, z;
  uint32_t colour;
};

class TreeDrawBench : public TreeBench {
 protected:
  static constexpr uint32_t kDecoded = 0x83B10000;  // three decoded positions

  void SetUp() override {
    TreeBench::SetUp();
    device = CreateDevice();
    WriteU32(kRenderDeviceWord, device);
    // Vertices per primitive: lines 2 n, triangles 3 n.
    WriteU32(scene::kImagePrimitiveTable + 16, 2);
    WriteU32(scene::kImagePrimitiveTable + 32, 3);
    const float octahedron[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (uint32_t i = 0; i < 6; ++i)
      for (uint32_t k = 0; k < 3; ++k) WriteF32(scene::kImageOctahedron + 12 * i + 4 * k, octahedron[i][k]);
    WriteF32(tb::kImageHalf, 0.5f);
    WriteU8(scene::kFirstLockedChunk, 0xFF);  // the image's: none locked
    Double(slots::SetVertexDecodeFormat, [this](PPCContext& c, uint8_t*) {
      decode_format = c.r3.u32;
      decode_shift = c.r4.u32;
    });
    // Format 3: three signed 16-bit components, scaled by 2^-shift.
    Double(slots::DecodeTriangleVertices, [this](PPCContext& c, uint8_t* b) {
      const float unit = std::ldexp(1.0f, -int(decode_shift));
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = c.r4.u32 + Load16(b, c.r3.u32 + 2 * k) * c.r5.u32;
        for (uint32_t j = 0; j < 3; ++j)
          StoreF32(b, kDecoded + 12 * k + 4 * j, float(int16_t(Load16(b, v + 2 * j))) * unit);
        Store32(b, c.gpr(6 + k).u32, kDecoded + 12 * k);
      }
    });
  }

  // The vertices a draw of the device took.
  std::vector<DrawnVertex> Vertices(const d3d::DeviceDraw& draw) const {
    std::vector<DrawnVertex> out;
    for (uint32_t i = 0; i < draw.count; ++i) {
      const uint32_t at = draw.data + draw.stride * i;
      out.push_back({ReadF32(at), ReadF32(at + 4), ReadF32(at + 8), ReadU32(at + 12)});
    }
    return out;
  }
  Recorded<d3d::DeviceDraw> Draws(const std::string& kind) const {
    std::vector<d3d::DeviceDraw> out;
    for (const auto& d : d3d::Draws())
      if (d.kind == kind) out.push_back(d);
    return out;
  }
  scene::VertexChunk& Chunk(uint32_t i) { return View<scene::VertexChunk>(base(), scene::kVertexChunks + 32 * i); }
  uint32_t ChunkCount() const { return ReadU32(scene::kVertexChunkCount); }
  // The entry index, or -1 for the 255 that means none.
  int FirstLocked() const {
    const uint8_t i = ReadU8(scene::kFirstLockedChunk);
    return i == 0xFF ? -1 : i;
  }

  uint32_t device = 0;
  uint32_t decode_format = 0, decode_shift = 0;
};

}  // namespace tb::test
