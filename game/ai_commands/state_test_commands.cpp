// Commands 0x23..0x3F: marks and tests of characters, moves toward the
// player or a character, the random byte and stage state A; with the tests
// and the player sight check they call.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "players/record_accessors.h"
#include "rex/logging.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;

namespace {

// Lets AI command lists mark and question characters, send them to the player or to each other,
// and branch on the answers. Each handler reads its operands from the run, calls a routine and
// passes the result to AiCondition, or steps over the command with AiAdvance. The routines called
// through slots that are defined below the command table do the real work on the character record.
// They share two clocks of memory, player_note and stamp240, which recent compares with the game
// time; the sight check writes the first and AiSawPlayerRecently reads it.
constexpr uint16_t kMarked = 0x0020;
constexpr uint16_t kFlag0002 = 0x0002;
constexpr int32_t kMovementGateLimit = 10;
// Image constants of the sight check.
constexpr uint32_t kSightConeLow = 0x82007064;
constexpr uint32_t kSightConeHigh = 0x82007068;
constexpr uint32_t kSightOddsPerDistance = 0x82007060;
constexpr uint32_t kSightSideHigh = 0x8200705C;
constexpr uint32_t kSightSideRate = 0x82007058;

CharacterRecord& chr(uint8_t* base, uint32_t address) { return View<CharacterRecord>(base, address); }

// The lookup takes the running character as well as the id; a result of 0 means that nobody was
// found, and the callers test for it.
uint32_t find(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  return slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, at));
}

// A character that is not found or has no position record stays unmarked, but the list moves on by
// two bytes either way.
AiNext mark_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  if (other != 0 && chr(base, other).position.get() != 0) {
    chr(base, other).flags18 = chr(base, other).flags18.get() | kMarked;
  }
  return AiAdvance(run, 2);
}

AiNext use_object_at_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 4);
  return AiCondition(run, ctx, base,
                     slots::AiStartObjectUse.Call(ctx, base, run.character, AiOperand16(base, run, 1)) != 0);
}

// Signed routines without arguments: a step (void()) or a test (uint32_t()).
template <auto& kRoutine, uint32_t kLength>
AiNext plain_step(AiRun& run, PPCContext& ctx, uint8_t* base) {
  kRoutine.Call(ctx, base);
  return AiAdvance(run, kLength);
}

// For tests that need no running character, which is why there is no character check here, unlike
// in own_test.
template <auto& kTest>
AiNext plain_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, kTest.Call(ctx, base) != 0u);
}

// Steps over both bytes without reaching AiCondition, so the condition of 0x27 and 0x2B never
// holds.
AiNext never(AiRun& run, PPCContext&, uint8_t*) { return AiAdvance(run, 2); }

// The mode goes unchanged to CharacterGoToPosition. Commands 0x28, 0x29 and 0x2A use 1, 0 and 2,
// the same order as 0x2C to 0x2E for a character.
template <uint32_t kMode>
AiNext go_to_player(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, slots::TryGoToPlayer.Call(ctx, base, run.character, kMode) != 0);
}

template <uint32_t kMode>
AiNext go_to_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  return AiCondition(
      run, ctx, base,
      slots::TryGoToCharacter.Call(ctx, base, run.character, AiOperand8(base, run, 1), kMode) != 0);
}

// For tests that take the character in r3 and answer in r3; own_signed_test serves those with a
// typed signature.
template <rex::GuestFunctionSlot& kTest>
AiNext own_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, CallGuest(ctx, base, kTest, {run.character}) != 0);
}

// A signed test of the running character (uint32_t(uint32_t)).
template <auto& kTest>
AiNext own_signed_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, kTest.Call(ctx, base, run.character) != 0u);
}

// 0x30 and 0x31 jump on absence.
AiNext down_or_absent(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  return AiCondition(run, ctx, base, other == 0 || slots::CharacterIsDown.Call(ctx, base, other) != 0);
}

// Differs from down_or_absent in that a character still found counts as gone once its model is 0.
AiNext gone(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  return AiCondition(run, ctx, base, other == 0 || chr(base, other).model.get() == 0);
}

AiNext random_byte(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  // The lowest bit comes from the first draw and the upper seven from the second: draws of 5 and
  // 200 give 400 + 1 = 401, stored as 145. Swapping the two draws would change the result.
  chr(base, run.character).random_byte = static_cast<uint8_t>(second * 2 + (first & 1));
  return AiAdvance(run, 1);
}

