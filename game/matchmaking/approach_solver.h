#pragma once
// The approach solver: a position and speed along one line moved toward a
// target distance and speed, the acceleration and the speed bounded.
#include "tb_pch.h"

// (in/out position f32, in/out speed f32; f1 target distance, f2 target
// speed, f3 and f4 the deceleration and acceleration limits, f5 and f6 the
// backward and forward speed limits, f7 the unit, f8 the time step).
TB_DECLARE_GUEST(OrthonormaliseVectors, 0)
