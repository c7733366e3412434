#pragma once
// Stage set-up records and object hits.
#include "tb_pch.h"

// Empties the active list and the rooms for a new stage.
TB_DECLARE_GUEST(ResetActiveWorld, 0x820CFED8)
// (stage) -> the stage's objects created from its set-up records.
TB_DECLARE_GUEST(SetupRecord, 0x820D24C8)
// (stage) -> the created objects taken out of play.
TB_DECLARE_GUEST(RemoveSetupObjects, 0x820D0848)
// (sound slot, address of three floats): the sound plays at that point.
TB_DECLARE_GUEST(SetSoundPositionForward, 0x820DD8D8)
// (bits, clear): the game flag word; clear 0 sets the bits.
TB_DECLARE_GUEST(ChangeGameFlagBits, 0x820DF8B0)
// (address of three floats): stage state B starts at that position.
TB_DECLARE_GUEST(StartStageStateB, 0x820DF5C0)
// The stage countdown: f1 time, a running word.
TB_DECLARE_GUEST(SetStageCountdownTime, 0)
TB_DECLARE_GUEST(GetStageCountdownTime, 0)
TB_DECLARE_GUEST(SetStageCountdownRunning, 0)
TB_DECLARE_GUEST(GetStageCountdownRunning, 0)
// (asset number) -> 1 when the asset was loaded now.
TB_DECLARE_GUEST(AssetLoadOnce, 0x820D03E8)
