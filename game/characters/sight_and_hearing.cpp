// What a character perceives: lines of sight to and from the player's body
// (each counts only when it ends in the room of the thing looked at), the
// player's last known position, and the side directions of evasive steps.
// Whoever a line leaves from or aims at is out of collision for its test.
#include <cmath>

#include "character_models/character_models.h"
#include "characters/action_calls.h"
#include "characters/characters.h"
#include "active_objects/collision_calls.h"
#include "core_matrix/matrix.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
using namespace tb::characters_detail;

namespace {

// Positions are copied out of guest records into Spots, turned into line or angle tests, and the
// outcome is returned as a flag or written to the character record. The player sight and hearing
// routines fetch the body afresh on each call and share no state beyond that record, where
// game-time stamps, noted position and flag bits stay for other code to read. The witness scan
// feeds other characters through CharacterCanSeePoint, and both side-clear routines end in
// along_clear. Scratch points and words that callees read or fill live in a GuestFrame, since they
// are passed by guest address.
constexpr uint32_t kSightMask = 283, kPlayerSightMask = 19;
constexpr uint32_t kViewConeLeft = 0x82006F64;
constexpr uint32_t kViewConeRight = 0x82006F60;
constexpr uint16_t kHeardFlag = 0x0002;

// A copy by value: later changes to the guest record do not reach it. The room is the triangle
// word of the position record, and it is what the sight tests compare.
struct Spot {
  float x, y, z;
  uint32_t room;
};

Spot spot_of(const uint8_t* base, uint32_t position) {
  auto& pr = View<PositionRecord>(base, position);
  return {pr.x, pr.y, pr.z,
          pr.triangle};
}

uint32_t body(PPCContext& ctx, uint8_t* base) { return slots::GetPlayerBodyObject.Call(ctx, base); }

void body_collidable(PPCContext& ctx, uint8_t* base, uint32_t b, uint32_t on) {
  slots::SetPlayerPositionEnabled.Call(ctx, base, b, on);
}

// Writes the place only; the callers stamp the time, each in a field of its own.
void store_last_known(uint8_t* base, uint32_t chr, const Spot& b) {
  auto& ch = View<CharacterRecord>(base, chr);
  ch.noted_player[0] = b.x;
  ch.noted_player[1] = b.y;
  ch.noted_player[2] = b.z;
  ch.noted_rooms = b.room;
}

// The probe keeps the start's height, so dir's y has no effect on it. From (10, 5, 20) with dir x
// 0.6, z 0.8 and distance 50 the point is (40, 5, 60). The reach is distance times the horizontal
// length of dir, so it equals distance for a unit vector.
bool along_clear(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t dir, float distance) {
  auto& dir_v = View<Vec3>(base, dir);
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  auto& point_v = View<Vec3>(base, point);
  const Spot p = spot_of(base, position);
  point_v.x = p.x + dir_v.x * distance;
  point_v.y = p.y;
  point_v.z = p.z + dir_v.z * distance;
  return slots::CharacterLineCheck.Call(ctx, base, position, point, dir) != 0;
}

}  // namespace

// Gives 0 before touching any collision state when the shared game word is 0. Past that point
// there is a single exit, which keeps switching collision off and on in pairs; a return added in
// between must turn both back on.
TB_GUEST_SIGNED_FUNCTION(CharacterCanSeePlayer, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  if (slots::GetSharedGameWord.Call(ctx, base) == 0) {
    return 0;
  }
  const Spot p = spot_of(base, ch.position);
  const uint32_t b_pos = body(ctx, base);
  const Spot b = spot_of(base, b_pos);
  // The same height is given for both ends, so the line runs level at the character's height and
  // the body's y plays no part.
  const float h = ch.height_ref - ImageFloat(base, kConstB84);
  GuestFrame frame(ctx, 16, kLineTestLastPosition);
  const uint32_t word = frame.locals();
  SetCollidable(ctx, base, chr, 0);
  body_collidable(ctx, base, b_pos, 0);
  // The word goes in as the starting room and is read back after the test as the room the line
  // ended in, so it must be seeded before every LineTest.
  Store32(base, word, p.room);
  const bool seen = LineTest(ctx, base, word, p.x, p.z, b.x, b.z, {h, h}, kSightMask) != 0 &&
                    Load32(base, word) == b.room;
  // Stamped on success only, so a failed look leaves the time of the last clear line in place.
  if (seen) ch.clear_line = static_cast<int32_t>(Load32(base, kGameTime));
  SetCollidable(ctx, base, chr, 1);
  body_collidable(ctx, base, b_pos, 1);
  return seen ? 1 : 0;
}

