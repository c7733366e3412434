// Commands on the character timer, the stored pad and target, the stage
// countdown and stage state B, the text command and action 18; with the
// routines of the timer and the stored values.
#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"

using namespace tb;

namespace {

// Reads script commands for the character timer, pads, targets and the stage countdown, and
// implements the routines that some of them call. Each command takes its operands from bytes after
// the command byte, acts on the running character, another character or the stage, and then either
// moves the list on by its own length or hands a test result to AiCondition. The timer commands
// share the record's timer value and its run bit, which can change separately. The countdown lives
// in stage words reached through slots, so its commands need no running character.
CharacterRecord& own(uint8_t* base, const AiRun& run) { return View<CharacterRecord>(base, run.character); }

AiNext set_target(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  slots::AiSetReferencedCharacter.Call(ctx, base, run.character, AiOperand8(base, run, 1));
  return AiAdvance(run, 2);
}

// Works without a running character, because the record written is the one found by the first
// operand. The length 3 is the command byte and two operand bytes.
AiNext set_other_target(AiRun& run, PPCContext& ctx, uint8_t* base) {
  slots::SetOtherCharacterTargetId.Call(ctx, base, run.character, AiOperand8(base, run, 1), AiOperand8(base, run, 2));
  return AiAdvance(run, 3);
}

AiNext set_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t pad = AiOperand16(base, run, 1);
  if (run.character != 0) {
    slots::SetCharacterPadNumber.Call(ctx, base, run.character, pad);
  } else if (run.object40 != 0) {
    // An object's list stores the pad number as given. The special handling of 9000 in
    // SetCharacterPadNumber applies to characters only.
    View<ObjectRecord>(base, run.object40).pad = static_cast<int16_t>(static_cast<uint16_t>(pad));
  }
  return AiAdvance(run, 3);
}

AiNext set_other_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  slots::AiSetCharacterPad.Call(ctx, base, run.character, AiOperand8(base, run, 1), AiOperand16(base, run, 2));
  return AiAdvance(run, 4);
}

AiNext text(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The command's length varies with its contents, so it is asked for instead of being a fixed
  // number as in the other commands here.
  return AiAdvance(run, CallGuest(ctx, base, slots::AiCommandLength, {run.list, run.offset}));
}

AiNext timer_start(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  slots::StartCharacterTimer.Call(ctx, base, run.character);
  return AiAdvance(run, 1);
}

AiNext timer_reset(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  // Only the value is cleared. The run bit stays, so a running timer keeps running from 0 and a
  // stopped one stays stopped.
  own(base, run).timer = 0;
  return AiAdvance(run, 1);
}

template <bool kRuns>
AiNext timer_run(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  auto& flags = own(base, run).flags18;
  // Changes the run bit alone and keeps the timer's value, so stopping and running again resumes
  // from the same count. StartCharacterTimer is the one that also zeroes it.
  flags = kRuns ? uint16_t(flags.get() | kTimerRuns) : uint16_t(flags.get() & ~kTimerRuns);
  return AiAdvance(run, 1);
}

AiNext timer_stopped(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, (own(base, run).flags18.get() & kTimerRuns) == 0);
}

template <bool kBelow>
AiNext timer_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 5);
  // The 24-bit operand fills bytes 1 to 3. It is scaled by the same constant that
  // AiStepTimerScaled applies to the timer, so both sides of the test are in one unit.
  const float threshold = AiScaled(base, AiOperand24(base, run, 1), kConst19B0);
  slots::AiStepTimerScaled.Call(ctx, base, run.character);
  // The slot leaves its float answer in f1, so it must be read before another call can overwrite
  // the register.
  const float value = static_cast<float>(ctx.f1.f64);
  // Both comparisons are strict: a timer exactly at the threshold is neither below nor above it.
  return AiCondition(run, ctx, base, kBelow ? value < threshold : value > threshold);
}

AiNext countdown_set(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // countdown_compare scales its operand by this same constant, so a script gives both commands
  // their values in the same unit.
  slots::SetStageFloat380.Call(ctx, base, AiScaled(base, AiOperand16(base, run, 1), kConst4184));
  return AiAdvance(run, 3);
}

template <uint32_t kRunning>
AiNext countdown_run(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // 0 stops the countdown and 1 runs it. The stored time is not touched, and countdown_stopped
  // tests this same word.
  slots::SetStageWord37C.Call(ctx, base, kRunning);
  return AiAdvance(run, 1);
}

AiNext countdown_stopped(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, static_cast<uint32_t>(slots::GetStageWord37C.Call(ctx, base)) == 0);
}

template <bool kBelow>
AiNext countdown_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const float threshold = AiScaled(base, AiOperand16(base, run, 1), kConst4184);
  TB_CALL(GetStageFloat380);
  const float value = static_cast<float>(ctx.f1.f64);
  return AiCondition(run, ctx, base, kBelow ? value < threshold : value > threshold);
}

AiNext start_action18(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  slots::TryStartAction18.Call(ctx, base, run.character);
  return AiAdvance(run, 1);
}

