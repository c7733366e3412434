#pragma once
// The routines built in hud_messages.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (delay ticks): arms the explosions around the player.
TB_DECLARE_GUEST_SIGNED(StartTimedPlayerEffect, 0x820B5808, void(uint32_t))

// Flag word C of the current player and the global player flags: (bits).
TB_DECLARE_GUEST(SetCurrentPlayerFlagsC, 0)
TB_DECLARE_GUEST_SIGNED(ClearCurrentPlayerFlagsC, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetGlobalPlayerFlags, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ClearGlobalPlayerFlags, 0, void(uint32_t))

// (text): queued as the next blink text.
TB_DECLARE_GUEST(AiPlayerHelper, 0)
