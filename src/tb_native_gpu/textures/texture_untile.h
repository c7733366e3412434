#pragma once
// The walk over a level's elements in the console's layouts, by runs of
// elements that lie one after another in guest memory, and the copy of such
// runs with the endian mode applied on the way. Used by texture_convert.cpp
// only; kept apart so the conversion reads without the walking.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>


namespace tb::native_gpu::untile {

// The element index of (x, y) in a tiled surface `width` elements wide
// (TiledOffset2D). 32x32 elements make a tile.
constexpr uint32_t TiledIndex(uint32_t x, uint32_t y, uint32_t width, uint32_t texel_bytes) {
  const uint32_t log2bpp = texel_bytes / 4 + ((texel_bytes / 2) >> (texel_bytes / 4));
  const uint32_t aligned_width = (width + 31) & ~31u;
  const uint32_t macro = ((x >> 5) + (y >> 5) * (aligned_width >> 5)) << (log2bpp + 7);
  const uint32_t micro = ((x & 7) + ((y & 6) << 2)) << log2bpp;
  const uint32_t offset = macro + ((micro & ~15u) << 1) + (micro & 15) +
                          ((y & 8) << (3 + log2bpp)) + ((y & 1) << 4);
  return (((offset & ~511u) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16) << 7) +
          (((((y & 8) >> 2) + (x >> 3)) & 3) << 6)) >>
         log2bpp;
}

// The formula keeps the bits that come from the tile (x >> 5, y >> 5) apart
// from the ones that come from the place inside it, so an element's index is
// its tile's first index plus a part that depends on (x & 31, y & 31) alone.
template <uint32_t Bytes>
struct TileTable {
  uint16_t at[32][32];
};

template <uint32_t Bytes>
constexpr TileTable<Bytes> MakeTileTable() {
  TileTable<Bytes> t{};
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) t.at[y][x] = uint16_t(TiledIndex(x, y, 32, Bytes));
  }
  return t;
}

template <uint32_t Bytes>
inline constexpr TileTable<Bytes> kTile = MakeTileTable<Bytes>();

// Elements that stay together inside a tile row: 16 bytes of large
// elements, 8 elements of 1- and 2-byte ones.
template <uint32_t Bytes>
inline constexpr uint32_t kRun = Bytes >= 4 ? 16 / Bytes : 8;

// The index of the first element of the tile at (x, y), both multiples of
// 32. Elements of 4 bytes and more fill their tiles, 1024 to a tile, in
// order of the tiles.
template <uint32_t Bytes>
constexpr uint32_t TileOrigin(uint32_t x, uint32_t y, uint32_t pitch) {
  if constexpr (Bytes >= 4) {
    constexpr uint32_t log2bpp = Bytes == 4 ? 2 : Bytes == 8 ? 3 : 4;
    const uint32_t tile = (x >> 5) + (y >> 5) * (((pitch + 31) & ~31u) >> 5);
    return (tile << (log2bpp + 10)) >> log2bpp;  // wraps as the formula does
  } else {
    return TiledIndex(x, y, pitch, Bytes);
  }
}

