// The glyph-table font: construction, state and style records, the style
// timer, both character map forms and the queries, glyph quads (flat with
// culling and snapping, on the text's plane, with the block's callbacks),
// the run and the measure of one character, and its begin- and end-draw.
#include <array>

#include "font_kinds_bench.h"
#include "text_engine/text_engine.h"

namespace tb::test {
namespace {

// The corners of one drawn glyph in the order sent: top left, top right, bottom right, bottom
// left.
struct Quad {
  std::array<TableGlyphVertex, 4> v;
};

// Catches the glyph draws in a list, so that tests can compare corner positions, texture
// coordinates and colours. The list keeps growing; a test clears it before counting a new draw.
class GlyphTableFontTest : public FontKindsBench {
 protected:
  void SetUp() override {
    FontKindsBench::SetUp();
    // Checks the shape of the draw, four vertices with a stride of 20 bytes, and copies them while
    // the call runs, since a later glyph may reuse the same guest memory.
    Double(slots::D3DDevice_DrawVerticesUP, [this](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r4.u32, 5u);
      EXPECT_EQ(c.r5.u32, 4u);
      EXPECT_EQ(c.r7.u32, 20u);
      Quad q;
      for (int i = 0; i < 4; ++i) q.v[i] = View<TableGlyphVertex>(m, c.r6.u32 + 20 * i);
      quads_.push_back(q);
    });
  }
  // Draws one glyph by index, bypassing the character map, and returns its advance. The cursor it
  // builds is three words: element, glyph index and a found mark of 1. It takes the first 12 bytes
  // of kOut, so nothing else may be kept there across the call.
  float Glyph(uint32_t glyph, float pen, float y, float k) {
    WriteU32(kOut, kTableElement);
    WriteU32(kOut + 4, glyph);
    WriteU32(kOut + 8, 1);
    return Call(slots::DrawFontGlyph, {kOut, 0, 0, kState, kCallbacks}, {pen, y, k}).f32();
  }
  // Draws a string through the font's routine table. The run starts from the pen in the text state
  // and leaves the new pen there, so callers set pen_x first.
  void Run(const std::u16string& s, float gap = 0.0f) {
    // The gap is the routine's float argument and goes straight into the register, because the
    // list passed to CallSlot holds just the integer arguments.
    ctx().f1.f64 = gap;
    text::CallSlot(ctx(), base(), kTableElement, kFontSlotDrawRun,
                   {kTableElement, Text(s), uint32_t(s.size()), kState, kCallbacks});
  }
  std::vector<Quad> quads_;
};

// The element holds two states of 48 bytes, the current one at offset 24 and the initial one at
// 72, and construction has to leave them equal.
TEST_F(GlyphTableFontTest, ConstructionStatesAndStyleRecords) {
  MakeTableFont();
  const auto& e = View<GlyphTableFontElement>(base(), kTableElement);
  EXPECT_EQ(e.table, kGlyphTableFontTable);
  EXPECT_EQ(e.data, table_.map);
  EXPECT_EQ(e.faces, table_.faces);
  EXPECT_EQ(e.flag, 1);
  EXPECT_FLOAT_EQ(ReadF32(kTableElement + 80), 1.0f);
  EXPECT_EQ(ReadU32(kTableElement + 100), 1u);
  EXPECT_EQ(ReadU32(kTableElement + 108), 0u);
  for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(ReadU8(kTableElement + 24 + i), ReadU8(kTableElement + 72 + i));
  EXPECT_EQ(Call(slots::ShaderCurrentState, {kTableElement}).u32(), kTableElement + 24);
  rex::FillBytes(base(), kOut, 0x5A, 48);
  Call(slots::ShaderSetCurrentState, {kTableElement, kOut});
  Call(slots::ShaderSetInitialState, {kTableElement, kOut});
  // The first word of the current state and the last word of the initial one, 72 + 44, show where
  // the two copies begin and end.
  EXPECT_EQ(ReadU32(kTableElement + 24), 0x5A5A5A5Au);
  EXPECT_EQ(ReadU32(kTableElement + 116), 0x5A5A5A5Au);

  // A fresh element is needed here. The head of the record list at offset 108 lies inside the
  // initial state, which was just filled with 0x5A, and stepping would follow that as an address.
  MakeTableFont();
  View<FontElement>(base(), kTableElement).style = 0;
  Call(slots::ShaderStepStyles, {kTableElement});  // no records: nothing changes
  EXPECT_EQ(View<FontElement>(base(), kTableElement).style, 0u);
  const uint32_t r1 = kOut, r2 = kOut + 64;
  // Covers both records, which lie 64 bytes apart, with a pattern, so that the zeros and links
  // checked below must have been written by the add.
  rex::FillBytes(base(), r1, 0xEE, 128);
  Call(slots::ShaderAddStyleRecord, {kTableElement, r1});
  Call(slots::ShaderAddStyleRecord, {kTableElement, r2});
  EXPECT_EQ(ReadU32(kTableElement + 108), r1);
  EXPECT_EQ(View<AnimationTimer>(base(), r1).next, r2);
  EXPECT_EQ(View<AnimationTimer>(base(), r2).previous, r1);
  EXPECT_EQ(View<AnimationTimer>(base(), r2).count, '?');  // slot 24
  EXPECT_EQ(View<AnimationTimer>(base(), r2).direction, 1);
  EXPECT_EQ(ReadU32(r2 + 32), 0u);
  // Each record steps; the last one's frame becomes the style.
  for (uint32_t r : {r1, r2}) {
    auto& t = View<AnimationTimer>(base(), r);
    t.count = 4;
    t.rate = 1.0f;
    t.mode = 0;
  }
  // With the first record at frame 0 and the second at 2, one step gives 1 and 3. The two results
  // differ, so the style shows which record was applied last.
  View<AnimationTimer>(base(), r2).frame = 2;
  Call(slots::ShaderStepStyles, {kTableElement});
  EXPECT_EQ(View<AnimationTimer>(base(), r1).frame, 1);
  EXPECT_EQ(View<FontElement>(base(), kTableElement).style, 3u);
}

// A timer with one frame moves its phase smoothly by elapsed / rate; with more frames it moves a
// whole frame when the countdown runs out, and the phase is frame / (count - 1). Modes 0 and 1
// loop forward and backward, 2 and 3 stop at the end, 4 bounces, and the 5 and 7 tried here do not
// move.
TEST_F(GlyphTableFontTest, AnimationTimerCases) {
  // The values up to elapsed are the input; the want fields are the timer after one update.
  struct Case {
    const char* what;
    int32_t count;
    uint32_t mode;
    float phase, countdown;
    int32_t frame, direction;
    float elapsed;
    float want_phase;
    int32_t want_frame, want_direction;
    uint32_t want_mode;
  } cases[] = {
      {"continuous loop wraps to LO", 1, 0, 0.9f, 0, 0, 1, 0.25f, 0.0f, 0, 1, 0},
      {"continuous backward wraps to HI", 1, 1, 0.1f, 0, 0, 1, 0.25f, 1.0f, 0, 1, 1},
      {"continuous clamps", 1, 2, 0.9f, 0, 0, 1, 0.25f, 1.0f, 0, 1, 2},
      {"continuous bounce turns", 1, 4, 0.9f, 0, 0, 1, 0.25f, 1.0f, 0, -1, 4},
      {"continuous backward clamps at LO", 1, 3, 0.1f, 0, 0, 1, 0.25f, 0.0f, 0, 1, 3},
      {"continuous backward above LO", 1, 3, 0.5f, 0, 0, 1, 0.25f, 0.375f, 0, 1, 3},
      {"continuous bounce turns at LO", 1, 4, 0.1f, 0, 0, -1, 0.25f, 0.0f, 0, 1, 4},
      {"continuous bounce going down", 1, 4, 0.5f, 0, 0, -1, 0.25f, 0.375f, 0, -1, 4},
      {"continuous no motion", 1, 7, 0.3f, 0, 0, 1, 0.25f, 0.3f, 0, 1, 7},
      {"stepped: one frame per update", 4, 0, 0, 0, 1, 1, 50.0f, 2.0f / 3, 2, 1, 0},
      {"stepped: not yet due", 4, 0, 0, 1.0f, 1, 1, 0.5f, 1.0f / 3, 1, 1, 0},
      {"stepped loop wraps", 4, 0, 0, 0, 3, 1, 1.0f, 0.0f, 0, 1, 0},
      {"stepped backward wraps", 4, 1, 0, 0, 0, 1, 1.0f, 1.0f, 3, 1, 1},
      {"stepped bounce at the top", 4, 4, 0, 0, 3, 1, 1.0f, 2.0f / 3, 2, -1, 4},
      {"stepped bounce reaches the top", 4, 4, 0, 0, 2, 1, 1.0f, 1.0f, 3, 1, 4},
      {"two frames bounce loops", 2, 4, 0, 0, 1, 1, 1.0f, 0.0f, 0, 1, 0},
      {"stepped clamps at the last", 4, 2, 0, 0, 3, 1, 1.0f, 1.0f, 3, 1, 2},
      {"stepped reaches the last", 4, 2, 0, 0, 2, 1, 1.0f, 1.0f, 3, 1, 2},
      {"stepped backward clamps at the first", 4, 3, 0, 0, 0, 1, 1.0f, 0.0f, 0, 1, 3},
      {"stepped backward steps", 4, 3, 0, 0, 2, 1, 1.0f, 1.0f / 3, 1, 1, 3},
      {"stepped bounce at the bottom", 4, 4, 0, 0, 0, -1, 1.0f, 1.0f / 3, 1, 1, 4},
      {"stepped no motion", 4, 5, 0, 0, 2, 1, 1.0f, 2.0f / 3, 2, 1, 5},
  };
  for (const Case& c : cases) {
    auto& t = View<AnimationTimer>(base(), kOut);
    // Wipes the previous case. The view stays valid, as it refers to the same guest memory.
    rex::FillBytes(base(), kOut, 0, 48);
    // With a rate of 2, an elapsed 0.25 moves the phase by 0.125: 0.5 going down becomes 0.375,
    // and 0.9 going up passes 1 and wraps, stops or turns according to the mode.
    t.rate = 2.0f;
    t.count = c.count;
    t.mode = c.mode;
    t.phase = c.phase;
    t.countdown = c.countdown;
    t.frame = c.frame;
    t.direction = c.direction;
    // However long the elapsed time, a stepped timer moves one frame: 50.0 takes frame 1 to 2 and
    // the phase to 2/3. With a countdown of 1.0, an elapsed 0.5 is not yet enough.
    Call(slots::AnimationTimerUpdate, {kOut}, {c.elapsed});
    EXPECT_FLOAT_EQ(t.phase, c.want_phase) << c.what;
    EXPECT_EQ(t.frame, c.want_frame) << c.what;
    // A stepped bounce reaches frame 3 still going up and turns on the next update, to frame 2. A
    // continuous one turns in the update that hits the limit.
    EXPECT_EQ(t.direction, c.want_direction) << c.what;
    // The mode is part of the result, because a bounce over two frames is rewritten as the forward
    // loop, mode 0.
    EXPECT_EQ(t.mode, c.want_mode) << c.what;
    EXPECT_FLOAT_EQ(t.elapsed, c.elapsed) << c.what;
  }
}

// The same spec is written in both map forms, so the lookups must agree. Glyph 0 is a valid
// answer, which is why the found result and the index are checked apart.
TEST_F(GlyphTableFontTest, FindGlyphInBothMapForms) {
  for (bool two_level : {false, true}) {
    GlyphTableFontSpec spec = DefaultTableSpec();
    spec.two_level = two_level;
    MakeTableFont(spec);
    const std::string what = two_level ? "two-level" : "open hash";
    // A mark that is no glyph index; without it, a lookup that forgot to write index 0 could pass
    // on leftover zeros.
    WriteU32(kOut, 0xEEEE);
    EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kTableElement, 'A', kOut}).u32(), 1u) << what;
    EXPECT_EQ(ReadU32(kOut), 0u) << what << ": glyph 0 is found";
    EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kTableElement, '?', kOut}).u32(), 1u) << what;
    EXPECT_EQ(ReadU32(kOut), 3u) << what;
    EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kTableElement, 'z', kOut}).u32(), 0u) << what;
    EXPECT_EQ(Call(slots::ShaderHasGlyph, {kTableElement, 'W'}).u32(), 1u) << what;
    EXPECT_FLOAT_EQ(Call(slots::FontWidthOfW, {kTableElement}).f32(), 14.0f) << what;
  }
  // Open hash: the probes run out, or there are no buckets at all.
  GlyphTableFontSpec spec = DefaultTableSpec();
  // Without a probe even 'A' is not found, although its glyph exists. The width of 'W' then comes
  // from glyph 0, the 10 of 'A', instead of 14.
  spec.probe_limit = 0;
  MakeTableFont(spec);
  EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kTableElement, 'A', kOut}).u32(), 0u);
  EXPECT_FLOAT_EQ(Call(slots::FontWidthOfW, {kTableElement}).f32(), 10.0f);  // glyph 0
  // With no buckets there is nothing to take the home bucket's remainder by; the lookup has to
  // answer not found and not stop on a division by zero.
  spec.bucket_count = 0;
  MakeTableFont(spec);
  const CallResult r = Call(slots::ShaderGlyphLookup, {kTableElement, 'A', kOut});
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.u32(), 0u);
}

