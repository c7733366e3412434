#include "tb_native_gpu/textures/texture_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rex/memory.h"
#include "tb_native_gpu/textures/texture_untile.h"

namespace tb::native_gpu {
namespace {

using untile::CopySwapped;
using untile::ForEachRunOf;
using untile::WithEndian;

// Decoded texels are handled as RGBA words with red in the low byte.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t kPhysicalView = 0xA0000000u;
constexpr uint32_t kPhysicalBytes = 0x20000000u;

constexpr uint32_t expand5(uint32_t x) { return (x * 2156535u) >> 18; }
constexpr uint32_t expand6(uint32_t x) { return (x * 4244475u) >> 20; }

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

// The colour block's four palette colours as RGBA words.
inline void colour_palette(const uint8_t* block, bool punch_through, uint32_t words[4]) {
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
  std::memcpy(words, palette, 16);
}

// The colour block's 16 texels as RGBA words.
inline void decode_colour_block(const uint8_t* block, bool punch_through, uint32_t out[16]) {
  uint32_t words[4];
  colour_palette(block, punch_through, words);
  const uint32_t indices = le32(block + 4);
  for (int i = 0; i < 16; ++i) out[i] = words[(indices >> (2 * i)) & 3];
}

inline void decode_bc2_alpha(const uint8_t* block, uint32_t out[16]) {
  for (int k = 0; k < 8; ++k) {
    out[2 * k] = (out[2 * k] & 0x00FFFFFFu) | (uint32_t((block[k] & 0xF) * 17) << 24);
    out[2 * k + 1] = (out[2 * k + 1] & 0x00FFFFFFu) | (uint32_t((block[k] >> 4) * 17) << 24);
  }
}

inline void bc3_alpha_table(const uint8_t* block, uint8_t table[8]) {
  uint32_t a0 = block[0];
  uint32_t a1 = block[1];
  table[0] = uint8_t(a0);
  table[1] = uint8_t(a1);
  if (a1 < a0) {
    for (uint32_t k = 1; k <= 6; ++k) table[k + 1] = uint8_t(((7 - k) * a0 + k * a1) / 7);
  } else {
    for (uint32_t k = 1; k <= 4; ++k) table[k + 1] = uint8_t(((5 - k) * a0 + k * a1) / 5);
    table[6] = 0;
    table[7] = 255;
  }
}

inline uint64_t bc3_alpha_bits(const uint8_t* block) {
  uint64_t bits = 0;
  for (int b = 0; b < 6; ++b) bits |= uint64_t(block[2 + b]) << (8 * b);
  return bits;
}

inline void decode_bc3_alpha(const uint8_t* block, uint32_t out[16]) {
  uint8_t table[8];
  bc3_alpha_table(block, table);
  const uint64_t bits = bc3_alpha_bits(block);
  for (int i = 0; i < 16; ++i) {
    out[i] = (out[i] & 0x00FFFFFFu) | (uint32_t(table[(bits >> (3 * i)) & 7]) << 24);
  }
}

// One 4x4 block of formats 18-20 (little-endian order) to RGBA words.
template <uint32_t Format>
inline void decode_bc_block(const uint8_t* b, uint32_t out[16]) {
  if constexpr (Format == 18) {
    decode_colour_block(b, true, out);
  } else {
    decode_colour_block(b + 8, false, out);
    if constexpr (Format == 19) decode_bc2_alpha(b, out);
    if constexpr (Format == 20) decode_bc3_alpha(b, out);
  }
}

// One texel of a format of one texel per element.
template <uint32_t Format>
inline void decode_texel(const uint8_t* b, uint8_t out[4]) {
  if constexpr (Format == 2) {
    std::memset(out, b[0], 4);
  } else if constexpr (Format == 3) {
    uint16_t v = le16(b);
    out[0] = uint8_t(expand5(v & 0x1F));
    out[1] = uint8_t(expand5((v >> 5) & 0x1F));
    out[2] = uint8_t(expand5((v >> 10) & 0x1F));
    out[3] = (v & 0x8000) ? 255 : 0;
  } else if constexpr (Format == 4) {
    rgb565(le16(b), out);
  } else if constexpr (Format == 6) {
    std::memcpy(out, b, 4);
  } else if constexpr (Format == 10) {
    out[0] = b[0];
    out[1] = b[1];
    out[2] = 0;
    out[3] = 255;
  } else if constexpr (Format == 15) {
    uint16_t v = le16(b);
    for (int c = 0; c < 4; ++c) out[c] = uint8_t(((v >> (4 * c)) & 0xF) * 17);
  }
}

bool in_range(const GuestTexels& src, uint64_t offset, uint32_t bytes) {
  return offset + bytes <= src.size;
}

// Reads one element of 1 or 2 bytes into `block` in little-endian order
// after the endian mode.
inline void load_small(const uint8_t* p, uint32_t bytes, uint32_t endian, uint8_t* block) {
  if (bytes == 2 && (endian == 1 || endian == 2)) {
    block[0] = p[1];
    block[1] = p[0];
  } else {
    std::memcpy(block, p, bytes);
  }
}

// An upper bound of the element indices a level reads, so whole levels that
// lie inside the readable range skip the per-run check.
uint64_t index_bound(bool tiled, uint32_t bytes, uint32_t pitch, uint32_t x_end, uint32_t y_end) {
  if (x_end == 0 || y_end == 0) return 0;
  if (!tiled) return uint64_t(y_end - 1) * pitch + x_end;
  if (bytes < 4) return UINT64_MAX;  // small elements overhang their tiles
  const uint64_t tiles_across = ((pitch + 31) & ~31u) >> 5;
  return (uint64_t((x_end - 1) >> 5) + uint64_t((y_end - 1) >> 5) * tiles_across + 1) << 10;
}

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
  uint32_t Apply(uint32_t word) const {
    uint8_t t[4];
    uint8_t o[4];
    std::memcpy(t, &word, 4);
    Apply(t, o);
    std::memcpy(&word, o, 4);
    return word;
  }
  bool identity;
  uint32_t selector[4];
};

// 4-byte texels taken as they are: the common case, copied whole runs and
// tile row pairs at a time with the endian swap applied on the way.
template <bool Checked, uint32_t Endian>
bool copy_words(const LevelShape& s) {
  return untile::CopyLevel<4, Endian, Checked>(s.tiled, s.pitch_blocks, s.x0, s.y0, s.blocks_wide,
                                              s.block_rows, s.src.data, s.src.size, s.out,
                                              s.out_row_pitch);
}

// Formats of one texel per element, one instance per format so the decode
// inlines into the loop.
template <uint32_t Format, bool Checked>
bool convert_texels(const LevelShape& s, const Swizzle& swizzle) {
  constexpr uint32_t bytes = Format == 2 ? 1 : Format == 6 ? 4 : 2;
  // The console swaps 1-byte texels with their neighbours in 16- and 32-bit
  // units; the element's byte is found at the mirrored position.
  const uint32_t byte_flip = bytes == 1 ? (s.endian == 1 ? 1u : s.endian == 2 ? 3u : 0u) : 0u;
  const uint8_t* data = s.src.data;
  const uint32_t endian = s.endian;
  if constexpr (Format == 6) {
    if (swizzle.identity) {
      return WithEndian(endian, [&](auto e) { return copy_words<Checked, decltype(e)::value>(s); });
    }
    return WithEndian(endian, [&](auto e) {
      return ForEachRunOf<4>(s.tiled, s.pitch_blocks, s.x0, s.y0, s.blocks_wide, s.block_rows,
                           [&](uint32_t x, uint32_t y, uint64_t index, uint32_t count) {
                             if (Checked && (index + count) * 4 > s.src.size) return false;
                             uint8_t* o = s.out + size_t(y) * s.out_row_pitch + size_t(x) * 4;
                             for (uint32_t i = 0; i < count; ++i) {
                               uint32_t v;
                               std::memcpy(&v, data + (index + i) * 4, 4);
                               v = swizzle.Apply(untile::SwapWord<decltype(e)::value>(v));
                               std::memcpy(o + 4 * i, &v, 4);
                             }
                             return true;
                           });
    });
  }
  return ForEachRunOf<bytes>(s.tiled, s.pitch_blocks, s.x0, s.y0, s.blocks_wide, s.block_rows,
                           [&](uint32_t x, uint32_t y, uint64_t index, uint32_t count) {
                             uint8_t* o = s.out + size_t(y) * s.out_row_pitch + size_t(x) * 4;
                             for (uint32_t i = 0; i < count; ++i) {
                               const uint64_t offset = ((index + i) * bytes) ^ byte_flip;
                               if (Checked && !in_range(s.src, offset, bytes)) return false;
                               uint8_t block[2];
                               uint8_t texel[4];
                               load_small(data + offset, bytes, endian, block);
                               decode_texel<Format>(block, texel);
                               swizzle.Apply(texel, o + 4 * i);
                             }
                             return true;
                           });
}

// The same block decode a row of four texels at a time with byte shuffles:
// the palette (and BC3's alpha table) computed as above, each texel then
// picked from it by its index. Generic vectors: one shuffle instruction each
// where the caller's target has them (see convert_blocks).
using untile::Bytes16;

struct RowPicks {
  uint8_t colour[256][16];  // a row's index byte: texel k takes palette word (byte >> 2k) & 3
};

constexpr RowPicks make_row_picks() {
  RowPicks p{};
  for (uint32_t b = 0; b < 256; ++b) {
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t j = 0; j < 4; ++j) p.colour[b][4 * k + j] = uint8_t(((b >> (2 * k)) & 3) * 4 + j);
    }
  }
  return p;
}

