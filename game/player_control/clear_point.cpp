// The search for a floor point near a centre that a straight, unobstructed
// line reaches from a start point, at a random bearing and distance: where
// the death replay puts its camera.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "characters/characters.h"
#include "player_control/player_life.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "player_control/clear_point.h"
#include "players/record_words.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

namespace tb {
namespace {

// Each attempt draws a random starting bearing and walks a ring of bearings around the centre;
// along a bearing with enough reach it tries random distances until a point passes the tests.
// Search bundles the guest context, the ignored object and the room word for the random draw, the
// line test and the disc test. FindClearPointAround writes candidates straight into the view's
// search point, so those words hold a valid result only when it returns 1.
constexpr uint32_t kSearchRadiusExtra = 0x82003AF4;
constexpr uint32_t kSearchLineMask = 19;
constexpr uint32_t kSearchPlaceMask = 31;
constexpr uint32_t kSearchAttempts = 128;
constexpr uint32_t kSearchBearings = 16;

struct Search {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t ignored, room_word;
  float zero, one;

  float fraction() { return static_cast<float>(life::RandomWord(ctx, base)) * ImageFloat(base, kConst36CC); }
  // The line from (sx, sz) to (ex, ez) with the ignored object out of the
  // test; true when clear.
  bool line_clear(float sx, float sz, float ex, float ez) {
    // The ignored object is switched off only around the test and is left enabled afterwards,
    // whatever its state was before.
    slots::SetPositionEnabled.Call(ctx, base, ignored, 0u);
    const uint32_t clear = slots::CollisionLineTest.Call(ctx, base, room_word, sx, sz, ex, ez, zero, one, zero, one,
                                                         kSearchLineMask);
    slots::SetPositionEnabled.Call(ctx, base, ignored, 1u);
    return clear != 0;
  }
  // The disc test's answer is read as signed: a negative value means nothing was touched, while
  // zero already counts as a hit.
  bool room_to_stand(float x, float z, float margin) {
    const int32_t hit = static_cast<int32_t>(
        slots::CollisionDiscTest.Call(ctx, base, room_word, x, z, margin, zero, one, kSearchPlaceMask));
    return hit < 0;
  }
};

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(FindClearPointAround, uint32_t followed, uint32_t centre, uint32_t ignored, uint32_t start,
                         uint32_t room, float minimum) {
  Store32(base, kViewLookAtObject, followed);

  GuestFrame frame(ctx, 4 + 12 + 12, 10);
  const uint32_t room_word = frame.locals(), direction = room_word + 4, target = direction + 12;
  // The tests take the room by address, so it lives in the guest frame, and the floor lookup reads
  // it back from there.
  Store32(base, room_word, room);
  Search s{ctx, base, ignored, room_word, ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8)};
  const auto& c = View<Vec3>(base, centre);
  const float cx = c.x, cy = c.y, cz = c.z;
  const float sx = View<Vec3>(base, start).x, sz = View<Vec3>(base, start).z;
  auto& dir = View<Vec3>(base, direction);
  auto& tgt = View<Vec3>(base, target);
  const float turn = ImageFloat(base, kFullTurnRadians), bearing_step = ImageFloat(base, kConst3748);
  const float factor_step = ImageFloat(base, kConst3264);
  auto& pl = CurrentPlayerRecord(base);

  bool found = false;
  for (uint32_t attempt = 0; attempt < kSearchAttempts && !found; ++attempt) {
    const float margin = pl.collision_radius;
    const float radius = margin + ImageFloat(base, kSearchRadiusExtra);
    float a = s.fraction() * turn;
    for (uint32_t k = 0; k < kSearchBearings && !found; ++k) {
      a = a + bearing_step;
      if (!(a < turn)) a = a - turn;
      const float sin_a = std::sin(a), cos_a = std::cos(a);
      dir.x = sin_a;
      dir.y = s.zero;
      dir.z = cos_a;
      tgt.x = cx + radius * sin_a;
      tgt.y = cy;
      tgt.z = cz + radius * cos_a;
      TB_CALL(ClearCollisionResult);
      float reach = radius;
      if (!s.line_clear(sx, sz, tgt.x, tgt.z)) {
        // On a blocked line the edge crossing gets the target's address, and the reach is then
        // measured from the start to whatever the target holds after the call.
        slots::CollisionEdgeCrossing.Call(ctx, base, start, direction, target);
        const float dx = tgt.x - sx, dz = tgt.z - sz;
        reach = std::sqrt(dx * dx + dz * dz);
      }
      reach = reach - margin;
      if (!(reach >= minimum)) continue;
      for (float f = s.one; f > s.zero && !found; f = f - factor_step) {
        // For a draw between 0 and 1 the distance lies between minimum and reach, and f narrows
        // the span: with minimum 100, reach 300, a draw of 0.5 and f at 0.5 it is 100 + 0.5 * 200
        // * 0.5 = 150.
        const float dist = minimum + s.fraction() * (reach - minimum) * f;
        const float qx = cx + dist * sin_a, qz = cz + dist * cos_a;
        StoreF32(base, kViewSearchPoint, qx);
        StoreF32(base, kViewSearchPoint + 8, qz);
        if (s.line_clear(sx, sz, qx, qz) && s.room_to_stand(qx, qz, margin)) {
          slots::TileFloorHeight.Call(ctx, base, Load32(base, room_word), qx, qz);
          const float ground = FloatResult(ctx);
          const float qy = ground + margin + s.fraction() * (ImageFloat(base, kConst3AF8) - margin);
          StoreF32(base, kViewSearchPoint + 4, qy);
          const float rise = qy - cy;
          // Both limits are exclusive; a point whose height over the centre falls outside them is
          // dropped and the next factor is tried.
          found = ImageFloat(base, kSearchRiseLow) < rise && rise < ImageFloat(base, kConst371C);
        }
        // A factor step that cannot bring the factor down allows one pass.
        if (!(factor_step > 0.0f)) break;
      }
    }
  }
  return found ? 1 : 0;
}
