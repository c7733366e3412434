/*
 * Carries explosions, object states, object events, id replies and clock values between peers.
 * Send routines take a message from the pool, fill it and queue it reliably; Read routines unpack
 * one from a bit stream, and Deliver routines pass its fields to the game. The host writes an
 * object state straight into a lobby property, while a client predicts the result, sends a request
 * and notes it in the object table. ClockSyncRead differs in that it acts while reading. Reads
 * must take fields in the order they were written, since position alone tells them apart.
 */
#include "net_session/peer_events.h"
#include "net_transport/system_link.h"

#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "stage_objects/stage_objects.h"
#include "net_records/peer_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "net_records/peer_slots.h"
#include "net_session/object_table.h"
#include "net_session/transport_classes.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "world_records/world_records.h"
#include "effects/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Field widths on the wire, which the writing side has to share. Three count bits allow 0 to 7
// rooms; below, thirteen value bits allow 0 to 8191 and seven id bits 0 to 127.
constexpr uint32_t kExplosionWidthBits = 5, kExplosionValueCBits = 5, kExplosionCountBits = 3;
constexpr uint32_t kObjectValueBits = 13, kObjectIdBits = 7, kReplyCodeBits = 3;

uint32_t sender_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const int32_t connection = View<NetMessage>(base, m).connection;
  if (!ConnectionIndexValid(base, connection)) return 0;
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
}

uint32_t create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, class_word_at));
  return m;
}

constexpr uint32_t kReliableResend = 300;

void send_reliable(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kReliableResend), static_cast<int32_t>(-1));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// The client's own guess at the request's outcome, before the host answers:
// every member of the object's group that would move this way is asked to.
void predict(PPCContext& ctx, uint8_t* base, uint32_t object_id, bool open, bool third, bool group) {
  const uint32_t position = slots::FindActivePositionById.Call(ctx, base, object_id);
  if (position == 0) return;
  const uint32_t object = View<PositionRecord>(base, position).owner;
  if (object == 0) return;
  const auto door = [base](uint32_t m) -> DoorRecord& { return View<DoorRecord>(base, m); };
  const auto next_of = [&](uint32_t m) { return door(m).next.get(); };
  const auto rank_of = [&](uint32_t m) { return door(m).object.pad.get(); };
  // The members form a ring through next; an object on its own has 0 there. The comparison is
  // strict, so of equal ranks the first one met stays leader: ranks 2, 5, 5 counted from object
  // give the second member.
  uint32_t leader = object;
  for (uint32_t m = next_of(object); m != 0 && m != object; m = next_of(m))
    if (rank_of(m) > rank_of(leader)) leader = m;
  // The walk below covers the whole ring either way; start decides which member is compared for
  // the third flag. In a ring A, B, C with B leading, a group request starts at B and a single one
  // at C.
  const uint32_t start = group || next_of(leader) == 0 ? leader : next_of(leader);
  const float threshold = LoadF32(base, kImageHalf);
  uint32_t m = start;
  do {
    const uint8_t state = door(m).state;
    const float openness = door(m).open;
    // A member in state 0 qualifies by the side of the threshold its open value is on: above it
    // for an open request, below it for a close. Exactly at the threshold it qualifies for
    // neither.
    const bool qualifies = open ? (state == 2 || (state == 0 && openness > threshold))
                                : (state == 1 || (state == 0 && openness < threshold));
    if (qualifies) {
      if (m == start) {
        const uint32_t flags = door(m).object.flags;
        const bool set = (flags & kObjectThirdFlagBit) != 0;
        if (set != third) {
          // The bit is flipped on each member, not set, so members that differed from start still
          // differ: start at 0 and another at 1, with third wanted, become 1 and 0.
          door(m).object.flags = flags ^ kObjectThirdFlagBit;
          for (uint32_t o = next_of(m); o != 0 && o != m; o = next_of(o))
            door(o).object.flags = door(o).object.flags ^ kObjectThirdFlagBit;
        }
      }
      slots::ObjectStateRequest.Call(ctx, base, m, static_cast<int32_t>(open ? 1u : 2u));
    }
    m = next_of(m);
  } while (m != 0 && m != start);
}

}  // namespace

TB_GUEST_FUNCTION(ExplosionEventSend) {
  // Copied out first, because the guest calls in the loop reuse the argument registers.
  const uint32_t position = ctx.r3.u32, kind = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r6.u32, d = ctx.r7.u32,
                 e = ctx.r8.u32, list = ctx.r9.u32, f = ctx.r10.u32;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(ExplosionMessage)));
    if (m == 0) return;
    GuestFrame frame(ctx, 0, 9);
    // With m in front the initialiser takes nine arguments. Eight fit in r3 to r10, so the ninth,
    // f, goes into the stack space the frame reserves for it.
    SetStackArgument(base, ctx, 9, f);
    CallGuest(ctx, base, slots::ExplosionMessageInit, {m, position, kind, b, c, d, e, list});
    send_reliable(ctx, base, m, Peer(base, peer).connection);
  });
}

