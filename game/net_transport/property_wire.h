#pragma once
// The routines built in property_wire.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// Wire forms: (definition, stream, value object); a read may take 0.
TB_DECLARE_GUEST_SIGNED(PropertyWriteBool, 0x821754F8, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyReadBool, 0x82175518, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyWriteByte, 0x82175570, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyReadInt8, 0x82175590, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyReadUInt8, 0x821755F0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(PropertyWriteVarInt, 0x82175650)
TB_DECLARE_GUEST_SIGNED(PropertyReadVarInt, 0x821756D0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(PropertyWriteVarUInt, 0x82175758)
TB_DECLARE_GUEST_SIGNED(PropertyReadVarUInt, 0x821757D8, void(uint32_t, uint32_t, uint32_t))
