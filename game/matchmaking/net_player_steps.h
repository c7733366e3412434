#pragma once
// The routines built in net_player_steps.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (object): the player it drives respawned and its spawn slot given back.
TB_DECLARE_GUEST_SIGNED(NetPlayerRespawn, 0x82159BE0, void(uint32_t))

// (object): a remote player's replicated hands, flag and ammunition rule
// copied into the game's player it drives.
TB_DECLARE_GUEST_SIGNED(NetPlayerRemoteMirror, 0, void(uint32_t))
