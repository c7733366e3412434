#pragma once
// The network's routine that the player's hits call (built by the
// replication layer).
#include "tb_pch.h"

// (attacker's player state, victim's, -, -, death flag, 0, 0, 0; f1 health
// loss, f2 armour loss): the hit message to every peer.
TB_DECLARE_GUEST(PlayerHitSend, 0x8216FA70)