AiNext start_stage_state_b(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The callee takes a guest address, so the three zero floats are built in a guest stack frame.
  // They use 12 of its 16 bytes, and the frame must outlive the call.
  GuestFrame frame(ctx, 16);
  const float zero = ImageFloat(base, kConstA80);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, frame.locals() + 4 * i, zero);
  slots::StartStageStateB.Call(ctx, base, frame.locals());
  return AiAdvance(run, 1);
}

// The template argument is what tells paired commands apart, such as stop from run or below from
// above. Swapping two of them reverses the scripts' meaning without a compile error.
TB_AI_COMMAND(0xA9, set_target)
TB_AI_COMMAND(0xAA, set_other_target)
TB_AI_COMMAND(0xAB, set_pad)
TB_AI_COMMAND(0xAC, set_other_pad)
TB_AI_COMMAND(0xAD, text)
TB_AI_COMMAND(0xAE, timer_start)
TB_AI_COMMAND(0xAF, timer_reset)
TB_AI_COMMAND(0xB0, timer_run<false>)
TB_AI_COMMAND(0xB1, timer_run<true>)
TB_AI_COMMAND(0xB2, timer_stopped)
TB_AI_COMMAND(0xB3, timer_compare<true>)
TB_AI_COMMAND(0xB4, timer_compare<false>)
TB_AI_COMMAND(0xB7, countdown_set)
TB_AI_COMMAND(0xB8, countdown_run<0>)
TB_AI_COMMAND(0xB9, countdown_run<1>)
TB_AI_COMMAND(0xBA, countdown_stopped)
TB_AI_COMMAND(0xBB, countdown_compare<true>)
TB_AI_COMMAND(0xBC, countdown_compare<false>)
TB_AI_COMMAND(0xFA, start_action18)
TB_AI_COMMAND(0xFB, start_stage_state_b)

}  // namespace

// Zeroes the timer and sets the run bit while keeping the other flag bits, then answers the new
// flag word.
TB_GUEST_SIGNED_FUNCTION(StartCharacterTimer, uint32_t arg1) {
  auto& rec = View<CharacterRecord>(base, arg1);
  rec.timer = 0;
  rec.flags18 = static_cast<uint16_t>(rec.flags18.get() | kTimerRuns);
  return rec.flags18.get();
}

// Reads and scales the timer without advancing it, so repeated tests in one list do not change the
// time.
TB_GUEST_SIGNED_FUNCTION(AiStepTimerScaled, uint32_t rec_address) {
  const auto& rec = View<CharacterRecord>(base, rec_address);
  return static_cast<float>(static_cast<float>(rec.timer.get()) * ImageFloat(base, kConst19B0));
}

TB_GUEST_SIGNED_FUNCTION(SetCharacterPadNumber, uint32_t chr, uint32_t pad_word) {
  auto& rec = View<CharacterRecord>(base, chr);
  const uint32_t pad = pad_word & 0xFFFF;
  // The number 9000 means the character's own pad, so there is nothing to store and own_pad is
  // kept. A negative own_pad means that none was set, which is only logged. The mask above keeps
  // the low 16 bits, so 0x12328 also counts as 9000.
  if (pad != static_cast<uint32_t>(kOwnPadOperand)) {
    rec.own_pad = static_cast<int16_t>(pad);
  } else if (rec.own_pad.get() < 0) {
    rex::GetLogger("game")->debug("AI: character {} has no own pad for pad operand 9000", rec.id.get());
  }
}

TB_GUEST_SIGNED_FUNCTION(AiSetCharacterPad, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t chr = arg1, pad = arg3 & 0xFFFF;
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, chr, arg2);
  if (other == 0) return;
  // An object's list has no running character whose own pad 9000 could name.
  if (chr == 0 && pad == static_cast<uint32_t>(kOwnPadOperand)) return;
  // The pad is resolved for the running character, not for the one being changed, so 9000 hands
  // the running character's own pad to the other.
  const uint32_t resolved = slots::AiPadNumber.Call(ctx, base, chr, pad);
  View<CharacterRecord>(base, other).own_pad = static_cast<int16_t>(resolved);
}

TB_GUEST_SIGNED_FUNCTION(AiSetReferencedCharacter, uint32_t chr, uint32_t arg2) {
  const uint32_t id = slots::ResolveCharacterId.Call(ctx, base, chr, arg2);
  View<CharacterRecord>(base, chr).target_id = static_cast<int16_t>(id);
}

TB_GUEST_SIGNED_FUNCTION(SetOtherCharacterTargetId, uint32_t chr, uint32_t other_id, uint32_t value) {
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, chr, other_id);
  if (other == 0) return;
  // The target id is likewise resolved from the running character's point of view before it is
  // stored in the other record. An unknown other character leaves everything unchanged.
  const uint32_t id = slots::ResolveCharacterId.Call(ctx, base, chr, value);
  View<CharacterRecord>(base, other).target_id = static_cast<int16_t>(id);
}
