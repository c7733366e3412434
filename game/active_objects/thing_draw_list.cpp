// The object steps of each player's scene pass: the view-ordered list of the
// things drawn this pass, the search for the thing the player can use, its
// use, and the walk-over pickups.
#include "active_objects/active_objects.h"
#include "active_objects/thing_draw_list.h"
#include "world_records/world_records.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "unplaced_zero.h"

using namespace tb;

namespace tb {
namespace {

// Orders the things a player sees and runs the steps that use or pick them up. BuildThingDrawList
// collects from the active list and sorts by depth; NearbyObjectCheck then reads the result from
// its end, so near things are tested before far ones, and ObjectPassStep acts on the thing found.
// The list must therefore be built before those two run. ObjectPassStepB does not need it, because
// it walks the active list itself. The list occupies the gathered positions' storage, so a later
// writer there replaces it.
inline constexpr uint32_t kThingDrawList = kGatheredPositions;
inline constexpr uint32_t kThingDrawCount = kGatheredCount;
inline constexpr uint32_t kThingDrawListEnd = kGatheredEnd;

PositionRecord& thing_at(uint8_t* base, uint32_t position) { return View<PositionRecord>(base, position); }

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(BuildThingDrawList) {
  constexpr uint8_t kListed = kPositionFlagDrawn | kPositionFlagInWorld;
  uint32_t count = 0;
  for (uint32_t p = Load32(base, kActiveTailWord); p != 0; p = thing_at(base, p).previous.get()) {
    // Both flags must be set: a thing that is drawn but not in the world is left out, and so is
    // the reverse.
    if ((thing_at(base, p).flags & kListed) != kListed) continue;
    Store32(base, kThingDrawList + 4 * count++, p);
  }
  Store32(base, kThingDrawCount, count);
  // The list needs room for one word more than its count. With 3 things the zero lies at list +
  // 12, which is also the end address stored next.
  Store32(base, kThingDrawList + 4 * count, 0);
  Store32(base, kThingDrawListEnd, kThingDrawList + 4 * count);

  // Farthest first; keys at or below the floor take no part in the choice.
  const float floor = UnplacedFloat(base, kThingDrawFloor, "kThingDrawFloor",
                                    "things at or behind the eye are drawn in the order listed");
  // A selection sort in place. With a floor of 0, depths 5, -1, 9 become 9, -1, 5 and then 9, 5,
  // -1; the last round finds no key above the floor and swaps nothing.
  for (uint32_t i = 0; i < count; ++i) {
    float best = floor;
    // An index past the last entry stands for "none chosen".
    uint32_t chosen = count;
    for (uint32_t j = i; j < count; ++j) {
      const float key = thing_at(base, Load32(base, kThingDrawList + 4 * j)).depth.get();
      if (key > best) {
        best = key;
        chosen = j;
      }
    }
    if (chosen == count) continue;
    const uint32_t a = Load32(base, kThingDrawList + 4 * i);
    Store32(base, kThingDrawList + 4 * i, Load32(base, kThingDrawList + 4 * chosen));
    Store32(base, kThingDrawList + 4 * chosen, a);
  }
}

TB_GUEST_SIGNED_FUNCTION(NearbyObjectCheck) {
  Store32(base, kNearbyThingWord, 0);
  const uint32_t end = Load32(base, kThingDrawListEnd);
  for (uint32_t at = end; at > kThingDrawList;) {
    at -= 4;
    const uint32_t thing = Load32(base, at);
    if (thing == 0) continue;
    const uint8_t type = thing_at(base, thing).type;
    if (type == kThingObject || type == kThingModelObject) {
      slots::PlayerObjectRangeCheck.Call(ctx, base, thing);
    } else if (type == kThingDoor) {
      // A zero from the door's test ends the whole search, so things farther away are not tested.
      // An object's test has no such effect, and its return value is ignored.
      if (slots::DoorRangeCheck.Call(ctx, base, thing) == 0) break;
    }
  }
  // The loop itself never sets this word, which was cleared on entry; a nonzero answer comes from
  // the range checks it calls.
  return Load32(base, kNearbyThingWord);
}

TB_GUEST_SIGNED_FUNCTION(ObjectPassStep) {
  const uint32_t thing = slots::NearbyObjectCheck.Call(ctx, base);
  if (thing == 0) return;
  // A thing of another type keeps mode 0 and still goes to DeactivatePosition.
  uint32_t mode = 0;
  switch (thing_at(base, thing).type) {
    case kThingObject:
    case kThingModelObject: mode = slots::ObjectCollectStep.Call(ctx, base, thing); break;
    case kThingDoor: mode = slots::DoorUseStep.Call(ctx, base, thing); break;
    default: break;
  }
  slots::DeactivatePosition.Call(ctx, base, thing, mode);
}

TB_GUEST_SIGNED_FUNCTION(ObjectPassStepB) {
  if (slots::GetAltControlMode.Call(ctx, base) != 0) return;
  if (Load32(base, kPlayerScriptHoldWord) != 0) return;
  if (slots::CurrentPlayerNetValue.Call(ctx, base) == 0) return;
  for (uint32_t thing = Load32(base, kActiveTailWord); thing != 0;) {
    uint32_t mode = 0;
    // A thing still counting down to its respawn cannot be picked up, but it is passed on below
    // with mode 0 like one out of reach.
    if (thing_at(base, thing).respawn_countdown.get() <= 0) {
      if (thing_at(base, thing).type == kThingObject)
        mode = CallGuest(ctx, base, slots::ObjectProximityPickup, {thing});
      else if (thing_at(base, thing).type == kThingModelObject)
        mode = CallGuest(ctx, base, slots::ObjectProximityPickupForward, {thing});
    }
    // The link is read after the test, before the thing may leave the list.
    const uint32_t previous = thing_at(base, thing).previous.get();
    slots::DeactivatePosition.Call(ctx, base, thing, mode);
    thing = previous;
  }
}
