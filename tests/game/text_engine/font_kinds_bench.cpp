/*
 * Builds the guest memory that the font tests run on and writes a test font of either kind into it
 * on request. SetUp has to run first: it places the arena, creates the device and fills the zeroed
 * text state, and the font makers need the arena and the device. Each maker writes the font data,
 * fills that kind's routine table, has the engine construct the element at a fixed address and
 * then stores the device in it. A second font of one kind therefore replaces the first element,
 * while the arena goes on from where it was.
 */
#include "font_kinds_bench.h"
#include "image_constants.h"
#include "text_engine/text_engine.h"

namespace tb::test {

void FontKindsBench::SetUp() {
  D3DBench::SetUp();
  arena_ = GuestArena(base(), kArena);
  WriteF32(kConstA80, 0.0f);
  WriteF32(kConstAD8, 1.0f);
  WriteF32(kConstB88, kFallback);
  WriteF32(kImageHalf, 0.5f);
  WriteF32(kConst19B8, -0.5f);
  WriteF32(kImageMinusOne, -1.0f);
  WriteF64(kConstAC0, 1.0);
  WriteF64(kImageLineFallbackW, 0.0);
  WriteF64(kImageLineThreshold, 1.0e-6);
  WriteF32(kImageClipTint, 0.25f);
  device_ = CreateDevice();

  Double(slots::TestKindSpace, [](PPCContext& c, uint8_t*) { c.f1.f64 = 5.0; });
  Double(slots::TestKindScale, [](PPCContext& c, uint8_t*) { c.f1.f64 = 2.0; });
  Double(slots::TestKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '?'; });
  Double(slots::TestKindNothing);
  handler_ = &Double(slots::TestKindHandler, [](PPCContext& c, uint8_t* m) {
    StoreF32(m, c.r4.u32, LoadF32(m, c.r4.u32) + 100.0f);  // moves the pen (or the advance)
  });
  InstallFunctionTable();

  auto& t = State();
  // The view aliases guest memory, so this fill has to come before the assignments. Fields not set
  // below stay zero, among them the projection switch, pixel snapping and the screen offset.
  rex::FillBytes(base(), kState, 0, sizeof(TextState));
  // Steps of five hit elements 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix, and leave the
  // cross terms zero.
  for (int i = 0; i < 4; ++i) t.matrix[5 * i] = 1.0f;
  t.design_width = 640.0f;
  t.design_height = 480.0f;
  t.screen_scale_x = 1.0f;
  t.screen_scale_y = 1.0f;
  t.plane[3] = 1.0f;  // the 2D transform's x axis
  t.plane[7] = 1.0f;  // and y axis
  t.line_y = 20.0f;
  t.scale_x = 1.0f;
  t.scale_y = 1.0f;
  t.line_height_factor = 1.0f;
  t.tab_width = 4.0f;
  t.small_caps_scale = 0.5f;
  t.replacement = '?';
  t.fixed_advance = 7.0f;
  t.proportional = 1;
  for (int i = 0; i < 4; ++i) t.colour[i] = 0.25f * float(i + 1);
  // Red, green, blue, alpha; four different bytes make a swapped channel show.
  t.colour_bytes[0] = 0x11;
  t.colour_bytes[1] = 0x22;
  t.colour_bytes[2] = 0x33;
  t.colour_bytes[3] = 0x44;
}

// One buffer serves all calls, so a new string overwrites the last. The 0x800 bytes up to kOut
// hold at most 1023 characters and the closing zero.
uint32_t FontKindsBench::Text(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) WriteU16(kText + 2 * uint32_t(i), s[i]);
  WriteU16(kText + 2 * uint32_t(s.size()), 0);
  return kText;
}

MeshFontSpec FontKindsBench::DefaultMeshSpec() {
  MeshFontSpec spec;
  spec.vertex_count = 12;
  spec.index_count = 18;
  // The glyphs share the 18 indices without a gap, three to a triangle: 'A' has 0 to 5, 'B' 6 to
  // 8, 'W' 9 to 11 and '?' 12 to 17.
  spec.glyphs = {{u'A', 4.0f, 0, 0, 0, 2, {1, 2, 3, 4}},
                 {u'B', 6.0f, -1, 32, 6, 1, {5, 6, 7, 8}},
                 {u'W', 9.0f, -1, 64, 9, 1, {}},
                 {u'?', 3.0f, -1, 80, 12, 2, {}}};
  spec.kerning = {1, 3, 2, 5, 255, 0};  // 'A' then 'B': 3, then 'W': 5
  return spec;
}

