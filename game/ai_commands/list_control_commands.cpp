// Commands 0x05 to 0x0D: list switches and the return list, the animation
// command and the simple action starters, with the two guarded starters
// they reach.
#include "ai_commands/ai_commands.h"
#include "ai_commands/ai_lists.h"
#include "character_models/character_models.h"
#include "characters/character_ids.h"
#include "characters/characters.h"
#include "stage_objects/object_records.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Marks a frame operand as not given. play_animation reads 0xFFFF as start 0 or as end -1, so a
// list cannot name frame 65535 itself.
constexpr uint32_t kNoFrame = 0xFFFF;

// Layout: the id at +1, the 16-bit list id at +2, four bytes in all. The own-list branch skips
// AiAdvance because the offset already belongs to the new list; adding 4 would start it in the
// middle.
AiNext set_list(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t id = AiOperand8(base, run, 1);
  const uint32_t list_id = AiOperand16(base, run, 2);
  if (id == kIdSelf) {
    // Tested before any lookup, so an object's own list switches too.
    run.list = slots::FindAiList.Call(ctx, base, list_id);
    run.offset = 0;
    return AiNext::kGoOn;
  }
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, run.character, id);
  if (other != 0) {
    const uint32_t list = slots::FindAiList.Call(ctx, base, list_id);
    auto& rec = View<CharacterRecord>(base, other);
    // The offset is reset with the list, since an offset kept from the old list would point into
    // the middle of the new one. The delay is cleared so that it does not carry over. The running
    // list itself is untouched and goes on behind this command.
    rec.ai_list = list;
    rec.ai_offset = 0;
    rec.ai_delay = 0;
  }
  return AiAdvance(run, 4);
}

// Keeps only the id and looks nothing up, so an id that names no list shows only when
// go_to_return_list resolves it.
AiNext set_return_list(AiRun& run, PPCContext&, uint8_t* base) {
  const uint16_t list_id = static_cast<uint16_t>(AiOperand16(base, run, 1));
  if (run.character != 0) {
    View<CharacterRecord>(base, run.character).return_list = list_id;
  } else {
    Store16(base, run.object() + kObjectReturnList, list_id);
  }
  return AiAdvance(run, 3);
}

// Starts the return list from its beginning, not from where it was once left. The stored id stays,
// so a list may return to it again. If the lookup gives 0, the loop in RunAiCommands stops the
// run.
AiNext go_to_return_list(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list_id = run.character != 0 ? View<CharacterRecord>(base, run.character).return_list.get()
                                              : Load16(base, run.object() + kObjectReturnList);
  run.list = slots::FindAiList.Call(ctx, base, list_id);
  run.offset = 0;
  return AiNext::kGoOn;
}

// A starter of the running character whose result the list ignores; an
// object's list has no character to start.
template <rex::GuestFunctionSlot& kStarter>
AiNext start_action(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (run.character != 0) CallGuest(ctx, base, kStarter, {run.character});
  return AiAdvance(run, 1);
}

// Nine bytes: animation at +1, start at +3, end at +5, options at +7, wait at +8. A character goes
// through the guarded starter, which may refuse, and the list moves on either way. Only an object
// in object40 has an animation path here; for one in object39 the command does nothing.
AiNext play_animation(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t animation = AiOperand16(base, run, 1);
  const uint32_t start_operand = AiOperand16(base, run, 3), end_operand = AiOperand16(base, run, 5);
  const uint32_t start = start_operand == kNoFrame ? 0 : start_operand;
  // Signed, so that -1 can stand beside the real frames: operand 100 gives 100, operand 0xFFFF
  // gives -1, which the character's starter receives as 0xFFFFFFFF.
  const int32_t end = end_operand == kNoFrame ? -1 : static_cast<int32_t>(end_operand);
  const uint32_t options = AiOperand8(base, run, 7), wait = AiOperand8(base, run, 8);
  if (run.character != 0) {
    CallGuest(ctx, base, slots::TryStartAnimationAction,
              {run.character, animation, start, static_cast<uint32_t>(end), options, wait});
  } else if (run.object40 != 0) {
    const uint32_t model = View<ObjectRecord>(base, run.object40).model;
    const uint32_t record = Load32(base, kObjectAnimTable + 4 * animation);
    // An object's animation 0 (a player's copy has none of the table) is no
    // animation: the object keeps its pose.
    if (record == 0) {
      NoteUnplacedZero(kObjectAnimTable, "kObjectAnimTable", "scripted objects do not play their animations");
      return AiAdvance(run, 9);
    }
    slots::AnimStart.Call(ctx, base, model, record, static_cast<uint32_t>(0), static_cast<float>(start),
                          ImageFloat(base, kObjectAnimSpeed), static_cast<float>(wait));
    // With no end frame given, the end set by the start is left alone.
    if (end != -1) {
      slots::AnimSetEndFrame.Call(ctx, base, model, static_cast<float>(end));
    }
  }
  return AiAdvance(run, 9);
}

// For an object's list the test is false before any character record is read.
AiNext in_animation_action(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base,
                     run.character != 0 && View<CharacterRecord>(base, run.character).action == kActionAnimation);
}

TB_AI_COMMAND(0x05, set_list)
TB_AI_COMMAND(0x06, set_return_list)
TB_AI_COMMAND(0x07, go_to_return_list)
TB_AI_COMMAND(0x08, start_action<slots::AiStartStanding>)
TB_AI_COMMAND(0x09, start_action<slots::AiStartHoldPose>)
TB_AI_COMMAND(0x0A, play_animation)
TB_AI_COMMAND(0x0B, in_animation_action)
TB_AI_COMMAND(0x0C, start_action<slots::AiStartPlayerReaction>)
TB_AI_COMMAND(0x0D, start_action<slots::TryStartAction18WithAnim>)

}  // namespace

// Answers 1 when the action was started and 0 when the character was not free. The guard takes no
// context, so the argument registers still hold the caller's values for the call below.
TB_GUEST_FUNCTION(TryStartAnimationAction) {
  if (!CharacterFreeForAction(base, ctx.r3.u32)) {
    ctx.r3.u64 = 0;
    return;
  }
  TB_CALL(CharacterStartPlayAnimation);  // r3..r8 as they came
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(TryStartAction18WithAnim) {
  const uint32_t chr = ctx.r3.u32;
  if (!CharacterFreeForAction(base, chr)) {
    ctx.r3.u64 = 0;
    return;
  }
  slots::CharacterStartReaction.Call(ctx, base, chr);
  // Set after the call, so the answer is 1 whatever the starter left in r3.
  ctx.r3.u64 = 1;
}
