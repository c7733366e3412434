// Ground placement: every root move of a character passes through here. The
// horizontal move is resolved against the stage's collision (straight,
// along the blocking edge, or around its corner), then the character falls
// or settles on the ground under it.
#include <cmath>

#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "characters/characters.h"
#include "characters/ground_placement.h"
#include "active_objects/collision_calls.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace {

// Carries a character's root move from a current point to a proposed next point and settles its
// height. CharacterGroundPlacement adds slide and velocity to the next point, then has
// CharacterResolveMove accept, bend or refuse it. The triangle that call returns becomes the
// position's triangle and selects the floor height. While a move is being resolved the character
// carries kCharNotCollidable, and CharacterCollisionShape answers with no outline for as long as
// that flag is set.
constexpr uint32_t kHeightScaleInverse = 0x82003B1C;
constexpr uint32_t kMoveMask = 0x1F;
constexpr uint32_t kKeepGroundHeight = 0x00001000;  // flag of +20
constexpr uint32_t kNoOutline = 0x20000000 | 0x00010000 | 0x00000400;
constexpr int8_t kActionFall = 4, kActionDeath = 5;
constexpr uint8_t kMoveFree = 0, kMoveRefused = 1, kMoveSlid = 2;

// State shared by the tests of one resolve. After a successful clear_to, tri_word holds the
// triangle on which the line ended, and that word becomes the resolve's result.
struct Move {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t r;
  uint32_t tri_word;  // the guest word the line tests carry along
  uint32_t tri0;
  float radius, band, margin;

  // True when the straight line to (x, z) is clear and nothing stands there.
  bool clear_to(float ax, float az, float x, float z) {
    // Each try starts again from the starting triangle, because an earlier test may have left
    // another one in the word.
    Store32(base, tri_word, tri0);
    const characters_detail::HeightBand h{band, margin};
    if (characters_detail::LineTest(ctx, base, tri_word, ax, az, x, z, h, kMoveMask) == 0) return false;
    return static_cast<int32_t>(
               slots::CollisionDiscTest.Call(ctx, base, tri_word, x, z, radius, band, margin, kMoveMask)) < 0;
  }

  // Slides along unit direction (ux, uz) by the move's projection on it.
  bool slide(float ax, float az, float dx, float dz, float ux, float uz, float& tx, float& tz) {
    // A move of (3, 4) along direction (1, 0) gives s = 3 and a target 3 further in x. Direction
    // (-1, 0) gives the same target, since the sign cancels, so callers need not orient the
    // direction. It must have unit length, though.
    const float s = ux * dx + uz * dz;
    tx = ax + s * ux;
    tz = az + s * uz;
    return clear_to(ax, az, tx, tz);
  }
};

}  // namespace