GlyphTableFontSpec FontKindsBench::DefaultTableSpec() {
  GlyphTableFontSpec spec;
  spec.glyphs = {{u'A'}, {u'B'}, {u'W'}, {u'?'}};
  spec.glyphs[0].first_pair = 0;
  spec.glyphs[1].advance = 12;
  spec.glyphs[2].advance = 14;
  spec.glyphs[3].advance = 8;
  // Pairs here are keyed by character, where the mesh font uses glyph indices. The 255 after 'W'
  // is an amount, not the closing key.
  spec.kerning = {'B', 3, 'W', 255, 0xFF, 0};
  return spec;
}

void FontKindsBench::MakeMeshFont(MeshFontSpec spec) {
  mesh_ = WriteMeshFont(arena_, spec);
  WriteSlots(base(), kMeshFontTable,
             {{kFontSlotDestroy, slots::MeshFontElementDelete.guest_address()},
              {kFontSlotDrawRun, slots::MeshDrawEntry.guest_address()},
              {kFontSlotMeasure, slots::MeshMeasureEntry.guest_address()},
              {kFontSlotHeight, slots::MeshFontHeight.guest_address()},
              {kFontSlotSpaceAdvance, slots::TestKindSpace.guest_address()},
              {kFontSlotDepth, slots::MeshFontScaledHeight.guest_address()},
              {kFontSlotAdvanceScale, slots::TestKindScale.guest_address()},
              {kFontSlotReplacement, slots::TestKindReplacement.guest_address()},
              {kFontSlotBeginDraw, slots::MeshBeginDraw.guest_address()},
              {kFontSlotEndDraw, slots::TestKindNothing.guest_address()}});
  Call(slots::CreateMeshFontElement, {kMeshElement, mesh_.resource});
  // Tests draw glyphs without a begin-draw, so the device is stored here by hand.
  View<FontElement>(base(), kMeshElement).device = device_;
}

void FontKindsBench::MakeTableFont(GlyphTableFontSpec spec) {
  texture_ = arena_.Take(64);
  WriteU16(texture_ + 36, 256);
  WriteU16(texture_ + 38, 128);
  // Replaces whatever texture the caller's spec named; it must be set before the font is written.
  spec.texture = texture_;
  table_ = WriteGlyphTableFont(arena_, spec);
  WriteSlots(base(), kGlyphTableFontTable,
             {{kFontSlotDestroy, slots::FontElementDelete.guest_address()},
              {kFontSlotDrawRun, slots::ShaderDrawEntry.guest_address()},
              {kFontSlotMeasure, slots::ShaderMeasureEntry.guest_address()},
              {kFontSlotHeight, slots::FontMetric0.guest_address()},
              {kFontSlotSpaceAdvance, slots::TestKindSpace.guest_address()},
              {kFontSlotDepth, slots::FontMetric4.guest_address()},
              {kFontSlotAdvanceScale, slots::TestKindScale.guest_address()},
              {kFontSlotReplacement, slots::TestKindReplacement.guest_address()},
              {kFontSlotStyleValue, slots::TestKindReplacement.guest_address()},
              {kFontSlotBeginDraw, slots::ShaderBeginDraw.guest_address()},
              {kFontSlotEndDraw, slots::ShaderEndDraw.guest_address()}});
  Call(slots::CreateShaderFontElement, {kTableElement, table_.resource});
  View<FontElement>(base(), kTableElement).device = device_;
}

void FontKindsBench::AddHandler(uint16_t c, bool measure) {
  auto& block = View<DrawStateBlock>(base(), kBlock);
  // The low byte picks the entry and the id keeps the full code: 0x2022 goes to entry 0x22, and a
  // later character ending in 0x22 would overwrite it.
  HandlerEntry& e = (measure ? block.measure_table : block.draw_table)[c & 0xFF];
  e.id = c;
  e.handler = slots::TestKindHandler.guest_address();
  e.argument = 0;
}

}  // namespace tb::test
