#pragma once
// The routines built in held_items.cpp, declared beside their bodies.
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Effect drawing steps of the scene pass.
TB_DECLARE_GUEST_SIGNED(HeldItemModelPass, 0x820A35A8, void())  // also known as SceneEffectPass

// (item code, matrix): the item's model for the in-game menus.
TB_DECLARE_GUEST_SIGNED(MenuItemModelDraw, 0x820A37F8, void(uint32_t, uint32_t))

// (model record, value): the states of nodes 14 and 15.
TB_DECLARE_GUEST_SIGNED(SetModelNodes14And15, 0x820A1670, void(uint32_t, uint32_t))

// (): the two effect counters of a fired alternate-control weapon set to 6.
TB_DECLARE_GUEST_SIGNED(HandFireEffectLeaf, 0x8213E630, void())

// (hand): the world object that shows item 25 moved to the hand.
TB_DECLARE_GUEST_SIGNED(HandModelPlacement, 0x820A2028, void(uint32_t))