// The object id is turned into a table index first, as both the property and the request are keyed
// by it; an id not in the table is ignored. The host then sets the property and is done. A client
// predicts, sends the request to the lobby manager's peer and records it as pending.
TB_GUEST_FUNCTION(ObjectStateSend) {
  const uint32_t table = ctx.r3.u32, object_id = ctx.r5.u32;
  const bool open = ctx.r4.u32 != 0, third = ctx.r6.u32 != 0, group = ctx.r7.u32 != 0;
  auto& t = View<NetObjectTable>(base, table);
  uint32_t index = kNetObjectSlots;
  for (uint32_t i = 0; i < kNetObjectSlots; ++i) {
    if (static_cast<uint32_t>(t.ids[i].get()) == object_id) {
      index = i;
      break;
    }
  }
  if (index == kNetObjectSlots) return;
  const uint32_t match = Load32(base, kLobbyManagerInstance);
  const uint32_t property = match + kObjectStateProperties + index * kObjectStatePropertyBytes;
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) {
    // The group choice is stored inverted: opening a single member without the third flag gives
    // kObjectStateOpen | kObjectStateSingle, and the same for the group gives kObjectStateOpen
    // alone.
    const uint32_t value = (third ? kObjectStateThird : 0) | (open ? kObjectStateOpen : kObjectStateClose) |
                           (group ? 0 : kObjectStateSingle);
    if (match != 0) slots::PropertySetUInt8.Call(ctx, base, property, value);
    return;
  }
  // The low two bits of the property's current value, or 0 without a lobby manager. When they are
  // at kObjectStateOpen or above, the local guess is left out.
  const uint32_t pending =
      match != 0 ? CallGuestAddress(ctx, base, Load32(base, Load32(base, property) + kPropertyValueSlot), {property}) & 3
                 : 0;
  if (pending < kObjectStateOpen) predict(ctx, base, object_id, open, third, group);
  uint32_t host_id = kPeerIdInvalid;
  if (const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base); manager != 0) {
    if (const uint32_t m = create(ctx, base, sizeof(ObjectStateRequestMessage), kObjectStateRequestClassWord); m != 0) {
      auto& r = View<ObjectStateRequestMessage>(base, m);
      r.mode = open ? 1 : 0;
      r.spare = 0;
      r.index = index;
      r.third = third ? 1 : 0;
      r.group = group ? 1 : 0;
      send_reliable(ctx, base, m, Peer(base, manager).connection);
    }
    host_id = Peer(base, manager).id_entry.key;
  }
  // Takes the first free entry; when all are in use the request is not recorded. last_sent_mark
  // receives the host peer's id key, or kPeerIdInvalid when there is no manager.
  for (ObjectStateRequestEntry& p : View<NetObjectTable>(base, table).pending) {
    if (p.in_use != 0) continue;
    p.in_use = 1;
    p.open = open ? 1 : 0;
    p.object_index = static_cast<int32_t>(index);
    p.last_sent_mark = static_cast<int32_t>(host_id);
    p.lead = group ? 1 : 0;
    break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ExplosionRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  // The width is sent as one less than its value, so five bits cover 1 to 32: a field of 11 means
  // 12-bit signed coordinates.
  const uint32_t width = bitstream::Read(base, s, kExplosionWidthBits) + 1;
  float position[3];
  for (float& p : position) p = static_cast<float>(bitstream::ReadSigned(base, s, width));
  const uint8_t d = static_cast<uint8_t>(bitstream::Read(base, s, 1));
  const uint32_t c = bitstream::Read(base, s, kExplosionValueCBits);
  const uint16_t b = static_cast<uint16_t>(bitstream::Read(base, s, 16));
  const uint8_t a = static_cast<uint8_t>(bitstream::Read(base, s, 8));
  const uint32_t n = bitstream::Read(base, s, kExplosionCountBits);
  auto& e = View<ExplosionMessage>(base, m);
  for (int i = 0; i < 3; ++i) e.position[i] = position[i];
  e.flag_a = d;
  e.kind = c;
  e.room_id = b;
  e.room_table = a;
  // n is at most 7, so the end marker lands at index 7 at the latest and rooms needs eight
  // entries.
  for (uint32_t i = 0; i < n; ++i) e.rooms[i] = static_cast<uint8_t>(bitstream::Read(base, s, 8));
  e.rooms[n] = kExplosionListEnd;
  e.flag_b = static_cast<uint8_t>(bitstream::Read(base, s, 1));
  // A presence bit comes first; without it no id bits follow, and -1 stands for no object.
  e.object_id = bitstream::Read(base, s, 1) != 0 ? static_cast<int32_t>(bitstream::Read(base, s, 13)) : -1;
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateRequestClassId) { return kObjectStateRequestClassId; }

