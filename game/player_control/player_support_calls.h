#pragma once
// Routines and words of the player support (player_support/) that the
// player's control, update and view frame call, declared here, in the lowest
// folder that calls them.
#include "tb_pch.h"

// Services of the pad control and the player's moves.
// (hand) -> f1 the float +536 of the hand's block.
TB_DECLARE_GUEST(HandFloatAt2872, 0x820A4378)
// (amount, side): steps the stance +416 within 0..2; the side byte locks a
// toggled low stance.
TB_DECLARE_GUEST(ChangeStanceLevel, 0x820B0000)
// Item selection from the pad; D replaces an item that has gone.
TB_DECLARE_GUEST(PadItemCycleA, 0x820A7058)
TB_DECLARE_GUEST(PadItemCycleB, 0x820A7150)
TB_DECLARE_GUEST(PadItemCycleC, 0x820A7230)
TB_DECLARE_GUEST(PadItemCycleD, 0x820A7340)
// (item) -> 1 when the ammunition-tested cycling may offer the item.
TB_DECLARE_GUEST(ItemAmmoAvailable, 0x820A7638)
// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST(ViewAngleBlendStep, 0x820B1650)  // also known as PlayerViewportSelect
// (triangle, f1 x, f2 z) -> f1 the ground height there.
TB_DECLARE_GUEST(AltControlProbe, 0x820B2588)
// (item, amount); (hand) -> loaded rounds.
TB_DECLARE_GUEST(GiveAmmoForItem, 0x820AABB0)
TB_DECLARE_GUEST(GetHandLoadedRounds, 0x820A55C8)

// The current player's ground, view position and view orientation.
// (a, b, c, start triangle, start point m)
TB_DECLARE_GUEST(PlayerGroundStep, 0x820B00A8)
// (f1 speed base, f2 speed, f3 side offset)
TB_DECLARE_GUEST(ViewOrientStep, 0x820B23B0)  // also known as ViewShakeStep
// (): the eye over the ground and the body at the player; the view modes'
// update and the death replay know it as AltControlStep.
TB_DECLARE_GUEST(PlayerViewPositionStep, 0x820B2608)
// Pane geometry of the current player.
TB_DECLARE_GUEST(PlayerPaneWidth, 0x820B2CE8)  // also known as PlayerViewportWidth
TB_DECLARE_GUEST(PlayerPaneHeight, 0x820B2DE8)  // also known as PlayerViewportHeight
TB_DECLARE_GUEST(PlayerPaneTop, 0x820B2EE8)  // also known as PlayerViewportTop
TB_DECLARE_GUEST(PlayerUpdatePreStep, 0x820B2130)

// () -> f1 the motion animation's phase
TB_DECLARE_GUEST(PlayerControlModelStep, 0x820AF2E0)
// (f1 phase, f2 speed, f3 sway blend, f4 turn rate)
TB_DECLARE_GUEST(HandSwayStep, 0x820A76E8)
// Stage set-up and respawn of the current player at a spawn pad; () -> the
// index into the spawn pads for the current player.
TB_DECLARE_GUEST(PlayerSpawnSetup, 0x820AFC48)
TB_DECLARE_GUEST(PlayerSpawnPointPick, 0x820AF878)
// Kill notices: () each, with the player concerned current.
TB_DECLARE_GUEST(DeathCountNotice, 0x820A6940)
TB_DECLARE_GUEST(SelfKillNotice, 0x820A6A38)
TB_DECLARE_GUEST(CarrierKillCount, 0x820A6898)

// Draw steps of the view frame.
// (): the two gauge strips under a fixed camera; the darkened border that
// opens while the player aims; the sprite at the on-screen aim point.
TB_DECLARE_GUEST(DrawGaugeStrips, 0x820B3338)
TB_DECLARE_GUEST(DrawAimVignette, 0x820B3870)
TB_DECLARE_GUEST(DrawAimPointSprite, 0x820A64F0)
TB_DECLARE_GUEST(PlayerHudDraw, 0x820A5A18)
TB_DECLARE_GUEST(ViewFrameRenderHelper, 0x820B1FA0)
TB_DECLARE_GUEST(ViewFrameTextPanel, 0x820B3440)

namespace tb {
// The timed explosions around the player: armed by a stage script or an
// object, stepped by the player update.
inline constexpr uint32_t kExplosionStepCount = 0x82F1F190;  // s32
inline constexpr uint32_t kNextExplosionTime = 0x82F1F45C;   // s32 game ticks
inline constexpr uint32_t kTimedExplosionsOn = 0x82F1F8D0;
}  // namespace tb
