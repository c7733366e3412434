#pragma once
#include "tb_pch.h"

// (user, id as r4): the id out of the user's list A of talkers.
TB_DECLARE_GUEST(UserListIdRemove, 0)
// (user, id as r4): the id out of the user's list B.
TB_DECLARE_GUEST(UserListIdRemoveB, 0)
// (user): both of the user's lists emptied.
TB_DECLARE_GUEST(UserListsClear, 0)