// Returns the triangle reached, or 0 when the move is refused. Point b is rewritten only for a
// slide, and then only in x and z.
TB_GUEST_SIGNED_FUNCTION(CharacterResolveMove, uint32_t r, uint32_t arg2, uint32_t a, uint32_t b, uint32_t record) {
  auto& b_v = View<Vec3>(base, b);
  auto& a_v = View<Vec3>(base, a);
  auto& ch = View<CharacterRecord>(base, r);
  GuestFrame frame(ctx, 48, characters_detail::kLineTestLastPosition);
  const uint32_t tri_word = frame.locals(), edge_p = tri_word + 16, edge_q = tri_word + 32;
  // Keeps the character's own body from blocking its tests. The flag is cleared near the end on
  // every path, so a return added in between would leave the character without collision.
  ch.flags18 |= kCharNotCollidable;
  const auto& o = View<CharacterRecord>(base, ch.position.at(base).owner);
  const float margin = ImageFloat(base, kConstB84);
  Move move{ctx, base, r, tri_word, arg2, o.radius, o.height_ref - margin, margin};
  const float ax = a_v.x, az = a_v.z;
  const float bx = b_v.x, bz = b_v.z;
  // Drops any earlier hit, so the edge fetched after a failed straight test belongs to this move.
  slots::ClearCollisionResult.Call(ctx, base);
  uint32_t result = 0;
  if (move.clear_to(ax, az, bx, bz)) {
    // Here record acts only as a switch for noting a free move and its time; slid and refused
    // results are stored whatever its value.
    if (record != 0) {
      ch.move_result = kMoveFree;
      ch.stamp204 = static_cast<int32_t>(Load32(base, kGameTime));
    }
    result = Load32(base, tri_word);
  } else if (slots::GetCollisionResult.Call(ctx, base, edge_p, edge_q) != 0) {
    const auto &ep = View<Vec3>(base, edge_p), &eq = View<Vec3>(base, edge_q);
    const float px = ep.x, pz = ep.z;
    const float qx = eq.x, qz = eq.z;
    const float dx = bx - ax, dz = bz - az;
    const float one = ImageFloat(base, kConstAD8);
    float tx = 0, tz = 0;
    bool slid = false;
    // An edge whose ends coincide has no direction and would divide by zero, so it goes straight
    // to the corner attempt.
    if (!(px == qx && pz == qz)) {
      const float ex = qx - px, ez = qz - pz;
      const float k = one / std::sqrt(ex * ex + ez * ez);
      slid = move.slide(ax, az, dx, dz, ex * k, ez * k, tx, tz);
    }
    if (!slid) {
      const float r2 = move.radius * move.radius;
      // Compares squares: with radius 2, an end 1 away from the wanted target in both x and z
      // passes, as 2 <= 4.
      const auto near_end = [&](float x, float z) { return (x - bx) * (x - bx) + (z - bz) * (z - bz) <= r2; };
      bool corner = true;
      float kx = px, kz = pz;
      // The first end wins if both are near. If neither is, no corner slide is tried.
      if (!near_end(px, pz)) {
        kx = qx;
        kz = qz;
        corner = near_end(qx, qz);
      }
      // A corner exactly at the start would give a zero-length vector to normalize.
      if (corner && !(kx == ax && kz == az)) {
        // The line from start to corner turned by a quarter: an offset of (3, 4) gives (-4, 3).
        // Sliding along it moves across the corner instead of into it.
        const float wx = az - kz, wz = kx - ax;
        const float k = one / std::sqrt(wx * wx + wz * wz);
        slid = move.slide(ax, az, dx, dz, wx * k, wz * k, tx, tz);
      }
    }
    if (slid) {
      b_v.x = tx;
      b_v.z = tz;
      ch.move_result = kMoveSlid;
      result = Load32(base, tri_word);
    }
  }
  ch.flags18 &= ~kCharNotCollidable;
  // Covers a failed slide and a missing hit edge alike; b keeps the values it came with.
  if (result == 0) ch.move_result = kMoveRefused;
  return result;
}

