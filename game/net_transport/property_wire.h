#pragma once
// The routines built in property_wire.cpp, declared beside their bodies.
#include "tb_pch.h"

// Wire forms: (definition, stream, value object); a read may take 0.
TB_DECLARE_GUEST(PropertyWriteBool, 0x821754F8)
TB_DECLARE_GUEST(PropertyReadBool, 0x82175518)
TB_DECLARE_GUEST(PropertyWriteByte, 0x82175570)
TB_DECLARE_GUEST(PropertyReadInt8, 0x82175590)
TB_DECLARE_GUEST(PropertyReadUInt8, 0x821755F0)
TB_DECLARE_GUEST(PropertyWriteVarInt, 0x82175650)
TB_DECLARE_GUEST(PropertyReadVarInt, 0x821756D0)
TB_DECLARE_GUEST(PropertyWriteVarUInt, 0x82175758)
TB_DECLARE_GUEST(PropertyReadVarUInt, 0x821757D8)
