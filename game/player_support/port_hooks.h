#pragma once
// The port's hooks placed inside this folder's routines: the slots the
// port fills (game_hooks/, src/), declared here beside their callers.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (address of the hand number, of the drawn item code, of the word holding
// the guest address of the hand block's +8): the extra effect of items 15 and
// 16 while their flash shows.
TB_DECLARE_GUEST_SIGNED(HeldItemExtraEffectHook, 0, void(uint32_t, uint32_t, uint32_t))
