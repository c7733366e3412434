#include "net_session/net_setup.h"

#include <string>

#include "consolelib/net_library.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_records.h"
#include "net_core/net_core.h"
#include "net_core/peer_records.h"
#include "net_records/peer_slots.h"
#include "net_records/peer_table.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_transport/bit_stream.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/property_sync.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_transport/lobby_handlers.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kFillerMinBits = 8;

struct OrderPair {
  be<uint32_t> connection;
  be<uint32_t> key;
};

ConnectionSlot& slot_of(uint8_t* base, uint32_t i) {
  const TransportBlock& t = Transport(base);
  return View<ConnectionSlot>(base, t.slots + i * t.slot_size);
}

bool in_use(uint8_t* base, uint32_t i) { return Connection(base, static_cast<int32_t>(i)).in_use != 0; }

void close_requested(PPCContext& ctx, uint8_t* base) {
  const uint32_t count = Transport(base).record_count;
  if (Transport(base).slots == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in_use(base, i) || slot_of(base, i).close_request == 0) continue;
    slot_of(base, i).close_request = 0;
    slots::ConnectionClose.Call(ctx, base, static_cast<int32_t>(i));
  }
}

// A peer record the accept hook took for a sender whose join request was
// not accepted yet (or was refused).
bool unadmitted(PPCContext& ctx, uint8_t* base, uint32_t connection) {
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, connection);
  return peer != 0 && Peer(base, peer).live_state != kPeerLive;
}

// One walk of a connection's received list; test_slot < 0 applies every
// message untested. Returns how many were applied and destroyed. A sender
// not admitted is read no further than its join requests: its other
// messages wait through the tested passes (a join request before them may
// admit it) and the untested one drops them.
uint32_t apply_pass(PPCContext& ctx, uint8_t* base, uint32_t connection, int test_slot) {
  GuestFrame frame(ctx, 16);
  const uint32_t it = frame.locals();
  Store32(base, it, connection);
  slots::ReceivedListIterBegin.Call(ctx, base, it);
  uint32_t applied = 0;
  while (const uint32_t m = Load32(base, it + 4)) {
    if (unadmitted(ctx, base, connection) && CallMessageOp(ctx, base, m, kMessageOpClassId) != kJoinRequestClass) {
      if (test_slot >= 0) {
        slots::ReceivedListIterNext.Call(ctx, base, it);
        continue;
      }
      slots::ReceivedListUnlink.Call(ctx, base, it);
      DestroyMessage(ctx, base, m);
      netlib::CountDrop(base, netlib::DropCause::kNotAdmitted);
      continue;
    }
    const bool ready = test_slot < 0 || (CallMessageOp(ctx, base, m, static_cast<uint32_t>(test_slot)) & 0xFF) != 0;
    if (ready && CallMessageOp(ctx, base, m, kMessageOpApply) != 0) {
      slots::ReceivedListUnlink.Call(ctx, base, it);
      DestroyMessage(ctx, base, m);
      ++applied;
      continue;
    }
    slots::ReceivedListIterNext.Call(ctx, base, it);
  }
  return applied;
}

void discard_all(PPCContext& ctx, uint8_t* base, uint32_t connection) {
  GuestFrame frame(ctx, 16);
  const uint32_t it = frame.locals();
  Store32(base, it, connection);
  slots::ReceivedListIterBegin.Call(ctx, base, it);
  while (Load32(base, it + 4) != 0) DestroyMessage(ctx, base, slots::ReceivedListUnlink.Call(ctx, base, it));
}

bool has_peer(PPCContext& ctx, uint8_t* base, uint32_t connection) {
  return slots::SlotPeerGet.Call(ctx, base, connection) != 0;
}

// A host takes at most kNewSendersPerSecond new senders a second: a flood
// of new addresses cannot fill the peer table or keep the hook busy.
bool new_sender_allowed(PPCContext& ctx, uint8_t* base) {
  const uint32_t second = slots::NetTimeCachedGet.Call(ctx, base) / 1000;
  if (Load32(base, kNewSenderSecond) != second) {
    Store32(base, kNewSenderSecond, second);
    Store32(base, kNewSenderCount, 0);
  }
  const uint32_t count = Load32(base, kNewSenderCount);
  if (count >= kNewSendersPerSecond) return false;
  Store32(base, kNewSenderCount, count + 1);
  return true;
}