// Both comparisons are strict and unsigned, so an equal byte fails both. With the operand 64, 0x34
// holds for 0..63 and 0x35 for 65..255. The byte stays as 0x33 left it, so several compares can
// split one draw.
template <bool kBelow>
AiNext random_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  const uint8_t own = chr(base, run.character).random_byte;
  const uint8_t value = AiOperand8(base, run, 1);
  return AiCondition(run, ctx, base, kBelow ? own < value : own > value);
}

TB_AI_COMMAND(0x23, mark_character)
TB_AI_COMMAND(0x24, use_object_at_pad)
TB_AI_COMMAND(0x25, plain_step<slots::StartStageStateA, 1>)
TB_AI_COMMAND(0x26, plain_step<slots::StopStageStateA, 1>)
TB_AI_COMMAND(0x27, never)
TB_AI_COMMAND(0x28, go_to_player<1>)
TB_AI_COMMAND(0x29, go_to_player<0>)
TB_AI_COMMAND(0x2A, go_to_player<2>)
TB_AI_COMMAND(0x2B, never)
TB_AI_COMMAND(0x2C, go_to_character<1>)
TB_AI_COMMAND(0x2D, go_to_character<0>)
TB_AI_COMMAND(0x2E, go_to_character<2>)
TB_AI_COMMAND(0x2F, own_test<slots::AiActionFinished>)
TB_AI_COMMAND(0x30, down_or_absent)
TB_AI_COMMAND(0x31, gone)
TB_AI_COMMAND(0x32, own_test<slots::AiPlayerSightCheck>)
TB_AI_COMMAND(0x33, random_byte)
TB_AI_COMMAND(0x34, random_compare<true>)
TB_AI_COMMAND(0x35, random_compare<false>)
TB_AI_COMMAND(0x36, plain_test<slots::StageStateAActiveForward>)
TB_AI_COMMAND(0x37, plain_test<slots::StageStateAActive>)
TB_AI_COMMAND(0x38, plain_test<slots::StageFloat35CTest>)
TB_AI_COMMAND(0x39, own_test<slots::CharacterFlag0002Set>)
TB_AI_COMMAND(0x3A, own_test<slots::AiSawCharacterFlinch>)
TB_AI_COMMAND(0x3B, own_test<slots::AiSawCharacterFall>)
TB_AI_COMMAND(0x3C, own_signed_test<slots::CharacterCanSeePlayer>)
TB_AI_COMMAND(0x3D, own_test<slots::AiPlayerReachable>)
TB_AI_COMMAND(0x3E, own_test<slots::AiSawPlayerRecently>)
TB_AI_COMMAND(0x3F, own_test<slots::CharacterStamp240Recent>)

bool recent(const uint8_t* base, int32_t stamp) {
  // A stamp of 0 or below counts as no event. The subtraction is unsigned and only its result is
  // read as signed, so it cannot overflow: time 1000 and stamp 900 give an age of 100.
  return stamp > 0 && static_cast<int32_t>(Load32(base, kGameTime) - static_cast<uint32_t>(stamp)) < kRecentTicks;
}

// The gate is a global shared by all characters, set to 0 by ResetAiGlobals: 9 still lets a
// character move, 10 refuses.
bool may_move(const uint8_t* base, uint32_t c) {
  return CharacterFreeForAction(base, c) && static_cast<int32_t>(Load32(base, kAiMovementGate)) < kMovementGateLimit;
}

// The place is passed as an address 12 bytes into the position record, together with the triangle
// it lies on.
uint32_t go_to_position(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t position, uint32_t mode) {
  auto& p = View<PositionRecord>(base, position);
  return slots::CharacterGoToPosition.Call(ctx, base, c, position + 12, static_cast<uint32_t>(p.triangle), mode);
}

// Truncation toward zero to 32 bits as the guest converts: NaN gives the
// lowest value, values too large saturate.
int32_t truncate(float v) {
  // NaN differs from itself, so this catches it first. The range checks must come before the cast,
  // since C++ leaves an out-of-range conversion undefined; -2147483648 itself still fits and goes
  // through the cast.
  if (v != v) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// Returns 0 without asking for the player when the character may not move; otherwise it hands back
// the answer of the movement routine.
TB_GUEST_SIGNED_FUNCTION(TryGoToPlayer, uint32_t c, uint32_t mode) {
  if (!may_move(base, c)) {
    return 0;
  }
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  return go_to_position(ctx, base, c, body, mode);
}

// The target needs both a model and a position record; without either, the result is 0 and no
// movement starts.
TB_GUEST_SIGNED_FUNCTION(TryGoToCharacter, uint32_t c, uint32_t id, uint32_t mode) {
  if (!may_move(base, c)) {
    return 0;
  }
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, c, id);
  if (other == 0 || chr(base, other).model.get() == 0 || chr(base, other).position.get() == 0) {
    return 0;
  }
  return go_to_position(ctx, base, c, chr(base, other).position.get(), mode);
}

