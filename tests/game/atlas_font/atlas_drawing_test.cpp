// Atlas glyph quads and runs on the stand-in device: the quad's corners and
// texture corners, the channel mask and colour constants, the advance, and
// a run's spaces, replacements and pen.
#include <gtest/gtest.h>

#include "atlas_font_bench.h"
#include "consolelib/completions.h"
#include "render_device/render_device.h"
#include "image_constants.h"

TB_DECLARE_GUEST(TestAtlasReplacement, 0x0000DA30)
TB_DECLARE_GUEST(TestAtlasMetric, 0x0000DA40)

namespace {

using namespace tb;
using tb::test::BuildPack;

constexpr uint32_t kElement = 0x82FA4000, kState = 0x82FA8000, kBlock = 0x82FB8000;
constexpr uint32_t kCursor = 0x82FA6000, kText = 0x82FA5000;

class AtlasDrawingTest : public tb::test::AtlasFontBench {
 protected:
  void SetUp() override {
    AtlasFontBench::SetUp();
    completions::Reset();
    WriteString(kAtlasSeparators, "|");
    WriteF32(kConstA80, 0.0f);
    WriteF32(kImageHalf, 0.5f);
    WriteF32(kConstB88, 0.5f);
    WriteF32(0x820019C0, 1.0f / 255.0f);
    WriteU32(kAtlasSizeWord, 64);
    WriteU32(kAtlasCellWord, 16);
    device = CreateDevice();
    WriteU32(kRenderDeviceWord, device);
    WriteData("a.pak", BuildPack({{' ', {1, 3, 1}, std::vector<uint8_t>(128, 0)},
                                  {'A', {1, 8, 1}, std::vector<uint8_t>(128, 0x11)}}, 4));
    WriteData("defs.txt", "7\npack a.pak 2\nname a.pak\npack a.pak 3\nname a.pak\n");
    Call(slots::CreateAtlasFontElement, {kElement, GuestText("defs.txt|x7")});
    WriteU32(kElement + 12, device);
    // The element's table: slot 18 the space advance, slot 23 its own
    // replacement character.
    WriteU32(kAtlasElementTable + 4 * 18, slots::AtlasSpaceAdvance.guest_address());
    WriteU32(kAtlasElementTable + 4 * 23, slots::TestAtlasReplacement.guest_address());
    replacements = &DoubleReturning(slots::TestAtlasReplacement, 'Z');
    Double(slots::FontDefinitionLineHeight, [](PPCContext& c, uint8_t*) { c.f1.f64 = 20.0; });
    WriteU16(kText, ' ');
    WriteU16(kText + 2, 'A');
    WriteU16(kText + 4, 0);
    Call(slots::RequestGlyphs, {ReadU32(kGlyphAtlasWord), kText, ReadU32(kElement + 20)});
    Call(slots::PumpGlyphStreaming);  // headers in: both glyphs usable
    const float floats[][2] = {{264, 1}, {268, 1}, {308, 1}, {348, 2}, {352, 1},
                               {356, 0.5f}, {360, 2}, {420, 6}, {332, 100}, {340, 30}};
    for (const auto& f : floats) WriteF32(kState + uint32_t(f[0]), f[1]);
    const uint8_t colour[4] = {255, 0, 51, 255};
    for (uint32_t i = 0; i < 4; ++i) WriteU8(kState + 444 + i, colour[i]);
    WriteU8(kState + 452, 1);
  }
  void TearDown() override {
    completions::Reset();
    AtlasFontBench::TearDown();
  }
  float Glyph(char16_t c, float x, float y) {
    WriteU32(kCursor, kElement);
    EXPECT_EQ(Call(slots::GlyphLookupFind, {kCursor, c}).u32(), 1u);
    return Call(slots::AtlasDrawGlyph, {kCursor, 0, 0, kState}, {x, y, 1.0}).f32();
  }
  std::vector<float> Vertices(const d3d::DeviceDraw& d) {
    std::vector<float> v;
    for (uint32_t i = 0; i < 16; ++i) v.push_back(ReadF32(d.data + 4 * i));
    return v;
  }
  uint32_t device = 0;
  tb::test::CallRecorder* replacements = nullptr;
};

TEST_F(AtlasDrawingTest, AGlyphIsOneQuadOfItsCellWithItsChannelMask) {
  // 'A': bearing 1, width 8, trailing 1 at scale 2 (the pack's), line 20.
  EXPECT_EQ(Glyph('A', 10, 30), 81.0f);
  ASSERT_EQ(d3d::Draws().size(), 1u);
  const auto& d = d3d::Draws()[0];
  EXPECT_EQ(d.primitive, 13u);
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.stride, 16u);
  // Captured right away: the vertices live on the guest stack.
  EXPECT_EQ(Vertices(d), (std::vector<float>{14, -10, 0.5f, 0.5f, 46, -10, 7, 0.5f,
                                             46, 30, 7, 14, 14, 30, 0.5f, 14}));
  // Slot 1 is channel 1: mask component 1.
  EXPECT_EQ(ReadF32(device + 0x1780 + 4), 1.0f);
  EXPECT_EQ(ReadF32(device + 0x1780), 0.0f);
  EXPECT_EQ(ReadF32(device + 0x780 + 8), 51.0f * (1.0f / 255.0f));
  EXPECT_EQ(ReadU64(device + 0) >> 63, 1u);
  EXPECT_EQ(ReadU64(device + 8) >> 63, 1u);
  // Wide characters move down by the definition's shift.
  WriteU8(ReadU32(kElement + 20) + 3, 2);
  WriteU16(kCursor + 12, 0x3042);
  Call(slots::AtlasDrawGlyph, {kCursor, 0, 0, kState}, {10.0, 30.0, 1.0});
  EXPECT_EQ(ReadF32(d3d::Draws()[1].data + 4), -6.0f);
  // Without proportional spacing the metrics do not count.
  WriteU8(kState + 452, 0);
  EXPECT_EQ(Glyph('A', 10, 30), 13.0f);
  // No slot: nothing drawn, the zero advance.
  WriteU32(kCursor + 4, 0);
  EXPECT_EQ(Call(slots::AtlasDrawGlyph, {kCursor, 0, 0, kState}, {10.0, 30.0, 1.0}).f32(), 0.0f);
  EXPECT_EQ(d3d::Draws().size(), 3u);
}

