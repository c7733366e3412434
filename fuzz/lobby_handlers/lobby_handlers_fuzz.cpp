// Join messages through their applies, in a lobby of a running session with
// three joined peers (connections 1 to 3) and free records on 4 to 12: the
// host's apply of a request, or, with this console joining the host on
// connection 1, the joiner's apply of the host's reply. Each lobby is built
// once; its memory (the image's data, the port's unplaced block, the heap) is
// put back before every input, so inputs do not depend on each other. Each
// outcome is counted and the counts printed at exit; a request must get at
// most one reply of a known code, naming a joiner only when accepted.
//
// Input: a handler byte (bit 0: the joiner's apply of a reply), a connection
// byte (low four bits: the sender's connection, 15 for none; high four bits:
// when not 0, the connection whose console address the sender's has, a second
// link from one console), then
// - for a request: a state byte (bit 0: the session has started, bit 1: the
//   match is active, bits 2-4: the lobby's player limit, bits 5-7: the players
//   in the game), the nonce (8 bytes, big-endian; a short input gives 0) and
//   the player count (4 bytes);
// - for a reply: the nonce (8 bytes; the joiner's is 0x0102030405060708), the
//   code (4 bytes), the joiner's and the host's ids (a byte each).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "consolelib/net_library.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_records/properties.h"
#include "net_core/game_session.h"
#include "net_core/net_core.h"
#include "net_records/peer_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_transport/discovery.h"
#include "net_transport/join_exchange.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_transport/transport_classes.h"
#include "net_transport/transport_state.h"
#include "tb_pch/image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x68000000;
constexpr uint32_t kReplyTable = 0x5E900000, kAnnounceTable = 0x5E900100, kRequestTable = 0x5E900200;
constexpr uint32_t kMatch = 0x5E910000, kLimitTable = 0x5E912000;
constexpr int32_t kLastConnection = 12;

uint32_t g_next = kHeap;
uint32_t g_limit = 8, g_below_3 = 1, g_match_active = 0, g_in_game = 3;
struct Sent {
  uint32_t message;
  int32_t connection;
};
std::vector<Sent> g_sent;
unsigned long g_codes[5] = {};  // accepted, lobby full, duplicate, game running, none sent
unsigned long g_replies[3] = {};  // joined, refused, dropped
constexpr uint64_t kJoinerNonce = 0x0102030405060708ull;

uint32_t alloc(uint8_t* b, uint32_t size) {
  if (g_next + size > kHeapEnd) std::abort();
  const uint32_t at = g_next;
  g_next += (size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, at), 0, size);
  return at;
}

void print_counts() {
  std::fprintf(stderr, "join replies: accepted %lu, lobby full %lu, duplicate %lu, game running %lu, none %lu\n",
               g_codes[0], g_codes[1], g_codes[2], g_codes[3], g_codes[4]);
  std::fprintf(stderr, "replies applied: joined %lu, refused %lu, dropped %lu\n", g_replies[0], g_replies[1], g_replies[2]);
}

void noop(rex::GuestFunctionSlot& s) {
  rex::SetDouble(s, [](PPCContext&, uint8_t*) {});
}

void install(uint8_t* b) {
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::SequenceWindowsCreate, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, 64); });
  noop(slots::PoolFree);
  for (auto* s : {&slots::__imp__socket, &slots::__imp__ioctlsocket, &slots::__imp__setsockopt, &slots::__imp__bind})
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  noop(slots::__imp__XNetUnregisterInAddr);
  noop(slots::NetMessageRelease);
  for (auto* s : {&slots::PeerPropertyListConstruct, &slots::PeerPropertyListDestroy, &slots::PropertyListInit,
                  &slots::PropertyListReleaseAll, &slots::PropertyListClear, &slots::SessionIdListRemove,
                  &slots::LobbyHandlersCallC, &slots::SendScheduleWalk, &slots::PeerFlagSetAndNotify})
    noop(*s);
  // Stand-ins: addressed routines this target does not otherwise run.
  rex::SetDouble(slots::HandFireEventSend, [](PPCContext& c, uint8_t* m) { slots::PeerRecordRestart.Call(c, m); });
  rex::SetDouble(slots::PlayerEventSendA, [](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinReplyClassId; });
  rex::SetDouble(slots::PlayerEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_limit; });
  rex::SetDouble(slots::NetMessageQueue, [](PPCContext& c, uint8_t*) { g_sent.push_back({c.r3.u32, c.r4.s32}); });
  rex::SetDouble(slots::SessionStateBelow3Test, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_below_3; });
  rex::SetDouble(slots::NetStateActiveTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_match_active; });
  rex::SetDouble(slots::LocalStartFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  rex::SetDouble(slots::LobbyPeerWalk, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_in_game; });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  std::atexit(print_counts);
}

