#pragma once
// The front end's mode and set-up state.
#include "tb_pch.h"

// -> 1 while a network game is being played
TB_DECLARE_GUEST(NetworkPlayActive, 0x820EBBF8)
// -> the selected game-type index
TB_DECLARE_GUEST(GetGameTypeIndex, 0x820EC268)
