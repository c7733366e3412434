// Commands 0x40..0x55: line checks, bearings, distances and rooms of the
// running character against the player, other characters and pads; with
// the measures and pad routines they call.
#include <cmath>
#include <limits>

#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "stage_objects/stage_objects.h"
#include "players/record_accessors.h"
#include "rex/logging.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"
#include "world_geometry/collision_tiles.h"
#include "ai_commands/upper_calls.h"
#include "ai_commands/sight_room_commands.h"
#include "characters/upper_calls.h"
#include "characters/character_creation.h"

using namespace tb;

namespace {

constexpr uint32_t kLookedAround = 0x8;
// The distance to a pad that does not exist: no comparison holds with it,
// so neither the nearer nor the farther test jumps.
constexpr double kNoPadDistance = std::numeric_limits<double>::quiet_NaN();

CharacterRecord& chr(uint8_t* base, uint32_t address) { return View<CharacterRecord>(base, address); }

uint32_t find(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  return slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, at));
}

// Narrows the guest's double result to single precision. Read it straight after the measure,
// because a later guest call may overwrite f1.
float result_float(const PPCContext& ctx) { return static_cast<float>(ctx.f1.f64); }

// Both directions are strict: a value of 10 against a threshold of 10 is neither below nor above,
// and a NaN also fails both.
template <bool kBelow>
bool compare(float value, float threshold) {
  return kBelow ? value < threshold : value > threshold;
}

// Takes the addresses of the coordinates themselves, so position records are passed with 12 added
// while pads are passed as they are. Offsets of 3, 4 and 12 give 9 + (144 + 16) = 169, so 13.
// Changing the order of the additions can change the last bit of the result.
float distance(const uint8_t* base, uint32_t a, uint32_t b) {
  const auto& b_v = View<Vec3>(base, b);
  const auto& a_v = View<Vec3>(base, a);
  const float dx = a_v.x - b_v.x;
  const float dy = a_v.y - b_v.y;
  const float dz = a_v.z - b_v.z;
  return std::sqrt(dx * dx + (dz * dz + dy * dy));
}

// The triangle must not be zero; the callers test that first and choose their own answer for a
// missing floor.
uint8_t room_number(const uint8_t* base, uint32_t triangle) { return TileRoomByte(base, triangle); }

// An unknown character or one without a position record answers no. The view over the position may
// be formed at address zero, but its triangle is read only after the test on its left has passed.
AiNext line_to_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 3);
  const uint32_t other = find(ctx, base, run, 1);
  const uint32_t position = other != 0 ? chr(base, other).position.get() : 0;
  auto& p = View<PositionRecord>(base, position);
  const bool clear = position != 0 && slots::CharacterLineCheckToPoint.Call(ctx, base, run.character, position + 12,
                                                                            static_cast<uint32_t>(p.triangle)) != 0;
  return AiCondition(run, ctx, base, clear);
}

AiNext not_looked_around(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, (chr(base, run.character).flags20.get() & kLookedAround) == 0);
}

AiNext position_flag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, (Load8(base, chr(base, run.character).position.get() + 1) & 0x02) != 0);
}

// Standing on no floor triangle counts as a clear flag. Otherwise the room number indexes the
// state table: room 5 reads the first byte of the entry at 5 * kRoomStateSize.
AiNext own_room_flag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  const uint32_t triangle = Load32(base, chr(base, run.character).position.get() + 24);
  const bool set = triangle != 0 && Load8(base, kRoomStateTable + kRoomStateSize * room_number(base, triangle)) != 0;
  return AiCondition(run, ctx, base, set);
}

AiNext pad_room_flag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 4);
  return AiCondition(run, ctx, base,
                     slots::AiPadRoomFlag.Call(ctx, base, run.character, AiOperand16(base, run, 1)) != 0);
}

template <rex::GuestFunctionSlot& kTest>
AiNext own_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, CallGuest(ctx, base, kTest, {run.character}) != 0);
}

// 0x47..0x4C: a measure of the running character against a scaled operand.
template <rex::GuestFunctionSlot& kMeasure, bool kWide, uint32_t kUnit, bool kBelow>
AiNext own_measure(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The wide form reads a 16-bit operand, so 0x4B is four bytes long while 0x47, with its 8-bit
  // operand, is three.
  constexpr uint32_t length = kWide ? 4 : 3;
  TB_AI_CHARACTER_ONLY(run, length);
  const uint32_t operand = kWide ? AiOperand16(base, run, 1) : AiOperand8(base, run, 1);
  const float threshold = AiScaled(base, operand, kUnit);
  CallGuest(ctx, base, kMeasure, {run.character});
  return AiCondition(run, ctx, base, compare<kBelow>(result_float(ctx), threshold));
}