TEST_F(AtlasDrawingTest, ARunMovesThePenBySpacesGlyphsAndReplacements) {
  const std::u16string run = u"A A\u00A0Q\rA";
  for (size_t i = 0; i < run.size(); ++i) WriteU16(kText + 2 * uint32_t(i), run[i]);
  WriteU32(kCursor, kElement);
  WriteU32(kCursor + 4, 0);
  WriteU16(kState + 416, 'Y');  // a replacement the atlas lacks
  Call(slots::AtlasDrawText, {kElement, kText, uint32_t(run.size()), kCursor, kState, kBlock}, {0.5});
  // Three 'A' of 81, three spaces (space, no-break, carriage return) of
  // 2 x 10 + 1 + 0.5, and 'Q' with neither glyph nor replacement.
  EXPECT_EQ(ReadF32(kState + 332), 100.0f + 3 * 81.0f + 3 * 21.5f);
  EXPECT_EQ(d3d::Draws().size(), 3u);
  EXPECT_EQ(replacements->count(), 2u);
  // With the replacement in the atlas, 'Q' is drawn as it.
  WriteF32(kState + 332, 0);
  WriteU16(kState + 416, 'A');
  Call(slots::AtlasDrawText, {kElement, kText + 8, 1, kCursor, kState, kBlock}, {0.0});
  EXPECT_EQ(ReadF32(kState + 332), 81.0f);
  // Small capitals: 'a' and the last letter folded, U+00FE (its capital is
  // not in the atlas: the replacement), are both drawn at the small size.
  WriteU8(kState + 450, 1);
  WriteF32(kState + 400, 0.5f);
  const auto pen_after = [&](char16_t c) {
    WriteU16(kText + 64, c);
    WriteF32(kState + 332, 0);
    Call(slots::AtlasDrawText, {kElement, kText + 64, 1, kCursor, kState, kBlock}, {0.0});
    return ReadF32(kState + 332);
  };
  const float small = pen_after(u'a');
  EXPECT_LT(small, 81.0f);
  EXPECT_EQ(pen_after(u'\u00FE'), small);
  WriteU8(kState + 450, 0);
  WriteF32(kState + 332, 81.0f);
  // A run of none writes the pen back unchanged.
  Call(slots::AtlasDrawText, {kElement, kText, 0, kCursor, kState, kBlock}, {0.0});
  EXPECT_EQ(ReadF32(kState + 332), 81.0f);
}

