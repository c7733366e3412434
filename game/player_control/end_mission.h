#pragma once
// The routines built in end_mission.cpp, declared beside their bodies.
#include "tb_pch.h"

// (f1 duration, f2 alpha): the tint fades from its colour to that alpha.
TB_DECLARE_GUEST(EndMissionToFrontEnd, 0x820AE4D0)