// The refusals are logged as the console library logs its own: the first at
// once, then at most one line a minute with how many senders were refused
// how often since the last; a flood of new addresses makes no flood of
// lines, and one sender's flood reads as one sender.
void log_refusals(PPCContext& ctx, uint8_t* base, uint32_t refused, uint32_t sender = 0) {
  if (refused != 0) netlib::CountRefusedSender(base, sender);
  const uint32_t held = Load32(base, kNewSenderRefusals) + refused;
  if (held == 0) return;
  const uint32_t now = slots::NetTimeCachedGet.Call(ctx, base);
  if (Load32(base, kNewSenderRefusalLogged) != 0 && now - Load32(base, kNewSenderRefusalLineAt) < kNewSenderRefusalLogMs) {
    Store32(base, kNewSenderRefusals, held);
    return;
  }
  const netlib::RefusedSenders senders = netlib::TakeRefusedSenders(base);
  const std::string times = held == senders.senders ? "" : " " + std::to_string(held) + " times";
  rex::GetLogger("net")->warn("{}{} new sender{} refused{} since the last line: too many in their second (at most {} a second)",
                              senders.more ? "more than " : "", senders.senders,
                              senders.senders == 1 && !senders.more ? " was" : "s were", times, kNewSendersPerSecond);
  Store32(base, kNewSenderRefusals, 0);
  Store32(base, kNewSenderRefusalLineAt, now);
  Store32(base, kNewSenderRefusalLogged, 1);
}

uint32_t accept_new_sender(PPCContext& ctx, uint8_t* base, int32_t connection, uint32_t stream) {
  // Refusals held back by the minute's limit are told of once it has passed.
  log_refusals(ctx, base, 0);
  // Only a peer connection of the secure socket, whose envelope the
  // console's library checked, may become a peer; never the broadcast record.
  if (!ConnectionIndexValid(base, connection) || Connection(base, connection).broadcast != 0 ||
      Transport(base).slots == 0)
    return 0;
  if (slots::NetSessionActiveGet.Call(ctx, base) != 1) return 0;
  auto& state = NetState(base);
  if (state.mode != 4 || state.multiplayer == 0 || state.online_phase != 0) return 0;
  if (CallGuest(ctx, base, slots::MembershipListCountGet, {}) != 0) return 0;
  if (slots::LobbyHandlersPendingGet.Call(ctx, base) != 0) return 0;
  if (slots::BitStreamPeek.Call(ctx, base, stream, kClassIdBits) != kJoinRequestClass) return 0;
  if (!new_sender_allowed(ctx, base)) {
    log_refusals(ctx, base, 1, Connection(base, connection).address.address);
    return 0;
  }
  const uint32_t i = static_cast<uint32_t>(connection);
  const uint32_t record = slots::SlotAllocate.Call(ctx, base, uint8_t{0}, static_cast<int32_t>(i));
  if (record == 0) return 0;
  slots::SlotListLinkAlias.Call(ctx, base, record);
  auto& slot = slot_of(base, i);
  for (auto& w : slot.words) w = 0;
  slot.close_request = 0;
  const uint32_t text = Transport(base).slots + i * Transport(base).slot_size + offsetof(ConnectionSlot, address_text);
  const uint32_t xn_address = slots::ConnectionXnAddrGet.Call(ctx, base, static_cast<int32_t>(i));
  slots::PeerAddressText.Call(ctx, base, xn_address, text, uint32_t{sizeof slot.address_text});
  return 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyManagerInit) {
  NetState(base).config = kNetConfigValue;
  slots::TransportWordSetB.Call(ctx, base, 0u);
  slots::TransportAcceptHookSet.Call(ctx, base, slots::ConnectionAcceptHook.guest_address());
  slots::TransportErrorHookSet.Call(ctx, base, slots::ReceiveErrorHook.guest_address());
  slots::TransportAfterReceiveHookSet.Call(ctx, base, slots::ReceivedMessagesDispatch.guest_address());
  slots::TransportValueMakerSetA.Call(ctx, base, slots::TransportValueMessageMakeA.guest_address());
  slots::TransportValueMakerSetB.Call(ctx, base, slots::TransportValueMessageMakeB.guest_address());
  slots::TransportFillerMakerSet.Call(ctx, base, slots::TransportEmptyMessageMake.guest_address(), kFillerMinBits);
  slots::TransportSendHookSet.Call(ctx, base, slots::PeerSendTimeHook.guest_address());
  slots::TransportSeenHookSet.Call(ctx, base, slots::PeerSeenTimeHook.guest_address());
  TB_CALL(NetClassListInstall);
  TB_CALL(LobbyHandlersPrepare);
  TB_CALL(LobbyManagerCreate);
  TB_CALL(SlotTableCreate);
  TB_CALL(LocalIndexTableClear);
  TB_CALL(NetPlayerTableCreate);
  const uint32_t own = slots::SlotAllocate.Call(ctx, base, uint8_t{1}, static_cast<int32_t>(-1));
  if (own == 0) {
    // No table: the network stays off rather than work on a record it lacks.
    rex::GetLogger("net")->error("No peer record for this console; the network stays off");
    return;
  }
  Peer(base, own).live_state = kPeerLive;
  slots::LobbyManagerSetActive.Call(ctx, base, own, uint8_t{1});
  slots::SlotListLinkAlias.Call(ctx, base, own);
  // The handlers' start word is what the link left in r3; no start handler reads it.
  slots::LobbyHandlersStart.Call(ctx, base, ctx.r3.u32);
}

