// Solid texel fills by format, level pitches and sizes, the texture
// operation's headers by kind and the per-level colour fill.
#include <gtest/gtest.h>

#include <array>

#include "render_device/render_device.h"
#include "support/d3d_fixture.h"

namespace {

using namespace tb;

constexpr uint32_t kDest = 0x82FA0000, kInfo = 0x82FA8000, kRecord = 0x82FA9000;
constexpr uint32_t kHeader = 0x82FA9100, kData = 0x40100000;

class TextureLevelsTest : public tb::test::D3DBench {
 protected:
  void SetUp() override {
    D3DBench::SetUp();
    InstallFunctionTable();
    // Colour n: R = 0x10 n, G = 0x80, B = 0xFF - n.
    for (uint32_t n = 0; n < 9; ++n) {
      WriteU8(0x82F04630 + 8 * n + 4, uint8_t(0x10 * n));
      WriteU8(0x82F04630 + 8 * n + 5, 0x80);
      WriteU8(0x82F04630 + 8 * n + 6, uint8_t(0xFF - n));
    }
  }
  void WriteInfo(uint32_t at, uint32_t format, uint32_t bw, uint32_t bh, uint32_t bytes) {
    WriteU32(at, format);
    WriteU32(at + 4, bw);
    WriteU32(at + 8, bh);
    WriteU32(at + 12, bytes);
  }
  std::vector<uint8_t> Bytes(uint32_t a, size_t n) const {
    std::vector<uint8_t> v(n);
    rex::ReadBytes(base(), a, v.data(), n);
    return v;
  }
};

TEST_F(TextureLevelsTest, SolidFillWritesEachFormatsUnits) {
  WriteU8(0x82F04630 + 8 + 4, 0xFF);
  WriteU8(0x82F04630 + 8 + 5, 0x80);
  WriteU8(0x82F04630 + 8 + 6, 0x00);
  WriteU8(0x82F04630 + 16 + 4, 0x80);
  WriteU8(0x82F04630 + 16 + 5, 0x00);
  WriteU8(0x82F04630 + 16 + 6, 0xFF);
  // Every channel apart, with the bits each packing keeps set.
  WriteU8(0x82F04630 + 24 + 4, 0x12);
  WriteU8(0x82F04630 + 24 + 5, 0x5C);
  WriteU8(0x82F04630 + 24 + 6, 0xA6);
  struct Case {
    uint32_t format, colour;
    std::vector<uint8_t> unit;
  };
  const Case cases[] = {
      {0x1A200086, 1, {0xFF, 0x00, 0x80, 0xFF}},
      {0x18280186, 1, {0xFF, 0xFF, 0x80, 0x00}},
      {0x28280044, 1, {0xFC, 0x00}},
      {0x28280045, 1, {0xFE, 0x00}},
      {0x18280043, 2, {0xC0, 0x1F}},
      {0x28280044, 3, {0x12, 0xF4}},
      {0x28280045, 3, {0x11, 0x74}},
      {0x18280043, 3, {0x89, 0x74}},
      {0x1828004F, 1, {0xFF, 0x06}},
      {0x1A20007D, 2, std::vector<uint8_t>(8, 0xDD)},
      {0x1A200152, 1, {0xFC, 0x00, 0, 0, 0, 0, 0, 0}},
      {0x1A200153, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0x00, 0, 0, 0, 0, 0, 0}},
      {0x1A200154, 1, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFC, 0x00, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    rex::FillBytes(base(), kDest, 0x55, 256);
    const uint32_t pitch = uint32_t(3 * c.unit.size() + 4);
    Call(slots::FillTexelsSolid, {kDest, c.format, 3, 2, pitch, c.colour});
    for (uint32_t row = 0; row < 2; ++row) {
      for (uint32_t u = 0; u < 3; ++u)
        EXPECT_EQ(Bytes(kDest + row * pitch + u * c.unit.size(), c.unit.size()), c.unit)
            << std::hex << c.format;
      // The bytes between a row's end and the next row stay.
      EXPECT_EQ(ReadU8(kDest + row * pitch + 3 * c.unit.size()), 0x55u);
    }
  }
  rex::FillBytes(base(), kDest, 0x55, 16);
  Call(slots::FillTexelsSolid, {kDest, 0x1A200155, 2, 2, 8, 1});
  Call(slots::FillTexelsSolid, {kDest, 0x1A200086, 0, 2, 8, 1});
  Call(slots::FillTexelsSolid, {kDest, 0x1A200086, 2, 0, 8, 1});
  Call(slots::FillTexelsSolid, {kDest, 0x1A200086, 0xFFFFFFFF, 2, 8, 1});  // counts are signed
  Call(slots::FillTexelsSolid, {kDest, 0x1A200086, 2, 0xFFFFFFFF, 8, 1});
  EXPECT_EQ(ReadU32(kDest), 0x55555555u);
  // One unit of one row is the least that is written.
  Call(slots::FillTexelsSolid, {kDest, 0x1A200086, 1, 1, 8, 1});
  EXPECT_EQ(Bytes(kDest, 8), (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0xFF, 0x55, 0x55, 0x55, 0x55}));
  EXPECT_EQ(ReadU32(kDest + 8), 0x55555555u);
}

