#pragma once
// The stage's collision tiles: one stream of convex polygons in guest
// memory, the globals the collision queries share and the stage settings
// table the stage load reads them from.
#include <cstdint>

#include "image_constants.h"
#include "record_reads.h"
#include "render_models/room_pass_calls.h"
#include "tb_pch.h"

namespace tb {

// One vertex of a tile, tile units; `link` describes the edge from this
// vertex to the next.
struct TileVertex {
  be<int16_t> x, y, z;
  be<uint16_t> link;  // 16 and up: the neighbour at the link base + 8 x link; below: a wall
};
static_assert(sizeof(TileVertex) == 8);

// A tile: 8 bytes of header, then its vertices. Tiles lie where the stage's
// collision data puts them, at any address, so a tile is read as a copy; the
// copy holds a vertex for every 4-bit index, as the guest's reads reach them.
struct CollisionTile {
  be<uint16_t> id;  // bits 0..14 number, bit 15 excluded (never a place to stand)
  uint8_t sub_id;   // bits 3..7 label letter, bits 0..2 label digit
  uint8_t room;
  be<uint16_t> kind;   // bits 12..15 the signed surface kind; 8..11, 4..7, 0..3 colour
  be<uint16_t> shape;  // bits 12..15 vertex count; 8..11 plane vertex C, 4..7 A, 0..3 B
  TileVertex vertices[16];
};
static_assert(offsetof(CollisionTile, room) == 3 && offsetof(CollisionTile, vertices) == 8);

inline constexpr uint16_t kTileExcluded = 0x8000;
inline constexpr uint16_t kFirstTileLink = 16;
inline constexpr uint32_t kMaxRooms = 139;

// Globals of the collision queries.
inline constexpr uint32_t kCollisionHeaderWord = 0x82F646FC;  // header +4: the first tile
inline constexpr uint32_t kTileLinkBaseWord = 0x82F6531C;     // first tile - 128
inline constexpr uint32_t kWorldToTileScale = 0x8272D56C;     // f32
inline constexpr uint32_t kTileToWorldScale = 0x8272D570;     // f32
inline constexpr uint32_t kTileSizeByCount = 0x8272D574;      // 16 s8, image data
inline constexpr uint32_t kTileKindFlags = 0x8272D55C;        // bytes by signed surface kind
inline constexpr uint32_t kCollisionRoomCount = 0x82F644C8;   // s32
inline constexpr uint32_t kRoomFirstTile = 0x82F644D0;        // 139 words
inline constexpr uint32_t kRoomTileBox = 0x82F64C90;          // 139 x (s16 min x, y, z, max x, y, z)
inline constexpr uint32_t kLastHitTile = 0x82F644CC;
inline constexpr uint32_t kLastHitEdge = 0x82F644C4;
inline constexpr uint32_t kHitEdgeStored = 0x82F65330;
inline constexpr uint32_t kHitEdgeA = 0x82F64704;  // x, z
inline constexpr uint32_t kHitEdgeB = 0x82F64710;  // x, z
inline constexpr uint32_t kCollisionDebugSwitch = 0x82F6532C;  // non-zero: every walk prints a trace line
inline constexpr uint32_t kTileLabelBuffers = 0x82F65340;      // 8 x 9 bytes
inline constexpr uint32_t kTileLabelNext = 0x82F65388;
inline constexpr uint32_t kLineHitPosition = 0x82F65314;  // the thing that stopped the last line test, 0 none
inline constexpr uint32_t kLineHitFraction = 0x82F65318;  // f32, 1.0 when nothing was hit
inline constexpr uint32_t kFlaggedNeighbourTile = 0x82F6470C;
inline constexpr uint32_t kTileSearchList = 0x82F64718;  // 350 words
inline constexpr uint32_t kTileSearchCapacity = 350;
// The portal table (kPortalTable) stands with the scene pass, which walks it too.

// The collision view.
inline constexpr uint32_t kCollisionViewStartIndex = 0x82F65328;
inline constexpr uint32_t kCollisionViewPhase = 0x82F65334;  // f32
inline constexpr uint32_t kCollisionViewStep = 0x82F65338;   // f32
inline constexpr uint32_t kCollisionViewHold = 0x82F6533C;
inline constexpr uint32_t kCollisionViewCountA = 0x8272D580;
inline constexpr uint32_t kCollisionViewElements = 0x8272D584;
// Image floats of the view: the cube around the player that a drawn
// triangle keeps inside (its upper bound is kConst45B8) and the end of the
// corners' texel coordinates.
inline constexpr uint32_t kCollisionViewCubeLow = 0x82006744;
inline constexpr uint32_t kCollisionViewTexelEnd = 0x82006748;

// Image floats of the collision code (their values are the game's).
inline constexpr uint32_t kInsideTolerance = kConst37B8;
inline constexpr uint32_t kCentroidFactor = 0x820064D0;
inline constexpr uint32_t kCornerCentroidShare = kConst368C;
inline constexpr uint32_t kCornerVertexShare = kConst36F0;
inline constexpr uint32_t kSnapFarthest = kConst3F14;
inline constexpr uint32_t kDiscBestStart = kImageMinusOne;
inline constexpr uint32_t kFloorHeightHigh = kConstA88;
inline constexpr uint32_t kFloorHeightLow = kConstA8C;
inline constexpr uint32_t kFloorBestStart = kConst6774;
inline constexpr uint32_t kNearEdgeDistance = kImageTwo;

// The stage settings table: 38 records of 56 bytes.
struct StageSettings {
  be<int32_t> key;  // stage number
  be<int32_t> resource_number;
  be<float> scale;
  be<float> float12;
  be<float> float16;
  be<uint32_t> collision_data;  // the collision header lies 1028 bytes on
  be<int32_t> one_player;
  be<int32_t> several_players;
  be<uint32_t> room_data;
  be<uint32_t> picture[4];  // texture, second texture, width, height
  uint8_t rooms_prepared;
  uint8_t unused53[3];
};
static_assert(sizeof(StageSettings) == 56 && offsetof(StageSettings, picture) == 36);
inline constexpr uint32_t kStageSettingsTable = 0x82857F90;
inline constexpr uint32_t kStageSettingsCount = 38;
inline constexpr uint32_t kCurrentStageIndex = 0x82857F4C;  // s32, -1 no record
inline constexpr uint32_t kCurrentStageFloat12 = 0x82857F48;
inline constexpr uint32_t kDefaultStagePicture = 0x83066E78;

// The stream rules every query applies inline.
inline CollisionTile Tile(const uint8_t* base, uint32_t tile) { return ReadRecord<CollisionTile>(base, tile); }
inline uint16_t TileShape(const uint8_t* base, uint32_t tile) {
  return Load16(base, tile + offsetof(CollisionTile, shape));
}
inline uint32_t TileVertexCount(const uint8_t* base, uint32_t tile) { return TileShape(base, tile) >> 12; }
// The room byte of a tile, for the many callers that want only that.
inline uint8_t TileRoomByte(const uint8_t* base, uint32_t tile) {
  return Load8(base, tile + offsetof(CollisionTile, room));
}
inline TileVertex TileVertexAt(const uint8_t* base, uint32_t tile, uint32_t k) {
  return ReadRecord<TileVertex>(base, tile + offsetof(CollisionTile, vertices) + sizeof(TileVertex) * k);
}
// Plane vertex i: 0 is C, 1 is A, 2 is B.
inline uint32_t PlaneVertexIndex(uint16_t shape, uint32_t i) { return (shape >> (8 - 4 * i)) & 15; }
inline TileVertex PlaneVertex(const uint8_t* base, uint32_t tile, uint32_t i) {
  return TileVertexAt(base, tile, PlaneVertexIndex(TileShape(base, tile), i));
}
inline uint32_t FirstTile(const uint8_t* base) { return Load32(base, Load32(base, kCollisionHeaderWord) + 4); }
inline bool StreamEnds(const uint8_t* base, uint32_t tile) { return Load32(base, tile) == 0; }
// The tile after `tile`, or 0 when the size table gives no forward step (a
// stream would otherwise never end).
inline uint32_t NextTile(const uint8_t* base, uint32_t tile) {
  const int8_t size = static_cast<int8_t>(Load8(base, kTileSizeByCount + TileVertexCount(base, tile)));
  return size > 0 ? tile + static_cast<uint32_t>(size) : 0;
}
inline uint32_t LinkedTile(const uint8_t* base, uint16_t link) {
  return Load32(base, kTileLinkBaseWord) + 8u * link;
}
inline float WorldToTile(const uint8_t* base) { return LoadF32(base, kWorldToTileScale); }
inline float TileToWorld(const uint8_t* base) { return LoadF32(base, kTileToWorldScale); }
inline float CollisionZero(const uint8_t* base) { return ImageFloat(base, kConstA80); }
inline float CollisionUnit(const uint8_t* base) { return ImageFloat(base, kConstAD8); }

}  // namespace tb
