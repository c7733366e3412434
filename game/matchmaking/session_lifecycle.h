#pragma once
// The routines built in session_lifecycle.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The record's base: construction and the per-frame life-cycle driver.
TB_DECLARE_GUEST_SIGNED(SessionBaseInit, 0x823BA7B8, uint32_t(uint32_t))  // also known as SessionTaskRecordInit
TB_DECLARE_GUEST_SIGNED(SessionLifecycleDriver, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionUpdateSettingsTask, 0, void(uint32_t))

// (record, four changeable bytes, public slots, private slots)
TB_DECLARE_GUEST(SessionSettingsRequest, 0)

// (record, user, address of the 36-byte host address): a key-only host.
TB_DECLARE_GUEST_SIGNED(SessionCreateForHost, 0, void(uint32_t, int32_t, uint32_t))

// (record, 64-bit member id in r4)
TB_DECLARE_GUEST_SIGNED(SessionLeaveRemote, 0x823BB7D8, void(uint32_t, uint64_t))

// (record, user, property id, value)
TB_DECLARE_GUEST_SIGNED(SessionUserPropertySet, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (record, flag): the flag kept, and context 0x800A (0 ranked, 1 not) for
// every user signed in online; also known by the name the hosting step uses.
TB_DECLARE_GUEST_SIGNED(UserSigninStateGet, 0x823BA910, void(uint32_t, uint8_t))
namespace tb::slots {
inline ::rex::GuestFunctionSlot& SessionUsersContextSet = UserSigninStateGet;
}  // namespace tb::slots