TEST_F(TextureLevelsTest, LevelPitchRoundsToWholeBlocksOf32) {
  WriteInfo(kInfo, 0x1A200152, 4, 4, 8);
  EXPECT_EQ(Call(slots::LevelPitch, {100, 0, kInfo, 0}).u32(), 256u);
  // Level 2 of 100 texels is 128 >> 2 = 32 texels: 8 blocks, 32 after rounding.
  EXPECT_EQ(Call(slots::LevelPitch, {100, 0, kInfo, 2}).u32(), 256u);
  // 64 x 64 at level 2: 4 block rows, rounded up to 32, of a 256-byte pitch.
  EXPECT_EQ(Call(slots::TextureLevelSize, {64, 64, kInfo, 2}).u32(), 8192u);
  EXPECT_EQ(Call(slots::TextureLevelsSize, {64, 64, kInfo, 0}).u32(), 0u);
  WriteInfo(kInfo, 0x18280086, 1, 1, 4);
  EXPECT_EQ(Call(slots::LevelPitch, {10, 0, kInfo, 0}).u32(), 256u);  // 128, then 256
  WriteInfo(kInfo, 0x18280186, 1, 1, 4);
  EXPECT_EQ(Call(slots::LevelPitch, {10, 0, kInfo, 0}).u32(), 128u);
  tb::test::LogCapture log;
  WriteInfo(kInfo, 0x18280186, 0, 1, 4);
  EXPECT_EQ(Call(slots::LevelPitch, {10, 0, kInfo, 0}).u32(), 0u);
  EXPECT_TRUE(log.Contains("trap"));
}

// The format table's first match alone is copied, four words and no more;
// its last entry is searched and what lies past it is not.
TEST_F(TextureLevelsTest, FormatInfoIsTheTablesFirstMatchAlone) {
  constexpr uint32_t kTable = 0x82F04678, kOut = 0x82F83100;
  WriteInfo(kTable + 16 * 3, 0x1A200152, 4, 4, 8);
  WriteInfo(kTable + 16 * 4, 0x1A200152, 1, 1, 2);
  WriteInfo(kTable + 16 * 35, 0x28280044, 1, 2, 2);
  WriteInfo(kTable + 16 * 36, 0x28280045, 1, 1, 2);
  struct Case {
    uint32_t format;
    std::array<uint32_t, 4> out;
  };
  const Case cases[] = {
      {0x1A200152, {0x1A200152, 4, 4, 8}},
      {0x28280044, {0x28280044, 1, 2, 2}},
      {0x28280045, {0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5}},
  };
  for (const Case& c : cases) {
    rex::FillBytes(base(), kOut, 0xA5, 20);
    Call(slots::FindTextureFormatInfo, {c.format, kOut});
    for (unsigned w = 0; w < 4; ++w)
      EXPECT_EQ(ReadU32(kOut + 4 * w), c.out[w]) << std::hex << c.format << " word " << w;
    EXPECT_EQ(ReadU32(kOut + 16), 0xA5A5A5A5u) << std::hex << c.format;
  }
}

