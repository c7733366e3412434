/*
 * Carries a 64-bit key to a peer and brings the same key back as an answer. Both message classes
 * share one layout, one write routine and one read routine, and differ in class id and in what
 * applying them does. Applying the first checks the key against the one stored for the sending
 * peer and queues the second as a reply on the same connection; applying the second compares the
 * echo with this console's own 64-bit word and sets the pending flag on a match. The registration
 * at the end ties the ids to their tables and creators, so it has to run before messages are
 * created.
 */
#include "net_replication/peer_key_messages.h"

#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_transport/control_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// The address passed in selects the class: the word loaded from it decides which table of
// operations the message uses. Returns 0 when the pool has no room, which callers must test.
uint32_t create_key_message(PPCContext& ctx, uint8_t* base, uint32_t class_word_at) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerKeyMessage)));
  if (m != 0) {
    MessageHeaderDefaults(base, m, Load32(base, class_word_at));
    View<PeerKeyMessage>(base, m).key = 0;
  }
  return m;
}

uint32_t key_apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  const int32_t connection = View<NetMessage>(base, m).connection;
  if (!ConnectionIndexValid(base, connection)) return 1;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
  if (peer == 0) return 1;
  // With no active session here there is no reply: the key is not even compared, and only a
  // message from the lobby owner's peer has an effect.
  if (slots::NetSessionActiveGet.Call(ctx, base) == 0) {
    if (Peer(base, peer).lobby_owner != 0) slots::PeerStateSetThree.Call(ctx, base, peer);
    return 1;
  }
  const uint64_t key = View<PeerKeyMessage>(base, m).key;
  // A key that does not match the stored one is dropped without a reply, so the sender sees no
  // echo.
  if (Peer(base, peer).peer_key != key) return 1;
  if (const uint32_t ack = create_key_message(ctx, base, kPeerKeyAckClassWord)) {
    View<PeerKeyMessage>(base, ack).key = key;
    slots::NetMessageQueue.Call(ctx, base, ack, static_cast<uint32_t>(connection));
  }
  // The time is taken once. A repeated key message is answered again but leaves the first time in
  // place.
  if (Peer(base, peer).check_byte == 0) {
    Peer(base, peer).check_byte = 1;
    slots::NetTimeElapsedSeconds.Call(ctx, base);
    // The elapsed time comes back in the guest's f1 register and must be read before another guest
    // call can overwrite it.
    Peer(base, peer).last_float = static_cast<float>(ctx.f1.f64);
  }
  return 1;
}

// The echo counts only when no session is active here, the mode is 5 and it came over the lobby
// owner's connection. Each failed test still returns 1, as a match does.
uint32_t key_ack_apply(PPCContext& ctx, uint8_t* base, uint32_t m) {
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) return 1;
  if (static_cast<int32_t>(static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base))) != 5) return 1;
  if (View<NetMessage>(base, m).connection != static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base))))
    return 1;
  slots::NetWord64Get.Call(ctx, base);
  // r3 holds the 64-bit result of the call just above; any guest call placed between the two would
  // destroy it.
  if (View<PeerKeyMessage>(base, m).key == ctx.r3.u64) slots::NetPendingFlagSet.Call(ctx, base);
  return 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PeerKeyMessageClassId) { return kPeerKeyClassId; }
TB_GUEST_SIGNED_FUNCTION(PeerKeyAckMessageClassId) { return kPeerKeyAckClassId; }
TB_GUEST_SIGNED_FUNCTION(PeerKeyMessageCreate) { return create_key_message(ctx, base, kPeerKeyClassWord); }
TB_GUEST_SIGNED_FUNCTION(PeerKeyAckMessageCreate) { return create_key_message(ctx, base, kPeerKeyAckClassWord); }

TB_GUEST_FUNCTION(PeerKeyMessageWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  // The id is asked of the message itself, which lets this one routine write both classes.
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  bitstream::Write64(base, s, View<PeerKeyMessage>(base, m).key, 64);
}

TB_GUEST_SIGNED_FUNCTION(PeerKeyMessageRead, uint32_t m, uint32_t s) {
  // The id's value is not used, but its bits must be consumed or the key would be read from the
  // wrong position.
  slots::BitStreamRead.Call(ctx, base, s, kClassIdBits);
  View<PeerKeyMessage>(base, m).key = bitstream::Read64(base, s, 64);
}

TB_GUEST_SIGNED_FUNCTION(PeerKeyMessageApply, uint32_t arg1) { return key_apply(ctx, base, arg1); }
TB_GUEST_SIGNED_FUNCTION(PeerKeyAckMessageApply, uint32_t arg1) { return key_ack_apply(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PeerKeyClassesRegister) {
  // Their tables follow the transport's six in the port's block.
  const uint32_t tables = kPortClassTables + 6 * 4 * kMessageClassSlots;
  UsePortClassTable(base, kPeerKeyClassWord, tables,
                    {{kMessageOpClassId, &slots::PeerKeyMessageClassId}, {kMessageOpWrite, &slots::PeerKeyMessageWrite},
                     {kMessageOpRead, &slots::PeerKeyMessageRead}, {kMessageOpApply, &slots::PeerKeyMessageApply}});
  // The second table starts one table's length after the first, kMessageClassSlots words of four
  // bytes. Only the class id and apply entries differ.
  UsePortClassTable(base, kPeerKeyAckClassWord, tables + 4 * kMessageClassSlots,
                    {{kMessageOpClassId, &slots::PeerKeyAckMessageClassId}, {kMessageOpWrite, &slots::PeerKeyMessageWrite},
                     {kMessageOpRead, &slots::PeerKeyMessageRead}, {kMessageOpApply, &slots::PeerKeyAckMessageApply}});
  const uint32_t ack_record = kPeerKeyClassRecords + uint32_t{sizeof(NetClassInfo)};
  const uint32_t ack_name = kPeerKeyClassNames + kClassNameSize;
  // Both names are in guest memory before the register calls that pass their addresses.
  WriteClassName(base, kPeerKeyClassNames, "PeerKey");
  WriteClassName(base, ack_name, "PeerKeyAck");
  slots::NetClassRegister.Call(ctx, base, kPeerKeyClassRecords, kPeerKeyClassId, kPeerKeyClassNames,
                               rex::GuestRoutineAddress(slots::PeerKeyMessageCreate), 0u, 0u);
  slots::NetClassRegister.Call(ctx, base, ack_record, kPeerKeyAckClassId, ack_name,
                               rex::GuestRoutineAddress(slots::PeerKeyAckMessageCreate), 0u, 0u);
}
