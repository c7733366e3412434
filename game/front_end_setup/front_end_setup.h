#pragma once
// The front end's mode and set-up state: its words and the screen history;
// the set-up that the layers below read stands in game_setup/.
#include "front_end_setup/front_end_words.h"
#include "game_setup/game_setup.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): start values of the state words and the front end's assets.
TB_DECLARE_GUEST_SIGNED(InitFrontEndState, 0x820EA948, void())
// (): the history words cleared; (screen) -> 1 when in it; (screen) ->
// entries pushed after its last occurrence, -1 absent; () -> entries, 0 full.
TB_DECLARE_GUEST_SIGNED(ClearScreenHistory, 0x820EA4A8, void())
TB_DECLARE_GUEST_SIGNED(ScreenHistoryContains, 0x820EA4D0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ScreenHistoryDistance, 0x820EA508, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ScreenHistoryDepth, 0x820EA5F8, uint32_t())
// -> word +4 of the current mode row.
TB_DECLARE_GUEST_SIGNED(CurrentModeRowValue, 0x820EAAB8, int32_t())

// (16-bit buffer, units, 16-bit format, values...).
TB_DECLARE_GUEST(FormatText, 0x820EA440)

// The stage table as the stage screens read it: (progress index) -> the
// highest difficulty that may start, -1 none; (difficulty) -> its name text,
// 0 outside 0..3.
TB_DECLARE_GUEST_SIGNED(StageAvailableState, 0x820EB6F8, int32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(DifficultyNameText, 0x820EB050, uint32_t(uint32_t))
