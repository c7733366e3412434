// Commands 0x6D..0x78: objectives, the pad choice from the route network,
// difficulty, two game floats, the stage number and the character's byte
// +11; with the pad choosers they call.
#include "active_objects/active_objects.h"
#include "characters/route_network.h"
#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "stage_words/stage_words.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// These two modes follow the route network. Other modes are directions, which
// FindWaypointInDirection turns into an angle.
constexpr uint32_t kRouteToward = 16;
constexpr uint32_t kRouteNext = 32;
// The number of waypoints asked of the path search. CharacterPickPad reserves 16 bytes for them,
// so raising this above 4 needs a larger frame.
constexpr uint32_t kRouteBuffer = 3;

CharacterRecord& chr(uint8_t* base, uint32_t address) { return View<CharacterRecord>(base, address); }

// Signed result against the unsigned operand byte.
template <bool kResultBelow>
bool compare(int32_t result, uint8_t operand) {
  // Strict in both directions: result 5 against operand 5 satisfies neither form. The operand
  // widens to 0 to 255, so a negative result is below every operand.
  return kResultBelow ? result < static_cast<int32_t>(operand) : static_cast<int32_t>(operand) < result;
}

// The number is checked against the count first, so no status is asked for an objective past the
// end. Only status 1 counts as complete.
AiNext objective_complete(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint8_t number = AiOperand8(base, run, 1);
  const auto count = static_cast<int32_t>(static_cast<uint32_t>(slots::ObjectiveCount.Call(ctx, base)));
  const bool complete =
      static_cast<int32_t>(number) < count && static_cast<uint32_t>(slots::ObjectiveStatus.Call(ctx, base,
                                                                                                static_cast<int32_t>(number))) == 1;
  return AiCondition(run, ctx, base, complete);
}

// The jump is taken when the chooser found a pad. The pad itself goes into the character's record,
// where it stays for later commands.
template <rex::GuestFunctionSlot& kChooser>
AiNext choose_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  return AiCondition(run, ctx, base, CallGuest(ctx, base, kChooser, {run.character, AiOperand8(base, run, 1)}) != 0);
}

// One handler for difficulty and stage: the getter and the direction of the comparison are
// template arguments, so each command byte has its own instance.
template <auto& kValue, bool kResultBelow>
AiNext integer_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const auto value = static_cast<int32_t>(kValue.Call(ctx, base));
  return AiCondition(run, ctx, base, compare<kResultBelow>(value, AiOperand8(base, run, 1)));
}

// Needs a character, unlike integer_compare, because the value is read from the running
// character's record.
AiNext byte11_below(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  const auto value = static_cast<int32_t>(slots::GetCharacterByte11.Call(ctx, base, run.character));
  return AiCondition(run, ctx, base, compare<true>(value, AiOperand8(base, run, 1)));
}

// The 16-bit operand is the threshold, taken as a whole number for the first float and multiplied
// by a scale for the second. Equality satisfies neither direction.
template <rex::GuestFunctionSlot& kRead, bool kScaled, bool kBelow>
AiNext float_compare(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t operand = AiOperand16(base, run, 1);
  if (kScaled && Load32(base, kGameFloatBScale) == 0)
    NoteUnplacedZero(kGameFloatBScale, "kGameFloatBScale", "a script's test of the second game float compares with 0");
  const float threshold = kScaled ? AiScaled(base, operand, kGameFloatBScale) : static_cast<float>(operand);
  CallGuest(ctx, base, kRead, {});
  // The reader returns its value in f1, so it is taken before any other call can overwrite the
  // register.
  const auto value = static_cast<float>(ctx.f1.f64);
  return AiCondition(run, ctx, base, kBelow ? value < threshold : value > threshold);
}

TB_AI_COMMAND(0x6D, objective_complete)
TB_AI_COMMAND(0x6E, choose_pad<slots::CharacterPickPad>)
TB_AI_COMMAND(0x6F, choose_pad<slots::AiChoosePadNearPlayer>)
TB_AI_COMMAND(0x70, integer_compare<slots::CurrentDifficulty, true>)
TB_AI_COMMAND(0x71, integer_compare<slots::CurrentDifficulty, false>)
TB_AI_COMMAND(0x72, float_compare<slots::ReadAiGameFloatA, false, true>)
TB_AI_COMMAND(0x73, float_compare<slots::ReadAiGameFloatA, false, false>)
TB_AI_COMMAND(0x74, float_compare<slots::ReadAiGameFloatB, true, true>)
TB_AI_COMMAND(0x75, float_compare<slots::ReadAiGameFloatB, true, false>)
TB_AI_COMMAND(0x76, integer_compare<slots::CurrentStage, true>)
TB_AI_COMMAND(0x77, integer_compare<slots::CurrentStage, false>)
TB_AI_COMMAND(0x78, byte11_below)

