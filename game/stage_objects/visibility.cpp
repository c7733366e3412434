// Visibility of a placed thing's bounding sphere for the current player:
// the rooms drawn this frame, the draw pass's own tests, the screen area of
// the thing's rooms, the view distance and an optional depth limit.
#include "world_geometry/placed_thing_routines.h"
#include "core_view/view.h"
#include "players/record_accessors.h"
#include "stage_objects/object_motion.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"

using namespace tb;

TB_GUEST_FUNCTION(PositionVisibleTest) {
  const uint32_t position = ctx.r3.u32, centre = ctx.r4.u32;
  const bool depth_test = ctx.r6.u32 != 0;
  const double radius = ctx.f1.f64;
  GuestFrame frame(ctx, 64);
  const uint32_t rooms = frame.locals(), rect = rooms + 40;
  CallGuest(ctx, base, slots::PositionTypeStep, {position, rooms});
  bool marked = false;
  for (uint32_t w = rooms;; w += 4) {
    const int32_t room = static_cast<int32_t>(Load32(base, w));
    if (room < 0) break;
    if (Load8(base, kRoomStateTable + kDrawPassRoomSize * static_cast<uint32_t>(room)) != 0) {
      marked = true;
      break;
    }
  }
  if (!marked) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.f1.f64 = radius;
  if (CallGuest(ctx, base, slots::WithinViewCutoff, {centre}) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.f1.f64 = radius;
  if (depth_test && CallGuest(ctx, base, slots::ViewDepthTest, {centre}) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t any = CallGuest(ctx, base, slots::RoomRectUnion, {position, rect});
  ctx.f1.f64 = radius;
  const uint32_t v = CallGuest(ctx, base, any == 0 ? slots::PlaneSideTest : slots::ClosestPointsBetweenSegments,
                               {centre, rect, rect});
  if (v == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t eye = CallGuest(ctx, base, slots::PlayerViewPosition, {});
  const float dy = LoadF32(base, eye + 4) - LoadF32(base, centre + 4);
  const float dz = LoadF32(base, eye + 8) - LoadF32(base, centre + 8);
  const float dx = LoadF32(base, eye) - LoadF32(base, centre);
  const float d2 = dy * dy + dz * dz + dx * dx;
  ctx.r3.u64 = d2 > ImageFloat(base, kSquaredViewLimit) ? 0 : v;
}

TB_GUEST_FUNCTION(ViewDepthTest) {
  const uint32_t centre = ctx.r3.u32;
  const float radius = static_cast<float>(ctx.f1.f64);
  const uint32_t record = CallGuest(ctx, base, slots::DrawPassStateWord, {});
  if (record == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t eye = CallGuest(ctx, base, slots::PlayerViewPosition, {});
  const uint32_t dir = CallGuest(ctx, base, slots::CurrentPlayerWord4484, {});
  const float depth = (LoadF32(base, centre + 4) - LoadF32(base, eye + 4)) * LoadF32(base, dir + 4) +
                      (LoadF32(base, centre + 8) - LoadF32(base, eye + 8)) * LoadF32(base, dir + 8) +
                      (LoadF32(base, centre) - LoadF32(base, eye)) * LoadF32(base, dir);
  const float from = LoadF32(base, record + 8);
  if (!(depth > from)) {
    ctx.r3.u64 = 1;
    return;
  }
  TB_CALL(CurrentPlayerFloat4524);
  const float scale = static_cast<float>(ctx.f1.f64);
  const float limit = ((depth - from) / radius * ImageFloat(base, kConstB80) + from) * scale;
  ctx.r3.u64 = LoadF32(base, record + 4) > limit;
}
