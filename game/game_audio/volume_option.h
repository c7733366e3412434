#pragma once
// The primary profile's second volume level, which the music's option level
// reads. Built by the menus module (game_menus/) and declared here, in the
// lowest folder that calls it.
#include "tb_pch.h"

// () -> the primary slot's second volume byte as a 16-bit level.
TB_DECLARE_GUEST(GetPrimaryVolumeB, 0x820C5868)
