#pragma once
// Player support and held items.
#include "tb_pch.h"

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST(WorldEffectRecordsStep, 0x820A5390)
// First-stage start-up defaults.
TB_DECLARE_GUEST(StageDefaultsInit, 0x820AF3B0)
// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST(HeldItemStageSetupA, 0x820ADB18)
// Stage set-up of the current player: held items, spawn, models.
TB_DECLARE_GUEST(HeldItemStageSetupB, 0x820ADBE0)
TB_DECLARE_GUEST(PlayerSpawnSetup, 0x820AFC48)
TB_DECLARE_GUEST(PlayerModelStageSetup, 0x820AF470)
// () -> the current player's words +468 and +472.
TB_DECLARE_GUEST(GetCurrentPlayerWord468, 0x820B3D28)
TB_DECLARE_GUEST(GetCurrentPlayerWord472, 0x820B3D38)
// (hand 0 or 1).
TB_DECLARE_GUEST(ScenePassLeafStep, 0x820A74A0)
TB_DECLARE_GUEST(HandsDrawPass, 0x820AA748)
TB_DECLARE_GUEST(GiveAllAmmo, 0x820AAAD0)
TB_DECLARE_GUEST(SceneOverlayStep, 0x820A5500)
// () -> the current player's body object (a position record).
TB_DECLARE_GUEST(GetPlayerBodyObject, 0x820B3C98)
// (point): the current player's impact point.
TB_DECLARE_GUEST(SetPlayerImpactPoint, 0x820A4540)
// (position, out vertices, out count, out top, out bottom): the player's outline.
TB_DECLARE_GUEST(PlayerCollisionOutline, 0)
// (body position, on): the player's collision switched.
TB_DECLARE_GUEST(SetPlayerCollidable, 0)
// () -> the record under the player's alternate control, or 0.
TB_DECLARE_GUEST(GetAltControlRecord, 0x820B1020)
// () -> the current player's word +4376.
TB_DECLARE_GUEST(GetCurrentPlayerWord4376, 0x820A4238)
