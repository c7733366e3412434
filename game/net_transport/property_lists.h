#pragma once
// The routines built in property_lists.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Blocks and lists.
TB_DECLARE_GUEST_SIGNED(PropertyBlockDelete, 0x82178D88, uint32_t(uint32_t, uint32_t))

// (list): every property's state released, the array emptied.
TB_DECLARE_GUEST_SIGNED(IndexArrayDelete, 0x82178DF8, uint32_t(uint32_t, uint32_t))

// Blocks and lists.
TB_DECLARE_GUEST_SIGNED(PropertyBlockInit, 0x821778C0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyBlockDestroy, 0x821778E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyBlockAppend, 0x82177938, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyBlockGet, 0x82177A40, uint32_t(uint32_t, uint32_t))

// (list, block, context): the array made, then the owner's slot +8.
TB_DECLARE_GUEST_SIGNED(PropertyListInit, 0x82177AD8, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListGet, 0x82177BA0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListSet, 0x82177B80, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListResetAll, 0x82177BC8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NoneFlaggedTest, 0x82177C38, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListDiscardPending, 0x82177C98, void(uint32_t))

// (list): every property's state released, the array emptied.
TB_DECLARE_GUEST_SIGNED(PropertyListReleaseAll, 0x82178E68, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListRebuild, 0x82178EF0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListForgetPeer, 0x82178F30, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListBaseInit, 0x82177A68, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyListBaseDestroy, 0x82177A88, void(uint32_t))

// (list): the array freed and the list detached from its block.
TB_DECLARE_GUEST_SIGNED(PropertyListClear, 0x82177D28, void(uint32_t))
