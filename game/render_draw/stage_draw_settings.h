#pragma once
// What the draw passes read of the stage's settings: the view range's state,
// the picture record, the current stage's floats and the resources and
// models by graphics mode. Built by the world geometry (world_geometry/) and
// declared here, in the lowest folder that calls them.
#include "tb_pch.h"

// () -> the address of ViewRangeState.
TB_DECLARE_GUEST(GetViewRangeState, 0x82117908)  // also known as DrawPassStateRecord
// (stage, -1 the default) -> the stage's 16-byte picture record.
TB_DECLARE_GUEST(StageSettingsPicture, 0x82115958)  // also known as FindEnvironmentEntry
// () -> f1 the current stage's +12 float; f1 its +16 / +8.
TB_DECLARE_GUEST(CurrentStageFloat12, 0x82113110)  // also known as EnvironmentFloat
TB_DECLARE_GUEST(CurrentStageRatio, 0x821130E0)  // also known as EnvironmentCurrentValue
// (mode byte) -> stage object 1 or 3, 2 or 5, 0 or 4.
TB_DECLARE_GUEST(StageResourceForMode, 0x82113160)  // also known as DrawPassSelectWord74
TB_DECLARE_GUEST(StageModelForMode, 0x821131A8)  // also known as DrawPassSelectWord70
TB_DECLARE_GUEST(StageResourceFourForMode, 0x82113188)  // also known as DrawPassWord78IfClear
