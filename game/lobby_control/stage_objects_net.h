#pragma once
// The routines built in stage_objects_net.cpp, declared beside their bodies.
#include "tb_pch.h"

// -> the network stage object table
TB_DECLARE_GUEST(NetStageObjectTableGet, 0x82181E58)

// (stage object table, network id): a returned object's state for the peers.
TB_DECLARE_GUEST(RespawnStateSend, 0x82182158)

// (table, id, level, destroyed): a stage object's damage to the peers.
TB_DECLARE_GUEST(ObjectDamageSend, 0x821822C8)
