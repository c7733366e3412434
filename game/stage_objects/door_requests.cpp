// Door requests: open, close or a stored state for one door, for a ring of
// doors (with the airlock rule), and the toggle every use of a door goes
// through. The motion itself runs in the object update.
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "net_transport/net_transport.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kHoldBit = 0x80000000u;
// Tested in the exclusion word, not in flags, where door set-up gives the same value another
// meaning.
constexpr uint32_t kAirlockBit = 0x40000000u;
constexpr uint32_t kSwingBit = 0x20000000u;
constexpr uint32_t kType8Opened = 0x02000000u;
constexpr uint32_t kHasOutline = 0x00000100u;
constexpr uint32_t kOpeningStarted = 0x200u;
constexpr uint32_t kDoorUsed = 0x4000u;
constexpr uint32_t kUseRefused = 0x08u;

// State 0 is at rest, 1 opening, 2 closing and 3 waiting. Rest says nothing about open or shut;
// the open amount decides that, which is why many tests below look at both.
int8_t door_state(const uint8_t* base, uint32_t door) { return static_cast<int8_t>(View<DoorRecord>(base, door).state); }
void set_door_state(uint8_t* base, uint32_t door, int8_t s) { View<DoorRecord>(base, door).state = static_cast<uint8_t>(s); }
bool door_open_at_all(const uint8_t* base, uint32_t door) {
  return View<DoorRecord>(base, door).open > ImageFloat(base, kConstA80);
}


void close_ring(PPCContext& ctx, uint8_t* base, uint32_t door) {
  slots::ObjectStateRequest.Call(ctx, base, door, 2);
  ForEachDoorPartner(base, door, [&](uint32_t p) { slots::ObjectStateRequest.Call(ctx, base, p, 2); });
}

}  // namespace
}  // namespace tb

// Requests 1 and 2 open and close; other values are stored as the state without further effect,
// which is how a door is put into waiting.
TB_GUEST_SIGNED_FUNCTION(ObjectStateRequest, uint32_t door, int32_t request) {
  if (request == 1) {
    const int8_t s = door_state(base, door);
    // A closing door that is told to open turns round without this start step. Its portal needs no
    // opening, because it closes only once the door is shut.
    if (s == 0 || s == 3) slots::ObjectStateChange.Call(ctx, base, door);
    set_door_state(base, door, 1);
  } else if (request == 2) {
    // Must run before the state changes, as it picks out a door resting open. A door caught while
    // opening reverses without this sound.
    if (door_state(base, door) == 0 && door_open_at_all(base, door)) {
      View<ObjectRecord>(base, door).flags &= ~kHoldBit;
      slots::DoorCloseSound.Call(ctx, base, door);
    }
    const int8_t s = door_state(base, door);
    if (s == 0 || s == 3) {
      // A door that is already shut has nothing to close: a waiting one drops back to rest and a
      // resting one stays there.
      if (door_open_at_all(base, door))
        set_door_state(base, door, 2);
      else if (s == 3)
        set_door_state(base, door, 0);
    } else {
      // A moving door takes the new direction even at open amount zero; the next motion step then
      // ends the closing at once.
      set_door_state(base, door, 2);
    }
  } else {
    View<DoorRecord>(base, door).state = static_cast<uint8_t>(request);
  }
}

// The start of an opening from rest or waiting. The portal opens here, before the door has moved,
// so the room behind can be seen from the first gap.
TB_GUEST_SIGNED_FUNCTION(ObjectStateChange, uint32_t door) {
  auto& d = View<DoorRecord>(base, door);
  d.object.flags &= ~kHoldBit;
  d.object.state |= kOpeningStarted;
  slots::DoorOpenSound.Call(ctx, base, door);
  const int32_t portal = d.portal;
  if (portal >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(portal), 1u);
  if (d.type == 8) {
    // With pass_amount at 0, ObjectFrameGeometry finds the door passable at every open amount from
    // 0 up and keeps the point count at zero, so the footprint does not come back when the door
    // shuts.
    d.pass_amount = 0.0f;
    d.object.flags |= kType8Opened;
    const uint32_t outline = d.object.outline;
    if (outline != 0) Store32(base, outline, 0);  // its point count
    d.object.flags &= ~kHasOutline;
  }
}

