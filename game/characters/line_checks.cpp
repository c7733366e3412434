// Line checks made on a character's behalf: its corridor toward a point, a
// line of sight that must end on a known triangle, the side-step corridor
// and the vector across its facing. The character is left out of the tests
// while they run so its own body does not block them.
#include <cmath>

#include "character_models/character_models.h"
#include "characters/characters.h"
#include "active_objects/collision_calls.h"

using namespace tb;
using tb::characters_detail::ExtentBand;
using tb::characters_detail::kLineTestLastPosition;
using tb::characters_detail::LineTest;
using tb::characters_detail::SetCollidable;

// Tests whether a character's way is open by sending lines out from its position and reading back
// the guest word that carries the triangle. CharacterLineCheck tests both sides of a corridor from
// the position to a target, each side as a step outward followed by a long line.
// CharacterSideStepClear builds such a target from a side direction and hands it to that check,
// while CharacterLineCheckToPoint runs a single line and also compares the triangle it ends on.
// The checks that run lines switch the character's collision off first and must switch it back on
// before they return.
TB_GUEST_SIGNED_FUNCTION(CharacterLineCheck, uint32_t position, uint32_t target, uint32_t direction) {
  auto& direction_v = View<Vec3>(base, direction);
  auto& target_v = View<Vec3>(base, target);
  GuestFrame frame(ctx, 32, kLineTestLastPosition);
  const uint32_t word = frame.locals(), extent = frame.locals() + 16;
  const auto& pos = View<PositionRecord>(base, position);
  const uint32_t chr = pos.owner.get();
  const float w = View<CharacterRecord>(base, chr).radius.get() * ImageFloat(base, kCharFarWidthFactor);
  const float ox = direction_v.z * w, oz = direction_v.x * w;
  const float px = pos.x.get(), pz = pos.z.get();
  const float tx = target_v.x, tz = target_v.z;
  const float sp_x = px + ox, sp_z = pz - oz, sm_x = px - ox, sm_z = pz + oz;
  // The far ends lie w beyond the target as well as w to the side. From (0, 0) to (0, 10) with
  // direction (0, 1) and w = 2, the sides run from (2, 0) to (2, 12) and from (-2, 0) to (-2, 12).
  const float ep_x = tx + ox + oz, ep_z = tz - oz + ox, em_x = tx - ox + oz, em_z = tz + oz + ox;
  const auto band = ExtentBand(ctx, base, position, extent);
  SetCollidable(ctx, base, chr, 0);
  uint32_t clear = 0;
  Store32(base, word, pos.triangle.get());
  if (LineTest(ctx, base, word, px, pz, sp_x, sp_z, band, kCorridorKindMask) &&
      LineTest(ctx, base, word, sp_x, sp_z, ep_x, ep_z, band, kCorridorKindMask)) {
    // The first side left its own end triangle in the word, and the second side starts from the
    // position again.
    Store32(base, word, pos.triangle.get());
    clear = LineTest(ctx, base, word, px, pz, sm_x, sm_z, band, kCorridorKindMask) &&
            LineTest(ctx, base, word, sm_x, sm_z, em_x, em_z, band, kCorridorKindMask);
  }
  SetCollidable(ctx, base, chr, 1);
  return clear ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CharacterLineCheckToPoint, uint32_t chr, uint32_t point, uint32_t expected) {
  auto& point_v = View<Vec3>(base, point);
  GuestFrame frame(ctx, 16, kLineTestLastPosition);
  const uint32_t word = frame.locals();
  const auto& rec = View<CharacterRecord>(base, chr);
  const auto& pos = View<PositionRecord>(base, rec.position.get());
  // Used for both limits of the band, so the sight line is tested at a single height.
  const float h = rec.height_ref.get() - ImageFloat(base, kConstB84);
  SetCollidable(ctx, base, chr, 0);
  Store32(base, word, pos.triangle.get());
  const uint32_t clear = LineTest(ctx, base, word, pos.x.get(), pos.z.get(), point_v.x,
                                  point_v.z, {h, h}, kSightKindMask);
  // A clear line is not enough: the word must also hold the expected triangle, which tells apart
  // places that share x and z.
  const uint32_t result = clear != 0 && Load32(base, word) == expected ? 1 : 0;
  SetCollidable(ctx, base, chr, 1);
  return result;
}

TB_GUEST_SIGNED_FUNCTION(CharacterSideStepClear, uint32_t chr, uint32_t side, float distance) {
  GuestFrame frame(ctx, 32);
  const uint32_t v = frame.locals(), target = frame.locals() + 16;
  auto& v_v = View<Vec3>(base, v);
  auto& target_v = View<Vec3>(base, target);
  // No direction (the player's body straight above): no side step.
  if (slots::CharacterSideStepDirection.Call(ctx, base, chr, side, v) == 0) return 0;
  const uint32_t position = View<CharacterRecord>(base, chr).position.get();
  const auto& pos = View<PositionRecord>(base, position);
  // The step is exactly distance long only if the direction has unit length. The same vector then
  // serves as the corridor's direction.
  target_v.x = pos.x.get() + v_v.x * distance;
  target_v.y = pos.y.get();
  target_v.z = pos.z.get() + v_v.z * distance;
  return slots::CharacterLineCheck.Call(ctx, base, position, target, v);
}

// Writes a unit vector in the ground plane. At angle 0 a nonzero side gives x = 1 and side 0 gives
// x = -1; the two sides are opposite at every angle.
TB_GUEST_SIGNED_FUNCTION(CharacterSideVector, uint32_t chr, uint32_t side, uint32_t out) {
  auto& out_v = View<Vec3>(base, out);
  const float a = slots::ModelRootStateValue.Call(ctx, base, View<CharacterRecord>(base, chr).model.get());
  const float c = std::cos(a), s = std::sin(a);
  out_v.x = side != 0 ? c : -c;
  out_v.y = ImageFloat(base, kConstA80);
  out_v.z = side != 0 ? -s : s;
}

