#pragma once
// The routines built in character_bodies.cpp, declared beside their bodies.
#include "tb_pch.h"

// (body index) -> the model header of that body table entry.
TB_DECLARE_GUEST(BodyModelOf, 0x82135E88)
