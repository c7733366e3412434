// A thrown or dropped object that came down on something: it rests where
// the collision step found the contact, on that ground.
#include "world_records/world_records.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "active_objects/object_landing.h"

using namespace tb;

// The normal is not needed: the ground test that follows lifts the object
// clear of the floor by its own bounds.
TB_GUEST_FUNCTION(ObjectLandedStep) {
  const uint32_t object = ctx.r3.u32, contact = ctx.r4.u32, ground = ctx.r5.u32;
  auto& o = View<ObjectRecord>(base, object);
  const auto& at = View<Vec3>(base, contact);
  const float x = at.x, y = at.y, z = at.z;
  o.place[0] = x;
  o.place[1] = y;
  o.place[2] = z;
  const uint32_t position = o.position;
  if (position == 0) return;
  auto& p = View<PositionRecord>(base, position);
  p.x = x;
  p.y = y;
  p.z = z;
  if (ground != 0) p.triangle = ground;
}
