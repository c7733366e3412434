#pragma once
// The routines built in body_model.cpp, declared beside their bodies.
#include "tb_pch.h"

// (part matrices, part count).
TB_DECLARE_GUEST(PlayerModelMatrixStep, 0x820B5768)