// Pitches and sizes take the width and height apart: a format whose pitch
// rounds to 256 makes them differ when the two are swapped.
TEST_F(TextureLevelsTest, LevelSizesTakeWidthHeightAndLevelApart) {
  WriteInfo(kInfo, 0x28280044, 1, 1, 2);
  EXPECT_EQ(Call(slots::TextureLevelSize, {8, 256, kInfo, 0}).u32(), 65536u);
  EXPECT_EQ(Call(slots::TextureLevelSize, {256, 8, kInfo, 0}).u32(), 16384u);
  EXPECT_EQ(Call(slots::TextureLevelsSize, {8, 256, kInfo, 2}).u32(), 65536u + 32768u);
  EXPECT_EQ(Call(slots::TextureLevelsSize, {256, 8, kInfo, 2}).u32(), 16384u + 8192u);
  // Rows are counted in the block's height, not its width.
  WriteInfo(kInfo, 0x18280186, 1, 4, 4);
  EXPECT_EQ(Call(slots::TextureLevelSize, {32, 256, kInfo, 0}).u32(), 64u * 128u);
  // Level 0 keeps the width; later levels halve its power of two, and from
  // level 32 on a level is one texel.
  WriteInfo(kInfo, 0x18280186, 1, 1, 4);
  EXPECT_EQ(Call(slots::LevelPitch, {200, 0, kInfo, 0}).u32(), 224u * 4u);
  EXPECT_EQ(Call(slots::LevelPitch, {200, 0, kInfo, 1}).u32(), 128u * 4u);
  EXPECT_EQ(Call(slots::LevelPitch, {200, 0, kInfo, 32}).u32(), 32u * 4u);
  // Each format of the 256-byte pitch list, and one not on it.
  for (const uint32_t format : {0x28000002u, 0x18280043u, 0x1828004Fu, 0x18280086u, 0x1A20007Du,
                                0x1A200086u, 0x28280043u, 0x28280044u, 0x28280045u, 0x2828004Fu,
                                0x28280086u, 0x2A200086u, 0x18280186u}) {
    WriteInfo(kInfo, format, 1, 1, 4);
    EXPECT_EQ(Call(slots::LevelPitch, {10, 0, kInfo, 0}).u32(), format == 0x18280186u ? 128u : 256u)
        << std::hex << format;
  }
}

// Each header setter gets its stack arguments: the pitch or the mip word,
// the header, and the operation's result words in its own frame.
TEST_F(TextureLevelsTest, TheOperationHandsEachHeaderItsStackArguments) {
  constexpr uint32_t kFrames = kRecord + 0x200;
  WriteU32(kRecord + 24, 0x18280086);
  WriteU16(kRecord + 36, 64);
  WriteU16(kRecord + 38, 32);
  WriteU32(kRecord + 40, kData);
  WriteU32(kRecord + 44, 0x12345000);
  WriteU32(kRecord + 52, kHeader);
  WriteU32(kRecord + 56, 1);
  WriteU32(kFrames, kHeader + 0x80);
  constexpr uint32_t kLocal = 0xFFFFFFFF;  // an address in the operation's frame
  struct Case {
    uint32_t kind;
    const char* setter;
    std::vector<uint32_t> stack;  // positions 9 on
  };
  const Case cases[] = {
      {0, "SetTextureHeader", {0, kHeader, kLocal, 0}},
      {2, "SetCubeTextureHeader", {kLocal, 0}},
      {3, "SetVolumeTextureHeader", {0x12345000, kHeader, kLocal, 0}},
      {5, "SetArrayTextureHeader", {0x12345000, 0, kHeader, kLocal, 0}},
      {4, "SetTextureHeader", {0, kHeader + 0x80, kLocal, kLocal}},
  };
  for (const Case& c : cases) {
    WriteU32(kRecord + 28, c.kind);
    WriteU32(kRecord + 52, c.kind == 4 ? kFrames : kHeader);
    std::vector<uint32_t> seen;
    Double(c.setter, [&](PPCContext& ctx, uint8_t* b) {
      for (unsigned n = 9; n < 9 + c.stack.size(); ++n) seen.push_back(tb::StackArgument(b, ctx, n));
    });
    Call(slots::GetTextureFillMode);  // leaves the stack pointer at its top
    const uint32_t top = ctx().r1.u32;
    Call(slots::TextureOperation, {0, kRecord});
    ASSERT_EQ(seen.size(), c.stack.size()) << c.kind;
    for (size_t i = 0; i < seen.size(); ++i) {
      if (c.stack[i] == kLocal)
        EXPECT_TRUE(seen[i] < top && seen[i] >= top - 0x400) << c.kind << " position " << 9 + i;
      else
        EXPECT_EQ(seen[i], c.stack[i]) << c.kind << " position " << 9 + i;
    }
    if (c.kind == 4) {
      EXPECT_NE(seen[2], seen[3]) << "two result words";
    }
  }
}

