#pragma once
// The routines built in player_stage_setup.cpp, declared beside their bodies.
#include "tb_pch.h"

// The player's control.
// (item kind) -> 1 when the item's asset was loaded now.
TB_DECLARE_GUEST(EnsureItemAssetLoaded, 0x820BFE00)
