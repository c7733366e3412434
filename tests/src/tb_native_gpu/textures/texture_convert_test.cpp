/*
 * Tests the way from texels in guest memory to a record ready for upload, the smallest steps
 * first. An element's place in a tiled level, the byte swaps and the decoding of one block come
 * before whole levels, and those before complete textures with mips prepared from a fetch
 * constant. The level tests lean on the small steps: two slow reference readers place, swap and
 * decode one element at a time, and the fast walks must give the same bytes or refuse the same
 * input. Fixture tests write their data into guest memory, then run the conversion over it.
 */
#include "tb_native_gpu/textures/texture_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "src/tb_native_gpu/texture_fixture.h"
#include "tb_native_gpu/textures/texture_untile.h"

namespace tb::native_gpu {
namespace {

using test::FetchFields;
using test::MakeFetch;
using test::Texel;
using Rgba = std::array<uint8_t, 4>;

// Returns a texel as an array that compares by value; EXPECT_EQ on the raw rows would compare
// addresses.
Rgba at(const uint8_t texels[16][4], int i) {
  return {texels[i][0], texels[i][1], texels[i][2], texels[i][3]};
}

// Colour block: colour0, colour1 little-endian, then the index word.
std::vector<uint8_t> colour_block(uint16_t c0, uint16_t c1, uint32_t indices) {
  // With 0xF800 as colour0 the block starts 00 F8. The index word has two bits a texel, so 0 makes
  // the whole block colour0.
  return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), uint8_t(indices),
          uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

// 0xE4 is 11 10 01 00 in binary, and the lowest pair belongs to the leftmost texel.
constexpr uint32_t kIndices0123 = 0xE4E4E4E4;  // every row: indices 0, 1, 2, 3
// Red is the greater number, 0xF800 against 0x001F, so the order in which the two are given picks
// the DXT1 mode: red first gives four colours, blue first gives three and a transparent one.
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;

// A set drops repeats, so one as large as the level proves that no two elements collide.
TEST(TiledOffset, NoTwoElementsShareAPlace) {
  for (uint32_t bytes : {1u, 2u, 4u, 8u, 16u}) {
    for (auto [w, h] : {std::pair{32u, 32u}, std::pair{64u, 32u}, std::pair{32u, 64u}}) {
      std::set<uint32_t> seen;
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t index = TiledOffset2D(x, y, w, bytes);
          // Elements of 4 bytes and more fill their 32x32 tiles exactly.
          if (bytes >= 4) {
            // Smaller elements are left out because their places run past the level's element
            // count: a 32x32 level of 1-byte texels reaches index 2559, not 1023.
            EXPECT_LT(index, w * h) << bytes << " bytes at " << x << "," << y;
          }
          seen.insert(index);
        }
      }
      EXPECT_EQ(seen.size(), w * h) << bytes << " bytes, " << w << "x" << h;
    }
  }
  // Known places, worked out from the layout's integer formula apart from
  // the code: rows pair up in 16-byte runs, 8-texel groups interleave, tiles
  // of 32 follow each other along the aligned width.
  struct Case {
    uint32_t x, y, width, bytes, index;
  };
  // A 16-byte run holds 4 texels of 4 bytes, so (0,1) follows the first 4 of row 0, at index 4. A
  // tile holds 1024 elements, so (33,0) is 1024 + 1, and (0,32) in a level two tiles wide is 2 *
  // 1024.
  for (const Case& c : {Case{0, 0, 32, 4, 0}, Case{1, 0, 32, 4, 1}, Case{0, 1, 32, 4, 4},
                        Case{1, 1, 32, 4, 5}, Case{8, 0, 32, 4, 16}, Case{0, 8, 32, 4, 288},
                        Case{0, 16, 32, 4, 512}, Case{31, 31, 32, 4, 991}, Case{33, 0, 64, 4, 1025},
                        Case{0, 32, 64, 4, 2048}, Case{5, 3, 64, 8, 99}, Case{3, 2, 32, 1, 11},
                        Case{9, 17, 64, 2, 1065}, Case{7, 9, 96, 16, 571}}) {
    EXPECT_EQ(TiledOffset2D(c.x, c.y, c.width, c.bytes), c.index)
        << c.x << "," << c.y << " in " << c.width << " of " << c.bytes << " bytes";
  }
}

TEST(EndianSwap, EachModeMovesTheBytes) {
  // Mode 1 swaps the bytes inside each 16-bit half, mode 2 reverses all four, and mode 3 exchanges
  // the halves but keeps the order inside them.
  EXPECT_EQ(EndianSwap32(0x11223344, 0), 0x11223344u);
  EXPECT_EQ(EndianSwap32(0x11223344, 1), 0x22114433u);
  EXPECT_EQ(EndianSwap32(0x11223344, 2), 0x44332211u);
  EXPECT_EQ(EndianSwap32(0x11223344, 3), 0x33441122u);
}

TEST(DecodeBlock, SingleTexelFormats) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    Rgba expected;
  };
  // Narrow channels are scaled to 0..255 and cut, not rounded: 16 of 31 gives 16 * 255 / 31 = 131,
  // and 32 of 63 gives 129. Format 15 reads its nibbles from the lowest up, so 21 43 gives 1, 2,
  // 3, 4, each times 17.
  const Case cases[] = {
      {2, {0x5A}, {0x5A, 0x5A, 0x5A, 0x5A}},
      {3, {0x10, 0xFC}, {131, 0, 255, 255}},  // 1:5:5:5, red 16, blue 31, alpha set
      {3, {0x1F, 0x00}, {255, 0, 0, 0}},      // alpha bit clear
      {4, {0x00, 0xFC}, {255, 129, 0, 255}},  // 5:6:5, red 31, green 32
      {6, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33, 0x44}},
      {10, {0x12, 0x34}, {0x12, 0x34, 0, 255}},
      {15, {0x21, 0x43}, {17, 34, 51, 68}},
  };
  for (const Case& c : cases) {
    uint8_t out[16][4] = {};
    ASSERT_TRUE(DecodeBlock(c.format, c.bytes.data(), out));
    EXPECT_EQ(at(out, 0), c.expected) << "format " << c.format;
  }
  uint8_t out[16][4];
  // An unsupported format shows in two ways: DecodeBlock returns false, and the block size is 0,
  // which a caller can see before it reads any texel.
  for (uint32_t unsupported : {0u, 1u, 5u, 7u, 11u, 17u, 21u, 63u}) {
    EXPECT_FALSE(DecodeBlock(unsupported, std::vector<uint8_t>(16).data(), out));
    EXPECT_EQ(TextureFormatInfo(unsupported).block_bytes, 0u);
  }
}

