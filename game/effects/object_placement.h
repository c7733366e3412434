#pragma once
// The routines built in object_placement.cpp, declared beside their bodies.
#include "tb_pch.h"

// Peer events of released objects: (point, vector A, vector B, player) and
// (point, vector B, player).
TB_DECLARE_GUEST(NetworkPlaceObjectKind0, 0x820A2208)
TB_DECLARE_GUEST(NetworkPlaceObjectKind1, 0x820A1F10)

// Peer effect events: (effect parameter, point, player[, subtype or value[,
// value]]).
TB_DECLARE_GUEST(NetworkEffectKind2, 0x820A19E8)
TB_DECLARE_GUEST(NetworkEffectKind5, 0x820A1D40)
TB_DECLARE_GUEST(NetworkEffectKind6, 0x820A1B70)
