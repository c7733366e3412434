#pragma once
#include "tb_pch.h"

// (record) -> 1 when the game session's state is 0, 1 or 2.
TB_DECLARE_GUEST(SessionStateBelow3Test, 0)
