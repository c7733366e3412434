#pragma once
// Replicated game state and network object queries.
#include "tb_pch.h"

// (network object) -> 1 when another peer owns it
TB_DECLARE_GUEST(NetObjectIsRemote, 0x8216C150)

// (network object) -> 1 when this peer owns it.
TB_DECLARE_GUEST(NetObjectIsLocal, 0x8216C140)
