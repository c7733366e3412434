#pragma once
// The network's routines that the players' code calls, and the gameplay
// above it with it: the object map and a slot's online-session reset (built
// by matchmaking).
#include "tb_pch.h"

// (object id) -> the registered object in state 2, or 0.
TB_DECLARE_GUEST(NetObjectMapFind, 0x82158AB8)
// (address of a player slot's online-session record) -> the record, reset.
TB_DECLARE_GUEST(PlayerSlotSessionReset, 0x823BC450)
