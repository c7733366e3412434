// The mesh font element: construction and destruction, its character map
// (one probe in the character's home bucket), the kerning pairs and the
// small metric queries. Queries of the font's character set and metrics
// always answer for style 0.
#include "console_d3d/console_d3d.h"
#include "text_engine/text_engine.h"

namespace tb::text {

// The glyph of character c in the element's map, or -1. A map without
// buckets has no glyphs.
int32_t MeshProbe(const uint8_t* base, uint32_t element, uint16_t c) {
  const auto map = ReadRecord<CharacterMap>(base, View<FontElement>(base, element).data);
  const uint32_t n = map.bucket_count;
  // The remainder below would divide by zero on a map without buckets.
  if (n == 0) return -1;
  // A bucket takes four bytes and c % n picks its only home: with 101 buckets, 0x57 (87) is read
  // at buckets + 348. No chain is followed, so a character whose home holds another one counts as
  // absent.
  const auto bucket = ReadRecord<CharacterBucket>(base, map.buckets + 4 * (c % n));
  // The 16-bit glyph widens unsigned, so a found glyph is 0 to 65535 and cannot be mistaken for
  // the -1 of a miss.
  return bucket.character == c ? static_cast<int32_t>(uint16_t(bucket.glyph)) : -1;
}

}  // namespace tb::text

using namespace tb;

// Builds the element in the caller's memory and answers that same address. The mesh table goes in
// after the shared initialiser, so it is the one that stays. Both buffer words must start at 0,
// since EnsureMeshFontBuffers creates and the destructor releases according to them.
TB_GUEST_SIGNED_FUNCTION(CreateMeshFontElement, uint32_t memory, uint32_t resource) {
  slots::FontElementInit.Call(ctx, base, memory);
  auto& e = View<MeshFontElement>(base, memory);
  e.table = kMeshFontTable;
  e.vertex_buffer = 0;
  e.index_buffer = 0;
  e.styles = ReadRecord<FontResource>(base, resource).styles;
  slots::FontElementSetData.Call(ctx, base, memory, resource);
  return memory;
}

// Gives back the two device buffers but not the element's memory. Each word is zeroed after its
// release, so a second run releases nothing.
TB_GUEST_SIGNED_FUNCTION(MeshFontElementDestruct, uint32_t element) {
  auto& e = View<MeshFontElement>(base, element);
  e.table = kMeshFontTable;
  if (e.index_buffer != 0) {
    CallGuest(ctx, base, slots::D3DResource_Release, {e.index_buffer});
    View<MeshFontElement>(base, element).index_buffer = 0;
  }
  if (View<MeshFontElement>(base, element).vertex_buffer != 0) {
    CallGuest(ctx, base, slots::D3DResource_Release, {View<MeshFontElement>(base, element).vertex_buffer});
    View<MeshFontElement>(base, element).vertex_buffer = 0;
  }
  // From here on, calls through the table reach the routines of the plain font element.
  View<MeshFontElement>(base, element).table = kFontElementTable;
}

// Walks the byte pairs (following glyph, value) that start at the glyph's first pair and end at a
// key of 0xFF. With first_pair 3 the walk starts 6 bytes into the kerning table. A negative
// first_pair means no pairs, and no match gives 0. The glyph index is not range-checked here.
TB_GUEST_SIGNED_FUNCTION(MeshKerning, uint32_t element, uint32_t glyph, uint32_t following) {
  const auto style = text::MeshStyleOf(base, element, 0);
  const int32_t k = ReadRecord<MeshGlyph>(base, style.glyphs + 40 * glyph).first_pair;
  uint32_t result = 0;
  if (k < 0) return result;
  uint32_t p = style.kerning + 2 * static_cast<uint32_t>(k);
  if (p == 0) return result;
  for (;; p += 2) {
    const uint8_t key = Load8(base, p);
    if (key == 0xFF) return result;
    if (key == following) {
      return Load8(base, p + 1);
    }
  }
  return result;
}

// Takes the element in r3 and answers in r3, with the upper half of the register cleared by the
// 32-bit cast.
#define TB_MESH_METRIC_WORD(Name, index)                                                \
  TB_GUEST_FUNCTION(Name) {                                                             \
    ctx.r3.u64 = uint32_t(text::MeshHeaderOf(base, ctx.r3.u32, 0).words[index]);        \
  }
TB_MESH_METRIC_WORD(MeshFontMetric36, 0)
TB_MESH_METRIC_WORD(MeshFontMetric40, 1)
TB_MESH_METRIC_WORD(MeshFontMetric44, 2)
TB_MESH_METRIC_WORD(GeometryFontHeaderWord48, 3)
TB_MESH_METRIC_WORD(MeshFontMetric52, 4)
TB_MESH_METRIC_WORD(MeshFontMetric56, 5)
TB_MESH_METRIC_WORD(MeshFontMetric60, 6)
TB_MESH_METRIC_WORD(MeshFontMetric64, 7)
TB_MESH_METRIC_WORD(GeometryFontHeaderWord68, 8)
#undef TB_MESH_METRIC_WORD

TB_GUEST_SIGNED_FUNCTION(MeshFontHeight, uint32_t element) {
  return float(text::MeshHeaderOf(base, element, 0).height);
}

TB_GUEST_SIGNED_FUNCTION(MeshFontScaledHeight, uint32_t element) {
  const auto h = text::MeshHeaderOf(base, element, 0);
  return float(h.metric20) * float(h.height);
}

// Reads the header of the element's current style, unlike MeshFontScaledHeight, and scales by a
// different header field.
TB_GUEST_SIGNED_FUNCTION(MeshStyleScaledHeight, uint32_t element) {
  const auto h = text::MeshHeaderOf(base, element, View<FontElement>(base, element).style);
  return float(h.height) * float(h.metric28);
}

// Stores the result in the cursor even on a miss, so a cursor never keeps the glyph of an earlier
// character.
TB_GUEST_SIGNED_FUNCTION(GeometryGlyphLookupFind, uint32_t cursor_address, uint16_t c) {
  auto& cursor = View<MeshGlyphCursor>(base, cursor_address);
  const int32_t glyph = text::MeshProbe(base, cursor.element, c);
  cursor.glyph = glyph;
  return glyph >= 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(GeometryFontHasChar, uint32_t element, uint16_t c) {
  return text::MeshProbe(base, element, c) >= 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(GeometryFontWidthOfW, uint32_t element) {
  int32_t i = text::MeshProbe(base, element, 0x57);
  // A missing character or an index of 255 and above falls back to glyph 0.
  if (i < 0 || i >= 255) i = 0;
  return LoadF32(base, text::MeshStyleOf(base, element, 0).glyphs + 40 * uint32_t(i));
}

// Writes exactly capacity units: with capacity 10 and 4 glyphs, 4 characters and then 6 zeros.
// With at least capacity glyphs there is no closing zero.
TB_GUEST_SIGNED_FUNCTION(GeometryFontListChars, uint32_t element, uint32_t out, uint32_t capacity) {
  const auto map = ReadRecord<CharacterMap>(base, View<FontElement>(base, element).data);
  const uint32_t n = std::min<uint32_t>(capacity, map.glyph_count);
  for (uint32_t i = 0; i < capacity; ++i) Store16(base, out + 2 * i, 0);
  const uint32_t glyphs = text::MeshStyleOf(base, element, 0).glyphs;
  for (uint32_t i = 0; i < n; ++i)
    Store16(base, out + 2 * i, Load16(base, glyphs + 40 * i + kMeshGlyphCharacter));
}
