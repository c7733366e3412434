// The throw (action 20): cues at fixed frames arm and let go of the thrown
// object while the character turns toward its target; then it stands. And
// the one-step turn of a character's root toward its action's target.
#include "ai_commands/ai_commands.h"
#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"

using namespace tb;
using namespace tb::action;

namespace {

// Moves a character's throw on by one step per call, judged by the current frame of its animation.
// While an object is in the hand, three frame cues act on it and the last one lets it go. Inside a
// window of frames the throw step also calls the turn step, handing it the frame limit, rate
// factor and offset in f1 to f3. The turn step swings the model's root toward the target and
// answers a mode in r3, which the throw does not read. After the last frame the character returns
// to standing.
constexpr uint32_t kObjectThrown = 0x00000800;
constexpr uint16_t kFuseTicks = 180;
constexpr uint16_t kReleasedFlag = 0x0001;
constexpr uint32_t kReleaseThrown = 3;
constexpr uint32_t kDone = 2, kFacing = 3;

}  // namespace

TB_GUEST_FUNCTION(CharacterThrowStep) {
  const uint32_t chr = ctx.r3.u32;
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float c = CurrentFrame(ctx, base, model);
  const uint32_t hand = am.mirror != 0 ? 1 : 0;
  const uint32_t held = HeldItem(ctx, base, chr, hand);
  // With nothing in the hand all three cues are skipped, but the turn and the return to stand
  // below still run.
  if (held != 0) {
    const uint32_t owner = View<PositionRecord>(base, held).owner.get();
    // Each cue tests for its frame or later, so a step that jumps past the exact frame still
    // triggers it. A cue repeats on later steps for as long as the object is held.
    if (c >= F(base, kThrowArmFrame)) View<ObjectRecord>(base, owner).state &= ~kObjectThrown;
    if (c >= F(base, kThrowFuseFrame)) View<ItemObjectRecord>(base, owner).timer = static_cast<int16_t>(static_cast<uint16_t>(kFuseTicks));
    if (c >= F(base, kThrowReleaseFrame)) {
      slots::ReleaseAttachedObject.Call(ctx, base, held, kReleaseThrown);
      ch.flags18 |= kReleasedFlag;
    }
  }
  if (CurrentFrame(ctx, base, model) < EndFrame(ctx, base, model)) {
    if (c >= F(base, kThrowTurnStart) && c <= F(base, kThrowTurnEnd)) {
      const float factor = LerpBySkill(ctx, base, chr, F(base, kThrowTurnRate), F(base, kThrowTurnRate + 4));
      ctx.f1.f64 = F(base, kThrowTurnEnd);
      ctx.f2.f64 = factor;
      ctx.f3.f64 = F(base, kConstA80);
      CallGuest(ctx, base, slots::CharacterTurnTowardTarget, {chr, 1});
    }
    return;
  }
  slots::CharacterReturnToStand.Call(ctx, base, chr);
  ch.stand.look_around = 1;
}

// Answers 2 once the frame limit is reached, 3 when the target is faced, and otherwise the mode it
// was given. A caller that passes 3 back therefore keeps 3 until the limit.
TB_GUEST_FUNCTION(CharacterTurnTowardTarget) {
  const uint32_t chr = ctx.r3.u32, mode = ctx.r4.u32;
  auto& ch = View<CharacterRecord>(base, chr);
  const float limit = static_cast<float>(ctx.f1.f64), factor = static_cast<float>(ctx.f2.f64),
              offset = static_cast<float>(ctx.f3.f64);
  if (mode == kDone) {
    ctx.r3.u64 = kDone;
    return;
  }
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  const float f = CurrentFrame(ctx, base, model);
  const float a = Facing(ctx, base, model);
  const float step = LoadF32(base, kFrameStepFloat) * am.time_rate * factor * F(base, kTurnScale);
  const uint8_t action = static_cast<uint8_t>(ch.action);
  if (action == 8 || action == 1) {
    const uint32_t at = action == 8 ? 76 : 48;
    CallGuest(ctx, base, slots::ActionTargetHeading, {chr, Load32(base, chr + at), Load32(base, chr + at + 4)});
  } else {
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    slots::CharacterHeadingToPoint.Call(ctx, base, chr, body + 12);
  }
  const float full = F(base, kFullTurnRadians);
  // The heading is relative to the current facing, which is why adding d to a below lands on the
  // target. A negative difference is wrapped up by one full turn.
  float d = FloatResult(ctx) - offset;
  if (d < F(base, kConstA80)) d += full;
  float angle;
  uint32_t r;
  // Within one step on either side the root snaps to the target instead of swinging past it. With
  // a full turn of 6.28, step 0.1, a 1.0 and d 6.25, the angle becomes 7.25 - 6.28 = 0.97.
  if (d < step || d > full - step) {
    angle = a + d;
    if (angle >= full) angle -= full;
    r = kFacing;
  } else if (d < F(base, kHalfTurn)) {
    angle = a + step;
    if (angle >= full) angle -= full;
    r = mode;
  } else {
    angle = a - step;
    if (angle < F(base, kConstA80)) angle += full;
    r = mode;
  }
  slots::ModelSetRootAngle.Call(ctx, base, model, angle);
  // The angle has already been set, so the call that reaches the limit still turns.
  ctx.r3.u64 = f < limit ? r : kDone;
}
