#pragma once
// The routines built in room_lists.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, room): leaves / enters that room's list.
TB_DECLARE_GUEST_SIGNED(PositionRoomStep, 0x820CEBD0, void(uint32_t, uint32_t))

// (room, last block or negative) -> a new block linked to the room, or -1.
TB_DECLARE_GUEST(AllocRoomListBlock, 0)

// (index, block) -> 1 when stored in a free entry, 0 when the block is full.
TB_DECLARE_GUEST(RoomListBlockInsert, 0)

// (position): its rooms worked out again by its type.
TB_DECLARE_GUEST_SIGNED(PositionRoomsByType, 0x820CED08, void(uint32_t))
