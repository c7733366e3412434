#pragma once
// A routine of the lobby control that the game session calls.
#include "tb_pch.h"

// (session control record) -> 0 once no network player object is left to settle.
TB_DECLARE_GUEST(NetPlayerObjectsCheck, 0)