// Reads a different bit of flags18 from the one that 0x23 sets, so marking a character does not
// make this test true.
TB_GUEST_FUNCTION(CharacterFlag0002Set) { ctx.r3.u64 = (chr(base, ctx.r3.u32).flags18.get() & kFlag0002) != 0; }

TB_GUEST_FUNCTION(CharacterStamp240Recent) { ctx.r3.u64 = recent(base, chr(base, ctx.r3.u32).stamp240.get()); }

TB_GUEST_FUNCTION(AiSawPlayerRecently) { ctx.r3.u64 = recent(base, chr(base, ctx.r3.u32).player_note.get()); }

// Gives the same answer as StageStateAActive, so commands 0x36 and 0x37 test the same state.
TB_GUEST_SIGNED_FUNCTION(StageStateAActiveForward) { return slots::StageStateAActive.Call(ctx, base); }

// A negative entry means nothing was noticed, so 0 already counts as seen. Entry 0 serves flinches
// and entry 1 falls.
TB_GUEST_FUNCTION(AiSawCharacterFlinch) { ctx.r3.u64 = chr(base, ctx.r3.u32).noticed[0].get() >= 0; }

TB_GUEST_FUNCTION(AiSawCharacterFall) { ctx.r3.u64 = chr(base, ctx.r3.u32).noticed[1].get() >= 0; }

