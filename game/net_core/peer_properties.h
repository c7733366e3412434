#pragma once
// The routines built in peer_properties.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (list) -> list: the peer's property list built (its properties are bound later).
TB_DECLARE_GUEST_SIGNED(PeerPropertyListConstruct, 0x821516E0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerPropertyListDestroy, 0x821518C0, void(uint32_t))