uint32_t waypoint_pad(const uint8_t* base, uint32_t waypoint) { return Load32(base, waypoint) & 0xFFFF; }

// Stores a chosen pad in +276; a pad of -1 or below is no choice.
uint32_t store_pad(uint8_t* base, uint32_t c, int32_t pad) {
  // The failure value 0xFFFFFFFF of FindWaypointInDirection arrives here as -1. On refusal the pad
  // chosen earlier stays in the record.
  if (pad < 0) return 0;
  chr(base, c).own_pad = static_cast<int16_t>(pad);
  return 1;
}

// The angle travels in f1 and the mode in the fourth argument. The 0 only fills the third place,
// which FindWaypointInDirection does not read.
uint32_t find_in_direction(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t room, uint32_t mode,
                           float facing) {
  ctx.f1.f64 = facing;
  return CallGuest(ctx, base, slots::FindWaypointInDirection, {position, room, 0, mode});
}

}  // namespace

// Returns 1 in r3 if a pad was stored, else 0. The two route modes work with the waypoints nearest
// the character and the player's body; every other mode looks for a pad in a direction from the
// character.
TB_GUEST_FUNCTION(CharacterPickPad) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t mode = ctx.r4.u32 & 0xFF;
  const uint32_t own = chr(base, c).position.get();
  auto& op = View<PositionRecord>(base, own);
  if (mode == kRouteToward || mode == kRouteNext) {
    const uint32_t from = slots::FindWaypointNearPoint.Call(ctx, base, own + 12, static_cast<uint32_t>(op.triangle));
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    auto& bp = View<PositionRecord>(base, body);
    const uint32_t to = slots::FindWaypointNearPoint.Call(ctx, base, body + 12, static_cast<uint32_t>(bp.triangle));
    // A route needs both ends on the network; if either is missing, the stored pad is left as it
    // was.
    if (from == 0 || to == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    uint32_t chosen = 0;
    if (mode == kRouteToward) {
      GuestFrame frame(ctx, 16);
      const uint32_t buffer = frame.locals();
      // Fewer than three waypoints on the path give no choice: with a count of 2, chosen stays 0
      // and the function returns 0. With 3, the entry at buffer + 4 is taken, one step beyond the
      // start.
      const auto count =
          static_cast<int32_t>(slots::WaypointPathStep.Call(ctx, base, from, to, buffer,
                                                            static_cast<int32_t>(kRouteBuffer)));
      if (count >= static_cast<int32_t>(kRouteBuffer)) chosen = Load32(base, buffer + 4);  // the second waypoint
    } else {
      chosen = slots::NextWaypointAwayFrom.Call(ctx, base, from, to);
    }
    ctx.r3.u64 = chosen != 0 ? store_pad(base, c, static_cast<int32_t>(waypoint_pad(base, chosen))) : 0;
    return;
  }
  // The direction is relative to where the character's model faces, while AiChoosePadNearPlayer
  // uses the player's heading.
  const auto facing = slots::ModelRootStateValue.Call(ctx, base, chr(base, c).model.get());
  const uint32_t pad = find_in_direction(ctx, base, own + 12, op.triangle, mode, facing);
  ctx.r3.u64 = store_pad(base, c, static_cast<int32_t>(pad));
}

// The route modes are the same as in CharacterPickPad, whose result stays in r3 as the answer. For
// a direction the search starts at the player's body, yet the pad is stored for the character in
// r3.
TB_GUEST_FUNCTION(AiChoosePadNearPlayer) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t mode = ctx.r4.u32 & 0xFF;
  if (mode == kRouteToward || mode == kRouteNext) {
    CallGuest(ctx, base, slots::CharacterPickPad, {c, mode});
    return;
  }
  TB_CALL(CurrentPlayerHeadingRadians);
  // Copied out of f1 at once, because the next call may change the register.
  const auto heading = static_cast<float>(ctx.f1.f64);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t pad = find_in_direction(ctx, base, body + 12, bp.triangle, mode, heading);
  ctx.r3.u64 = store_pad(base, c, static_cast<int32_t>(pad));
}