// Four characters of one home bucket lie one, two, three and four buckets
// past it; with three probes the third is the last found.
TEST_F(GlyphTableFontTest, OpenHashFindsACharacterOnTheLastAllowedProbeOnly) {
  GlyphTableFontSpec spec;
  // The codes 65, 126, 187 and 248 all leave 4 when divided by 61, so they compete for one home
  // bucket and are pushed along in the order they are added.
  spec.bucket_count = 61;
  spec.probe_limit = 3;
  for (char16_t c : {u'A', char16_t(u'A' + 61), char16_t(u'A' + 122), char16_t(u'A' + 183)})
    spec.glyphs.push_back({c});
  MakeTableFont(spec);
  const struct {
    char16_t c;
    uint32_t found;
  } cases[] = {{u'A', 1}, {char16_t(u'A' + 122), 1}, {char16_t(u'A' + 183), 0}};
  for (const auto& k : cases) {
    WriteU32(kOut, 0xEEEE);
    EXPECT_EQ(Call(slots::ShaderGlyphLookup, {kTableElement, k.c, kOut}).u32(), k.found) << int(k.c);
    if (k.found) {
      // The index follows the order of the spec: 'A' is glyph 0 and the character 122 above it is
      // glyph 2. The index is checked just for characters that are found.
      EXPECT_EQ(ReadU32(kOut), k.c == u'A' ? 0u : 2u) << int(k.c);
    }
  }
}

