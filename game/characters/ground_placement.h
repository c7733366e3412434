#pragma once
// The routines built in ground_placement.cpp, declared beside their bodies.
#include "tb_pch.h"

// (character, out a, out b, out c).
// (character, out vertices, out count, out top, out bottom).
TB_DECLARE_GUEST(CharacterCollisionShape, 0x82120300)
