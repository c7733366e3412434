#pragma once
// The routines built in stage_settings.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (stage, -1 the default) -> the stage's 16-byte picture record.
TB_DECLARE_GUEST_SIGNED(StageSettingsPicture, 0x82115958, uint32_t(int32_t))  // also known as FindEnvironmentEntry

// () -> f1 the current stage's +12 float; f1 its +16 / +8.
TB_DECLARE_GUEST_SIGNED(CurrentStageFloat12, 0x82113110, double())  // also known as EnvironmentFloat
TB_DECLARE_GUEST_SIGNED(CurrentStageRatio, 0x821130E0, double())  // also known as EnvironmentCurrentValue