// Asks the font the questions the layout asks, beginning with kerning, which takes the index of
// the left glyph and the code of the character after it.
TEST_F(GlyphTableFontTest, Queries) {
  MakeTableFont();
  EXPECT_EQ(Call(slots::FontKerning, {kTableElement, 0, 'B'}).u32(), 3u);
  // 255 is a real amount here and must not be read as the end of the pair list.
  EXPECT_EQ(Call(slots::FontKerning, {kTableElement, 0, 'W'}).u32(), 255u);
  // The code 0x142 shares its low byte with 'B'; comparing bytes alone would wrongly give 3.
  EXPECT_EQ(Call(slots::FontKerning, {kTableElement, 0, 0x100 + 'B'}).u32(), 0u);
  EXPECT_EQ(Call(slots::FontKerning, {kTableElement, 1, 'A'}).u32(), 0u);  // no pairs
  EXPECT_FLOAT_EQ(Call(slots::FontMetric0, {kTableElement}).f32(), 14.0f);
  EXPECT_FLOAT_EQ(Call(slots::FontMetric4, {kTableElement}).f32(), -3.0f);
  EXPECT_FLOAT_EQ(Call(slots::ShaderStyleMetric, {kTableElement}).f32(), 11.0f);
  WriteU32(kOut, kTableElement);
  WriteU32(kOut + 4, 1);
  // The third cursor word says whether a glyph was found. At 0 the metric is 0, although the index
  // beside it names a glyph with an advance of 12.
  WriteU32(kOut + 8, 0);
  EXPECT_FLOAT_EQ(Call(slots::ShaderCursorMetric, {kOut}).f32(), 0.0f);  // no glyph
  WriteU32(kOut + 8, 1);
  EXPECT_FLOAT_EQ(Call(slots::ShaderCursorMetric, {kOut}).f32(), 12.0f);

  rex::FillBytes(base(), kOut, 0xEE, 16);
  // Room for six characters but four glyphs: the two places left over must be zeroed over the 0xEE
  // pattern.
  Call(slots::ShaderCharacterList, {kTableElement, kOut, 6});
  const uint16_t want[6] = {'A', 'B', 'W', '?', 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadU16(kOut + 2 * i), want[i]) << i;

  auto& map = View<CharacterMap>(base(), table_.map);
  map.word16 = 0x1234;
  map.word20 = 0xABCDEF01;
  EXPECT_EQ(Call(slots::FontDataWord16, {kTableElement}).u32(), 0x1234u);
  EXPECT_EQ(Call(slots::FontDataWord20, {kTableElement}).u32(), 0xABCDEF01u);
  const uint64_t before = ReadU64(device_);
  Call(slots::MarkDeviceDirtyBit63, {kTableElement});
  // The old value is kept in the comparison, so the call has to add bit 63 without disturbing the
  // other dirty bits.
  EXPECT_EQ(ReadU64(device_), before | (1ull << 63));
  // Sixteen different values take exactly 64 bytes, so the copy starts right behind its source
  // without overlapping it, and a misplaced element shows.
  for (int i = 0; i < 16; ++i) WriteF32(kOut + 4 * i, float(i));
  Call(slots::CopyMatrixArgument, {0, kOut, kOut + 64});
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ReadF32(kOut + 64 + 4 * i), float(i));
}

