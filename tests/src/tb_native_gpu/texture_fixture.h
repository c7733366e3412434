#pragma once
// Guest textures for the texture tests: fetch constants built from their
// fields and texels written linear or in the console's tiled layout.
#include <cstdint>
#include <vector>

#include "rex/memory.h"
#include "support/guest_bench.h"
#include "tb_native_gpu/textures/texture_convert.h"

namespace tb::native_gpu::test {

struct FetchFields {
  uint32_t format = 6;
  uint32_t width = 4;
  uint32_t height = 4;
  bool tiled = false;
  uint32_t pitch_texels = 0;  // a multiple of 32
  uint32_t endian = 0;
  uint32_t base = 0x00100000;
  uint32_t swizzle = kIdentitySwizzle;
  uint32_t mip_max_level = 0;
  bool packed_mips = false;
  uint32_t mip_address = 0;
  uint32_t dimension = 1;
};

inline GuestTextureFetchConstant MakeFetch(const FetchFields& s) {
  GuestTextureFetchConstant f;
  f.words[0] = (s.tiled ? 0x80000000u : 0u) | ((s.pitch_texels / 32) << 22);
  f.words[1] = s.format | (s.endian << 6) | (s.base & 0xFFFFF000u);
  f.words[2] = (s.width - 1) | ((s.height - 1) << 13);
  f.words[3] = s.swizzle << 1;
  f.words[4] = s.mip_max_level << 6;
  f.words[5] = (s.dimension << 9) | (s.packed_mips ? 0x800u : 0u) | (s.mip_address & 0xFFFFF000u);
  return f;
}

class TextureBench : public tb::test::GuestBench {
 protected:
  // Writes blocks (row-major, `block_bytes` each) of a blocks_wide x
  // block_rows image at `address`, at the element positions the reader uses.
  void WriteBlocks(uint32_t address, const std::vector<uint8_t>& blocks, uint32_t blocks_wide,
                   uint32_t block_rows, uint32_t pitch_blocks, uint32_t block_bytes, bool tiled,
                   uint32_t x0 = 0, uint32_t y0 = 0) {
    for (uint32_t y = 0; y < block_rows; ++y) {
      for (uint32_t x = 0; x < blocks_wide; ++x) {
        uint32_t index = tiled ? TiledOffset2D(x0 + x, y0 + y, pitch_blocks, block_bytes)
                               : (y0 + y) * pitch_blocks + x0 + x;
        rex::WriteBytes(base(), address + index * block_bytes,
                        &blocks[(size_t(y) * blocks_wide + x) * block_bytes], block_bytes);
      }
    }
  }
  void WriteFetch(uint32_t texture_object, const GuestTextureFetchConstant& f) {
    for (int i = 0; i < 6; ++i) WriteU32(texture_object + kFetchConstantOffset + 4 * i, f.words[i]);
  }
  PreparedTexture Prepare(const GuestTextureFetchConstant& f, ConversionContext ctx = {},
                          uint32_t texture_object = 0x40001000) {
    PreparedTexture out;
    PrepareTexture(base(), f, TranslateTextureAddress(f.base_address()), texture_object, ctx, out);
    return out;
  }
};

// Texel (x, y) of level `level` of an RGBA8 record.
inline const uint8_t* Texel(const PreparedTexture& t, uint32_t level, uint32_t x, uint32_t y) {
  const PreparedLevel& l = t.levels[level];
  return t.data.data() + l.offset + size_t(y) * l.row_pitch + size_t(x) * 4;
}

}  // namespace tb::native_gpu::test