// Measures the named character, not the running one, so there is no running-character check here.
// The own-pad operand likewise means the named character's own pad. If nobody has that id, all
// seven bytes are skipped in both the below and the above form.
template <bool kBelow>
AiNext character_pad_distance(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  if (other == 0) return AiAdvance(run, 7);
  const float threshold = AiScaled(base, AiOperand16(base, run, 2), kConstB88);
  slots::CharacterDistanceToPad.Call(ctx, base, other, AiOperand16(base, run, 4));
  return AiCondition(run, ctx, base, compare<kBelow>(result_float(ctx), threshold));
}

// A missing character does not skip the command: the measure then returns kAbsentDistance, which
// is compared like a real distance.
template <bool kBelow>
AiNext character_distance(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 5);
  const float threshold = AiScaled(base, AiOperand16(base, run, 1), kConstB88);
  slots::CharacterDistanceToCharacter.Call(ctx, base, run.character, AiOperand8(base, run, 3));
  return AiCondition(run, ctx, base, compare<kBelow>(result_float(ctx), threshold));
}

AiNext nearby(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 4);
  // The radius travels in f1 beside the character in r3, so no guest call may come between this
  // store and the call below.
  ctx.f1.f64 = AiScaled(base, AiOperand16(base, run, 1), kConstB88);
  return AiCondition(run, ctx, base, CallGuest(ctx, base, slots::AiCharacterNearby, {run.character}) != 0);
}

// The distance is the player's, but an own-pad operand is resolved through the running character.
template <bool kBelow>
AiNext player_pad_distance(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 6);
  const float threshold = AiScaled(base, AiOperand16(base, run, 1), kConstB88);
  slots::AiPlayerDistanceToPad.Call(ctx, base, run.character, AiOperand16(base, run, 3));
  return AiCondition(run, ctx, base, compare<kBelow>(result_float(ctx), threshold));
}

AiNext character_in_pad_room(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 5);
  const uint32_t in = slots::AiCharacterInPadRoom.Call(ctx, base, run.character, AiOperand8(base, run, 1),
                                                       AiOperand16(base, run, 2));
  return AiCondition(run, ctx, base, in != 0);
}

AiNext player_in_pad_room(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 4);
  return AiCondition(
      run, ctx, base, CallGuest(ctx, base, slots::AiPlayerInPadRoom, {run.character, AiOperand16(base, run, 1)}) != 0);
}

// In the measured pairs the lower number tests below and the higher one above, both from one
// template; swapping the flag would reverse the stage scripts' jumps.
TB_AI_COMMAND(0x40, line_to_character)
TB_AI_COMMAND(0x41, not_looked_around)
TB_AI_COMMAND(0x42, position_flag)
TB_AI_COMMAND(0x43, own_room_flag)
TB_AI_COMMAND(0x44, pad_room_flag)
TB_AI_COMMAND(0x45, own_test<slots::AiPlayerAimsAtCharacter>)
TB_AI_COMMAND(0x46, own_test<slots::AiPerStepFlagTest>)
TB_AI_COMMAND(0x47, own_measure<slots::CharacterBearingToPlayer, false, kConst4558, true>)
TB_AI_COMMAND(0x48, own_measure<slots::CharacterBearingToPlayer, false, kConst4558, false>)
TB_AI_COMMAND(0x49, own_measure<slots::AiBearingFromPlayer, false, kConst4558, true>)
TB_AI_COMMAND(0x4A, own_measure<slots::AiBearingFromPlayer, false, kConst4558, false>)
TB_AI_COMMAND(0x4B, own_measure<slots::AiDistanceToPlayer, true, kConstB88, true>)
TB_AI_COMMAND(0x4C, own_measure<slots::AiDistanceToPlayer, true, kConstB88, false>)
TB_AI_COMMAND(0x4D, character_pad_distance<true>)
TB_AI_COMMAND(0x4E, character_pad_distance<false>)
TB_AI_COMMAND(0x4F, character_distance<true>)
TB_AI_COMMAND(0x50, character_distance<false>)
TB_AI_COMMAND(0x51, nearby)
TB_AI_COMMAND(0x52, player_pad_distance<true>)
TB_AI_COMMAND(0x53, player_pad_distance<false>)
TB_AI_COMMAND(0x54, character_in_pad_room)
TB_AI_COMMAND(0x55, player_in_pad_room)

// The pad of a pad operand for the running character, 0 when it names none.
uint32_t own_pad_record(PPCContext& ctx, uint8_t* base, uint32_t c, uint32_t number) {
  // The number is passed on as signed because a character without an own pad yields a negative
  // one, which must reach the pad lookup as out of range and not as a huge index.
  const uint32_t n = slots::AiPadNumber.Call(ctx, base, c, number & 0xFFFF);
  return PadAddress(base, static_cast<int32_t>(n));
}

