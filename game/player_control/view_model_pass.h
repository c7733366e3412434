#pragma once
// The routines built in view_model_pass.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The player's control: its per-player render steps of the scene pass.
TB_DECLARE_GUEST_SIGNED(ViewModelRenderPass, 0x820BE560, void())
