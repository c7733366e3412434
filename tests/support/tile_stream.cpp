/*
 * Gathers tiles on the host, fixing each one's guest address as it is added, and copies them to
 * guest memory in one go. Links are kept apart from the tiles and may be set once the tiles they
 * name exist. Add the tiles first, then link, set kind flags, and finish with Write or Install,
 * since later changes stay on the host until the next write.
 */
#include "support/tile_stream.h"

#include <cassert>
#include <map>

#include "tb_pch.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {

TileStream::TileStream(uint8_t* base, uint32_t at) : base_(base), header_(at), first_(at + 64) {}

int TileStream::Add(const TileSpec& spec) {
  assert(spec.vertices.size() <= 14);
  // A tile takes 8 bytes plus 8 per vertex, so after a quad at first_ the next tile starts at
  // first_ + 40.
  const uint32_t at = tiles_.empty() ? first_ : addresses_.back() + 8 + 8 * static_cast<uint32_t>(tiles_.back().vertices.size());
  tiles_.push_back(spec);
  if (tiles_.back().id == 0) tiles_.back().id = static_cast<uint16_t>(tiles_.size());
  addresses_.push_back(at);
  // Zero stands for no neighbour; LinkTo gives 16 for the first tile and more for those after it.
  links_.emplace_back(spec.vertices.size(), 0);
  return static_cast<int>(tiles_.size() - 1);
}

int TileStream::Quad(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint8_t room) {
  return Slope(x0, z0, x1, z1, y, y, room);
}

int TileStream::Slope(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y0, int16_t y1, uint8_t room) {
  TileSpec s;
  s.vertices = {{x0, y0, z0}, {x0, y0, z1}, {x1, y1, z1}, {x1, y1, z0}};
  s.room = room;
  return Add(s);
}

void TileStream::Link() {
  // Edges by their two ends, so a stage of thousands of tiles links quickly.
  using End = std::array<int16_t, 3>;
  std::map<std::pair<End, End>, std::pair<size_t, size_t>> edges;
  for (size_t a = 0; a < tiles_.size(); ++a) {
    const auto& v = tiles_[a].vertices;
    for (size_t k = 0; k < v.size(); ++k) edges[{v[k], v[(k + 1) % v.size()]}] = {a, k};
  }
  for (size_t a = 0; a < tiles_.size(); ++a) {
    const auto& v = tiles_[a].vertices;
    for (size_t k = 0; k < v.size(); ++k) {
      // Neighbours wound the same way run their shared edge in opposite directions. Quads over x
      // 0..10 and 10..20 meet as edge 2 of the first and edge 0 of the second. Heights are part of
      // the key, so a step in y leaves both edges unjoined.
      const auto it = edges.find({v[(k + 1) % v.size()], v[k]});
      if (it != edges.end() && it->second.first != a) links_[a][k] = LinkTo(first_, addresses_[it->second.first]);
    }
  }
}

void TileStream::LinkEdge(int a, uint32_t k, int b) {
  links_[static_cast<size_t>(a)][k] = LinkTo(first_, addresses_[static_cast<size_t>(b)]);
}

void TileStream::SetLink(int tile, uint32_t k, uint16_t link) { links_[static_cast<size_t>(tile)][k] = link; }

uint32_t TileStream::End() const {
  return tiles_.empty() ? first_ : addresses_.back() + 8 + 8 * static_cast<uint32_t>(tiles_.back().vertices.size());
}

void TileStream::Write() {
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const auto& t = tiles_[i];
    const uint32_t at = addresses_[i];
    const uint32_t n = static_cast<uint32_t>(t.vertices.size());
    Store16(base_, at, t.id);
    Store8(base_, at + 2, t.sub_id);
    Store8(base_, at + 3, t.room);
    Store16(base_, at + 4, t.kind);
    // The vertex count fills the top four bits: a quad with the default plane gives 0x4012.
    Store16(base_, at + 6, static_cast<uint16_t>(n << 12 | t.plane[0] << 8 | t.plane[1] << 4 | t.plane[2]));
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t v = at + 8 + 8 * k;
      Store16(base_, v, static_cast<uint16_t>(t.vertices[k][0]));
      Store16(base_, v + 2, static_cast<uint16_t>(t.vertices[k][1]));
      Store16(base_, v + 4, static_cast<uint16_t>(t.vertices[k][2]));
      Store16(base_, v + 6, links_[i][k]);
    }
  }
  Store32(base_, End(), 0);
  Store32(base_, header_ + 4, first_);
  for (uint32_t n = 0; n < 16; ++n) Store8(base_, kTileSizeByCount + n, static_cast<uint8_t>(8 + 8 * n));
  // The table is indexed by signed kind, so kind -8 sits 8 bytes before kTileKindFlags.
  for (int k = 0; k < 16; ++k) Store8(base_, kTileKindFlags - 8 + static_cast<uint32_t>(k), kind_flags_[static_cast<size_t>(k)]);
  Store32(base_, kCollisionHeaderWord, header_);
  // A link counts 8-byte units from this base: 16 leads to first_, and 21 to first_ + 40, the tile
  // after a quad.
  Store32(base_, kTileLinkBaseWord, first_ - 128);
}

void TileStream::Install(rex::PPCContext& ctx, float world_to_tile) {
  Write();
  slots::LoadStageCollision.Call(ctx, base_, header_);
  slots::SetWorldScale.Call(ctx, base_, world_to_tile);
}

}  // namespace tb::test
