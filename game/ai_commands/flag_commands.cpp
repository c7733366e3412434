// Commands on flag bits: the character flag byte and word, the flag word
// shared by all lists, tagged objects' words, the game flag and the two hit
// latches; with the flag routines they call.
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/flag_commands.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "characters/character_creation.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/object_records.h"
#include "stage_objects/objectives.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Byte offsets of the two object words that the commands 0xA3 to 0xA8 change and test.
constexpr uint32_t kObjectFlags = 8;
constexpr uint32_t kObjectExclusion = 12;
constexpr uint32_t kObjectPosition = 16;

// Resolves the id byte at offset `at` of the command. A result of 0 means no such character, and
// each caller below checks for it.
uint32_t find(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  return slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, at));
}

// 0x7E and 0xF8: a latch of the found character is consumed by the jump.
template <uint32_t kLatch>
AiNext take_latch(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  // Without the character there is no condition to evaluate, so the list goes on after the three
  // bytes of the command.
  if (other == 0) return AiAdvance(run, 3);
  auto& rec = View<CharacterRecord>(base, other);
  const bool set = (rec.flags20.get() & kLatch) != 0;
  // The latch is cleared in the same step that reads it, so one hit satisfies one test. A second
  // test before the next hit sees it unset.
  if (set) rec.flags20 = rec.flags20.get() & ~kLatch;
  return AiCondition(run, ctx, base, set);
}

// One body serves a set command and its clear command; the routine slot given as template argument
// is the difference. The length is 2: the command byte and the byte of bits.
template <rex::GuestFunctionSlot& kRoutine>
AiNext own_byte_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  CallGuest(ctx, base, kRoutine, {run.character, AiOperand8(base, run, 1)});
  return AiAdvance(run, 2);
}

AiNext own_byte_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  return AiCondition(run, ctx, base,
                     slots::TestCharacterBits270.Call(ctx, base, run.character, AiOperand8(base, run, 1)) != 0);
}

// Operand 1 is the character id and operand 2 the bits. The lookup happens in the called routine,
// which does nothing for an unknown id, and the list advances by 3 either way.
template <rex::GuestFunctionSlot& kRoutine>
AiNext other_byte_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, kRoutine, {run.character, AiOperand8(base, run, 1), AiOperand8(base, run, 2)});
  return AiAdvance(run, 3);
}

AiNext other_byte_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base,
                     slots::AiTestCharacterFlagBits.Call(ctx, base, run.character, AiOperand8(base, run, 1),
                                                         AiOperand8(base, run, 2)) != 0);
}

// The mask is a 32-bit operand after the command byte, hence the length of 5.
template <rex::GuestFunctionSlot& kRoutine>
AiNext global_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  CallGuest(ctx, base, kRoutine, {AiOperand32(base, run, 1)});
  return AiAdvance(run, 5);
}

AiNext global_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, slots::AiGlobalFlagsTest.Call(ctx, base, AiOperand32(base, run, 1)) != 0);
}

// Read, change and write back of one guest word. With word 0xC and mask 0x6, setting gives 0xE and
// clearing gives 0x8.
template <bool kSet>
void change_word(uint8_t* base, uint32_t address, uint32_t mask) {
  const uint32_t word = Load32(base, address);
  Store32(base, address, kSet ? word | mask : word & ~mask);
}

// Every bit of the mask has to be set, unlike the flag byte and the shared word, where one common
// bit is enough. Word 0x2 fails mask 0x6 here but would pass there; a mask of 0 passes here and
// fails there.
bool all_bits(const uint8_t* base, uint32_t address, uint32_t mask) { return (Load32(base, address) & mask) == mask; }

// Works on the word at +20 of the character record, which is separate from the flag byte that 0x94
// to 0x99 use.
template <bool kSet>
AiNext own_word_change(AiRun& run, PPCContext&, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 5);
  change_word<kSet>(base, run.character + 20, AiOperand32(base, run, 1));
  return AiAdvance(run, 5);
}

