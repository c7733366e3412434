#pragma once
// Users 1 to 3 as pads the input script plays, so one PC runs a test of up
// to four local players (tb_debug_pads above 1 and a script file set).
// Every other read goes on to the console's own pad state; user 0 without a
// controller is the keyboard's pad while the keyboard is on.
#include "tb_pch.h"

namespace tb::hooks {

// In place of the console's pad-state entry: r3 user, r4 state address;
// r3 = 0 when a pad answered.
void ScriptedXamInputGetState(rex::PPCContext& ctx, uint8_t* base);
// The console's own entry the reads of real pads go to; answers the one it
// replaces, so a test can put it back.
rex::PPCFunc* SetPadStatePassThrough(rex::PPCFunc* pass_through);

void ResetExtraPadsForTesting();

}  // namespace tb::hooks
