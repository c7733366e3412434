#pragma once
// The routines built in key_hint.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (key mask): the loose key nearest the world list's head that fits the mask
// becomes the view-effect word's hint target.
TB_DECLARE_GUEST_SIGNED(MarkKeyHint, 0, void(uint32_t))
