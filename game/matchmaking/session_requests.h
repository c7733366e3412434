#pragma once
// The routines built in session_requests.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Create, join and delete, and the member and user requests.
// (record, user, eight setting bytes, public, private)
TB_DECLARE_GUEST_SIGNED(SessionHostTask, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (record, user, id, key, host address, eight setting bytes, public, private)
TB_DECLARE_GUEST_SIGNED(SessionJoinTask, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (record, id, key, host address)
TB_DECLARE_GUEST_SIGNED(SessionJoinLinkTask, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(SessionCreateNoKeyTask, 0)
TB_DECLARE_GUEST_SIGNED(SessionCreateTask, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionDeleteRequest, 0, void(uint32_t))
TB_DECLARE_GUEST(SessionDeleteTask, 0)
TB_DECLARE_GUEST_SIGNED(SessionRecordFlagSet, 0x823BB8F8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordFlagReset, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionObjectBaseDestroy, 0, void(uint32_t))

// (record, user, private flag); (record, 64-bit id in r4, private flag); (record, user)
TB_DECLARE_GUEST_SIGNED(SessionJoinLocal, 0x823BB6D8, void(uint32_t, uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SessionJoinRemote, 0x823BB730, void(uint32_t, uint64_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SessionLeaveLocal, 0x823BB788, void(uint32_t, uint32_t))

// (ignored, user, id, size, value address); (ignored, user, id, value)
TB_DECLARE_GUEST_SIGNED(UserPropertySetTask, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(UserContextSetTask, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (a, b) -> 1 when the 8 bytes agree.
TB_DECLARE_GUEST(Id8Compare, 0x823BC0A8)