TB_GUEST_SIGNED_FUNCTION(ConnectionAcceptHook, int32_t arg1,
                         uint32_t arg2) { return accept_new_sender(ctx, base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(ConnectionOrderSort, uint32_t pairs, int32_t low, int32_t high) {
  auto pair = [&](int32_t i) -> OrderPair& { return View<OrderPair>(base, pairs + static_cast<uint32_t>(i) * 8); };
  while (low < high) {
    const uint32_t pivot = pair((low + high) / 2).key;
    int32_t i = low, j = high;
    while (i <= j) {
      while (pair(i).key < pivot && i < high) ++i;
      while (pair(j).key > pivot && j > low) --j;
      if (i <= j) {
        std::swap(pair(i).connection.bytes, pair(j).connection.bytes);
        std::swap(pair(i).key.bytes, pair(j).key.bytes);
        ++i;
        --j;
      }
    }
    if (low < j) slots::ConnectionOrderSort.Call(ctx, base, pairs, static_cast<int32_t>(low),
                                                 static_cast<int32_t>(j));
    low = i;
  }
}

TB_GUEST_SIGNED_FUNCTION(ReceivedMessagesDispatch) {
  close_requested(ctx, base);
  const uint32_t count = Transport(base).record_count;
  GuestFrame frame(ctx, kDispatchOrderMax * sizeof(OrderPair) + 16);
  const uint32_t pairs = frame.locals();
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < kDispatchOrderMax; ++i) {
    if (!in_use(base, i)) continue;
    Store32(base, pairs + n * 8, i);
    CallGuest(ctx, base, slots::__imp__XNetRandom, {pairs + n * 8 + 4, 4});
    ++n;
  }
  if (n > 1) slots::ConnectionOrderSort.Call(ctx, base, pairs, 0, static_cast<int32_t>(n - 1));
  auto connection_at = [&](uint32_t k) { return Load32(base, pairs + k * 8); };
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t c = connection_at(k);
    if (in_use(base, c) && has_peer(ctx, base, c)) apply_pass(ctx, base, c, static_cast<int>(kMessageOpApplyTestEarly));
  }
  TB_CALL(TrackedObjectsFrameStep);
  const int32_t broadcast = static_cast<int32_t>(static_cast<uint32_t>(slots::FirstActiveConnection.Call(ctx, base)));
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t c = connection_at(k);
    if (!in_use(base, c)) continue;
    if (static_cast<int32_t>(c) != broadcast && !has_peer(ctx, base, c)) {
      discard_all(ctx, base, c);
      continue;
    }
    while (apply_pass(ctx, base, c, static_cast<int>(kMessageOpApplyTestLate)) != 0) {
    }
    apply_pass(ctx, base, c, -1);
  }
  close_requested(ctx, base);
}
