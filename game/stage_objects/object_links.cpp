// Object rings, the active list by number, kind-19 links to doors and the
// release of waiting watched objects near a point.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "render_draw/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Walks lists and tables in guest memory to relate objects to one another or to a point. Position
// records lead to object records through their owner field. Two routines just search, while the
// others request door states or clear item timers.
constexpr uint32_t kWatchedCount = 30;

}  // namespace
}  // namespace tb

// Equal numbers don't beat the object: 5 in a ring with 5 and 3 gives 1, but with a 7 gives 0. The
// walk stops at a null link or on returning to the object.
TB_GUEST_SIGNED_FUNCTION(ObjectChainIsHighest, uint32_t object) {
  const int16_t own = View<ObjectRecord>(base, object).pad;
  uint32_t result = 1;
  for (uint32_t p = View<DoorRecord>(base, object).next; p != 0 && p != object; p = View<DoorRecord>(base, p).next) {
    if (View<ObjectRecord>(base, p).pad > own) {
      result = 0;
      break;
    }
  }
  return result;
}

// Compares 16 bits, so a stored -1 matches 65535. The walk runs backward from the tail, so among
// duplicates the one nearest the tail wins.
TB_GUEST_SIGNED_FUNCTION(FindActiveObjectByNumber, uint32_t arg1) {
  const uint16_t number = static_cast<uint16_t>(arg1);
  uint32_t found = 0;
  for (uint32_t p = DrawCallsUp().active_list_tail.Call(ctx, base); p != 0;
       p = View<PositionRecord>(base, p).previous) {
    const auto& pos = View<PositionRecord>(base, p);
    if (pos.type != kThingObject) continue;
    const uint32_t owner = pos.owner;
    if (owner != 0 && static_cast<uint16_t>(View<ObjectRecord>(base, owner).pad.get()) == number) {
      found = owner;
      break;
    }
  }
  return found;
}

TB_GUEST_SIGNED_FUNCTION(RequestLinkedObjectStates, uint32_t position) {
  const uint32_t owner = View<PositionRecord>(base, position).owner;
  if (owner == 0 || (View<ObjectRecord>(base, owner).state & 0x01u) == 0) return;
  // There is no early exit, so one object can drive several doors.
  for (uint32_t link = Load32(base, kDoorLinkListA); link != 0; link = View<DoorLinkA>(base, link).next) {
    const uint32_t door = View<DoorLinkA>(base, link).door_position;
    if (View<DoorLinkA>(base, link).object_position == position && door != 0)
      slots::ObjectStateRequestNet.Call(ctx, base, door);
  }
}

TB_GUEST_SIGNED_FUNCTION(ObjectFloatStep, uint32_t point) {
  const auto& at = View<Vec3>(base, point);
  const float px = at.x, py = at.y, pz = at.z;
  const float radius_sq = ImageFloat(base, kImageProximityTrigger);
  for (uint32_t i = 0; i < kWatchedCount; ++i) {
    const uint32_t object = Load32(base, kArmedProximityItems + 4 * i);
    if (object == 0) continue;
    auto& item = View<ItemObjectRecord>(base, object);
    if (item.timer != 1) continue;
    const auto& at = item.object.place;
    const float dx = at[0] - px, dy = at[1] - py;
    const float dz = at[2] - pz;
    const float d2 = dy * dy + dz * dz + dx * dx;
    // The image value is compared with a squared distance, so it must itself be squared; a point
    // exactly on the limit releases nothing.
    if (radius_sq > d2) item.timer = 0;
  }
}
