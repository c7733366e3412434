#pragma once
// The routines built in peer_records.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the 64 records made and put on the free list, the last first to be taken.
TB_DECLARE_GUEST_SIGNED(SlotTableCreate, 0x82153228, void())

// (record) -> record.
TB_DECLARE_GUEST_SIGNED(PeerRecordConstruct, 0x82151D40, uint32_t(uint32_t))

// (record): slot 1, every restart value set.
TB_DECLARE_GUEST_SIGNED(PeerRecordRestart, 0, void(uint32_t))

// (record, flags) -> record: slot 0; bit 1 tears a whole table down.
TB_DECLARE_GUEST_SIGNED(PeerRecordDelete, 0, uint32_t(uint32_t, uint32_t))

// (record) -> record.
TB_DECLARE_GUEST_SIGNED(PeerRecordDestroy, 0x82151E08, uint32_t(uint32_t))

// (record, flags) -> record.
TB_DECLARE_GUEST_SIGNED(PeerRecordBaseDelete, 0x82150E98, uint32_t(uint32_t, uint32_t))

// (local byte, connection) -> a restarted record or 0; the connection's slot
// holds it.
TB_DECLARE_GUEST_SIGNED(SlotAllocate, 0, uint32_t(uint8_t, int32_t))

// (record): SlotListLink's second entry.
TB_DECLARE_GUEST_SIGNED(SlotListLinkAlias, 0, void(uint32_t))

// (record, peer id); (record).
TB_DECLARE_GUEST_SIGNED(PeerActivate, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDeactivate, 0, void(uint32_t))

// (record): inactive, properties reset, unlinked.
TB_DECLARE_GUEST_SIGNED(PeerRecordClear, 0x821533E8, void(uint32_t))

// (record): the record back on the free list.
TB_DECLARE_GUEST_SIGNED(SlotRelease, 0x82151C70, void(uint32_t))

// (record, host flag).
TB_DECLARE_GUEST_SIGNED(LobbyManagerSetActive, 0x82151FE8, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(LobbyAuxGet, 0x82151C40, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyAuxSet, 0x82151C50, void(uint32_t))

// (record) -> s32: peer id + 128 x rank, -1 when it cannot stand.
TB_DECLARE_GUEST_SIGNED(PeerHostRankKey, 0, int32_t(uint32_t))

// (record, i) -> remote time base i.
TB_DECLARE_GUEST_SIGNED(PeerByteGet, 0, uint32_t(uint32_t))

TB_DECLARE_GUEST_SIGNED(PeerRecordStateWrite, 0x821528B8, void(uint32_t))

// () -> the first free peer id, the invalid id when none is.
TB_DECLARE_GUEST_SIGNED(FreePeerIdFirst, 0x82152138, uint32_t())

// (record, message): the pending heartbeat cleared when it is that message.
TB_DECLARE_GUEST_SIGNED(PeerListFindWord, 0x82152458, void(uint32_t, uint32_t))

// (record, message): the pending time base cleared and its time stamped.
TB_DECLARE_GUEST_SIGNED(PeerMessageTimeStamp, 0x82152540, void(uint32_t, uint32_t))

// (record, sequence): kept in the two-slot window when newer.
TB_DECLARE_GUEST_SIGNED(PeerTimeStampRecord, 0x821525B8, void(uint32_t, uint32_t))

// (address of an IPv4 word, buffer, size): the address as text, else the
// fallback text; always terminated.
TB_DECLARE_GUEST_SIGNED(PeerAddressText, 0x82152788, void(uint32_t, uint32_t, uint32_t))

// (peer id, list selector): back at the end of the free or the parked list.
TB_DECLARE_GUEST_SIGNED(PeerIdRelease, 0x82152148, void(uint32_t, uint32_t))
