#pragma once
// The routines built in object_events.cpp, declared beside their bodies.
#include "tb_pch.h"

// (drop id, item code): one item-drop message to every peer (48 bytes: +40
// the id, +44 the code); nothing outside mode-4 network games.
TB_DECLARE_GUEST(NetEventSendA, 0x8215DAB8)
