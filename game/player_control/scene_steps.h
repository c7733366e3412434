#pragma once
// The routines built in scene_steps.cpp, declared beside their bodies.
#include "tb_pch.h"

// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST(ViewAngleBlendRunning, 0x820B1628)  // also known as PauseOverlayAnimRunning

// (hand 0 or 1).
TB_DECLARE_GUEST(HandIdleState9Step, 0x820A74A0)  // also known as ScenePassLeafStep

TB_DECLARE_GUEST(ModelPoolDrawStep, 0x820A5500)  // also known as SceneOverlayStep

// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST(ViewAngleBlendStep, 0x820B1650)  // also known as PlayerViewportSelect

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST(ModelPoolUpdateStep, 0x820A5390)  // also known as FrontEndEffectStep, WorldEffectRecordsStep

// (model header, matrix) -> a free record started at the matrix, or 0.
TB_DECLARE_GUEST(ModelPoolAcquire, 0x820A4BE0)  // also known as HandEffectStart