TEST(DecodeBlock, Dxt1FourColoursAndPunchThrough) {
  uint8_t out[16][4];
  // colour0 is the greater, so there are four colours. Index 2 is (2 * colour0 + colour1) / 3,
  // here red 510 / 3 = 170 and blue 85; index 3 has the weights the other way round.
  auto opaque = colour_block(kRed565, kBlue565, kIndices0123);
  DecodeBlock(18, opaque.data(), out);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(at(out, row * 4 + 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(out, row * 4 + 1), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(out, row * 4 + 2), (Rgba{170, 0, 85, 255}));
    EXPECT_EQ(at(out, row * 4 + 3), (Rgba{85, 0, 170, 255}));
  }
  // colour0 <= colour1: the midpoint, and index 3 is transparent black.
  auto punch = colour_block(kBlue565, kRed565, kIndices0123);
  DecodeBlock(18, punch.data(), out);
  EXPECT_EQ(at(out, 2), (Rgba{127, 0, 127, 255}));
  EXPECT_EQ(at(out, 3), (Rgba{0, 0, 0, 0}));
  // Equal colours are the three-colour form too.
  auto equal = colour_block(kRed565, kRed565, kIndices0123);
  // Pins the four-colour condition as strictly greater: index 2 is red in either mode, but index 3
  // has to be transparent.
  DecodeBlock(18, equal.data(), out);
  EXPECT_EQ(at(out, 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(out, 3), (Rgba{0, 0, 0, 0}));
  // DXT3 and DXT5 colour blocks always use four colours.
  std::vector<uint8_t> dxt3(8, 0);
  // The eight zero bytes are the explicit alpha, so the mode shows in the colour alone:
  // four-colour index 3 is (blue + 2 * red) / 3 = (170, 0, 85), where the DXT1 rule would give
  // black.
  dxt3.insert(dxt3.end(), punch.begin(), punch.end());
  DecodeBlock(19, dxt3.data(), out);
  EXPECT_EQ(at(out, 3), (Rgba{170, 0, 85, 0}));
}

TEST(DecodeBlock, Dxt3ExplicitAlpha) {
  // Four bits of alpha a texel, low nibble first: byte 0x10 gives texel 0 the value 0 and texel 1
  // the value 1. Times 17 spreads 0..15 over 0..255 exactly.
  std::vector<uint8_t> block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  auto colour = colour_block(kRed565, kBlue565, 0);
  block.insert(block.end(), colour.begin(), colour.end());
  uint8_t out[16][4];
  DecodeBlock(19, block.data(), out);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(out[i][3], i * 17) << i;
    EXPECT_EQ(out[i][0], 255) << i;
  }
}

TEST(DecodeBlock, Dxt5AlphaInBothModes) {
  // Builds a DXT5 block whose texel i has alpha index i & 7, so each half of the block runs
  // through the whole table. The 16 three-bit indices make 48 bits, stored low byte first after
  // the two ends; the colour half is plain red.
  auto alpha_block = [](uint8_t a0, uint8_t a1) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint64_t(i & 7) << (3 * i);
    std::vector<uint8_t> b = {a0, a1};
    for (int k = 0; k < 6; ++k) b.push_back(uint8_t(bits >> (8 * k)));
    auto colour = colour_block(kRed565, kBlue565, 0);
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
  };
  struct Case {
    uint8_t a0, a1;
    // The alpha expected for each index. For 200 and 100, index 2 is (6 * 200 + 100) / 7 = 185
    // after cutting; for 100 and 200 the steps are fifths, so it is (4 * 100 + 200) / 5 = 120.
    uint8_t alpha[8];
  };
  // Equal ends take the six-value table: indices 6 and 7 are 0 and 255.
  const Case cases[] = {
      {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
      {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}},
      {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
  };
  for (const Case& c : cases) {
    const auto block = alpha_block(c.a0, c.a1);
    const std::string ends = std::to_string(c.a0) + "/" + std::to_string(c.a1);
    uint8_t out[16][4];
    DecodeBlock(20, block.data(), out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i][3], c.alpha[i & 7]) << ends << " " << i;
    EXPECT_EQ(at(out, 5), (Rgba{255, 0, 0, c.alpha[5]})) << ends;
    // The level walk decodes in lanes: the same values.
    uint8_t level[16][4];
    ASSERT_TRUE(ConvertLevelRgba(GuestTexels{block.data(), block.size()}, 20, 0, false, 4, 4, 4,
                                 kIdentitySwizzle, level[0], 16, 0, 0));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(level[i][3], c.alpha[i & 7]) << ends << " walk " << i;
    EXPECT_EQ(at(level, 5), (Rgba{255, 0, 0, c.alpha[5]})) << ends;
  }
}

class ConvertLevel : public test::TextureBench {
 protected:
  static constexpr uint32_t kAddress = 0xA0100000;
  // Converts an untiled level at kAddress into tight rows, with the pitch equal to the width.
  // Success is checked with EXPECT because gtest's ASSERT macros need a void function.
  std::vector<uint8_t> Convert(uint32_t format, uint32_t endian, uint32_t width, uint32_t height,
                               uint32_t swizzle = kIdentitySwizzle) {
    std::vector<uint8_t> out(width * height * 4);
    EXPECT_TRUE(ConvertLevelRgba(TexelsAt(base(), kAddress), format, endian, false, width, height,
                                 width, swizzle, out.data(), width * 4, 0, 0));
    return out;
  }
};