// Follows a glyph from the pen to the screen: the box is laid out in the design area, culled
// there, then scaled and moved. The advance comes back whether or not the glyph is drawn.
TEST_F(GlyphTableFontTest, FlatQuadAndAdvance) {
  MakeTableFont();
  State().screen_scale_x = 2.0f;
  State().screen_scale_y = 2.0f;
  State().pair[0] = 100.0f;
  State().pair[1] = 200.0f;
  State().depth_z = 0.5f;
  // Extra spacing is unit times amount, 2.0 x 0.5 = 1, added after the glyph's own advance.
  State().spacing_unit = 2.0f;
  State().char_spacing = 0.5f;
  EXPECT_FLOAT_EQ(Glyph(0, 5.0f, 20.0f, 1.0f), 11.0f);  // 10 plus the spacing
  ASSERT_EQ(quads_.size(), 1u);
  // Box 6..14 x 10..22, doubled, then moved by the screen offset.
  const float want[4][2] = {{112, 220}, {128, 220}, {128, 244}, {112, 244}};
  // Texture coordinates are in texels, so they keep the glyph's size of 8 by 12 whatever the
  // screen scale.
  const uint16_t uv[4][2] = {{0, 0}, {8, 0}, {8, 12}, {0, 12}};
  for (int i = 0; i < 4; ++i) {
    const auto& v = quads_[0].v[i];
    EXPECT_FLOAT_EQ(v.x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v.y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.u, uv[i][0]);
    EXPECT_EQ(v.v, uv[i][1]);
    EXPECT_EQ(v.alpha, 0x44);
    EXPECT_EQ(v.red, 0x11);
    EXPECT_EQ(v.green, 0x22);
    EXPECT_EQ(v.blue, 0x33);
  }
  EXPECT_EQ(Calls("D3DDevice_DrawVerticesUP").size(), 0u) << "the double took the draw";

  // Culling against the reference area; the advance stays.
  struct Case {
    float pen, y;
    bool drawn;
  } cases[] = {{640.0f, 20.0f, false}, {638.0f, 20.0f, true}, {-9.0f, 20.0f, true},
               {-10.0f, 20.0f, false}, {5.0f, 491.0f, false}, {5.0f, -2.0f, true}, {5.0f, -3.0f, false}};
  for (const Case& c : cases) {
    quads_.clear();
    EXPECT_FLOAT_EQ(Glyph(0, c.pen, c.y, 1.0f), 11.0f);
    EXPECT_EQ(quads_.size(), c.drawn ? 1u : 0u) << c.pen << "," << c.y;
  }
  // A quarter-turned text (the rotated layout) lies at negative y before its
  // matrix turns it on the screen: either cross term alone keeps it drawn.
  for (int term : {1, 4}) {
    quads_.clear();
    State().matrix[term] = term == 1 ? 1.0f : -1.0f;
    Glyph(0, 274.0f, -400.0f, 1.0f);
    EXPECT_EQ(quads_.size(), 1u) << term;
    // Put back, so that the next pass tests its term alone and the call after the loop sees a
    // matrix without turn, where the same position is culled.
    State().matrix[term] = 0.0f;
  }
  quads_.clear();
  Glyph(0, 274.0f, -400.0f, 1.0f);
  EXPECT_TRUE(quads_.empty());
  // Fixed advance: the font's own advance is not used.
  State().proportional = 0;
  // The fixed 7 takes the place of this glyph's 12; the scale of 2 applies to it but not to the
  // spacing of 1.
  EXPECT_FLOAT_EQ(Glyph(1, 5.0f, 20.0f, 2.0f), 15.0f);  // 7 x 2 + 1
}

