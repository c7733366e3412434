#pragma once
// The routines built in class_registrations.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the filler's class table built and the transport's classes
// registered, as the game's static start-up does before the main program.
TB_DECLARE_GUEST_SIGNED(TransportClassesRegister, 0, void())
