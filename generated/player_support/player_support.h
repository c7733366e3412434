#pragma once
// Player support and held items.
#include "tb_pch.h"

// (): steps the world effect records that are in use.
TB_DECLARE_GUEST(WorldEffectRecordsStep, 0x820A5390)
// First-stage start-up defaults.
TB_DECLARE_GUEST(StageDefaultsInit, 0)
// Stage set-up of the held items, once per stage.
TB_DECLARE_GUEST(HeldItemStageSetupA, 0)
// Stage set-up of the current player: held items, spawn, models.
TB_DECLARE_GUEST(HeldItemStageSetupB, 0)
TB_DECLARE_GUEST(PlayerSpawnSetup, 0)
TB_DECLARE_GUEST(PlayerModelStageSetup, 0)
