// The object event (class 91) and explosion (class 53) messages: the
// event's sender and writer, the explosion's construction, wire form and
// arrival.
#include <algorithm>

#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "effects/effects.h"
#include "effects/explosions.h"
#include "stage_words/stage_words.h"
#include "game_setup/game_setup.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_session/net_setup.h"
#include "net_session/object_table.h"
#include "net_records/peer_slots.h"
#include "net_session/peer_events.h"
#include "net_session/transport_classes.h"
#include "net_session/object_events.h"
#include "players/record_words.h"
#include "stage_objects/object_records.h"
#include "world_geometry/world_geometry.h"
#include "active_objects/upper_calls.h"
#include "active_objects/world_list.h"
#include "lobby_control/upper_calls.h"

using namespace tb;

namespace {

// Packs two kinds of event into bit streams for other consoles. NetEventSendA queues one object
// event per live peer. An explosion is filled in by ExplosionMessageInit, packed by
// ExplosionMessageWrite with whole-number coordinates and a counted room list, and acted on at
// arrival by ExplosionMessageHandle, which flags the named object's owner and starts the blast.
// ObjectTableClassesRegister ties the explosion's routines to its class id.
constexpr unsigned kObjectIdPosition = 9;  // ExplosionMessageInit's last argument
constexpr uint32_t kRemoveBit = 0x04;
// Room on the wire for object ids to 8191, kinds to 31 and 7 rooms. A kExplosionRooms above 7
// would need a wider count, and the reader must take the same widths.
constexpr uint32_t kObjectIdBits = 13, kKindBits = 5, kRoomCountBits = 3;

ExplosionMessage& msg(uint8_t* base, uint32_t m) { return View<ExplosionMessage>(base, m); }

void event_write(PPCContext& ctx, uint8_t* base, uint32_t s, uint32_t v, uint32_t bits) {
  slots::BitStreamWrite.Call(ctx, base, s, v, bits);
}

int32_t rounded(uint8_t* base, float v) { return TruncToInt(v + LoadF32(base, kImageHalf)); }

uint32_t room_count(const ExplosionMessage& e) {
  // The bound is tested before the byte is read, so a full list never runs past the limit in
  // search of its end mark.
  uint32_t n = 0;
  while (n < kExplosionRooms && e.rooms[n] != kRoomListEnd) ++n;
  return n;
}

}  // namespace

TB_GUEST_FUNCTION(NetEventSendA) {
  // Copied at once, since the guest calls below share ctx and may overwrite r3 and r4.
  const int32_t value = ctx.r3.s32, code = ctx.r4.s32;
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                   base)) != 4 || slots::IsNetworkGame.Call(ctx, base) == 0) return;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const uint32_t m = slots::ObjectEventCreate.Call(ctx, base);
    // Skips this peer only; the walk still tries the others.
    if (m == 0) return;
    View<ObjectEventMessage>(base, m).value = value;
    View<ObjectEventMessage>(base, m).id = code;
    slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(-1));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

TB_GUEST_FUNCTION(ObjectEventMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  event_write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  event_write(ctx, base, s, static_cast<uint32_t>(View<ObjectEventMessage>(base, m).value.get()), 13);
  event_write(ctx, base, s, static_cast<uint32_t>(View<ObjectEventMessage>(base, m).id.get()), 7);
}

TB_GUEST_SIGNED_FUNCTION(ExplosionMessageClassId) { return kExplosionClassId; }

TB_GUEST_SIGNED_FUNCTION(ExplosionMessageCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(ExplosionMessage)));
  if (m != 0) MessageHeaderDefaults(base, m, Load32(base, kExplosionClassWord));
  return m;
}

TB_GUEST_FUNCTION(ExplosionMessageInit) {
  const uint32_t m = ctx.r3.u32, position = ctx.r4.u32, rooms = ctx.r10.u32;
  const uint8_t table = ctx.r5.u8, flag_a = ctx.r8.u8, flag_b = ctx.r9.u8;
  const uint16_t id = static_cast<uint16_t>(ctx.r6.u32);
  const int32_t kind = ctx.r7.s32;
  // r3 to r10 carry the first eight arguments, so the ninth comes from the caller's stack. A
  // negative value means no object.
  const int32_t object = static_cast<int32_t>(StackArgument(base, ctx, kObjectIdPosition));
  MessageHeaderDefaults(base, m, Load32(base, kExplosionClassWord));
  auto& e = msg(base, m);
  for (uint32_t i = 0; i < 3; ++i) e.position[i] = LoadF32(base, position + 4 * i);
  e.room_table = table;
  e.room_id = id;
  e.kind = kind;
  e.flag_a = flag_a;
  e.flag_b = flag_b;
  uint32_t n = 0;
  // A null list becomes an empty one. Bytes 4, 9, end give n = 2 and are stored with the end mark
  // at index 2; a longer list is cut at kExplosionRooms, so the array needs one element beyond
  // that limit.
  for (; n < kExplosionRooms && rooms != 0 && Load8(base, rooms + n) != kRoomListEnd; ++n) e.rooms[n] = Load8(base, rooms + n);
  e.rooms[n] = kRoomListEnd;
  e.object_id = object;
}

