#pragma once
// The network's routines that the players' code calls, and the gameplay
// above it with it: the network objects' owner tests and queries (built by
// the replication layer), the object map and a slot's online-session reset
// (built by matchmaking).
#include "tb_pch.h"

// (network object) -> 1 when this peer owns it.
TB_DECLARE_GUEST(NetObjectIsLocal, 0x8216C140)
// (network object) -> 1 when another peer owns it
TB_DECLARE_GUEST(NetObjectIsRemote, 0x8216C150)
// (query, mode, filter object, type): the query's current moves to the
// first matching network object, 0 when none; Next moves it on.
TB_DECLARE_GUEST(NetObjectQueryFirst, 0x8216C178)
TB_DECLARE_GUEST(NetObjectQueryNext, 0x8216C2A8)
// (object id) -> the registered object in state 2, or 0.
TB_DECLARE_GUEST(NetObjectMapFind, 0x82158AB8)
// (address of a player slot's online-session record) -> the record, reset.
TB_DECLARE_GUEST(PlayerSlotSessionReset, 0x823BC450)
