#pragma once
// The routines built in character_notice.cpp, declared beside their bodies.
#include "tb_pch.h"

// (record, three floats out): the character's reference point for its action and state.
TB_DECLARE_GUEST(CharacterReferencePoint, 0)
