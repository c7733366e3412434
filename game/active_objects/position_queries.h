#pragma once
// The routines built in position_queries.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "world_geometry/placed_thing_routines.h"
#include "tb_pch/guest_signature.h"

// (position, out room word list of 8 words).
TB_DECLARE_GUEST_SIGNED(PositionRoomList, 0, void(uint32_t, uint32_t))

// Per-type position queries.
// (position, out outline address, out count, out top, out bottom).
TB_DECLARE_GUEST_SIGNED(PositionCollisionData, 0x820CDF80, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// The same, the player's outline always given.
TB_DECLARE_GUEST_SIGNED(PositionCollisionDataFull, 0x820CDFC8, void(uint32_t, uint32_t, uint32_t))

// (position, out a, out b, out c): size and height range of the thing.
TB_DECLARE_GUEST_SIGNED(PositionGroundValue, 0x820CE148, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (position) -> f1 the base height of a character or player.
TB_DECLARE_GUEST_SIGNED(PositionBaseHeight, 0x820CE178, double(uint32_t))

// (position, on): collision switched on (non-zero) or off.
TB_DECLARE_GUEST_SIGNED(SetPositionEnabled, 0x820CE1F0, void(uint32_t, uint32_t))

// (position, out room word list of 8 words).
TB_DECLARE_GUEST_SIGNED(PositionTypeStep, 0x820CDF78, void(uint32_t, uint32_t))
