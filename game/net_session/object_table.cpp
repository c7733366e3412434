// The network object table (class 90): the stage's shared doors and rings,
// the host's handling of requests, and every console's step that drives its
// own copy of each object towards the state its property names.
#include "net_session/object_table.h"

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_session/peer_events.h"
#include "net_session/transport_classes.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/upper_calls.h"
#include "lobby_control/upper_calls.h"

using namespace tb;

namespace {

// The open amount that counts a door as open (above) or shut (below); the
// same image constant rounds the explosion's position.
float threshold(uint8_t* base) { return LoadF32(base, kImageHalf); }

// The object state properties are the lobby manager's 27..90.
constexpr uint32_t kObjectStateProperties = 1484, kPropertyBytes = 52;
// Gives 0 when there is no lobby manager, and value_of and set_value both accept that 0. Index 2,
// for example, lies 1484 + 104 = 1588 bytes into the manager.
uint32_t property_of(uint8_t* base, uint32_t index) {
  const uint32_t manager = Load32(base, kLobbyManagerInstance);
  return manager != 0 ? manager + kObjectStateProperties + kPropertyBytes * index : 0;
}
// A missing property reads as 0, which decodes as kObjectClosed with the flag and lead bits clear.
uint32_t value_of(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return property != 0 ? CallVirtual(ctx, base, property, kPropertyValueSlot) & 0xFF : 0;
}
void set_value(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v) {
  if (property != 0) slots::PropertySetUInt8.Call(ctx, base, property, v & 0xFF);
}

DoorRecord& door(uint8_t* base, uint32_t object) { return View<DoorRecord>(base, object); }

// The object of table slot i, 0 when its id no longer resolves.
uint32_t object_of(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t i) {
  const int32_t id = View<NetObjectTable>(base, table).ids[i];
  if (id == -1) return 0;
  const uint32_t position = slots::FindActivePositionById.Call(ctx, base, static_cast<uint32_t>(id));
  return position != 0 ? View<PositionRecord>(base, position).owner.get() : 0;
}

// The object is tested by itself first because the partner walk is relied on to leave it out.
// After one failure the walk goes on, but test is no longer called.
template <typename F>
bool whole_ring(uint8_t* base, uint32_t object, F&& test) {
  if (!test(object)) return false;
  bool all = true;
  ForEachDoorPartner(base, object, [&](uint32_t m) { all = all && test(m); });
  return all;
}

void queue_reliable(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(-1));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

uint32_t new_request(PPCContext& ctx, uint8_t* base) { return slots::ObjectStateRequestCreate.Call(ctx, base); }

// Finishes movements first and takes in this console's own pending requests second, so a request
// applied here is first checked for completion on the next call.
void host_phase(PPCContext& ctx, uint8_t* base, uint32_t table) {
  const float t = threshold(base);
  for (uint32_t i = 0; i < kNetTableObjects; ++i) {
    const uint32_t p = property_of(base, i);
    const uint32_t v = value_of(ctx, base, p);
    const uint32_t state = v & kObjectStateMask;
    // Only the two moving states can complete; a property already at open or closed needs nothing
    // from the host.
    if (state != kObjectOpening && state != kObjectClosing) continue;
    const uint32_t object = object_of(ctx, base, table, i);
    if (object == 0) continue;
    if (state == kObjectOpening) {
      // The property turns to open only once every door of the ring rests (state 0) above the
      // threshold. Opening with both extra bits is 2 + 4 + 8 = 14; masking keeps 12 and the result
      // is 13.
      if (whole_ring(base, object, [&](uint32_t m) { return door(base, m).state == 0 && door(base, m).open > t; }))
        set_value(ctx, base, p, (v & (kObjectStateFlagBit | kObjectStateLeadBit)) | kObjectOpen);
    } else if (whole_ring(base, object, [&](uint32_t m) { return door(base, m).state == 0 && door(base, m).open < t; })) {
      // The same masking happens inside the called routine: closing with both bits, 15, becomes
      // 12.
      slots::ObjectStatePropertySetState.Call(ctx, base, table, i, static_cast<uint32_t>(kObjectClosed));
    }
  }
  auto& tb = View<NetObjectTable>(base, table);
  for (uint32_t e = 0; e < kPendingRequests; ++e) {
    if (tb.pending[e].in_use == 0) continue;
    const auto& r = View<NetObjectTable>(base, table).pending[e];
    // Peer 0 marks the request as the host's own, so no acknowledgement is sent; that is why the
    // entry is freed directly below instead of by a reply.
    slots::ObjectStateApply.Call(ctx, base, table, r.open, uint8_t{0}, r.object_flag, r.lead,
                                 static_cast<uint32_t>(r.object_index.get()), 0u);
    View<NetObjectTable>(base, table).pending[e].in_use = 0;
  }
}

void requester_phase(PPCContext& ctx, uint8_t* base, uint32_t table) {
  const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
  if (owner == 0) return;
  const int32_t owner_id = static_cast<int32_t>(Peer(base, owner).id_entry.key.get());
  for (uint32_t e = 0; e < kPendingRequests; ++e) {
    auto& r = View<NetObjectTable>(base, table).pending[e];
    // The mark holds the id of the owner the entry was handled for. When another peer becomes
    // lobby owner the ids differ and the request goes out again; the entry itself stays in use
    // until an acknowledgement clears it.
    if (r.in_use == 0 || r.last_sent_mark == owner_id) continue;
    if (const uint32_t m = new_request(ctx, base)) {
      auto& msg = View<ObjectStateMessage>(base, m);
      const auto& entry = View<NetObjectTable>(base, table).pending[e];
      // With ack at 0 the writer also sends the open, flag and lead bits.
      msg.ack = 0;
      msg.open = entry.open;
      msg.object_index = entry.object_index.get();
      msg.object_flag = entry.object_flag;
      msg.lead = entry.lead;
      queue_reliable(ctx, base, m, Peer(base, owner).connection);
    }
    View<NetObjectTable>(base, table).pending[e].last_sent_mark = owner_id;
  }
}

// A ring's flag bit follows the property: toggled on every member when the
// start member's differs.
void sync_flag(uint8_t* base, uint32_t start, uint32_t value) {
  // Toggling instead of assigning keeps the differences between members. If the start is clear, a
  // partner is set and the property wants set, the start ends set and the partner clear.
  const bool want = (value & kObjectStateFlagBit) != 0;
  if (((door(base, start).object.flags & kObjectFlagWordBit) != 0) == want) return;
  door(base, start).object.flags = door(base, start).object.flags ^ kObjectFlagWordBit;
  ForEachDoorPartner(base, start, [&](uint32_t m) { door(base, m).object.flags = door(base, m).object.flags ^ kObjectFlagWordBit; });
}

// Compares one ring's local doors with the property value and requests movement only where they
// disagree, so repeated calls with a settled ring request nothing.
void drive_object(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t value) {
  const float t = threshold(base);
  uint32_t lead = object;
  // The lead is the member with the highest pad value. The comparison is strict, so on a tie the
  // one found earlier stays, beginning with the object itself.
  ForEachDoorPartner(base, object, [&](uint32_t m) {
    if (door(base, m).object.pad > door(base, lead).object.pad) lead = m;
  });
  // A clear lead bit starts the ring at the door after the lead; a door with no next remains its
  // own start.
  uint32_t start = lead;
  if ((value & kObjectStateLeadBit) == 0 && door(base, lead).next != 0) start = door(base, lead).next;
  const uint32_t state = value & kObjectStateMask;
  auto request = [&](uint32_t m, uint32_t how) { slots::ObjectStateRequest.Call(ctx, base, m,
                                                                                static_cast<int32_t>(how)); };
  auto visit = [&](uint32_t m) {
    const uint8_t s = door(base, m).state;
    const float open = door(base, m).open;
    if (s == 0) {
      if (m == start) sync_flag(base, start, value);
      // A resting door is also moved for the settled states, so a console that missed the movement
      // still catches up: value 0 with a door above the threshold requests closing. A door exactly
      // at the threshold gets no request.
      if (state == kObjectOpening && open < t)
        request(m, 1);
      else if (state == kObjectClosing && open > t)
        request(m, 2);
      else if (state == kObjectClosed && open > t)
        request(m, 2);
      else if (state == kObjectOpen && open < t)
        request(m, 1);
    } else if (s == 1 || s == 3) {
      // A door under way is reversed only by the closing state, and through the ring's start, not
      // through m. If the property already says closed, the door is left to come to rest and the
      // state 0 branch then closes it.
      if (state == kObjectClosing) {
        if (m == start) sync_flag(base, start, value);
        request(start, 2);
      }
    } else if (s == 2) {
      // The mirror case: a door in state 2 is turned round only while the property says opening.
      if (state == kObjectOpening) {
        if (m == start) sync_flag(base, start, value);
        request(start, 1);
      }
    }
  };
  // The start goes first so that the ring's flag bits are settled before any partner makes its
  // request.
  visit(start);
  ForEachDoorPartner(base, start, visit);
}

void table_write(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t v, uint32_t bits) {
  slots::BitStreamWrite.Call(ctx, base, s, v, bits);
}
uint32_t table_read(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t bits) {
  return slots::BitStreamRead.Call(ctx, base, s, bits);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(NetObjectTableAddr) { return kNetObjectTable; }

// Slots are filled in the order of the walk from the list's tail. Messages and properties name an
// object only by its slot, so the consoles' tables must agree on that order. Pending requests are
// left untouched.
TB_GUEST_SIGNED_FUNCTION(NetObjectTableRebuild, uint32_t table) {
  auto& t = View<NetObjectTable>(base, table);
  // All slots are emptied first because the duplicate check below scans the whole array, not just
  // the first count entries.
  for (auto& id : t.ids) id = -1;
  t.count = 0;
  for (uint32_t p = slots::ActiveListTail.Call(ctx, base); p != 0 && t.count < int32_t{kNetTableObjects};
       p = View<PositionRecord>(base, p).previous) {
    const auto& record = View<PositionRecord>(base, p);
    const int32_t id = record.net_id;
    // A negative id would collide with the -1 that marks a free slot.
    if (record.type != kThingDoor || id < 0) continue;
    bool listed = false;
    for (int32_t listed_id : t.ids) listed = listed || listed_id == id;
    // Ring members given the id of an earlier one are met again later in the walk; this keeps one
    // slot for the whole ring.
    if (listed) continue;
    // Every ring member answers to the same id.
    if (const uint32_t owner = record.owner)
      ForEachDoorPartner(base, owner, [&](uint32_t m) {
        const uint32_t position = door(base, m).object.position;
        if (position != 0) View<PositionRecord>(base, position).net_id = id;
      });
    t.ids[t.count] = id;
    t.count = t.count + 1;
  }
}

// The state is combined without a mask, so callers must pass 0 to 3 or they would disturb the flag
// and lead bits.
TB_GUEST_SIGNED_FUNCTION(ObjectStatePropertySetState, uint32_t, uint32_t index, uint32_t state) {
  if (index >= kNetTableObjects) return;
  const uint32_t p = property_of(base, index);
  set_value(ctx, base, p, (value_of(ctx, base, p) & (kObjectStateFlagBit | kObjectStateLeadBit)) | state);
}

TB_GUEST_FUNCTION(ObjectStateNetHandle) {
  const uint32_t table = ctx.r3.u32;
  if (slots::IsNetworkGame.Call(ctx, base) == 0 || slots::IsFrontEndStage.Call(ctx, base) != 0) return;
  // The properties are updated before the loop below reads them, so the host's own doors can react
  // to a new state in the same call.
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0)
    host_phase(ctx, base, table);
  else
    requester_phase(ctx, base, table);
  for (uint32_t i = 0; i < kNetTableObjects; ++i) {
    const uint32_t object = object_of(ctx, base, table, i);
    if (object != 0) drive_object(ctx, base, object, value_of(ctx, base, property_of(base, i)));
  }
}

// Serves both ends of the exchange: with clear set it drops the requester's pending entries,
// otherwise it writes the host's property and answers the peer.
TB_GUEST_SIGNED_FUNCTION(ObjectStateApply, uint32_t arg1, uint8_t arg2, uint8_t arg3, uint8_t arg4, uint8_t arg5,
                         uint32_t index, uint32_t peer) {
  const uint32_t table = arg1, open = arg2, clear = arg3, flag = arg4, lead = arg5;
  // This comes before the host check because the console receiving an acknowledgement is normally
  // not the host. Every pending entry for the index is dropped, not just the first.
  if (clear != 0) {
    for (auto& e : View<NetObjectTable>(base, table).pending)
      if (e.in_use != 0 && static_cast<uint32_t>(e.object_index.get()) == index) e.in_use = 0;
    return;
  }
  if (slots::NetSessionActiveGet.Call(ctx, base) == 0 || index >= kNetTableObjects) return;
  // The whole value is replaced, earlier flag and lead bits included. Open with the flag and no
  // lead gives 2 + 4 = 6; close with the lead and no flag gives 3 + 8 = 11.
  set_value(ctx, base, property_of(base, index),
            (open != 0 ? kObjectOpening : kObjectClosing) | (flag != 0 ? kObjectStateFlagBit : 0) |
                (lead != 0 ? kObjectStateLeadBit : 0));
  // The acknowledgement says the request was taken, not that the doors have finished moving.
  if (peer == 0) return;
  if (const uint32_t m = new_request(ctx, base)) {
    auto& msg = View<ObjectStateMessage>(base, m);
    msg.ack = 1;
    msg.object_index = static_cast<int32_t>(index);
    queue_reliable(ctx, base, m, Peer(base, peer).connection);
  }
}

// A request takes the class id, four single bits and the index; an acknowledgement leaves out
// open, flag and lead. The field order must match ObjectStateMessageRead.
TB_GUEST_FUNCTION(ObjectStateMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& msg = View<ObjectStateMessage>(base, m);
  table_write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  table_write(ctx, base, s, msg.ack != 0 ? 1 : 0, 1);
  if (msg.ack == 0) {
    for (uint8_t f : {msg.open, msg.object_flag, msg.lead}) table_write(ctx, base, s, f != 0 ? 1 : 0, 1);
  }
  // The mask keeps the index within six bits: 63 passes unchanged, while 64 would wrap to 0.
  table_write(ctx, base, s, static_cast<uint32_t>(msg.object_index.get()) & (kNetTableObjects - 1), kObjectIndexBits);
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateMessageRead, uint32_t m, uint32_t s) {
  auto& msg = View<ObjectStateMessage>(base, m);
  // The class id is read only to move the stream past it; its value is dropped.
  table_read(ctx, base, s, kClassIdBits);
  msg.ack = table_read(ctx, base, s, 1) != 0 ? 1 : 0;
  // For an acknowledgement the open, flag and lead fields are not assigned here, so they must not
  // be relied on.
  if (msg.ack == 0) {
    msg.open = table_read(ctx, base, s, 1) != 0 ? 1 : 0;
    msg.object_flag = table_read(ctx, base, s, 1) != 0 ? 1 : 0;
    msg.lead = table_read(ctx, base, s, 1) != 0 ? 1 : 0;
  }
  // Six bits can only give 0 to 63, so the index read always fits the table.
  msg.object_index = static_cast<int32_t>(table_read(ctx, base, s, kObjectIndexBits));
}

// The placed things and the lobby control reach these through their interfaces.
const tb::UpperRoutineFill fill_net_object_table_addr{tb::StageObjectsCallsUp().net_object_table_addr,
                                                       tb::slots::NetObjectTableAddr};
const tb::UpperRoutineFill fill_lobby_net_object_table_addr{tb::LobbyCallsUp().net_object_table_addr,
                                                             tb::slots::NetObjectTableAddr};
const tb::UpperRoutineFill fill_object_state_net_handle{tb::LobbyCallsUp().object_state_net_handle,
                                                         tb::slots::ObjectStateNetHandle};