// The reverse look: the line starts at the body, runs level at the body's y, and the word is
// seeded with the body's room and compared with the character's. Its mask 19 (16 + 2 + 1) is a
// subset of the 283 used the other way, which adds 256 and 8. No time is stamped.
TB_GUEST_SIGNED_FUNCTION(PlayerCanSeeCharacter, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  const Spot p = spot_of(base, ch.position);
  const uint32_t b_pos = body(ctx, base);
  const Spot b = spot_of(base, b_pos);
  GuestFrame frame(ctx, 16, kLineTestLastPosition);
  const uint32_t word = frame.locals();
  body_collidable(ctx, base, b_pos, 0);
  Store32(base, word, b.room);
  const bool seen = LineTest(ctx, base, word, b.x, b.z, p.x, p.z, {b.y, b.y}, kPlayerSightMask) != 0 &&
                    Load32(base, word) == p.room;
  body_collidable(ctx, base, b_pos, 1);
  return seen ? 1 : 0;
}

TB_GUEST_FUNCTION(CharacterCanSeePoint) {
  // The arguments are taken out of the registers first, because the calls below reuse them.
  const uint32_t chr = ctx.r3.u32, point = ctx.r4.u32, expected = ctx.r5.u32;
  auto& point_v = View<Vec3>(base, point);
  auto& ch = View<CharacterRecord>(base, chr);
  const float yaw = slots::ModelRootStateValue.Call(ctx, base, static_cast<uint32_t>(ch.model));
  const Spot p = spot_of(base, ch.position);
  slots::AngleOfVector2.Call(ctx, base, point_v.x - p.x, point_v.z - p.z);
  float rel = static_cast<float>(ctx.f1.f64) - yaw;
  // Brings a negative difference into one turn. In degrees, yaw 350 and a point at 10 give -340,
  // which becomes 20.
  if (rel < ImageFloat(base, kConstA80)) rel += ImageFloat(base, kFullTurnRadians);
  // The view cone straddles zero, so an angle is inside when it is below one edge or above the
  // other, hence "or" and not "and". An angle that is not a number fails both comparisons and
  // counts as outside.
  if (!(rel < ImageFloat(base, kViewConeLeft) || rel > ImageFloat(base, kViewConeRight))) {
    ctx.r3.u64 = 0;
    return;
  }
  // Its answer in r3 is left untouched and becomes this function's own result.
  slots::CharacterLineCheckToPoint.Call(ctx, base, chr, point, expected);
}

// Once only, while the alert byte is negative: the alert set and the top
// four flag bits drawn again, one of 0x1000, 0x2000 or neither, then one of
// 0x4000, 0x8000 or neither.
TB_GUEST_SIGNED_FUNCTION(CharacterAlertOnce, uint32_t ch_address) {
  auto& ch = View<CharacterRecord>(base, ch_address);
  // Zero counts as already alerted; the 1 stored next makes later calls return here.
  if (ch.alert >= 0) return;
  ch.alert = 1;
  uint16_t flags = ch.flags18.get() & 0x0FFF;
  ch.flags18 = flags;
  const uint32_t first = RandomWord32(ctx, base) % 3;
  if (first < 2) flags |= first == 0 ? 0x1000 : 0x2000;
  // Drawn whatever the first draw gave, so each alert takes two numbers from the random sequence.
  const uint32_t second = RandomWord32(ctx, base) % 3;
  if (second < 2) flags |= second == 0 ? 0x4000 : 0x8000;
  ch.flags18 = flags;
}