inline constexpr RowPicks kRowPicks = make_row_picks();

// The divisions of the palettes as multiplications: x / 3, x / 5 and x / 7
// are (x * m) >> 16 exactly over the sums the palettes make (at most 765,
// 1275 and 1785).
using Words16 = uint16_t __attribute__((vector_size(16)));
using Shorts16 = short __attribute__((vector_size(16)));
using Longs = uint64_t __attribute__((vector_size(16)));

// pmulhuw and packuswb where they exist (SSE2 on x86); the same values
// elsewhere (the lanes packed never pass 255).
[[gnu::always_inline]] inline Words16 mul_high(Words16 a, Words16 b) {
#if defined(__x86_64__) || defined(__i386__)
  return Words16(__builtin_ia32_pmulhuw128(Shorts16(a), Shorts16(b)));
#else
  Words16 r;
  for (int i = 0; i < 8; ++i) r[i] = uint16_t((uint32_t(a[i]) * b[i]) >> 16);
  return r;
#endif
}

// Bytes of a table picked by a vector of indices (each taken modulo 16).
[[gnu::always_inline]] inline Bytes16 pick_bytes(Bytes16 table, Bytes16 index) {
#if defined(__clang__)
  Bytes16 r;
  for (int i = 0; i < 16; ++i) r[i] = table[index[i] & 15];
  return r;
#else
  return __builtin_shuffle(table, index);
#endif
}