TB_GUEST_FUNCTION(AiActionFinished) {
  // Kept in a local because the calls below overwrite r3, which also carries the answer.
  const uint32_t c = ctx.r3.u32;
  switch (chr(base, c).action) {
    case 1:
      // Standing is finished only when CharacterStandStep has cleared both the rise and the turn.
      ctx.r3.u64 = chr(base, c).stand.settling == 0 && chr(base, c).stand.turning == 0;
      return;
    case kActionAnimation: {
      if (chr(base, c).play_animation.finished != 0) {
        ctx.r3.u64 = 1;
        return;
      }
      const uint32_t model = chr(base, c).model.get();
      const float zero = ImageFloat(base, kConstA80);
      slots::AnimSpeed.Call(ctx, base, model);
      // Each float result has to be copied out before the next call, which returns its own value
      // in f1.
      const float speed = static_cast<float>(ctx.f1.f64);
      slots::AnimCurrentFrame.Call(ctx, base, model);
      const float frame = static_cast<float>(ctx.f1.f64);
      // Played forward or at a standstill, the animation is done on reaching its end frame; played
      // backward, on coming down to frame zero.
      if (!(speed < zero)) {
        ctx.r3.u64 = !(frame < slots::AnimEndFrame.Call(ctx, base, model));
      } else {
        ctx.r3.u64 = !(frame > zero);
      }
      return;
    }
    case 14:
      ctx.r3.u64 = 1;
      return;
    default:
      ctx.r3.u64 = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(AiStartObjectUse, uint32_t c, uint32_t arg2) {
  // Only the low 16 bits are the operand, so the comparison with the own-pad value is not upset by
  // the rest of the register.
  const uint32_t operand = arg2 & 0xFFFF;
  const auto started = [&] {
    uint32_t number = operand;
    if (number == static_cast<uint32_t>(kOwnPadOperand)) {
      number = slots::AiPadNumber.Call(ctx, base, c, number);
      // A negative own number names no object.
      if (static_cast<int32_t>(number) < 0) return false;
    }
    // Every check comes before StartAction19, so a refusal leaves the character's action as it
    // was. The object must exist and pass its state test.
    if (!CharacterFreeForAction(base, c)) return false;
    const uint32_t object = slots::FindActiveObjectByNumber.Call(ctx, base, number);
    if (object == 0 || slots::ObjectStateTest.Call(ctx, base, object) == 0) return false;
    slots::StartAction19.Call(ctx, base, c);
    return true;
  }();
  return started ? 1 : 0;
}

TB_GUEST_FUNCTION(AiPlayerSightCheck) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t own = chr(base, c).position.get();
  auto& op = View<PositionRecord>(base, own);
  const float facing = slots::ModelRootStateValue.Call(ctx, base, chr(base, c).model.get());
  const float dx = bp.x - op.x;
  const float dz = bp.z - op.z;
  const float dy = bp.y - op.y;
  slots::AngleOfVector2.Call(ctx, base, dx, dz);
  float rel = static_cast<float>(ctx.f1.f64) - facing;
  // Brings the angle into 0 up to a full turn, which the cone and side tests below rely on.
  if (rel < ImageFloat(base, kConstA80)) rel = rel + ImageFloat(base, kFullTurnRadians);
  // This is the squared distance, height included, so the limits compared with it are squared too.
  const float d = std::fma(dx, dx, std::fma(dz, dz, dy * dy));
  // A character that saw the player recently skips the cone, range and chance tests and needs only
  // a line of sight, so it does not lose the player by merely turning away.
  if (!recent(base, chr(base, c).player_note.get())) {
    // Straight ahead lies at both ends of the range, near 0 and near a full turn, hence the two
    // halves joined by "or".
    const bool in_cone = rel < ImageFloat(base, kSightConeLow) || rel > ImageFloat(base, kSightConeHigh);
    const float range = chr(base, c).sight_range.get();
    const float range2 = range * range;
    const bool in_range =
        d < range2 * ImageFloat(base, kConst36E8) || d < ImageFloat(base, kConst4564);
    if (!in_cone || !in_range) {
      ctx.r3.u64 = 0;
      return;
    }
    TB_CALL(ViewCutoffDistanceSquared);
    if (!(d < static_cast<float>(ctx.f1.f64))) {
      ctx.r3.u64 = 0;
      return;
    }
    const int32_t odds = truncate(ImageFloat(base, kSightOddsPerDistance) * std::sqrt(d));
    int32_t n = odds;
    if (ImageFloat(base, kConst374C) < rel && rel < ImageFloat(base, kSightSideHigh)) {
      // Folds the right and left sides together, giving the smaller angle away from straight
      // ahead.
      const float a = rel > ImageFloat(base, kHalfTurn) ? ImageFloat(base, kFullTurnRadians) - rel : rel;
      const int32_t q = truncate(ImageFloat(base, kSightSideRate) * (a - ImageFloat(base, kConst374C)));
      // Multiplied as unsigned so that overflow wraps instead of being undefined: odds of 10 with
      // q at -3 give 10 * 4 = 40.
      n = static_cast<int32_t>(static_cast<uint32_t>(odds) * (1u - static_cast<uint32_t>(q)));
    }
    // The draw passes when it divides evenly by m, so m = 5 lets about one check in five through
    // and m = 1 every one. A larger distance feeds in larger odds and so makes a sighting rarer.
    const uint32_t m =
        slots::ReduceByCharacterRating.Call(ctx, base, c, static_cast<int32_t>(n)) + 1u;
    const uint32_t first = slots::RandomInt.Call(ctx, base);
    const uint32_t second = slots::RandomInt.Call(ctx, base);
    const uint32_t draw = (first & 1) + 2 * second;
    // A scaling of -1 leaves no divisor: the draw then decides nothing and
    // the line of sight alone does.
    if (m != 0 && draw % m != 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const uint32_t seen = slots::CharacterCanSeePlayer.Call(ctx, base, c);
  if (seen != 0) {
    const uint32_t now = slots::GetPlayerBodyObject.Call(ctx, base);
    // Stamping the time opens the recent period tested above, and each later success renews it.
    // The 16 bytes copied below keep where the player was at that moment.
    chr(base, c).player_note = static_cast<int32_t>(Load32(base, kGameTime));
    for (uint32_t k = 0; k < 16; k += 4) Store32(base, c + 216 + k, Load32(base, now + 12 + k));
  }
  ctx.r3.u64 = seen;
}

TB_GUEST_FUNCTION(AiPlayerReachable) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t own = chr(base, c).position.get();
  auto& op = View<PositionRecord>(base, own);
  // The guest routines take addresses, so the values live in a guest frame: the triangle at 0,
  // then two 12-byte points at 4 and 16, 28 of the 32 bytes.
  GuestFrame frame(ctx, 32);
  const uint32_t triangle = frame.locals();
  const uint32_t first = frame.locals() + 4;
  const uint32_t second = frame.locals() + 16;
  // The walk gets a copy by address, so the character's own record is not what it is handed.
  Store32(base, triangle, op.triangle);
  TB_CALL(ClearCollisionResult);
  if (slots::CollisionWalkTilesPlain.Call(ctx, base, triangle, static_cast<float>(op.x), static_cast<float>(op.z),
                                          static_cast<float>(bp.x), static_cast<float>(bp.z)) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  slots::GetCollisionResult.Call(ctx, base, first, second);
  // Each point is tried as the corner of a two-leg path from the character to the player. The
  // first that returns exactly 1 settles the answer, so the second is tested only if the first
  // fails.
  for (const uint32_t corner : {first, second}) {
    const uint32_t clear = slots::CharacterTwoLegClear.Call(ctx, base, c, own + 12, static_cast<uint32_t>(op.triangle),
                                                            corner, body + 12,
                                                            static_cast<uint32_t>(bp.triangle), 0u);
    if (clear == 1) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
