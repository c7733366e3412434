#pragma once
// The routines built in net_player_records.cpp, declared beside their bodies.
#include "tb_pch.h"

// (object, flags) -> object: the deleting destructors of the record class and
// of its base class (slot 0 of each); bit 0 of the flags frees the object.
TB_DECLARE_GUEST(NetRecordDelete, 0)
TB_DECLARE_GUEST(NetRecordBaseDelete, 0)

// (object, value).
TB_DECLARE_GUEST(NetPlayerResetWithValue, 0x8214BE00)

// (object, a, b, byte c, d, e) -> the chosen slot's result.
TB_DECLARE_GUEST(OwnerIdValidTest, 0x8214B850)

// (object, flags) -> object.
TB_DECLARE_GUEST(PropertyValueDelete, 0x8214B148)
TB_DECLARE_GUEST(NetObjectQueryDelete, 0x8214B238)