[[gnu::always_inline]] inline Bytes16 pack_bytes(Words16 a, Words16 b) {
#if defined(__x86_64__) || defined(__i386__)
  return Bytes16(__builtin_ia32_packuswb128(Shorts16(a), Shorts16(b)));
#else
  Bytes16 r;
  for (int i = 0; i < 8; ++i) {
    r[i] = uint8_t(a[i]);
    r[8 + i] = uint8_t(b[i]);
  }
  return r;
#endif
}

// Both end colours of a block, RGBA words: c0 | c1. Each field is taken out
// with a multiply pair and widened as expand5 and expand6 do (8f + f * 59383
// >> 18 and 4f + f * 50171 >> 20), all in lanes: table reads and shifts in
// general registers made up most of a block's work.
// `v` holds v0 in lanes 0 to 2 and v1 in lanes 4 to 6.
[[gnu::always_inline]] inline Words16 rgb565_ends(Words16 v) {
  const Words16 field = mul_high(v * Words16{1, 32, 2048, 0, 1, 32, 2048, 0},
                                 Words16{32, 64, 32, 0, 32, 64, 32, 0});
  const Words16 widened = field * Words16{8, 4, 8, 0, 8, 4, 8, 0} +
                          mul_high(mul_high(field, Words16{59383, 50171, 59383, 0, 59383, 50171, 59383, 0}),
                                   Words16{16384, 4096, 16384, 0, 16384, 4096, 16384, 0});
  return widened | Words16{0, 0, 0, 255, 0, 0, 0, 255};
}

