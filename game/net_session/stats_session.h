#pragma once
// The routines built in stats_session.cpp, declared beside their bodies.
#include "tb_pch.h"

// () -> the address of the session handle statistics are written with, or 0.
TB_DECLARE_GUEST(StatsSessionInfoGet, 0x8215FA20)
