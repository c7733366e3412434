#pragma once
// The routines built in key_hint.cpp, declared beside their bodies.
#include "tb_pch.h"

// (key mask): the loose key nearest the world list's head that fits the mask
// becomes the view-effect word's hint target.
TB_DECLARE_GUEST(MarkKeyHint, 0)
