#pragma once
// The routines built in property_core.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (property, value, peer record): the value held for one peer.
TB_DECLARE_GUEST_SIGNED(PropertySetInt8ForPeer, 0x82176F70, void(uint32_t, uint32_t, uint32_t))

// (property) -> value; (property, peer record) -> that peer's value.
TB_DECLARE_GUEST_SIGNED(PropertyGetWord, 0x821773D8, uint32_t(uint32_t))

TB_DECLARE_GUEST_SIGNED(PropertyGetWordForPeer, 0x821775A0, uint32_t(uint32_t, uint32_t))
// (property, peer record) -> the byte that peer holds, the own value without an entry.
TB_DECLARE_GUEST_SIGNED(PropertyPeerHeldByte, 0x82177338, uint32_t(uint32_t, uint32_t))

// (property): onto the dirty list's front unless already on it.
TB_DECLARE_GUEST_SIGNED(PropertyMarkDirty, 0x82175480, void(uint32_t))

// (value, value) -> 1 when they differ.
TB_DECLARE_GUEST_SIGNED(PropertyValueDiffers, 0x821753B0, uint32_t(uint32_t, uint32_t))

// Record and setters.
// (property, kind); (property, scope object, definition, owner reference).
TB_DECLARE_GUEST_SIGNED(PropertyRecordInit, 0x82175860, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyLinkInit, 0x821758B8, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (property, value): stored only where this console owns the value, within
// the definition's limits; announced through slot +16 and marked dirty.
TB_DECLARE_GUEST_SIGNED(PropertySetUInt32, 0x821776C0, void(uint32_t, uint32_t))

// (property, value): a network property set within its limits; the 32-bit
// one is also marked for sending.
TB_DECLARE_GUEST_SIGNED(PropertySetInt8, 0x82176E40, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertySetInt32, 0x82177480, void(uint32_t, int32_t))

// (property object, value): sets a byte property within its limits.
TB_DECLARE_GUEST_SIGNED(PropertySetUInt8, 0x82177218, void(uint32_t, uint32_t))

// (property, value, peer record): the value held for one peer.
TB_DECLARE_GUEST_SIGNED(PropertySetByteForPeer, 0x82176D88, void(uint32_t, uint32_t, uint32_t))

// (property) -> value; (property, peer record) -> that peer's value.
TB_DECLARE_GUEST_SIGNED(PropertyGetByte, 0x82177050, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyGetByteForPeer, 0x821770F8, uint32_t(uint32_t, uint32_t))

// (property object, value): sets a boolean network property.
TB_DECLARE_GUEST_SIGNED(PropertySetBool, 0x82176C80, void(uint32_t, uint32_t))
