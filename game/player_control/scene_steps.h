#pragma once
// The routines built in scene_steps.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST_SIGNED(ViewAngleBlendRunning, 0x820B1628, uint32_t())  // also known as PauseOverlayAnimRunning

// (hand 0 or 1).
TB_DECLARE_GUEST_SIGNED(HandIdleState9Step, 0x820A74A0, void(uint32_t))  // also known as ScenePassLeafStep

TB_DECLARE_GUEST_SIGNED(ModelPoolDrawStep, 0x820A5500, void())  // also known as SceneOverlayStep

// (): the timed view-angle blend, handed to the viewport; () -> 1 while it runs.
TB_DECLARE_GUEST_SIGNED(ViewAngleBlendStep, 0x820B1650, void())  // also known as PlayerViewportSelect

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST_SIGNED(ModelPoolUpdateStep, 0x820A5390, void())  // also known as FrontEndEffectStep, WorldEffectRecordsStep

// (model header, matrix) -> a free record started at the matrix, or 0.
TB_DECLARE_GUEST_SIGNED(ModelPoolAcquire, 0x820A4BE0, uint32_t(uint32_t, uint32_t))  // also known as HandEffectStart

// (vector A, vector B): A := zero, B := the view direction through the aim point.
TB_DECLARE_GUEST(AimRayFromScreenPoint, 0x820A4970)  // also known as ResetVectorAndPlayerMatrix
