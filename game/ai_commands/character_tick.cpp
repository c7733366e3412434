// The per-step driver of a character or a stage-script runner: the first
// action, the timer, the AI delay, the list and the action's handler.
#include <array>

#include "ai_commands/action_starters.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/character_tick.h"
#include "ai_commands/run_ai_commands.h"
#include "characters/characters.h"
#include "game_state.h"
#include "characters/upper_calls.h"

using namespace tb;

namespace {

// Handlers by action - 1; action 2 has none (its delay is cleared), nor have
// actions 17, 21 and 24.
const std::array<rex::GuestFunctionSlot*, kLastHandledAction>& handlers() {
  static const std::array<rex::GuestFunctionSlot*, kLastHandledAction> table = {
      &slots::CharacterStandStep,         nullptr,
      &slots::CharacterPlayAnimationStep, &slots::CharacterFallStep,
      &slots::CharacterDeathStep,         &slots::CharacterFlinchStep,
      &slots::CharacterDeferredHitStep,   &slots::CharacterAttackStep,
      &slots::CharacterAttackInPlaceStep, &slots::CharacterAnimSequenceStep,
      &slots::CharacterAction11Step,      &slots::CharacterSidestepStep,
      &slots::CharacterMoveToPointStep,   &slots::CharacterPatrolStep,
      &slots::CharacterGoToStep,          &slots::CharacterDisarmedPoseStep,
      nullptr,                            &slots::CharacterAction18Step,
      &slots::CharacterAction19Step,      &slots::CharacterThrowStep,
      nullptr,                            &slots::CharacterAction22Step,
      &slots::CharacterAction23Step,      nullptr,
  };
  return table;
}

constexpr int8_t kActionHoldPose = 2;

}  // namespace

TB_GUEST_FUNCTION(CharacterTick) {
  const uint32_t chr = ctx.r3.u32;
  const int32_t step = static_cast<int32_t>(Load32(base, kFrameStep));
  if (step <= 0) return;
  auto& rec = View<CharacterRecord>(base, chr);
  if (rec.action == 0) {
    // The mark is set first: the first-action routine already sees it.
    rec.flags20 = rec.flags20.get() | kFirstActionStarted;
    slots::CharacterInitFirstAction.Call(ctx, base, chr, ImageFloat(base, kConstA80));
    rec.ai_delay = 0;
  }
  if ((rec.flags18.get() & kTimerRuns) != 0) rec.timer = rec.timer.get() + step;
  const int8_t delay = static_cast<int8_t>(static_cast<uint8_t>(rec.ai_delay) - static_cast<uint32_t>(step));
  rec.ai_delay = delay;
  if (delay >= 0 && (rec.flags20.get() & kAiEveryTick) == 0) return;
  rec.ai_delay = 0;
  CallGuest(ctx, base, slots::RunAiCommands, {chr, kAiOwnerCharacter});
  const uint8_t action = static_cast<uint8_t>(rec.action);
  if (action == kActionHoldPose) {
    rec.ai_delay = 0;
  } else if (action >= 1 && action <= kLastHandledAction) {
    if (rex::GuestFunctionSlot* handler = handlers()[action - 1]) CallGuest(ctx, base, *handler, {chr});
  }
  rec.noticed[0] = -1;
  rec.noticed[1] = -1;
  rec.flags20 = rec.flags20.get() & ~kPerTickFlag20;
  rec.flags18 = static_cast<uint16_t>(rec.flags18.get() & ~kPerTickFlags18);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_tick{tb::CharactersCallsUp().character_tick, tb::slots::CharacterTick};
}  // namespace
