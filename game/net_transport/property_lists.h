#pragma once
// The routines built in property_lists.cpp, declared beside their bodies.
#include "tb_pch.h"

// Blocks and lists.
TB_DECLARE_GUEST(PropertyBlockDelete, 0x82178D88)

// (list): every property's state released, the array emptied.
TB_DECLARE_GUEST(IndexArrayDelete, 0x82178DF8)

// Blocks and lists.
TB_DECLARE_GUEST(PropertyBlockInit, 0x821778C0)
TB_DECLARE_GUEST(PropertyBlockDestroy, 0x821778E8)
TB_DECLARE_GUEST(PropertyBlockAppend, 0x82177938)
TB_DECLARE_GUEST(PropertyBlockGet, 0x82177A40)

// (list, block, context): the array made, then the owner's slot +8.
TB_DECLARE_GUEST(PropertyListInit, 0x82177AD8)
TB_DECLARE_GUEST(PropertyListGet, 0x82177BA0)
TB_DECLARE_GUEST(PropertyListSet, 0x82177B80)
TB_DECLARE_GUEST(PropertyListResetAll, 0x82177BC8)
TB_DECLARE_GUEST(NoneFlaggedTest, 0x82177C38)
TB_DECLARE_GUEST(PropertyListDiscardPending, 0x82177C98)

// (list): every property's state released, the array emptied.
TB_DECLARE_GUEST(PropertyListReleaseAll, 0x82178E68)
TB_DECLARE_GUEST(PropertyListRebuild, 0x82178EF0)
TB_DECLARE_GUEST(PropertyListForgetPeer, 0x82178F30)
TB_DECLARE_GUEST(PropertyListBaseInit, 0x82177A68)
TB_DECLARE_GUEST(PropertyListBaseDestroy, 0x82177A88)

// (list): the array freed and the list detached from its block.
TB_DECLARE_GUEST(PropertyListClear, 0x82177D28)