// The same four bytes are read as one 32-bit texel, as a 16-bit one and as four 8-bit ones. Mode 3
// does not change a 2-byte element, since it keeps the order inside each half. Single bytes trade
// places within their word in modes 1 and 2, and mode 3 leaves them where they are.
TEST_F(ConvertLevel, EndianModesByTexelSize) {
  const uint8_t bytes[4] = {0x0A, 0x0B, 0x0C, 0x0D};
  rex::WriteBytes(base(), kAddress, bytes, 4);
  struct Case {
    uint32_t endian;
    std::vector<uint8_t> rgba8;   // format 6: one texel
    std::vector<uint8_t> rg88;    // format 10: the first texel's two channels
    std::vector<uint8_t> bytes8;  // format 2: four texels' red channel
  };
  const Case cases[] = {
      {0, {0x0A, 0x0B, 0x0C, 0x0D}, {0x0A, 0x0B}, {0x0A, 0x0B, 0x0C, 0x0D}},
      {1, {0x0B, 0x0A, 0x0D, 0x0C}, {0x0B, 0x0A}, {0x0B, 0x0A, 0x0D, 0x0C}},
      {2, {0x0D, 0x0C, 0x0B, 0x0A}, {0x0B, 0x0A}, {0x0D, 0x0C, 0x0B, 0x0A}},
      {3, {0x0C, 0x0D, 0x0A, 0x0B}, {0x0A, 0x0B}, {0x0A, 0x0B, 0x0C, 0x0D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(6, c.endian, 1, 1), c.rgba8) << "endian " << c.endian;
    auto rg = Convert(10, c.endian, 1, 1);
    EXPECT_EQ((std::vector<uint8_t>{rg[0], rg[1]}), c.rg88) << "endian " << c.endian;
    auto l8 = Convert(2, c.endian, 4, 1);
    EXPECT_EQ((std::vector<uint8_t>{l8[0], l8[4], l8[8], l8[12]}), c.bytes8)
        << "endian " << c.endian;
  }
}

TEST_F(ConvertLevel, SwizzleSelectsChannelsAndConstants) {
  // The selector has three bits for each output channel, output 0 in the lowest.
  const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  rex::WriteBytes(base(), kAddress, bytes, 4);
  // out0 <- 2, out1 <- 1, out2 <- 4 (zero), out3 <- 5 (one)
  EXPECT_EQ(Convert(6, 0, 1, 1, 2 | (1 << 3) | (4 << 6) | (5 << 9)),
            (std::vector<uint8_t>{0x33, 0x22, 0x00, 0xFF}));
}

TEST_F(ConvertLevel, ReadsOutsideGuestMemoryFail) {
  std::vector<uint8_t> out(64 * 64 * 4);
  // The high window's last page: 4096 bytes are there, a 64x64 RGBA8 level is not.
  GuestTexels src = TexelsAt(base(), 0xFFFFF000);
  EXPECT_EQ(src.size, 4096u);
  EXPECT_FALSE(ConvertLevelRgba(src, 6, 0, true, 64, 64, 64, kIdentitySwizzle, out.data(), 256,
                                0, 0));
  // 32 * 32 * 4 is exactly 4096, so the last byte of the level is the last one there is, and the
  // level must still be accepted.
  EXPECT_TRUE(ConvertLevelRgba(src, 6, 0, false, 32, 32, 32, kIdentitySwizzle, out.data(), 128,
                               0, 0));
  std::vector<uint8_t> bc(1 << 16);
  EXPECT_FALSE(CopyBcLevel(src, 0, false, 32, 32, 32, 16, bc.data(), 512, 0, 0));

  // A tiled 32x32 level of 1- or 2-byte texels reaches past its tile's 1024
  // elements: byte 2559 or 3071 is its last, read from memory that runs on.
  const std::vector<uint8_t> held(4096, 0x5A);
  for (auto [format, last] : {std::pair{2u, 2560u}, std::pair{3u, 3072u}}) {
    SCOPED_TRACE(format);
    EXPECT_TRUE(ConvertLevelRgba({held.data(), last}, format, 0, true, 32, 32, 32, kIdentitySwizzle, out.data(),
                                 128, 0, 0));
    EXPECT_FALSE(ConvertLevelRgba({held.data(), last - 1}, format, 0, true, 32, 32, 32, kIdentitySwizzle,
                                  out.data(), 128, 0, 0));
  }
}

// The per-element reading of a level the walks must match: every element's
// place from TiledOffset2D, its words by EndianSwap32, decoded by DecodeBlock.
// Empty when an element lies outside `src`.
std::optional<std::vector<uint8_t>> reference_rgba(const GuestTexels& src, uint32_t format,
                                                   uint32_t endian, bool tiled, uint32_t width,
                                                   uint32_t height, uint32_t pitch_texels,
                                                   uint32_t swizzle, uint32_t x0, uint32_t y0) {
  const FormatInfo info = TextureFormatInfo(format);
  // k is 1 for formats with one texel per element and 4 for the block formats, so one loop serves
  // both. From here on places, pitches and the offset x0, y0 count elements, not texels.
  const uint32_t k = info.block_width;
  const uint32_t bytes = info.block_bytes;
  // Rounded up so that a cut block is still read: 5 texels need (5 + 3) / 4 = 2 blocks.
  const uint32_t wide = (width + k - 1) / k;
  const uint32_t rows = (height + k - 1) / k;
  // The given pitch is rounded down and can fall short of the level: 5 texels give 5 / 4 = 1 block
  // where 2 are needed, and rows would overlap without the max.
  const uint32_t pitch = std::max(wide, pitch_texels / k);
  // A one-byte texel has nothing to swap inside it, so its address moves instead. XOR 1 trades
  // neighbours and XOR 3 reverses a group of four: in mode 2 texel 0 is read from byte 3.
  const uint32_t flip = bytes == 1 ? (endian == 1 ? 1u : endian == 2 ? 3u : 0u) : 0u;
  std::vector<uint8_t> out(size_t(width) * height * 4);
  for (uint32_t by = 0; by < rows; ++by) {
    for (uint32_t bx = 0; bx < wide; ++bx) {
      // The offset goes in before tiling, because tiled places do not add up: the place of (x0 +
      // bx) is not that of x0 plus that of bx.
      const uint64_t index = tiled ? TiledOffset2D(x0 + bx, y0 + by, pitch, bytes)
                                   : uint64_t(y0 + by) * pitch + x0 + bx;
      const uint64_t offset = (index * bytes) ^ flip;
      // Tested after the flip, on the bytes really read. One element outside is enough to give up
      // the whole level, and the walks must refuse just those levels.
      if (offset + bytes > src.size) return std::nullopt;
      uint8_t block[16];
      std::memcpy(block, src.data + offset, bytes);
      // Blocks of 8 and 16 bytes are swapped one 32-bit word at a time; the words themselves stay
      // in order.
      if (bytes >= 4) {
        for (uint32_t w = 0; w < bytes; w += 4) {
          uint32_t v;
          std::memcpy(&v, block + w, 4);
          v = EndianSwap32(v, endian);
          std::memcpy(block + w, &v, 4);
        }
      } else if (bytes == 2 && (endian == 1 || endian == 2)) {
        std::swap(block[0], block[1]);
      }
      uint8_t texels[16][4];
      DecodeBlock(format, block, texels);
      for (uint32_t t = 0; t < k * k; ++t) {
        const uint32_t x = bx * k + t % k;
        const uint32_t y = by * k + t / k;
        // Drops the part of an edge block outside the level: at width 5 the second block gives
        // only x = 4.
        if (x >= width || y >= height) continue;
        for (uint32_t c = 0; c < 4; ++c) {
          const uint32_t s = (swizzle >> (3 * c)) & 7;
          out[(size_t(y) * width + x) * 4 + c] = s < 4 ? texels[t][s] : s == 4 ? 0 : 255;
        }
      }
    }
  }
  return out;
}

// The block copy done one block at a time: the same placing and word swaps, but the blocks stay
// compressed and the rows are packed tight. Sizes, pitch and offset all count blocks. Empty when a
// block lies outside `src`.
std::optional<std::vector<uint8_t>> reference_bc(const GuestTexels& src, uint32_t endian,
                                                 bool tiled, uint32_t wide, uint32_t rows,
                                                 uint32_t pitch, uint32_t bytes, uint32_t x0,
                                                 uint32_t y0) {
  std::vector<uint8_t> out(size_t(wide) * rows * bytes);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < wide; ++x) {
      const uint64_t index = tiled ? TiledOffset2D(x0 + x, y0 + y, pitch, bytes)
                                   : uint64_t(y0 + y) * pitch + x0 + x;
      // No address flip is needed, since the swaps stay inside a block of 8 or 16 bytes.
      if ((index + 1) * bytes > src.size) return std::nullopt;
      for (uint32_t w = 0; w < bytes; w += 4) {
        uint32_t v;
        std::memcpy(&v, src.data + index * bytes + w, 4);
        v = EndianSwap32(v, endian);
        std::memcpy(&out[(size_t(y) * wide + x) * bytes + w], &v, 4);
      }
    }
  }
  return out;
}

