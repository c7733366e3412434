/*
 * Turns texture levels in guest memory, tiled or linear and in one of four byte orders, into
 * linear rows of RGBA8 or of still compressed blocks. ConvertLevelRgba and CopyBcLevel first bound
 * the elements a level can reach: if the bound fits the source, template instances without range
 * checks run, otherwise checked ones that stop at the first element outside and return false.
 * Decoding finds an element with TiledOffset2D, undoes its byte order, decodes it with DecodeBlock
 * and reorders the channels with Swizzle. No state outlives a call, and after a false result the
 * output may be partly written.
 */
#include "tb_native_gpu/texture_convert.h"

#include <algorithm>
#include <cstring>

#include "rex/memory.h"

namespace tb::native_gpu {
namespace {

constexpr uint32_t kPhysicalView = 0xA0000000u;

// x * 255 / 31 rounded down, with a multiply and shift in place of the division: 31 gives 255 and
// 16 gives 131. Valid for 0..31, where the product fits 32 bits.
uint32_t expand5(uint32_t x) { return (x * 2156535u) >> 18; }
// The same for six bits, x * 255 / 63: 63 gives 255 and 32 gives 129.
uint32_t expand6(uint32_t x) { return (x * 4244475u) >> 20; }

// Red is in the top five bits, so 0xF800 becomes 255, 0, 0, 255.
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

// Writes all four channels of the 16 texels, alpha included, so a caller with separate alpha has
// to decode that afterwards.
void decode_colour_block(const uint8_t* block, bool punch_through, uint8_t out[16][4]) {
  uint16_t v0 = le16(block);
  uint16_t v1 = le16(block + 2);
  uint8_t palette[4][4];
  rgb565(v0, palette[0]);
  rgb565(v1, palette[1]);
  // The raw 16-bit endpoints are compared, not the expanded colours: their order is what selects
  // the mode. Formats with their own alpha pass false and get four colours in either order.
  // Endpoints 255 and 0 give 170 and 85 between them.
  if (!punch_through || v0 > v1) {
    for (int c = 0; c < 3; ++c) {
      palette[2][c] = uint8_t((2 * palette[0][c] + palette[1][c]) / 3);
      palette[3][c] = uint8_t((palette[0][c] + 2 * palette[1][c]) / 3);
    }
    palette[2][3] = palette[3][3] = 255;
  } else {
    // Three-colour mode: index 2 is the midpoint and index 3 is transparent black.
    for (int c = 0; c < 3; ++c) palette[2][c] = uint8_t((palette[0][c] + palette[1][c]) >> 1);
    palette[2][3] = 255;
    std::memset(palette[3], 0, 4);
  }
  uint32_t indices = le32(block + 4);
  // Two bits per texel, row by row, with the first texel in the lowest bits.
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

void decode_bc3_alpha(const uint8_t* block, uint8_t out[16][4]) {
  uint32_t a0 = block[0];
  uint32_t a1 = block[1];
  uint8_t table[8] = {uint8_t(a0), uint8_t(a1)};
  // The order of the endpoints picks the table: six steps between them when the first is larger,
  // otherwise four steps plus fixed 0 and 255. With 255 and 0, index 2 is 6 * 255 / 7 = 218.
  if (a1 < a0) {
    for (uint32_t k = 1; k <= 6; ++k) table[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
  } else {
    for (uint32_t k = 1; k <= 4; ++k) table[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
  // The 3-bit indices cross byte borders (texel 2 uses bits 6 to 8), so the six bytes are joined
  // into one integer first.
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
    // Each 32-bit word is swapped by itself and the words keep their order, so a 16-byte block is
    // four separate swaps. `block_bytes` has to be a multiple of 4 here.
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

// Element indices along one row of a surface. Elements of 4 bytes and more
// repeat their 32x32 tile's pattern every 1024 elements across a row, so a
// row needs the tiled formula only for its first 32 columns.
class RowIndexer {
 public:
  RowIndexer(bool tiled, uint32_t pitch, uint32_t bytes)
      : tiled_(tiled), fast_(tiled && bytes >= 4), pitch_(pitch), bytes_(bytes) {}
  // Must be called before Index for each new row, as the table holds that row's columns only.
  void Row(uint32_t y) {
    y_ = y;
    if (fast_) {
      for (uint32_t c = 0; c < 32; ++c) table_[c] = TiledOffset2D(c, y, pitch_, bytes_);
    }
  }
  uint64_t Index(uint32_t x) const {
    if (!tiled_) return uint64_t(y_) * pitch_ + x;
    // x = 70 is column 6 of the third tile: table_[6] + 2 * 1024.
    if (fast_) return table_[x & 31] + (uint64_t(x >> 5) << 10);
    return TiledOffset2D(x, y_, pitch_, bytes_);
  }

 private:
  bool tiled_;
  bool fast_;
  uint32_t pitch_;
  uint32_t bytes_;
  uint32_t y_ = 0;
  uint32_t table_[32] = {};
};

// An upper bound of the element indices a level reads, so whole levels that
// lie inside the readable range skip the per-element check.
uint64_t index_bound(bool tiled, uint32_t bytes, uint32_t pitch, uint32_t x_end, uint32_t y_end) {
  // Otherwise y_end - 1 or x_end - 1 would wrap.
  if (x_end == 0 || y_end == 0) return 0;
  // One past the last index: 4 rows of 50 elements at pitch 64 give 3 * 64 + 50 = 242.
  if (!tiled) return uint64_t(y_end - 1) * pitch + x_end;
  if (bytes < 4) return UINT64_MAX;  // small elements overhang their tiles
  const uint64_t tiles_across = ((pitch + 31) & ~31u) >> 5;
  // Counts whole tiles up to the one holding the last element, at 1024 elements each. A pitch of
  // 100 is 4 tiles across, so x_end = y_end = 40 gives (1 + 1 * 4 + 1) * 1024 = 6144.
  return (uint64_t((x_end - 1) >> 5) + uint64_t((y_end - 1) >> 5) * tiles_across + 1) << 10;
}

// What the loops need to know about one level. The pitch, origin and extent up to `block_rows`
// count blocks, `width` and `height` count texels, and `out_row_pitch` counts bytes. `src` is a
// reference, so the source description must outlive the shape.
struct LevelShape {
  const GuestTexels& src;
  uint32_t endian;
  bool tiled;
  uint32_t pitch_blocks;
  uint32_t x0, y0;
  uint32_t blocks_wide, block_rows;
  uint32_t width, height;
  uint8_t* out;
  uint32_t out_row_pitch;
};

// Three bits of the field choose the source of each output channel: 0 to 3 take that decoded
// channel, 4 gives 0, and 5 to 7 give 255. Selectors 2, 1, 0, 5 swap red and blue and make the
// texel opaque. Apply needs separate input and output, as it writes a channel before reading the
// next.
struct Swizzle {
  explicit Swizzle(uint32_t field) : identity(field == kIdentitySwizzle) {
    for (int c = 0; c < 4; ++c) selector[c] = (field >> (3 * c)) & 7;
  }
  void Apply(const uint8_t* t, uint8_t* o) const {
    if (identity) {
      std::memcpy(o, t, 4);
      return;
    }
    for (int c = 0; c < 4; ++c) {
      uint32_t s = selector[c];
      o[c] = s < 4 ? t[s] : s == 4 ? 0 : 255;
    }
  }
  bool identity;
  uint32_t selector[4];
};

// Visits every element (x, y) of a level with its element index. Tiled
// surfaces of 4-byte elements and more are walked tile by tile so the reads
// run through guest memory in order instead of striding across tiles.
template <typename Fn>
bool for_each_element(bool tiled, uint32_t bytes, uint32_t pitch, uint32_t x0, uint32_t y0,
                      uint32_t wide, uint32_t rows, Fn&& fn) {
  // Plain row order. `fn` returning false ends the walk in both branches, which is how a failed
  // range check gets out.
  if (!tiled || bytes < 4) {
    RowIndexer indexer(tiled, pitch, bytes);
    for (uint32_t y = 0; y < rows; ++y) {
      indexer.Row(y0 + y);
      for (uint32_t x = 0; x < wide; ++x) {
        if (!fn(x, y, indexer.Index(x0 + x))) return false;
      }
    }
    return true;
  }
  uint32_t table[32][32];
  for (uint32_t y_begin = 0; y_begin < rows;) {
    // Ends the band at a tile border, so the first one is shorter when the origin is not aligned:
    // y0 = 20 gives 12 rows, and later bands start on a border.
    const uint32_t y_end = std::min(rows, y_begin + (32 - ((y0 + y_begin) & 31)));
    for (uint32_t y = y_begin; y < y_end; ++y) {
      // The full row number goes in, so the table already contains the offset of the tile row;
      // only the tile's position across is added below.
      for (uint32_t c = 0; c < 32; ++c) table[(y0 + y) & 31][c] = TiledOffset2D(c, y0 + y, pitch, bytes);
    }
    for (uint32_t x_begin = 0; x_begin < wide;) {
      const uint32_t x_end = std::min(wide, x_begin + (32 - ((x0 + x_begin) & 31)));
      const uint64_t tile = uint64_t((x0 + x_begin) >> 5) << 10;
      for (uint32_t y = y_begin; y < y_end; ++y) {
        const uint32_t* t = table[(y0 + y) & 31];
        for (uint32_t x = x_begin; x < x_end; ++x) {
          if (!fn(x, y, t[(x0 + x) & 31] + tile)) return false;
        }
      }
      x_begin = x_end;
    }
    y_begin = y_end;
  }
  return true;
}

template <uint32_t Endian>
inline uint32_t swap_word(uint32_t v) {
  // Compile-time twin of EndianSwap32. The two have to agree, or images would depend on which path
  // converted them.
  if constexpr (Endian == 1) return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
  if constexpr (Endian == 2) return __builtin_bswap32(v);
  if constexpr (Endian == 3) return (v << 16) | (v >> 16);
  return v;
}

// 4-byte texels taken as they are: the common case, kept to a load, a swap
// and a store per texel.
template <uint32_t Endian>
inline void swap_words(const uint8_t* src, uint8_t* dst, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v;
    // memcpy places no alignment demand on either pointer.
    std::memcpy(&v, src + 4 * i, 4);
    v = swap_word<Endian>(v);
    std::memcpy(dst + 4 * i, &v, 4);
  }
}

// 4-byte texels taken as they are: the common case. Four neighbouring
// texels of a tiled row lie together in guest memory, so they move as one.
template <bool Checked, uint32_t Endian>
bool copy_words(const LevelShape& s) {
  const uint8_t* const data = s.src.data;
  uint8_t* const out = s.out;
  const size_t out_row_pitch = s.out_row_pitch;
  const uint64_t size = s.src.size;
  // The same walk as for_each_element, written out so that runs of texels can be moved together.
  if (!Checked && s.tiled) {
    uint32_t table[32][32];
    for (uint32_t y_begin = 0; y_begin < s.block_rows;) {
      const uint32_t y_end = std::min(s.block_rows, y_begin + (32 - ((s.y0 + y_begin) & 31)));
      for (uint32_t y = y_begin; y < y_end; ++y) {
        for (uint32_t c = 0; c < 32; ++c) {
          table[(s.y0 + y) & 31][c] = TiledOffset2D(c, s.y0 + y, s.pitch_blocks, 4);
        }
      }
      for (uint32_t x_begin = 0; x_begin < s.blocks_wide;) {
        const uint32_t x_end =
            std::min(s.blocks_wide, x_begin + (32 - ((s.x0 + x_begin) & 31)));
        const uint64_t tile = uint64_t((s.x0 + x_begin) >> 5) << 10;
        for (uint32_t y = y_begin; y < y_end; ++y) {
          const uint32_t* t = table[(s.y0 + y) & 31];
          uint8_t* row = out + y * out_row_pitch;
          uint32_t x = x_begin;
          while (x < x_end) {
            const uint32_t c = (s.x0 + x) & 31;
            // A run has to start at a multiple of 4, end inside this tile's span and have
            // consecutive indices. A span that starts at column 5 copies 5, 6 and 7 singly and
            // takes runs from 8 on.
            if ((c & 3) == 0 && x + 4 <= x_end && t[c + 3] == t[c] + 3) {
              swap_words<Endian>(data + (t[c] + tile) * 4, row + size_t(x) * 4, 4);
              x += 4;
            } else {
              swap_words<Endian>(data + (t[c] + tile) * 4, row + size_t(x) * 4, 1);
              x += 1;
            }
          }
        }
        x_begin = x_end;
      }
      y_begin = y_end;
    }
    return true;
  }
  if (!Checked) {
    for (uint32_t y = 0; y < s.block_rows; ++y) {
      // Linear rows are contiguous, so each goes in a single call.
      swap_words<Endian>(data + (uint64_t(s.y0 + y) * s.pitch_blocks + s.x0) * 4,
                         out + y * out_row_pitch, s.blocks_wide);
    }
    return true;
  }
  return for_each_element(s.tiled, 4, s.pitch_blocks, s.x0, s.y0, s.blocks_wide, s.block_rows,
                          [=](uint32_t x, uint32_t y, uint64_t index) {
                            const uint64_t offset = index * 4;
                            // Stops at the first texel that does not lie wholly inside the source.
                            if (offset + 4 > size) return false;
                            swap_words<Endian>(data + offset, out + y * out_row_pitch + size_t(x) * 4, 1);
                            return true;
                          });
}

// Formats of one texel per element, one instance per format so the decode
// inlines into the loop.
template <uint32_t Format, bool Checked>
bool convert_texels(const LevelShape& s, const Swizzle& swizzle) {
  // Has to agree with TextureFormatInfo, from which the caller computed the range bound.
  constexpr uint32_t bytes = Format == 2 ? 1 : Format == 6 ? 4 : 2;
  // The console swaps 1-byte texels with their neighbours in 16- and 32-bit
  // units; the element's byte is found at the mirrored position.
  const uint32_t byte_flip = bytes == 1 ? (s.endian == 1 ? 1u : s.endian == 2 ? 3u : 0u) : 0u;
  const uint8_t* data = s.src.data;
  const uint32_t endian = s.endian;
  // Nothing to decode or reorder, so just the byte order is left to handle.
  if (Format == 6 && swizzle.identity) {
    switch (endian) {
      case 0: return copy_words<Checked, 0>(s);
      case 1: return copy_words<Checked, 1>(s);
      case 2: return copy_words<Checked, 2>(s);
      // Anything above 2 lands here, whereas EndianSwap32 looks at the low two bits, so `endian`
      // should arrive as 0 to 3.
      default: return copy_words<Checked, 3>(s);
    }
  }
  return for_each_element(s.tiled, bytes, s.pitch_blocks, s.x0, s.y0, s.blocks_wide,
                          s.block_rows, [&](uint32_t x, uint32_t y, uint64_t index) {
                            // In byte order 2, texel 5 is read from byte 5 ^ 3 = 6. The flip is 0
                            // for wider texels, whose bytes load_block swaps instead.
                            const uint64_t offset = (index * bytes) ^ byte_flip;
                            if (Checked && !in_range(s.src, offset, bytes)) return false;
                            uint8_t block[4];
                            // Sized for DecodeBlock's signature; these formats fill texel[0] only.
                            uint8_t texel[16][4];
                            load_block(data + offset, bytes, endian, block);
                            DecodeBlock(Format, block, texel);
                            swizzle.Apply(texel[0], s.out + size_t(y) * s.out_row_pitch + size_t(x) * 4);
                            return true;
                          });
}

template <bool Checked>
bool convert_blocks(const LevelShape& s, uint32_t format, uint32_t bytes, const Swizzle& swizzle) {
  return for_each_element(
      s.tiled, bytes, s.pitch_blocks, s.x0, s.y0, s.blocks_wide, s.block_rows,
      [&](uint32_t bx, uint32_t by, uint64_t index) {
        const uint64_t offset = index * bytes;
        if (Checked && !in_range(s.src, offset, bytes)) return false;
        uint8_t block[16];
        uint8_t texels[16][4];
        load_block(s.src.data + offset, bytes, s.endian, block);
        DecodeBlock(format, block, texels);
        for (uint32_t ty = 0; ty < 4; ++ty) {
          const uint32_t y = by * 4 + ty;
          // Cuts off the part of an edge block beyond the level: a width of 10 takes 3 blocks, and
          // the last one writes 2 columns. Without this the output rows would be overrun.
          if (y >= s.height) break;
          uint8_t* row = s.out + size_t(y) * s.out_row_pitch;
          for (uint32_t tx = 0; tx < 4; ++tx) {
            const uint32_t x = bx * 4 + tx;
            if (x >= s.width) break;
            swizzle.Apply(texels[ty * 4 + tx], row + size_t(x) * 4);
          }
        }
        return true;
      });
}

template <bool Checked>
bool convert_level(const LevelShape& s, uint32_t format, uint32_t bytes, const Swizzle& swizzle) {
  switch (format) {
    case 2: return convert_texels<2, Checked>(s, swizzle);
    case 3: return convert_texels<3, Checked>(s, swizzle);
    case 4: return convert_texels<4, Checked>(s, swizzle);
    case 6: return convert_texels<6, Checked>(s, swizzle);
    case 10: return convert_texels<10, Checked>(s, swizzle);
    case 15: return convert_texels<15, Checked>(s, swizzle);
    // Formats 18, 19 and 20 end up here; ConvertLevelRgba has already turned away formats of
    // unknown size.
    default: return convert_blocks<Checked>(s, format, bytes, swizzle);
  }
}

template <bool Checked, uint32_t Bytes>
bool copy_blocks(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint8_t* out, uint32_t out_row_pitch,
                 uint32_t x_blocks, uint32_t y_blocks) {
  return for_each_element(tiled, Bytes, pitch_blocks, x_blocks, y_blocks, blocks_wide, block_rows,
                          [&](uint32_t c, uint32_t r, uint64_t index) {
                            const uint64_t offset = index * Bytes;
                            if (Checked && !in_range(src, offset, Bytes)) return false;
                            // The same word swap as decoding, so both paths
                            // show the same image.
                            load_block(src.data + offset, Bytes, endian,
                                       out + size_t(r) * out_row_pitch + size_t(c) * Bytes);
                            return true;
                          });
}

}  // namespace

// The size is the distance to the end of the address's half of guest space, not the size of a
// texture, so range checks stop reads that leave the window but not ones that run into
// neighbouring data.
GuestTexels TexelsAt(const uint8_t* base, uint32_t address) {
  uint64_t window_end = address >= rex::kHighRangeStart ? rex::kGuestAddressSpace
                                                        : uint64_t(rex::kHighRangeStart);
  return {rex::GuestToHost(base, address), window_end - address};
}

uint32_t TranslateTextureAddress(uint32_t address) {
  // 0 stays 0 instead of turning into the start of the physical view.
  if (address == 0) return 0;
  if (address >= rex::kHighRangeStart) return address & 0xFFFFF000u;
  // Drops the page offset and the top three bits, then moves the address into the physical view:
  // 0x01234567 becomes 0xA1234000.
  return kPhysicalView | (address & 0x1FFFF000u);
}

// Gives the bytes per element and the texels along its side. Zero bytes marks a format that cannot
// be converted.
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

// Gives an element index, not a byte offset, hence the final shift. With 4-byte texels x = 1 gives
// 1, y = 1 gives 4, x = 4 gives 8, and x = 32 starts the next tile at 1024.
uint32_t TiledOffset2D(uint32_t x, uint32_t y, uint32_t width, uint32_t texel_bytes) {
  // The base-2 logarithm of 1, 2, 4, 8 or 16 without a loop: for 8 it is 2 + (4 >> 2) = 3.
  uint32_t log2bpp = texel_bytes / 4 + ((texel_bytes / 2) >> (texel_bytes / 4));
  uint32_t aligned_width = (width + 31) & ~31u;
  uint32_t macro = ((x >> 5) + (y >> 5) * (aligned_width >> 5)) << (log2bpp + 7);
  uint32_t micro = ((x & 7) + ((y & 6) << 2)) << log2bpp;
  uint32_t offset = macro + ((micro & ~15u) << 1) + (micro & 15) + ((y & 8) << (3 + log2bpp)) +
                    ((y & 1) << 4);
  // Spreads the offset to make room for the bits that interleave: bits 0 to 5 stay, 6 to 8 move up
  // by two, and 9 and above by three. The gaps at bits 6, 7 and 11 are filled from x and y.
  return (((offset & ~511u) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16) << 7) +
          (((((y & 8) >> 2) + (x >> 3)) & 3) << 6)) >>
         log2bpp;
}

// For 0x11223344, mode 1 gives 0x22114433, mode 2 gives 0x44332211 and mode 3 gives 0x33441122.
uint32_t EndianSwap32(uint32_t v, uint32_t endian) {
  switch (endian & 3) {
    case 1: return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
    case 2: return __builtin_bswap32(v);
    case 3: return (v << 16) | (v >> 16);
    default: return v;
  }
}

// Expects bytes already put in little-endian order by load_block. Formats of one texel write
// out[0] only, block formats write all 16, and an unknown format returns false with `out`
// untouched.
bool DecodeBlock(uint32_t format, const uint8_t* b, uint8_t out[16][4]) {
  switch (format) {
    // The one value goes to all four channels, alpha too; the swizzle decides which of them count.
    case 2: std::memset(out[0], b[0], 4); return true;
    case 3: {
      uint16_t v = le16(b);
      // Red comes from the low bits here, the reverse of rgb565: 0x001F is red. The top bit is the
      // alpha, either 0 or 255.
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
      // Multiplying by 17 repeats the nibble, so 0xF gives 255 and 0x8 gives 136.
      for (int c = 0; c < 4; ++c) out[0][c] = uint8_t(((v >> (4 * c)) & 0xF) * 17);
      return true;
    }
    case 18: decode_colour_block(b, true, out); return true;
    case 19:
      // The colour half comes second in memory but is decoded first, because it sets each alpha to
      // 255 and the loop then overwrites that. Alpha is 4 bits a texel, low nibble first.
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
  const uint32_t k = info.block_width;
  // Rounded up so that a partial block at the edge is still read: 10 texels are 3 blocks of 4.
  const uint32_t blocks_wide = (width + k - 1) / k;
  const uint32_t block_rows = (height + k - 1) / k;
  // A pitch smaller than the row, including 0, is raised to the row's width so that rows do not
  // overlap.
  const uint32_t pitch_blocks = std::max(blocks_wide, pitch_texels / k);
  const LevelShape shape{src, endian, tiled, pitch_blocks, x_blocks, y_blocks, blocks_wide,
                         block_rows, width, height, out, out_row_pitch};
  const Swizzle swz(swizzle);
  const uint64_t bound = index_bound(tiled, info.block_bytes, pitch_blocks,
                                     x_blocks + blocks_wide, y_blocks + block_rows);
  // Room for the mirrored position of 1-byte texels too.
  if (bound != UINT64_MAX && (bound * info.block_bytes) + 3 <= src.size) {
    return convert_level<false>(shape, format, info.block_bytes, swz);
  }
  return convert_level<true>(shape, format, info.block_bytes, swz);
}

bool CopyBcLevel(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint32_t block_bytes, uint8_t* out,
                 uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks) {
  const uint64_t bound = index_bound(tiled, block_bytes, pitch_blocks, x_blocks + blocks_wide,
                                     y_blocks + block_rows);
  // The sentinel is tested first, as multiplying it by the block size would wrap.
  const bool checked = bound == UINT64_MAX || bound * block_bytes > src.size;
  // Any size other than 8 is treated as 16, so callers must pass one of the two.
  auto copy = checked ? (block_bytes == 8 ? copy_blocks<true, 8> : copy_blocks<true, 16>)
                      : (block_bytes == 8 ? copy_blocks<false, 8> : copy_blocks<false, 16>);
  return copy(src, endian, tiled, blocks_wide, block_rows, pitch_blocks, out, out_row_pitch,
              x_blocks, y_blocks);
}

}  // namespace tb::native_gpu
