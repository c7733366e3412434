#pragma once
// The stage's room and portal data: the block of the game image with its
// room table, portal table and draw-list program, and the run-time room
// records and portal tables derived from it at every stage load.
#include <cstdint>

#include "character_models/character_models.h"
#include "world_geometry/collision_tiles.h"
#include "record_reads.h"
#include "tb_pch.h"

namespace tb {

// Offsets in the block are the byte offset from its start plus this.
inline constexpr uint32_t kRoomDataOffsetBias = 0x0F000000;

struct RoomDataHeader {
  be<uint32_t> unused0;
  be<uint32_t> room_table;
  be<uint32_t> portal_table;
  be<uint32_t> program;  // 0 = none
  be<uint32_t> fourth;   // 0 = none
};

struct RoomTableEntry {
  be<uint32_t> block_a, block_b, block_c;  // offsets, 0 = none
  be<float> origin[3];
};
static_assert(sizeof(RoomTableEntry) == 24);

struct PortalEntry {
  be<uint32_t> polygon;  // an offset until the block is first prepared, then an address
  uint8_t room1, room2;
  uint8_t flags;   // bit 0 closed, bit 1 marked for the stage
  uint8_t margin;  // mantissa in the low 4 bits, exponent in the high 4
};
static_assert(sizeof(PortalEntry) == 8);
inline constexpr uint8_t kPortalClosed = 1, kPortalMarked = 2;

// +0 s8 vertex count (128 and more: none), vertices of 3 floats from +4.
inline constexpr uint32_t kPortalVertices = 4;

struct RoomRecord {
  uint8_t visible;
  uint8_t neighbour;
  int8_t state;
  uint8_t arrivals;
  be<uint32_t> vertices;
  be<uint32_t> size_a, size_b, size_c;
  be<uint32_t> vertex_bytes;
  uint8_t unknown24[8];
  be<int32_t> word32;
  be<uint32_t> word36;
  uint8_t unknown40[4];
  uint8_t suppress;
  uint8_t keep;
  be<int16_t> half46;
  be<float> box_min[3];
  be<float> box_max[3];
  be<uint32_t> portal_count;
  be<uint32_t> portals[20];
};
static_assert(sizeof(RoomRecord) == 156 && offsetof(RoomRecord, box_min) == 48 && offsetof(RoomRecord, portals) == 76);

inline constexpr uint32_t kRoomStateTable = 0x82F6D980;  // g_Rooms: 139 RoomRecords
inline constexpr uint32_t kMaxPortals = 200;
inline constexpr uint32_t kMaxRoomPortals = 20;

inline constexpr uint32_t kRoomCount = 0x82857F60;           // N of the room table; rooms 1..N-1
inline constexpr uint32_t kDrawListProgram = 0x82F653A4;     // 0 = none
inline constexpr uint32_t kRoomDataFourth = 0x82F65390;
inline constexpr uint32_t kRoomDataBlock = 0x82F65394;
inline constexpr uint32_t kRoomDataBlockCopy = 0x82F6BF58;
inline constexpr uint32_t kRoomDataLoadState = 0x82F65398;  // 2 once loaded
inline constexpr uint32_t kStageCollisionHeader = 0x82F653A0;
inline constexpr uint32_t kPortalBoxMax = 0x82F653B0;  // 200 x 3 floats
inline constexpr uint32_t kPortalBoxMin = 0x82F6BF60;  // 200 x 3 floats
inline constexpr uint32_t kPortalSteep = 0x82F72F00;   // 200 bytes
inline constexpr uint32_t kStageObjects = 0x82F6D96C;  // five words
inline constexpr uint32_t kStageScale = 0x82857F40;    // f32
inline constexpr uint32_t kStagePortalMarks = 0x82857F6C;
inline constexpr uint32_t kStagePortalMarksEnd = kStagePortalMarks + 20;
inline constexpr uint32_t kPassModeWord = 0x82F72E34;
inline constexpr uint32_t kPortalCrossDistance = 0x82F73038;  // f32
inline constexpr uint32_t kRoomTextBuffers = 0x82F730A0;      // 10 x 9 bytes
inline constexpr uint32_t kRoomTextSlot = 0x82F730FC;
inline constexpr uint32_t kDrawPassStateWord = 0x82F7312C;

inline RoomRecord& Room(uint8_t* base, uint32_t room) {
  return View<RoomRecord>(base, kRoomStateTable + sizeof(RoomRecord) * room);
}
inline uint32_t PortalEntryAddress(const uint8_t* base, uint32_t portal) { return Load32(base, kPortalTable) + 8 * portal; }
// A room block places its portal table at any offset: entries are copies,
// written back with StorePortal.
inline PortalEntry Portal(const uint8_t* base, uint32_t portal) {
  return ReadRecord<PortalEntry>(base, PortalEntryAddress(base, portal));
}
inline void StorePortal(uint8_t* base, uint32_t portal, const PortalEntry& entry) {
  WriteRecord(base, PortalEntryAddress(base, portal), entry);
}
// Portal vertex count: a signed byte, so 128 and more mean none.
inline int32_t PolygonCount(const uint8_t* base, uint32_t polygon) {
  return static_cast<int8_t>(Load8(base, polygon));
}
// A room block places its polygons at any offset.
inline ::tb::Vec3 PolygonVertex(const uint8_t* base, uint32_t polygon, uint32_t i) {
  return ReadRecord<::tb::Vec3>(base, polygon + kPortalVertices + 12 * i);
}

}  // namespace tb
