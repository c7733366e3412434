// The action starters: each clears the previous action, writes the action
// number and its fields, sets the AI delay and starts the action's animation.
#include "ai_commands/ai_commands.h"
#include "ai_commands/action_starters.h"
#include "active_objects/active_objects.h"
#include "characters/action_calls.h"
#include "players/record_accessors.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace {

// Moves a character into a new action and gives its model the matching animation. Most starters
// first read what they need from the old state, such as held items, then call ResetAction, write
// the new fields, start the animation and set its end frame. CharacterReturnToStand is the common
// way back and goes through CharacterInitFirstAction unless a held pose must be left first. Float
// settings are passed around as guest addresses and loaded with F.
constexpr uint32_t kRiseAnim = 0x82C78958;
constexpr uint32_t kSidestepA = 0x82C7C840;
constexpr uint32_t kSidestepB = 0x82C7C5BC;
// Table entries of 1 count as empty, just like 0.
constexpr uint32_t kNoAnimation = 1;
constexpr int8_t kActionStand = 1, kActionHoldPose = 2, kActionPlayAnimation = 3, kActionDead = 5;
constexpr int8_t kActionSidestep = 12, kActionDisarmed = 16, kActionReaction = 18, kActionObjectUse = 19;

// Leaves target_flags and settling alone; callers set those two themselves because settling
// differs between them.
void store_stand_fields(uint8_t* base, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  ch.stand.target_value = 0;
  ch.stand.turning = 0;
  ch.stand.turn_state = 2;
  ch.stand.look_around = 0;
}

// The look-around countdown of the standing handler: 180..299 ticks.
void store_look_countdown(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // A draw of 250 gives 180 + 10 = 190; a draw of 359 gives the longest wait, 299.
  ch.stand.look_countdown = 180 + RandomWord32(ctx, base) % 120;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterInitFirstAction, uint32_t chr, double float1) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float blend = static_cast<float>(float1);
  ResetAction(ctx, base, chr);
  ch.stand.settling = 0;
  ch.action = static_cast<int8_t>(kActionStand);
  ch.stand.target_flags = 0;
  store_stand_fields(base, chr);
  store_look_countdown(ctx, base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  float delay = blend;
  const float scale = am.time_rate;
  // The AI delay is the blend time stretched by the model's rate: blend 16 at rate 0.5 gives 32. A
  // rate equal to kConstAD8 skips the division. The cap below comes before the value is narrowed
  // to a signed byte.
  if (!(scale == F(base, kConstAD8))) delay = blend / scale;
  if (delay > F(base, 0x82003E94)) delay = F(base, 0x82003E94);
  ch.ai_delay = static_cast<int8_t>(ToIntSaturating(delay));
  // Receives the blend as passed in, not the stretched and capped delay.
  slots::CharacterAnimForAction.Call(ctx, base, chr, blend);
}

