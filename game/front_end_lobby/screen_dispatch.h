#pragma once
// The routines built in screen_dispatch.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the whole front-end frame.
TB_DECLARE_GUEST_SIGNED(FrontEndDrawDispatch, 0x821086C0, void())
