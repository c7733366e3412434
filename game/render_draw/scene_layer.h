#pragma once
// The routines built in scene_layer.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (render mode): device, render targets and depth surface.
TB_DECLARE_GUEST_SIGNED(InitSceneLayer, 0x8209E940, void())
