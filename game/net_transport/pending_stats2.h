#pragma once
#include "tb_pch.h"

// The voice chat's per-user talker lists: (user) refresh; (user, talker id
// as r4) offer one id; (user) -> byte, nonzero when the entry needs an
// update; (user) update it.
TB_DECLARE_GUEST(UserListTablePoll, 0)
TB_DECLARE_GUEST(UserListEntryScan, 0)
TB_DECLARE_GUEST(UserListEntryWordA, 0)
TB_DECLARE_GUEST(UserListEntryUpdate, 0)