TEST_F(TextureLevelsTest, TheOperationSetsUpHeadersByKindAndFillsWhenAsked) {
  WriteU32(kRecord + 24, 0x18280086);
  WriteU16(kRecord + 36, 64);
  WriteU16(kRecord + 38, 32);
  WriteU8(kRecord + 48, 3);
  WriteU32(kRecord + 40, kData);
  WriteU32(kRecord + 52, kHeader);
  for (uint32_t kind : {1u, 0u}) {
    d3d::ResetStandIn();
    WriteU32(kRecord + 28, kind);
    EXPECT_EQ(Call(slots::TextureOperation, {0, kRecord}).u32(), 0u);
    EXPECT_EQ(Calls("SetTextureHeader").size(), kind == 0 ? 1u : 0u);
  }
  // No mip size is asked for: nothing lands at the foot of guest memory.
  EXPECT_EQ(ReadU32(0), 0u);
  EXPECT_EQ(ReadU32(4), 0u);
  const auto layout = d3d::ReadTextureLayout(base(), kHeader);
  EXPECT_EQ(layout.width, 64u);
  EXPECT_EQ(layout.height, 32u);
  EXPECT_EQ(layout.levels, 3u);
  EXPECT_EQ(layout.base, kData);
  EXPECT_TRUE(Calls("D3DTexture_LockRect").empty());

  // Fill mode 2: levels 0..2 get colours 0..2, each at its level's start.
  WriteInfo(0x82F04678 + 16 * 5, 0x18280086, 1, 1, 4);
  WriteU32(0x830B7988, 2);
  d3d::ResetStandIn();
  Call(slots::TextureOperation, {0, kRecord});
  EXPECT_EQ(Calls("D3DTexture_LockRect").size(), 3u);
  EXPECT_EQ(Calls("D3DTexture_UnlockRect").size(), 3u);
  uint32_t start = kData;
  const uint32_t sizes[3] = {32 * 256, 32 * 256, 32 * 256};
  for (uint32_t l = 0; l < 3; ++l) {
    EXPECT_EQ(Bytes(start, 4), (std::vector<uint8_t>{0xFF, uint8_t(0x10 * l), 0x80, uint8_t(0xFF - l)}))
        << "level " << l;
    start += sizes[l];
  }
  // A kind-3 record gets its header but no fill.
  d3d::ResetStandIn();
  WriteU32(kRecord + 28, 3);
  WriteU32(kRecord + 56, 4);
  WriteU32(kRecord + 44, kData + 0x10000);
  Call(slots::TextureOperation, {0, kRecord});
  EXPECT_EQ(Calls("SetVolumeTextureHeader").size(), 1u);
  EXPECT_EQ(d3d::ReadTextureLayout(base(), kHeader).mips, kData + 0x10000) << "the record's mip address";
  EXPECT_TRUE(Calls("D3DTexture_LockRect").empty());
}

