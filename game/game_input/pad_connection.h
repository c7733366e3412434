#pragma once
// The pad layer's connected query, which the stick filter makes below it.
#include "tb_pch.h"

// (pad 0..3, unchecked) -> the connected byte
TB_DECLARE_GUEST(IsPadConnected, 0x823B19B0)
