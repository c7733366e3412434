#pragma once
// The font element kinds drawn with their own geometry: the mesh font (each
// glyph a range of indexed triangles) and the glyph-table font (each glyph a
// textured quad), their character maps, and the timer that steps the
// glyph-table font's styles. Included by text_engine.h. The maps, styles,
// faces and glyphs lie where the font's resource puts them, at any address:
// they are read as copies.
#include "record_reads.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Font data (element +4): the character map of a font.
struct CharacterMap {
  uint8_t unused0[12];
  be<uint32_t> glyph_count;   // +12
  be<uint16_t> word16;        // +16
  uint8_t unused18[2];
  be<uint32_t> word20;        // +20
  be<uint32_t> probe_limit;   // +24 entries tried by the open hash
  be<uint32_t> buckets;       // +28 4-byte entries: u16 character, u16 glyph
  be<uint32_t> bucket_count;  // +32
  be<uint32_t> two_level;     // +36 non-zero: look up in the table at +40
  be<uint32_t> table;         // +40 a two-level hash table (PerfectHashLookup)
};
static_assert(offsetof(CharacterMap, buckets) == 28 && sizeof(CharacterMap) == 44);

struct CharacterBucket {
  be<uint16_t> character;
  be<uint16_t> glyph;
};

// --- mesh font ---
struct MeshStyleHeader {
  be<uint32_t> vertex_kind;   // 0: 4-byte vertices, else 8-byte ones
  be<uint32_t> vertices;
  be<uint32_t> indices;       // 16-bit
  be<uint32_t> vertex_count;
  be<uint32_t> index_count;
  be<float> metric20;
  be<float> height;           // +24
  be<float> metric28;
  be<uint32_t> stride;        // +32
  be<uint32_t> words[9];      // +36..+68
};
static_assert(offsetof(MeshStyleHeader, stride) == 32 && sizeof(MeshStyleHeader) == 72);

struct MeshStyle {
  be<uint32_t> header;
  be<uint32_t> glyphs;   // 40-byte MeshGlyph records
  be<uint32_t> kerning;  // byte pairs (following glyph, amount), 255 ends
};

struct MeshGlyph {
  be<float> advance;
  be<int16_t> first_pair;  // negative: no kerning pairs
  uint8_t unused6[2];
  be<uint32_t> vertex_offset;  // +8 bytes into the vertex buffer
  uint8_t unused12[4];
  be<uint32_t> first_index;    // +16
  be<uint32_t> triangles;      // +20
  be<float> constants[4];      // +24 vertex constant 4; the character
                               // queries read the u16 at +36 as its code
};
inline constexpr uint32_t kMeshGlyphCharacter = 36;
static_assert(offsetof(MeshGlyph, constants) == 24 && sizeof(MeshGlyph) == 40);

struct MeshFontElement {
  be<uint32_t> table;
  be<uint32_t> data;
  be<uint32_t> style;
  be<uint32_t> device;
  be<uint32_t> styles;        // +16 style table: one MeshStyle address per style
  uint8_t unused20[12];
  be<float> transform[16];    // +32 draw transform of the current draw
  be<uint32_t> vertex_buffer; // +96
  be<uint32_t> index_buffer;  // +100
  uint8_t unused104[8];
};
static_assert(offsetof(MeshFontElement, vertex_buffer) == 96 && sizeof(MeshFontElement) == 112);
inline constexpr uint32_t kMeshFontTable = 0x82065868;

// The glyph cursor of the mesh font: the element and a glyph index (-1 none).
struct MeshGlyphCursor {
  be<uint32_t> element;
  be<int32_t> glyph;
};

