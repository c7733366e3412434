#pragma once
// The routines built in room_lists.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
#include "world_geometry/placed_thing_routines.h"

// (position, room): leaves / enters that room's list.
TB_DECLARE_GUEST_SIGNED(PositionRoomStep, 0x820CEBD0, void(uint32_t, uint32_t))

// (room, last block or negative) -> a new block linked to the room, or -1.
TB_DECLARE_GUEST_SIGNED(AllocRoomListBlock, 0, uint32_t(uint32_t, uint32_t))

// (index, block) -> 1 when stored in a free entry, 0 when the block is full.
TB_DECLARE_GUEST_SIGNED(RoomListBlockInsert, 0, uint32_t(uint32_t, uint32_t))

// (position): its rooms worked out again by its type.
TB_DECLARE_GUEST_SIGNED(PositionRoomsByType, 0x820CED08, void(uint32_t))

// Rooms of positions.
// (): the gather table, the room heads and the 256 blocks for a new stage.
TB_DECLARE_GUEST_SIGNED(AllocateRoomTables, 0x820CFDF8, void())

// (position, room): leaves / enters that room's list.
TB_DECLARE_GUEST_SIGNED(PositionRoomStepB, 0x820CEAD0, void(uint32_t, uint32_t))

// (position): leaves / enters every room of its room bytes.
TB_DECLARE_GUEST_SIGNED(UpdatePositionRooms, 0x820CED38, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(UpdatePositionRoomsB, 0x820CED98, void(uint32_t))

// (room word list ended by a negative word): fills the gather table with the
// indices of the things of those rooms, each once, ended by -1.
TB_DECLARE_GUEST_SIGNED(RoomVisibilityQuery, 0x820CEF38, void(uint32_t))

// (position, kind mask) -> 1 when the thing takes part in a query with it.
TB_DECLARE_GUEST_SIGNED(ThingMatchesKindMask, 0x820CE830, uint32_t(uint32_t, uint32_t))  // also known as RoomWalkQuery

// (word list, word list) -> 1 when they share a value.
TB_DECLARE_GUEST_SIGNED(RoomListsIntersect, 0x820CE950, uint32_t(uint32_t, uint32_t))  // also known as ListsShareEntry