TB_GUEST_SIGNED_FUNCTION(ObjectStateRequestDeliver, uint32_t m) {
  const auto& r = View<ObjectStateRequestMessage>(base, m);
  const uint32_t mode = r.mode, spare = r.spare, third = r.third, group = r.group, index = r.index;
  // The index picks a property and a table word on the host: a request from
  // no peer, or past the table, is dropped.
  const uint32_t peer = sender_peer(ctx, base, m);
  if (index < kNetObjectSlots && peer != 0) {
    slots::ObjectStateApply.Call(ctx, base, kNetObjectTable, static_cast<uint8_t>(mode), static_cast<uint8_t>(spare),
                                 static_cast<uint8_t>(third), static_cast<uint8_t>(group), index, peer);
  } else {
    rex::GetLogger("net")->debug("An object state request for index {} without a peer or past the table was dropped",
                                 index);
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ObjectEventClassId) { return kObjectEventClassId; }

TB_GUEST_SIGNED_FUNCTION(ObjectEventCreate) {
  return create(ctx, base, sizeof(ObjectEventMessage), kObjectEventClassWord);
}

TB_GUEST_SIGNED_FUNCTION(ObjectEventRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  const uint32_t value = bitstream::Read(base, s, kObjectValueBits);
  const uint32_t id = bitstream::Read(base, s, kObjectIdBits);
  View<ObjectEventMessage>(base, m).value = value;
  View<ObjectEventMessage>(base, m).id = id;
}

TB_GUEST_SIGNED_FUNCTION(ObjectEventDeliver, uint32_t e_address) {
  const auto& e = View<ObjectEventMessage>(base, e_address);
  slots::ApplyRemoteObjectEvent.Call(ctx, base, static_cast<uint32_t>(e.value), static_cast<int32_t>(e.id));
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ClockSyncClassId) { return kClockSyncClassId; }

TB_GUEST_SIGNED_FUNCTION(ClockSyncMessageCreate) {
  return create(ctx, base, sizeof(NetMessage), kClockSyncClassWord);
}

TB_GUEST_SIGNED_FUNCTION(ClockSyncRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  const uint32_t clock = bitstream::Read(base, s, 32);
  // Reading has effects here, so a stream that failed must be rejected before anything is stored.
  if (bitstream::Failed(View<BitStream>(base, s))) return;
  const uint32_t peer = sender_peer(ctx, base, m);
  if (peer == 0 || Peer(base, peer).lobby_owner == 0) return;
  // The sender's clock minus the local one, modulo 2^32: 5000 against 1200 gives 3800, and 1200
  // against 5000 gives a word that reads as -3800 once cast to signed below.
  const uint32_t offset = clock - slots::NetTimeCachedGet.Call(ctx, base);
  Store8(base, kClockOffsetValid, 1);
  Store32(base, kClockOffset, offset);
  // The host's time reply is this class (81, registered first, so its reader
  // is the one that runs): the time alignment is done too, and the client
  // stops asking.
  TimeSync(base).synced = 1;
  TimeSync(base).offset = static_cast<int32_t>(offset);
}

// Clears only the valid mark; the offset word and the TimeSync fields keep their values.
TB_GUEST_SIGNED_FUNCTION(ClockOffsetReset) { Store8(base, kClockOffsetValid, 0); }

TB_GUEST_SIGNED_FUNCTION(ObjectIdReplyRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  const uint32_t id_bits = bitstream::BitsNeededUnsigned(kNetworkIdLimit);
  const uint32_t network_id = bitstream::Read(base, s, id_bits);
  const uint32_t code = bitstream::Read(base, s, kReplyCodeBits);
  auto& r = View<ObjectIdReplyMessage>(base, m);
  r.network_id = network_id;
  r.code = code;
  // Only code 0 carries an object id and a flag. With another code these two fields of the message
  // are left as they were.
  if (code == 0) {
    const uint32_t object_id = bitstream::Read(base, s, kObjectIdBits);
    const uint32_t flag = bitstream::Read(base, s, 1);
    View<ObjectIdReplyMessage>(base, m).object_id = object_id;
    View<ObjectIdReplyMessage>(base, m).flag = static_cast<uint8_t>(flag);
  }
}

// Calls through the pointer 76 bytes into the object's function table, slot 19 at four bytes each,
// with 0 as the third argument.
TB_GUEST_SIGNED_FUNCTION(VirtualCall76, uint32_t object, uint32_t argument) {
  return CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 76), {object, argument, 0});
}

TB_GUEST_SIGNED_FUNCTION(ObjectStateRequestCreate) {
  return create(ctx, base, sizeof(ObjectStateRequestMessage), kObjectStateRequestClassWord);
}

// The effects and the placed things reach these through their interface.
const tb::UpperRoutineFill fill_explosion_event_send{tb::EffectsCallsUp().explosion_event_send,
                                                      tb::slots::ExplosionEventSend};
const tb::UpperRoutineFill fill_object_state_send{tb::StageObjectsCallsUp().object_state_send, tb::slots::ObjectStateSend};
