// The peer-leave notice: one per other peer, chained, so the leaver's id,
// object indices and connection are given back only when the last notice
// of its departure is gone.
#include <algorithm>

#include "game_pools/pools.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_replication/lobby_link_messages.h"
#include "net_transport/bit_stream.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/net_messages.h"
#include "net_records/net_object_records.h"
#include "tb_pch/slot_named.h"
#include "net_replication/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kPeerIdBits = 7;

bool session_active(PPCContext& ctx, uint8_t* base) {
  return (slots::NetSessionActiveGet.Call(ctx, base) & 0xFF) != 0;
}

// Gives back the connection, the peer id and the object indices, each on its own condition: a
// negative connection or the invalid id skips just that part. `indices` is a host array, already
// in native byte order.
void cleanup(PPCContext& ctx, uint8_t* base, int32_t connection, uint32_t peer_id, int32_t count,
             const uint32_t* indices, uint8_t id_list_byte) {
  if (connection >= 0) {
    const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
    // This only marks the slot; the connection is not closed here.
    View<ConnectionSlot>(base, slot).close_request = 1;
  }
  if (peer_id != Load32(base, kInvalidIdWord)) ReplicationCallsUp().peer_id_release.Call(ctx, base, peer_id, id_list_byte);
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(kLeaveObjectIndicesMax); ++i)
    ReplicationCallsUp().tracked_id_add.Call(ctx, base, indices[i]);
}

// Fills a notice and hangs it behind `previous`, which must be the chain's current last notice, or
// 0 for the first.
void construct(uint8_t* base, uint32_t m, int32_t connection, uint32_t peer_id, int32_t count, uint32_t indices,
               uint8_t id_list_byte, uint32_t previous) {
  MessageHeaderDefaults(base, m, Load32(base, kPeerLeaveClassWord));
  auto& n = View<PeerLeaveMessage>(base, m);
  n.leaving_connection = connection;
  n.peer_id = peer_id;
  // The count is clamped before it is stored, so it can never exceed the array: a negative count
  // becomes 0, and one too large is cut to the maximum.
  const int32_t kept = std::clamp<int32_t>(count, 0, kLeaveObjectIndicesMax);
  n.object_index_count = kept;
  for (int32_t i = 0; i < kept; ++i) n.object_indices[i] = Load32(base, indices + 4 * static_cast<uint32_t>(i));
  n.prev_notice = previous;
  n.next_notice = 0;
  n.id_list_byte = id_list_byte;
  // Marks the notice as one whose end may trigger the cleanup; PeerLeaveDestruct does nothing for
  // a notice without it.
  n.owns_cleanup = 1;
  if (previous != 0) View<PeerLeaveMessage>(base, previous).next_notice = m;
}

}  // namespace

// Queues one notice for each other connected peer and leaves the cleanup to the last of them to be
// destructed. With peers on connections 1, 2 and 3 and 2 leaving, notices go to 1 and 3. Without
// an active session nothing happens at all, cleanup included.
TB_GUEST_SIGNED_FUNCTION(PeerLeaveNotify, int32_t connection, uint32_t peer_id, int32_t arg3, uint32_t indices,
                         uint8_t id_list_byte) {
  const int32_t count = std::clamp<int32_t>(arg3, 0, kLeaveObjectIndicesMax);
  if (!session_active(ctx, base)) return;
  uint32_t previous = 0;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    const int32_t to = Peer(base, peer).connection;
    // The leaver gets no notice of its own departure, and a peer without a connection cannot be
    // sent one.
    if (to == connection || to < 0) return;
    const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerLeaveMessage)));
    if (m == 0) return;
    construct(base, m, connection, peer_id, count, indices, id_list_byte, previous);
    // Moves on only after a successful allocation, so a failed one leaves no gap in the chain.
    previous = m;
    slots::NetMessageSetDelivery.Call(ctx, base, m, 300, static_cast<int32_t>(0xFFFFFFFF));
    slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(to));
  });
  // At least one notice exists, so PeerLeaveDestruct will do the cleanup. Otherwise nobody was
  // told and it has to be done now.
  if (previous != 0) return;
  // `indices` is a guest address, while cleanup takes a host array, so the words are loaded one by
  // one.
  uint32_t copy[kLeaveObjectIndicesMax] = {};
  for (int32_t i = 0; i < count; ++i) copy[i] = Load32(base, indices + 4 * static_cast<uint32_t>(i));
  cleanup(ctx, base, connection, peer_id, count, copy, id_list_byte);
}