// Returns a pad number, or 0xFFFFFFFF if nothing fits. It tries the waypoint nearest the point and
// then that waypoint's direct neighbours, and the first match wins, not the best aligned one.
TB_GUEST_FUNCTION(FindWaypointInDirection) {
  const uint32_t position = ctx.r3.u32;
  const uint32_t room = ctx.r4.u32;
  const uint32_t mode = ctx.r6.u32;
  float direction = static_cast<float>(ctx.f1.f64);
  const uint32_t start = slots::FindWaypointNearPoint.Call(ctx, base, position, room);
  if (start == 0) {
    ctx.r3.u64 = 0xFFFFFFFFu;
    return;
  }
  // Modes 1, 2 and 4 select the three floats at kModeAngles, at +0, +4 and +8. Any other mode adds
  // no angle.
  const int slot = mode == 1 ? 0 : mode == 2 ? 1 : mode == 4 ? 2 : -1;
  UnplacedDataMissing(base, kModeAngles, 12, "kModeAngles, kFarSide",
                      "a guard looking for a pad to its side or behind looks straight ahead, and no pad lies "
                      "in a direction");
  if (slot >= 0) direction += ImageFloat(base, kModeAngles + 4 * slot);
  const float full = ImageFloat(base, kFullTurnRadians);
  // Takes off at most one turn, and an exact full turn becomes 0. With a full turn of about 6.28,
  // a direction of 7.0 becomes about 0.72.
  if (!(full > direction)) direction -= full;
  const auto in_direction = [&](uint32_t waypoint) {
    // Set again for every waypoint, because the test calls AngleOfVector2, which leaves its own
    // result in f1.
    ctx.f1.f64 = direction;
    return CallGuest(ctx, base, slots::WaypointInDirection, {waypoint, position}) == 1;
  };
  if (in_direction(start)) {
    ctx.r3.u64 = waypoint_pad(base, start);
    return;
  }
  const uint32_t table = Load32(base, kSetupSections);
  const uint32_t neighbours = View<Waypoint>(base, start).neighbours;
  // A negative index ends the neighbour list, and an address of 0 means there is none. The bound
  // on k stops a list that lacks its end mark.
  for (uint32_t k = 0; neighbours != 0 && k < 0x10000; ++k) {
    const auto index = static_cast<int32_t>(Load32(base, neighbours + 4 * k));
    if (index < 0) break;
    const uint32_t waypoint = table + kWaypointRecordSize * static_cast<uint32_t>(index);
    if (in_direction(waypoint)) {
      ctx.r3.u64 = waypoint_pad(base, waypoint);
      return;
    }
  }
  ctx.r3.u64 = 0xFFFFFFFFu;
}

// Answers 1 if the waypoint's pad lies roughly in the given direction from the point, else 0.
TB_GUEST_FUNCTION(WaypointInDirection) {
  const uint32_t waypoint = ctx.r3.u32;
  const uint32_t position = ctx.r4.u32;
  const auto direction = static_cast<float>(ctx.f1.f64);
  const uint32_t pad = PadAddress(base, static_cast<int32_t>(waypoint_pad(base, waypoint)));
  auto& pad_rec = View<StagePad>(base, pad);
  if (pad == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const auto& at = View<Vec3>(base, position);
  // The angle is taken in the x and z plane from the point to the pad; a difference in height
  // plays no part.
  slots::AngleOfVector2.Call(ctx, base, pad_rec.position[0] - at.x, pad_rec.position[2] - at.z);
  float d = direction - static_cast<float>(ctx.f1.f64);
  // Brings a negative difference up by one turn, so that pads on either side of the direction can
  // be compared.
  if (d < ImageFloat(base, kConstA80)) d += ImageFloat(base, kFullTurnRadians);
  // Small differences lie on one side of the direction, those close to a full turn on the other.
  // With direction 0.1 and angle 0.3 the difference is -0.2, becomes about 6.08 and passes only if
  // that is above kFarSide. The lower limit is the same float that mode 2 uses as its turn.
  ctx.r3.u64 = d < ImageFloat(base, kModeAngles + 4) || d > ImageFloat(base, kFarSide);
}

// The value is widened with its sign, so a negative counter stays negative for the comparison in
// byte11_below.
TB_GUEST_SIGNED_FUNCTION(GetCharacterByte11, uint32_t character) {
  return static_cast<uint32_t>(static_cast<int32_t>(chr(base, character).hit_counter));
}

TB_GUEST_FUNCTION(ReadAiGameFloatA) { ctx.f1.f64 = LoadF32(base, kAiGameFloatA); }

TB_GUEST_FUNCTION(ReadAiGameFloatB) { ctx.f1.f64 = LoadF32(base, kAiGameFloatB); }
