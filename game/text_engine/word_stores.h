#pragma once
// The scene's one-word field setter, which the text clip mask calls below
// the scene.
#include "tb_pch.h"

// (record, word): record +4 = the word.
TB_DECLARE_GUEST(StoreWordAt4, 0x823ADA60)