// The run-wise walks against the element-wise reading, over sizes that cut
// tiles, pitches wider than the level, mip offsets, every format and endian
// mode, with and without byte shuffles, and levels running off the end of
// guest memory.
TEST_F(ConvertLevel, WalksMatchTheElementWiseReading) {
  std::vector<uint8_t> noise(1 << 20);
  uint32_t seed = 12345;
  for (uint8_t& b : noise) {
    // The fixed seed gives the same noise on each run. The top byte is taken because the low bits
    // of such a multiply-and-add sequence repeat after few steps.
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  rex::WriteBytes(base(), kAddress, noise.data(), noise.size());
  rex::WriteBytes(base(), 0xFFFF0000, noise.data(), 0x10000);
  struct Shape {
    uint32_t width, height, pitch, x0, y0;
  };
  const Shape shapes[] = {{1, 1, 1, 0, 0},     {5, 3, 5, 0, 0},    {32, 32, 32, 0, 0},
                          {40, 20, 64, 0, 0},  {64, 64, 64, 0, 0}, {100, 70, 128, 0, 0},
                          {16, 16, 64, 16, 0}, {8, 32, 32, 0, 16}, {36, 12, 96, 3, 5},
                          {128, 12, 128, 0, 0}};  // a whole tile's width of 4x4 blocks, a row pair and one more
  // The second source has 0x4000 = 16384 bytes before the end: a 64x64 level of 4-byte texels just
  // fits, and the 100x70 one with pitch 128 does not.
  const GuestTexels sources[] = {TexelsAt(base(), kAddress), TexelsAt(base(), 0xFFFFC000)};
  const uint32_t swizzles[] = {kIdentitySwizzle, 2 | (1 << 3) | (4 << 6) | (5 << 9)};
  int compared = 0;
  int refused = 0;
  for (bool shuffle : {true, false}) {
    // On a CPU without byte shuffles both passes take the plain path, and the results must still
    // match.
    untile::UseByteShuffle() = shuffle && untile::CpuHasByteShuffle();
    for (const GuestTexels& src : sources) {
      for (const Shape& s : shapes) {
        for (bool tiled : {false, true}) {
          for (uint32_t endian = 0; endian < 4; ++endian) {
            for (uint32_t format : {2u, 3u, 4u, 6u, 10u, 15u, 18u, 19u, 20u}) {
              for (uint32_t swizzle : swizzles) {
                const auto expected = reference_rgba(src, format, endian, tiled, s.width, s.height,
                                                     s.pitch, swizzle, s.x0, s.y0);
                std::vector<uint8_t> out(size_t(s.width) * s.height * 4);
                const bool ok = ConvertLevelRgba(src, format, endian, tiled, s.width, s.height,
                                                 s.pitch, swizzle, out.data(), s.width * 4, s.x0,
                                                 s.y0);
                // The answer itself has to match: a walk that refuses too much is as wrong as one
                // that reads past the end.
                ASSERT_EQ(ok, expected.has_value())
                    << format << " " << s.width << "x" << s.height << " tiled " << tiled;
                if (ok) {
                  ASSERT_EQ(out, *expected) << "format " << format << " endian " << endian << " "
                                            << s.width << "x" << s.height << " tiled " << tiled
                                            << " shuffle " << shuffle;
                }
                (ok ? compared : refused)++;
              }
            }
            // The copy takes block units, so the shape is turned from texels to blocks: 36x12 with
            // pitch 96 at (3, 5) becomes 9x3 with pitch 24 at (0, 1).
            for (uint32_t bytes : {8u, 16u}) {
              const uint32_t wide = (s.width + 3) / 4;
              const uint32_t rows = (s.height + 3) / 4;
              const uint32_t pitch = std::max(wide, s.pitch / 4);
              const auto expected =
                  reference_bc(src, endian, tiled, wide, rows, pitch, bytes, s.x0 / 4, s.y0 / 4);
              std::vector<uint8_t> out(size_t(wide) * rows * bytes);
              const bool ok = CopyBcLevel(src, endian, tiled, wide, rows, pitch, bytes, out.data(),
                                          wide * bytes, s.x0 / 4, s.y0 / 4);
              ASSERT_EQ(ok, expected.has_value()) << bytes << " " << s.width << "x" << s.height;
              if (ok) {
                EXPECT_EQ(out, *expected) << bytes << " endian " << endian;
              }
            }
          }
        }
      }
    }
  }
  // The switch is kept outside this test, so it is put back to what the CPU supports.
  untile::UseByteShuffle() = untile::CpuHasByteShuffle();
  // Keeps the test from passing by comparing nothing. The two counts cover the 5760 RGBA
  // conversions; block copies are not counted.
  EXPECT_GT(compared, 1000);
  EXPECT_GT(refused, 10);  // the high window's last pages hold only the small levels
}

TEST_F(ConvertLevel, BuildMipsBoxFiltersWithEdgeClamp) {
  // A 1x4 column: every level repeats its one column.
  const uint8_t column[16] = {0, 0, 0, 0, 4, 8, 12, 255, 10, 10, 10, 10, 20, 20, 20, 20};
  PreparedTexture t;
  BuildRgbaMips(t, column, 1, 4, 3);
  ASSERT_TRUE(t.ready);
  ASSERT_EQ(t.levels.size(), 3u);
  EXPECT_EQ(t.levels[1].width, 1u);
  EXPECT_EQ(t.levels[1].height, 2u);
  // Rows are padded to 256 bytes, even for a single 4-byte texel, so level 1 begins after four
  // rows, level 2 after two more, and the whole takes seven.
  EXPECT_EQ(t.levels[1].row_pitch, 256u);
  EXPECT_EQ(t.levels[1].offset, 4u * 256);
  EXPECT_EQ(t.levels[2].offset, 6u * 256);
  EXPECT_EQ(t.data.size(), 7u * 256);
  // (a + b + c + d + 2) >> 2 with a = b and c = d.
  EXPECT_EQ((Rgba{Texel(t, 1, 0, 0)[0], Texel(t, 1, 0, 0)[1], Texel(t, 1, 0, 0)[2],
                  Texel(t, 1, 0, 0)[3]}),
            (Rgba{2, 4, 6, 128}));
  // (10 + 10 + 20 + 20 + 2) >> 2 = 15. Level 2 is then filtered from the rounded values of level
  // 1, not from the source: 36 >> 2 = 9.
  EXPECT_EQ(Texel(t, 1, 0, 1)[0], 15);
  EXPECT_EQ(Texel(t, 2, 0, 0)[0], (2 + 2 + 15 + 15 + 2) >> 2);

  // A 3x2 image: 3x2, then 1x1 from columns 0 and 1 of both rows, over a
  // record that held a compressed texture: it is all RGBA again.
  const uint8_t wide[24] = {4, 0, 0, 0, 8, 0, 0, 0, 99, 0, 0, 0, 12, 0, 0, 0, 17, 0, 0, 0, 99, 0, 0, 0};
  // Stale fields that BuildRgbaMips must overwrite; if they stayed, the RGBA rows would be taken
  // for rows of 4x4 blocks.
  t.format = TextureFormat::kBc3Unorm;
  t.block_bytes = 16;
  t.block_width = 4;
  BuildRgbaMips(t, wide, 3, 2, 2);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  EXPECT_EQ(t.block_bytes, 4u);
  EXPECT_EQ(t.block_width, 1u);
  EXPECT_EQ(t.width, 3u);
  EXPECT_EQ(t.height, 2u);
  EXPECT_EQ(t.levels[1].width, 1u);
  // 43 >> 2 = 10. The odd third column, all 99, has no part in level 1, since a width of 3 halves
  // to 1.
  EXPECT_EQ(Texel(t, 1, 0, 0)[0], (4 + 8 + 12 + 17 + 2) >> 2);
  EXPECT_EQ(Texel(t, 0, 2, 1)[0], 99);
}

class PrepareTextureTest : public test::TextureBench {
 protected:
  static constexpr uint32_t kPhysical = 0x00100000;
  static constexpr uint32_t kData = 0xA0100000;
  // The mip address as a fetch constant gives it; the constant after it is the view through which
  // the same memory is written and read.
  static constexpr uint32_t kMips = 0x00200000;
  static constexpr uint32_t kMipData = 0xA0200000;
};

TEST_F(PrepareTextureTest, TiledRgbaWithPitchRoundTrips) {
  FetchFields s{.format = 6, .width = 40, .height = 20, .tiled = true, .pitch_texels = 64};
  std::vector<uint8_t> texels(40 * 20 * 4);
  // i / 160 adds the row number. Without it the pattern would come round after 8 rows, as 8 * 160
  // * 7 is a multiple of 256, and a row taken from 8 rows away would pass.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + i / 160);
  WriteBlocks(kData, texels, 40, 20, 64, 4, true);
  PreparedTexture t = Prepare(MakeFetch(s));
  ASSERT_TRUE(t.ready);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  ASSERT_EQ(t.levels.size(), 1u);
  for (uint32_t y = 0; y < 20; ++y) {
    ASSERT_EQ(0, std::memcmp(Texel(t, 0, 0, y), &texels[y * 160], 160)) << "row " << y;
  }
}

// The data is not cleared before it is written: each level's texels are
// written whole and the rest of each row's pitch is cleared, whatever a
// record used before held there.
TEST_F(PrepareTextureTest, EveryByteIsWrittenOverWhatTheRecordHeldBefore) {
  std::vector<uint8_t> texels(40 * 20 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + 1);
  WriteBlocks(kData, texels, 40, 20, 64, 4, true);
  std::vector<uint8_t> blocks(4 * 8);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 37 + 11);
  struct Case {
    const char* name;
    FetchFields fetch;
    uint32_t written_row;  // bytes of texels or blocks in each row of level 0
  };
  const Case cases[] = {
      {"RGBA decode with mips",
       {.format = 6, .width = 40, .height = 20, .tiled = true, .pitch_texels = 64, .mip_max_level = 5},
       160},
      {"BC copy", {.format = 18, .width = 8, .height = 8, .tiled = true}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fetch.format == 18) WriteBlocks(kData, blocks, 2, 2, 32, 8, true);
    const PreparedTexture fresh = Prepare(MakeFetch(c.fetch));
    ASSERT_TRUE(fresh.ready);
    PreparedTexture reused;
    // Already the size of the result, so resizing changes no byte: whatever the preparation leaves
    // unwritten keeps 0xEE and differs from the fresh record.
    reused.data.assign(fresh.data.size(), 0xEE);
    const GuestTextureFetchConstant fetch = MakeFetch(c.fetch);
    PrepareTexture(base(), fetch, TranslateTextureAddress(fetch.base_address()), 0x40001000, {}, reused);
    ASSERT_TRUE(reused.ready);
    ASSERT_EQ(reused.data.size(), fresh.data.size());
    EXPECT_TRUE(std::equal(reused.data.begin(), reused.data.end(), fresh.data.begin()));
    EXPECT_EQ(reused.data[c.written_row], 0);  // the first byte past the first row's texels
    EXPECT_NE(reused.data[0], 0xEE);
  }
}

