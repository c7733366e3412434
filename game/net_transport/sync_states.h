#pragma once
// The routines built in sync_states.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (object, definition).
TB_DECLARE_GUEST(SyncToAllInt8Init, 0x82179648)
TB_DECLARE_GUEST(SyncToAllUInt8Init, 0x82179758)
TB_DECLARE_GUEST(SyncToAllWordInit, 0x82179400)

// (object, peer index[, value]).
TB_DECLARE_GUEST_SIGNED(SyncToAllSeqGet, 0x821793B8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllSeqClear, 0x821793C8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllSeqBump, 0x821793D8, void(uint32_t, uint32_t))
TB_DECLARE_GUEST(SyncToAllBoolStore, 0x82179538)
TB_DECLARE_GUEST(SyncToAllInt8Store, 0x821796B0)
TB_DECLARE_GUEST(SyncToAllUInt8Store, 0x821797C0)
TB_DECLARE_GUEST_SIGNED(SyncToAllWordStore, 0x82179468, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllBoolSet, 0x82179550, void(uint32_t, uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllByteSet, 0x821796C8, void(uint32_t, uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllBoolGet, 0x821795A0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(SyncToAllByteGet, 0x821796D8)
TB_DECLARE_GUEST(SyncToAllBoolEquals, 0x821795E0)
TB_DECLARE_GUEST(SyncToAllInt8Equals, 0x821796E8)
TB_DECLARE_GUEST(SyncToAllUInt8Equals, 0x821797D8)
TB_DECLARE_GUEST_SIGNED(SyncToAllWordEquals, 0x821794E0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(SyncToAllBoolMarkStale, 0x82179628)
TB_DECLARE_GUEST(SyncToAllInt8MarkStale, 0x82179738)
TB_DECLARE_GUEST(SyncToAllUInt8MarkStale, 0x82179820)
TB_DECLARE_GUEST_SIGNED(SyncToAllWordMarkStale, 0x82179520, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllWordSet, 0x82179490, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllWordGet, 0x821794C0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllWordSetFloat, 0x821794A0, void(uint32_t, uint32_t, double))
TB_DECLARE_GUEST_SIGNED(SyncToAllWordGetFloat, 0x821794D0, double(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SyncToAllWordSetByte, 0x82179480, void(uint32_t, uint32_t, uint8_t))
TB_DECLARE_GUEST(SyncToAllWordGetByte, 0x821794B0)

// (property): queued values cancelled, off the dirty list, state freed.
TB_DECLARE_GUEST_SIGNED(PropertyForgetPeer, 0x82178B38, void(uint32_t, uint32_t))

// Sync states: (property, flag, owner peer record).
TB_DECLARE_GUEST_SIGNED(PropertyStateInit, 0x82179890, void(uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyStateInitOwned, 0x82179A38, void(uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyStateInitTable, 0x82179B38, void(uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyStateSwitch, 0x82179C60, void(uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyStateSwitchOwned, 0x82179E68, void(uint32_t, uint8_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyStateSwitchTable, 0x82179F88, void(uint32_t, uint8_t, uint32_t))

// (property): queued values cancelled, off the dirty list, state freed.
TB_DECLARE_GUEST_SIGNED(PropertyStateRelease, 0x82178930, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyDestroy, 0x821786E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyDelete, 0x82179840, uint32_t(uint32_t, uint32_t))
