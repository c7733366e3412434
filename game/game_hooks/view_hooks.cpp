// The port's hooks inside the game's view set-up.
#include "game_hooks/game_hooks.h"
#include "core_view/upper_calls.h"
#include "render_draw/upper_calls.h"

// Every projection of a view is built with a near distance of 2.0, whatever
// near distance the stage gives.
TB_GUEST_FUNCTION(NearPlaneHook) { ctx.f1.f64 = 2.0; }

TB_GUEST_SIGNED_FUNCTION(PostFxHookPoint) { return 0; }

TB_GUEST_FUNCTION(FloatFromRecordHook) { ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + kFloatFromRecordOffset); }

// The places of the folders whose routines reach these hooks.
const tb::UpperRoutineFill fill_near_plane{tb::ViewCallsUp().near_plane, tb::slots::NearPlaneHook};
const tb::UpperRoutineFill fill_float_from_record{tb::DrawCallsUp().float_from_record, tb::slots::FloatFromRecordHook};
