// Door requests: open, close or a stored state for one door, for a ring of
// doors (with the airlock rule), and the toggle every use of a door goes
// through. The motion itself runs in the object update.
#include "active_objects/world_records.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "net_transport/net_transport.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"

using namespace tb;

namespace tb {
namespace {

constexpr uint32_t kHoldBit = 0x80000000u;
constexpr uint32_t kAirlockBit = 0x40000000u;
constexpr uint32_t kSwingBit = 0x20000000u;
constexpr uint32_t kType8Opened = 0x02000000u;
constexpr uint32_t kHasOutline = 0x00000100u;
constexpr uint32_t kOpeningStarted = 0x200u;
constexpr uint32_t kDoorUsed = 0x4000u;
constexpr uint32_t kUseRefused = 0x08u;

int8_t door_state(const uint8_t* base, uint32_t door) { return static_cast<int8_t>(Load8(base, door + 188)); }
void set_door_state(uint8_t* base, uint32_t door, int8_t s) { Store8(base, door + 188, static_cast<uint8_t>(s)); }
bool door_open_at_all(const uint8_t* base, uint32_t door) {
  return LoadF32(base, door + 180) > ImageFloat(base, kConstA80);
}

// Every other door of the ring; a chain that ends in 0 stops there.
template <typename F>
void for_each_partner(const uint8_t* base, uint32_t door, F&& f) {
  for (uint32_t p = Load32(base, door + 200); p != 0 && p != door; p = Load32(base, p + 200)) f(p);
}

void close_ring(PPCContext& ctx, uint8_t* base, uint32_t door) {
  CallGuest(ctx, base, slots::ObjectStateRequest, {door, 2});
  for_each_partner(base, door, [&](uint32_t p) { CallGuest(ctx, base, slots::ObjectStateRequest, {p, 2}); });
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(ObjectStateRequest) {
  const uint32_t door = ctx.r3.u32;
  const int32_t request = ctx.r4.s32;
  if (request == 1) {
    const int8_t s = door_state(base, door);
    if (s == 0 || s == 3) CallGuest(ctx, base, slots::ObjectStateChange, {door});
    set_door_state(base, door, 1);
  } else if (request == 2) {
    if (door_state(base, door) == 0 && door_open_at_all(base, door)) {
      Store32(base, door + 8, Load32(base, door + 8) & ~kHoldBit);
      CallGuest(ctx, base, slots::DoorCloseSound, {door});
    }
    const int8_t s = door_state(base, door);
    if (s == 0 || s == 3) {
      if (door_open_at_all(base, door))
        set_door_state(base, door, 2);
      else if (s == 3)
        set_door_state(base, door, 0);
    } else {
      set_door_state(base, door, 2);
    }
  } else {
    Store8(base, door + 188, static_cast<uint8_t>(request));
  }
}

TB_GUEST_FUNCTION(ObjectStateChange) {
  const uint32_t door = ctx.r3.u32;
  Store32(base, door + 8, Load32(base, door + 8) & ~kHoldBit);
  Store32(base, door + 100, Load32(base, door + 100) | kOpeningStarted);
  CallGuest(ctx, base, slots::DoorOpenSound, {door});
  const int32_t portal = static_cast<int32_t>(Load32(base, door + 236));
  if (portal >= 0) CallGuest(ctx, base, slots::SetRoomHiddenBit, {static_cast<uint32_t>(portal), 1});
  if (Load16(base, door + 154) == 8) {
    StoreF32(base, door + 136, 0.0f);
    Store32(base, door + 8, Load32(base, door + 8) | kType8Opened);
    const uint32_t outline = Load32(base, door + 104);
    if (outline != 0) Store32(base, outline, 0);
    Store32(base, door + 8, Load32(base, door + 8) & ~kHasOutline);
  }
}

TB_GUEST_FUNCTION(ObjectStateRequestAi) {
  const uint32_t door = ctx.r3.u32;
  const int32_t request = ctx.r4.s32;
  int32_t own = request, partner = request;
  if ((Load32(base, door + 12) & kAirlockBit) != 0 && request == 1) {
    partner = 2;
    if (door_state(base, door) == 0) own = 3;
  }
  CallGuest(ctx, base, slots::ObjectStateRequest, {door, static_cast<uint32_t>(own)});
  for_each_partner(base, door, [&](uint32_t p) {
    CallGuest(ctx, base, slots::ObjectStateRequest, {p, static_cast<uint32_t>(partner)});
  });
}

TB_GUEST_FUNCTION(DoorMotionStep) {
  const uint32_t door = ctx.r3.u32;
  const int8_t s = door_state(base, door);
  const float full = LoadF32(base, door + 132);
  const float zero = ImageFloat(base, kConstA80);
  if (s != 1 && s != 2) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.f1.f64 = s == 1 ? full : zero;
  ctx.f2.f64 = LoadF32(base, door + 140);
  ctx.f3.f64 = LoadF32(base, door + 144);
  ctx.f4.f64 = LoadF32(base, door + 148);
  CallGuest(ctx, base, slots::SpeedApproachStep, {door + 180, 0, door + 184});
  const float open = LoadF32(base, door + 180);
  if (!(open < full))
    StoreF32(base, door + 180, full);
  else if (!(open > zero))
    StoreF32(base, door + 180, zero);
  ctx.r3.u64 = 1;
}

TB_GUEST_FUNCTION(StopDoorSounds) {
  const uint32_t door = ctx.r3.u32;
  for (uint32_t at : {door + 240, door + 244}) {
    const uint32_t handle = Load32(base, at);
    if (handle != 0 && CallGuest(ctx, base, slots::GetSoundState, {handle}) != 0)
      CallGuest(ctx, base, slots::StopSound, {handle});
  }
}

TB_GUEST_FUNCTION(ObjectWord236Step) {
  const int32_t portal = static_cast<int32_t>(Load32(base, ctx.r3.u32 + 236));
  if (portal >= 0) CallGuest(ctx, base, slots::SetRoomHiddenBit, {static_cast<uint32_t>(portal), 1});
}

TB_GUEST_FUNCTION(ObjectStateRequestNet) {
  const uint32_t position = ctx.r3.u32;
  const uint32_t door = View<PositionRecord>(base, position).owner.get();
  const int8_t s = door_state(base, door);
  if (CallGuest(ctx, base, slots::IsNetworkGame, {}) != 0 && CallGuest(ctx, base, slots::NetMultiplayerFlagGet, {}) != 0) {
    // The network layer applies the toggle on every machine, this one too.
    int32_t request;
    if (s == 1 || s == 3)
      request = 0;
    else if (s == 2)
      request = 1;
    else if (s == 0)
      request = door_open_at_all(base, door) ? 0 : 1;
    else
      return;
    const uint32_t swing = (Load32(base, door + 8) & kSwingBit) != 0 ? 1 : 0;
    const uint32_t lead = CallGuest(ctx, base, slots::ObjectChainIsHighest, {door});
    const uint32_t table = CallGuest(ctx, base, slots::NetObjectTableAddr, {});
    CallGuest(ctx, base, slots::ObjectStateSend,
              {table, static_cast<uint32_t>(request), Load32(base, position + 56), swing, lead});
    return;
  }
  if (s == 1 || s == 3) {
    close_ring(ctx, base, door);
  } else if (s == 2) {
    CallGuest(ctx, base, slots::ObjectStateRequestAi, {door, 1});
  } else if (s == 0) {
    if (door_open_at_all(base, door))
      close_ring(ctx, base, door);
    else
      CallGuest(ctx, base, slots::ObjectStateRequestAi, {door, 1});
  }
  Store32(base, door + 100, Load32(base, door + 100) | kDoorUsed);
  Store32(base, door + 12, Load32(base, door + 12) & ~kUseRefused);
  CallGuest(ctx, base, slots::RequestLinkedObjectStates, {position});
}
