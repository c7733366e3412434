#pragma once
// The routines built in signin_join.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (user index, user id as r4, online byte, name, direct flag) -> player or 0.
TB_DECLARE_GUEST(NetLocalPlayerJoin, 0)

// Steps and the join check.
// (user index, direct flag) -> the user's new network player, or 0.
TB_DECLARE_GUEST_SIGNED(SigninAndJoinCheck, 0x82159418, uint32_t(uint32_t, uint32_t))
