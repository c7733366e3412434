// Both font kinds behind a real draw-state block: the layout measures
// through slot 3 and the drawing runs through slot 2, with the block's
// text state, handler tables and callback words as the engine passes them.
#include "consolelib/d3d/device_record.h"
#include "support/test_fonts.h"
#include "text_engine_bench.h"
#include "text_engine/text_engine.h"

// These addresses differ from the 0xD200 range of the font kinds bench, so the two sets of test
// routines do not collide.
TB_DECLARE_GUEST(TestTextKindSpace, 0x0000D300)
TB_DECLARE_GUEST(TestTextKindScale, 0x0000D310)
TB_DECLARE_GUEST(TestTextKindReplacement, 0x0000D320)
TB_DECLARE_GUEST(TestTextKindNothing, 0x0000D330)

namespace tb::test {
namespace {

// Runs a font of either kind through the whole block: set the element, measure, begin, draw, end.
// Both kinds use the same element address, so the font chosen last is the one in force.
class FontKindsTextTest : public TextEngineBench {
 protected:
  static constexpr uint32_t kFontElement = 0x82F07000;
  static constexpr uint32_t kFontData = 0x82E00000;
  void SetUp() override {
    TextEngineBench::SetUp();
    d3d::ResetStandIn();
    // The creation call reads the back buffer's width and height from here and writes the device's
    // address to 0x82F80100.
    WriteU32(0x82F80000, 1280);
    WriteU32(0x82F80004, 720);
    Call(slots::Direct3D_CreateDevice, {0, 1, 0, 0, 0x82F80000, 0x82F80100});
    device_ = ReadU32(0x82F80100);
    WriteF32(kConstB88, 6.0f);
    Double(slots::TestTextKindSpace, [](PPCContext& c, uint8_t*) { c.f1.f64 = 5.0; });
    // A scale of 1 keeps measured widths equal to the plain advances; the other bench uses 2 and
    // gets doubled glyph widths.
    Double(slots::TestTextKindScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
    Double(slots::TestTextKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '?'; });
    Double(slots::TestTextKindNothing);
    InstallFunctionTable();
  }
  void TearDown() override {
    d3d::ResetStandIn();
    TextEngineBench::TearDown();
  }
  // `at` places the font's data (its resource, map, styles and glyphs).
  void UseMesh(uint32_t at = kFontData) {
    // The arena is local and starts at the given address each time, so a new font overwrites the
    // data of the last one placed there.
    GuestArena arena(base(), at);
    MeshFontSpec spec;
    // 'A' has one triangle at indices 0 to 2, so 'B' starts at index 3 and its two triangles take
    // six indices.
    spec.glyphs = {{u'A', 4.0f, -1, 0, 0, 1}, {u'B', 6.0f, -1, 8, 3, 2}, {u'?', 3.0f}};
    const auto font = WriteMeshFont(arena, spec);
    WriteSlots(base(), kMeshFontTable,
               {{kFontSlotDrawRun, slots::MeshDrawEntry.guest_address()},
                {kFontSlotMeasure, slots::MeshMeasureEntry.guest_address()},
                {kFontSlotHeight, slots::MeshFontHeight.guest_address()},
                {kFontSlotSpaceAdvance, slots::TestTextKindSpace.guest_address()},
                {kFontSlotDepth, slots::MeshFontScaledHeight.guest_address()},
                {kFontSlotAdvanceScale, slots::TestTextKindScale.guest_address()},
                {kFontSlotReplacement, slots::TestTextKindReplacement.guest_address()},
                {kFontSlotBeginDraw, slots::MeshBeginDraw.guest_address()},
                {kFontSlotEndDraw, slots::TestTextKindNothing.guest_address()}});
    Call(slots::CreateMeshFontElement, {kFontElement, font.resource});
    Call(slots::DrawStateSetFontElement, {kBlock, kFontElement});
  }
  void UseGlyphTable(uint32_t at = kFontData) {
    GuestArena arena(base(), at);
    GlyphTableFontSpec spec;
    spec.glyphs = {{u'A'}, {u'B'}, {u'?'}};
    spec.glyphs[1].advance = 12;
    spec.texture = arena.Take(64);
    const auto font = WriteGlyphTableFont(arena, spec);
    // Begin-draw is a routine that does nothing, which leaves the end-draw's texture call as the
    // one the test counts.
    WriteSlots(base(), kGlyphTableFontTable,
               {{kFontSlotDrawRun, slots::ShaderDrawEntry.guest_address()},
                {kFontSlotMeasure, slots::ShaderMeasureEntry.guest_address()},
                {kFontSlotHeight, slots::FontMetric0.guest_address()},
                {kFontSlotSpaceAdvance, slots::TestTextKindSpace.guest_address()},
                {kFontSlotDepth, slots::FontMetric4.guest_address()},
                {kFontSlotAdvanceScale, slots::TestTextKindScale.guest_address()},
                {kFontSlotReplacement, slots::TestTextKindReplacement.guest_address()},
                {kFontSlotBeginDraw, slots::TestTextKindNothing.guest_address()},
                {kFontSlotEndDraw, slots::ShaderEndDraw.guest_address()}});
    Call(slots::CreateShaderFontElement, {kFontElement, font.resource});
    Call(slots::DrawStateSetFontElement, {kBlock, kFontElement});
  }
  // The width the layout measures and the glyph draws the text makes.
  std::pair<float, size_t> MeasureAndDraw(const std::u16string& s, const char* draw_call) {
    // The measured width goes to the first output word; the second output needs a place but is not
    // read.
    Call(slots::DrawStateMeasureText, {kBlock, Text(s), kScratch + 0x2000, kScratch + 0x2004});
    const float width = ReadF32(kScratch + 0x2000);
    Call(slots::DrawStateBegin, {device_, kBlock});
    Call(slots::DrawStateDrawText, {kBlock, Text(s)});
    Call(slots::DrawStateEnd, {kBlock});
    // The count covers the whole call log, not just this text. A test that draws more than once
    // has to subtract the count from before.
    return {width, d3d::CallsTo(draw_call).size()};
  }
  uint32_t device_ = 0;
};

TEST_F(FontKindsTextTest, MeshFontMeasuresAndDrawsThroughTheBlock) {
  UseMesh();
  const float sx = State().scale_x;
  const auto [width, draws] = MeasureAndDraw(u"AB A", "D3DDevice_DrawIndexedVertices");
  // 4 + 6 + 5 + 4 is 19, times the text's horizontal scale. The space adds its 5 to the width but
  // makes no draw, hence three draws for four characters.
  EXPECT_FLOAT_EQ(width, (4 + 6 + 5 + 4) * sx);
  EXPECT_EQ(draws, 3u);
  const auto indexed = d3d::CallsTo("D3DDevice_DrawIndexedVertices");
  ASSERT_EQ(indexed.size(), 3u);
  EXPECT_EQ(indexed[1].r[3], 3u);  // 'B': first index 3, 2 triangles
  EXPECT_EQ(indexed[1].r[4], 6u);
  // Ending the draw clears the device that the element held while drawing.
  EXPECT_EQ(View<FontElement>(base(), kFontElement).device, 0u);
}

TEST_F(FontKindsTextTest, GlyphTableFontMeasuresAndDrawsThroughTheBlock) {
  UseGlyphTable();
  const float sx = State().scale_x;
  const auto [width, draws] = MeasureAndDraw(u"AB A", "D3DDevice_DrawVerticesUP");
  // 10 + 12 + 5 + 10 is 37 before scaling, the first and last terms being the default advance of
  // 'A'.
  EXPECT_FLOAT_EQ(width, (10 + 12 + 5 + 10) * sx);
  EXPECT_EQ(draws, 3u);
  EXPECT_EQ(d3d::CallsTo("D3DDevice_SetTexture").size(), 1u);  // the end-draw unbinds
}

// A font's data lies where its resource puts it: the resource, the map, the
// styles, faces and glyphs and the face's texture record read alike from an
// odd address.
TEST_F(FontKindsTextTest, BothKindsMeasureAndDrawAlikeFromDataAtAnOddAddress) {
  const float sx = State().scale_x;
  // The first pass is the aligned reference; adding 0x10001 makes every address derived from an
  // even offset odd.
  for (const uint32_t at : {kFontData, kFontData + 0x10001}) {
    UseMesh(at);
    // Taken after the font is placed and before it draws, because the log still holds the draws of
    // the previous pass.
    const size_t mesh_before = d3d::CallsTo("D3DDevice_DrawIndexedVertices").size();
    const auto [mesh_width, mesh_draws] = MeasureAndDraw(u"AB A", "D3DDevice_DrawIndexedVertices");
    EXPECT_FLOAT_EQ(mesh_width, (4 + 6 + 5 + 4) * sx) << at;
    EXPECT_EQ(mesh_draws - mesh_before, 3u) << at;
    const auto indexed = d3d::CallsTo("D3DDevice_DrawIndexedVertices");
    ASSERT_EQ(indexed.size(), mesh_before + 3) << at;
    EXPECT_EQ(indexed[mesh_before + 1].r[3], 3u) << at;
    EXPECT_EQ(indexed[mesh_before + 1].r[4], 6u) << at;
    // This overwrites the mesh font's data and element, so the mesh checks have to be finished by
    // now.
    UseGlyphTable(at);
    const size_t table_before = d3d::CallsTo("D3DDevice_DrawVerticesUP").size();
    const auto [table_width, table_draws] = MeasureAndDraw(u"AB A", "D3DDevice_DrawVerticesUP");
    EXPECT_FLOAT_EQ(table_width, (10 + 12 + 5 + 10) * sx) << at;
    EXPECT_EQ(table_draws - table_before, 3u) << at;
  }
}

}  // namespace
}  // namespace tb::test
