// Class 0x59: a placed thing taken out of play or put back on every other
// console.
#include "game_pools/pools.h"
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "world_records/world_records.h"
#include "game_setup/game_setup.h"
#include "net_replication/game_events.h"
#include "net_replication/net_replication.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"
#include "stage_objects/object_records.h"
#include "net_replication/upper_calls.h"
#include "net_replication/thing_presence.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"

using namespace tb;

namespace {

// Both bits belong to the object's flag_byte, while the two constants below belong to its state
// word. 0x04 decides whether a taken thing waits for its return or loses its record.
constexpr uint8_t kRespawns = 0x04, kHiddenFlag = 0x80;
// kHiddenStateBits is the waiting bit 0x800 together with bit 0x004, so clearing it also clears
// the waiting bit. Code that wants the thing to wait must set 0x800 again afterwards.
constexpr uint32_t kWaitingToRespawn = 0x800, kHiddenStateBits = 0x804;

ThingPresenceMessage& msg(uint8_t* base, uint32_t m) { return View<ThingPresenceMessage>(base, m); }

// Puts the id in one field and -1 in the other. That -1 is the marker the rest of the class works
// by: the writer tests long_id and apply tests short_id, and the two agree as long as exactly one
// field is -1.
void setup(PPCContext& ctx, uint8_t* base, uint32_t m, uint8_t remove, bool long_id, int32_t id) {
  MessageHeaderDefaults(base, m, Load32(base, SharedWorldClassWordAt(kClassThingPresence)));
  msg(base, m).remove = remove;
  msg(base, m).short_id = long_id ? -1 : id;
  msg(base, m).long_id = long_id ? id : -1;
  slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(-1));
}

// Does nothing unless the net mode is 4 and a network game is running. Every live peer the walk
// visits gets a message of its own, because a message is queued on one connection.
void send_to_peers(PPCContext& ctx, uint8_t* base, uint8_t remove, bool long_id, int32_t id) {
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                   base)) != 4 || slots::IsNetworkGame.Call(ctx, base) == 0) return;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(ThingPresenceMessage)));
    // An empty pool skips just this peer; the lambda returns nothing, so it cannot end the walk.
    if (m == 0) return;
    setup(ctx, base, m, remove, long_id, id);
    slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(-1));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

// Ends the record's life in play. The release comes last because the three calls before it still
// work on the record, and a caller must not use the record afterwards; both uses in apply return
// at once.
void give_up(PPCContext& ctx, uint8_t* base, uint32_t record) {
  slots::UpdatePositionRooms.Call(ctx, base, record);
  slots::ActiveListRemove.Call(ctx, base, record);
  slots::ClearPositionFlag4.Call(ctx, base, record);
  slots::ReleasePosition.Call(ctx, base, record);
}

void apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  // The same choice picks the field to compare: net_a for a long id, net_id for a short one.
  const bool long_id = msg(base, m).short_id == -1;
  const int32_t id = long_id ? msg(base, m).long_id : msg(base, m).short_id;
  uint32_t record = slots::ActiveListTail.Call(ctx, base);
  // The walk runs from the tail through previous, so if two records carried the same id, the one
  // nearer the tail would be taken.
  for (; record != 0; record = View<PositionRecord>(base, record).previous) {
    const auto& p = View<PositionRecord>(base, record);
    if ((long_id ? p.net_a.get() : p.net_id.get()) == id) break;
  }
  // An id with no record here, or a record without an object below, leaves everything unchanged.
  if (record == 0) return;
  auto& p = View<PositionRecord>(base, record);
  const uint32_t object = p.owner;
  if (object == 0) return;
  auto& o = View<ObjectRecord>(base, object);
  if (msg(base, m).remove == 0) {
    // A put-back acts just on a thing that is waiting. It clears the waiting bit, so a repeated
    // message stops here.
    if ((o.state & kWaitingToRespawn) == 0) return;
    slots::SetPositionFlag4.Call(ctx, base, record);
    slots::PositionRoomsByType.Call(ctx, base, record);
    View<ObjectRecord>(base, object).state = View<ObjectRecord>(base, object).state & ~kWaitingToRespawn;
    return;
  }
  // The last argument is the respawn bit itself, 4 or 0, not a 1 or 0 truth value.
  slots::RemoveObject.Call(ctx, base, object, 0u, static_cast<uint32_t>(o.flag_byte & kRespawns));
  // A thing named by a long id is given up whatever its respawn flag says.
  if (long_id) {
    give_up(ctx, base, record);
    return;
  }
  const uint8_t type = View<PositionRecord>(base, record).type;
  // Records of other types stay in the active list; for them RemoveObject was the whole work.
  if (type != kThingObject && type != kThingModelObject) return;
  auto& obj = View<ObjectRecord>(base, object);
  if ((obj.flag_byte & kRespawns) == 0) {
    give_up(ctx, base, record);
    return;
  }
  // A second removal of a waiting thing must not start its countdown again.
  if ((obj.state & kWaitingToRespawn) != 0) return;
  View<PositionRecord>(base, record).respawn_countdown = kThingRespawnFrames;
  obj.damage = LoadF32(base, kConstA80);
  obj.flag_byte = static_cast<uint8_t>(obj.flag_byte & ~kHiddenFlag);
  // For example, state 0x005 becomes 0x801: bit 0x004 goes, bit 0x800 comes, and the rest stays.
  obj.state = (obj.state & ~kHiddenStateBits) | kWaitingToRespawn;
  ReplicationCallsUp().respawn_pickup.Call(ctx, base, object);
  // Unlike give_up, this keeps the record in the active list, where a later put-back message has
  // to find it by its id.
  slots::UpdatePositionRooms.Call(ctx, base, record);
  slots::ClearPositionFlag4.Call(ctx, base, record);
}

}  // namespace