TEST_F(PrepareTextureTest, UntiledOddSizedDxt5IsDecodedNotKept) {
  // 12x8 is not a power of two: untiled BC data can only be decoded.
  std::vector<uint8_t> blocks;
  for (int b = 0; b < 6; ++b) {
    // Both alpha ends are equal and the indices are 0, so block b has alpha 40 * b throughout, 0
    // to 200, which tells the six blocks apart.
    std::vector<uint8_t> block = {uint8_t(40 * b), uint8_t(40 * b), 0, 0, 0, 0, 0, 0};
    auto colour = colour_block(b % 2 ? kRed565 : kBlue565, 0, 0);
    block.insert(block.end(), colour.begin(), colour.end());
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  WriteBlocks(kData, blocks, 3, 2, 3, 16, false);
  PreparedTexture t = Prepare(MakeFetch({.format = 20, .width = 12, .height = 8}));
  ASSERT_TRUE(t.ready);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  for (int b = 0; b < 6; ++b) {
    // Looks at the last texel of each block, so that a misplaced block shows: block 4 is checked
    // at (7, 7).
    const uint8_t* texel = Texel(t, 0, (b % 3) * 4 + 3, (b / 3) * 4 + 3);
    EXPECT_EQ((Rgba{texel[0], texel[1], texel[2], texel[3]}),
              (b % 2 ? Rgba{255, 0, 0, uint8_t(40 * b)} : Rgba{0, 0, 255, uint8_t(40 * b)}))
        << "block " << b;
  }
}

TEST_F(PrepareTextureTest, Dxt1WithSwizzleIsDecodedAndSwizzled) {
  auto block = colour_block(kRed565, kBlue565, kIndices0123);
  WriteBlocks(kData, block, 1, 1, 8, 8, true);
  // Red and blue exchanged, alpha from the constant one.
  const uint32_t swizzle = 2 | (1 << 3) | (0 << 6) | (5 << 9);
  // Blocks kept as BC1 would hold their channels in the stored order, so a swizzle that reorders
  // them means decoding to RGBA, even for a tiled texture.
  PreparedTexture t =
      Prepare(MakeFetch({.format = 18, .width = 4, .height = 4, .tiled = true, .swizzle = swizzle}));
  ASSERT_TRUE(t.ready);
  EXPECT_EQ(t.format, TextureFormat::kRgba8Unorm);
  const uint8_t* red = Texel(t, 0, 0, 2);
  EXPECT_EQ((Rgba{red[0], red[1], red[2], red[3]}), (Rgba{0, 0, 255, 255}));
}

TEST_F(PrepareTextureTest, TiledBcKeepsBlocksWithEveryEndianMode) {
  // The BC copy and the RGBA decode read the same texels for each mode.
  std::vector<uint8_t> blocks(4 * 16);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 37 + 11);
  for (uint32_t endian = 0; endian < 4; ++endian) {
    WriteBlocks(kData, blocks, 2, 2, 32, 16, true);
    FetchFields s{.format = 20, .width = 8, .height = 8, .tiled = true, .endian = endian};
    PreparedTexture bc = Prepare(MakeFetch(s));
    ConversionContext decode;
    decode.options.bc_textures = false;
    PreparedTexture rgba = Prepare(MakeFetch(s), decode);
    ASSERT_TRUE(bc.ready && rgba.ready);
    ASSERT_EQ(bc.format, TextureFormat::kBc3Unorm);
    EXPECT_EQ(bc.block_bytes, 16u);
    EXPECT_EQ(bc.block_width, 4u);
    ASSERT_EQ(bc.levels.size(), 1u);
    EXPECT_EQ(bc.levels[0].rows, 2u);
    EXPECT_EQ(bc.levels[0].row_pitch, 256u);
    // The kept blocks are decoded here and compared with the other record, not with the source
    // bytes, whose order the endian mode changes.
    for (uint32_t by = 0; by < 2; ++by) {
      for (uint32_t bx = 0; bx < 2; ++bx) {
        uint8_t texels[16][4];
        DecodeBlock(20, bc.data.data() + by * 256 + bx * 16, texels);
        for (int i = 0; i < 16; ++i) {
          const uint8_t* expected = Texel(rgba, 0, bx * 4 + i % 4, by * 4 + i / 4);
          ASSERT_EQ(0, std::memcmp(texels[i], expected, 4))
              << "endian " << endian << " block " << bx << "," << by << " texel " << i;
        }
      }
    }
  }
}

