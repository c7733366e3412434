#pragma once
// Host hooks of the port inside the local players' code: the identity value
// of a typed player name. The pad poll's
// per-frame host tick is `tb_inject_keyboard` (game_hooks.h).
#include "tb_pch.h"

// (address of a word holding the identity value just computed): sets it
// to 1 while the host tick applies a typed player name.
TB_DECLARE_GUEST(RenameIdentityHook, 0)
