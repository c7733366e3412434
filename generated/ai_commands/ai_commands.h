#pragma once
// Character actions and the AI command interpreter.
#include "tb_pch.h"

// First-stage start-up of the command lists.
TB_DECLARE_GUEST(AiStartupStep, 0)
TB_DECLARE_GUEST(ResetAiRecordTable, 0x82135E60)
// (stage) -> the stage's body models loaded.
TB_DECLARE_GUEST(PreloadStageBodies, 0)
TB_DECLARE_GUEST(PreloadAiPropModels, 0x82131018)
TB_DECLARE_GUEST(PreloadAiListModels, 0x82130B58)
// Stage unload: the AI's playing sounds stop.
TB_DECLARE_GUEST(AiStopSounds, 0x82135DF8)
// (body index) -> the model header of that body table entry.
TB_DECLARE_GUEST(BodyModelOf, 0x82135E88)
