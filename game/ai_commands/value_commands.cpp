// Commands on the running character's values: state bytes, the two
// saturating counters, plain bytes and floats, health and the firing tests.
#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "players/record_accessors.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Lets a script set and test values in character records: ranges, plain bytes, health and two byte
// counters. Setters write straight into the running character's record or call a slot, then move
// the list on by the command's length. Tests work out a yes or no and pass it to AiCondition.
// Templates give the below and above forms, and the two counters, one shared body each. Health
// steps and health tests scale their operands by the same image constant, so their amounts are
// comparable.
CharacterRecord& own(uint8_t* base, const AiRun& run) { return View<CharacterRecord>(base, run.character); }

AiNext hit_counter_above(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  // Both sides are widened to signed 32 bits. The operand byte is unsigned, so thresholds run from
  // 0 to 255.
  return AiCondition(run, ctx, base, int32_t{own(base, run).hit_counter} > int32_t{AiOperand8(base, run, 1)});
}

template <bool kBelow>
AiNext state_byte_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(slots::GetCharacterByte10.Call(ctx, base,
                                                                                                  run.character)));
  const int32_t operand = AiOperand8(base, run, 1);
  // An equal value fails both the below and the above form.
  return AiCondition(run, ctx, base, kBelow ? value < operand : value > operand);
}

template <bool kBelow>
AiNext health_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Checks the raw word, not the float. A zero here would make every scaled threshold 0, and the
  // note says what scripts then experience.
  if (Load32(base, kConst4180) == 0)
    NoteUnplacedZero(kConst4180, "kConst4180",
                     "a script's health tests compare with 0 and its health steps change nothing; a match's start "
                     "view does not speed its circling");
  const float threshold = AiScaled(base, AiOperand8(base, run, 2), kConst4180);
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, 1));
  // When no such character exists neither form is evaluated, and the list goes on after the four
  // bytes of this command.
  if (other == 0) return AiAdvance(run, 4);
  const auto& rec = View<CharacterRecord>(base, other);
  // The record keeps total and damage apart, so remaining health is their difference: 8 with 3
  // damage leaves 5. Damage beyond the total gives a negative number, which is below any threshold
  // of 0 or more.
  const float remaining = rec.amount256.get() - rec.damage.get();
  return AiCondition(run, ctx, base, kBelow ? remaining < threshold : remaining > threshold);
}

template <bool kBelow>
AiNext player_float_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (Load32(base, kConst4188) == 0)
    NoteUnplacedZero(kConst4188, "kConst4188", "a script's tests of the player's float compare with 0");
  const float threshold = AiScaled(base, AiOperand8(base, run, 1), kConst4188);
  // The player's float comes back in f1 and is read at once. This test concerns the player, so it
  // has no check for a running character.
  TB_CALL(GetCurrentPlayerFloat484);
  const float value = static_cast<float>(ctx.f1.f64);
  return AiCondition(run, ctx, base, kBelow ? value < threshold : value > threshold);
}

// Answers a reference into the record, so the commands below change the counter in place.
template <size_t kCounter>
uint8_t& counter(uint8_t* base, const AiRun& run) {
  return kCounter == 0 ? own(base, run).counter_a : own(base, run).counter_b;
}

template <size_t kCounter>
AiNext counter_set(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  counter<kCounter>(base, run) = AiOperand8(base, run, 1);
  return AiAdvance(run, 2);
}

template <size_t kCounter>
AiNext counter_add(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  uint8_t& c = counter<kCounter>(base, run);
  const uint8_t amount = AiOperand8(base, run, 1);
  // The room left is tested before adding, because a byte would wrap. With c 250 and amount 10,
  // 245 < 250 gives 255; with c 245 the sum is exactly 255 and needs no clamp.
  c = 255 - amount < c ? 255 : static_cast<uint8_t>(c + amount);
  return AiAdvance(run, 2);
}

template <size_t kCounter>
AiNext counter_subtract(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  uint8_t& c = counter<kCounter>(base, run);
  const uint8_t amount = AiOperand8(base, run, 1);
  // Stops at 0 instead of wrapping: 5 minus 10 gives 0, where a plain byte subtraction would give
  // 251.
  c = c < amount ? 0 : static_cast<uint8_t>(c - amount);
  return AiAdvance(run, 2);
}