// In an airlock ring an open request closes the partners, and a door at rest waits in state 3. A
// second open request finds state 3 and really opens it. Close requests go to the whole ring
// unchanged.
TB_GUEST_SIGNED_FUNCTION(ObjectStateRequestAi, uint32_t door, int32_t request) {
  int32_t own = request, partner = request;
  if ((View<ObjectRecord>(base, door).exclusion & kAirlockBit) != 0 && request == 1) {
    partner = 2;
    if (door_state(base, door) == 0) own = 3;
  }
  slots::ObjectStateRequest.Call(ctx, base, door, static_cast<int32_t>(own));
  ForEachDoorPartner(base, door, [&](uint32_t p) {
    slots::ObjectStateRequest.Call(ctx, base, p, static_cast<int32_t>(partner));
  });
}

// Returns 1 for an opening or closing door even if its amount did not change, and 0 for one at
// rest or waiting, which DoorGroupStep takes as no movement.
TB_GUEST_SIGNED_FUNCTION(DoorMotionStep, uint32_t door) {
  auto& d = View<DoorRecord>(base, door);
  const int8_t s = door_state(base, door);
  const float full = d.full_open;
  const float zero = ImageFloat(base, kConstA80);
  if (s != 1 && s != 2) {
    return 0;
  }
  // Works on the open amount and the speed in place, through their addresses in the door record.
  slots::SpeedApproachStep.Call(ctx, base, door + kDoorOpenAmount, 0u, door + kDoorOpenSpeed, s == 1 ? full : zero,
                                static_cast<float>(d.acceleration), static_cast<float>(d.deceleration), static_cast<float>(d.top_speed));
  const float open = d.open;
  // Lands exactly on an end value, which DoorGroupStep needs to recognise the end of the motion.
  if (!(open < full))
    d.open = full;
  else if (!(open > zero))
    d.open = zero;
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(StopDoorSounds, uint32_t door) {
  // The slots keep their handles after the stop; the state query keeps a sound that has ended from
  // being stopped again.
  for (const auto& slot : View<DoorRecord>(base, door).sounds) {
    const uint32_t handle = slot;
    if (handle != 0 && slots::GetSoundState.Call(ctx, base, handle) != 0)
      slots::StopSound.Call(ctx, base, handle);
  }
}

// Opens the door's portal without moving the door, the counterpart of HideDoorPortal.
TB_GUEST_SIGNED_FUNCTION(ObjectWord236Step, uint32_t arg1) {
  const int32_t portal = View<DoorRecord>(base, arg1).portal;
  if (portal >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(portal), 1u);
}

// Takes the address of the door's position record, not of the door. The toggle turns a moving door
// round, cancels a waiting one, and opens or closes a resting one by its open amount.
TB_GUEST_SIGNED_FUNCTION(ObjectStateRequestNet, uint32_t position) {
  const uint32_t door = View<PositionRecord>(base, position).owner.get();
  const int8_t s = door_state(base, door);
  if (slots::IsNetworkGame.Call(ctx, base) != 0 && slots::NetMultiplayerFlagGet.Call(ctx, base) != 0) {
    // The network layer applies the toggle on every machine, this one too.
    int32_t request;
    // The network numbers differ from those of ObjectStateRequest: here 0 closes and 1 opens. A
    // door in a state other than 0 to 3 sends nothing.
    if (s == 1 || s == 3)
      request = 0;
    else if (s == 2)
      request = 1;
    else if (s == 0)
      request = door_open_at_all(base, door) ? 0 : 1;
    else
      return;
    const uint32_t swing = (View<ObjectRecord>(base, door).flags & kSwingBit) != 0 ? 1 : 0;
    const uint32_t lead = slots::ObjectChainIsHighest.Call(ctx, base, door);
    const uint32_t table = StageObjectsCallsUp().net_object_table_addr.Call(ctx, base);
    StageObjectsCallsUp().object_state_send.Call(
        ctx, base, table, static_cast<uint32_t>(request),
        static_cast<uint32_t>(View<PositionRecord>(base, position).net_id.get()), swing, lead);
    return;
  }
  if (s == 1 || s == 3) {
    // Closing skips the airlock routine, whose special case concerns opening alone.
    close_ring(ctx, base, door);
  } else if (s == 2) {
    slots::ObjectStateRequestAi.Call(ctx, base, door, 1);
  } else if (s == 0) {
    if (door_open_at_all(base, door))
      close_ring(ctx, base, door);
    else
      slots::ObjectStateRequestAi.Call(ctx, base, door, 1);
  }
  // Reached on the local path only, as the network path returned above.
  auto& o = View<ObjectRecord>(base, door);
  o.state |= kDoorUsed;
  o.exclusion &= ~kUseRefused;
  slots::RequestLinkedObjectStates.Call(ctx, base, position);
}
