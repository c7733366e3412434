#pragma once
// The AI's command lists as the stage set-up reaches them: a list by its id,
// the stage-script runners made for a new stage, and the test of the flag word
// the objectives read. Built by the AI commands
// (ai_commands/) and declared here, in the lowest folder that calls them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (list id) -> the list, 0 when no list has that id.
TB_DECLARE_GUEST_SIGNED(FindAiList, 0x82131850, uint32_t(uint32_t))
// One runner per stage list of id 4096 or more.
TB_DECLARE_GUEST(CreateStageScriptRunners, 0)
// (mask) -> 1 when the flag word shared by all lists has any of its bits.
TB_DECLARE_GUEST(AiGlobalFlagsTest, 0x82126830)
