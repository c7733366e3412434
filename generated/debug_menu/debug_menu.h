#pragma once
// The debug menu.
#include "tb_pch.h"

// (text) -> keeps the text as a 16-bit string object in a list of the menu.
TB_DECLARE_GUEST(MakeWideStringObject, 0)
