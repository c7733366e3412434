#pragma once
// The routines built in property_sync.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Outstanding marks, queued messages, sync tests and receiving.
TB_DECLARE_GUEST_SIGNED(PropertyPeerOutstandingTest, 0x821758D8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyPeerOutstandingSet, 0x82175C10, void(uint32_t, uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(PropertyOneOutstandingTest, 0x821759E0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyOneOutstandingSet, 0x82175D18, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(PropertyAnyOutstandingTest, 0x82175A78, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyOutstandingClear, 0x821767B0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyQueuedValueFind, 0x82175DA0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyQueuedValueFindOne, 0x82175E98, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyQueuedValueCancel, 0x82175F98, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyQueuedValueCancelOne, 0x82176048, void(uint32_t))

TB_DECLARE_GUEST_SIGNED(PropertyOneSyncedTest, 0x821762A8, uint32_t(uint32_t))

// (property, message) -> 1 finished, 0 refused while suspended.
TB_DECLARE_GUEST_SIGNED(PropertyReceiveAnnouncement, 0x82176AA0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(PropertyPeerReset, 0x82176558)
TB_DECLARE_GUEST(LobbyHandlerApplyValue, 0x82177858)
TB_DECLARE_GUEST_SIGNED(LobbyHandlersPendingSet, 0x821754D8, void())
// The four lobby handlers: (): each prepared (its second operation);
// () -> non-zero while a handler run is pending.
TB_DECLARE_GUEST_SIGNED(LobbyHandlersPrepare, 0x821777F0, void())
TB_DECLARE_GUEST_SIGNED(LobbyHandlersPendingGet, 0x821754E8, uint32_t())

// Outstanding marks, queued messages, sync tests and receiving.
TB_DECLARE_GUEST_SIGNED(PropertyPeerHoldsValue, 0x821760C0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(AllPeersSyncedTest, 0x821763F8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(AllPeersPropertyTest, 0x82176490, uint32_t(uint32_t))

// (property, message) -> 1 finished, 0 refused while suspended.
TB_DECLARE_GUEST_SIGNED(PropertyReceiveValue, 0x82176890, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyHandlerBaseInit, 0x821777E0, void(uint32_t))
