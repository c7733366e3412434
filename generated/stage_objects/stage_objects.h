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

// (): the current player's shared bit and sound 229.
TB_DECLARE_GUEST(SetPlayerBitAndPlaySound, 0x820DC7F8)
// (position, point list, count, f1 radius) -> non-zero when the circle
// touches the outline.
TB_DECLARE_GUEST(PointAreaTest, 0)