TEST_F(PrepareTextureTest, PackedMipsPlaceASmallLevelZero) {
  struct Case {
    uint32_t format, width, height;
    uint32_t x, y;  // offset in blocks
  };
  const Case cases[] = {
      {18, 16, 16, 4, 0},   // BC1: 16 texels in x
      {18, 32, 16, 0, 4},   // wider than high: 16 texels in y
      {6, 16, 16, 16, 0},   // RGBA8: 16 texels in x
      {6, 32, 16, 0, 16},
  };
  for (const Case& c : cases) {
    // Clears what the last case left, so that a level read from the wrong place gives zeros.
    rex::FillBytes(base(), kData, 0, 1 << 16);
    const uint32_t bytes = TextureFormatInfo(c.format).block_bytes;
    const uint32_t k = TextureFormatInfo(c.format).block_width;
    std::vector<uint8_t> blocks((c.width / k) * (c.height / k) * bytes);
    // Values run from 1 to 251, never 0, so cleared memory cannot pass for texels.
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i % 251 + 1);
    // A small packed level 0 sits away from the tile's corner: 16x16 texels start 16 texels along
    // x, which is 4 blocks in BC1 and 16 elements in RGBA8.
    WriteBlocks(kData, blocks, c.width / k, c.height / k, c.width / k, bytes, true, c.x, c.y);
    PreparedTexture t = Prepare(MakeFetch({.format = c.format,
                                           .width = c.width,
                                           .height = c.height,
                                           .tiled = true,
                                           .packed_mips = true}));
    ASSERT_TRUE(t.ready);
    const PreparedLevel& l = t.levels[0];
    const size_t row_bytes = (c.width / k) * bytes;
    for (uint32_t r = 0; r < l.rows; ++r) {
      EXPECT_EQ(0, std::memcmp(t.data.data() + l.offset + r * l.row_pitch, &blocks[r * row_bytes],
                               row_bytes))
          << "format " << c.format << " " << c.width << "x" << c.height << " row " << r;
    }
  }
}