// Snapping moves the left edge to a whole pixel and carries the width along, so a glyph keeps its
// size. Text on the plane gets its corners from an origin and two axes instead.
TEST_F(GlyphTableFontTest, PixelSnapAndPlane) {
  MakeTableFont();
  State().switches453[1] = 1;  // snap
  Glyph(0, 9.7f, 20.0f, 1.0f);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_FLOAT_EQ(quads_[0].v[0].x, 11.0f);  // truncate(10.7 + 0.5)
  EXPECT_FLOAT_EQ(quads_[0].v[1].x, 19.0f);  // width 8 kept
  EXPECT_FLOAT_EQ(quads_[0].v[3].x, 11.0f);
  EXPECT_FLOAT_EQ(quads_[0].v[0].y, 10.0f);  // vertical not snapped

  // On the plane: no culling, axes mapped, z from the plane.
  quads_.clear();
  auto& t = State();
  t.projection = 1;
  // Three floats each for the origin, the x axis and the y axis.
  const float plane[9] = {1000, 2000, 3, 0, 1, 0, -1, 0, 2};  // x goes down y, y goes left
  for (int i = 0; i < 9; ++i) t.plane[i] = plane[i];
  Glyph(0, 5.0f, 20.0f, 1.0f);
  ASSERT_EQ(quads_.size(), 1u);
  // Local origin (6, 10); width 8, height 12.
  const float want[4][3] = {{990, 2006, 23}, {990, 2014, 23}, {978, 2014, 47}, {978, 2006, 47}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(quads_[0].v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(quads_[0].v[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(quads_[0].v[i].z, want[i][2]) << i;
  }
}

// The callback words hold the colour routine first, its argument next and the quad routine at byte
// 6168. The colour routine runs once per corner and the quad routine once per glyph, both before
// the draw, so what they write reaches the vertices.
TEST_F(GlyphTableFontTest, CallbacksSeeAndChangeTheQuad) {
  MakeTableFont();
  State().pair[0] = 100.0f;
  WriteF32(kTableElement + kGlyphTableQuadArgument, 0.75f);
  WriteU32(kCallbacks, slots::TestKindColour.guest_address());
  WriteU32(kCallbacks + 4, 0xC0FFEE);
  WriteU32(kCallbacks + 6168, slots::TestKindQuad.guest_address());
  std::vector<std::pair<float, float>> seen;
  // Gets the corner's position in f1 and f2 and the addresses of the colour bytes, which it may
  // rewrite in place.
  auto& colour = Double(slots::TestKindColour, [&](PPCContext& c, uint8_t* m) {
    seen.push_back({float(c.f1.f64), float(c.f2.f64)});
    EXPECT_EQ(c.r9.u32, 0xC0FFEEu);
    EXPECT_EQ(c.r6.u32, c.r5.u32 + 1);
    EXPECT_EQ(c.r8.u32 + 1, c.r5.u32);  // alpha before red
    Store8(m, c.r5.u32, 0xAA);          // red rewritten
  });
  auto& quad = Double(slots::TestKindQuad, [&](PPCContext& c, uint8_t* m) {
    EXPECT_FLOAT_EQ(LoadF32(m, c.r3.u32), 106.0f);  // V0 x, offset included
    StoreF32(m, c.r3.u32 + 4, 1.5f);                // V0 y rewritten
  });
  // Installed again because the colour and quad routines were added after SetUp had installed the
  // table.
  InstallFunctionTable();
  Glyph(0, 5.0f, 20.0f, 1.0f);
  ASSERT_EQ(colour.count(), 4u);
  ASSERT_EQ(quad.count(), 1u);
  EXPECT_FLOAT_EQ(float(quad.last().f[0]), 0.75f);
  // Pen 5 plus the bearing of 1; the quad routine above sees the same corner as 106, after the
  // offset of 100 was added.
  EXPECT_FLOAT_EQ(seen[0].first, 6.0f);  // without the screen offset
  // The third corner is the bottom right one, at 20 + 2.
  EXPECT_FLOAT_EQ(seen[2].second, 22.0f);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0].v[3].red, 0xAA);
  EXPECT_FLOAT_EQ(quads_[0].v[0].y, 1.5f);
  // Culled: neither callback runs.
  Glyph(0, 700.0f, 20.0f, 1.0f);
  EXPECT_EQ(colour.count(), 4u);
  EXPECT_EQ(quad.count(), 1u);
}

// Each character goes through a choice: space or tab, handler, glyph, then replacement. The cases
// check the pen at the end and the quads made on the way.
TEST_F(GlyphTableFontTest, RunCharacterRules) {
  MakeTableFont();
  AddHandler(0x2022, false);
  // Small capitals use half size: in "aA" the first advances 5 with a quad 4 wide at 0.5, the
  // second starts at 5 and has its edge at 6. Three blanks with a gap of 1.5 make 3 x 6.5 = 19.5.
  // The tab goes to a stop, not a fixed distance on: stops lie 4 x 5 = 20 apart, so from 10 it
  // ends at 20.
  struct Case {
    const char* what;
    std::u16string text;
    uint8_t small_caps, cr_kept;
    float gap, pen;
    std::vector<float> lefts;  // left edge of each quad
    std::vector<float> widths;
  } cases[] = {
      {"letters", u"AB", 0, 0, 0.0f, 22.0f, {1, 11}, {8, 8}},
      {"spaces take the gap", u" \u00A0\r", 0, 0, 1.5f, 19.5f, {}, {}},
      {"kept carriage return is looked up", u"\r", 0, 1, 0.0f, 8.0f, {1}, {8}},
      {"small capital", u"aA", 1, 0, 0.0f, 15.0f, {0.5f, 6.0f}, {4, 8}},
      {"z folds too (its capital is missing)", u"z", 1, 0, 0.0f, 4.0f, {0.5f}, {4}},
      {"division sign is not folded", u"\u00F7", 1, 0, 0.0f, 8.0f, {1}, {8}},
      {"tab", u"A\t", 0, 0, 0.0f, 20.0f, {1}, {8}},
      {"handler", u"\u2022", 0, 0, 0.0f, 100.0f, {}, {}},
      {"missing: replacement", u"z", 0, 0, 0.0f, 8.0f, {1}, {8}},
      {"nothing", u"", 0, 0, 0.0f, 0.0f, {}, {}},
  };
  for (const Case& c : cases) {
    quads_.clear();
    // The run adds to the pen already there, so a leftover value would shift the expected
    // positions.
    State().pen_x = 0.0f;
    State().small_caps = c.small_caps;
    State().switches453[0] = c.cr_kept;
    Run(c.text, c.gap);
    EXPECT_FLOAT_EQ(State().pen_x, c.pen) << c.what;
    ASSERT_EQ(quads_.size(), c.lefts.size()) << c.what;
    for (size_t i = 0; i < quads_.size(); ++i) {
      EXPECT_FLOAT_EQ(quads_[i].v[0].x, c.lefts[i]) << c.what << i;
      // The right edge minus the left gives the drawn width, which tells a half-size glyph from a
      // full one with the same picture.
      EXPECT_FLOAT_EQ(quads_[i].v[1].x - quads_[i].v[0].x, c.widths[i]) << c.what << i;
    }
  }
  // A fixed-advance font's space: the advance at the font's scale, then the
  // spacing.
  const float unit = State().spacing_unit;
  State().proportional = 0;
  State().fixed_advance = 7.0f;
  State().char_spacing = 2.0f;
  State().spacing_unit = 1.0f;
  State().scale_x = 3.0f;
  State().pen_x = 0.0f;
  quads_.clear();
  Run(u" ");
  // 7 x 3 + 2 = 23: the spacing is added after scaling, and the font's proportional space of 5
  // plays no part.
  EXPECT_FLOAT_EQ(State().pen_x, 7.0f * 3.0f + 2.0f);
  State().proportional = 1;
  State().char_spacing = 0.0f;
  State().spacing_unit = unit;
  State().scale_x = 1.0f;
  // No glyph, no handler, and the font's fallback is the replacement: skipped.
  State().replacement = '%';
  // Both the text state and the font now name '%', which this font lacks. The run must pass over
  // 'z' and not keep looking for a replacement, leaving the 10 of 'A'.
  Double(slots::TestKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '%'; });
  quads_.clear();
  State().pen_x = 0.0f;
  Run(u"zA");
  EXPECT_FLOAT_EQ(State().pen_x, 10.0f);
  EXPECT_EQ(quads_.size(), 1u);
  // The fallback is another character: its glyph is drawn in the place of
  // the missing one, and nothing when the font lacks that one too.
  for (const char16_t fallback : {u'?', u'#'}) {
    Double(slots::TestKindReplacement, [fallback](PPCContext& c, uint8_t*) { c.r3.u64 = fallback; });
    quads_.clear();
    State().pen_x = 0.0f;
    Run(u"zA");
    SCOPED_TRACE(static_cast<char>(fallback));
    if (fallback == u'?') {
      // The 8 of '?' in place of 'z' and then the 10 of 'A'.
      EXPECT_FLOAT_EQ(State().pen_x, 18.0f);
      ASSERT_EQ(quads_.size(), 2u);
      EXPECT_FLOAT_EQ(quads_[0].v[0].x, 1.0f);
      EXPECT_FLOAT_EQ(quads_[0].v[1].x - quads_[0].v[0].x, 8.0f);
    } else {
      EXPECT_FLOAT_EQ(State().pen_x, 10.0f);
      EXPECT_EQ(quads_.size(), 1u);
    }
  }
  // A glyph given by index has no lookup behind it: nothing drawn, the
  // fallback advance.
  quads_.clear();
  const CallResult r = Call(slots::DrawFontGlyphIndex, {kTableElement, 1, kState, kCallbacks}, {1.0, 0.0, 20.0});
  EXPECT_FALSE(r.stopped);
  EXPECT_TRUE(quads_.empty());
  EXPECT_FLOAT_EQ(r.f32(), kFallback);
}