TB_GUEST_FUNCTION(ExplosionMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  const auto& e = msg(base, m);
  event_write(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  int32_t q[3];
  // Starts at 1 so that w - 1 can't wrap, and five bits then cover widths 1 to 32. If the widest
  // coordinate needs 8 bits, 7 is written and each of the three takes 8 bits: 29 in all.
  uint32_t w = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    q[i] = rounded(base, e.position[i]);
    w = std::max(w, bitstream::BitsNeededSigned(q[i]));
  }
  event_write(ctx, base, s, w - 1, 5);
  for (int32_t v : q) event_write(ctx, base, s, static_cast<uint32_t>(v), w);
  event_write(ctx, base, s, e.flag_a != 0 ? 1 : 0, 1);
  event_write(ctx, base, s, static_cast<uint32_t>(e.kind.get()), kKindBits);
  event_write(ctx, base, s, e.room_id, 16);
  event_write(ctx, base, s, e.room_table, 8);
  const uint32_t n = room_count(e);
  event_write(ctx, base, s, n, kRoomCountBits);
  for (uint32_t i = 0; i < n; ++i) event_write(ctx, base, s, e.rooms[i], 8);
  event_write(ctx, base, s, e.flag_b != 0 ? 1 : 0, 1);
  // Zero is a valid object id, so the test is for negative. An id of -1 costs one 0 bit; 300 costs
  // a 1 and 13 bits more.
  event_write(ctx, base, s, e.object_id >= 0 ? 1 : 0, 1);
  if (e.object_id >= 0) event_write(ctx, base, s, static_cast<uint32_t>(e.object_id.get()), kObjectIdBits);
}

TB_GUEST_SIGNED_FUNCTION(ExplosionMessageHandle, uint32_t m) {
  // Returning 1 lets apply_pass unlink and destroy the message; 0 would leave it in the received
  // list to be tried again.
  if (slots::IsFrontEndStage.Call(ctx, base) != 0) {
    return 1;
  }
  const auto& e = msg(base, m);
  const uint32_t entry = slots::FindTileById.Call(ctx, base, e.room_table, static_cast<uint32_t>(e.room_id));
  if (e.object_id >= 0) {
    for (uint32_t p = slots::ActiveListTail.Call(ctx, base); p != 0; p = View<PositionRecord>(base, p).previous) {
      if (View<PositionRecord>(base, p).net_id != e.object_id) continue;
      if (const uint32_t owner = View<PositionRecord>(base, p).owner)
        View<ObjectRecord>(base, owner).state = View<ObjectRecord>(base, owner).state | kRemoveBit;
      break;
    }
  }
  // From a peer: StartExplosion checks the kind and the rooms against this
  // stage's tables before it takes anything.
  GuestFrame f(ctx, 16, 10);
  SetStackArgument(base, ctx, 9, static_cast<uint32_t>(-1));
  SetStackArgument(base, ctx, 10, 1);
  // The position and the rooms are passed as addresses inside the message, which apply_pass
  // destroys after this returns, so StartExplosion must not keep them.
  CallGuest(ctx, base, slots::StartExplosion,
            {0, m + static_cast<uint32_t>(offsetof(ExplosionMessage, position)), entry,
             static_cast<uint32_t>(e.kind.get()) & 0xFFFF, e.flag_a, static_cast<uint32_t>(-1),
             m + static_cast<uint32_t>(offsetof(ExplosionMessage, rooms)), e.flag_b});
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ObjectTableClassesRegister) {
  // ExplosionMessageCreate and ExplosionMessageInit load kExplosionClassWord for the header, so
  // this has to run before an explosion message is made; NetStaticInit sees to that.
  UsePortClassTable(base, kExplosionClassWord, kExplosionClassTable,
                    {{kMessageOpClassId, &slots::ExplosionMessageClassId},
                     {kMessageOpWrite, &slots::ExplosionMessageWrite},
                     {kMessageOpRead, &slots::ExplosionRead},
                     {kMessageOpApply, &slots::ExplosionMessageHandle}});
  WriteClassName(base, kExplosionClassName, "Explosion");
  slots::NetClassRegister.Call(ctx, base, kExplosionClassRecord, kExplosionClassId, kExplosionClassName,
                               rex::GuestRoutineAddress(slots::ExplosionMessageCreate), 0u, 0u);
}

// The placed things' passes and the lobby control reach this through their interfaces.
const tb::UpperRoutineFill fill_net_event_send_a{tb::ActiveObjectsCallsUp().net_event_send_a, tb::slots::NetEventSendA};
// Each interface has its own member for the routine, so a change to its arguments concerns the
// callers behind both.
const tb::UpperRoutineFill fill_lobby_net_event_send_a{tb::LobbyCallsUp().net_event_send_a, tb::slots::NetEventSendA};
