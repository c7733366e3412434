#pragma once
// Doors, active objects, shots and objectives.
#include "tb_pch.h"

// f1, f2 left stick x and y; r5 held buttons in the game layout.
TB_DECLARE_GUEST(DebugViewStep, 0x820E8880)

TB_DECLARE_GUEST(ResetObjectives, 0)
TB_DECLARE_GUEST(ObjectsStageReset, 0)
TB_DECLARE_GUEST(StopStageStates, 0)
TB_DECLARE_GUEST(ObjectiveDefaultStatusUpdate, 0)