TEST_F(TextureLevelsTest, CubeFillsSixFacesPerLevelInFaceTableOrder) {
  // A 16-texel cube of two levels set up by the operation (fill mode 0).
  const uint32_t cube = kHeader;
  WriteU32(kRecord + 24, 0x18280186);
  WriteU32(kRecord + 28, 2);
  WriteU16(kRecord + 36, 16);
  WriteU8(kRecord + 48, 2);
  WriteU32(kRecord + 40, kData);
  WriteU32(kRecord + 44, kData + 0x10000);
  WriteU32(kRecord + 52, cube);
  Call(slots::TextureOperation, {0, kRecord});
  ASSERT_EQ(d3d::ReadTextureLayout(base(), cube).levels, 2u);
  WriteInfo(0x82F04678, 0x18280186, 1, 1, 4);
  const uint32_t order[6] = {3, 0, 5, 1, 4, 2};
  for (uint32_t f = 0; f < 6; ++f) WriteU32(0x82F048B8 + 4 * f, order[f]);
  // A mode other than 1 and 2, above or below them, fills nothing.
  for (uint32_t mode : {3u, 0u}) {
    Call(slots::CubeTextureFill, {kRecord, mode});
    EXPECT_TRUE(Calls("D3DCubeTexture_LockRect").empty()) << mode;
  }

  Call(slots::CubeTextureFill, {kRecord, 2});
  const auto locks = Calls("D3DCubeTexture_LockRect");
  ASSERT_EQ(locks.size(), 12u);
  EXPECT_EQ(Calls("D3DTexture_UnlockRect").size(), 12u);
  for (uint32_t l = 0; l < 2; ++l)
    for (uint32_t f = 0; f < 6; ++f) {
      const auto& lock = locks[6 * l + f];
      EXPECT_EQ(lock.r[0], cube);
      EXPECT_EQ(lock.r[1], order[f]);
      EXPECT_EQ(lock.r[2], l);
      // Each face of the level carries the level's colour where it locks.
      const uint32_t locked = 0x82F83000;
      Call(slots::D3DCubeTexture_LockRect, {cube, order[f], l, locked, 0, 0});
      EXPECT_EQ(Bytes(ReadU32(locked + 4), 4),
                (std::vector<uint8_t>{0xFF, uint8_t(0x10 * l), 0x80, uint8_t(0xFF - l)}))
          << "level " << l << " face " << order[f];
      // Sixteen rows of 32 units of level 0, none past them.
      if (l == 0) {
        EXPECT_EQ(Bytes(ReadU32(locked + 4) + 16 * 128, 4), std::vector<uint8_t>(4, 0)) << order[f];
      }
    }
  // Mode 1: level 0 only; through the operation's fill dispatch too.
  d3d::ResetStandIn();
  WriteU32(0x830B7988, 1);
  Call(slots::TextureOperation, {0, kRecord});
  EXPECT_EQ(Calls("D3DCubeTexture_LockRect").size(), 6u);
}

// An array texture of two 64 x 32 slices and two levels (8,192 bytes a
// slice at either level): each level's slices follow each other, from the
// header's data address with its low twelve flag bits taken off.
TEST_F(TextureLevelsTest, SliceFillPutsEachLevelsSlicesFromTheHeadersDataAddress) {
  WriteInfo(0x82F04678, 0x18280086, 1, 1, 4);
  WriteU32(kRecord + 24, 0x18280086);
  WriteU32(kRecord + 28, 5);
  WriteU16(kRecord + 36, 64);
  WriteU16(kRecord + 38, 32);
  WriteU32(kRecord + 52, kHeader);
  WriteU32(kRecord + 56, 2);
  WriteU32(kHeader + 32, kData | 0x800 | 0x3);
  WriteU32(kHeader + 44, 1u << 6);
  rex::FillBytes(base(), kData, 0x55, 4 * 8192);
  d3d::ResetStandIn();
  Call(slots::TextureFillLevels, {kRecord, 2});
  EXPECT_TRUE(Calls("D3DBaseTexture_GetLevelCount").empty()) << "mode 2 takes the header's own count";
  for (uint32_t l = 0; l < 2; ++l)
    for (uint32_t s = 0; s < 2; ++s)
      EXPECT_EQ(Bytes(kData + 2 * 8192 * l + 8192 * s, 4),
                (std::vector<uint8_t>{0xFF, uint8_t(0x10 * l), 0x80, uint8_t(0xFF - l)}))
          << "level " << l << " slice " << s;
  // Other modes, above or below, ask the device for the count.
  for (uint32_t mode : {3u, 0u}) {
    d3d::ResetStandIn();
    Call(slots::TextureFillLevels, {kRecord, mode});
    ASSERT_EQ(Calls("D3DBaseTexture_GetLevelCount").size(), 1u) << mode;
    EXPECT_EQ(Calls("D3DBaseTexture_GetLevelCount")[0].r[0], kHeader);
  }
  // Mode 1 fills level 0's slices only.
  rex::FillBytes(base(), kData, 0x55, 4 * 8192);
  Call(slots::TextureFillLevels, {kRecord, 1});
  EXPECT_EQ(Bytes(kData + 8192, 4), (std::vector<uint8_t>{0xFF, 0, 0x80, 0xFF}));
  EXPECT_EQ(Bytes(kData + 2 * 8192, 4), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55})) << "level 1 untouched";
}