TEST_F(PrepareTextureTest, BcMipChainFollowsTheGuestLevels) {
  // 64x64 BC1, six mips, no mip tail: each level fills 32x32 blocks (8 KiB).
  FetchFields s{.format = 18, .width = 64, .height = 64, .tiled = true, .mip_max_level = 6,
              .mip_address = kMips};
  std::vector<std::vector<uint8_t>> levels;
  for (uint32_t i = 0; i < 7; ++i) {
    // Blocks across are 16, 8, 4, 2, 1, 1, 1: a level under 4 texels wide still takes a whole
    // block.
    uint32_t blocks_wide = std::max((64u >> i) / 4, 1u);
    std::vector<uint8_t> blocks(blocks_wide * blocks_wide * 8);
    for (size_t b = 0; b < blocks.size(); ++b) blocks[b] = uint8_t(b * 3 + i * 50 + 1);
    // Level 0 has its own address. The mips start at theirs and lie 32 * 32 * 8 = 8192 bytes
    // apart, however small they are.
    uint32_t address = i == 0 ? kData : kMipData + (i - 1) * 8192;
    uint32_t pitch = i == 0 ? blocks_wide : std::max(((64u >> i) + 3) / 4, 1u);
    WriteBlocks(address, blocks, blocks_wide, blocks_wide, pitch, 8, true);
    levels.push_back(blocks);
  }
  PreparedTexture t = Prepare(MakeFetch(s));
  ASSERT_TRUE(t.ready);
  ASSERT_EQ(t.levels.size(), 7u);
  uint64_t offset = 0;
  for (uint32_t i = 0; i < 7; ++i) {
    const PreparedLevel& l = t.levels[i];
    EXPECT_EQ(l.width, std::max(64u >> i, 1u));
    EXPECT_EQ(l.offset, offset);
    offset += l.rows * l.row_pitch;
    uint32_t row_bytes = std::max(l.width / 4, 1u) * 8;
    for (uint32_t r = 0; r < l.rows; ++r) {
      ASSERT_EQ(0, std::memcmp(t.data.data() + l.offset + r * l.row_pitch,
                               &levels[i][r * row_bytes], row_bytes))
          << "level " << i << " row " << r;
    }
  }
  // The level count follows the mip max level; the mip address is needed.
  s.mip_max_level = 2;
  // Max level 2 gives levels 0 to 2. With mip address 0 level 0 alone is left, although the max
  // level is still 2.
  EXPECT_EQ(Prepare(MakeFetch(s)).levels.size(), 3u);
  s.mip_address = 0;
  EXPECT_EQ(Prepare(MakeFetch(s)).levels.size(), 1u);
}

