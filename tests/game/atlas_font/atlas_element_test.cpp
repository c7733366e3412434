// The atlas font element: construction loading the shared atlas once, the
// glyph look-ups and advances, the end of drawing, the preload's rounds and
// the atlas shaders.
#include <gtest/gtest.h>

#include "atlas_font_bench.h"
#include "consolelib/completions.h"
#include "render_device/render_device.h"

namespace {

using namespace tb;
using tb::test::BuildPack;

constexpr uint32_t kElementA = 0x82FA4000, kElementB = 0x82FA4040;

class AtlasElementTest : public tb::test::AtlasFontBench {
 protected:
  void SetUp() override {
    AtlasFontBench::SetUp();
    completions::Reset();
    WriteString(kAtlasSeparators, "|");
    WriteF32(kConstA80, 0.0f);
    WriteF32(kConstB88, 0.5f);
    WriteF32(kTexelsPerByteDividend, 8.0f);
    WriteU32(kAtlasSizeWord, 64);
    WriteU32(kAtlasCellWord, 16);
    WriteU32(kRenderDeviceWord, CreateDevice());
    WriteData("a.pak", BuildPack({{' ', {1, 3, 1}, std::vector<uint8_t>(128, 0)},
                                  {'A', {1, 8, 1}, std::vector<uint8_t>(128, 0x11)}}, 4));
    WriteData("defs.txt", "7\npack a.pak 2\nname a.pak\npack a.pak 3\nname a.pak\n");
    sleeps_ = &Double(slots::SystemSleepEx, [](PPCContext& c, uint8_t* m) {
      c.r3.u64 = completions::RunQueued(c, m) ? 0xC0 : 0;
    });
  }
  void TearDown() override {
    completions::Reset();
    AtlasFontBench::TearDown();
  }
  uint32_t Make(uint32_t at, const std::string& suffix) {
    return Call(slots::CreateAtlasFontElement, {at, GuestText(suffix)}).u32();
  }
  const AtlasFontElement& Element(uint32_t at) { return View<AtlasFontElement>(base(), at); }
  tb::test::CallRecorder* sleeps_ = nullptr;
};

TEST_F(AtlasElementTest, TheFirstElementLoadsTheAtlasAndEachFindsItsDefinition) {
  EXPECT_EQ(Make(kElementA, "defs.txt|x7"), kElementA);
  const uint32_t atlas = ReadU32(kGlyphAtlasWord);
  ASSERT_NE(atlas, 0u);
  EXPECT_EQ(ReadU32(kGlyphStreamAtlasWord), atlas);
  EXPECT_EQ(uint32_t(Element(kElementA).base.table), kAtlasElementTable);
  EXPECT_EQ(Element(kElementA).found, 1);
  EXPECT_EQ(View<FontDefinition>(base(), Element(kElementA).definition).id, 7);
  EXPECT_EQ(Element(kElementA).height_cached, 0);
  // The second element neither reads the definitions nor makes an atlas.
  const size_t textures = Calls("D3DDevice_CreateTexture").size();
  Make(kElementB, "other.txt|x9");
  EXPECT_EQ(ReadU32(kGlyphAtlasWord), atlas);
  EXPECT_EQ(Calls("D3DDevice_CreateTexture").size(), textures);
  EXPECT_EQ(Element(kElementB).found, 0);
  EXPECT_EQ(uint32_t(Element(kElementB).definition), 0u);
  // No separator: no font id, no definition, also when the bytes past the
  // name's end look like one.
  Make(kElementB, "defs.txt");
  EXPECT_EQ(Element(kElementB).found, 0);
  const uint32_t ended = GuestText("defs.txt?x7");
  WriteU8(ended + 8, 0);
  Call(slots::CreateAtlasFontElement, {kElementB, ended});
  EXPECT_EQ(Element(kElementB).found, 0);
}

TEST_F(AtlasElementTest, FailuresLeaveNoAtlasAndTheNextElementTriesAgain) {
  struct Case {
    const char* name;
    std::string suffix;
    uint32_t size;
    const char* logged;
  };
  const Case cases[] = {
      {"name too long", std::string(280, 'n') + "|x7", 64, "refused"},
      {"no definitions", "none.txt|x7", 64, "not found"},
      {"atlas too big", "defs.txt|x7", 4096, "refused"},
  };
  for (const Case& c : cases) {
    tb::test::LogCapture log;
    WriteU8(kGlyphAtlasFailedByte, 0);
    WriteU32(kAtlasSizeWord, c.size);
    EXPECT_EQ(Make(kElementA, c.suffix), kElementA) << c.name;
    EXPECT_EQ(ReadU32(kGlyphAtlasWord), 0u) << c.name;
    EXPECT_EQ(ReadU8(kGlyphAtlasFailedByte), 1u) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    EXPECT_EQ(ReadU32(kFontPacksWord), 0u) << c.name;
  }
  WriteU32(kAtlasSizeWord, 64);
  Make(kElementA, "defs.txt|x7");
  EXPECT_NE(ReadU32(kGlyphAtlasWord), 0u);
}

TEST_F(AtlasElementTest, LookupsAnswerOnlyGlyphsPastTheirHeader) {
  Make(kElementA, "defs.txt|x7");
  // Nothing streamed yet: no glyph, and the space falls back to the constant.
  EXPECT_EQ(Call(slots::AtlasHasGlyph, {kElementA, 'A'}).u32(), 0u);
  EXPECT_EQ(Call(slots::AtlasSpaceAdvance, {kElementA}).f32(), 0.5f);
  // Slots in state 255 still do not count.
  WriteU16(0x82FA5000, ' ');
  WriteU16(0x82FA5002, 'A');
  WriteU16(0x82FA5004, 0);
  Call(slots::RequestGlyphs, {ReadU32(kGlyphAtlasWord), 0x82FA5000, Element(kElementA).definition});
  EXPECT_EQ(Call(slots::AtlasHasGlyph, {kElementA, 'A'}).u32(), 0u);
  // With the header read the space's advance is (1 + 3 + 1) x the pack's scale.
  Call(slots::PumpGlyphStreaming);
  EXPECT_EQ(Call(slots::AtlasHasGlyph, {kElementA, 'A'}).u32(), 1u);
  EXPECT_EQ(Call(slots::AtlasSpaceAdvance, {kElementA}).f32(), 10.0f);
  // The cursor keeps the key and the scale of the wide half for wide codes.
  const uint32_t cursor = 0x82FA6000;
  WriteU32(cursor, kElementA);
  EXPECT_EQ(Call(slots::GlyphLookupFind, {cursor, 0x3042}).u32(), 0u);
  EXPECT_EQ(ReadU16(cursor + 12), 0x3042u);
  // No slot: the constant, not metrics read through a null slot.
  WriteU8(10, 3);
  WriteU8(11, 4);
  WriteU8(12, 5);
  WriteF32(cursor + 8, 2.0f);
  EXPECT_EQ(Call(slots::GlyphLookupAdvance, {cursor}).f32(), 0.0f);
  EXPECT_EQ(Call(slots::FontConstantScale).f32(), 1.0f);
}

TEST_F(AtlasElementTest, ThePreloadEndsWhenEveryCharacterHasASlotOrAfter100Rounds) {
  Make(kElementA, "defs.txt|x7");
  const uint32_t text = 0x82FA5000;
  const std::u16string ok = u"A A";
  for (size_t i = 0; i <= ok.size(); ++i) WriteU16(text + 2 * uint32_t(i), i < ok.size() ? ok[i] : 0);
  Call(slots::GlyphCacheFontWaitForGlyphs, {kElementA, text});
  EXPECT_EQ(sleeps_->count(), 1u);
  EXPECT_EQ(sleeps_->last().r[0], 10u);
  EXPECT_EQ(sleeps_->last().r[1], 1u);
  // 64 x 64 of 16 x 16 cells: 64 slots. 70 characters that never arrive
  // (no read hook) cannot all get one: the preload gives up.
  std::u16string many;
  for (char16_t c = 0x100; c < 0x100 + 70; ++c) many += c;
  for (size_t i = 0; i <= many.size(); ++i) WriteU16(text + 2 * uint32_t(i), i < many.size() ? many[i] : 0);
  Call(slots::GlyphCacheFontWaitForGlyphs, {kElementA, text});
  size_t waits = 0;  // the pump's own zero-length sleeps aside
  for (const auto& call : sleeps_->calls) waits += call.r[0] == 10;
  EXPECT_EQ(waits, 1u + kPreloadRounds);
}

TEST_F(AtlasElementTest, EndOfDrawEmptiesBothSamplersAndShadersAreMadeOnce) {
  WriteU32(kElementA + 12, ReadU32(kRenderDeviceWord));
  Call(slots::AtlasEndDraw, {kElementA});
  const auto sets = Calls("D3DDevice_SetTexture");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].r[1], 0u);
  EXPECT_EQ(sets[0].r[3], 0x80000000u);
  EXPECT_EQ(sets[1].r[1], 1u);
  EXPECT_EQ(sets[1].r[3], 0x40000000u);
  auto& declarations = DoubleReturning(slots::D3DDevice_CreateVertexDeclaration, 0x1000);
  auto& vertex = DoubleReturning(slots::D3DDevice_CreateVertexShader, 0x2000);
  auto& pixel = DoubleReturning(slots::D3DDevice_CreatePixelShader, 0x3000);
  Call(slots::CreateAtlasShaders);
  Call(slots::CreateAtlasShaders);
  EXPECT_EQ(declarations.count() + vertex.count() + pixel.count(), 3u);
  EXPECT_EQ(declarations.last().r[0], 0x820637F4u);
  EXPECT_EQ(ReadU32(kAtlasShaderGlobals), 0x3000u);
  EXPECT_EQ(ReadU32(kAtlasShaderGlobals + 4), 0x2000u);
  EXPECT_EQ(ReadU32(kAtlasShaderGlobals + 8), 0x1000u);
}

}  // namespace
