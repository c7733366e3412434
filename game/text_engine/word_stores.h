#pragma once
// A one-word field setter of the image's that the text clip mask, the
// scene's parameters and the immediate drawing share.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (record, word): record +4 = the word.
TB_DECLARE_GUEST_SIGNED(StoreWordAt4, 0x823ADA60, void(uint32_t, uint32_t))
