#pragma once
// The match's state words as the player's control reads them.
#include "tb_pch.h"

// (): the input hold word set; the pause, input hold, results countdown and
// end-wait words cleared.
TB_DECLARE_GUEST(SetInputHoldWord, 0x82139AA8)
TB_DECLARE_GUEST(ClearGameWords0633EC, 0x821396B0)
// () -> 1 while the results countdown runs.
TB_DECLARE_GUEST(ResultsCountdownRunning, 0x82139AB8)
// -> 0 while several players are present and this one's input is held
TB_DECLARE_GUEST(CheckPlayerWord8260, 0x82139A38)