TB_GUEST_SIGNED_FUNCTION(CharacterReturnToStand, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // Has to be tested before ResetAction, as the old action decides the path. Only a character
  // leaving the hold pose gets a rise animation; others blend straight into the first action.
  if (static_cast<uint8_t>(ch.action) != kActionHoldPose) {
    slots::CharacterInitFirstAction.Call(ctx, base, chr, F(base, kConst378C));
    return;
  }
  ResetAction(ctx, base, chr);
  ch.stand.target_flags = 0;
  ch.action = static_cast<int8_t>(kActionStand);
  ch.stand.settling = 1;  // the rise animation plays before the idle one
  store_stand_fields(base, chr);
  ch.ai_delay = 0;
  store_look_countdown(ctx, base, chr);
  const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82000A84), F(base, 0x82003720));
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  // Taken from the animation now on the model, so the rise keeps the side the pose was held on.
  const uint32_t mirror = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(am.mirror)));
  // Without this case, a character in kStarterPoseAnim would switch to the other pose's rise. It
  // continues in its own animation from a different start frame instead.
  if (am.anim == kStarterPoseAnim) {
    AnimStartCall(ctx, base, model, kStarterPoseAnim, mirror, F(base, 0x82006FD0), speed, F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, 0x82006FCC));
  } else {
    AnimStartCall(ctx, base, model, kRiseAnim, mirror, F(base, 0x820030B0), speed, F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, 0x82006FC8));
  }
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartHoldPose, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // Read before ResetAction, since both the pose and its mirroring depend on what the character
  // held on entry.
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  ResetAction(ctx, base, chr);
  const uint32_t model = Model(base, chr);
  // True when exactly one side holds an item and that item allows one-handed use. With only h1
  // set, h1 is tested and the animation is mirrored; with both or neither, the other pose is used
  // with a random mirror.
  if ((h0 != 0) != (h1 != 0) && ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0)) {
    const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82000A84), F(base, 0x82003720));
    AnimStartCall(ctx, base, model, kRiseAnim, h1 != 0 ? 1 : 0, F(base, kConstA80), speed, F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, 0x82006FD4));
  } else {
    // Uses bit 1 of the draw: 6 gives 1, 5 gives 0.
    const uint32_t mirror = (RandomWord32(ctx, base) >> 1) & 1;
    const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82000A84), F(base, 0x82003720));
    AnimStartCall(ctx, base, model, kStarterPoseAnim, mirror, F(base, kConstA80), speed, F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, 0x82006FD8));
  }
  ch.action = static_cast<int8_t>(kActionHoldPose);
  ch.ai_delay = 0;
}

