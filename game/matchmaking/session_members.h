#pragma once
// The routines built in session_members.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// The record's own operations, settings and membership.
TB_DECLARE_GUEST_SIGNED(SessionRecordInit, 0x82155FA8, uint32_t(uint32_t))  // also known as SessionTaskObjectInit
TB_DECLARE_GUEST_SIGNED(SessionRecordDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordDelete, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(SessionRecordJoin, 0)
TB_DECLARE_GUEST(SessionRecordCreateFromInfo, 0)
TB_DECLARE_GUEST(SessionRecordModify, 0)
TB_DECLARE_GUEST_SIGNED(SessionRecordUserPropertySet, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordContextSet, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordNoOp, 0, void())
TB_DECLARE_GUEST_SIGNED(SessionRecordResumeSync, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordFlagClear, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionRecordReopen, 0, void(uint32_t, int32_t, int32_t, int32_t, int32_t))

// (record, user, value)
TB_DECLARE_GUEST_SIGNED(SessionOptionApplyB, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionOptionApplyFlag, 0, void(uint32_t, uint32_t, uint8_t))

// (record, user): context 0x800B of the joining user cleared.
TB_DECLARE_GUEST_SIGNED(SessionGameModeClear, 0x82155198, void(uint32_t, uint32_t))  // also known as SessionContextWriteB
TB_DECLARE_GUEST_SIGNED(SessionFixedPropertySetB, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(ContextValueCheck7, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ContextValueCheck12, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ContextValueCheck15, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(QosListenDataByteSet, 0, void(uint32_t, uint8_t))

// (record): members, life cycle and listening, once a frame.
TB_DECLARE_GUEST_SIGNED(QosListenUpdate, 0, void(uint32_t))

// (record, user, id, key, host, eight setting bytes, count, private): positions 14 and 15 on the stack.
TB_DECLARE_GUEST_SIGNED(SessionSettingsApply, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (record, four setting bytes, count, private)
TB_DECLARE_GUEST_SIGNED(SessionSlotConfigSet, 0, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionSetOpen, 0, void(uint32_t, uint8_t))
TB_DECLARE_GUEST(SessionMembersSync, 0)

// (record, user, six flag bytes, two flag bytes, capacity, slot mode)
TB_DECLARE_GUEST_SIGNED(SessionMembersReset, 0x821551E8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(SessionCreate, 0)
TB_DECLARE_GUEST_SIGNED(SessionEnd, 0, void(uint32_t))

// (record, user, address of the 16-byte name)
TB_DECLARE_GUEST_SIGNED(SessionPropertiesApply, 0, void(uint32_t, uint32_t, uint32_t))

// (record, user, mode)
TB_DECLARE_GUEST_SIGNED(SessionOptionApplyMode, 0, void(uint32_t, uint32_t, int32_t))

// (property, byte) -> 1 when the property's low byte equals it.
TB_DECLARE_GUEST_SIGNED(PropertyValueIs, 0, uint32_t(uint32_t, uint8_t))

// (user id) -> the network player with it, or 0.
TB_DECLARE_GUEST(NetPlayerFindByXuid, 0)

// (record, user, value)
TB_DECLARE_GUEST_SIGNED(SessionOptionApplyA, 0x821550E0, void(uint32_t, uint32_t, uint32_t))

// (record, user, value); also known by the name the hosting step uses.
TB_DECLARE_GUEST_SIGNED(SessionRankedSet, 0, void(uint32_t, uint32_t, uint8_t))
namespace tb::slots {
inline ::rex::GuestFunctionSlot& SessionContextWrite = SessionRankedSet;
}  // namespace tb::slots