// Shader objects of the mesh font (words of the image's data, filled once).
inline constexpr uint32_t kMeshFontShaders = 0x830934F8;
struct MeshFontShaders {
  be<uint32_t> vertex4[2];          // +0 4-byte vertices, by variant
  be<uint32_t> pixel_plain[2];      // +8
  be<uint32_t> pixel4_wire;         // +16
  be<uint32_t> vertex8[2];          // +20
  be<uint32_t> pixel8[2];           // +28 no effect
  be<uint32_t> pixel8_effect[2];    // +36
  be<uint32_t> pixel8_effect2[2];   // +44
  be<uint32_t> pixel8_wire;         // +52
  be<uint32_t> white_texture;       // +56
  be<uint32_t> declaration4;        // +60
  be<uint32_t> declaration8;        // +64
};
static_assert(sizeof(MeshFontShaders) == 68);
// What the shader set is created from: microcode containers at
// kMeshShaderData + offset, the element lists of the two declarations.
inline constexpr uint32_t kMeshShaderData = 0x82063840;
inline constexpr uint32_t kMeshDeclaration4Elements = 0x8206584C;
inline constexpr uint32_t kMeshDeclaration8Elements = kMeshShaderData + 0x72C;
// The set's shaders in the order they are made: vertex or pixel, the word
// of MeshFontShaders that keeps it, its container's offset from the data.
struct MeshShaderPart {
  bool vertex;
  uint32_t word, offset;
};
inline constexpr MeshShaderPart kMeshShaderParts[] = {
    {true, 0, 0x000},    {false, 8, 0x5D0},   {true, 4, 0x2C0},    {false, 12, 0x750},  {true, 20, 0x908},
    {false, 28, 0xDE8},  {false, 36, 0x1290}, {false, 44, 0x1840}, {true, 24, 0xB50},   {false, 32, 0x1028},
    {false, 40, 0x1560}, {false, 48, 0x1B50}, {false, 16, 0x1E70}, {false, 52, 0x1F40},
};

// Image constants of the mesh font.
inline constexpr uint32_t kImageLineFallbackW = 0x820658F0;  // double
inline constexpr uint32_t kImageLineThreshold = 0x820658F8;  // double

// --- glyph-table font ---
struct GlyphFace {
  be<uint32_t> metrics;  // three s32
  be<uint32_t> texture;  // +4 bound for the face's draw
  be<uint32_t> glyphs;   // 20-byte TableGlyph records
  be<uint32_t> kerning;  // byte pairs (character, amount), 0xFF ends
};

struct TableGlyph {
  int8_t left;
  uint8_t unused1;
  int8_t width;
  int8_t height;
  be<uint16_t> u0, v0, u1, v1;
  be<int16_t> advance;     // +12
  be<int16_t> first_pair;  // +14 negative: none
  be<int16_t> top;         // +16 from the line's height up to the quad's top
  be<uint16_t> character;  // +18
};
static_assert(sizeof(TableGlyph) == 20);

// A glyph-table font's 48-byte state record, named by its place in the
// element's initial copy (+72).
struct GlyphTableState {
  be<uint32_t> word72, word76;
  be<float> float80;  // +8
  be<float> float84;  // +12, the quad callback's f1 in the current copy (+36)
  be<float> float88;
  be<uint32_t> word92, word96, word100;
  be<uint32_t> style_list;   // +32 (element +104) list head of the style records
  be<uint32_t> first_style;  // +36 (element +108)
  be<uint32_t> word112, word116;
};
static_assert(offsetof(GlyphTableState, float84) == 12 && offsetof(GlyphTableState, style_list) == 32 &&
              sizeof(GlyphTableState) == 48);

struct GlyphTableFontElement {
  be<uint32_t> table;
  be<uint32_t> data;
  be<uint32_t> style;
  be<uint32_t> device;
  be<uint32_t> faces;        // +16 one GlyphFace address per face
  uint8_t flag;              // +20
  uint8_t unused21[3];
  GlyphTableState current;   // +24
  GlyphTableState initial;   // +72
};
static_assert(offsetof(GlyphTableFontElement, current) == 24 && offsetof(GlyphTableFontElement, initial) == 72 &&
              sizeof(GlyphTableFontElement) == 120);
inline constexpr uint32_t kGlyphTableFontTable = 0x82065DF0;
inline constexpr uint32_t kGlyphTableStyleList = 104;
inline constexpr uint32_t kGlyphTableQuadArgument = 36;  // font +36: the quad callback's f1

// The glyph cursor of the glyph-table font.
struct TableGlyphCursor {
  be<uint32_t> element;
  be<uint32_t> glyph;
  be<uint32_t> found;
};

// One glyph vertex on the stack.
struct TableGlyphVertex {
  be<float> x, y, z;
  uint8_t alpha, red, green, blue;
  be<uint16_t> u, v;
};
static_assert(sizeof(TableGlyphVertex) == 20);

// A timer stepping a style record (also the style records of the font).
struct AnimationTimer {
  be<uint32_t> previous;  // +0 (style records: the list links)
  be<uint32_t> next;      // +4
  be<float> rate;         // +8
  be<float> phase;        // +12
  be<float> elapsed;      // +16
  be<float> countdown;    // +20
  be<int32_t> frame;      // +24 (style records: the style index)
  be<int32_t> count;      // +28
  uint8_t unused32[8];
  be<uint32_t> mode;      // +40
  be<int32_t> direction;  // +44
};
static_assert(sizeof(AnimationTimer) == 48);

