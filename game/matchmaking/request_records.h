#pragma once
// The routines built in request_records.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Request records and statistics writes.
TB_DECLARE_GUEST_SIGNED(SessionTaskResultCollect, 0x823B9930, void(uint32_t))

// (record, handle word address, allocate, free) -> record
TB_DECLARE_GUEST_SIGNED(SessionTaskSetup, 0x823BA6C0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionTaskRecordReset, 0x823BA258, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsWriteViewsFree, 0, void(uint32_t))

// (record, view, property, value) -> 1 when placed; the 64-bit value in r6.
TB_DECLARE_GUEST_SIGNED(StatsWriteValueSetInt32, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsWriteValueSetInt64, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint64_t))

// (record, callback, context)
TB_DECLARE_GUEST_SIGNED(SessionWriteStatsTask, 0x823B99D8, void(uint32_t, uint32_t, uint32_t))

// (record, view count, 64-bit user id in r5)
TB_DECLARE_GUEST_SIGNED(StatsWriteViewsBegin, 0x823BA2B0, void(uint32_t, uint32_t, uint64_t))  // also known as SessionTaskBegin

// (record, view id, property count)
TB_DECLARE_GUEST_SIGNED(StatsWriteViewSet, 0x823B9AE0, void(uint32_t, uint32_t, uint32_t))  // also known as SessionTaskStep

// (record, view id, property id) -> address of the typed value, or 0.
TB_DECLARE_GUEST_SIGNED(StatsWritePropertyFind, 0, uint32_t(uint32_t, uint32_t, uint32_t))

// (record, view id, property id) -> address of the typed value, or 0.
TB_DECLARE_GUEST_SIGNED(PlayerSlotSessionClear, 0x823BC338, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PlayerSlotSessionWait, 0x823BC3A8, void(uint32_t))

// (address of a player slot's online-session record) -> the record, reset.
TB_DECLARE_GUEST_SIGNED(PlayerSlotSessionReset, 0x823BC450, uint32_t(uint32_t))
