#pragma once
#include "tb_pch.h"

// (session information record): its dirty byte set.
TB_DECLARE_GUEST(SessionDirtyFlagSet, 0x8214D270)
