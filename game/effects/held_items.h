#pragma once
// The routines built in held_items.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Effect drawing steps of the scene pass.
TB_DECLARE_GUEST_SIGNED(HeldItemModelPass, 0x820A35A8, void())  // also known as SceneEffectPass

// (item code, matrix): the item's model for the in-game menus.
TB_DECLARE_GUEST_SIGNED(MenuItemModelDraw, 0x820A37F8, void(uint32_t, uint32_t))

// (model record, value): the states of nodes 14 and 15.
TB_DECLARE_GUEST(SetModelNodes14And15, 0x820A1670)
