#pragma once
// Routines of the player's folders that the stage objects and the folders
// above them call, declared here, in the lowest folder that calls them: the
// ammunition pool, the on-screen messages and HUD text of the player support
// (player_support/); the item assets and the hit on the player of the
// player's control (player_control/).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (text): the text queued in the second font; (text, font): queued as the
// next on-screen message, or as the current player's own with several players.
TB_DECLARE_GUEST_SIGNED(ShowOnScreenMessage, 0x820B4260, void(uint32_t))  // also known as ControllerBindingWord, ShowHudMessage, ShowPlayerMessage
// (text, x, horizontal mode, y, vertical mode, style): modes 0 end at the
// anchor, 1 begin there, 2 centre on it; style 0 is the menu colour.
TB_DECLARE_GUEST(HudTextLine, 0x820A5828)
// (value, x, horizontal mode, y, vertical mode, style): the value as text.
TB_DECLARE_GUEST_SIGNED(HudNumberText, 0x820A59B8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// () -> 1 when the front end's split layout word is 3 or 1, else 0.
TB_DECLARE_GUEST_SIGNED(GameSetupValueIsThreeOrOne, 0x820B30A8, uint32_t())

// The player's control.
// (item kind) -> 1 when the item's asset was loaded now.
TB_DECLARE_GUEST(EnsureItemAssetLoaded, 0x820BFE00)
// (f1 damage, f2 direction x, f3 direction z, r6 attacker's player index,
// r7 1): a hit on the current player.
TB_DECLARE_GUEST_SIGNED(PlayerTakeHit, 0x820BED38, void(float, float, float, int32_t, uint32_t))
