#pragma once
// The routines built in tracers.cpp, declared beside their bodies.
#include "tb_pch.h"

// (tracer record, mode 0 first person without depth test / 1 world).
TB_DECLARE_GUEST(DrawTracer, 0x820A28A8)  // also known as SceneEffectDraw

// (tracer record): one game step of the streak's head.
TB_DECLARE_GUEST(TracerStep, 0x820A34C8)
