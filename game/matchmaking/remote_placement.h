#pragma once
// The game data of the remote players' placement, whose values and places
// are not known (each reads 0 until set), and the network-player and player
// record fields it works on.
#include "net_records/net_player.h"
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kPlacementConstants = kUnplacedBase + 0xF56A00;
inline constexpr uint32_t kPlacementAngleUnit = kPlacementConstants + 0x00;  // motion angle to placement's
inline constexpr uint32_t kCatchUpLower = kPlacementConstants + 0x04;
inline constexpr uint32_t kCatchUpUpper = kPlacementConstants + 0x08;
inline constexpr uint32_t kCatchUpFast = kPlacementConstants + 0x0C;
inline constexpr uint32_t kCatchUpSlow = kPlacementConstants + 0x10;
inline constexpr uint32_t kPlacementStepCap = kPlacementConstants + 0x14;
inline constexpr uint32_t kPlacementUnit = kPlacementConstants + 0x18;
inline constexpr uint32_t kPlacementInputFloor = kPlacementConstants + 0x1C;
inline constexpr uint32_t kPlacementSpeedBack = kPlacementConstants + 0x20;
inline constexpr uint32_t kPlacementSpeedForward = kPlacementConstants + 0x24;
inline constexpr uint32_t kPlacementFullTurn = kPlacementConstants + 0x28;  // in the arc tangent's units

// Samples this close together (ms) mean a steady stream: catch up faster.
inline constexpr uint32_t kSteadySpanMs = 250;

// The network player's motion: velocity, catch-up factor, snap request (the
// network record's start triple, V1 and F0).
inline constexpr uint32_t kRecordVelocity = offsetof(NetRecord, start);
inline constexpr uint32_t kRecordCatchUp = offsetof(NetRecord, v1);
inline constexpr uint32_t kRecordSnapRequest = offsetof(NetRecord, f0);
inline constexpr uint32_t kRecordSnapSlot = 4 * 15;
// The player record's inputs the movement and animation read, its speed.
inline constexpr uint32_t kPlayerStrafeInput = 632, kPlayerForwardInput = 640, kPlayerSpeedValue = 700;

}  // namespace tb

// (network player-state object, f1 frame time): places the network players.
TB_DECLARE_GUEST(RemotePlayersPlace, 0x82159C68)