TB_GUEST_FUNCTION(CharacterStartPlayAnimation) {
  // Only the low byte of the flags counts. For example 0x15 is 0x10 + 0x04 + 0x01: the AI is
  // delayed, the last frame is held and the animation is mirrored.
  const uint32_t chr = ctx.r3.u32, number = ctx.r4.u32, flags = ctx.r7.u32 & 0xFF;
  auto& ch = View<CharacterRecord>(base, chr);
  const int32_t start = ctx.r5.s32, end = ctx.r6.s32;
  const uint32_t blend = ctx.r8.u32;
  // A number past the table or without an animation starts nothing.
  const uint32_t anim = number < kAiAnimationTableEntries ? Load32(base, kAiAnimationTable + 4 * number) : 0;
  if (anim == 0 || anim == kNoAnimation) {
    rex::GetLogger("game")->warn("AI: animation number {} names no animation; the character keeps its action",
                                 number);
    return;
  }
  const float speed = F(base, (flags & 0x80) != 0 ? 0x820019B8 : 0x82000A84);
  ResetAction(ctx, base, chr);
  const uint32_t model = Model(base, chr);
  auto& am = View<AnimatedModel>(base, model);
  AnimStartCall(ctx, base, model, anim, flags & 0x01, static_cast<float>(start), speed, static_cast<float>(blend));
  // A negative end sets no end frame and leaves what the start call put there.
  if (end >= 0) SetEndFrame(ctx, base, model, static_cast<float>(end));
  if ((flags & 0x20) != 0) {
    // Multiplies the scale the model has after the start call, so it must stay behind
    // AnimStartCall.
    slots::AnimSetRootScale.Call(ctx, base, model, am.root_scale * F(base, 0x820030B4));
  }
  // Lets CharacterPlayAnimationStep consider its one-time sound again for this run.
  ch.flags20 &= ~0x02000000u;
  ch.play_animation.delays_ai = (flags & 0x10) != 0 ? 1 : 0;
  ch.action = static_cast<int8_t>(kActionPlayAnimation);
  ch.play_animation.option_02 = (flags & 0x02) != 0 ? 1 : 0;
  ch.play_animation.hold_at_end = (flags & 0x04) != 0 ? 1 : 0;
  ch.play_animation.finished = (flags & 0x08) != 0 ? 1 : 0;
  ch.play_animation.in_place = (flags & 0x40) != 0 ? 1 : 0;
  // With flag 0x10 the AI waits for the blend time. Only the low byte is kept and read as signed,
  // so 20 stays 20 while 128 and above turn negative, which the play step treats as expired.
  ch.ai_delay = static_cast<int8_t>((flags & 0x10) != 0 ? static_cast<uint8_t>(blend) : 0);
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartReaction, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // Drawn before the mirror bit; swapping the two draws would change both results for the same
  // random sequence.
  const uint32_t k = RandomWord32(ctx, base) % 3;
  ResetAction(ctx, base, chr);
  ch.action = static_cast<int8_t>(kActionReaction);
  ch.ai_delay = 0;
  const uint32_t mirror = RandomWord32(ctx, base) & 1;
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, kAction18Anim, mirror, F(base, 0x82006384), F(base, 0x82003268), F(base, kConst378C));
  // k picks one of three values, so the reaction can be cut at different frames. LerpBySkill then
  // moves that value toward a common one according to the character.
  const uint32_t a = k == 0 ? 0x82006FF4 : k == 1 ? 0x82006FF0 : 0x82003DA0;
  SetEndFrame(ctx, base, model, LerpBySkill(ctx, base, chr, F(base, a), F(base, 0x82002FF0)));
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartDisarmedPose, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // A repeated call must not restart the pose or go through the releases again.
  if (static_cast<uint8_t>(ch.action) == kActionDisarmed) return;
  // Fetched before ResetAction so that the branch and the releases below work on the items held on
  // entry.
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  ResetAction(ctx, base, chr);
  ch.action = static_cast<int8_t>(kActionDisarmed);
  const uint32_t mirror = RandomWord32(ctx, base) & 1;
  const uint32_t model = Model(base, chr);
  // With anything in either slot the character plays the disarmed animation and lets both items
  // go; empty-handed it plays kBackingAnim instead. Both ways loop, and both set a delay of 16.
  if (h0 != 0 || h1 != 0) {
    AnimStartCall(ctx, base, model, kDisarmedAnim, mirror, F(base, kConstA80), F(base, 0x82000A84), F(base, kConst378C));
    SetLoop(ctx, base, model, F(base, 0x82000B8C), F(base, kConst378C));
    ch.ai_delay = 16;
    if (h1 != 0) slots::ReleaseAttachedObject.Call(ctx, base, h1, 2u);
    if (h0 != 0) slots::ReleaseAttachedObject.Call(ctx, base, h0, 2u);
    ch.flags18 |= 0x0001;
  } else {
    AnimStartCall(ctx, base, model, kBackingAnim, mirror, F(base, kConstA80), F(base, 0x82000A84), F(base, kConst378C));
    SetLoop(ctx, base, model, F(base, 0x82000C28), F(base, kConst378C));
    ch.ai_delay = 16;
  }
  // Runs in both branches, so an empty-handed character also drops whatever else is attached to
  // it.
  slots::CharacterDropAttachedObjects.Call(ctx, base, chr);
}

TB_GUEST_SIGNED_FUNCTION(CharacterStartSidestep, uint32_t chr, uint32_t side) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t m;
  // An item only on side 1 fixes m at 1. One only on side 0 gives 0 if it allows one-handed use.
  // Otherwise a random bit decides.
  if (h1 != 0 && h0 == 0) {
    m = 1;
  } else if (h0 != 0 && h1 == 0 && ItemAllowsOneHanded(ctx, base, h0)) {
    m = 0;
  } else {
    m = (RandomWord32(ctx, base) >> 1) & 1;
  }
  ResetAction(ctx, base, chr);
  ch.action = static_cast<int8_t>(kActionSidestep);
  ch.ai_delay = 0;
  const uint32_t c = (RandomWord32(ctx, base) >> 1) & 1;
  const float speed = LerpBySkill(ctx, base, chr, F(base, 0x82000A84), F(base, 0x82003720));
  // Mirroring reverses an animation's direction, so side and mirror are weighed together: side 0
  // with m 0 and side 1 with m 1 both give false, and the mixed pairs give true.
  const bool one_zero = (side == 0) != (m == 0);
  uint32_t anim, start, end;
  if (one_zero) {
    // Animation, start and end form one set for each value of c. Change them together, or the
    // frame window will belong to the other animation.
    anim = c == 0 ? kSidestepA : kSidestepB;
    start = c == 0 ? 0x820030A4 : 0x82000ADC;
    end = c == 0 ? 0x82007008 : 0x82003D90;
  } else {
    anim = c == 0 ? kSidestepB : kSidestepA;
    start = c == 0 ? 0x82007004 : 0x82000B84;
    end = c == 0 ? 0x82007000 : 0x8200700C;
  }
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, anim, m, F(base, start), speed, F(base, kConst378C));
  SetEndFrame(ctx, base, model, F(base, end));
}

