#pragma once
// A one-word field setter of the image's that the text clip mask, the
// scene's parameters and the immediate drawing share.
#include "tb_pch.h"

// (record, word): record +4 = the word.
TB_DECLARE_GUEST(StoreWordAt4, 0x823ADA60)