// Gives a blank message: remove 0 and both ids -1, until ThingPresenceRead or ThingPresenceSetup
// fills in one of them.
TB_GUEST_SIGNED_FUNCTION(ThingPresenceInit, uint32_t m) {
  setup(ctx, base, m, 0, false, -1);
  msg(base, m).long_id = -1;
}

TB_GUEST_SIGNED_FUNCTION(ThingPresenceCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(ThingPresenceMessage)));
  if (m != 0) slots::ThingPresenceInit.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(ThingPresenceSetup, uint32_t arg1, uint8_t arg2, uint8_t arg3, int32_t arg4) {
  setup(ctx, base, arg1, arg2, arg3 != 0, arg4);
}

TB_GUEST_SIGNED_FUNCTION(ThingPresenceClassId) { return kThingPresenceClassId; }

// The order and widths must match ThingPresenceRead. The bit telling long from short goes before
// the id, since the reader needs it to know how many bits follow.
TB_GUEST_FUNCTION(ThingPresenceWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  const bool long_id = msg(base, m).long_id != -1;
  slots::BitStreamWrite.Call(ctx, base, s, msg(base, m).remove & 1u, 1u);
  slots::BitStreamWrite.Call(ctx, base, s, long_id ? 1u : 0u, 1u);
  if (long_id)
    slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(msg(base, m).long_id.get()), kLongIdBits);
  else
    slots::BitStreamWrite.Call(ctx, base, s, static_cast<uint32_t>(msg(base, m).short_id.get()), kShortIdBits);
}

TB_GUEST_SIGNED_FUNCTION(ThingPresenceRead, uint32_t m, uint32_t s) {
  // The class id is read and dropped, to bring the stream to the remove bit.
  slots::BitStreamRead.Call(ctx, base, s, kClassIdBits);
  msg(base, m).remove = slots::BitStreamRead.Call(ctx, base, s, 1u) == 1 ? 1 : 0;
  if (slots::BitStreamRead.Call(ctx, base, s, 1u) != 0) {
    msg(base, m).long_id = static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, kLongIdBits));
    msg(base, m).short_id = -1;
  } else {
    msg(base, m).short_id = static_cast<int32_t>(slots::BitStreamRead.Call(ctx, base, s, kShortIdBits));
    msg(base, m).long_id = -1;
  }
}

// The answer is 1 even when no record matched, so a message for an unknown thing is not reported
// differently.
TB_GUEST_SIGNED_FUNCTION(ThingPresenceApply, uint32_t arg1) {
  apply(ctx, base, arg1);
  return 1;
}

TB_GUEST_FUNCTION(RespawnEventSend) { send_to_peers(ctx, base, 0, false, ctx.r3.s32); }
// The long-id flag is the low byte of its register, as the guest tests it.
TB_GUEST_SIGNED_FUNCTION(NetEventSendB, uint32_t id, uint32_t long_id) {
  send_to_peers(ctx, base, 1, static_cast<uint8_t>(long_id) != 0, static_cast<int32_t>(id));
}

// The placed things' passes reach these through their interface.
const tb::UpperRoutineFill fill_respawn_event_send{tb::ActiveObjectsCallsUp().respawn_event_send, tb::slots::RespawnEventSend};
const tb::UpperRoutineFill fill_net_event_send_b{tb::ActiveObjectsCallsUp().net_event_send_b, tb::slots::NetEventSendB};