// An array record (kind 5) gets one array header over its slices, its data
// and mip addresses from the record; a frames record (kind 4) gets a header
// per frame from its lists, each frame's data after the one before on a
// 4 KiB boundary, and its fill goes through every frame at its own size.
TEST_F(TextureLevelsTest, ArrayAndFramesRecordsGetTheirHeadersAndFills) {
  WriteU32(kRecord + 24, 0x18280086);
  WriteU32(kRecord + 28, 5);
  WriteU16(kRecord + 36, 64);
  WriteU16(kRecord + 38, 32);
  WriteU8(kRecord + 48, 2);
  WriteU32(kRecord + 40, kData);
  WriteU32(kRecord + 44, kData + 0x10000);
  WriteU32(kRecord + 52, kHeader);
  WriteU32(kRecord + 56, 3);
  d3d::ResetStandIn();
  EXPECT_EQ(Call(slots::TextureOperation, {0, kRecord}).u32(), 0u);
  ASSERT_EQ(Calls("SetArrayTextureHeader").size(), 1u);
  EXPECT_TRUE(Calls("SetTextureHeader").empty());
  auto layout = d3d::ReadTextureLayout(base(), kHeader);
  EXPECT_EQ(layout.width, 64u);
  EXPECT_EQ(layout.height, 32u);
  EXPECT_EQ(layout.levels, 2u);
  EXPECT_EQ(layout.base, kData);
  EXPECT_EQ(layout.mips, kData + 0x10000);

  // Two frames: 64 x 32 of two levels, then 32 x 16 of one.
  constexpr uint32_t kHeaders = kRecord + 0x200, kWidths = kRecord + 0x210, kHeights = kRecord + 0x220;
  constexpr uint32_t kLevels = kRecord + 0x230, kSecond = kHeader + 0x80;
  WriteU32(kRecord + 28, 4);
  WriteU32(kRecord + 52, kHeaders);
  WriteU32(kRecord + 56, 2);
  WriteU32(kRecord + 68, kWidths);
  WriteU32(kRecord + 72, kHeights);
  WriteU32(kRecord + 76, kLevels);
  const uint32_t headers[] = {kHeader, kSecond}, widths[] = {64, 32}, heights[] = {32, 16}, levels[] = {2, 1};
  for (uint32_t i = 0; i < 2; ++i) {
    WriteU32(kHeaders + 4 * i, headers[i]);
    WriteU32(kWidths + 4 * i, widths[i]);
    WriteU32(kHeights + 4 * i, heights[i]);
    WriteU32(kLevels + 4 * i, levels[i]);
  }
  WriteInfo(0x82F04678 + 16 * 5, 0x18280086, 1, 1, 4);
  rex::FillBytes(base(), kData, 0x55, 0x8000);
  WriteU32(0x830B7988, 2);
  d3d::ResetStandIn();
  Call(slots::TextureOperation, {0, kRecord});
  WriteU32(0x830B7988, 0);
  EXPECT_TRUE(Calls("SetArrayTextureHeader").empty());
  ASSERT_EQ(Calls("SetTextureHeader").size(), 2u);
  layout = d3d::ReadTextureLayout(base(), kHeader);
  EXPECT_EQ(layout.width, 64u);
  EXPECT_EQ(layout.height, 32u);
  EXPECT_EQ(layout.levels, 2u);
  EXPECT_EQ(layout.base, kData);
  const auto second = d3d::ReadTextureLayout(base(), kSecond);
  EXPECT_EQ(second.width, 32u);
  EXPECT_EQ(second.height, 16u);
  EXPECT_EQ(second.levels, 1u);
  EXPECT_EQ(second.base, kData + 0x3000) << "8 KiB of level 0 and 2 KiB of level 1, to the next 4 KiB";
  EXPECT_EQ(Calls("D3DTexture_LockRect").size(), 3u) << "two levels of the first frame, one of the second";
  const auto locks = Calls("D3DTexture_LockRect");
  ASSERT_EQ(locks.size(), 3u) << "two levels of the first frame, one of the second";
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(uint32_t(locks[k].r[0]), k < 2 ? kHeader : kSecond) << k;
    EXPECT_EQ(uint32_t(locks[k].r[1]), k == 1 ? 1u : 0u) << k;
  }
  // The first frame's levels at its sizes: 32 rows of level 0, then level 1.
  EXPECT_EQ(Bytes(kData + 0x1F00, 4), (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0xFF}));
  EXPECT_EQ(Bytes(kData + 0x2000, 4), (std::vector<uint8_t>{0xFF, 0x10, 0x80, 0xFE}));
  EXPECT_EQ(Bytes(kData + 0x3000, 4), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55})) << "no fill past them";
  // A frame at its own width, wider than the 256-byte pitch hides: 48 rows
  // of 512 bytes.
  WriteU32(kWidths + 4, 128);
  WriteU32(kHeights + 4, 48);
  rex::FillBytes(base(), kData, 0x55, 0x8000);
  Call(slots::FillTextureArrayLevels, {kRecord, 2});
  EXPECT_EQ(Bytes(kData + 0x5F00, 4), (std::vector<uint8_t>{0xFF, 0x00, 0x80, 0xFF}));
  EXPECT_EQ(Bytes(kData + 0x6000, 4), (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55}));
}

