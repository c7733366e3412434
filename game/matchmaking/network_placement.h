#pragma once
// The routines built in network_placement.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (position, -, -, room key, room id, f1 yaw, f2 pitch): the current player
// moved there; the fuller form also takes the ground height and view.
TB_DECLARE_GUEST_SIGNED(PlaceNetworkPlayerAtPosition, 0x820CA5A0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double, double))
TB_DECLARE_GUEST_SIGNED(NetworkPlayerRoutine, 0x820CA6D0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double, double))
