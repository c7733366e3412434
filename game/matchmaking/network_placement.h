#pragma once
// The routines built in network_placement.cpp, declared beside their bodies.
#include "tb_pch.h"

// (position, -, -, room key, room id, f1 yaw, f2 pitch): the current player
// moved there; the fuller form also takes the ground height and view.
TB_DECLARE_GUEST(PlaceNetworkPlayerAtPosition, 0x820CA5A0)
TB_DECLARE_GUEST(NetworkPlayerRoutine, 0x820CA6D0)
