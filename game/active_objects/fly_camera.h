#pragma once
// The routines built in fly_camera.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the fly camera's view (see FlyCameraControl).
TB_DECLARE_GUEST(FixedViewMatrixBuild, 0x820E8C18)
