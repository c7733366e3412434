#pragma once
// The routines built in run_ai_commands.cpp, declared beside their bodies.
#include "tb_pch.h"

// (owner, owner kind 3 character / 1 object of kind 39 or 40).
TB_DECLARE_GUEST(RunAiCommands, 0x82131968)
