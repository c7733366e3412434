#pragma once
// Declarations of the peer layer's routines that the object table and the
// explosion messages use.
#include "tb_pch.h"

// (message, stream): class 53's reader.
TB_DECLARE_GUEST(ExplosionRead, 0x8215E020)
// () -> a new class-90 message with its fields clear, or 0.
TB_DECLARE_GUEST(ObjectStateRequestCreate, 0x8215CAA0)
// () -> a new class-91 message, or 0.
TB_DECLARE_GUEST(ObjectEventCreate, 0x8215DCC0)