// A format the table lacks leaves its information record zero, whatever the
// stack held: its division by the block width traps.
TEST_F(TextureLevelsTest, AFormatMissingFromTheTableTrapsItsFill) {
  WriteU32(kRecord + 24, 0x11111111);
  WriteU32(kRecord + 28, 0);
  WriteU16(kRecord + 36, 64);
  WriteU16(kRecord + 38, 32);
  WriteU32(kRecord + 40, kData);
  WriteU32(kRecord + 52, kHeader);
  tb::test::LogCapture log;
  Call(slots::FillTextureLevels2D, {kRecord, 1});
  EXPECT_TRUE(log.Contains("trap"));
}

TEST_F(TextureLevelsTest, TheEmptyRoutineLeavesTheRegisters) {
  ctx().r3.u64 = 0x1234;
  Call(slots::TextureEmptyRoutine, {0x1234});
  EXPECT_EQ(ctx().r3.u64, 0x1234u);
}

TEST_F(TextureLevelsTest, SeveralTexturesInOneAllocationFollowEachOther) {
  WriteU32(kRecord + 24, 0x18280186);
  WriteU32(kRecord + 28, 4);
  WriteU32(kRecord + 40, 0x100000);
  WriteU32(kRecord + 56, 2);
  WriteU32(kRecord + 52, 0x82FA9200);
  WriteU32(0x82FA9200, kHeader);
  WriteU32(0x82FA9204, kHeader + 64);
  for (uint32_t i = 0; i < 2; ++i) {
    WriteU32(0x82FA9300 + 4 * i, 64);
    WriteU32(0x82FA9310 + 4 * i, 64);
    WriteU32(0x82FA9320 + 4 * i, 1);
  }
  WriteU32(kRecord + 68, 0x82FA9300);
  WriteU32(kRecord + 72, 0x82FA9310);
  WriteU32(kRecord + 76, 0x82FA9320);
  Call(slots::TextureOperation, {0, kRecord});
  EXPECT_EQ(d3d::ReadTextureLayout(base(), kHeader).base, 0x100000u);
  // 64 x 64 x 4 bytes is 16 KiB: the second texture starts after it.
  EXPECT_EQ(d3d::ReadTextureLayout(base(), kHeader + 64).base, 0x104000u);
}

}  // namespace
