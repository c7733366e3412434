#pragma once
// Routines of the player's folders that the objects and the folders above
// them call, declared here, in the lowest folder that calls them: the shots'
// spread and firing effect, the item statistics and the aim help of the
// player support (player_support/); the item tests, the body's frame step and
// extent, the view matrices, the timed explosions and the hit at an angle of
// the player's control (player_control/).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (hand): the firing effect of item 32.
TB_DECLARE_GUEST(HandFireEffectStep, 0x820A8B20)
// () -> f1 the pitch in radians.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerPitchRadians, 0x820B3D08, double())

// The player's control.
// -> non-zero when the current player, alive, has item 88
TB_DECLARE_GUEST(PlayerHasItem88Free, 0x820C15A8)
// -> 1 when the current player has item 19
TB_DECLARE_GUEST_SIGNED(PlayerHasItem19, 0x820C1600, uint32_t())
// (body position) -> result code of the world walk.
TB_DECLARE_GUEST(PlayerBodyFrameUpdate, 0x820B4D48)
// (eye, direction, up): every view matrix of the current player.
TB_DECLARE_GUEST_SIGNED(ViewMatrixBuild, 0x820BE148, void(uint32_t, uint32_t, uint32_t))
// (delay ticks): arms the explosions around the player.
TB_DECLARE_GUEST_SIGNED(StartTimedPlayerEffect, 0x820B5808, void(uint32_t))
// (f1 damage, f2 the angle the hit comes from, r5 player index or -1, r6
// armour first): the hit with the angle's sine and cosine as its direction;
// built as PlayerTakeHitAtAngle before its address was known.
TB_DECLARE_GUEST(PlayerTakeHitChecked, 0x820BF428)
