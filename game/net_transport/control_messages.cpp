/*
 * Builds, writes and reads the transport's small control messages, and stamps the times kept for a
 * peer. The builders share one helper and differ only in the class word and value they give it. A
 * writer puts the class id on the stream first and a reader takes it off first, so both must keep
 * the same order and bit widths. The hooks at the end take a connection number and do nothing for
 * the one that FirstActiveConnection returns.
 */
#include "net_transport/control_messages.h"

#include "net_transport/bit_stream.h"
#include "net_transport/transport_state.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"

using namespace tb;

namespace {
// Returns the guest address of the new message, or 0 when the pool gives no block; the header is
// written only after that check.
uint32_t make_value_message(PPCContext& ctx, uint8_t* base, uint32_t class_word, uint32_t value) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, kValueMessageBytes);
  if (m == 0) return 0;
  auto& message = View<NetMessage>(base, m);
  message.class_word = class_word;
  message.queue_key = 0;
  // No connection yet: read as unsigned, -1 lies far above the 64 paced connections, so the pacing
  // code treats such a message as due at once.
  message.connection = -1;
  message.value = value;
  return m;
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(TransportValueMessageMakeA, uint32_t value) {
  return make_value_message(ctx, base, kDatagramNumberClass, value);
}

TB_GUEST_SIGNED_FUNCTION(TransportValueMessageMakeB, uint32_t value) {
  return make_value_message(ctx, base, kAcknowledgementClass, value);
}

TB_GUEST_SIGNED_FUNCTION(TransportValueMessageCreateA) {
  return make_value_message(ctx, base, kDatagramNumberClass, 0);
}

TB_GUEST_SIGNED_FUNCTION(TransportValueMessageCreateB) {
  return make_value_message(ctx, base, kAcknowledgementClass, 0);
}

TB_GUEST_SIGNED_FUNCTION(ReferenceMessageWrite, uint32_t m, uint32_t stream) {
  // The id comes from the message's own class operation, which lets one writer serve more than one
  // class.
  const uint32_t id = CallMessageOp(ctx, base, m, kMessageOpClassId);
  slots::BitStreamWrite.Call(ctx, base, stream, id, kClassIdBits);
  slots::BitStreamWrite.Call(ctx, base, stream, static_cast<uint32_t>(View<NetMessage>(base, m).value), 32u);
}

TB_GUEST_SIGNED_FUNCTION(TransportValueMessageRead, uint32_t m, uint32_t stream) {
  // The id is dropped, but it must still be read, or the 32-bit value would be taken from bits
  // that start too early.
  slots::BitStreamRead.Call(ctx, base, stream, kClassIdBits);
  View<NetMessage>(base, m).value = slots::BitStreamRead.Call(ctx, base, stream, 32u);
}

TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageRead, uint32_t, uint32_t arg2) {
  slots::BitStreamRead.Call(ctx, base, arg2, kClassIdBits);
}

TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageClassId) { return 2; }

TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageMake) { return make_value_message(ctx, base, kFillerClass, 0); }

TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageCreate) { return make_value_message(ctx, base, kFillerClass, 0); }

// Shared by every class without fields, so the id is the message's own:
// a fixed 2 would make the receiver take the message for the filler.
TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageWrite, uint32_t m, uint32_t stream) {
  const uint32_t id = CallMessageOp(ctx, base, m, kMessageOpClassId);
  slots::BitStreamWrite.Call(ctx, base, stream, id, kClassIdBits);
}

TB_GUEST_SIGNED_FUNCTION(TransportEmptyMessageIsFiller) { return 1; }

TB_GUEST_SIGNED_FUNCTION(ReceiveErrorHook, int32_t connection, int32_t id) {
  const int32_t broadcast = static_cast<int32_t>(static_cast<uint32_t>(slots::FirstActiveConnection.Call(ctx, base)));
  // A negative id stands for no class; it has to leave here, since the cast below would turn -1
  // into 4294967295.
  if (connection == broadcast || id < 0) return;
  slots::MessageClassName.Call(ctx, base, static_cast<uint32_t>(id));
}

namespace {
// Gives 0 for an invalid index, for the broadcast connection and for a slot without a peer, so
// callers need a single test. The index check comes first, which keeps a bad number from reaching
// SlotPeerGet.
uint32_t hooked_peer(PPCContext& ctx, uint8_t* base, int32_t connection) {
  if (!ConnectionIndexValid(base, connection)) return 0;
  if (connection == static_cast<int32_t>(static_cast<uint32_t>(slots::FirstActiveConnection.Call(ctx, base)))) return 0;
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
}
}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerSendTimeHook, int32_t arg1) {
  if (const uint32_t peer = hooked_peer(ctx, base, arg1))
    Peer(base, peer).send_time = slots::NetTimeCachedGet.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(PeerSeenTimeHook, int32_t arg1) {
  if (const uint32_t peer = hooked_peer(ctx, base, arg1)) {
    // This is the time stored by the last clock update, so peers stamped between two updates get
    // the same value.
    Peer(base, peer).seen_time = slots::NetTimeCachedGet.Call(ctx, base);
    // Only a flag of 0 is raised to 1; another value already there is kept.
    if (Peer(base, peer).seen == 0) Peer(base, peer).seen = 1;
  }
}