// Measures one character at a time with the drawing's rules, but the glyph advance is also
// multiplied by the scale from slot 20, which is 2 here.
TEST_F(GlyphTableFontTest, MeasureCases) {
  MakeTableFont();
  AddHandler(0x2022, true);
  // Examples: 'A' is 10 x 2 = 20, the small capital 10 x 0.5 x 2 = 10, the replacement 8 x 2 = 16
  // and the fixed advance 7 x 2 = 14. Spaces stay at 5 and the handler's 100 is taken as it is.
  // The last case leaves the switches at proportional, no small capitals and no breaks, which the
  // checks after the loop rely on.
  struct Case {
    const char* what;
    char16_t c;
    uint8_t proportional, small_caps, breaks;
    float advance;
  } cases[] = {
      {"glyph: advance x slot 20", u'A', 1, 0, 0, 20.0f},
      {"space", u' ', 1, 0, 0, 5.0f},
      {"tab: four spaces", u'\t', 1, 0, 0, 20.0f},
      {"line feed as a space", u'\n', 1, 0, 0, 5.0f},
      {"line feed measures nothing", u'\n', 1, 0, 1, 0.0f},
      {"carriage return measures nothing", u'\r', 1, 0, 1, 0.0f},
      {"small capital", u'a', 1, 1, 0, 10.0f},
      {"fixed advance, tab too", u'\t', 0, 0, 0, 14.0f},
      {"missing: replacement", u'z', 1, 0, 0, 16.0f},
      {"handler", 0x2022, 1, 0, 0, 100.0f},
  };
  for (const Case& c : cases) {
    State().proportional = c.proportional;
    State().small_caps = c.small_caps;
    // The same switch that makes the drawing keep a carriage return makes line feeds and carriage
    // returns measure nothing.
    State().switches453[0] = c.breaks;
    Call(slots::ShaderMeasureEntry, {kTableElement, c.c, kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
    EXPECT_FLOAT_EQ(ReadF32(kOut), c.advance) << c.what;
    EXPECT_FLOAT_EQ(ReadF32(kOut + 4), 14.0f) << c.what;  // metric 0 as the line unit
    EXPECT_FLOAT_EQ(ReadF32(kOut + 8), -3.0f) << c.what;  // metric 4 as the third
  }
  State().replacement = '%';
  Double(slots::TestKindReplacement, [](PPCContext& c, uint8_t*) { c.r3.u64 = '%'; });
  State().spacing_unit = 1.0f;
  State().char_spacing = 2.0f;
  Call(slots::ShaderMeasureEntry, {kTableElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  // No glyph can be found for 'z' or its replacement, so the fallback advance of 6 is used, plus
  // the spacing of 2.
  EXPECT_FLOAT_EQ(ReadF32(kOut), kFallback + 2.0f);
  // A fallback the font has measures as that glyph does; one it lacks too,
  // as nothing found.
  State().replacement = '?';
  Call(slots::ShaderMeasureEntry, {kTableElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
  const float replaced = ReadF32(kOut);
  // The replacement gives 8 x 2 + 2 = 18 and the fallback 8. If they were equal, the loop below
  // could not tell the two paths apart.
  ASSERT_NE(replaced, kFallback + 2.0f);
  State().replacement = '%';
  for (const char16_t fallback : {u'?', u'#'}) {
    Double(slots::TestKindReplacement, [fallback](PPCContext& c, uint8_t*) { c.r3.u64 = fallback; });
    // An impossible advance, so that a measure which writes nothing cannot pass on the previous
    // result.
    WriteF32(kOut, -1.0f);
    Call(slots::ShaderMeasureEntry, {kTableElement, 'z', kState, kBlock + kMeasureTableOffset, kOut, kOut + 4, kOut + 8});
    EXPECT_FLOAT_EQ(ReadF32(kOut), fallback == u'?' ? replaced : kFallback + 2.0f) << static_cast<char>(fallback);
  }
}

// Runs the begin-draw with both pixel shaders, then for projected text, and ends the draw. The
// call log grows through the whole test, so later checks look at the last call or at a growing
// total.
TEST_F(GlyphTableFontTest, BeginAndEndDraw) {
  // Recognisable handles instead of created shaders, so each bound value tells which global it was
  // read from.
  WriteU32(kGlyphTablePixelShaderA, 0xA0A0);
  WriteU32(kGlyphTablePixelShaderB, 0xB0B0);
  WriteU32(kGlyphTableVertexShader, 0xC0C0);
  WriteU32(kGlyphTableDeclaration, 0xD0D0);
  auto& bind = Double(slots::BindTexture);
  for (uint8_t second : {0, 1}) {
    MakeTableFont();
    State().b496[2] = second;
    State().pixel_shader = 1;
    State().f380 = 64.0f;
    State().projection = 0;
    // Cleared before each pass: the first must write the two ratios here, the second must leave
    // the zero alone.
    WriteF32(device_ + 0x1780, 0.0f);
    // Taken after the font is made, so the render states gathered below come from this begin-draw
    // alone.
    const size_t calls = d3d::CallLog().size();
    Call(slots::FontElementBeginDraw, {kTableElement, device_, kState});
    EXPECT_EQ(bind.last().r[0], texture_);
    EXPECT_EQ(Calls("D3DDevice_SetPixelShader").back().r[1], second ? 0xB0B0u : 0xA0A0u);
    EXPECT_EQ(Calls("D3DDevice_SetVertexShader").back().r[1], 0xC0C0u);
    EXPECT_EQ(Calls("D3DDevice_SetVertexDeclaration").back().r[1], 0xD0D0u);
    const auto booleans = Calls("D3DDevice_SetPixelShaderConstantB");
    // The total stays at 3 in the second pass because that path sets no boolean constants; the
    // three are those of the first pass.
    if (second == 0) {
      ASSERT_EQ(booleans.size(), 3u);
      EXPECT_EQ(ReadU32(booleans[0].r[2]), 1u);  // the pixel-shader switch
      EXPECT_EQ(ReadU32(booleans[1].r[2]), 1u);  // the font's flag
      EXPECT_EQ(ReadU32(booleans[2].r[2]), 0u);
      EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780), 0.25f);  // 64 / 256
      EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1784), 0.5f);   // 64 / 128
    } else {
      EXPECT_EQ(booleans.size(), 3u) << "none more";
      EXPECT_FLOAT_EQ(ReadF32(device_ + 0x1780), 0.0f);
      EXPECT_EQ(Calls("D3DDevice_SetRenderState_FillMode").back().r[1], 0x25u);
    }
    EXPECT_TRUE(Calls("D3DDevice_SetRenderState_ZEnable").empty()) << "depth left alone";
    // The render states in order: blended, and texels of alpha 0 tested away.
    std::vector<std::string> states;
    const std::string prefix = "D3DDevice_SetRenderState_";
    // Keeps just the render-state calls, in call order, as name and value, so that a missing,
    // extra or misplaced state fails the comparison.
    for (size_t i = calls; i < d3d::CallLog().size(); ++i) {
      const auto& call = d3d::CallLog()[i];
      if (call.name.rfind(prefix, 0) == 0) states.push_back(call.name.substr(prefix.size()) + "=" + std::to_string(call.r[1]));
    }
    std::vector<std::string> want = {"CullMode=0",       "AlphaBlendEnable=1", "DestBlend=7", "SrcBlend=6",
                                     "ViewportEnable=1", "AlphaTestEnable=1",  "AlphaRef=0",  "AlphaFunc=6"};
    // The second shader sets the fill mode before the states shared by both passes.
    if (second) want.insert(want.begin(), "FillMode=37");
    EXPECT_EQ(states, want) << int(second);
    const uint32_t fetch = ReadU32(device_ + 0x480);
    // Nine bits of the fetch word starting at bit 10: the upper three hold 2 and the six below
    // them are zero.
    EXPECT_EQ((fetch >> 10) & 0x1FF, 2u << 6);
    EXPECT_TRUE(ReadU64(device_ + 0x18) & (1ull << 39));
    EXPECT_EQ(Calls("D3DDevice_SetVertexShaderConstantFN").back().r[1], 0u);
    EXPECT_GT(d3d::CallLog().size(), calls);
  }
  // Projected text tests depth: on, and less or equal.
  MakeTableFont();
  State().b496[2] = 0;
  State().projection = 1;
  Call(slots::FontElementBeginDraw, {kTableElement, device_, kState});
  // A total of one also proves that neither flat pass above touched the depth test.
  ASSERT_EQ(Calls("D3DDevice_SetRenderState_ZEnable").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_ZEnable").back().r[0], device_);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_ZEnable").back().r[1], 1u);
  ASSERT_EQ(Calls("D3DDevice_SetRenderState_ZFunc").size(), 1u);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_ZFunc").back().r[0], device_);
  EXPECT_EQ(Calls("D3DDevice_SetRenderState_ZFunc").back().r[1], 7u);
  State().projection = 0;
  Call(slots::FontElementEndDraw, {kTableElement, kState});
  const auto textures = Calls("D3DDevice_SetTexture");
  // The last texture call binds null, so the device does not keep the font's texture after the
  // text is done.
  EXPECT_EQ(textures.back().r[2], 0u);
  EXPECT_EQ(View<FontElement>(base(), kTableElement).device, 0u);
}

// Both creation routines write to one log, so the totals after the second include the first: 2 +
// 10 pixel shaders and 1 + 4 vertex shaders.
TEST_F(GlyphTableFontTest, ShaderSetsAreCreatedInOrder) {
  Call(slots::CreateShaderFontShaders);
  EXPECT_EQ(Calls("D3DDevice_CreateVertexDeclaration").at(0).r[0], kGlyphTableElements);
  const auto pixels = Calls("D3DDevice_CreatePixelShader");
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0].r[0], kGlyphTablePixelCodeA);
  EXPECT_EQ(pixels[1].r[0], kGlyphTablePixelCodeB);
  Call(slots::CreatePassShaderSet);
  const auto mesh_pixels = Calls("D3DDevice_CreatePixelShader");
  EXPECT_EQ(mesh_pixels.size(), 2u + 10u);
  EXPECT_EQ(Calls("D3DDevice_CreateVertexShader").size(), 1u + 4u);
  const auto textures = Calls("D3DDevice_CreateTexture");
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].r[5], 0x28000102u);
  EXPECT_EQ(ReadU32(kMeshFontShaders + 56) != 0, true);
  // Index 3 of the log is the second pixel shader of the pass set, since the first two entries
  // belong to the glyph-table font.
  EXPECT_EQ(mesh_pixels[2 + 1].r[0], kMeshShaderData + 0x750);
}

}  // namespace
}  // namespace tb::test
