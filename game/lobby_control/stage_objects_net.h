#pragma once
// The routines built in stage_objects_net.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// -> the network stage object table
TB_DECLARE_GUEST_SIGNED(NetStageObjectTableGet, 0x82181E58, uint32_t())

// (stage object table, network id): a returned object's state for the peers.
TB_DECLARE_GUEST(RespawnStateSend, 0x82182158)

// (table, id, level, destroyed): a stage object's damage to the peers.
TB_DECLARE_GUEST(ObjectDamageSend, 0x821822C8)
