#pragma once
// The network's routines that the placed objects call, and the player
// support with them: the lobby's stage object table, counters and damage
// and respawn messages (built by the lobby control), and the taken and
// shown-again events (built by the replication layer).
#include "tb_pch.h"

// -> the network stage object table
TB_DECLARE_GUEST(NetStageObjectTableGet, 0x82181E58)
// (stage object table, network id): a returned object's state for the peers.
TB_DECLARE_GUEST(RespawnStateSend, 0x82182158)
// (table, id, level, destroyed): a stage object's damage to the peers.
TB_DECLARE_GUEST(ObjectDamageSend, 0x821822C8)
// () -> the next network id while the counter runs, else -1.
TB_DECLARE_GUEST(NetCounterNext, 0x8217EE38)
// (player index, flag) -> the next sequence number (0..998).
TB_DECLARE_GUEST(SequenceCounterNext, 0x8217EEA8)
// (id, 0 network object id / 1 drop id): every peer hears that the object was taken.
TB_DECLARE_GUEST(NetEventSendB, 0x8216BCE8)
// (network id): a thing shown again here is put back on every other console.
TB_DECLARE_GUEST(RespawnEventSend, 0)