// Shader objects of the glyph-table font.
inline constexpr uint32_t kGlyphTableDeclaration = 0x8309353C;
inline constexpr uint32_t kGlyphTablePixelShaderB = 0x83093540;
inline constexpr uint32_t kGlyphTablePixelShaderA = 0x83093544;
inline constexpr uint32_t kGlyphTableVertexShader = 0x83093548;
inline constexpr uint32_t kGlyphTableElements = 0x82065E78;
inline constexpr uint32_t kGlyphTableVertexCode = 0x82065BE8;
inline constexpr uint32_t kGlyphTablePixelCodeA = 0x82065900;
inline constexpr uint32_t kGlyphTablePixelCodeB = 0x82065D50;

// Element slots of the font kinds beyond those of the base interface.
inline constexpr uint32_t kFontSlotDepth = 19;
inline constexpr uint32_t kFontSlotAdvanceScale = 20;
inline constexpr uint32_t kFontSlotStyleValue = 24;
inline constexpr uint32_t kFontSlotProjection = 33;

// The clip mask's image data.
inline constexpr uint32_t kImageClipTint = 0x820660CC;

namespace text {
// A style's record and header of a mesh (or geometry) font element.
inline MeshStyle MeshStyleOf(const uint8_t* base, uint32_t element, uint32_t style) {
  const uint32_t table = View<MeshFontElement>(base, element).styles;
  return ReadRecord<MeshStyle>(base, Load32(base, table + 4 * style));
}
inline MeshStyleHeader MeshHeaderOf(const uint8_t* base, uint32_t element, uint32_t style) {
  return ReadRecord<MeshStyleHeader>(base, MeshStyleOf(base, element, style).header);
}

}  // namespace text

}  // namespace tb

