#pragma once
// The front end's draw dispatch (front_end_lobby/), which the scene pass
// runs, declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// (): the whole front-end frame.
TB_DECLARE_GUEST(FrontEndDrawDispatch, 0x821086C0)
