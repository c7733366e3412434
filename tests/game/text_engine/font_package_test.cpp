// The synthetic game's fonts loaded from their package files by name,
// through the real resource system and the font kinds' factory: the named
// lookup answers the font resource, its texture record's handler has made
// the header over the texels, and every glyph is found with its picture
// where its record says.
#include <string>

#include "consolelib/d3d/device_record.h"
#include "game/core_resources/package_bench.h"
#include "game_resource_startup/resource_startup.h"
#include "synthetic_fonts.h"
#include "text_engine/text_engine.h"

namespace {

using namespace tb;

constexpr uint32_t kElement = 0x30200000;
constexpr uint32_t kWords = 0x30210000;  // resource, entry, glyph

class FontPackageTest : public tb::test::PackageBench {
 protected:
  // The font resource the lookup of `name` answers.
  uint32_t Find(const std::string& name) {
    WriteU32(kWords + 4, 0);
    Call(slots::FindNamedResource, {GuestString(name), kWords, kWords + 4});
    return ReadU32(kWords + 4);
  }
  tb::test::FontPackageSpec Font(tb::synth::SyntheticFontKind kind) const {
    tb::test::FontPackageSpec font;
    std::string error;
    EXPECT_TRUE(tb::synth::SyntheticFont(kind, kDefaultName, kPhysicalName, "dev", "tx2", font, error)) << error;
    return font;
  }
};

TEST_F(FontPackageTest, EveryGlyphIsFoundWithItsPictureOnTheTexture) {
  using tb::synth::SyntheticFontKind;
  for (SyntheticFontKind kind : {SyntheticFontKind::kMain, SyntheticFontKind::kSmall}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto font = Font(kind);
    const std::string name =
        WriteFile("font" + std::to_string(static_cast<int>(kind)) + ".pkg", tb::test::FontPackage(Spec(), font));
    const uint32_t resource = Find(name);
    ASSERT_NE(resource, 0u);
    EXPECT_EQ(Call(slots::FontElementSize, {resource}).u32(), kShaderFontSize);
    ASSERT_EQ(Call(slots::CreateFontElement, {resource, kElement}).u32(), kElement);
    const auto& element = View<GlyphTableFontElement>(base(), kElement);
    EXPECT_EQ(element.table, kGlyphTableFontTable);
    EXPECT_EQ(Call(slots::FontMetric0, {kElement}).f32(), float(tb::synth::SyntheticFontLineHeight(kind)));

    // The face's texture: a 2D record whose header the texture type's
    // handler made over the page-aligned texels.
    const auto& face = View<GlyphFace>(base(), ReadU32(element.faces));
    const uint32_t record = face.texture;
    EXPECT_EQ(ReadU32(record + 28), 0u);
    EXPECT_EQ(ReadU16(record + 36), font.texture_width);
    EXPECT_EQ(ReadU16(record + 38), font.texture_height);
    const auto& header = View<d3d::TextureHeader>(base(), ReadU32(record + 52));
    const uint32_t texels = header.fetch[1] & 0xFFFFF000u;
    EXPECT_EQ(header.fetch[1] & 0x3Fu, 6u);
    EXPECT_EQ(header.fetch[2], (font.texture_width - 1u) | (font.texture_height - 1u) << 13);
    ASSERT_EQ(texels, ReadU32(record + 40));
    ASSERT_NE(texels, 0u);

    for (const auto& g : font.glyphs) {
      SCOPED_TRACE(static_cast<char>(g.character));
      WriteU32(kWords + 8, 0xFFFFFFFF);
      ASSERT_EQ(Call(slots::ShaderGlyphLookup, {kElement, g.character, kWords + 8}).u32(), 1u);
      const auto& r = View<TableGlyph>(base(), face.glyphs + 20 * ReadU32(kWords + 8));
      EXPECT_EQ(uint16_t(r.character), g.character);
      EXPECT_EQ(int16_t(r.advance), g.advance);
      ASSERT_EQ(uint16_t(r.u0), g.u0);
      ASSERT_EQ(uint16_t(r.v1), g.v1);
      // The glyph's texels as loaded, byte for byte its picture.
      size_t differ = 0;
      for (uint32_t v = g.v0; v < g.v1; ++v)
        for (uint32_t u = g.u0; u < g.u1; ++u)
          differ += ReadU32(texels + 4 * (v * font.texture_width + u)) != font.texels[v * font.texture_width + u];
      EXPECT_EQ(differ, 0u);
    }
    for (char16_t missing : {u' ', u'\u00E9', u'\u2026'})
      EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kElement, missing, kWords + 8}).u32(), 0u) << int(missing);
  }
}

}  // namespace
