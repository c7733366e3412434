// The port's hooks inside the game's view set-up.
#include "game_hooks/game_hooks.h"

// Every projection of a view is built with a near distance of 2.0, whatever
// near distance the stage gives.
TB_GUEST_FUNCTION(NearPlaneHook) { ctx.f1.f64 = 2.0; }

TB_GUEST_FUNCTION(PostFxHookPoint) { ctx.r3.u64 = 0; }

TB_GUEST_FUNCTION(FloatFromRecordHook) { ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + kFloatFromRecordOffset); }
