#pragma once
// Builders of small fonts in guest memory for the tests and benchmarks of
// the font kinds: a mesh font (style table, style header, glyph records,
// kerning pairs, vertex and index data, the one-probe character map) and a
// glyph-table font (faces, glyph records, kerning, and its character map in
// the open-hash or the two-level form).
#include <cstdint>
#include <map>
#include <vector>

#include "core_containers/containers.h"
#include "text_engine/text_engine.h"

namespace tb::test {

// A bump allocator over a guest range.
class GuestArena {
 public:
  GuestArena(uint8_t* base, uint32_t at) : base_(base), next_(at) {}
  uint32_t Take(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    rex::FillBytes(base_, at, 0, size);
    return at;
  }
  uint8_t* base() const { return base_; }

 private:
  uint8_t* base_;
  uint32_t next_;
};

inline void WriteSlots(uint8_t* base, uint32_t table, const std::map<uint32_t, uint32_t>& slots) {
  for (const auto& [slot, address] : slots) Store32(base, table + 4 * slot, address);
}

// --- mesh font ---
struct MeshGlyphSpec {
  char16_t character;
  float advance;
  int16_t first_pair = -1;
  uint32_t vertex_offset = 0, first_index = 0, triangles = 1;
  float constants[4] = {0, 0, 0, 0};
};

struct MeshFontSpec {
  uint32_t vertex_kind = 1;  // 8-byte vertices
  uint32_t vertex_count = 4, index_count = 6;
  float metric20 = 2.0f, height = 10.0f, metric28 = 3.0f;
  uint32_t words[9] = {36, 40, 44, 48, 52, 56, 60, 64, 68};
  std::vector<MeshGlyphSpec> glyphs;
  std::vector<uint8_t> kerning;  // byte pairs, 255 ends a glyph's list
  uint32_t bucket_count = 61;
  uint32_t styles = 1;  // further styles copy style 0 with heights doubled
};

struct MeshFontAddresses {
  uint32_t resource, map, styles, header, glyphs, kerning, vertices, indices;
};

inline MeshFontAddresses WriteMeshFont(GuestArena& arena, const MeshFontSpec& spec) {
  uint8_t* b = arena.base();
  MeshFontAddresses a{};
  a.resource = arena.Take(64);
  a.map = arena.Take(sizeof(CharacterMap));
  a.styles = arena.Take(4 * spec.styles);
  const uint32_t vertex_bytes = spec.vertex_count * (spec.vertex_kind != 0 ? 8 : 4);
  a.vertices = arena.Take(vertex_bytes);
  for (uint32_t i = 0; i < vertex_bytes; ++i) Store8(b, a.vertices + i, uint8_t(i * 7 + 1));
  a.indices = arena.Take(2 * spec.index_count);
  for (uint32_t i = 0; i < spec.index_count; ++i) Store16(b, a.indices + 2 * i, uint16_t(i % spec.vertex_count));
  a.glyphs = arena.Take(40 * uint32_t(spec.glyphs.size()) + 40);
  for (size_t i = 0; i < spec.glyphs.size(); ++i) {
    const auto& g = spec.glyphs[i];
    MeshGlyph r{};
    r.advance = g.advance;
    r.first_pair = g.first_pair;
    r.vertex_offset = g.vertex_offset;
    r.first_index = g.first_index;
    r.triangles = g.triangles;
    for (int k = 0; k < 4; ++k) r.constants[k] = g.constants[k];
    WriteRecord(b, a.glyphs + 40 * uint32_t(i), r);
    Store16(b, a.glyphs + 40 * uint32_t(i) + kMeshGlyphCharacter, g.character);
  }
  a.kerning = arena.Take(uint32_t(spec.kerning.size()) + 2);
  for (size_t i = 0; i < spec.kerning.size(); ++i) Store8(b, a.kerning + uint32_t(i), spec.kerning[i]);
  for (uint32_t s = 0; s < spec.styles; ++s) {
    const uint32_t header = arena.Take(sizeof(MeshStyleHeader));
    if (s == 0) a.header = header;
    MeshStyleHeader h{};
    h.vertex_kind = spec.vertex_kind;
    h.vertices = a.vertices;
    h.indices = a.indices;
    h.vertex_count = spec.vertex_count;
    h.index_count = spec.index_count;
    h.metric20 = spec.metric20;
    h.height = spec.height * float(1 << s);
    h.metric28 = spec.metric28;
    h.stride = spec.vertex_kind != 0 ? 8 : 4;
    for (int k = 0; k < 9; ++k) h.words[k] = spec.words[k] + 1000 * s;
    WriteRecord(b, header, h);
    const uint32_t record = arena.Take(sizeof(MeshStyle));
    MeshStyle r{};
    r.header = header;
    r.glyphs = a.glyphs;
    r.kerning = a.kerning;
    WriteRecord(b, record, r);
    Store32(b, a.styles + 4 * s, record);
  }
  CharacterMap map{};
  map.glyph_count = uint32_t(spec.glyphs.size());
  map.bucket_count = spec.bucket_count;
  map.buckets = arena.Take(4 * spec.bucket_count + 4);
  for (uint32_t i = 0; i < spec.bucket_count; ++i) Store16(b, map.buckets + 4 * i, 0xFFFF);
  // Every character in its home bucket; a later one that collides is lost.
  for (size_t i = spec.glyphs.size(); i-- > 0;) {
    if (spec.bucket_count == 0) break;
    const uint32_t at = map.buckets + 4 * (spec.glyphs[i].character % spec.bucket_count);
    Store16(b, at, spec.glyphs[i].character);
    Store16(b, at + 2, uint16_t(i));
  }
  WriteRecord(b, a.map, map);
  Store32(b, a.resource + 24, a.map);
  Store32(b, a.resource + 28, a.styles);
  return a;
}

// --- glyph-table font ---
struct TableGlyphSpec {
  char16_t character;
  int8_t left = 1, width = 8, height = 12;
  uint16_t u0 = 0, v0 = 0, u1 = 8, v1 = 12;
  int16_t advance = 10, first_pair = -1, top = 10;
};

struct GlyphTableFontSpec {
  std::vector<TableGlyphSpec> glyphs;
  std::vector<uint8_t> kerning;
  int32_t metrics[3] = {14, -3, 11};
  bool two_level = false;
  uint32_t bucket_count = 61, probe_limit = 8;
  uint8_t flag = 1;
  uint32_t texture = 0;  // the style's texture record
};

struct GlyphTableFontAddresses {
  uint32_t resource, map, faces, face, glyphs, kerning, metrics;
};

inline GlyphTableFontAddresses WriteGlyphTableFont(GuestArena& arena, const GlyphTableFontSpec& spec) {
  uint8_t* b = arena.base();
  GlyphTableFontAddresses a{};
  a.resource = arena.Take(64);
  a.map = arena.Take(sizeof(CharacterMap));
  a.faces = arena.Take(4);
  a.face = arena.Take(sizeof(GlyphFace));
  a.metrics = arena.Take(12);
  for (int k = 0; k < 3; ++k) Store32(b, a.metrics + 4 * k, uint32_t(spec.metrics[k]));
  a.glyphs = arena.Take(20 * uint32_t(spec.glyphs.size()) + 20);
  for (size_t i = 0; i < spec.glyphs.size(); ++i) {
    const auto& g = spec.glyphs[i];
    TableGlyph r{};
    r.left = g.left;
    r.width = g.width;
    r.height = g.height;
    r.u0 = g.u0;
    r.v0 = g.v0;
    r.u1 = g.u1;
    r.v1 = g.v1;
    r.advance = g.advance;
    r.first_pair = g.first_pair;
    r.top = g.top;
    r.character = g.character;
    WriteRecord(b, a.glyphs + 20 * uint32_t(i), r);
  }
  a.kerning = arena.Take(uint32_t(spec.kerning.size()) + 2);
  for (size_t i = 0; i < spec.kerning.size(); ++i) Store8(b, a.kerning + uint32_t(i), spec.kerning[i]);
  GlyphFace face{};
  face.metrics = a.metrics;
  face.texture = spec.texture;
  face.glyphs = a.glyphs;
  face.kerning = a.kerning;
  WriteRecord(b, a.face, face);
  Store32(b, a.faces, a.face);

  CharacterMap map{};
  map.glyph_count = uint32_t(spec.glyphs.size());
  if (spec.two_level) {
    // One bucket whose slots are indexed by the character modulo a prime.
    constexpr uint32_t kSlots = 1021;
    map.two_level = 1;
    map.table = arena.Take(sizeof(HashTable));
    HashTable table{};
    table.multiplier = 1;
    table.bucket_count = 1;
    table.buckets = arena.Take(sizeof(HashBucket));
    WriteRecord(b, map.table, table);
    HashBucket bucket{};
    bucket.multiplier = 1;
    bucket.slot_count = kSlots;
    bucket.slots = arena.Take(8 * kSlots);
    WriteRecord(b, table.buckets, bucket);
    for (uint32_t i = 0; i < kSlots; ++i) Store32(b, bucket.slots + 8 * i, 0xFFFFFFFF);
    for (size_t i = 0; i < spec.glyphs.size(); ++i) {
      const uint32_t at = bucket.slots + 8 * (spec.glyphs[i].character % kSlots);
      Store32(b, at, spec.glyphs[i].character);
      Store32(b, at + 4, uint32_t(i));
    }
  } else {
    map.bucket_count = spec.bucket_count;
    map.probe_limit = spec.probe_limit;
    map.buckets = arena.Take(4 * spec.bucket_count + 4);
    for (uint32_t i = 0; i < spec.bucket_count; ++i) Store16(b, map.buckets + 4 * i, 0xFFFF);
    // Probes start at the bucket after the character's home.
    for (size_t i = 0; i < spec.glyphs.size() && spec.bucket_count != 0; ++i) {
      const uint32_t c = spec.glyphs[i].character;
      for (uint32_t j = 1; j <= spec.bucket_count; ++j) {
        const uint32_t at = map.buckets + 4 * ((c + j) % spec.bucket_count);
        if (Load16(b, at) != 0xFFFF) continue;
        Store16(b, at, uint16_t(c));
        Store16(b, at + 2, uint16_t(i));
        break;
      }
    }
  }
  WriteRecord(b, a.map, map);
  Store32(b, a.resource + 24, a.map);
  Store32(b, a.resource + 28, a.faces);
  Store8(b, a.resource + 32, spec.flag);
  return a;
}

}  // namespace tb::test