// Adds a full turn at most once, which is enough for the difference of two angles that each lie
// within one turn. An angle of -1.0 that falls under the lower bound comes back as about 5.28.
float wrap_bearing(const uint8_t* base, float angle) {
  return angle < ImageFloat(base, kConstA80) ? angle + ImageFloat(base, kFullTurnRadians) : angle;
}

}  // namespace

// Replaces only kOwnPadOperand; other numbers return unchanged and are not checked against the pad
// tables. The own pad is a signed 16-bit field, so -1 returns as 0xFFFFFFFF. A missing own pad is
// merely logged, and callers find out when the pad lookup gives them nothing.
TB_GUEST_SIGNED_FUNCTION(AiPadNumber, uint32_t c, uint32_t arg2) {
  const uint32_t number = arg2 & 0xFFFF;
  if (number != kOwnPadOperand) {
    return number;
  }
  const int16_t own = chr(base, c).own_pad.get();
  if (own < 0) rex::GetLogger("game")->debug("AI: character {} uses its own pad but has none", chr(base, c).id.get());
  return static_cast<uint32_t>(static_cast<int32_t>(own));
}

// Leaves the answer in f1 exactly as the heading routine put it there; the coordinates start 12
// bytes into the body's position record.
TB_GUEST_FUNCTION(CharacterBearingToPlayer) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  slots::CharacterHeadingToPoint.Call(ctx, base, c, body + 12);
}

// A pad record begins with its coordinates, hence no offset on that side. The NaN for a missing
// pad makes both distance commands answer no.
TB_GUEST_SIGNED_FUNCTION(CharacterDistanceToPad, uint32_t c, uint32_t number) {
  const uint32_t pad = own_pad_record(ctx, base, c, number);
  return pad == 0 ? kNoPadDistance : distance(base, pad, chr(base, c).position.get() + 12);
}

// A character that is found but has no model or no position counts as absent too. The measuring
// character itself must have a position record.
TB_GUEST_SIGNED_FUNCTION(CharacterDistanceToCharacter, uint32_t c, uint32_t arg2) {
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, c, arg2);
  if (other == 0 || chr(base, other).model.get() == 0 || chr(base, other).position.get() == 0) {
    return ImageFloat(base, kAbsentDistance);
  }
  return distance(base, chr(base, other).position.get() + 12, chr(base, c).position.get() + 12);
}

TB_GUEST_FUNCTION(AiPerStepFlagTest) { ctx.r3.u64 = (chr(base, ctx.r3.u32).flags20.get() & kPerTickFlag20) != 0; }

TB_GUEST_FUNCTION(AiDistanceToPlayer) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  ctx.f1.f64 = distance(base, body + 12, chr(base, c).position.get() + 12);
}

TB_GUEST_FUNCTION(AiBearingFromPlayer) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t own = chr(base, c).position.get();
  auto& op = View<PositionRecord>(base, own);
  TB_CALL(CurrentPlayerHeadingRadians);
  // Saved before the next call, which returns its angle in the same register.
  const float heading = result_float(ctx);
  // The vector runs from the player to the character and leaves out height. A direction of 1.0
  // under a player heading of 2.0 gives -1.0, which the wrap then handles.
  slots::AngleOfVector2.Call(ctx, base, op.x - bp.x, op.z - bp.z);
  ctx.f1.f64 = wrap_bearing(base, result_float(ctx) - heading);
}

