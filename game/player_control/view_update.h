#pragma once
// The routines built in view_update.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (view mode): enters the mode and sets up the view for it.
TB_DECLARE_GUEST_SIGNED(PlayerViewUpdate, 0x820B5F70, void(int32_t))