template <uint32_t Bytes>
constexpr bool RunsHold() {
  constexpr TileTable<Bytes> t = MakeTileTable<Bytes>();
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      if (t.at[y][x] != t.at[y][x - x % kRun<Bytes>] + x % kRun<Bytes>) return false;
    }
  }
  // Other tiles of a surface four tiles wide: their first index plus the table's.
  for (uint32_t tile = 1; tile < 8; ++tile) {
    const uint32_t tx = 32 * (tile % 4);
    const uint32_t ty = 32 * (tile / 4);
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) {
        if (TiledIndex(tx + x, ty + y, 128, Bytes) != TileOrigin<Bytes>(tx, ty, 128) + t.at[y][x]) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(RunsHold<1>() && RunsHold<2>() && RunsHold<4>() && RunsHold<8>() && RunsHold<16>());

// For elements of 4 bytes and more, rows 2p and 2p + 1 of a tile fill one
// stretch of 64 * Bytes bytes of guest memory, in 32-byte groups: 16 bytes
// of the even row, then the odd row's 16 bytes of the same columns. `first`
// is the stretch's first element in the tile, `group[c]` the byte offset in
// the stretch of the group holding bytes 16c.. of the rows' 32 elements.
template <uint32_t Bytes>
struct PairTable {
  uint16_t first[16];
  uint16_t group[16][2 * Bytes];
};

template <uint32_t Bytes>
constexpr PairTable<Bytes> MakePairTable() {
  constexpr TileTable<Bytes> t = MakeTileTable<Bytes>();
  PairTable<Bytes> p{};
  for (uint32_t pair = 0; pair < 16; ++pair) {
    uint32_t first = UINT32_MAX;
    for (uint32_t x = 0; x < 32; ++x) first = std::min<uint32_t>(first, t.at[2 * pair][x]);
    p.first[pair] = uint16_t(first);
    for (uint32_t c = 0; c < 2 * Bytes; ++c) {
      p.group[pair][c] = uint16_t((t.at[2 * pair][c * kRun<Bytes>] - first) * Bytes);
    }
  }
  return p;
}

template <uint32_t Bytes>
inline constexpr PairTable<Bytes> kPairs = MakePairTable<Bytes>();

template <uint32_t Bytes>
constexpr bool PairsHold() {
  constexpr TileTable<Bytes> t = MakeTileTable<Bytes>();
  constexpr PairTable<Bytes> p = MakePairTable<Bytes>();
  for (uint32_t pair = 0; pair < 16; ++pair) {
    bool seen[4 * Bytes] = {};  // the stretch's 16-byte units
    for (uint32_t c = 0; c < 2 * Bytes; ++c) {
      const uint32_t even = p.first[pair] * Bytes + p.group[pair][c];
      const uint32_t odd = t.at[2 * pair + 1][c * kRun<Bytes>] * Bytes;
      if (even % 32 != 0 || odd != even + 16) return false;
      const uint32_t unit = (even - p.first[pair] * Bytes) / 16;
      if (unit + 1 >= 4 * Bytes || seen[unit] || seen[unit + 1]) return false;
      seen[unit] = seen[unit + 1] = true;
    }
  }
  return true;
}
static_assert(PairsHold<4>() && PairsHold<8>() && PairsHold<16>());

// Calls sink.Run(x, y, index, count) for runs of `count` elements of row y,
// from column x on, that lie one after another in guest memory from element
// `index` on; every element of the wide x rows area at (x0, y0) is in
// exactly one run. Run returns false to stop the walk, which then returns
// false. A sink with TilePair(x, y, stretch, pair) takes whole tile row
// pairs instead: rows y and y + 1 from column x on, 32 elements each, whose
// stretch (see PairTable) starts at element `stretch`.
//
// Tiled rows go by even/odd pairs, tile by tile, so a cache line read is
// used whole at once: row by row, the same lines would come back only after
// a row of tiles, whose equal offsets all fall in the same few cache sets.
template <uint32_t Bytes, typename Sink>
[[gnu::always_inline]] inline bool ForEachRun(bool tiled, uint32_t pitch, uint32_t x0, uint32_t y0, uint32_t wide,
                uint32_t rows, Sink&& sink) {
  if (!tiled) {
    for (uint32_t y = 0; y < rows; ++y) {
      if (!sink.Run(0u, y, uint64_t(y0 + y) * pitch + x0, wide)) return false;
    }
    return true;
  }
  constexpr uint32_t run = kRun<Bytes>;
  constexpr bool takes_pairs = requires { sink.TilePair(0u, 0u, uint64_t(0), 0u); };
  for (uint32_t y = 0; y < rows;) {
    const uint32_t ty = y0 + y;
    const uint32_t pair = (ty & 1) == 0 && y + 1 < rows ? 2 : 1;
    for (uint32_t x = 0; x < wide;) {
      const uint32_t tx = x0 + x;
      const uint32_t column = tx & 31;
      const uint32_t end = std::min(wide, x + (32 - column));
      const uint64_t origin = TileOrigin<Bytes>(tx & ~31u, ty & ~31u, pitch);
      const bool whole = column == 0 && end - x == 32;
      if constexpr (takes_pairs) {
        if (whole && pair == 2) {
          const uint32_t p = (ty & 31) >> 1;
          if (!sink.TilePair(x, y, origin + kPairs<Bytes>.first[p], p)) return false;
          x = end;
          continue;
        }
      }
      for (uint32_t k = 0; k < pair; ++k) {
        const uint16_t* const row = kTile<Bytes>.at[(ty + k) & 31];
        if (whole) {
#pragma GCC unroll 32
          for (uint32_t c = 0; c < 32; c += run) {
            if (!sink.Run(x + c, y + k, origin + row[c], run)) return false;
          }
          continue;
        }
        for (uint32_t c = column, i = x; i < end;) {
          const uint32_t n = std::min(run - c % run, end - i);
          if (!sink.Run(i, y + k, origin + row[c], n)) return false;
          i += n;
          c += n;
        }
      }
      x = end;
    }
    y += pair;
  }
  return true;
}

// A sink of the run callback alone.
template <typename Fn>
struct RunSink {
  Fn fn;
  bool Run(uint32_t x, uint32_t y, uint64_t index, uint32_t count) { return fn(x, y, index, count); }
};

template <uint32_t Bytes, typename Fn>
bool ForEachRunOf(bool tiled, uint32_t pitch, uint32_t x0, uint32_t y0, uint32_t wide,
                  uint32_t rows, Fn&& fn) {
  return ForEachRun<Bytes>(tiled, pitch, x0, y0, wide, rows, RunSink<Fn&>{fn});
}

template <uint32_t Endian>
inline uint32_t SwapWord(uint32_t v) {
  if constexpr (Endian == 1) return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
  if constexpr (Endian == 2) return __builtin_bswap32(v);
  if constexpr (Endian == 3) return (v << 16) | (v >> 16);
  return v;
}

// 16 bytes with every word swapped by the endian mode: one byte shuffle on
// targets that have it (SSSE3 on x86), a long sequence elsewhere, so the
// callers only take this path where shuffles exist (UseByteShuffle).
using Bytes16 = uint8_t __attribute__((vector_size(16)));

template <uint32_t Endian>
[[gnu::always_inline]] inline Bytes16 ShuffleWords(Bytes16 v) {
  if constexpr (Endian == 1) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  } else if constexpr (Endian == 2) {
    return __builtin_shufflevector(v, v, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  } else if constexpr (Endian == 3) {
    return __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  } else {
    return v;
  }
}

// Copies `bytes` (a multiple of 4) with every 32-bit word swapped by the
// endian mode, 16 bytes at a time with Shuffle.
template <uint32_t Endian, bool Shuffle = false>
[[gnu::always_inline]] inline void CopySwapped(const uint8_t* src, uint8_t* dst, size_t bytes) {
  if constexpr (Endian == 0) {
    std::memcpy(dst, src, bytes);
  } else {
    size_t i = 0;
    if constexpr (Shuffle) {
      for (; i + 16 <= bytes; i += 16) {
        Bytes16 v;
        std::memcpy(&v, src + i, 16);
        v = ShuffleWords<Endian>(v);
        std::memcpy(dst + i, &v, 16);
      }
    }
    for (; i < bytes; i += 4) {
      uint32_t v;
      std::memcpy(&v, src + i, 4);
      v = SwapWord<Endian>(v);
      std::memcpy(dst + i, &v, 4);
    }
  }
}

inline bool CpuHasByteShuffle() {
#if defined(__SSSE3__) || defined(__aarch64__)
  return true;
#elif defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

// Whether level copies swap with byte shuffles; tests turn it off to check
// the word-by-word path too.
inline bool& UseByteShuffle() {
  static bool use = CpuHasByteShuffle();
  return use;
}

#if defined(__x86_64__) || defined(__i386__)
#define TB_BYTE_SHUFFLE_TARGET [[gnu::target("ssse3")]]
#else
#define TB_BYTE_SHUFFLE_TARGET
#endif

// Copies the elements of a level into rows of `out` (row y at y * out_pitch)
// with every word swapped by the endian mode; Checked stops at the first
// run past `size` bytes.
template <uint32_t Bytes, uint32_t Endian, bool Checked, bool Shuffle>
struct CopySink {
  const uint8_t* data;
  uint64_t size;
  uint8_t* out;
  size_t out_pitch;

  [[gnu::always_inline]] bool Run(uint32_t x, uint32_t y, uint64_t index, uint32_t count) {
    // A run's elements follow each other: its last one decides.
    if (Checked && (index + count) * Bytes > size) return false;
    CopySwapped<Endian, Shuffle>(data + index * Bytes, out + y * out_pitch + size_t(x) * Bytes,
                        size_t(count) * Bytes);
    return true;
  }
  [[gnu::always_inline]] bool TilePair(uint32_t x, uint32_t y, uint64_t stretch, uint32_t pair) {
    if (Checked && (stretch + 64) * Bytes > size) return false;
    const uint8_t* const src = data + stretch * Bytes;
    uint8_t* const even = out + y * out_pitch + size_t(x) * Bytes;
    uint8_t* const odd = even + out_pitch;
    const uint16_t* const group = kPairs<Bytes>.group[pair];
#pragma GCC unroll 32
    for (uint32_t c = 0; c < 2 * Bytes; ++c) {
      CopySwapped<Endian, Shuffle>(src + group[c], even + 16 * c, 16);
      CopySwapped<Endian, Shuffle>(src + group[c] + 16, odd + 16 * c, 16);
    }
    return true;
  }
};

template <uint32_t Bytes, uint32_t Endian, bool Checked>
TB_BYTE_SHUFFLE_TARGET bool CopyLevelShuffled(bool tiled, uint32_t pitch, uint32_t x0, uint32_t y0,
                                              uint32_t wide, uint32_t rows, const uint8_t* data,
                                              uint64_t size, uint8_t* out, size_t out_pitch) {
  return ForEachRun<Bytes>(tiled, pitch, x0, y0, wide, rows,
                           CopySink<Bytes, Endian, Checked, true>{data, size, out, out_pitch});
}

// Copies a level of Bytes-sized elements (4, 8 or 16) from `data` (`size`
// bytes readable) into rows of `out`, every word swapped by the endian mode.
// Checked: false, and `out` left incomplete, when an element lies past `size`.
template <uint32_t Bytes, uint32_t Endian, bool Checked>
bool CopyLevel(bool tiled, uint32_t pitch, uint32_t x0, uint32_t y0, uint32_t wide,
               uint32_t rows, const uint8_t* data, uint64_t size, uint8_t* out, size_t out_pitch) {
  if (Endian != 0 && UseByteShuffle()) {
    return CopyLevelShuffled<Bytes, Endian, Checked>(tiled, pitch, x0, y0, wide, rows, data, size,
                                                     out, out_pitch);
  }
  return ForEachRun<Bytes>(tiled, pitch, x0, y0, wide, rows,
                           CopySink<Bytes, Endian, Checked, false>{data, size, out, out_pitch});
}

// Calls fn.template operator()<Endian>() with the mode as a constant.
template <typename Fn>
inline decltype(auto) WithEndian(uint32_t endian, Fn&& fn) {
  switch (endian & 3) {
    case 0: return fn(std::integral_constant<uint32_t, 0>{});
    case 1: return fn(std::integral_constant<uint32_t, 1>{});
    case 2: return fn(std::integral_constant<uint32_t, 2>{});
    default: return fn(std::integral_constant<uint32_t, 3>{});
  }
}

}  // namespace tb::native_gpu::untile