// Looks for another character near this one, in slot order, and stops at the first match, which
// need not be the nearest. A match also stores that character's id as the target; without one the
// old target stays.
TB_GUEST_FUNCTION(AiCharacterNearby) {
  const uint32_t c = ctx.r3.u32;
  // The radius arrives in f1 and has to be taken before the slot count call can overwrite it.
  const float r = result_float(ctx);
  const int32_t count = static_cast<int32_t>(slots::CharacterSlotCount.Call(ctx, base));
  const uint32_t own = chr(base, c).position.get();
  auto& op = View<PositionRecord>(base, own);
  const float p[3] = {op.x, op.y, op.z};
  const uint32_t own_triangle = op.triangle;
  // Without a floor triangle the room counts as 0, here and for the others, so two characters off
  // the floor pass as sharing a room.
  const uint8_t own_room = own_triangle != 0 ? room_number(base, own_triangle) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    const CharacterRecord& other = chr(base, slot);
    if (slot == c || other.model.get() == 0 || other.action == 4 || other.action == 5) continue;
    const uint32_t q = other.position.get();
    if (q == 0) continue;
    bool inside = true;
    // The range is a box, not a sphere: with radius 10, an offset of 9 on each axis is inside
    // although the distance is about 15.6. The edges count as inside.
    for (uint32_t k = 0; k < 3 && inside; ++k) {
      const float v = LoadF32(base, q + 12 + 4 * k);
      inside = p[k] - r <= v && v <= p[k] + r;
    }
    if (!inside) continue;
    const uint32_t triangle = View<PositionRecord>(base, q).triangle.get();
    const uint8_t room = triangle != 0 ? room_number(base, triangle) : 0;
    // Being close is not enough: the rooms must be the same or linked, so a neighbour behind a
    // wall in an unlinked room is passed over.
    if (room == own_room || slots::RoomsShareLink.Call(ctx, base, own_room, room) != 0) {
      chr(base, c).target_id = other.id.get();
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

TB_GUEST_SIGNED_FUNCTION(AiPlayerDistanceToPad, uint32_t c, uint32_t arg2) {
  const uint32_t pad = own_pad_record(ctx, base, c, arg2);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  return pad == 0 ? kNoPadDistance : distance(base, pad, body + 12);
}

// Answers no as soon as the character, its position, the pad or either floor triangle is missing.
// Both triangles are set to zero in those cases, so the last line never looks up a room for a null
// one.
TB_GUEST_SIGNED_FUNCTION(AiCharacterInPadRoom, uint32_t c, uint32_t arg2, uint32_t pad_number) {
  const uint32_t other = slots::FindCharacterById.Call(ctx, base, c, arg2);
  const uint32_t pad = own_pad_record(ctx, base, c, pad_number);
  auto& pad_rec = View<StagePad>(base, pad);
  const uint32_t pad_triangle = pad != 0 ? pad_rec.floor : 0;
  const uint32_t position = other != 0 ? chr(base, other).position.get() : 0;
  auto& p = View<PositionRecord>(base, position);
  const uint32_t triangle = position != 0 ? p.triangle : 0;
  return pad_triangle != 0 && triangle != 0 && room_number(base, pad_triangle) == room_number(base, triangle);
}

TB_GUEST_FUNCTION(AiPlayerInPadRoom) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t pad = own_pad_record(ctx, base, c, ctx.r4.u32);
  auto& pad_rec = View<StagePad>(base, pad);
  const uint32_t pad_triangle = pad != 0 ? pad_rec.floor : 0;
  const uint32_t triangle = bp.triangle;
  ctx.r3.u64 = pad_triangle != 0 && triangle != 0 && room_number(base, pad_triangle) == room_number(base, triangle);
}

TB_GUEST_SIGNED_FUNCTION(AiPadRoomFlag, uint32_t c, uint32_t arg2) {
  const uint32_t pad = own_pad_record(ctx, base, c, arg2);
  auto& pad_rec = View<StagePad>(base, pad);
  const uint32_t triangle = pad != 0 ? pad_rec.floor : 0;
  if (triangle == 0) {
    return 0;
  }
  // The state byte is sign-extended, so 0x80 returns as 0xFFFFFF80. The command here tests only
  // for nonzero, but another caller would see a negative number.
  const auto flag = static_cast<int8_t>(Load8(base, kRoomStateTable + kRoomStateSize * room_number(base, triangle)));
  return static_cast<uint32_t>(static_cast<int32_t>(flag));
}

// Tests whether the player's aim ray meets a sphere around the character's model root. The
// visibility check comes first and answers no before any ray is built.
TB_GUEST_FUNCTION(AiPlayerAimsAtCharacter) {
  const uint32_t c = ctx.r3.u32;
  if (slots::PlayerCanSeeCharacter.Call(ctx, base, c) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t model = chr(base, c).model.get();
  slots::ModelEffectiveScale.Call(ctx, base, model);
  // The sphere grows with the model's effective scale, so a model at twice the scale is twice as
  // wide a target.
  const float radius = result_float(ctx) * ImageFloat(base, kConst3720);
  // Three 16-byte places on the guest stack hold the ray's origin, its direction and the model
  // root, because the routines below take guest addresses.
  GuestFrame frame(ctx, 48);
  const uint32_t origin = frame.locals();
  const uint32_t direction = frame.locals() + 16;
  const uint32_t root = frame.locals() + 32;
  AiCommandsCallsUp().aim_ray_from_screen_point.Call(ctx, base, origin, direction);
  slots::ModelGetRootPosition.Call(ctx, base, model, root);
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  // Transforms the root in place. The ray is left as it came, so it must already be in the space
  // this matrix leads to.
  slots::MatrixTransformPoint.Call(ctx, base, view, root);
  // The hit test's result stays in r3 and is this routine's answer.
  slots::RayHitsSphere.Call(ctx, base, origin, direction, root, radius);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_ai_distance_to_player{tb::CharactersCallsUp().ai_distance_to_player,
                                                      tb::slots::AiDistanceToPlayer};
const tb::UpperRoutineFill fill_ai_pad_number{tb::CharactersCallsUp().ai_pad_number, tb::slots::AiPadNumber};
}  // namespace
