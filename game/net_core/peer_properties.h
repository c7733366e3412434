#pragma once
// The routines built in peer_properties.cpp, declared beside their bodies.
#include "tb_pch.h"

// (list) -> list: the peer's property list built (its properties are bound later).
TB_DECLARE_GUEST(PeerPropertyListConstruct, 0x821516E0)
TB_DECLARE_GUEST(PeerPropertyListDestroy, 0x821518C0)