TB_GUEST_SIGNED_FUNCTION(StartAction5, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  // Keeps a second call from setting a running fade back to -1. CharacterFallStep comes here once
  // the last fall animation has ended; no animation is started.
  if (static_cast<uint8_t>(ch.action) == kActionDead) return;
  ResetAction(ctx, base, chr);
  ch.action = static_cast<int8_t>(kActionDead);
  ch.death.fade_ticks = -1;
  ch.ai_delay = 0;
}

TB_GUEST_SIGNED_FUNCTION(TurnTowardPlayerOrIdle, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  slots::CharacterHeadingToPoint.Call(ctx, base, chr, body + 12);
  const float b = FloatResult(ctx);
  UnplacedDataMissing(base, kTurnWindowLow, 8, "kTurnWindowLow, kTurnWindowHigh",
                      "a guard told to face the player turns whatever the player's bearing");
  // Outside the window the character turns with a reaction animation under action 18. Inside it, a
  // character whose action is unfinished goes back to standing, and one that has finished is left
  // as it is.
  if (b < F(base, kTurnWindowLow) || b > F(base, kTurnWindowHigh)) {
    slots::CharacterStartActionAnimC.Call(ctx, base, chr, F(base, kConst378C));
    ResetAction(ctx, base, chr);
    ch.action = static_cast<int8_t>(kActionReaction);
    ch.ai_delay = 0;
    return;
  }
  if (CallGuest(ctx, base, slots::AiActionFinished, {chr}) == 0) {
    slots::CharacterReturnToStand.Call(ctx, base, chr);
  }
}

// Without its animation (a player's copy) the use would wait on a record of
// nothing: it takes effect at once and the character stands again.
TB_GUEST_SIGNED_FUNCTION(StartAction19, uint32_t chr) {
  if (UnplacedDataMissing(base, kObjectUseAnim, 0x40,
                          "kObjectUseAnim, kObjectUseStart, kObjectUseSpeed, kObjectUseEnd, kObjectUseCue",
                          "a guard's use of an object takes effect at once, without its animation")) {
    // Called directly because no animation will reach the cue at which CharacterAction19Step would
    // make this call.
    slots::StartStageStateA.Call(ctx, base);
    slots::CharacterReturnToStand.Call(ctx, base, chr);
    return;
  }
  auto& ch = View<CharacterRecord>(base, chr);
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  // An item in just one slot decides the mirroring: h1 alone gives 1, h0 alone gives 0. With both
  // or neither, a random bit is drawn.
  const uint32_t side = (h0 != 0) != (h1 != 0) ? (h1 != 0 ? 1 : 0) : RandomBitOfSecond(ctx, base);
  ResetAction(ctx, base, chr);
  ch.action = static_cast<int8_t>(kActionObjectUse);
  ch.ai_delay = 0;
  const uint32_t model = Model(base, chr);
  AnimStartCall(ctx, base, model, kObjectUseAnim, side, F(base, kObjectUseStart), F(base, kObjectUseSpeed),
                F(base, kConst378C));
  SetEndFrame(ctx, base, model, F(base, kObjectUseEnd));
}
