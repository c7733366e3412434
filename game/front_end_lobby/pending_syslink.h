#pragma once
#include "tb_pch.h"

// () -> the games found on the local network; (index) -> that entry, 0 none.
TB_DECLARE_GUEST(FoundGamesCount, 0x8215E5B0)
TB_DECLARE_GUEST(FoundGameEntry, 0x8215E5C0)