AiNext own_word_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 6);
  return AiCondition(run, ctx, base, all_bits(base, run.character + 20, AiOperand32(base, run, 1)));
}

// The id sits at offset 1 and the mask at 2 to 5, so the command is 6 bytes long. An unknown
// character changes nothing, but the list must still step over all 6.
template <bool kSet>
AiNext other_word_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  if (other != 0) change_word<kSet>(base, other + 20, AiOperand32(base, run, 2));
  return AiAdvance(run, 6);
}

// An unknown character makes the condition false, even for a mask of 0, since the lookup result is
// checked before any word is read.
AiNext other_word_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  return AiCondition(run, ctx, base, other != 0 && all_bits(base, other + 20, AiOperand32(base, run, 2)));
}

// The tagged object, when it is placed in the world.
uint32_t placed_tagged_object(PPCContext& ctx, uint8_t* base, const AiRun& run) {
  const uint32_t object = slots::TaggedObject.Call(ctx, base, AiOperand8(base, run, 1));
  // An object whose position field is 0 is treated like a missing one: changes to it are dropped
  // and tests on it are false.
  return object != 0 && View<ObjectRecord>(base, object).position != 0 ? object : 0;
}

// kWord chooses the object word by its offset, so the same body covers both words and both
// directions.
template <uint32_t kWord, bool kSet>
AiNext object_word_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed_tagged_object(ctx, base, run);
  if (object != 0) change_word<kSet>(base, object + kWord, AiOperand32(base, run, 2));
  return AiAdvance(run, 6);
}

template <uint32_t kWord>
AiNext object_word_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed_tagged_object(ctx, base, run);
  return AiCondition(run, ctx, base, object != 0 && all_bits(base, object + kWord, AiOperand32(base, run, 2)));
}

// Both commands pass the same first argument, 1, and differ in the second: 1 for 0xB5 and 0 for
// 0xB6. There are no operands, so the list advances by one byte.
template <uint32_t kClear>
AiNext game_flag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  slots::ChangeGameFlagBits.Call(ctx, base, 1u, kClear);
  return AiAdvance(run, 1);
}

// Every slot from the last to the first; the runners are not included.
template <bool kSet>
AiNext mark_all(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The count is signed so that a count of 0 starts the loop at -1 and it does not run.
  const int32_t count = static_cast<int32_t>(slots::CharacterSlotCount.Call(ctx, base));
  for (int32_t i = count - 1; i >= 0; --i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    // Setting passes over slots without a model. Clearing visits them too, so a mark does not stay
    // behind in a slot that has lost its model since it was set.
    if (kSet && View<CharacterRecord>(base, slot).model.get() == 0) continue;
    change_word<kSet>(base, slot + 20, kAllCharactersMark);
  }
  return AiAdvance(run, 1);
}

// Binds command numbers to the handlers above. Set, clear and test mostly follow one another as
// three numbers, and each handler must advance by the length its command has in the list.
TB_AI_COMMAND(0x7E, take_latch<kHitDamageLatch>)
TB_AI_COMMAND(0x94, own_byte_change<slots::SetCharacterBits270>)
TB_AI_COMMAND(0x95, own_byte_change<slots::AiClearOwnFlagBits>)
TB_AI_COMMAND(0x96, own_byte_test)
TB_AI_COMMAND(0x97, other_byte_change<slots::SetOtherCharacterBits270>)
TB_AI_COMMAND(0x98, other_byte_change<slots::AiClearCharacterFlagBits>)
TB_AI_COMMAND(0x99, other_byte_test)
TB_AI_COMMAND(0x9A, global_change<slots::SetAiGlobalFlags>)
TB_AI_COMMAND(0x9B, global_change<slots::ClearAiGlobalFlags>)
TB_AI_COMMAND(0x9C, global_test)
TB_AI_COMMAND(0x9D, own_word_change<true>)
TB_AI_COMMAND(0x9E, own_word_change<false>)
TB_AI_COMMAND(0x9F, own_word_test)
TB_AI_COMMAND(0xA0, other_word_change<true>)
TB_AI_COMMAND(0xA1, other_word_change<false>)
TB_AI_COMMAND(0xA2, other_word_test)
TB_AI_COMMAND(0xA3, object_word_change<kObjectFlags, true>)
TB_AI_COMMAND(0xA4, object_word_change<kObjectFlags, false>)
TB_AI_COMMAND(0xA5, object_word_test<kObjectFlags>)
TB_AI_COMMAND(0xA6, object_word_change<kObjectExclusion, true>)
TB_AI_COMMAND(0xA7, object_word_change<kObjectExclusion, false>)
TB_AI_COMMAND(0xA8, object_word_test<kObjectExclusion>)
TB_AI_COMMAND(0xB5, game_flag<1>)
TB_AI_COMMAND(0xB6, game_flag<0>)
TB_AI_COMMAND(0xDD, mark_all<true>)
TB_AI_COMMAND(0xDE, mark_all<false>)
TB_AI_COMMAND(0xF8, take_latch<kHitLatch>)

