#pragma once
// Writers and readers of the object classes that the peer layer registers.
#include "tb_pch.h"

TB_DECLARE_GUEST(ObjectEventMessageWrite, 0)
TB_DECLARE_GUEST(ObjectStateMessageWrite, 0)
TB_DECLARE_GUEST(ObjectStateMessageRead, 0)
// (table, mode flag, byte, third flag, group flag, index, sender peer): a
// client's object state request applied on the host.
TB_DECLARE_GUEST(ObjectStateHostApply, 0x8215D138)
// (message, position address, kind, value B, value C, flag D, flag E, byte
// list address, value F on the stack): a class 0x35 message filled.
TB_DECLARE_GUEST(ExplosionMessageInit, 0x8215DD50)