TEST_F(AtlasDrawingTest, TheDrawEntryRequestsTheRunsGlyphsFirst) {
  const std::u16string run = u"AB";
  for (size_t i = 0; i <= run.size(); ++i) WriteU16(kText + 2 * uint32_t(i), i < run.size() ? run[i] : 0);
  Call(slots::AtlasDrawEntry, {kElement, kText, 2, kState, kBlock}, {0.0});
  // 'B' got a slot (waiting) and 'A' was drawn.
  WriteU32(0x82FA2000, GlyphKeyWord('B', 0));
  EXPECT_NE(Call(slots::PeekGlyphSlot, {ReadU32(kGlyphAtlasWord), 0x82FA2000}).u32(), 0u);
  EXPECT_EQ(d3d::Draws().size(), 1u);
  EXPECT_EQ(Call(slots::AtlasLineHeightEntry, {kElement}).f32(), 20.0f);
  EXPECT_EQ(ReadU8(kElement + 24), 1u);
}

TEST_F(AtlasDrawingTest, MeasuringACharacterFollowsTheStatesScalesAndFallbacks) {
  // Slots 17 (height 20), 19 (third 3) and 20 (unit 1) of the element.
  for (uint32_t slot : {17u, 19u, 20u})
    WriteU32(kAtlasElementTable + 4 * slot, slots::TestAtlasMetric.guest_address());
  Double(slots::TestAtlasMetric, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  WriteF32(kState + 364, 4);
  WriteF32(kState + 368, 1.5f);
  WriteF32(kState + 392, 4);
  WriteF32(kState + 400, 0.5f);
  const uint32_t out = 0x82FA7000;
  auto measure = [&](char16_t c) {
    Call(slots::AtlasLayoutEntry, {kElement, c, kState, kBlock + 3104, out, out + 4, out + 8});
    return ReadF32(out);
  };
  struct Case {
    const char* name;
    char16_t c;
    uint8_t proportional, small_caps, keep_breaks;
    float advance;
  };
  const Case cases[] = {
      {"glyph: (1 + 8 + 1) x 2 x 2 + 1", 'A', 1, 0, 0, 41},
      {"space: 2 x 10 + 1", ' ', 1, 0, 0, 21},
      {"no-break space as a space", u'\u00A0', 1, 0, 0, 21},
      {"tab: four spaces", '\t', 1, 0, 0, 84},
      {"carriage return as a space", '\r', 1, 0, 0, 21},
      {"line feed kept: no advance", '\n', 1, 0, 1, 0},
      {"fixed pitch: 6 x 2 + 1", 'A', 0, 0, 0, 13},
      {"small capital at half size", 'a', 1, 1, 0, 20.5f},
      {"no glyph, no replacement: 0.5 x 2 + 1", 'Q', 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    WriteU8(kState + 452, c.proportional);
    WriteU8(kState + 450, c.small_caps);
    WriteU8(kState + 453, c.keep_breaks);
    WriteU16(kState + 416, 'Y');
    EXPECT_EQ(measure(c.c), c.advance) << c.name;
    EXPECT_EQ(ReadF32(out + 4), 1.5f * 1 * 1 + 4) << c.name;
    EXPECT_EQ(ReadF32(out + 8), 1.0f) << c.name;
  }
  // A replacement in the atlas is measured in place of the missing one.
  WriteU16(kState + 416, 'A');
  EXPECT_EQ(measure('Q'), 41.0f);
  // The spacing adds to the unit width, fixed (6 x 2 + 3) or proportional
  // (10 x 2 x 2 + 3).
  WriteF32(kState + 360, 6);
  WriteU8(kState + 452, 0);
  EXPECT_EQ(measure('A'), 15.0f);
  WriteU8(kState + 452, 1);
  EXPECT_EQ(measure('A'), 43.0f);
}

TEST_F(AtlasDrawingTest, BeginDrawSetsTheAtlasStateAndConstants) {
  WriteF32(0x82000BF4, 2.0f);
  WriteF32(0x82016114, 0.25f);
  const float table[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint32_t i = 0; i < 10; ++i) WriteF32(0x82063818 + 4 * i, table[i]);
  for (uint32_t i = 0; i < 16; ++i) WriteF32(kState + 4 * i, float(i));
  WriteF32(kState + 264, 3);
  const uint32_t fetch = device + 0x480;
  d3d::ResetStandIn();
  WriteU32(device + 0x18, 0);
  WriteU32(device + 0x1C, 0);
  Call(slots::GlyphCacheFontBeginDraw, {kElement, kState});
  EXPECT_EQ(ReadF32(kState + 264), 1.0f);
  EXPECT_EQ(ReadF32(kState + 268), 1.0f);
  const uint32_t texture = ReadU32(ReadU32(kGlyphAtlasWord) + 12);
  const auto textures = Calls("D3DDevice_SetTexture");
  ASSERT_EQ(textures.size(), 2u);
  EXPECT_EQ(textures[0].r[2], texture);
  EXPECT_EQ(textures[1].r[2], texture);
  EXPECT_EQ(textures[1].r[1], 1u);
  EXPECT_EQ(ReadU32(device + d3d::kBlendControl) & 0x1F1F, 6u | (7u << 8));
  EXPECT_EQ(ReadU32(device + d3d::kDepthEnable), 0u);
  EXPECT_EQ(ReadF32(device + d3d::kAlphaRef), 8.0f);
  // Addressing 6, 6, 2 in word 0 (over what the texture's binding left);
  // word 5's two low bits cleared.
  EXPECT_EQ(ReadU32(fetch) & 0x7FC00, (6u << 10) | (6u << 13) | (2u << 16));
  EXPECT_EQ(ReadU32(fetch + 20) & 3, 0u);
  // Only fetch constants 0 and 1 are marked pending (bits 31 and 30).
  EXPECT_EQ(ReadU64(device + 0x18), 0xC0000000ull);
  // c1 = (1 / 64, 1 / 64, 0, 0); c2..c5 the matrix transposed (c2 its first column).
  EXPECT_EQ(ReadF32(device + 0x780 + 16), 1.0f / 64);
  EXPECT_EQ(ReadF32(device + 0x780 + 32), 0.0f);
  EXPECT_EQ(ReadF32(device + 0x780 + 36), 4.0f);
  EXPECT_EQ(ReadF32(device + 0x780 + 48), 1.0f);
  // p1 = 1 / (2 x 64) - 0.25; p2 = (T0, T1, T0, T1); p4 ends with T9.
  EXPECT_EQ(ReadF32(device + 0x1780 + 16), 1.0f / 128 - 0.25f);
  EXPECT_EQ(ReadF32(device + 0x1780 + 36), 1.0f);
  EXPECT_EQ(ReadF32(device + 0x1780 + 64 + 12), 9.0f);
  EXPECT_EQ(ReadU64(device + 8) >> 62, 3u);
  // The projection slot transposes its argument.
  Call(slots::FontProjectionFromStyle, {0, kState, 0x82FA7100});
  EXPECT_EQ(ReadF32(0x82FA7100 + 4), 4.0f);
}

}  // namespace