// Bytes of the four palette colours, RGBA each, as colour_palette makes them.
// Lane First of `words` is v0, the next v1.
template <int First>
[[gnu::always_inline]] inline Bytes16 palette_vector(Words16 words, bool punch_through) {
  const Words16 zero = {};
  const Words16 v = __builtin_shufflevector(words, zero, First, First, First, 8, First + 1, First + 1, First + 1, 8);
  const Words16 ends = rgb565_ends(v);                                                // c0 | c1
  const Words16 swapped = __builtin_shufflevector(ends, ends, 4, 5, 6, 7, 0, 1, 2, 3);  // c1 | c0
  const Words16 thirds = mul_high(ends + ends + swapped, Words16{} + 21846);         // c2 | c3
  if (!punch_through) return pack_bytes(ends, thirds);
  // (c0 + c1) / 2 | transparent black where v0 <= v1; chosen by mask, as
  // the order of the end colours follows no pattern a branch could learn.
  const Words16 half = Words16(Longs((ends + swapped) >> 1) & Longs{~uint64_t(0), 0});
  const Words16 three = Words16{} + uint16_t(-uint16_t(words[First] <= words[First + 1]));
  return pack_bytes(ends, (half & three) | (thirds & ~three));
}

// BC3's eight alpha values in the low bytes, zeros after them.
[[gnu::always_inline]] inline Bytes16 bc3_alpha_vector(uint16_t a0, uint16_t a1) {
  const Words16 va0 = Words16{} + a0, va1 = Words16{} + a1;
  // Both tables, then the one the block asks for: a data-dependent branch
  // here would go the wrong way half the time.
  const Words16 sevenths =
      mul_high(va0 * Words16{7, 0, 6, 5, 4, 3, 2, 1} + va1 * Words16{0, 7, 1, 2, 3, 4, 5, 6}, Words16{} + 9363);
  const Words16 fifths =
      mul_high(va0 * Words16{5, 0, 4, 3, 2, 1, 0, 0} + va1 * Words16{0, 5, 1, 2, 3, 4, 0, 0}, Words16{} + 13108) |
      Words16{0, 0, 0, 0, 0, 0, 0, 255};
  const Words16 seven = Words16{} + uint16_t(-uint16_t(a1 < a0));
  return pack_bytes((sevenths & seven) | (fifths & ~seven), Words16{});
}

