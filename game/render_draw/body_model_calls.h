#pragma once
// The model of a body table entry, which the model draw takes for a
// character's head and body. Built by the characters (characters/) and
// declared here, in the lowest folder that calls it.
#include "tb_pch.h"

// (body index) -> the model header of that body table entry.
TB_DECLARE_GUEST(BodyModelOf, 0x82135E88)