// --- mesh font ---
// (element, glyph index, following glyph index) -> kerning amount.
TB_DECLARE_GUEST_SIGNED(MeshKerning, 0x8238FAA8, uint32_t(uint32_t, uint32_t, uint32_t))
// (element) -> a word of style 0's header (+36 .. +68).
TB_DECLARE_GUEST(MeshFontMetric36, 0x8238FBC0)
TB_DECLARE_GUEST(MeshFontMetric40, 0x8238FBD8)
TB_DECLARE_GUEST(MeshFontMetric44, 0x8238FBF0)
TB_DECLARE_GUEST(GeometryFontHeaderWord48, 0x8238FC08)  // also known as MeshFontMetric48
TB_DECLARE_GUEST(MeshFontMetric52, 0x8238FC20)
TB_DECLARE_GUEST(MeshFontMetric56, 0x8238FC38)
TB_DECLARE_GUEST(MeshFontMetric60, 0x8238FC50)
TB_DECLARE_GUEST(MeshFontMetric64, 0x8238FC68)
TB_DECLARE_GUEST(GeometryFontHeaderWord68, 0x8238FC80)  // also known as MeshFontMetric68
// (element) -> f1.
TB_DECLARE_GUEST_SIGNED(MeshFontHeight, 0x8238FC98, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(MeshFontScaledHeight, 0x8238FB78, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(MeshStyleScaledHeight, 0x8238FB98, double(uint32_t))
// (cursor, character) -> 1 found; the cursor's index set (-1 none).
TB_DECLARE_GUEST_SIGNED(GeometryGlyphLookupFind, 0x8238FA48, uint32_t(uint32_t, uint16_t))  // also known as MeshGlyphLookup
// (element, character) -> 1/0; (element) -> f1; (element, out, capacity).
TB_DECLARE_GUEST_SIGNED(GeometryFontHasChar, 0x8238FCB0, uint32_t(uint32_t, uint16_t))
TB_DECLARE_GUEST_SIGNED(GeometryFontWidthOfW, 0x8238FB08, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(GeometryFontListChars, 0x8238FD08, void(uint32_t, uint32_t, uint32_t))
// (element, character, text state, table, three result addresses).
TB_DECLARE_GUEST_SIGNED(MeshMeasureEntry, 0x823906F0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (element, character, cursor, text state, table, three result addresses).
TB_DECLARE_GUEST_SIGNED(MeshMeasureCharacter, 0x8238FD98, void(uint32_t, uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (element).
TB_DECLARE_GUEST_SIGNED(EnsureMeshFontBuffers, 0x82390738, void(uint32_t))
// (element, text state).
TB_DECLARE_GUEST_SIGNED(MeshBeginDraw, 0x82390820, void(uint32_t, uint32_t))
// (cursor, -, -, text state; f1 pen x, f2 pen y, f3 scale) -> f1 advance.
TB_DECLARE_GUEST(MeshDrawGlyph, 0x823901F8)
// (element, glyph, text state, -; f1 scale, f2 x, f3 y) -> f1 advance.
TB_DECLARE_GUEST_SIGNED(MeshDrawGlyphEntry, 0x82390EF8, void(uint32_t, uint32_t, uint32_t, double, double, double))
// (element, text, count, text state, handler base; f1 gap).
TB_DECLARE_GUEST_SIGNED(MeshDrawEntry, 0x823911D8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (element, text, count, cursor, text state, handler base; f1 gap).
TB_DECLARE_GUEST(MeshDrawText, 0x82390F40)

// --- glyph-table font ---
TB_DECLARE_GUEST_SIGNED(ShaderCurrentState, 0x82391430, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderSetCurrentState, 0x82391438, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderSetInitialState, 0x82391448, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderAddStyleRecord, 0x82391458, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderStepStyles, 0x823914E8, void(uint32_t))
// (element, text state).
TB_DECLARE_GUEST(ShaderBeginDraw, 0x82391BF8)
TB_DECLARE_GUEST_SIGNED(ShaderEndDraw, 0x82391EC0, void(uint32_t))
// (element, character, address of the glyph word) -> 1 found.
TB_DECLARE_GUEST(ShaderGlyphLookup, 0x823915D8)  // also known as FontFindGlyph
TB_DECLARE_GUEST_SIGNED(ShaderHasGlyph, 0x82391F50, void(uint32_t, uint32_t))
// (cursor) -> f1 the glyph's advance.
TB_DECLARE_GUEST_SIGNED(ShaderCursorMetric, 0x82391210, double(uint32_t))  // also known as GlyphAdvanceOf
// (element) -> f1: the current face's metrics.
TB_DECLARE_GUEST_SIGNED(FontMetric0, 0x823913A0, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(FontMetric4, 0x82391400, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderStyleMetric, 0x823913D0, double(uint32_t))  // also known as FontMetric8
TB_DECLARE_GUEST_SIGNED(FontWidthOfW, 0x82391B78, double(uint32_t))
// (element, glyph index, following character) -> kerning amount.
TB_DECLARE_GUEST_SIGNED(FontKerning, 0x82391338, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ShaderCharacterList, 0x82391558, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FontDataWord20, 0x82393528, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(FontDataWord16, 0x82393538, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(CopyMatrixArgument, 0x823935A0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(EmptyElementMethodA, 0x82392EA8, void())
TB_DECLARE_GUEST_SIGNED(EmptyElementMethodB, 0x82392EE0, void())
// (object): bit 63 of the device's first word.
TB_DECLARE_GUEST_SIGNED(MarkDeviceDirtyBit63, 0x82390D78, void(uint32_t))
// (cursor, -, -, text state, callback record; f1 pen x, f2 y, f3 scale) -> f1.
TB_DECLARE_GUEST(DrawFontGlyph, 0x823916E0)
// (element, glyph, text state, callback record; f1 scale, f2 x, f3 y) -> f1.
TB_DECLARE_GUEST_SIGNED(DrawFontGlyphIndex, 0x82391F78, void(uint32_t, uint32_t, uint32_t, uint32_t, double, double, double))
// (element, text, count, text state, callback record; f1 gap).
TB_DECLARE_GUEST_SIGNED(ShaderDrawEntry, 0x823925A8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as GlyphTableFontDrawRun
// (element, text, count, cursor, text state, callback record; f1 gap).
TB_DECLARE_GUEST(DrawGlyphTableRun, 0x82391FC8)  // also known as ShaderDrawText
// (element, character, text state, table, three result addresses).
TB_DECLARE_GUEST_SIGNED(ShaderMeasureEntry, 0x823925E8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as GlyphTableFontMeasureChar
// (element, character, cursor, text state, table, three result addresses).
TB_DECLARE_GUEST_SIGNED(MeasureGlyphTableChar, 0x82392230, void(uint32_t, uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as ShaderMeasureText
// (timer; f1 elapsed).
TB_DECLARE_GUEST_SIGNED(AnimationTimerUpdate, 0x82399F90, void(uint32_t, double))  // also known as StyleRecordStep

// --- clip mask ---
// (record) -> the device word of the font element the record's +4 holds.
TB_DECLARE_GUEST_SIGNED(TextFontDevice, 0x82393590, uint32_t(uint32_t))
