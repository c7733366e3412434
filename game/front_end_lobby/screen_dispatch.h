#pragma once
// The routines built in screen_dispatch.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the whole front-end frame.
TB_DECLARE_GUEST(FrontEndDrawDispatch, 0x821086C0)
