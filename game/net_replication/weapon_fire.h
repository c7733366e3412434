#pragma once
// The routines built in weapon_fire.cpp, declared beside their bodies.
#include "tb_pch.h"

// (object, to, from, first hand, effect kind): one message to each peer
// taking part in replication.
TB_DECLARE_GUEST(ItemEffectEventSend, 0x8216F978)
