#pragma once
// The console system library's taker of the title picture: the texture the
// title screen hands over on entry. The port's window shows only the game's
// own frames, so the picture is taken and nothing is done with it.
#include "tb_pch.h"

// (texture or 0, 0) -> 0
TB_DECLARE_GUEST(SystemTitlePictureTake, 0x8235D820)
