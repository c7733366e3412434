#pragma once
// The routines built in system_link_classes.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the classes of this file registered, as the game's static start-up
// does.
TB_DECLARE_GUEST_SIGNED(SystemLinkClassesRegister, 0, void())
