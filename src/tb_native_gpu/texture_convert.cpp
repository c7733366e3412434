#include "tb_native_gpu/texture_convert.h"

#include <algorithm>
#include <cstring>

#include "rex/memory.h"

namespace tb::native_gpu {
namespace {

constexpr uint32_t kPhysicalView = 0xA0000000u;

uint32_t expand5(uint32_t x) { return (x * 2156535u) >> 18; }
uint32_t expand6(uint32_t x) { return (x * 4244475u) >> 20; }

void rgb565(uint16_t v, uint8_t out[4]) {
  out[0] = uint8_t(expand5(v >> 11));
  out[1] = uint8_t(expand6((v >> 5) & 0x3F));
  out[2] = uint8_t(expand5(v & 0x1F));
  out[3] = 255;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void decode_colour_block(const uint8_t* block, bool punch_through, uint8_t out[16][4]) {
  uint16_t v0 = le16(block);
  uint16_t v1 = le16(block + 2);
  uint8_t palette[4][4];
  rgb565(v0, palette[0]);
  rgb565(v1, palette[1]);
  if (!punch_through || v0 > v1) {
    for (int c = 0; c < 3; ++c) {
      palette[2][c] = uint8_t((2 * palette[0][c] + palette[1][c]) / 3);
      palette[3][c] = uint8_t((palette[0][c] + 2 * palette[1][c]) / 3);
    }
    palette[2][3] = palette[3][3] = 255;
  } else {
    for (int c = 0; c < 3; ++c) palette[2][c] = uint8_t((palette[0][c] + palette[1][c]) >> 1);
    palette[2][3] = 255;
    std::memset(palette[3], 0, 4);
  }
  uint32_t indices = le32(block + 4);
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

void decode_bc3_alpha(const uint8_t* block, uint8_t out[16][4]) {
  uint32_t a0 = block[0];
  uint32_t a1 = block[1];
  uint8_t table[8] = {uint8_t(a0), uint8_t(a1)};
  if (a1 < a0) {
    for (uint32_t k = 1; k <= 6; ++k) table[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
  } else {
    for (uint32_t k = 1; k <= 4; ++k) table[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
  uint64_t bits = 0;
  for (int b = 0; b < 6; ++b) bits |= uint64_t(block[2 + b]) << (8 * b);
  for (int i = 0; i < 16; ++i) out[i][3] = table[(bits >> (3 * i)) & 7];
}

bool in_range(const GuestTexels& src, uint64_t offset, uint32_t bytes) {
  return offset + bytes <= src.size;
}

// Reads one block into `block` in little-endian order after the endian mode.
void load_block(const uint8_t* p, uint32_t block_bytes, uint32_t endian, uint8_t* block) {
  if (block_bytes >= 4) {
    for (uint32_t w = 0; w < block_bytes; w += 4) {
      uint32_t v;
      std::memcpy(&v, p + w, 4);
      v = EndianSwap32(v, endian);
      std::memcpy(block + w, &v, 4);
    }
  } else if (block_bytes == 2 && (endian == 1 || endian == 2)) {
    block[0] = p[1];
    block[1] = p[0];
  } else {
    std::memcpy(block, p, block_bytes);
  }
}

}  // namespace

GuestTexels TexelsAt(const uint8_t* base, uint32_t address) {
  uint64_t window_end = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace
                                                        : uint64_t(rex::kHighRangeStart);
  return {rex::GuestToHost(base, address), window_end - address};
}

uint32_t TranslateTextureAddress(uint32_t address) {
  if (address == 0) return 0;
  if (address >= rex::kHighRangeStart) return address & 0xFFFFF000u;
  return kPhysicalView | (address & 0x1FFFF000u);
}

FormatInfo TextureFormatInfo(uint32_t format) {
  switch (format) {
    case 2: return {1, 1};
    case 3:
    case 4:
    case 10:
    case 15: return {2, 1};
    case 6: return {4, 1};
    case 18: return {8, 4};
    case 19:
    case 20: return {16, 4};
    default: return {0, 1};
  }
}

uint32_t TiledOffset2D(uint32_t x, uint32_t y, uint32_t width, uint32_t texel_bytes) {
  uint32_t log2bpp = texel_bytes / 4 + ((texel_bytes / 2) >> (texel_bytes / 4));
  uint32_t aligned_width = (width + 31) & ~31u;
  uint32_t macro = ((x >> 5) + (y >> 5) * (aligned_width >> 5)) << (log2bpp + 7);
  uint32_t micro = ((x & 7) + ((y & 6) << 2)) << log2bpp;
  uint32_t offset = macro + ((micro & ~15u) << 1) + (micro & 15) + ((y & 8) << (3 + log2bpp)) +
                    ((y & 1) << 4);
  return (((offset & ~511u) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16) << 7) +
          (((((y & 8) >> 2) + (x >> 3)) & 3) << 6)) >>
         log2bpp;
}

uint32_t EndianSwap32(uint32_t v, uint32_t endian) {
  switch (endian & 3) {
    case 1: return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
    case 2: return __builtin_bswap32(v);
    case 3: return (v << 16) | (v >> 16);
    default: return v;
  }
}

bool DecodeBlock(uint32_t format, const uint8_t* b, uint8_t out[16][4]) {
  switch (format) {
    case 2: std::memset(out[0], b[0], 4); return true;
    case 3: {
      uint16_t v = le16(b);
      out[0][0] = uint8_t(expand5(v & 0x1F));
      out[0][1] = uint8_t(expand5((v >> 5) & 0x1F));
      out[0][2] = uint8_t(expand5((v >> 10) & 0x1F));
      out[0][3] = (v & 0x8000) ? 255 : 0;
      return true;
    }
    case 4: rgb565(le16(b), out[0]); return true;
    case 6: std::memcpy(out[0], b, 4); return true;
    case 10:
      out[0][0] = b[0];
      out[0][1] = b[1];
      out[0][2] = 0;
      out[0][3] = 255;
      return true;
    case 15: {
      uint16_t v = le16(b);
      for (int c = 0; c < 4; ++c) out[0][c] = uint8_t(((v >> (4 * c)) & 0xF) * 17);
      return true;
    }
    case 18: decode_colour_block(b, true, out); return true;
    case 19:
      decode_colour_block(b + 8, false, out);
      for (int k = 0; k < 8; ++k) {
        out[2 * k][3] = uint8_t((b[k] & 0xF) * 17);
        out[2 * k + 1][3] = uint8_t((b[k] >> 4) * 17);
      }
      return true;
    case 20:
      decode_colour_block(b + 8, false, out);
      decode_bc3_alpha(b, out);
      return true;
    default: return false;
  }
}

bool ConvertLevelRgba(const GuestTexels& src, uint32_t format, uint32_t endian, bool tiled,
                      uint32_t width, uint32_t height, uint32_t pitch_texels, uint32_t swizzle,
                      uint8_t* out, uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks) {
  FormatInfo info = TextureFormatInfo(format);
  if (info.block_bytes == 0) return false;
  const uint32_t bb = info.block_bytes;
  const uint32_t k = info.block_width;
  const uint32_t blocks_wide = (width + k - 1) / k;
  const uint32_t block_rows = (height + k - 1) / k;
  const uint32_t pitch_blocks = std::max(blocks_wide, pitch_texels / k);
  uint32_t selector[4];
  for (int c = 0; c < 4; ++c) selector[c] = (swizzle >> (3 * c)) & 7;
  const bool identity = swizzle == kIdentitySwizzle;
  // The console swaps 1-byte texels with their neighbours in 16- and 32-bit
  // units; the element's byte is found at the mirrored position.
  const uint32_t byte_flip = (bb == 1) ? (endian == 1 ? 1u : endian == 2 ? 3u : 0u) : 0u;

  uint8_t block[16];
  uint8_t texels[16][4];
  for (uint32_t by = 0; by < block_rows; ++by) {
    for (uint32_t bx = 0; bx < blocks_wide; ++bx) {
      uint64_t index = tiled ? TiledOffset2D(x_blocks + bx, y_blocks + by, pitch_blocks, bb)
                             : uint64_t(y_blocks + by) * pitch_blocks + x_blocks + bx;
      uint64_t offset = (index * bb) ^ byte_flip;
      if (!in_range(src, offset, bb)) return false;
      load_block(src.data + offset, bb, endian, block);
      DecodeBlock(format, block, texels);
      for (uint32_t ty = 0; ty < k; ++ty) {
        uint32_t y = by * k + ty;
        if (y >= height) break;
        uint8_t* row = out + size_t(y) * out_row_pitch;
        for (uint32_t tx = 0; tx < k; ++tx) {
          uint32_t x = bx * k + tx;
          if (x >= width) break;
          const uint8_t* t = texels[ty * k + tx];
          uint8_t* o = row + size_t(x) * 4;
          if (identity) {
            std::memcpy(o, t, 4);
            continue;
          }
          for (int c = 0; c < 4; ++c) {
            uint32_t s = selector[c];
            o[c] = s < 4 ? t[s] : s == 4 ? 0 : 255;
          }
        }
      }
    }
  }
  return true;
}

bool CopyBcLevel(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint32_t block_bytes, uint8_t* out,
                 uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks) {
  for (uint32_t r = 0; r < block_rows; ++r) {
    uint8_t* row = out + size_t(r) * out_row_pitch;
    for (uint32_t c = 0; c < blocks_wide; ++c) {
      uint64_t index = tiled ? TiledOffset2D(x_blocks + c, y_blocks + r, pitch_blocks, block_bytes)
                             : uint64_t(x_blocks + c) + uint64_t(y_blocks + r) * pitch_blocks;
      uint64_t offset = index * block_bytes;
      if (!in_range(src, offset, block_bytes)) return false;
      // The same word swap as decoding, so both paths show the same image.
      load_block(src.data + offset, block_bytes, endian, row + size_t(c) * block_bytes);
    }
  }
  return true;
}

}  // namespace tb::native_gpu
