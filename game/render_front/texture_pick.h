#pragma once
// The pick between a texture pair's two looks, which the model, text and
// draw passes above make per texture.
#include "tb_pch.h"

// (address of a two-word record) -> word +4, or word +0 in the other
// graphics mode or when +4 is 0.
TB_DECLARE_GUEST(PickAlternateOrDefault, 0x821463F0)
