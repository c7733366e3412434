#pragma once
// The match's state words as the player's control reads them.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

// (): the input hold word set; the pause, input hold, results countdown and
// end-wait words cleared.
TB_DECLARE_GUEST_SIGNED(SetInputHoldWord, 0x82139AA8, void())
TB_DECLARE_GUEST_SIGNED(ClearGameWords0633EC, 0x821396B0, void())
// () -> 1 while the results countdown runs.
TB_DECLARE_GUEST_SIGNED(ResultsCountdownRunning, 0x82139AB8, uint32_t())
// -> 0 while several players are present and this one's input is held
TB_DECLARE_GUEST_SIGNED(CheckPlayerWord8260, 0x82139A38, uint32_t())
