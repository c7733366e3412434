#pragma once
// The routines built in font_loading.cpp, declared beside their bodies.
#include "tb_pch.h"

// (12-byte block, resource name, f1 parameter) -> the block as a font
TB_DECLARE_GUEST(LoadFont, 0x8209B690)