uint8_t& flag_byte(uint8_t* base, uint32_t chr) { return View<CharacterRecord>(base, chr).ai_flags; }

}  // namespace

TB_GUEST_FUNCTION(SetCharacterBits270) { flag_byte(base, ctx.r3.u32) |= static_cast<uint8_t>(ctx.r4.u32); }

// The inverted mask is cut to eight bits, so higher bits of the argument have no effect. Byte 0x0F
// with argument 0x05 becomes 0x0A.
TB_GUEST_FUNCTION(AiClearOwnFlagBits) { flag_byte(base, ctx.r3.u32) &= static_cast<uint8_t>(~ctx.r4.u32); }

// Returns 1 when at least one of the low eight argument bits is set in the byte, and 0 for an
// empty mask.
TB_GUEST_SIGNED_FUNCTION(TestCharacterBits270, uint32_t chr, uint32_t bits) {
  return (flag_byte(base, chr) & bits & 0xFF) != 0 ? 1 : 0;
}

TB_GUEST_FUNCTION(SetOtherCharacterBits270) {
  // The mask is taken out of its register before the lookup, because that call may overwrite the
  // argument registers.
  const uint32_t mask = ctx.r5.u32 & 0xFF;
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, ctx.r3.u32, ctx.r4.u32);
  if (other != 0) flag_byte(base, other) |= static_cast<uint8_t>(mask);
}

TB_GUEST_FUNCTION(AiClearCharacterFlagBits) {
  const uint32_t mask = ctx.r5.u32 & 0xFF;
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, ctx.r3.u32, ctx.r4.u32);
  if (other != 0) flag_byte(base, other) &= static_cast<uint8_t>(~mask);
}

// An unknown character and a character with none of the bits both give 0, so the caller cannot
// tell the two apart.
TB_GUEST_SIGNED_FUNCTION(AiTestCharacterFlagBits, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t mask = arg3 & 0xFF;
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, arg1, arg2);
  return other != 0 && (flag_byte(base, other) & mask) != 0 ? 1 : 0;
}

// Besides storing the merged word, this leaves it in r3 as a result, zero-extended to 64 bits. The
// clearing routine below leaves no new result there.
TB_GUEST_FUNCTION(SetAiGlobalFlags) {
  const uint32_t word = Load32(base, kAiGlobalFlags) | ctx.r3.u32;
  Store32(base, kAiGlobalFlags, word);
  ctx.r3.u64 = word;
}

TB_GUEST_FUNCTION(ClearAiGlobalFlags) { Store32(base, kAiGlobalFlags, Load32(base, kAiGlobalFlags) & ~ctx.r3.u32); }

// One common bit is enough: word 0x5 with argument 0x6 gives 1 through bit 2.
TB_GUEST_SIGNED_FUNCTION(AiGlobalFlagsTest,
                         uint32_t arg1) { return (Load32(base, kAiGlobalFlags) & arg1) != 0 ? 1 : 0; }

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_ai_global_flags_test{tb::StageObjectsCallsUp().ai_global_flags_test,
                                                     tb::slots::AiGlobalFlagsTest};
}  // namespace