template <size_t kCounter>
AiNext counter_below(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  return AiCondition(run, ctx, base, counter<kCounter>(base, run) < AiOperand8(base, run, 1));
}

template <size_t kCounter>
AiNext counter_below_random(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  // The random byte is read, not drawn, here. Testing twice gives the same answer unless the
  // counter or that byte changes in between. A counter of 100 passes for values from 101 up.
  return AiCondition(run, ctx, base, counter<kCounter>(base, run) < own(base, run).random_byte);
}

AiNext set_hearing(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  // The operand becomes the range unscaled. Hearing takes 16 bits and so reaches 65535, while
  // sight below takes one byte and ends at 255.
  own(base, run).hearing_range = static_cast<float>(AiOperand16(base, run, 1));
  return AiAdvance(run, 3);
}

AiNext set_sight(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  own(base, run).sight_range = static_cast<float>(AiOperand8(base, run, 1));
  return AiAdvance(run, 2);
}

// kField is a byte offset from the start of the record, so a change to the record's layout must be
// matched in the command table below.
template <uint32_t kField>
AiNext set_byte(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  Store8(base, run.character + kField, AiOperand8(base, run, 1));
  return AiAdvance(run, 2);
}

AiNext set_id(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  // The operand is an unsigned byte, so a script can give ids 0 to 255 only, although the field is
  // 16 bits wide.
  own(base, run).id = static_cast<int16_t>(AiOperand8(base, run, 1));
  return AiAdvance(run, 2);
}

// The slot to call is a template argument, so both health commands share this operand reading and
// scaling and differ only in the routine that applies the amount.
template <auto& kStep>
AiNext health_step(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  kStep.Call(ctx, base, run.character, AiScaled(base, AiOperand16(base, run, 1), kConst4180));
  return AiAdvance(run, 3);
}

AiNext firing_held_shot(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  const auto& rec = own(base, run);
  // All three must hold: the firing action, attack state 0 and target flag 0x40. The plain firing
  // test below needs only the first.
  return AiCondition(run, ctx, base,
                     rec.action == kActionFiring && rec.attack.state == 0 &&
                         (rec.attack.target_flags & 0x40) != 0);
}

AiNext firing(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, own(base, run).action == kActionFiring);
}

TB_AI_COMMAND(0x79, hit_counter_above)
TB_AI_COMMAND(0x7A, state_byte_compare<true>)
TB_AI_COMMAND(0x7B, state_byte_compare<false>)
TB_AI_COMMAND(0x7C, health_compare<true>)
TB_AI_COMMAND(0x7D, health_compare<false>)
TB_AI_COMMAND(0x7F, player_float_compare<true>)
TB_AI_COMMAND(0x80, player_float_compare<false>)
TB_AI_COMMAND(0x81, counter_set<0>)
TB_AI_COMMAND(0x82, counter_add<0>)
TB_AI_COMMAND(0x83, counter_subtract<0>)
TB_AI_COMMAND(0x84, counter_below<0>)
TB_AI_COMMAND(0x85, counter_below_random<0>)
TB_AI_COMMAND(0x86, counter_set<1>)
TB_AI_COMMAND(0x87, counter_add<1>)
TB_AI_COMMAND(0x88, counter_subtract<1>)
TB_AI_COMMAND(0x89, counter_below<1>)
TB_AI_COMMAND(0x8A, counter_below_random<1>)
TB_AI_COMMAND(0x8B, set_hearing)
TB_AI_COMMAND(0x8C, set_sight)
TB_AI_COMMAND(0x8D, set_byte<16>)
TB_AI_COMMAND(0x8E, set_id)
TB_AI_COMMAND(0x8F, health_step<slots::AiCommand8FStep>)
TB_AI_COMMAND(0x90, health_step<slots::AiCommand90Step>)
TB_AI_COMMAND(0x91, set_byte<3>)
TB_AI_COMMAND(0x92, set_byte<13>)
TB_AI_COMMAND(0x93, set_byte<2>)
TB_AI_COMMAND(0xE7, firing_held_shot)
TB_AI_COMMAND(0xE8, firing)

}  // namespace

TB_GUEST_SIGNED_FUNCTION(GetCharacterByte10, uint32_t arg1) {
  return View<CharacterRecord>(base, arg1).state_byte;
}
