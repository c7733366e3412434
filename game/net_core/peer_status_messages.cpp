// Classes 0x21 (a peer's network-clock stamp) and 0x1b (the status message
// without a body). Both clear their peer's reference to them when they are
// destroyed, so the senders know when to send the next one.
#include "game_pools/pools.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_core/peer_records.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/message_pacing.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

uint32_t status_create(PPCContext& ctx, uint8_t* base, uint32_t class_word) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(44));
  if (m != 0) {
    MessageHeaderDefaults(base, m, class_word);
    Store32(base, m + 40, 0);
  }
  return m;
}

uint32_t status_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampMessageCreate) { return status_create(ctx, base, kPeerTimeStampMessageClass); }

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampMessageInit, uint32_t m, uint32_t arg2) {
  MessageHeaderDefaults(base, m, kPeerTimeStampMessageClass);
  View<PeerTimeStampMessage>(base, m).stamp = arg2;
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampMessageClassId) { return kPeerTimeStampClassId; }

TB_GUEST_FUNCTION(PeerTimeStampMessageWrite) {
  const uint32_t m = ctx.r3.u32, stream = ctx.r4.u32;
  slots::BitStreamWrite.Call(ctx, base, stream, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  ctx.r3.u64 = slots::BitStreamWrite.Call(ctx, base, stream,
                                          static_cast<uint32_t>(View<PeerTimeStampMessage>(base, m).stamp), 32u);
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampMessageRead, uint32_t m, uint32_t stream) {
  slots::BitStreamRead.Call(ctx, base, stream, kClassIdBits);
  View<PeerTimeStampMessage>(base, m).stamp = slots::BitStreamRead.Call(ctx, base, stream, 32u);
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampApply, uint32_t m) {
  if (const uint32_t peer = status_peer(ctx, base, m))
    slots::PeerTimeStampRecord.Call(ctx, base, peer, static_cast<uint32_t>(View<PeerTimeStampMessage>(base, m).stamp));
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(PeerTimeStampMessageDelete, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kPeerTimeStampMessageClass;
  if (const uint32_t peer = status_peer(ctx, base, m)) slots::PeerMessageTimeStamp.Call(ctx, base, peer, m);
  View<NetMessage>(base, m).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerStatusMessageCreate) { return status_create(ctx, base, kPeerStatusMessageClass); }
TB_GUEST_SIGNED_FUNCTION(PeerStatusMessageClassId) { return kPeerStatusClassId; }

TB_GUEST_FUNCTION(PeerStatusMessageWrite) {
  const uint32_t m = ctx.r3.u32, stream = ctx.r4.u32;
  ctx.r3.u64 = slots::BitStreamWrite.Call(ctx, base, stream, CallMessageOp(ctx, base, m, kMessageOpClassId),
                                          kClassIdBits);
}

TB_GUEST_SIGNED_FUNCTION(ReturnOne) { return 1; }

TB_GUEST_SIGNED_FUNCTION(PeerStatusMessageQueueKey, uint32_t m, uint32_t now) {
  if (View<PeerStatusMessage>(base, m).status != 0 && slots::NetMessageDeliveryGet.Call(ctx, base, m) == 0) {
    View<NetMessage>(base, m).queue_key = static_cast<int32_t>(now);
    return;
  }
  slots::MessageDueTimeSet.Call(ctx, base, m, static_cast<int32_t>(now));
}

TB_GUEST_FUNCTION(PeerStatusMessageInterval) {
  const int32_t r = slots::MessageResendDelayGet.Call(ctx, base, ctx.r3.u32);
  ctx.r3.s64 = std::min(r, kPeerStatusIntervalLimit);
}

// The transport deletes with flags 1, so the memory goes back to the pool
// here as with every other class.
TB_GUEST_SIGNED_FUNCTION(PeerStatusMessageDelete, uint32_t m, uint32_t flags) {
  View<NetMessage>(base, m).class_word = kPeerStatusMessageClass;
  if (const uint32_t peer = status_peer(ctx, base, m)) slots::PeerListFindWord.Call(ctx, base, peer, m);
  View<NetMessage>(base, m).class_word = kMessageBaseClass;
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerStatusClassesRegister) {
  // The status message's class-id operation has no known address: an image
  // that leaves it empty gets the port's.
  if (Load32(base, kPeerStatusMessageClass + 4 * kMessageOpClassId) == 0)
    Store32(base, kPeerStatusMessageClass + 4 * kMessageOpClassId, rex::GuestRoutineAddress(slots::PeerStatusMessageClassId));
  // Nor has its reader: a message without a body reads its class id alone.
  // (A writer in that slot would store over the next message's first bits
  // in the datagram it reads.)
  if (Load32(base, kPeerStatusMessageClass + 4 * kMessageOpRead) == 0)
    Store32(base, kPeerStatusMessageClass + 4 * kMessageOpRead, rex::GuestRoutineAddress(slots::TransportEmptyMessageRead));
  slots::NetClassRegister.Call(ctx, base, kPeerTimeStampClassRecord, kPeerTimeStampClassId, 0u,
                               slots::PeerTimeStampMessageCreate.guest_address(), 0u, 0u);
  slots::NetClassRegister.Call(ctx, base, kPeerStatusClassRecord, kPeerStatusClassId, 0u,
                               slots::PeerStatusMessageCreate.guest_address(), 0u, 0u);
}
