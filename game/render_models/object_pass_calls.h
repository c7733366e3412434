#pragma once
// The placed things' steps that the scene pass runs for each player (built by
// the active objects, active_objects/), and the stage objects' character
// effect pass and damage level that the scene and model passes take (built by
// the stage objects, stage_objects/). Declared here, in the lowest folder
// that calls them.
#include "tb_pch.h"

// The per-frame update of active things.
TB_DECLARE_GUEST(UpdateActiveThings, 0x820CFBB0)
// Per-player steps of the scene pass.
// (): the drawn things of this pass, farthest first.
TB_DECLARE_GUEST(BuildThingDrawList, 0x820CF1D8)  // also known as PlayerObjectsPassStep
// (): the aim assistance target among the drawn things.
TB_DECLARE_GUEST(AimAssistStep, 0x820CE618)  // also known as HeldItemObjectsPassStep
TB_DECLARE_GUEST(HandFireSteps, 0x820CDDE0)
TB_DECLARE_GUEST(ObjectPassStep, 0x820CF4F0)
TB_DECLARE_GUEST(ObjectPassStepB, 0x820CFD38)
// (): the fly camera's view (see FlyCameraControl).
TB_DECLARE_GUEST(FixedViewMatrixBuild, 0x820E8C18)
// (object record) -> an integer damage level.
TB_DECLARE_GUEST(ObjectDamageRatio, 0x820D49C8)

// The character effect pass of the placed things.
TB_DECLARE_GUEST(DrawActiveThingsPass, 0x820D86A0)