// Up to four characters near a flinching or falling one that can see it note
// its id; in actions 4 and 6 the scan goes on from where it stopped last frame.
TB_GUEST_SIGNED_FUNCTION(CharacterAlertWitnesses, uint32_t chr, uint32_t fall) {
  auto& ch = View<CharacterRecord>(base, chr);
  const bool resumes = ch.action == 4 || ch.action == 6;
  const uint32_t slots_base = Load32(base, kChrSlotsWord);
  const uint32_t count = Load32(base, kChrSlotCountWord);
  uint32_t index = resumes ? ch.fall.watcher_index : 0;
  const uint32_t me = ch.position;
  auto& me_rec = View<PositionRecord>(base, me);
  const float mx = me_rec.x, my = me_rec.y, mz = me_rec.z;
  const float limit = ImageFloat(base, 0x82006F68);
  // Counts characters within range, whether or not they turn out to see anything, which caps the
  // sight checks at four per call.
  uint32_t candidates = 0;
  for (; index < count && candidates < 4; ++index) {
    const uint32_t other = slots_base + index * kCharacterRecordSize;
    auto& o = View<CharacterRecord>(base, other);
    if (o.model == 0) continue;
    const uint32_t op = o.position;
    auto& op_rec = View<PositionRecord>(base, op);
    const float dx = op_rec.x - mx, dy = op_rec.y - my, dz = op_rec.z - mz;
    // Both sides are squared distances, which spares a square root; the limit is therefore a
    // squared radius.
    if (!(dx * dx + dy * dy + dz * dz < limit)) continue;
    ++candidates;
    if (CallGuest(ctx, base, slots::CharacterCanSeePoint, {other, me + 12, me_rec.triangle}) != 0)
      o.noticed[fall != 0 ? 1 : 0] = ch.id.get();
  }
  // The index has already moved past the fourth candidate: if that was slot 9, 10 is stored and
  // the next call starts there. Once it equals count, further calls scan nothing.
  if (resumes) ch.fall.watcher_index = index;
}

// Makes no sight test of its own; whether the position may be known is for the caller to decide.
TB_GUEST_SIGNED_FUNCTION(CharacterNotePlayerPosition, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  ch.player_note = static_cast<int32_t>(Load32(base, kGameTime));
  store_last_known(base, chr, spot_of(base, body(ctx, base)));
}

// Stores the position as CharacterNotePlayerPosition does, but stamps stamp240 and sets the heard
// flag, leaving player_note alone.
TB_GUEST_SIGNED_FUNCTION(CharacterHearPlayer, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  ch.flags18 |= kHeardFlag;
  ch.stamp240 = static_cast<int32_t>(Load32(base, kGameTime));
  store_last_known(base, chr, spot_of(base, body(ctx, base)));
}

// A body straight above or below gives no direction: a zero vector and r3 0,
// which the side-step callers take as refused.
TB_GUEST_SIGNED_FUNCTION(CharacterSideStepDirection, uint32_t chr, uint32_t side, uint32_t out) {
  auto& out_v = View<Vec3>(base, out);
  auto& ch = View<CharacterRecord>(base, chr);
  const Spot p = spot_of(base, ch.position);
  const Spot b = spot_of(base, body(ctx, base));
  const float dx = b.x - p.x, dz = b.z - p.z;
  const float zero = ImageFloat(base, kConstA80);
  const float len = std::sqrt(dz * dz + dx * dx);
  if (!(len > 0.0f)) {
    out_v.x = zero;
    out_v.y = zero;
    out_v.z = zero;
    return 0;
  }
  const float k = ImageFloat(base, kConstAD8) / len;
  const float ux = dx * k, uz = dz * k;
  // A quarter turn of the direction to the body, in the horizontal plane. With the body at dx 3,
  // dz 4 the length is 5: side 0 gives (-4, 3) and any other side (4, -3), each times kConstAD8 /
  // 5.
  out_v.x = side == 0 ? -uz : uz;
  out_v.y = zero;
  out_v.z = side == 0 ? ux : -ux;
  return 1;
}

// The direction comes from CharacterSideVector, not from where the player stands as in
// CharacterSideStepDirection.
TB_GUEST_SIGNED_FUNCTION(CharacterFacingSideClear, uint32_t chr, uint32_t side, double float1) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float distance = static_cast<float>(float1);
  GuestFrame frame(ctx, 16);
  const uint32_t dir = frame.locals();
  slots::CharacterSideVector.Call(ctx, base, chr, side, dir);
  return along_clear(ctx, base, ch.position, dir, distance) ? 1 : 0;
}

// For callers that already hold a direction; it takes the position record, not the character.
TB_GUEST_SIGNED_FUNCTION(CharacterLineClearAlong, uint32_t position, uint32_t dir, double float1) {
  return along_clear(ctx, base, position, dir, static_cast<float>(float1)) ? 1 : 0;
}