TB_GUEST_SIGNED_FUNCTION(PeerLeaveConstruct, uint32_t m, int32_t arg2, uint32_t arg3, int32_t arg4, uint32_t arg5,
                         uint8_t arg6, uint32_t arg7) {
  construct(base, m, arg2, arg3, arg4, arg5, arg6, arg7);
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerLeaveCreate) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(PeerLeaveMessage)));
  if (m != 0) {
    MessageHeaderDefaults(base, m, Load32(base, kPeerLeaveClassWord));
    // PeerLeaveRead fills in the id alone, so a received notice keeps -1 here.
    View<PeerLeaveMessage>(base, m).leaving_connection = -1;
    View<PeerLeaveMessage>(base, m).peer_id = Load32(base, kInvalidIdWord);
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(PeerLeaveClassId) { return kPeerLeaveClassId; }

TB_GUEST_FUNCTION(PeerLeaveWrite) {
  const uint32_t m = ctx.r3.u32, s = ctx.r4.u32;
  slots::BitStreamWrite.Call(ctx, base, s, CallMessageOp(ctx, base, m, kMessageOpClassId), kClassIdBits);
  // Only the low seven bits of the id travel, 0..127. Connection, indices and chain links stay
  // behind, as they serve the sender's own cleanup.
  bitstream::Write(base, s, View<PeerLeaveMessage>(base, m).peer_id & 0x7F, kPeerIdBits);
}

TB_GUEST_SIGNED_FUNCTION(PeerLeaveRead, uint32_t m, uint32_t s) {
  bitstream::Read(base, s, kClassIdBits);
  View<PeerLeaveMessage>(base, m).peer_id = bitstream::Read(base, s, kPeerIdBits);
}

// Removes the named peer when the notice passes its tests. The result is 1 whether or not anything
// was removed.
TB_GUEST_SIGNED_FUNCTION(PeerLeaveArrive, uint32_t m) {
  const int32_t source = View<NetMessage>(base, m).connection;
  // From the lobby owner only, checked before the id is looked at.
  if (!session_active(ctx, base) && source == static_cast<int32_t>(static_cast<uint32_t>(slots::LobbyOwnerIdGet.Call(ctx, base))) &&
      slots::NetPendingTest.Call(ctx, base) == 0) {
    const uint32_t peer = slots::PeerFindById.Call(ctx, base,
                                                   static_cast<uint32_t>(View<PeerLeaveMessage>(base, m).peer_id));
    // The removal stands in the session layer above the replication.
    static const rex::GuestFunctionSlot& peer_remove = SlotNamed("PeerRemove");
    // An unknown id is ignored, and a notice can remove neither this console's own peer nor the
    // lobby owner that sent it.
    if (peer != 0 && Peer(base, peer).local == 0 && Peer(base, peer).connection != source)
      CallGuest(ctx, base, peer_remove, {peer, 0});
  }
  return 1;
}

// A notice with neighbours only unlinks itself; one with none left is the last and runs the
// cleanup. For A, B, C: destructing B joins A and C, destructing A leaves C alone, and C's end
// gives everything back. The order does not matter.
TB_GUEST_SIGNED_FUNCTION(PeerLeaveDestruct, uint32_t m) {
  auto& n = View<PeerLeaveMessage>(base, m);
  if (!session_active(ctx, base) || n.owns_cleanup == 0) return;
  const uint32_t previous = n.prev_notice, next = n.next_notice;
  if (previous == 0 && next == 0) {
    uint32_t indices[kLeaveObjectIndicesMax];
    // Every slot is copied, but cleanup uses only the first object_index_count of them.
    for (uint32_t i = 0; i < kLeaveObjectIndicesMax; ++i) indices[i] = n.object_indices[i];
    cleanup(ctx, base, n.leaving_connection, n.peer_id, n.object_index_count, indices, n.id_list_byte);
    return;
  }
  if (previous != 0) View<PeerLeaveMessage>(base, previous).next_notice = next;
  if (next != 0) View<PeerLeaveMessage>(base, next).prev_notice = previous;
  n.prev_notice = 0;
  n.next_notice = 0;
}

TB_GUEST_SIGNED_FUNCTION(PeerLeaveDelete, uint32_t m, uint32_t flags) {
  // The chain fields are read here, so this must come before the message is released and freed.
  // With bit 0 set, the address returned no longer belongs to a live message.
  slots::PeerLeaveDestruct.Call(ctx, base, m);
  slots::NetMessageRelease.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
  return m;
}
