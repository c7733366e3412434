#pragma once
// The routines built in position_queries.cpp, declared beside their bodies.
#include "tb_pch.h"

// (position, out room word list of 8 words).
TB_DECLARE_GUEST(PositionRoomList, 0)
