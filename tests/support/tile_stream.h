#pragma once
// Builds a stage's collision tile stream in guest memory: tiles of up to 14
// vertices in tile units, the links of shared edges, the size and surface
// kind tables, and the globals the stage's collision set-up points at it.
//
//   TileStream s(base, address);
//   const int floor = s.Quad(0, 0, 10, 10, 0);          // a flat square
//   s.Link();                                           // shared edges joined
//   s.Install(ctx(), 1.0f);                             // header, tables, set-up
//
// Vertices go in the order that keeps the inside on the positive side of
// every edge: a square is (x0, z0), (x0, z1), (x1, z1), (x1, z0).
#include <array>
#include <cstdint>
#include <vector>

#include "rex/ppc_context.h"

namespace tb::test {

struct TileSpec {
  std::vector<std::array<int16_t, 3>> vertices;  // x, y, z
  uint8_t room = 0;
  uint16_t id = 0;  // 0: the tile's index + 1
  uint8_t sub_id = 0;
  uint16_t kind = 0;
  std::array<uint8_t, 3> plane = {0, 1, 2};  // vertex indices of C, A, B
};

class TileStream {
 public:
  // The header lies at `at`, the first tile 64 bytes on.
  TileStream(uint8_t* base, uint32_t at);

  int Add(const TileSpec& spec);
  // A flat quad at height y, or one rising from y0 at x0 to y1 at x1.
  int Quad(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint8_t room = 0);
  int Slope(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y0, int16_t y1, uint8_t room = 0);
  // Joins every pair of edges that run between the same two points in
  // opposite directions; edges left alone are walls.
  void Link();
  // Makes edge k of tile a lead into tile b (one way).
  void LinkEdge(int a, uint32_t k, int b);
  void SetLink(int tile, uint32_t k, uint16_t link);

  // Writes the tiles, the ending zero word, the size table (8 + 8 n) and the
  // surface kind flags, then runs the stage's collision set-up with the scale.
  void Install(rex::PPCContext& ctx, float world_to_tile);
  // The same without the set-up routines: the globals are written directly.
  void Write();

  uint32_t Address(int tile) const { return addresses_[static_cast<size_t>(tile)]; }
  uint32_t header() const { return header_; }
  uint32_t End() const;
  size_t size() const { return tiles_.size(); }
  static uint16_t LinkTo(uint32_t first_tile, uint32_t tile) { return static_cast<uint16_t>((tile - first_tile) / 8 + 16); }

  // Surface kind flag bytes, by signed kind -8..7.
  void SetKindFlags(int kind, uint8_t flags) { kind_flags_[static_cast<size_t>(kind + 8)] = flags; }

 private:
  uint8_t* base_;
  uint32_t header_, first_;
  std::vector<TileSpec> tiles_;
  std::vector<uint32_t> addresses_;
  std::vector<std::vector<uint16_t>> links_;
  std::array<uint8_t, 16> kind_flags_{};
};

}  // namespace tb::test
