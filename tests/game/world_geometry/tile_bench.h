#pragma once
// The bench of the collision tests: the image floats the queries read, a
// tile stream at a fixture address, and a few placed things in rooms.
#include <initializer_list>
#include <vector>

#include "active_objects/active_objects.h"
#include "support/guest_bench.h"
#include "support/tile_stream.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {

class TileBench : public GuestBench {
 protected:
  static constexpr uint32_t kStage = 0x3C000000;
  static constexpr uint32_t kScratch = 0x3C800000;  // points and outputs of the calls
  static constexpr uint32_t kOutlines = 0x3C900000;
  static constexpr uint32_t kRoomBlocks = 0x3CA00000, kRoomHeads = 0x3CA10000, kQueryList = 0x3CA20000;

  void SetUp() override;

  // The synthetic stage: a 3 x 3 grid of 10-unit quads (rooms by row
  // 0, 1, 2, each one run of the stream; the outer edges walls), a slope east of tile 2 rising from 0
  // to 10 (room 3), an upper storey at height 50 over the middle tile
  // (room 4), a vertical tile and a tile of no vertices, world and tile
  // units equal.
  // `at` places the stream (the header, the first tile 64 bytes on).
  void BuildStage(float world_to_tile = 1.0f, uint32_t at = kStage);
  uint32_t GridTile(int col, int row) const { return stage.Address(row * 3 + col); }

  // Calls with the argument positions of the guest: tile word, floats,
  // then the later integer arguments.
  uint32_t Word(uint32_t tile, uint32_t at = kScratch) {
    WriteU32(at, tile);
    return at;
  }
  CallResult Walk(uint32_t word, float x0, float z0, float x1, float z1, uint32_t callback = 0, uint32_t data = 0) {
    return Call(slots::CollisionWalkTiles, {word, 0, 0, 0, 0, callback, data}, {x0, z0, x1, z1});
  }
  CallResult Search(uint32_t word, float x, float z, float r, uint32_t tile_cb = 0, uint32_t edge_cb = 0,
                    uint32_t finish_cb = 0, uint32_t data = 0) {
    return Call(slots::CollisionRadiusSearch, {word, 0, 0, 0, tile_cb, edge_cb, finish_cb, data}, {x, z, r});
  }
  CallResult LineTest(uint32_t word, float x0, float z0, float x1, float z1, float top0, float bottom0, float top1,
                      float bottom1, uint32_t mask);

  // A placed thing of `type` (3 character, 6 player) in pool record
  // `index`, listed in `room`, whose outline (x, z pairs) and heights the
  // doubled PositionCollisionData answers.
  uint32_t PutThing(int32_t index, uint8_t type, uint8_t room, std::vector<std::pair<float, float>> outline,
                    float top = 100.0f, float bottom = -100.0f);

  TileStream stage{nullptr, 0};
  std::vector<uint8_t> room_blocks_used_;
  struct Thing {
    uint32_t outline;
    uint32_t count;
    float top, bottom;
  };
  std::vector<std::pair<uint32_t, Thing>> things_;
  uint32_t next_outline_ = kOutlines;
};

}  // namespace tb::test