// Returns 1 in every case; a refused move shows in next's x and z being set back to cur. The
// ground height goes to out, or zero when the position has no triangle.
TB_GUEST_SIGNED_FUNCTION(CharacterGroundPlacement, uint32_t m, uint32_t cur, uint32_t next, uint32_t out) {
  auto& cur_v = View<Vec3>(base, cur);
  auto& model = View<AnimatedModel>(base, m);
  auto& next_v = View<Vec3>(base, next);
  const uint32_t r = model.word4, p = View<CharacterRecord>(base, r).position;
  auto& p_rec = View<PositionRecord>(base, p);
  auto& ch = View<CharacterRecord>(base, r);
  const float zero = ImageFloat(base, kConstA80);
  bool moved = false;
  float h = zero;
  uint32_t point = cur;
  if (p_rec.triangle != 0) {
    const float time = model.time_rate;
    // The slide fades linearly: with duration 2 and elapsed 0.5 the factor is 0.75. A duration of
    // zero means no slide, and the test also guards the division.
    if (ch.action == kActionFall && ch.fall.slide_duration > zero) {
      const float duration = ch.fall.slide_duration, elapsed = ch.fall.slide_elapsed;
      const float f = ((duration - elapsed) / duration) * time * LoadF32(base, kFrameStepFactor);
      for (uint32_t i = 0; i < 3; ++i) StoreF32(base, next + 4 * i, LoadF32(base, next + 4 * i) + ch.fall.slide_velocity[i] * f);
      const float now = elapsed + time * LoadF32(base, kFrameStepFactor);
      ch.fall.slide_elapsed = now;
      if (now > duration) ch.fall.slide_duration = zero;
    }
    const float dt = LoadF32(base, kFrameStepFloat);
    next_v.x = next_v.x + ch.velocity[0] * dt;
    next_v.z = next_v.z + ch.velocity[2] * dt;
    const uint32_t t = slots::CharacterResolveMove.Call(ctx, base, r, static_cast<uint32_t>(p_rec.triangle), cur, next,
                                                        1u);
    if (t != 0) {
      // The triangle changes only together with an accepted move. Otherwise the floor is sampled
      // at cur, on the old triangle.
      p_rec.triangle = t;
      moved = true;
      point = next;
    }
    // With this flag the last height is reused and all vertical work is skipped, including the
    // change to next's y.
    if (ch.flags20 & kKeepGroundHeight) {
      h = ch.ground_height;
    } else {
      const auto& at = View<Vec3>(base, point);
      slots::TileFloorHeight.Call(ctx, base, p_rec.triangle.get(), at.x.get(), at.z.get());
      // The floor height comes back in f1, so it must be read before another call overwrites it.
      h = static_cast<float>(ctx.f1.f64);
      ch.ground_height = h;
      const float scale = ImageFloat(base, kConst3CFC);
      const uint32_t f20 = ch.flags20;
      // One-time request: snaps to the floor and clears its own flag. vertical[0] holds the height
      // multiplied by scale, so the two vertical values must be set together.
      if (f20 & kCharPutOnGround) {
        const uint32_t s = slots::ModelNodeState.Call(ctx, base, m, model.header.at(base).first_node.get());
        ch.vertical[1] = ch.ground_height;
        ch.flags20 = f20 & ~kCharPutOnGround;
        ch.vertical[0] = scale * ch.ground_height;
        auto& root = View<model_tree::RootState>(base, s);
        root.key_a.y = root.key_b.y;  // the word as it is
      } else {
        if (ch.velocity[1] != zero || ch.vertical[1] > h) {
          ctx.f1.f64 = dt;
          CallGuest(ctx, base, slots::StepUnderConstantPull, {r + 168, r + 180});
          // Landing: the fall may step below the floor, so the height is clamped and the vertical
          // speed dropped.
          if (ch.vertical[1] <= ch.ground_height) {
            ch.vertical[1] = ch.ground_height;
            ch.velocity[1] = zero;
            ch.vertical[0] = scale * ch.ground_height;
          }
        }
        if (ch.vertical[1] <= h) {
          const float decay = ImageFloat(base, kConst36F0);
          const int32_t steps = static_cast<int32_t>(Load32(base, kFrameStep));
          // One pass per frame step. With a decay of 0.5 and h = 10, vertical[0] goes 0, 10, 15,
          // 17.5 and closes on 20; the inverse scale below turns it back into a height.
          for (int32_t i = 0; i < steps; ++i) {
            ch.vertical[0] = std::fma(ch.vertical[0], decay, h);
            ch.velocity[0] = ch.velocity[0] * decay;
            ch.velocity[2] = ch.velocity[2] * decay;
          }
          ch.vertical[1] = ImageFloat(base, kHeightScaleInverse) * ch.vertical[0];
          const float lo = ImageFloat(base, kConst36DC), hi = ImageFloat(base, kConst368C);
          const float vx = ch.velocity[0], vz = ch.velocity[2];
          // Both components must lie inside the open range before either is zeroed, so a slow
          // drift along one axis survives while the other is still fast.
          if (lo < vx && vx < hi && lo < vz && vz < hi) {
            ch.velocity[0] = zero;
            ch.velocity[2] = zero;
          }
        }
      }
      next_v.y = next_v.y + (ch.vertical[1] - h);
    }
  }
  StoreF32(base, out, h);
  if (!moved) {
    next_v.x = cur_v.x;
    next_v.z = cur_v.z;
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(CharacterCollisionShape, uint32_t pos, uint32_t points, uint32_t count, uint32_t top,
                         uint32_t bottom) {
  auto& p = View<PositionRecord>(base, pos);
  const uint32_t r = p.owner;
  auto& ch = View<CharacterRecord>(base, r);
  const int8_t action = ch.action;
  if (action == kActionFall || action == kActionDeath || (ch.flags20 & kNoOutline) != 0 ||
      (ch.flags18 & kCharNotCollidable) != 0) {
    // Only count is written here, so callers must check it before reading points, top or bottom.
    Store32(base, count, 0);
    return;
  }
  const float x = p.x, z = p.z, rad = ch.radius;
  // Four x, z pairs forming a diamond: radius 1 at (5, 5) gives (6, 5), (5, 6), (4, 5), (5, 4).
  // They are stored in the character's record, and the next call overwrites them.
  const float outline[8] = {x + rad, z, x, z + rad, x - rad, z, x, z - rad};
  for (uint32_t i = 0; i < 8; ++i) StoreF32(base, r + 284 + 4 * i, outline[i]);
  Store32(base, points, r + 284);
  Store32(base, count, 4);
  StoreF32(base, bottom, ch.ground_height);
  StoreF32(base, top, ch.ground_height + ch.height_ref);
}

TB_GUEST_SIGNED_FUNCTION(CharacterGroundHeight, uint32_t arg1) {
  return View<CharacterRecord>(base, View<PositionRecord>(base, arg1).owner).ground_height;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_collision_shape{tb::ActiveObjectsCallsUp().character_collision_shape,
                                                          tb::slots::CharacterCollisionShape};
}  // namespace
