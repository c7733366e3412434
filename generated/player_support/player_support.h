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
// () -> f1 the current player's health float (+484).
TB_DECLARE_GUEST(GetCurrentPlayerFloat484, 0x820B40A0)

// Services of the pad control and the player's moves.
// (hand) -> f1 the float +536 of the hand's block.
TB_DECLARE_GUEST(HandFloatAt2872, 0x820A4378)
// (fire request): the per-frame hand logic of the current player.
TB_DECLARE_GUEST(HandsUpdate, 0x820AD538)
// (amount, side): steps the stance +416 within 0..2; the side byte locks a
// toggled low stance.
TB_DECLARE_GUEST(ChangeStanceLevel, 0x820B0000)
// Item selection from the pad; D replaces an item that has gone.
TB_DECLARE_GUEST(PadItemCycleA, 0x820A7058)
TB_DECLARE_GUEST(PadItemCycleB, 0x820A7150)
TB_DECLARE_GUEST(PadItemCycleC, 0x820A7230)
TB_DECLARE_GUEST(PadItemCycleD, 0x820A7340)
// Rate ramps of the current player: A (f1 direction) the pitch rate +620,
// B (f1 amount) +8512, D (f1 amount, f2 scale) +8516; C (f1 direction) -> f1.
TB_DECLARE_GUEST(PadResponseCurveA, 0x820B1AD8)
TB_DECLARE_GUEST(PadResponseCurveB, 0x820B1C48)
TB_DECLARE_GUEST(PadResponseCurveC, 0x820B1DB8)
TB_DECLARE_GUEST(PadResponseCurveD, 0x820B1E28)
// (f1 amount): zoom out and in with a zoom item.
TB_DECLARE_GUEST(LookScaleA, 0)
TB_DECLARE_GUEST(LookScaleB, 0)
// (f1 view field): starts a view-field ramp toward it.
TB_DECLARE_GUEST(PadOptionLeaf, 0x820B14D0)
TB_DECLARE_GUEST(PlayerViewportSelect, 0x820B1650)
// (bits, clear) on player flag word B.
TB_DECLARE_GUEST(ChangeCurrentPlayerFlagsB, 0x820A64C0)
// (triangle, f1 x, f2 z) -> f1 the ground height there.
TB_DECLARE_GUEST(AltControlProbe, 0x820B2588)
// (value) -> +4252 of the current player.
TB_DECLARE_GUEST(SetCurrentPlayerWord4252, 0x820A4530)
// Crosshair steps: A (f1 x, f2 y, f3 speed limit), B (f1 x, f2 y).
TB_DECLARE_GUEST(PadAimHelperA, 0x820A47D8)
TB_DECLARE_GUEST(PadAimHelperB, 0x820A4828)
// (item, amount); (item) -> pool count; (hand) -> loaded rounds.
TB_DECLARE_GUEST(GiveAmmoForItem, 0x820AABB0)
TB_DECLARE_GUEST(GetAmmoCountForItem, 0x820A5620)
TB_DECLARE_GUEST(GetHandLoadedRounds, 0x820A55C8)
TB_DECLARE_GUEST(PlayerAimMatrix, 0x820B0A20)
// (target point, floor-triangle word out, f1 value) -> 1 when the player may
// stand there while it drives an object.
TB_DECLARE_GUEST(PlayerBodyPoseProbe, 0x820B0F50)

// (position, out vertices, out count, out top, out bottom): the player's outline.
TB_DECLARE_GUEST(PlayerCollisionOutline, 0)
// (body position, on): the player's collision switched.
TB_DECLARE_GUEST(SetPlayerCollidable, 0)
// () -> the record under the player's alternate control, or 0.
TB_DECLARE_GUEST(GetAltControlRecord, 0x820B1020)
// (): one kill by the current player in the statistics.
TB_DECLARE_GUEST(AnnouncePlayerEvent, 0x820A66B0)
// (): the second statistics counter.
TB_DECLARE_GUEST(ItemInfoFlagTest, 0x820A6688)
// (item, counter): one hit of the item in the mission statistics.
TB_DECLARE_GUEST(BumpItemStatistic, 0)

// Services of the player code that the AI commands call.
// () -> the last view mode entered.
TB_DECLARE_GUEST(GetControlStateWord, 0x820B0268)
// () -> the alternate control mode word.
TB_DECLARE_GUEST(GetAltControlMode, 0x820B1010)
// (bits, clear) on the current player's flag word +4380.
TB_DECLARE_GUEST(ChangeCurrentPlayerFlagsA, 0x820A5560)
// (red, green, blue, f1 alpha): the current player's view tint.
TB_DECLARE_GUEST(SetViewTint, 0x820B2028)
// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST(StartViewTintAlphaFade, 0)
// (): leaves the mission for the front end.
TB_DECLARE_GUEST(EndMissionToFrontEnd, 0x820AE4D0)
// (ammo type) -> the pool plus the rounds loaded in hands that use it.
TB_DECLARE_GUEST(AiHandItemQuery, 0)
// (hand, item): the hand switches to the item at once.
TB_DECLARE_GUEST(ChangeHandItem, 0)
// () -> the statistics counter +108 of the current player.
TB_DECLARE_GUEST(MissionStatsCounter, 0)
// () -> the shared word that allows lines of sight to the player.
TB_DECLARE_GUEST(GetSharedGameWord, 0x820B3D78)
// (player's body object, 0 out of / 1 back into collision tests).
TB_DECLARE_GUEST(ObjectRoomQuery, 0x820B3E10)