template <uint32_t Format>
// A block's rows from its bytes in the low half (DXT1) or the whole of
// `raw`, read in lanes: a copy through memory would stall each read on the
// store before it.
[[gnu::always_inline]] inline void decode_bc_rows(Bytes16 raw, Bytes16 (&rows)[4]) {
  constexpr uint32_t colour = Format == 18 ? 0 : 2;  // the colour half's word pair
  const Words16 words = Words16(raw);
  const Bytes16 palette = palette_vector<2 * colour>(words, Format == 18);
  const uint32_t indices = uint32_t(Longs(raw)[colour / 2] >> 32);
#pragma GCC unroll 4
  for (uint32_t r = 0; r < 4; ++r) {
    Bytes16 pick;
    std::memcpy(&pick, kRowPicks.colour[(indices >> (8 * r)) & 0xFF], 16);
    rows[r] = pick_bytes(palette, pick);
  }
  if constexpr (Format == 19 || Format == 20) {
    const Bytes16 colour_bytes = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    Bytes16 alpha[4];
    if constexpr (Format == 19) {
      const Bytes16 low = raw & 15;
      const Bytes16 high = raw >> 4;
      Bytes16 nibbles = __builtin_shufflevector(low, high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      nibbles = nibbles | (nibbles << 4);  // n x 17
      const Bytes16 zero = {};
      alpha[0] = __builtin_shufflevector(nibbles, zero, 16, 16, 16, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3);
      alpha[1] = __builtin_shufflevector(nibbles, zero, 16, 16, 16, 4, 16, 16, 16, 5, 16, 16, 16, 6, 16, 16, 16, 7);
      alpha[2] = __builtin_shufflevector(nibbles, zero, 16, 16, 16, 8, 16, 16, 16, 9, 16, 16, 16, 10, 16, 16, 16, 11);
      alpha[3] = __builtin_shufflevector(nibbles, zero, 16, 16, 16, 12, 16, 16, 16, 13, 16, 16, 16, 14, 16, 16, 16, 15);
    } else {
      const Bytes16 table = bc3_alpha_vector(raw[0], raw[1]);
      // The 48 index bits: texel t's three at bit 3t from byte 2 on. Each
      // word lane takes the two bytes holding its texel's bits, and a
      // multiply lifts those bits to bit 8; both halves have the same
      // shifts, three bytes apart.
      const Words16 lift = {256, 32, 4, 128, 16, 2, 64, 8};
      const Words16 first = Words16(__builtin_shufflevector(raw, raw, 2, 3, 2, 3, 2, 3, 3, 4, 3, 4, 3, 4, 4, 5, 4, 5));
      const Words16 second = Words16(__builtin_shufflevector(raw, raw, 5, 6, 5, 6, 5, 6, 6, 7, 6, 7, 6, 7, 7, 8, 7, 8));
      const Bytes16 index = pack_bytes(((first * lift) >> 8) & 7, ((second * lift) >> 8) & 7);
      const Bytes16 zero_pick = Bytes16{} + 8;  // a zero byte of the table
      alpha[0] = pick_bytes(table, __builtin_shufflevector(index, zero_pick, 16, 16, 16, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3));
      alpha[1] = pick_bytes(table, __builtin_shufflevector(index, zero_pick, 16, 16, 16, 4, 16, 16, 16, 5, 16, 16, 16, 6, 16, 16, 16, 7));
      alpha[2] = pick_bytes(table, __builtin_shufflevector(index, zero_pick, 16, 16, 16, 8, 16, 16, 16, 9, 16, 16, 16, 10, 16, 16, 16, 11));
      alpha[3] = pick_bytes(table, __builtin_shufflevector(index, zero_pick, 16, 16, 16, 12, 16, 16, 16, 13, 16, 16, 16, 14, 16, 16, 16, 15));
    }
#pragma GCC unroll 4
    for (uint32_t r = 0; r < 4; ++r) rows[r] = (rows[r] & colour_bytes) | alpha[r];
  }
}

template <uint32_t Format, uint32_t Endian, bool Checked>
struct BlockRowSink {
  static constexpr uint32_t kBytes = Format == 18 ? 8 : 16;
  const LevelShape& s;
  const Swizzle& swizzle;

  // One block at block column bx, block row by.
  [[gnu::always_inline]] void Block(const uint8_t* at, uint32_t bx, uint32_t by) {
    // Into a register as one load of the block's size: a narrow store to
    // memory read back wide would not forward and stall the block.
    Bytes16 raw;
    if constexpr (kBytes == 8) {
      uint64_t low;
      std::memcpy(&low, at, 8);
      raw = Bytes16(Longs{low, 0});
    } else {
      std::memcpy(&raw, at, 16);
    }
    Bytes16 decoded[4];
    decode_bc_rows<Format>(untile::ShuffleWords<Endian>(raw), decoded);
    const uint32_t x = bx * 4, y = by * 4;
    const uint32_t rows = std::min(4u, s.height - y);
    const uint32_t columns = std::min(4u, s.width - x);
    uint8_t* const out = s.out + size_t(y) * s.out_row_pitch + size_t(x) * 4;
    if (swizzle.identity && columns == 4 && rows == 4) {
      const size_t pitch = s.out_row_pitch;
      std::memcpy(out, &decoded[0], 16);
      std::memcpy(out + pitch, &decoded[1], 16);
      std::memcpy(out + 2 * pitch, &decoded[2], 16);
      std::memcpy(out + 3 * pitch, &decoded[3], 16);
      return;
    }
    uint32_t texels[16];
    std::memcpy(texels, decoded, sizeof texels);
    if (!swizzle.identity) {
      for (uint32_t& t : texels) t = swizzle.Apply(t);
    }
    for (uint32_t ty = 0; ty < rows; ++ty) std::memcpy(out + size_t(ty) * s.out_row_pitch, texels + 4 * ty, 4 * columns);
  }

  [[gnu::always_inline]] bool Run(uint32_t bx, uint32_t by, uint64_t index, uint32_t count) {
    if (Checked && (index + count) * kBytes > s.src.size) return false;
    for (uint32_t i = 0; i < count; ++i) Block(s.src.data + (index + i) * kBytes, bx + i, by);
    return true;
  }

  // Two block rows of a whole tile at once (see untile::PairTable): a short
  // loop where one run at a time would unroll into a great deal of code.
  [[gnu::always_inline]] bool TilePair(uint32_t bx, uint32_t by, uint64_t stretch, uint32_t pair) {
    if (Checked && (stretch + 64) * kBytes > s.src.size) return false;
    const uint8_t* const src = s.src.data + stretch * kBytes;
    const uint16_t* const group = untile::kPairs<kBytes>.group[pair];
    constexpr uint32_t kPer = 16 / kBytes;  // blocks in a 16-byte group
    for (uint32_t c = 0; c < 2 * kBytes; ++c) {
      for (uint32_t k = 0; k < kPer; ++k) {
        Block(src + group[c] + k * kBytes, bx + c * kPer + k, by);
        Block(src + group[c] + 16 + k * kBytes, bx + c * kPer + k, by + 1);
      }
    }
    return true;
  }
};

// No lambda in here: a lambda would not take the target with it.
template <uint32_t Format, uint32_t Endian, bool Checked>
TB_BYTE_SHUFFLE_TARGET bool convert_blocks_shuffled(const LevelShape& s, const Swizzle& swizzle) {
  return untile::ForEachRun<Format == 18 ? 8 : 16>(s.tiled, s.pitch_blocks, s.x0, s.y0, s.blocks_wide,
                                                   s.block_rows, BlockRowSink<Format, Endian, Checked>{s, swizzle});
}

// Formats of 4x4 blocks: every block decoded once and its rows stored
// whole unless the level's edge cuts them.
template <uint32_t Format, bool Checked>
bool convert_blocks(const LevelShape& s, const Swizzle& swizzle) {
  if (untile::UseByteShuffle()) {
    return WithEndian(s.endian, [&](auto e) {
      return convert_blocks_shuffled<Format, decltype(e)::value, Checked>(s, swizzle);
    });
  }
  constexpr uint32_t bytes = Format == 18 ? 8 : 16;
  return WithEndian(s.endian, [&](auto e) {
    return ForEachRunOf<bytes>(
        s.tiled, s.pitch_blocks, s.x0, s.y0, s.blocks_wide, s.block_rows,
        [&](uint32_t bx, uint32_t by, uint64_t index, uint32_t count) {
          if (Checked && (index + count) * bytes > s.src.size) return false;
          const uint32_t y = by * 4;
          const uint32_t rows = std::min(4u, s.height - y);
          uint8_t* const row = s.out + size_t(y) * s.out_row_pitch;
          for (uint32_t i = 0; i < count; ++i) {
            uint8_t block[bytes];
            uint32_t texels[16];
            CopySwapped<decltype(e)::value>(s.src.data + (index + i) * bytes, block, bytes);
            decode_bc_block<Format>(block, texels);
            if (!swizzle.identity) {
              for (uint32_t& t : texels) t = swizzle.Apply(t);
            }
            const uint32_t x = (bx + i) * 4;
            const uint32_t columns = std::min(4u, s.width - x);
            for (uint32_t ty = 0; ty < rows; ++ty) {
              std::memcpy(row + size_t(ty) * s.out_row_pitch + size_t(x) * 4, texels + 4 * ty,
                          4 * columns);
            }
          }
          return true;
        });
  });
}

template <bool Checked>
bool convert_level(const LevelShape& s, uint32_t format, const Swizzle& swizzle) {
  switch (format) {
    case 2: return convert_texels<2, Checked>(s, swizzle);
    case 3: return convert_texels<3, Checked>(s, swizzle);
    case 4: return convert_texels<4, Checked>(s, swizzle);
    case 6: return convert_texels<6, Checked>(s, swizzle);
    case 10: return convert_texels<10, Checked>(s, swizzle);
    case 15: return convert_texels<15, Checked>(s, swizzle);
    case 18: return convert_blocks<18, Checked>(s, swizzle);
    case 19: return convert_blocks<19, Checked>(s, swizzle);
    default: return convert_blocks<20, Checked>(s, swizzle);
  }
}

// The same word swap as decoding, so both paths show the same image.
template <bool Checked, uint32_t Bytes>
bool copy_blocks(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint8_t* out, uint32_t out_row_pitch,
                 uint32_t x_blocks, uint32_t y_blocks) {
  return WithEndian(endian, [&](auto e) {
    return untile::CopyLevel<Bytes, decltype(e)::value, Checked>(
        tiled, pitch_blocks, x_blocks, y_blocks, blocks_wide, block_rows, src.data, src.size, out,
        out_row_pitch);
  });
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
  // Physical addresses (below the console's 512 MiB) and the physical views
  // are read through the view; the graphics stand-in's memory (its own
  // textures, the game's physical allocations) lies at virtual guest
  // addresses between, which its headers hold as they are.
  if (address >= kPhysicalBytes && address < kPhysicalView) return address & 0xFFFFF000u;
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
  return untile::TiledIndex(x, y, width, texel_bytes);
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
  uint32_t words[16];
  switch (format) {
    case 2: decode_texel<2>(b, out[0]); return true;
    case 3: decode_texel<3>(b, out[0]); return true;
    case 4: decode_texel<4>(b, out[0]); return true;
    case 6: decode_texel<6>(b, out[0]); return true;
    case 10: decode_texel<10>(b, out[0]); return true;
    case 15: decode_texel<15>(b, out[0]); return true;
    case 18: decode_bc_block<18>(b, words); break;
    case 19: decode_bc_block<19>(b, words); break;
    case 20: decode_bc_block<20>(b, words); break;
    default: return false;
  }
  std::memcpy(out, words, sizeof words);
  return true;
}

bool ConvertLevelRgba(const GuestTexels& src, uint32_t format, uint32_t endian, bool tiled,
                      uint32_t width, uint32_t height, uint32_t pitch_texels, uint32_t swizzle,
                      uint8_t* out, uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks) {
  FormatInfo info = TextureFormatInfo(format);
  if (info.block_bytes == 0) return false;
  const uint32_t k = info.block_width;
  const uint32_t blocks_wide = (width + k - 1) / k;
  const uint32_t block_rows = (height + k - 1) / k;
  const uint32_t pitch_blocks = std::max(blocks_wide, pitch_texels / k);
  const LevelShape shape{src, endian, tiled, pitch_blocks, x_blocks, y_blocks, blocks_wide,
                         block_rows, width, height, out, out_row_pitch};
  const Swizzle swz(swizzle);
  const uint64_t bound = index_bound(tiled, info.block_bytes, pitch_blocks,
                                     x_blocks + blocks_wide, y_blocks + block_rows);
  // Room for the mirrored position of 1-byte texels too.
  if (bound != UINT64_MAX && (bound * info.block_bytes) + 3 <= src.size) {
    return convert_level<false>(shape, format, swz);
  }
  return convert_level<true>(shape, format, swz);
}

bool CopyBcLevel(const GuestTexels& src, uint32_t endian, bool tiled, uint32_t blocks_wide,
                 uint32_t block_rows, uint32_t pitch_blocks, uint32_t block_bytes, uint8_t* out,
                 uint32_t out_row_pitch, uint32_t x_blocks, uint32_t y_blocks) {
  const uint64_t bound = index_bound(tiled, block_bytes, pitch_blocks, x_blocks + blocks_wide,
                                     y_blocks + block_rows);
  const bool checked = bound == UINT64_MAX || bound * block_bytes > src.size;
  auto copy = checked ? (block_bytes == 8 ? copy_blocks<true, 8> : copy_blocks<true, 16>)
                      : (block_bytes == 8 ? copy_blocks<false, 8> : copy_blocks<false, 16>);
  return copy(src, endian, tiled, blocks_wide, block_rows, pitch_blocks, out, out_row_pitch,
              x_blocks, y_blocks);
}

}  // namespace tb::native_gpu
