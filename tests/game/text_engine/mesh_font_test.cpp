// The mesh font: construction and destruction, the one-probe character map
// and the queries, the measure of one character, the begin-draw state and
// the indexed glyph draws of a run.
#include <cmath>

#include "font_kinds_bench.h"

namespace tb::test {
namespace {

using MeshFontTest = FontKindsBench;

// An element starts without device buffers and gets them at its first begin-draw, so destruction
// is checked twice: once with nothing to release, once with both buffers made.
TEST_F(MeshFontTest, ConstructionAndDestruction) {
  MakeMeshFont();
  const auto& e = View<MeshFontElement>(base(), kMeshElement);
  EXPECT_EQ(e.table, kMeshFontTable);
  EXPECT_EQ(e.data, mesh_.map);
  EXPECT_EQ(e.styles, mesh_.styles);
  EXPECT_EQ(e.style, 0u);
  // The two handles are joined with OR, so the sum is zero only when both are zero.
  EXPECT_EQ(e.vertex_buffer | e.index_buffer, 0u);
  // Never drawn: nothing to release, the base table at the end.
  Call(slots::MeshFontElementDestruct, {kMeshElement});
  EXPECT_TRUE(Calls("D3DResource_Release").empty());
  EXPECT_EQ(e.table, kFontElementTable);

  MakeMeshFont();
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  // The handles are copied out before the destroy call, because e is a view of the guest's memory
  // and both fields read zero afterwards.
  const uint32_t vb = e.vertex_buffer, ib = e.index_buffer;
  ASSERT_NE(vb, 0u);
  ASSERT_NE(ib, 0u);
  Call(slots::FontElementDestroy, {kMeshElement});  // slot 0 without freeing
  const auto released = Calls("D3DResource_Release");
  ASSERT_EQ(released.size(), 2u);
  // The order counts here: the index buffer is released first, then the vertex buffer.
  EXPECT_EQ(released[0].r[0], ib);
  EXPECT_EQ(released[1].r[0], vb);
  EXPECT_EQ(e.vertex_buffer | e.index_buffer, 0u);
  EXPECT_EQ(e.table, kFontElementTable);
}

TEST_F(MeshFontTest, CharacterMapAndQueries) {
  MeshFontSpec spec = DefaultMeshSpec();
  // 65 + 61 = 126, the code of '~'. The map is probed once, so the later of two glyphs in one
  // bucket can't be found through it, though it stays in the glyph array.
  spec.glyphs.push_back({char16_t(u'A' + 61), 1.0f});  // same home bucket as 'A': lost
  spec.styles = 2;
  MakeMeshFont(spec);
  // The lookup takes a small block: the element's address in the first word, and in the second the
  // glyph index that the call writes.
  WriteU32(kOut, kMeshElement);
  WriteU32(kOut + 4, 0);
  EXPECT_EQ(Call(slots::GeometryGlyphLookupFind, {kOut, 'B'}).u32(), 1u);
  EXPECT_EQ(ReadU32(kOut + 4), 1u);
  // A miss answers 0 and also overwrites the index with all ones, so the 1 left by 'B' can't be
  // taken for a result.
  EXPECT_EQ(Call(slots::GeometryGlyphLookupFind, {kOut, u'A' + 61}).u32(), 0u);
  EXPECT_EQ(ReadU32(kOut + 4), 0xFFFFFFFFu);
  EXPECT_EQ(Call(slots::GeometryFontHasChar, {kMeshElement, 'W'}).u32(), 1u);
  EXPECT_EQ(Call(slots::GeometryFontHasChar, {kMeshElement, 'x'}).u32(), 0u);
  EXPECT_FLOAT_EQ(Call(slots::GeometryFontWidthOfW, {kMeshElement}).f32(), 9.0f);

  // Kerning: pairs from the glyph's first pair to the 255 key.
  EXPECT_EQ(Call(slots::MeshKerning, {kMeshElement, 0, 1}).u32(), 3u);
  EXPECT_EQ(Call(slots::MeshKerning, {kMeshElement, 0, 2}).u32(), 5u);
  EXPECT_EQ(Call(slots::MeshKerning, {kMeshElement, 0, 3}).u32(), 0u);
  EXPECT_EQ(Call(slots::MeshKerning, {kMeshElement, 1, 0}).u32(), 0u);  // no pairs

  // Character list: capacity past the glyph count leaves zeros.
  rex::FillBytes(base(), kOut, 0xEE, 32);
  Call(slots::GeometryFontListChars, {kMeshElement, kOut, 8});
  // The lost glyph 126 appears here, since the list comes from the glyph array and not from the
  // character map.
  const uint16_t expected[8] = {'A', 'B', 'W', '?', u'A' + 61, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ReadU16(kOut + 2 * i), expected[i]) << i;
  Call(slots::GeometryFontListChars, {kMeshElement, kOut, 2});
  EXPECT_EQ(ReadU16(kOut + 2), 'B');
  EXPECT_EQ(ReadU16(kOut + 4), 'W');  // past the capacity: left alone

  // Metrics read style 0, except the style-scaled height.
  View<FontElement>(base(), kMeshElement).style = 1;
  const std::pair<rex::GuestFunctionSlot*, uint32_t> words[] = {
      {&slots::MeshFontMetric36, 36}, {&slots::MeshFontMetric44, 44},
      {&slots::GeometryFontHeaderWord48, 48}, {&slots::MeshFontMetric64, 64},
      {&slots::GeometryFontHeaderWord68, 68}};
  // The five expected words all differ, so a query that read one of the others would fail.
  for (const auto& [slot, word] : words) EXPECT_EQ(Call(*slot, {kMeshElement}).u32(), word);
  EXPECT_FLOAT_EQ(Call(slots::MeshFontHeight, {kMeshElement}).f32(), 10.0f);
  EXPECT_FLOAT_EQ(Call(slots::MeshFontScaledHeight, {kMeshElement}).f32(), 20.0f);
  EXPECT_FLOAT_EQ(Call(slots::MeshStyleScaledHeight, {kMeshElement}).f32(), 60.0f);  // 20 x 3
  EXPECT_FLOAT_EQ(Call(slots::GeometryFontWidthOfW, {kMeshElement}).f32(), 9.0f);
}

TEST_F(MeshFontTest, MissingLetterWAndNoBuckets) {
  MeshFontSpec spec = DefaultMeshSpec();
  // Index 2 is 'W'. Without it the width query falls back to glyph 0, 'A', whose unscaled advance
  // is 4.
  spec.glyphs.erase(spec.glyphs.begin() + 2);
  MakeMeshFont(spec);
  EXPECT_FLOAT_EQ(Call(slots::GeometryFontWidthOfW, {kMeshElement}).f32(), 4.0f);  // glyph 0

  // With no buckets there is no home bucket to probe, so the lookup has to answer a miss before it
  // picks one. The stopped flag shows that the call ran to its end.
  spec.bucket_count = 0;
  MakeMeshFont(spec);
  WriteU32(kOut, kMeshElement);
  const CallResult r = Call(slots::GeometryGlyphLookupFind, {kOut, 'A'});
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(ReadU32(kOut + 4), 0xFFFFFFFFu);
  // The glyph array is still filled, so the width falls back to glyph 0 even though no character
  // can be looked up.
  EXPECT_FLOAT_EQ(Call(slots::GeometryFontWidthOfW, {kMeshElement}).f32(), 4.0f);
}

TEST_F(MeshFontTest, MeasureCases) {
  MakeMeshFont();
  AddHandler(0x2022, true);
  struct Case {
    const char* what;
    char16_t c;
    // These go to State().proportional, State().small_caps and State().switches453[0] before each
    // call.
    uint8_t proportional, small_caps, line_breaks_nothing;
    float advance;
  } cases[] = {
      {"glyph: advance x scale x slot 20", u'A', 1, 0, 0, 8.0f},
      {"space: slot 18", u' ', 1, 0, 0, 5.0f},
      {"no-break space", 0xA0, 1, 0, 0, 5.0f},
      {"tab: four spaces", u'\t', 1, 0, 0, 20.0f},
      {"line feed as a space", u'\n', 1, 0, 0, 5.0f},
      {"line feed measures nothing", u'\n', 1, 0, 1, 0.0f},
      {"small capital: glyph A at 0.5", u'a', 1, 1, 0, 4.0f},
      {"lower case without small caps: replacement", u'a', 1, 0, 0, 6.0f},
      {"fixed advance: letter", u'A', 0, 0, 0, 14.0f},
      {"fixed advance: space", u' ', 0, 0, 0, 14.0f},
      {"fixed advance: missing", u'z', 0, 0, 0, 14.0f},
      {"handler wrote the advance", 0x2022, 1, 0, 0, 100.0f},
  };
  // For 'A' the advance 4 is doubled to 8, and as a small capital halved again to 4. A tab is 4 x
  // 5 = 20. With proportional off, each of the three characters tried gives 14, even 'z', which
  // the font lacks.
  for (const Case& c : cases) {
    State().proportional = c.proportional;
    State().small_caps = c.small_caps;
    State().switches453[0] = c.line_breaks_nothing;
    // The last three arguments are the addresses where the call writes the advance, the height and
    // the depth.
    Call(slots::MeshMeasureEntry,
         {kMeshElement, c.c, kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
    EXPECT_FLOAT_EQ(ReadF32(kOut), c.advance) << c.what;
    // Height and depth don't depend on the character: they are the same for a line feed that
    // measures nothing and for a character measured by a handler.
    EXPECT_FLOAT_EQ(ReadF32(kOut + 4), 10.0f) << c.what;  // height x factor
    EXPECT_FLOAT_EQ(ReadF32(kOut + 8), 20.0f) << c.what;  // depth slot
  }
  // Neither the font, a handler nor a replacement: the fallback advance.
  State().replacement = '%';
  Double(slots::TestKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '%'; });
  Call(slots::MeshMeasureEntry, {kMeshElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  EXPECT_FLOAT_EQ(ReadF32(kOut), kFallback);
  // A fallback the font has measures as that glyph does; one it lacks too,
  // as nothing found.
  State().replacement = 'A';
  Call(slots::MeshMeasureEntry, {kMeshElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  const float replaced = ReadF32(kOut);
  // If the two values were equal, the loop below could not tell a glyph that was found from one
  // that was not.
  ASSERT_NE(replaced, kFallback);
  State().replacement = '%';
  for (const char16_t fallback : {u'A', u'#'}) {
    Double(slots::TestKindReplacement, [fallback](PPCContext& c, uint8_t*) { c.r3.u64 = fallback; });
    // A value no case expects is written first, so a call that left the advance unwritten would
    // fail instead of passing on the previous result.
    WriteF32(kOut, -1.0f);
    Call(slots::MeshMeasureEntry, {kMeshElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
    EXPECT_FLOAT_EQ(ReadF32(kOut), fallback == u'A' ? replaced : kFallback) << static_cast<char>(fallback);
  }
  // A fallback past 0x7FFF is looked up whole.
  MeshFontSpec wide = DefaultMeshSpec();
  // The low byte of 0x8041 is 0x41, 'A', so a code cut short would name a different glyph that the
  // font has, and a sign-extended one, 0xFFFF8041, would match nothing.
  wide.glyphs.push_back({u'\u8041', 7.0f, -1, 80, 12, 2, {}});
  MakeMeshFont(wide);
  State().replacement = '%';
  Double(slots::TestKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x8041; });
  Call(slots::MeshMeasureEntry, {kMeshElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  const float far = ReadF32(kOut);
  // The same glyph is now reached through the state's replacement. Both routes must agree, and the
  // last check rules out that they agree only because both ended at kFallback.
  State().replacement = 0x8041;
  Call(slots::MeshMeasureEntry, {kMeshElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  EXPECT_FLOAT_EQ(far, ReadF32(kOut));
  EXPECT_NE(far, kFallback);
}

TEST_F(MeshFontTest, BeginDrawPicksShadersByVertexKind) {
  // Each of the 17 words gets its own value, 0x1000 plus its byte offset, so a handle seen in a
  // call tells which word it came from. The words must be written before the case table is built,
  // since the table copies them through s.
  for (uint32_t w = 0; w < 17; ++w) WriteU32(kMeshFontShaders + 4 * w, 0x1000 + 4 * w);
  const auto& s = View<MeshFontShaders>(base(), kMeshFontShaders);
  struct Case {
    uint32_t kind;
    uint8_t variant, wire, second;
    float effect;
    uint32_t declaration, vertex, pixel;
    // True where the viewport transform is expected as a vertex shader constant, which is the case
    // for vertex kind 1.
    bool viewport;
  } cases[] = {
      {0, 0, 0, 0, 0.0f, s.declaration4, s.vertex4[0], s.pixel_plain[0], false},
      {0, 1, 0, 0, 0.0f, s.declaration4, s.vertex4[1], s.pixel_plain[1], false},
      {0, 1, 1, 0, 0.0f, s.declaration4, s.vertex4[1], 0x1000 + 16 + 4, false},
      {1, 0, 0, 0, 0.0f, s.declaration8, s.vertex8[0], s.pixel8[0], true},
      {1, 1, 0, 0, 0.5f, s.declaration8, s.vertex8[1], s.pixel8_effect[1], true},
      {1, 1, 0, 1, 0.5f, s.declaration8, s.vertex8[1], s.pixel8_effect2[1], true},
      {1, 0, 1, 1, 0.5f, s.declaration8, s.vertex8[0], s.pixel8_wire, true},
  };
  for (const Case& c : cases) {
    // The checks below read the first entry of each call list and count entries, so every case has
    // to begin with an empty log and a device of its own.
    d3d::ResetStandIn();
    device_ = CreateDevice();
    MeshFontSpec spec = DefaultMeshSpec();
    spec.vertex_kind = c.kind;
    MakeMeshFont(spec);
    // The three switches sit in b496 in another order than in the case: 0 is the second effect, 1
    // the variant, 2 the wire mode.
    State().b496[1] = c.variant;
    State().b496[2] = c.wire;
    State().b496[0] = c.second;
    State().f464 = c.effect;
    const float f468[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    for (int i = 0; i < 4; ++i) State().f468[i] = f468[i];
    State().f484[0] = 5.5f;
    State().f484[1] = 6.5f;
    State().half_factor = 0.25f;
    // Four rows of 16 bytes are cleared, so a row that begin-draw leaves alone reads as zeros and
    // can be told from one it wrote.
    rex::FillBytes(base(), device_ + 0x1780, 0, 64);
    Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
    const std::string what = "kind " + std::to_string(c.kind) + " variant " + std::to_string(c.variant) +
                             " wire " + std::to_string(c.wire);
    EXPECT_EQ(Calls("D3DDevice_SetVertexDeclaration").at(0).r[1], c.declaration) << what;
    EXPECT_EQ(Calls("D3DDevice_SetVertexShader").at(0).r[1], c.vertex) << what;
    EXPECT_EQ(Calls("D3DDevice_SetPixelShader").at(0).r[1], c.pixel) << what;
    EXPECT_EQ(Calls("D3DDevice_SetRenderState_FillMode").size(), c.wire ? 1u : 0u) << what;
    const auto constants = Calls("D3DDevice_SetVertexShaderConstantFN");
    // The viewport adds one call and variant 1 adds another: none for kind 0 with variant 0, two
    // for kind 1 with variant 1.
    EXPECT_EQ(constants.size(), size_t(c.viewport) + c.variant) << what;
    if (c.viewport) {
      EXPECT_EQ(constants[0].r[1], 5u);
      // The viewport transform of the 1280 x 720 target, row by row.
      const float v[16] = {640, 0, 0, 0, 0, -360, 0, 0, 0, 0, 1, 0, 640, 360, 0, 1};
      // Across, -1 gives 640 - 640 = 0 and 1 gives 1280. Down, the sign is flipped: 1 gives 360 -
      // 360 = 0 and -1 gives 720. The offsets stand in the last row.
      for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ReadF32(kState + 64 + 4 * i), v[i]) << what << i;
    }
    // The last case has a strength of 0.5 and the second effect on, but wire mode wins and all
    // three rows stay zero.
    const bool effect = c.kind != 0 && !c.wire && c.effect > 0.0f;
    EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780 + 16), effect ? 0.5f : 0.0f) << what;
    // The effect's constants, row by row: its colour, then the second effect's blend.
    const float colour[4] = {effect ? 1.5f : 0.0f, effect ? 2.5f : 0.0f, effect ? 3.5f : 0.0f,
                             effect ? 4.5f : 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780 + 32 + 4 * i), colour[i]) << what << i;
    const bool blend = effect && c.second;
    // The row holds the two f484 values, then half_factor and its complement: 0.25 and 1 - 0.25 =
    // 0.75.
    const float mix[4] = {blend ? 5.5f : 0.0f, blend ? 6.5f : 0.0f, blend ? 0.25f : 0.0f, blend ? 0.75f : 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780 + 48 + 4 * i), mix[i]) << what << i;
    // A texture is set only for kind 1 with variant 0 and no wire mode.
    EXPECT_EQ(Calls("D3DDevice_SetTexture").size(), c.kind != 0 && !c.wire && c.variant == 0 ? 1u : 0u)
        << what;
  }
  // The depth test is on, less-equal, with the pixel projection only.
  for (uint8_t projection : {1, 0}) {
    d3d::ResetStandIn();
    device_ = CreateDevice();
    MakeMeshFont(DefaultMeshSpec());
    State().projection = projection;
    Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
    const auto enable = Calls("D3DDevice_SetRenderState_ZEnable");
    ASSERT_EQ(enable.size(), 1u) << int(projection);
    EXPECT_EQ(enable[0].r[1], projection);
    const auto func = Calls("D3DDevice_SetRenderState_ZFunc");
    // Without the projection the test is switched off by a call with 0 and the compare function is
    // not set at all, so the expected count equals the flag itself.
    ASSERT_EQ(func.size(), projection);
    if (projection) {
      EXPECT_EQ(func[0].r[1], 7u);
    }
  }
}

TEST_F(MeshFontTest, BuffersAreMadeOnceFromStyleZero) {
  MakeMeshFont();
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  // The second begin-draw finds the handles in the element and creates nothing.
  EXPECT_EQ(Calls("D3DDevice_CreateVertexBuffer").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_CreateIndexBuffer").size(), 1u);
  const auto& e = View<MeshFontElement>(base(), kMeshElement);
  const auto& vb = View<d3d::BufferObject>(base(), e.vertex_buffer);
  const auto& ib = View<d3d::BufferObject>(base(), e.index_buffer);
  // The buffers must hold the mesh data byte for byte, so they are compared as bytes and not as
  // numbers.
  for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(ReadU8(vb.address + i), ReadU8(mesh_.vertices + i)) << i;
  for (uint32_t i = 0; i < 36; ++i) ASSERT_EQ(ReadU8(ib.address + i), ReadU8(mesh_.indices + i)) << i;
  EXPECT_EQ(Calls("D3DDevice_SetIndices").back().r[1], e.index_buffer);

  // A failed creation is not locked, and the glyphs are skipped.
  MakeMeshFont();
  DoubleReturning(slots::D3DDevice_CreateVertexBuffer, 0);
  // The log still holds the calls from the first half of the test, so only the change in the
  // counts is meaningful.
  const size_t locks = Calls("D3DVertexBuffer_Lock").size();
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  EXPECT_EQ(Calls("D3DVertexBuffer_Lock").size(), locks);
  const size_t draws = Calls("D3DDevice_DrawIndexedVertices").size();
  // The run takes its gap in the floating-point register f1, which the argument list of CallSlot
  // doesn't cover, so it is set just before the call.
  ctx().f1.f64 = 0.0;
  text::CallSlot(ctx(), base(), kMeshElement, kFontSlotDrawRun, {kMeshElement, Text(u"AB"), 2, kState, kCallbacks});
  EXPECT_EQ(Calls("D3DDevice_DrawIndexedVertices").size(), draws);
  // 'A' adds 8 and 'B' adds 12, just as if both had been drawn.
  EXPECT_FLOAT_EQ(State().pen_x, 20.0f);  // the pen still moves
}

TEST_F(MeshFontTest, RunDrawsIndexedGlyphsWithTheirConstants) {
  MakeMeshFont();
  State().matrix[3] = 0.5f;  // a perspective term, so the line constant is not degenerate
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  State().pen_x = 5.0f;
  std::vector<uint32_t> packets;
  std::vector<std::vector<float>> rows;
  // Each request gets its own space, 0x100 bytes after the last one, so the matrix of the first
  // glyph isn't overwritten by that of the second.
  auto& writer = Double(slots::D3DCommandPacketWriter, [&](PPCContext& c, uint8_t*) {
    c.r3.u64 = 0x82F08000 + 0x100 * uint32_t(packets.size());
    packets.push_back(c.r3.u32);
  });
  // The values are captured while the draw call is made, since the next glyph reuses the same
  // device constants. A row holds the matrix at 0 to 15, the line constant at 16, the glyph's
  // words at 20, the colour at 24, then the first index at 28 and the index count at 29.
  Double(slots::D3DDevice_DrawIndexedVertices, [&](PPCContext& c, uint8_t* m) {
    std::vector<float> r;
    for (int i = 0; i < 16; ++i) r.push_back(LoadF32(m, packets.back() + 4 * i));
    for (int i = 0; i < 4; ++i) r.push_back(LoadF32(m, c.r3.u32 + 0x780 + 16 * 9 + 4 * i));
    for (int i = 0; i < 4; ++i) r.push_back(LoadF32(m, c.r3.u32 + 0x780 + 16 * 4 + 4 * i));
    for (int i = 0; i < 4; ++i) r.push_back(LoadF32(m, c.r3.u32 + 0x1780 + 4 * i));
    r.push_back(float(c.r6.u32));
    r.push_back(float(c.r7.u32));
    rows.push_back(r);
  });
  ctx().f1.f64 = 0.0;
  text::CallSlot(ctx(), base(), kMeshElement, kFontSlotDrawRun, {kMeshElement, Text(u"A\u00A0B"), 3, kState, kCallbacks});
  // Three characters give two draws: the no-break space only moves the pen.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(writer.last().r[1], 0u);  // vertex bank, register 0, four registers
  EXPECT_EQ(writer.last().r[3], 4u);
  // 'A' at pen 5, line 20: scale 2 across, -2 down; the perspective term
  // carried into rows 0 and 3.
  const float a[] = {2, 0, 0, 1, 0, -2, 0, 0, 0, 0, 0, 0, 5, 20, 0, 3.5f};
  // With the perspective term 0.5, the last column becomes 2 x 0.5 = 1 in the first row and 5 x
  // 0.5 + 1 = 3.5 in the fourth.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(rows[0][i], a[i]) << i;
  // Line constant: (A, B) of the projected axes normalised, C scaled alike.
  const float line[] = {-1, 0, 0, 1920};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rows[0][16 + i], line[i]) << i;
  // Vertex constant 4: the glyph's four words (the last holds its code too).
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rows[0][20 + i], float(i + 1)) << i;
  EXPECT_EQ(rows[0][23], ReadF32(mesh_.glyphs + 36));
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rows[0][24 + i], 0.25f * float(i + 1)) << i;
  EXPECT_FLOAT_EQ(rows[0][28], 0.0f);  // first index
  EXPECT_FLOAT_EQ(rows[0][29], 6.0f);  // 3 x 2 triangles
  // 'B' after 'A' (8) and the no-break space (5): pen 18.
  EXPECT_FLOAT_EQ(rows[1][12], 18.0f);
  EXPECT_FLOAT_EQ(rows[1][28], 6.0f);
  EXPECT_FLOAT_EQ(rows[1][29], 3.0f);
  const auto streams = Calls("D3DDevice_SetStreamSource");
  // One stream call for each glyph drawn, and none from begin-draw, which sets only the index
  // buffer.
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1].r[3], 32u);  // the glyph's vertex offset
  EXPECT_EQ(streams[1].r[4], 8u);   // the style's stride
  // The pen stood at 18 before 'B', whose advance is 12.
  EXPECT_FLOAT_EQ(State().pen_x, 30.0f);
  // Both bits must be set; testing for a nonzero result would also accept just one of them.
  EXPECT_EQ(ReadU64(device_) & (1ull << 61 | 1ull << 62), 1ull << 61 | 1ull << 62);
}

TEST_F(MeshFontTest, RunCharacterRules) {
  MakeMeshFont();
  Call(slots::FontElementBeginDraw, {kMeshElement, device_, kState});
  AddHandler(0x2022, false);
  struct Case {
    const char* what;
    std::u16string text;
    uint8_t small_caps;
    float pen;
    // The first index of each expected draw tells which glyph it was: 0 for 'A', 6 for 'B', 12 for
    // '?'.
    std::vector<uint32_t> first_indices;
  } cases[] = {
      {"small capital a", u"a", 1, 4.0f, {0}},
      {"capital A", u"A", 1, 8.0f, {0}},
      {"missing: replacement", u"z", 0, 6.0f, {12}},
      {"tab to the next stop", u"A\t", 0, 20.0f, {0}},
      {"carriage return as a space", u"\r", 0, 5.0f, {}},
      {"handler moves the pen", u"\u2022", 0, 100.0f, {}},
      {"nothing drawn for no characters", u"", 0, 0.0f, {}},
  };
  for (const Case& c : cases) {
    // A run starts where the pen was left, so the pen goes back to 0 before each case. After "A"
    // it stands at 8, and the tab takes it to the stop at 20, not by a full 20 to 28.
    State().pen_x = 0.0f;
    State().small_caps = c.small_caps;
    const size_t before = Calls("D3DDevice_DrawIndexedVertices").size();
    ctx().f1.f64 = 0.0;  // no justification gap
    text::CallSlot(ctx(), base(), kMeshElement, kFontSlotDrawRun,
                   {kMeshElement, Text(c.text), uint32_t(c.text.size()), kState, kCallbacks});
    const auto draws = Calls("D3DDevice_DrawIndexedVertices");
    std::vector<uint32_t> firsts;
    // Only draws logged since this case began are read; r[3] is the first index.
    for (size_t i = before; i < draws.size(); ++i) firsts.push_back(draws[i].r[3]);
    EXPECT_EQ(firsts, c.first_indices) << c.what;
    EXPECT_FLOAT_EQ(State().pen_x, c.pen) << c.what;
  }
  // The replacement missing too: the font's fallback is drawn when it has
  // that glyph, nothing when it lacks it as well.
  State().replacement = '%';
  for (const char16_t fallback : {u'?', u'#'}) {
    SCOPED_TRACE(static_cast<char>(fallback));
    Double(slots::TestKindReplacement, [fallback](PPCContext& c, uint8_t*) { c.r3.u64 = fallback; });
    State().pen_x = 0.0f;
    State().small_caps = 0;
    const size_t at = Calls("D3DDevice_DrawIndexedVertices").size();
    ctx().f1.f64 = 0.0;
    text::CallSlot(ctx(), base(), kMeshElement, kFontSlotDrawRun, {kMeshElement, Text(u"zA"), 2u, kState, kCallbacks});
    const auto draws = Calls("D3DDevice_DrawIndexedVertices");
    std::vector<uint32_t> firsts;
    for (size_t i = at; i < draws.size(); ++i) firsts.push_back(draws[i].r[3]);
    // With '?' the run draws both glyphs and the pen ends at 6 + 8 = 14. With '#' only 'A' is
    // drawn, and 'z' leaves the pen where it was.
    EXPECT_EQ(firsts, fallback == u'?' ? (std::vector<uint32_t>{12, 0}) : (std::vector<uint32_t>{0}));
    EXPECT_FLOAT_EQ(State().pen_x, fallback == u'?' ? 14.0f : 8.0f);
  }
  State().replacement = '?';
  // A glyph given by a negative index draws nothing.
  const size_t before = Calls("D3DDevice_DrawIndexedVertices").size();
  ctx().f1.f64 = 1.0;
  // 0xFFFFFFFF is -1 as a signed index. The call must return normally without using it to address
  // a glyph.
  const CallResult r = Call(slots::MeshDrawGlyphEntry, {kMeshElement, 0xFFFFFFFFu, kState, 0}, {1.0, 0.0, 0.0});
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(Calls("D3DDevice_DrawIndexedVertices").size(), before);
  const CallResult drawn = Call(slots::MeshDrawGlyphEntry, {kMeshElement, 1, kState, 0}, {1.0, 0.0, 0.0});
  // Glyph 1 is 'B': the routine answers its advance, 12, and the draw starts at index 6.
  EXPECT_FLOAT_EQ(drawn.f32(), 12.0f);
  EXPECT_EQ(Calls("D3DDevice_DrawIndexedVertices").back().r[3], 6u);
}

}  // namespace
}  // namespace tb::test