TEST_F(PrepareTextureTest, BcMipTailSharesOneTile) {
  // 64x64 BC1 with packed mips: level 1 stands alone, levels 2..6 share the
  // tile after it, placed 16, 8, 4 texels across, then down the tile.
  FetchFields s{.format = 18, .width = 64, .height = 64, .tiled = true, .mip_max_level = 6,
              .packed_mips = true, .mip_address = kMips};
  const uint32_t tail = kMipData + 8192;
  const uint32_t tail_pitch = 4;  // blocks
  struct Placed {
    uint32_t level, x, y;
  };
  // Offsets are in blocks: level 2 at x = 4 is 16 texels across, and level 5 at y = 2 is 8 texels
  // down. None overlap: level 3 covers blocks 2 and 3 in x, level 2 blocks 4 to 7.
  const Placed placed[] = {{2, 4, 0}, {3, 2, 0}, {4, 1, 0}, {5, 0, 2}, {6, 0, 1}};
  for (const Placed& p : placed) {
    uint32_t blocks_wide = std::max((64u >> p.level) / 4, 1u);
    // One value fills a level, 32 for level 2 up to 96 for level 6, so the first byte prepared
    // tells which level was read.
    std::vector<uint8_t> blocks(blocks_wide * blocks_wide * 8, uint8_t(p.level * 16));
    WriteBlocks(tail, blocks, blocks_wide, blocks_wide, tail_pitch, 8, true, p.x, p.y);
  }
  PreparedTexture t = Prepare(MakeFetch(s));
  ASSERT_TRUE(t.ready);
  ASSERT_EQ(t.levels.size(), 7u);
  for (const Placed& p : placed) {
    EXPECT_EQ(t.data[t.levels[p.level].offset], uint8_t(p.level * 16)) << "level " << p.level;
  }
}

TEST_F(PrepareTextureTest, RgbaLevelCountFollowsMipMaxUnlessAllMips) {
  FetchFields s{.format = 6, .width = 16, .height = 8};
  EXPECT_EQ(Prepare(MakeFetch(s)).levels.size(), 1u);
  ConversionContext all;
  all.options.all_mips = true;
  // 16x8 halves to 8x4, 4x2, 2x1 and 1x1, five levels in all; a max level of 15 is cut to the same
  // number.
  EXPECT_EQ(Prepare(MakeFetch(s), all).levels.size(), 5u);
  s.mip_max_level = 2;
  EXPECT_EQ(Prepare(MakeFetch(s)).levels.size(), 3u);
  s.mip_max_level = 15;
  EXPECT_EQ(Prepare(MakeFetch(s)).levels.size(), 5u);
}

TEST_F(PrepareTextureTest, CreationLogShowsTheFetchWords) {
  // A tiled 64-texel pitch sets word 0 apart from word 1's format and address.
  FetchFields s{.format = 6, .width = 8, .height = 4, .tiled = true, .pitch_texels = 64,
                .mip_max_level = 2};
  ConversionContext ctx;
  ctx.options.log_creation = true;
  tb::test::LogCapture log;
  ASSERT_TRUE(Prepare(MakeFetch(s), ctx, 0x40001000).ready);
  // Swizzle 688 is hexadecimal for 0 | 1 << 3 | 2 << 6 | 3 << 9, the channels in order, and d3
  // shows the same value one bit higher.
  EXPECT_TRUE(log.Contains("TBNATIVE texture 40001000: d0 80800000 d3 00000D10 fmt 6 8x4 pitch 64 "
                           "tiled 1 endian 0 swizzle 688 d4 00000080 d5 00000200 levels 3"));
}

TEST_F(PrepareTextureTest, UnsupportedFormatAndOutOfRangeTexelsStayNotReady) {
  EXPECT_FALSE(Prepare(MakeFetch({.format = 7})).ready);
  tb::test::LogCapture log;
  EXPECT_FALSE(
      Prepare(MakeFetch({.format = 6, .width = 64, .height = 64, .base = 0xFFFFF000})).ready);
  EXPECT_TRUE(log.Contains("lie outside guest memory"));
}

}  // namespace
}  // namespace tb::native_gpu

// Physical addresses and the physical views are read through the view at
// 0xA0000000; the stand-in's memory (its textures and the game's physical
// allocations, from 0x40000000) and the high window at their own addresses.
TEST(TranslateTextureAddress, OnlyPhysicalAddressesGoThroughTheView) {
  struct Case {
    uint32_t fetch, read;
  };
  // 0 stays 0 and does not become the start of the view. Below 0x20000000 the view's base is
  // added: 0x00600000 becomes 0xA0600000, and 0xC0600000 leads to the same place. The low 12 bits
  // are dropped, so 0x6FFFF123 becomes 0x6FFFF000.
  for (const Case c : {Case{0, 0}, Case{0x00600000, 0xA0600000}, Case{0x1FFFF000, 0xBFFFF000},
                       Case{0x20000000, 0x20000000}, Case{0x41234000, 0x41234000}, Case{0x6FFFF123, 0x6FFFF000},
                       Case{0x9FFFF000, 0x9FFFF000}, Case{0xA0600000, 0xA0600000}, Case{0xC0600000, 0xA0600000},
                       Case{0xE0200000, 0xE0200000}})
    EXPECT_EQ(tb::native_gpu::TranslateTextureAddress(c.fetch), c.read) << std::hex << c.fetch;
}
