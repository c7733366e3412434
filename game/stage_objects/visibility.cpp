// Visibility of a placed thing's bounding sphere for the current player:
// the rooms drawn this frame, the draw pass's own tests, the screen area of
// the thing's rooms, the view distance and an optional depth limit.
#include "world_geometry/placed_thing_routines.h"
#include "core_view/view.h"
#include "players/record_accessors.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/query_records.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

// The third position is not read.
TB_GUEST_SIGNED_FUNCTION(PositionVisibleTest, uint32_t position, uint32_t centre, uint32_t, uint32_t depth_test_word,
                         double radius) {
  const bool depth_test = depth_test_word != 0;
  GuestFrame frame(ctx, 64);
  // The room list has 40 bytes, ten words with its negative end mark; the rectangle takes the
  // remaining 24.
  const uint32_t rooms = frame.locals(), rect = rooms + 40;
  StageObjectsCallsUp().position_type_step.Call(ctx, base, position, rooms);
  bool marked = false;
  // One room with a non-zero state byte is enough. A list that starts with a negative word marks
  // nothing, and the answer is 0.
  for (uint32_t w = rooms;; w += 4) {
    const int32_t room = static_cast<int32_t>(Load32(base, w));
    if (room < 0) break;
    if (Load8(base, kRoomStateTable + kDrawPassRoomSize * static_cast<uint32_t>(room)) != 0) {
      marked = true;
      break;
    }
  }
  if (!marked) {
    return 0;
  }
  if (slots::WithinViewCutoff.Call(ctx, base, centre, static_cast<float>(radius)) == 0) {
    return 0;
  }
  if (depth_test && slots::ViewDepthTest.Call(ctx, base, centre, static_cast<float>(radius)) == 0) {
    return 0;
  }
  const uint32_t any = slots::RoomRectUnion.Call(ctx, base, position, rect);
  // With no room rectangle the sphere gets the plane test alone. The value of v is kept because it
  // is itself the answer returned at the end.
  const uint32_t v = any == 0 ? slots::PlaneSideTest.Call(ctx, base, centre, static_cast<float>(radius))
                               : slots::ClosestPointsBetweenSegments.Call(ctx, base, centre, static_cast<float>(radius), rect);
  if (v == 0) {
    return 0;
  }
  const auto& eye = View<Vec3>(base, slots::PlayerViewPosition.Call(ctx, base));
  const auto& c = View<Vec3>(base, centre);
  const float dy = eye.y - c.y;
  const float dz = eye.z - c.z;
  const float dx = eye.x - c.x;
  const float d2 = dy * dy + dz * dz + dx * dx;
  // Squared distance meets a squared limit, so no root is needed; it is measured to the centre,
  // without the radius.
  return d2 > ImageFloat(base, kSquaredViewLimit) ? 0 : v;
}

// Answers 1 when there is no limit record or the centre is not beyond the start depth.
TB_GUEST_SIGNED_FUNCTION(ViewDepthTest, uint32_t centre, float radius) {
  const uint32_t record = slots::DrawPassStateWord.Call(ctx, base);
  if (record == 0) {
    return 1;
  }
  const auto& eye = View<Vec3>(base, slots::PlayerViewPosition.Call(ctx, base));
  const auto& dir = View<Vec3>(base, slots::CurrentPlayerWord4484.Call(ctx, base));
  const auto& c = View<Vec3>(base, centre);
  const auto& limits = View<DepthLimitRecord>(base, record);
  // Depth is the eye-to-centre vector projected on the view direction, negative behind the eye.
  const float depth = (c.y - eye.y) * dir.y + (c.z - eye.z) * dir.z + (c.x - eye.x) * dir.x;
  const float from = limits.start_depth;
  if (!(depth > from)) {
    return 1;
  }
  TB_CALL(CurrentPlayerFloat4524);
  const float scale = static_cast<float>(ctx.f1.f64);
  // Dividing by the radius lets larger spheres pass at greater depth: with start 100 and depth
  // 300, radius 50 gives a quotient of 4 and radius 100 gives 2.
  const float limit = ((depth - from) / radius * ImageFloat(base, kConstB80) + from) * scale;
  return limits.far_limit > limit;
}
