#pragma once
// One-line reads and writes of the player record and a few shared words: the
// current player's body, eye, view position and room, aim options and
// statistics words, the alternate control's record and the player scale.
// Objects, characters, the AI, the effects and the draw passes all ask them,
// so they stand with the player record.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Globals of the alternate control mode.
inline constexpr uint32_t kAltControlMode = 0x82F1F8D4;    // 1 while in force
inline constexpr uint32_t kAltControlRecord = 0x82F1F8DC;  // position record offering an object
inline constexpr uint32_t kSharedGameWord = 0x824240C0;  // set and read through Set/GetSharedGameWord
inline constexpr uint32_t kViewMode = 0x82F1F920;         // s32, last mode entered
inline constexpr uint32_t kViewScale = 0x824240C8;  // f32, set by the draw pass
inline constexpr uint32_t kPlayerScale = 0x824240CC;
inline constexpr uint32_t kStageDefaultsWord = 0x82423F78;

}  // namespace tb

namespace tb::frame {
inline constexpr uint32_t kRootTravel = 0x82423E30;  // MotionAnimTable entry 1, +12
}  // namespace tb::frame

// First-stage start-up defaults.
TB_DECLARE_GUEST_SIGNED(StageDefaultsInit, 0x820AF3B0, void())
// () -> the current player's words +468 and +472.
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerWord468, 0x820B3D28, uint32_t())
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerWord472, 0x820B3D38, uint32_t())
// () -> the current player's body object (a position record).
TB_DECLARE_GUEST_SIGNED(GetPlayerBodyObject, 0x820B3C98, uint32_t())
// (point): the current player's impact point.
TB_DECLARE_GUEST_SIGNED(SetPlayerImpactPoint, 0x820A4540, void(uint32_t))
// () -> f1 the current player's health float (+484).
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerFloat484, 0x820B40A0, float())
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerFloat488, 0x820B40B0, float())
// (position, out vertices, out count, out top, out bottom): the player's outline.
TB_DECLARE_GUEST_SIGNED(PlayerCollisionShape, 0x820B3E90, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))  // also known as RoomVisibleForPlayers
// () -> the record under the player's alternate control, or 0; () -> the mode.
TB_DECLARE_GUEST_SIGNED(GetAltControlRecord, 0x820B1020, uint32_t())
TB_DECLARE_GUEST_SIGNED(GetAltControlMode, 0x820B1010, uint32_t())
// (player) -> f1 +376; (player) -> f1 the eye level.
TB_DECLARE_GUEST_SIGNED(GetPlayerFloat376, 0x820B3C78, float(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerEyeLevel, 0x820B3C80, float(uint32_t))
// () -> f1 the heading in radians.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerHeadingRadians, 0x820B3CE0, float())
// () -> the byte +4998; (value) sets it.
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerByte4998, 0x820B3D58, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerByte4998, 0x820B3D48, void(uint32_t))
// (value); () -> the shared game word; (f1 value) -> the shared game float.
TB_DECLARE_GUEST_SIGNED(SetSharedGameWord, 0x820B3D68, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetSharedGameWord, 0x820B3D78, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetSharedGameFloat, 0x820B3C68, void(double))
// () -> the area index of the player's room.
TB_DECLARE_GUEST_SIGNED(PlayerRoomKind, 0x820B3D88, uint32_t())
// () -> address of the view position / view room fields.
TB_DECLARE_GUEST_SIGNED(PlayerViewPosition, 0x820B3DC0, uint32_t())
TB_DECLARE_GUEST_SIGNED(PlayerViewRoom, 0x820B3DE0, uint32_t())
// (body object, value): the player taken out of tests or put back.
TB_DECLARE_GUEST_SIGNED(SetPlayerPositionEnabled, 0x820B3E10, void(uint32_t, uint32_t))  // also known as ObjectRoomQuery
// () -> the view-mode word.
TB_DECLARE_GUEST_SIGNED(GetControlStateWord, 0x820B0268, uint32_t())
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerFlag752, 0x820B1AC0, void())
TB_DECLARE_GUEST_SIGNED(ToggleCurrentPlayerByte1764, 0x820AE540, void())  // also known as CycleAnimFlip
// () -> f1 the motion animation's root travel per frame.
TB_DECLARE_GUEST_SIGNED(GetStageSettingFloat, 0x820AF3A0, float())
// (out x, out y) <- +4256, +4260.
TB_DECLARE_GUEST_SIGNED(GetCurrentPlayerFloats4256, 0x820A4950, void(uint32_t, uint32_t))
// (value) -> +748.
TB_DECLARE_GUEST_SIGNED(OptionPlayerLeaf, 0x820B1990, void(uint32_t))
// () -> the effective stance.
TB_DECLARE_GUEST_SIGNED(ShotPlayerLeaf, 0x820B0088, uint64_t())
// () -> the current player's second aim option (+580 alone, else the
// statistics record's byte +106); 0 off.
TB_DECLARE_GUEST_SIGNED(ObjectPlayerTestB, 0x820B08E8, uint32_t())
// () -> the first aim option (+564 alone, else the same byte); 0 off.
TB_DECLARE_GUEST_SIGNED(AimAssistOptionA, 0, uint32_t())
// () -> 1 unless the gauge +508 is below zero.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerGaugeNonNegative, 0x820B3CA8, uint32_t())
// (f1 scale): the player scale and its reciprocal.
TB_DECLARE_GUEST_SIGNED(PlayerStageSetupLeaf, 0x820B3C20, void(float))
TB_DECLARE_GUEST_SIGNED(PlayerSupportNoOp, 0x820B193C, void())
