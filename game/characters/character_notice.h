#pragma once
// The routines built in character_notice.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record, three floats out): the character's reference point for its action and state.
TB_DECLARE_GUEST_SIGNED(CharacterReferencePoint, 0, void(uint32_t, uint32_t))