PPCContext g_ctx{};

// Guest memory the lobby lives in, as built.
struct Region {
  uint32_t at, size;
  std::vector<uint8_t> bytes;
};
struct Snapshot {
  std::vector<Region> regions;
  uint32_t next = kHeap;
};
Snapshot g_host, g_joining;

void take_snapshot(uint8_t* b, Snapshot& g_snapshot) {
  g_snapshot.next = g_next;
  for (auto [at, end] : {std::pair{0x82000000u, 0x83100000u}, std::pair{kUnplacedBase, kUnplacedBase + 0x01100000u},
                         std::pair{kHeap, g_next}}) {
    const uint8_t* from = rex::GuestToHost(b, at);
    g_snapshot.regions.push_back({at, end - at, std::vector<uint8_t>(from, from + (end - at))});
  }
}

void restore(uint8_t* b, const Snapshot& s) {
  for (const Region& r : s.regions) std::memcpy(rex::GuestToHost(b, r.at), r.bytes.data(), r.size);
  g_next = s.next;
}

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
  return fuzz::CallSlot(g_ctx, b, slot, args);
}

// The host's lobby, with a record taken for a joiner on the last connection.
void build_lobby(uint8_t* b) {
  g_next = kHeap;
  std::memset(rex::GuestToHost(b, kTransportBlock), 0, sizeof(TransportBlock));
  std::memset(rex::GuestToHost(b, kGlobalStats), 0, sizeof(StatsBlock));
  Store32(b, kDatagramSocket, kInvalidSocket);
  Store32(b, kBroadcastSocket, kInvalidSocket);
  StoreF32(b, kNetClockTimeScale, 1.0f);
  call(b, slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  call(b, slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  call(b, slots::NetClockInit, {0, 60});
  call(b, slots::TransportInit, {64, 44});
  call(b, slots::MessageTableInit, {94, 8});
  Store32(b, kPeerRecordClass + 4, slots::HandFireEventSend.guest_address());
  call(b, slots::NetStaticInit);
  call(b, slots::SlotTableCreate);
  const uint32_t own = call(b, slots::SlotAllocate, {1, 0xFFFFFFFFu});
  Peer(b, own).live_state = kPeerLive;
  call(b, slots::LobbyManagerSetActive, {own, 1});
  call(b, slots::SlotListLink, {own});
  NetState(b).mode = 4;
  NetState(b).multiplayer = 1;
  NetState(b).online_phase = 0;
  Store32(b, kJoinReplyClassWord, kReplyTable);
  Store32(b, kPeerIntroClassWord, kAnnounceTable);
  Store32(b, kJoinRequestClassWord, kRequestTable);
  Store32(b, kReplyTable + 4 * kMessageOpClassId, slots::PlayerEventSendA.guest_address());
  Store32(b, kLobbyManagerInstance, kMatch);
  Store32(b, kMatch + kMatchPlayerLimitProperty, kLimitTable);
  Store32(b, kLimitTable + kPropertyValueSlot, slots::PlayerEventSendB.guest_address());
  Peer(b, own).lobby_owner = 1;
  call(b, slots::PeerActivate, {own, 0});
  for (uint32_t c = 1; c <= 3; ++c) {
    const uint32_t r = call(b, slots::SlotAllocate, {0, c});
    Peer(b, r).live_state = kPeerLive;
    call(b, slots::SlotListLink, {r});
    call(b, slots::PeerActivate, {r, c});
  }
  for (int32_t c = 1; c <= kLastConnection; ++c) {
    Connection(b, c).in_use = 1;
    Connection(b, c).xnaddr[0] = static_cast<uint8_t>(c);
  }
  call(b, slots::SlotAllocate, {0, static_cast<uint32_t>(kLastConnection)});
}

uint64_t be_bytes(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

int apply_reply(uint8_t* b, const uint8_t* data, size_t size) {
  const uint32_t c = data[0] & 15;
  if (c >= 1 && c <= static_cast<uint32_t>(kLastConnection) && (data[0] >> 4) != 0)
    Connection(b, static_cast<int32_t>(c)).xnaddr[0] = static_cast<uint8_t>(data[0] >> 4);
  auto field = [&](size_t at, size_t n) { return at < size ? be_bytes(data + at, std::min(n, size - at)) : 0; };
  const uint32_t m = alloc(b, sizeof(JoinReplyMessage));
  auto& reply = View<JoinReplyMessage>(b, m);
  reply.header.class_word = kReplyTable;
  reply.header.connection = c == 15 ? -1 : static_cast<int32_t>(c);
  reply.nonce = field(1, 8);
  reply.code = static_cast<uint32_t>(field(9, 4));
  reply.joiner_id = static_cast<uint32_t>(field(13, 1));
  reply.host_id = static_cast<uint32_t>(field(14, 1));
  if (call(b, slots::JoinReplyApply, {m}) != 1) std::abort();
  const auto& state = NetState(b);
  if (state.mode == static_cast<int32_t>(kNetModeJoined))
    ++g_replies[0];
  else if (state.join_refused != 0)
    ++g_replies[1];
  else
    ++g_replies[2];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 16) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    build_lobby(b);
    take_snapshot(b, g_host);
    // This console joins the host on connection 1.
    const uint32_t own = call(b, slots::NetSessionObjectGet), host = call(b, slots::SlotPeerGet, {1});
    Peer(b, own).lobby_owner = 0;
    call(b, slots::LobbyManagerSetActive, {own, 0});
    call(b, slots::LobbyManagerSetActive, {host, 1});
    call(b, slots::PeerDeactivate, {own});
    NetState(b).mode = kNetModeJoining;
    NetState(b).join_nonce = kJoinerNonce;
    take_snapshot(b, g_joining);
    installed = true;
  }
  const bool reply_side = data[0] & 1;
  restore(b, reply_side ? g_joining : g_host);
  ++data, --size;
  if (reply_side) return apply_reply(b, data, size);
  g_sent.clear();
  g_below_3 = (data[1] & 1) ? 0 : 1;
  g_match_active = (data[1] >> 1) & 1;
  g_limit = 1 + ((data[1] >> 2) & 7);
  g_in_game = data[1] >> 5;
  const uint32_t c = data[0] & 15;
  const uint32_t m = alloc(b, sizeof(JoinRequestMessage));
  auto& request = View<JoinRequestMessage>(b, m);
  request.header.class_word = kRequestTable;
  request.header.connection = c == 15 ? -1 : static_cast<int32_t>(c);
  request.nonce = size > 2 ? be_bytes(data + 2, std::min<size_t>(8, size - 2)) : 0;
  request.player_count = size > 10 ? static_cast<uint32_t>(be_bytes(data + 10, size - 10)) : 0;
  if (c >= 1 && c <= static_cast<uint32_t>(kLastConnection) && (data[0] >> 4) != 0)
    Connection(b, static_cast<int32_t>(c)).xnaddr[0] = static_cast<uint8_t>(data[0] >> 4);
  if (call(b, slots::JoinRequestApply, {m}) != 1) std::abort();
  int replies = 0;
  for (const Sent& s : g_sent) {
    if (Load32(b, s.message) != kReplyTable) continue;
    const auto& reply = View<JoinReplyMessage>(b, s.message);
    if (++replies > 1 || reply.code > kJoinGameRunning) std::abort();
    if (reply.code != kJoinAccepted && reply.joiner_id != kPeerIdInvalid) std::abort();
    ++g_codes[reply.code];
  }
  if (replies == 0) ++g_codes[4];
  return 0;
}
