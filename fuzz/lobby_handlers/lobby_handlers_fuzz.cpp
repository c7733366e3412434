// Messages through their handlers, in a lobby of a running session with
// three joined peers (connections 1 to 3), a player in the online session
// for each console, and free records on 4 to 12: the host's apply of a join
// request; with this console joining the host on connection 1, the joiner's
// apply of the host's reply; with this console joined (through that apply)
// and the host lost, the chosen new host's session key, address switch
// request, player list (this console's player is index 20, those of the
// peers on connections 1 to 3 are 21 to 23), and the host's leave notice; on
// the new host's side, a peer's key and its answer to the address switch; a
// peer's ready notice; the key check of either side and its acknowledgement;
// the host's reply to a player's join; the session hello of either side,
// followed by a frame of the session's state machine; and a shared object's
// ownership request, reply, announcement, take and take reply, pin, presence
// query or answer and notification, in the match of either side; a system
// link game's answer to this console's search; and a peer's time stamp. Each lobby is built
// once; its memory (the image's data, the port's unplaced block, the heap) is
// put back before every input, so inputs do not depend on each other. Each
// outcome is counted and the counts printed at exit; what a handler may
// change is checked.
//
// Input: a handler byte (its value modulo 13: 0 the host's apply of a
// request, 1 the joiner's apply of a reply, 2 the session key, 3 the address
// switch, 4 the session hello, 5 the player list, 6 the leave notice, 7 the
// answer to the address switch, 8 a peer's key to the new host, 9 a ready
// notice, 10 a key check or its acknowledgement, 11 the host's reply to a
// player's join, 12 a shared object's message, 13 a search's answer, 14 a
// time stamp), a connection byte (low four bits: the sender's
// connection, 15 for none; high four bits: when not 0, the connection whose
// console address the sender's has, a second link from one console), then
// - for a request: a state byte (bit 0: the session has started, bit 1: the
//   match is active, bits 2-4: the lobby's player limit, bits 5-7: the players
//   in the game), the nonce (8 bytes, big-endian; a short input gives 0) and
//   the player count (4 bytes);
// - for a reply: the nonce (8 bytes; the joiner's is 0x0102030405060708), the
//   code (4 bytes), the joiner's and the host's ids (a byte each);
// - for the session key: a state byte (bit 0: record B is current, bit 1: the
//   other record is open, bit 2: a system link game, bit 3: the new session
//   can be joined, bit 4: a signed-in online player, bit 5: connection 3
//   already stands under the new key, bit 6: addresses do not convert), the
//   new key's id (8 bytes; the current record's is 40..47, the other's
//   50..57), then the message's session id and key (24 bytes);
// - for the address switch: the online phase (a byte);
// - for the hello: a side byte (bit 0: this console hosts, bits 1-3: the
//   kind, bit 4: a signed-in online player, bit 5: the peers are linked,
//   bit 6: the registration's request is still running, bit 7: it failed),
//   the game session's state (modulo 17), its task's state (modulo 6), the
//   success byte, the nonce (8 bytes; the session's is 0x1122334455667788)
//   and the milliseconds since the registration wait began (2 bytes, x 1000);
// - for the player list: the online phase, the peers' and the players' counts
//   less one (6 bits each), then the peers' ids and the players' indices;
// - for the leave notice: the leaving peer's id, a state byte (bit 0: a host
//   migration is under way);
// - for the answer: a byte whose bits 0-2 say connections 1-3 were sent the
//   switch;
// - for the key: a byte whose bits 0-2 say connections 1-3 were sent the new
//   session's key (else the switch), then the peer's key (8 bytes);
// - for the ready notice: the named peer's id, a state byte (bit 0: a host
//   migration is under way);
// - for the key check: a state byte (bit 0: this console hosts, bit 1: the
//   acknowledgement), then the key (8 bytes);
// - for the player's reply: the network id (a byte; the waiting player's is
//   40), the result (low 3 bits), the object id (7 bits) and whether the
//   match was running (bit 0);
// - for a shared object's message: a byte (bits 0-2 the kind: request,
//   reply, announcement, take, take reply, pin, presence, notification; bits 3-4 the object's owner:
//   none, this console, the peer on connection 1 or 2; bit 5 its lock; bit
//   6 the message names an unknown object; bit 7 a request of this
//   console's waits on it), the object's state (modulo 6), its sequence and
//   asked sequence, a byte (low two bits: the asked peer's connection, 0
//   none; bit 4: on the joined console, whose peer id 6 is above the
//   peers'), the message's sequence (for a presence answer the time it
//   waited, in 16ths of a second less one), its byte (the reply's result
//   modulo 5, the announced owner's id, the take's flag, the take reply's
//   acceptance; for a presence message bit 0 a query, bit 1 present; the
//   notification's mode, low two bits) and the take reply's held sequence
//   (the notification's value);
// - for a search's answer: a state byte (bit 0 a search runs, bit 1 the
//   answer arrived whole, bit 2 it answers another search, bits 3-7 the
//   games found so far: 0 to 27, then 96, 98, 100, 102; game i's address
//   starts with i + 1), the answering host's address byte, then its name;
// - for a time stamp: a state byte (bit 0 the sender's base time already
//   received, bit 1 the base in use), that base and the stamp (4 bytes each). The host is peer id 0, each of its
//   peers has its connection's number as id.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "../fuzz_snapshot.h"
#include "consolelib/net_library.h"
#include "consolelib/user_services.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "net_core/link_upkeep.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_core/peer_status_messages.h"
#include "net_core/peer_properties.h"
#include "net_core/peer_records.h"
#include "net_replication/lobby_link_messages.h"
#include "net_records/id_maps.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/peer_key_messages.h"
#include "net_replication/player_motion.h"
#include "net_replication/replica_messages.h"
#include "net_replication/session_player_list.h"
#include "net_replication/shared_objects.h"
#include "net_replication/effect_events.h"
#include "net_replication/peer_flag_notify.h"
#include "net_session/discovery.h"
#include "net_session/join_exchange.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_session/online_state.h"
#include "net_session/peer_removal.h"
#include "net_records/peer_slots.h"
#include "net_transport/system_link.h"
#include "net_session/transport_classes.h"
#include "net_session/join_messages.h"
#include "net_session/net_drivers.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_transport/property_lists.h"
#include "net_transport/sync_states.h"
#include "rex/logging.h"
#include "tb_pch/image_constants.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x68000000;
constexpr uint32_t kReplyTable = 0x5E900000, kAnnounceTable = 0x5E900100, kRequestTable = 0x5E900200;
constexpr uint32_t kMatch = 0x5E910000, kLimitTable = 0x5E912000, kOptionTable = 0x5E912100;
constexpr int32_t kLastConnection = 12;
// The session change's lobby: the lost host on connection 1, the chosen one on 2.
constexpr int32_t kChosenHost = 2;
constexpr uint64_t kHelloNonce = 0x1122334455667788ull;
// Options the session change reads from the lobby (ranked, two settings bytes).
constexpr uint32_t kSessionOptions[] = {540, 1044, 1172};

enum Handler : uint8_t {
  kRequest, kReply, kSessionKey, kAddressSwitch, kHello, kPlayerList, kLeave, kSwitchAck, kKeySet, kReady, kKeyCheck,
  kPlayerReply, kOwnership, kDiscovery, kTimeStamp, kHandlers
};

uint32_t g_next = kHeap;
uint32_t g_limit = 8, g_below_3 = 1, g_match_active = 0, g_in_game = 3;
struct Sent {
  uint32_t message;
  int32_t connection;
};
std::vector<Sent> g_sent;
unsigned long g_codes[5] = {};  // accepted, lobby full, duplicate, game running, none sent
unsigned long g_replies[3] = {};  // joined, refused, dropped
unsigned long g_keys[5] = {};  // not the chosen host, links kept in the current, in the other, in none; failed
unsigned long g_switches[2] = {};  // ignored, switched
unsigned long g_hellos[8] = {};  // refused, joined, left, registration, acknowledged, start, not registered, nothing
unsigned long g_steps[2] = {};  // the session's state moved, stayed
unsigned long g_lists[3] = {};  // ignored, committed, mismatch
unsigned long g_leaves[3] = {};  // ignored, removed, kept
unsigned long g_acks[2] = {};  // ignored, switched
unsigned long g_key_sets[2] = {};  // ignored, joined
unsigned long g_ready[3] = {};  // ignored, a peer ready, this console ready and passed on
unsigned long g_key_checks[5] = {};  // ignored, host's key taken, acknowledged, wrong key, acknowledgement taken
unsigned long g_player_replies[3] = {};  // ignored, admitted, refused
// By kind: request (granted, locked, not the owner, no object, dropped), reply
// (ignored, taken here, given up, owner gone), announcement (ignored, taken),
// take (accepted, refused, dropped), take reply (ignored, counted).
unsigned long g_requests[5] = {}, g_owner_replies[4] = {}, g_announces[2] = {}, g_takes[3] = {}, g_take_replies[2] = {};
// Pins (ignored, pinned), presence (queries answered, answers noted
// present, held, done with), notifications (ignored, passed on).
unsigned long g_pins[2] = {}, g_presence[4] = {}, g_notes[2] = {};
unsigned long g_found[4] = {};  // ignored, a game added, one updated, the table full
unsigned long g_stamps[4] = {};  // no sender, the first taken, a newer taken, an older refused
struct Note {
  uint32_t object, mode, value_at;
};
std::vector<Note> g_noted;
std::vector<uint32_t> g_notified;
constexpr uint64_t kJoinerNonce = 0x0102030405060708ull;
constexpr uint32_t kJoinerId = 6;

// What the neighbours of the session change and the hello do, from the input.
uint32_t g_join_state = kSessionJoining, g_player_slot = 0, g_keyed_connection = 0, g_convert_fails = 0;
uint8_t g_key_id[8] = {};
uint32_t g_linked = 1, g_request_result = 0, g_now = 0;
unsigned g_joins = 0, g_deletes = 0, g_registrations = 0, g_commits = 0;
std::vector<uint32_t> g_removed, g_torn;
// Each console's player: its object index is 20 + the console's peer id.
constexpr uint32_t kPlayerIndexBase = 20;
std::vector<uint32_t> g_players;
uint32_t g_player_table = 0;
constexpr uint32_t kPlayerObjectSize = 0x1000;
// The shared object of the ownership messages: its id (9) at +200, its map
// entry {+4 id, +8 object} at +208.
constexpr uint32_t kSharedId = 9, kSharedIdAt = 200, kSharedHandleAt = 208, kSharedObjectSize = 256;
uint32_t g_shared_class = 0;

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
  std::fprintf(stderr,
               "session keys: not the chosen host %lu, links kept in the current session %lu, in the other %lu, "
               "in none %lu; joins failed %lu\n",
               g_keys[0], g_keys[1], g_keys[2], g_keys[3], g_keys[4]);
  std::fprintf(stderr, "address switches: ignored %lu, switched %lu\n", g_switches[0], g_switches[1]);
  std::fprintf(stderr,
               "hellos: refused %lu, joined %lu, left %lu, registration started %lu, acknowledged %lu, start %lu, "
               "not registered %lu, nothing %lu; session state moved %lu, stayed %lu\n",
               g_hellos[0], g_hellos[1], g_hellos[2], g_hellos[3], g_hellos[4], g_hellos[5], g_hellos[6], g_hellos[7],
               g_steps[0], g_steps[1]);
  std::fprintf(stderr, "player lists: ignored %lu, committed %lu, mismatch %lu\n", g_lists[0], g_lists[1], g_lists[2]);
  std::fprintf(stderr, "leave notices: ignored %lu, peer removed %lu, kept %lu\n", g_leaves[0], g_leaves[1], g_leaves[2]);
  std::fprintf(stderr, "address replies: ignored %lu, switched %lu\n", g_acks[0], g_acks[1]);
  std::fprintf(stderr, "peer keys: ignored %lu, joined %lu\n", g_key_sets[0], g_key_sets[1]);
  std::fprintf(stderr, "ready notices: ignored %lu, a peer ready %lu, this console ready and passed on %lu\n", g_ready[0],
               g_ready[1], g_ready[2]);
  std::fprintf(stderr,
               "key checks: ignored %lu, the host's taken %lu, acknowledged %lu, another key %lu, acknowledgement "
               "taken %lu\n",
               g_key_checks[0], g_key_checks[1], g_key_checks[2], g_key_checks[3], g_key_checks[4]);
  std::fprintf(stderr, "player replies: ignored %lu, admitted %lu, refused %lu\n", g_player_replies[0], g_player_replies[1],
               g_player_replies[2]);
  std::fprintf(stderr,
               "ownership requests: granted %lu, locked %lu, not the owner %lu, no object %lu, dropped %lu; replies: "
               "ignored %lu, taken here %lu, given up %lu, owner gone %lu; announcements: ignored %lu, taken %lu; "
               "takes: accepted %lu, refused %lu, dropped %lu; take replies: ignored %lu, counted %lu\n",
               g_requests[0], g_requests[1], g_requests[2], g_requests[3], g_requests[4], g_owner_replies[0],
               g_owner_replies[1], g_owner_replies[2], g_owner_replies[3], g_announces[0], g_announces[1], g_takes[0],
               g_takes[1], g_takes[2], g_take_replies[0], g_take_replies[1]);
  std::fprintf(stderr,
               "pins: ignored %lu, pinned %lu; presence: queries answered %lu, answers noted present %lu, held %lu, "
               "done with %lu; notifications: ignored %lu, passed on %lu\n",
               g_pins[0], g_pins[1], g_presence[0], g_presence[1], g_presence[2], g_presence[3], g_notes[0], g_notes[1]);
  std::fprintf(stderr, "search answers: ignored %lu, a game added %lu, one updated %lu, the table full %lu\n", g_found[0],
               g_found[1], g_found[2], g_found[3]);
  std::fprintf(stderr, "time stamps: no sender %lu, the first taken %lu, a newer taken %lu, an older refused %lu\n",
               g_stamps[0], g_stamps[1], g_stamps[2], g_stamps[3]);
}

void noop(rex::GuestFunctionSlot& s) {
  rex::SetDouble(s, [](PPCContext&, uint8_t*) {});
}

void install(uint8_t* b) {
  // A failed session change is logged at every such input.
  rex::GetLogger("net")->set_level(spdlog::level::off);
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::SequenceWindowsCreate, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, 64); });
  noop(slots::PoolFree);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::__imp__socket, &slots::__imp__ioctlsocket, &slots::__imp__setsockopt, &slots::__imp__bind})
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  noop(slots::__imp__XNetUnregisterInAddr);
  noop(slots::NetMessageRelease);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PeerPropertyListConstruct, &slots::PeerPropertyListDestroy, &slots::PropertyListInit,
                  &slots::PropertyListReleaseAll, &slots::PropertyListClear, &slots::SessionIdListRemove,
                  &slots::LobbyHandlersCallC, &slots::SendScheduleWalk,
                  &slots::LobbyHandlersCallA, &slots::LobbyHandlersCallB, &slots::LobbyHandlersRun,
                  &slots::PropertySetBool, &slots::SessionLifecycleDriver, &slots::SessionJoinLocal,
                  &slots::SessionJoinRemote, &slots::SessionLeaveLocal, &slots::SessionLeaveRemote,
                  &slots::PropertyStateSwitch})
    noop(*s);
  // Stand-ins: addressed routines this target does not otherwise run.
  rex::SetDouble(slots::HandFireEventSend, [](PPCContext& c, uint8_t* m) { slots::PeerRecordRestart.CallPlaced(c, m); });
  rex::SetDouble(slots::PlayerEventSendA, [](PPCContext& c, uint8_t*) { c.r3.u64 = kJoinReplyClassId; });
  rex::SetDouble(slots::PlayerEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_limit; });
  // The shared object's class: its reference names it by its id word; a new
  // owner is stored as the game's objects store it.
  rex::SetDouble(slots::SharedObjectsRebuild, [](PPCContext& c, uint8_t* m) {
    auto& r = View<SharedObjectRef>(m, c.r3.u32);
    r.kind = 0;
    r.id = Load32(m, c.r4.u32 + kSharedIdAt);
    r.flag = 0;
  });
  rex::SetDouble(slots::SharedObjectsStart, [](PPCContext& c, uint8_t* m) {
    Shared(m, c.r3.u32).owner = c.r4.u32;
    Shared(m, c.r3.u32).sequence = c.r5.u32;
  });
  rex::SetDouble(slots::SharedObjectsCallA, [](PPCContext& c, uint8_t*) { g_noted.push_back({c.r3.u32, c.r4.u32, c.r5.u32}); });
  rex::SetDouble(slots::NetMessageQueue, [](PPCContext& c, uint8_t*) { g_sent.push_back({c.r3.u32, c.r4.s32}); });
  rex::SetDouble(slots::SessionStateBelow3Test, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_below_3; });
  rex::SetDouble(slots::NetStateActiveTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_match_active; });
  rex::SetDouble(slots::LocalStartFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  rex::SetDouble(slots::LobbyPeerWalk, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_in_game; });
  // The system session's tasks: a join ends in the state the input chose.
  auto join = [](PPCContext& c, uint8_t* m) {
    ++g_joins;
    SessionAt(m, c.r3.u32).state = g_join_state;
  };
  rex::SetDouble(slots::SessionJoinLinkTask, join);
  rex::SetDouble(slots::SessionSettingsApply, join);
  rex::SetDouble(slots::SessionJoinTask, [](PPCContext&, uint8_t*) { ++g_joins; });
  rex::SetDouble(slots::SessionDeleteTask, [](PPCContext&, uint8_t*) { ++g_deletes; });
  auto registration = [](PPCContext&, uint8_t*) { ++g_registrations; };
  rex::SetDouble(slots::SessionRegistrationStart, registration);
  rex::SetDouble(slots::SessionHostRegistrationStart, registration);
  rex::SetDouble(slots::FindOnlinePlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_player_slot; });
  // Connection c's address is 10.0.0.c; the new key's id converts it to 192.168.0.c.
  rex::SetDouble(slots::__imp__XNetInAddrToXnAddr, [](PPCContext& c, uint8_t* m) {
    const bool keyed = g_keyed_connection != 0 && c.r3.u32 == 0x0A000000u + g_keyed_connection;
    for (uint32_t i = 0; i < 8; ++i) Store8(m, c.r5.u32 + i, keyed ? g_key_id[i] : 0);
    c.r3.u64 = 0;
  });
  rex::SetDouble(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* m) {
    if (g_convert_fails != 0) {
      c.r3.u64 = 10022;
      return;
    }
    Store32(m, c.r5.u32, 0xC0A80000u + Load8(m, c.r3.u32));
    c.r3.u64 = 0;
  });
  rex::SetDouble(slots::PeerConnectStep, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_linked != 0 ? 0 : 1; });
  rex::SetDouble(slots::__imp__XGetOverlappedResult, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_request_result; });
  rex::SetDouble(slots::NetTimeElapsedMs, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now; });
  rex::SetDouble(slots::PeerRemove, [](PPCContext& c, uint8_t* m) {
    g_removed.push_back(c.r3.u32);
    slots::SlotListUnlink.Call(c, m, c.r3.u32);
  });
  rex::SetDouble(slots::MigrationCommit, [](PPCContext&, uint8_t*) { ++g_commits; });
  rex::SetDouble(slots::NetObjectTeardown, [](PPCContext& c, uint8_t*) { g_torn.push_back(c.r3.u32); });
  rex::SetDouble(slots::PeerFlagSetAndNotify, [](PPCContext& c, uint8_t*) { g_notified.push_back(c.r3.u32); });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  std::atexit(print_counts);
}

PPCContext g_ctx{};

// The lobby's memory as built (the image's data, the port's unplaced block,
// the heap), with the heap's end then.
struct Snapshot {
  fuzz::Snapshot memory;
  uint32_t next = kHeap;
};
Snapshot g_host, g_joining, g_joined;

void take_snapshot(uint8_t* b, Snapshot& snapshot) {
  snapshot.next = g_next;
  const uint32_t heap_end = (g_next + fuzz::kSnapshotPage - 1) & ~(fuzz::kSnapshotPage - 1);
  snapshot.memory.Take(b, {{0x82000000u, 0x83100000u}, {kUnplacedBase, kUnplacedBase + 0x01100000u}, {kHeap, heap_end}});
}

void restore(uint8_t* b, const Snapshot& s) {
  s.memory.Restore(b);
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
  for (uint32_t o : kSessionOptions) Store32(b, kMatch + o, kOptionTable);
  Store32(b, kOptionTable + kPropertyValueSlot, slots::ReturnOne.guest_address());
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
    Connection(b, c).address.address = 0x0A000000u + static_cast<uint32_t>(c);
  }
  call(b, slots::SlotAllocate, {0, static_cast<uint32_t>(kLastConnection)});
  // One player in the online session for each console.
  const uint32_t table = g_player_table = alloc(b, 64);
  using Entry = std::pair<uint32_t, rex::GuestFunctionSlot*>;
  for (auto [slot, routine] : {Entry{kNetPlayerSlotType, &slots::NetPlayerGetType},
                               Entry{kNetPlayerSlotRegister, &slots::NetPlayerRegister},
                               Entry{kNetPlayerSlotSession, &slots::NetPlayerSessionFlagSet}})
    Store32(b, table + 4 * slot, rex::GuestRoutineAddress(*routine));
  for (int32_t c = -1; c <= 3; c = c < 0 ? 1 : c + 1) {
    const uint32_t peer = c < 0 ? own : call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)});
    const uint32_t o = alloc(b, kPlayerObjectSize), index = kPlayerIndexBase + Peer(b, peer).id_entry.key;
    View<NetObjectBase>(b, o).table = table;
    View<NetObjectBase>(b, o).owner = peer;
    Store32(b, o + netplayer::kHandleIndex, index);
    Store32(b, o + netplayer::kRecordId, index);
    Store32(b, o + netplayer::kMapNodeObject, o);
    Store32(b, o + netplayer::kState, 2);
    Store8(b, o + netplayer::kInSession, 1);
    Store64(b, o + netplayer::kUserId, 0x0009000000000000ull + index);
    Store32(b, o + netplayer::kNetworkId, index);
    if (call(b, slots::IdMapInsertObject, {kObjectIdMap, o + netplayer::kMapNode}) != 1) std::abort();
    call(b, slots::NetObjectListAdd, {o});
    g_players.push_back(o);
  }
  // The shared objects' map and class; the classes of the messages that
  // wait on an object free them.
  call(b, slots::SharedObjectMapInit);
  g_shared_class = alloc(b, 32);
  Store32(b, g_shared_class + kSharedObjectRefSlot, slots::SharedObjectsRebuild.guest_address());
  Store32(b, g_shared_class + kSharedObjectSetOwnerSlot, slots::SharedObjectsStart.guest_address());
  Store32(b, g_shared_class + kSharedObjectNotifySlot, slots::SharedObjectsCallA.guest_address());
  // The image's floats a presence answer's wait is measured by.
  StoreF32(b, kImageMinusOne, -1.0f);
  StoreF32(b, kImageTwo, 2.0f);
  Store32(b, kRequestMessageClass + 4 * kMessageOpDestroy, slots::OwnershipRequestMessageDelete.guest_address());
  // An announcement waits on its object too: a purge withdraws it.
  Store32(b, kAnnounceMessageClass + 4 * kMessageOpDestroy, slots::OwnershipAnnounceMessageDelete.guest_address());
  // The game session of the match, with this console's signed-in player.
  g_player_slot = alloc(b, sizeof(PlayerSlot));
  GameSessionAt(b, kGameSessionRecord).nonce = kHelloNonce;
  SessionAt(b, kGameSessionRecord).nonce = kHelloNonce;
  Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
}

// This console, joined to the host on connection 1, after the host was lost
// with the peer on connection 2 chosen to follow it. Record A is the
// session of the match.
void build_joined(uint8_t* b) {
  const uint32_t m = alloc(b, sizeof(JoinReplyMessage));
  auto& reply = View<JoinReplyMessage>(b, m);
  reply.header.class_word = kReplyTable;
  reply.header.connection = 1;
  reply.nonce = kJoinerNonce;
  reply.code = kJoinAccepted;
  reply.joiner_id = kJoinerId;
  reply.host_id = 1;
  call(b, slots::JoinReplyApply, {m});
  auto& state = NetState(b);
  if (state.mode != static_cast<int32_t>(kNetModeJoined)) std::abort();
  state.mode = kNetModeJoined;
  state.system_link = 1;
  state.host_migration = 5;
  state.online_phase = 2;
  call(b, slots::LobbyAuxSet, {call(b, slots::SlotPeerGet, {static_cast<uint32_t>(kChosenHost)})});
  for (uint32_t record : {kSessionRecordA, kSessionRecordB}) {
    auto& r = SessionAt(b, record);
    for (uint32_t i = 0; i < 8; ++i) r.info.id[i] = static_cast<uint8_t>((record == kSessionRecordA ? 0x40 : 0x50) + i);
  }
  SessionAt(b, kSessionRecordA).state = kSessionJoined;
  // The game session's host is the host's console.
  const uint32_t host_address = call(b, slots::ConnectionXnAddrGet, {1});
  auto& game = SessionAt(b, kGameSessionRecord);
  for (uint32_t i = 0; i < kXnAddrSize; ++i) game.info.host[i] = Load8(b, host_address + i);
}

uint64_t be_bytes(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The sender's connection from the input's connection byte, with its
// console address made another connection's when asked.
int32_t sender_of(uint8_t* b, uint8_t byte) {
  const uint32_t c = byte & 15;
  if (c >= 1 && c <= static_cast<uint32_t>(kLastConnection) && (byte >> 4) != 0)
    Connection(b, static_cast<int32_t>(c)).xnaddr[0] = static_cast<uint8_t>(byte >> 4);
  return c == 15 ? -1 : static_cast<int32_t>(c);
}

// A message of type M as received from the input's sender, of the class
// whose word is `class_word`.
template <typename M>
M& received(uint8_t* b, uint8_t connection_byte, uint32_t class_word) {
  const uint32_t m = alloc(b, sizeof(M));
  auto& header = View<NetMessage>(b, m);
  header.class_word = class_word;
  header.connection = sender_of(b, connection_byte);
  return View<M>(b, m);
}

uint32_t address_of(const uint8_t* b, const void* record) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(record) - b);
}

// A message that names a peer by id (the input's byte after the connection
// byte), applied in a running session or, by bit 0 of the state byte after
// the id, in a host migration.
template <typename M>
M& naming_a_peer(uint8_t* b, const uint8_t* data, size_t size, uint32_t class_word, const rex::GuestFunctionSlot& apply) {
  NetState(b).host_migration = size > 2 && (data[2] & 1) ? 1 : 0;
  auto& message = received<M>(b, data[0], class_word);
  message.peer_id = data[1] & 0x7F;
  if (call(b, apply, {address_of(b, &message)}) != 1) std::abort();
  return message;
}

int apply_request(uint8_t* b, const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  g_below_3 = (data[1] & 1) ? 0 : 1;
  g_match_active = (data[1] >> 1) & 1;
  g_limit = 1 + ((data[1] >> 2) & 7);
  g_in_game = data[1] >> 5;
  const uint32_t m = alloc(b, sizeof(JoinRequestMessage));
  auto& request = View<JoinRequestMessage>(b, m);
  request.header.class_word = kRequestTable;
  request.nonce = size > 2 ? be_bytes(data + 2, std::min<size_t>(8, size - 2)) : 0;
  request.player_count = size > 10 ? static_cast<uint32_t>(be_bytes(data + 10, std::min<size_t>(4, size - 10))) : 0;
  request.header.connection = sender_of(b, data[0]);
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

int apply_reply(uint8_t* b, const uint8_t* data, size_t size) {
  auto field = [&](size_t at, size_t n) { return at < size ? be_bytes(data + at, std::min(n, size - at)) : 0; };
  auto& reply = received<JoinReplyMessage>(b, data[0], kReplyTable);
  const uint32_t m = address_of(b, &reply);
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

bool is_record(uint32_t r) { return r == kSessionRecordA || r == kSessionRecordB; }

int apply_session_key(uint8_t* b, const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[1];
  uint32_t current = kSessionRecordA;
  if (flags & 1) {
    current = kSessionRecordB;
    std::swap(SessionAt(b, kSessionRecordA).state, SessionAt(b, kSessionRecordB).state);
    Store32(b, kCurrentSessionRecordPtr, current);
  }
  const uint32_t other = current == kSessionRecordA ? kSessionRecordB : kSessionRecordA;
  if (flags & 2) SessionAt(b, other).state = kSessionJoined;
  NetState(b).system_link = (flags >> 2) & 1;
  g_join_state = (flags & 8) ? kSessionJoining : kSessionNone;
  if ((flags & 16) == 0) g_player_slot = 0;
  g_keyed_connection = (flags & 32) ? 3 : 0;
  g_convert_fails = (flags >> 6) & 1;
  std::memset(g_key_id, 0, sizeof g_key_id);
  if (size > 2) std::memcpy(g_key_id, data + 2, std::min<size_t>(8, size - 2));

  auto& message = received<SessionJoinInfoMessage>(b, data[0], Load32(b, kSessionJoinInfoClassWord));
  const uint32_t m = address_of(b, &message);
  std::memcpy(message.second_session_id, g_key_id, 8);
  if (size > 10) std::memcpy(message.session_id, data + 10, std::min<size_t>(24, size - 10));
  const uint32_t phase = NetState(b).online_phase;
  if (call(b, slots::SessionJoinInfoApply, {m}) != 1) std::abort();

  const auto& state = NetState(b);
  const uint32_t now = Load32(b, kCurrentSessionRecordPtr);
  if (!is_record(now)) std::abort();
  if (message.header.connection != kChosenHost) {
    // Nobody but the chosen host moves this console.
    if (state.online_phase != phase || now != current || g_joins != 0 || g_deletes != 0 || !g_sent.empty())
      std::abort();
    ++g_keys[0];
    return 0;
  }
  if (state.connect != 0 && !is_record(state.connect)) std::abort();
  ++g_keys[state.connect == current ? 1 : state.connect == other ? 2 : 3];
  if (state.online_phase == 3) {
    // Joined: the chosen host leads the lobby.
    if (SessionAt(b, now).state == kSessionNone) std::abort();
    const uint32_t host = call(b, slots::SlotPeerGet, {static_cast<uint32_t>(kChosenHost)});
    if (call(b, slots::LobbyManagerGet) != host || Peer(b, host).lobby_owner == 0) std::abort();
  } else {
    if (state.online_phase != 0 || state.event_flags[kFlagSessionChangeFailed] == 0 || state.pending == 0) std::abort();
    ++g_keys[4];
  }
  return 0;
}

int apply_address_switch(uint8_t* b, const uint8_t* data, size_t size) {
  const int32_t sender = sender_of(b, data[0]);
  NetState(b).online_phase = size > 1 ? data[1] : 4;
  const uint32_t phase = NetState(b).online_phase;
  const uint32_t m = alloc(b, sizeof(NetMessage));
  View<NetMessage>(b, m).class_word = Load32(b, kPeerAddressRequestClassWord);
  View<NetMessage>(b, m).connection = sender;
  if (call(b, slots::PeerAddressRequestApply, {m}) != 1) std::abort();
  const auto& state = NetState(b);
  if (sender != kChosenHost || phase != 4) {
    if (state.online_phase != phase || !g_sent.empty()) std::abort();
    ++g_switches[0];
    return 0;
  }
  // Acknowledged once, to the chosen host, with every link in the current session.
  if (state.online_phase != 6 || state.connect != Load32(b, kCurrentSessionRecordPtr) || g_sent.size() != 1 ||
      g_sent[0].connection != sender || Load32(b, g_sent[0].message) != Load32(b, kPeerAddressReplyClassWord))
    std::abort();
  ++g_switches[1];
  return 0;
}

int apply_hello(uint8_t* b, const uint8_t* data, size_t size) {
  auto field = [&](size_t at, size_t n) { return at < size ? be_bytes(data + at, std::min(n, size - at)) : 0; };
  const uint8_t side = static_cast<uint8_t>(field(1, 1));
  auto& game = GameSessionAt(b, kGameSessionRecord);
  auto& task = SessionAt(b, kGameSessionRecord);
  game.state = static_cast<int32_t>(field(2, 1) % 17);
  task.state = static_cast<uint32_t>(field(3, 1) % 6);
  if ((side & 16) == 0) g_player_slot = 0;
  g_linked = (side >> 5) & 1;
  game.request_pending = (side >> 6) & 1;
  g_request_result = (side >> 7) & 1;
  g_now = static_cast<uint32_t>(field(13, 2)) * 1000;
  // The peers of a session whose registration waits: linked and not yet acknowledged.
  for (int32_t c = 1; c <= 3; ++c) Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).flag_a = 1;

  auto& hello = received<SessionHelloMessage>(b, data[0], kSessionHelloClassWord);
  const uint32_t m = address_of(b, &hello);
  hello.kind = (side >> 1) & 7;
  hello.success = static_cast<uint8_t>(field(4, 1));
  hello.nonce = field(5, 8);
  for (uint32_t i = 0; i < 8; ++i) hello.id[i] = static_cast<uint8_t>(0x60 + i);

  uint8_t acked[3];
  for (int32_t c = 1; c <= 3; ++c)
    acked[c - 1] = Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).registration_acked;
  const uint8_t start = task.start_wanted, not_registered = NetState(b).event_flags[kNetEventNotRegistered];
  const uint32_t taken = call(b, slots::SessionHelloMessageReceive, {m});
  if (taken > 1) std::abort();
  bool acknowledged = false;
  for (int32_t c = 1; c <= 3; ++c)
    acknowledged |= Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).registration_acked != acked[c - 1];
  if (g_joins != 0)
    ++g_hellos[1];
  else if (g_deletes != 0)
    ++g_hellos[2];
  else if (g_registrations != 0)
    ++g_hellos[3];
  else if (acknowledged)
    ++g_hellos[4];
  else if (task.start_wanted != start)
    ++g_hellos[5];
  else if (NetState(b).event_flags[kNetEventNotRegistered] != not_registered)
    ++g_hellos[6];
  else
    ++g_hellos[taken == 0 ? 0 : 7];
  // Only the host's hellos count on a client, and only a client's result on the host.
  if (taken == 1 && (g_joins | g_registrations) != 0) {
    const uint32_t sender = hello.header.connection >= 0
                                ? call(b, slots::SlotPeerGet, {static_cast<uint32_t>(hello.header.connection)})
                                : 0;
    if (sender == 0 || Peer(b, sender).lobby_owner == 0) std::abort();
  }

  // A frame of the session's state machine on what the hello left.
  const int32_t before = game.state;
  g_sent.clear();
  call(b, slots::SessionHandle, {kGameSessionRecord});
  if (game.state < 0 || game.state > 16) std::abort();
  ++g_steps[game.state != before ? 0 : 1];
  for (const Sent& s : g_sent) {
    if (s.connection < 1 || s.connection > kLastConnection) std::abort();
    if (Load32(b, s.message) == kSessionHelloClassWord && View<SessionHelloMessage>(b, s.message).kind > kHelloNotRegistered)
      std::abort();
  }
  return 0;
}

// Live remote peers, by connection.
std::vector<uint32_t> remote_peers(uint8_t* b) {
  std::vector<uint32_t> out;
  for (int32_t c = 1; c <= kLastConnection; ++c)
    if (const uint32_t p = call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)}); p != 0 && Peer(b, p).live_state == kPeerLive)
      out.push_back(p);
  return out;
}

bool removed(uint32_t peer) { return std::find(g_removed.begin(), g_removed.end(), peer) != g_removed.end(); }

int apply_player_list(uint8_t* b, const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  NetState(b).online_phase = data[1];
  auto& list = received<SessionPlayerListMessage>(b, data[0], Load32(b, kSessionListClassWord));
  const uint32_t m = address_of(b, &list);
  // As read: 1 to 64 entries of 7 bits each.
  list.peer_count = 1 + (data[2] & 63);
  list.player_count = 1 + (data[3] & 63);
  // The peers' ids, then the players' indices; what the input lacks reads as 0.
  auto entry = [&](int32_t k) { return 4 + static_cast<size_t>(k) < size ? data[4 + k] & 0x7Fu : 0u; };
  for (int32_t k = 0; k < list.peer_count; ++k) list.peer_ids[k] = entry(k);
  for (int32_t k = 0; k < list.player_count; ++k) list.player_indices[k] = entry(list.peer_count + k);
  const uint32_t phase = NetState(b).online_phase;
  const std::vector<uint32_t> before = remote_peers(b);
  if (call(b, slots::SessionPlayerListApply, {m}) != 1) std::abort();
  if (list.header.connection != kChosenHost || phase != 6) {
    if (!g_removed.empty() || !g_torn.empty() || g_commits != 0 || NetState(b).pending != 0) std::abort();
    ++g_lists[0];
    return 0;
  }
  // Every peer the list leaves out is removed, and only those; the change is committed.
  for (uint32_t p : before) {
    const uint32_t id = Peer(b, p).id_entry.key;
    bool listed = false;
    for (int32_t i = 0; i < list.peer_count; ++i) listed |= list.peer_ids[i] == id;
    if (listed == removed(p)) std::abort();
  }
  if (g_removed.size() > before.size() || g_commits != 1) std::abort();
  // So are the other consoles' players it leaves out; this console's stay.
  for (uint32_t o : g_players) {
    bool listed = false;
    for (int32_t i = 0; i < list.player_count; ++i) listed |= list.player_indices[i] == Load32(b, o + netplayer::kHandleIndex);
    const bool torn = std::find(g_torn.begin(), g_torn.end(), o) != g_torn.end();
    if (torn != (!listed && Peer(b, View<NetObjectBase>(b, o).owner).local == 0)) std::abort();
  }
  ++g_lists[NetState(b).event_flags[kFlagSessionChangeFailed] != 0 ? 2 : 1];
  return 0;
}

int apply_leave(uint8_t* b, const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& leave =
      naming_a_peer<PeerLeaveMessage>(b, data, size, Load32(b, kPeerLeaveClassWord), slots::PeerLeaveArrive);
  if (g_removed.size() > 1) std::abort();
  if (g_removed.empty()) {
    ++g_leaves[leave.header.connection == 1 && NetState(b).host_migration == 0 ? 2 : 0];
    return 0;
  }
  // Only the host removes a peer, never this console nor the host itself.
  const auto& p = Peer(b, g_removed[0]);
  if (leave.header.connection != 1 || NetState(b).host_migration != 0 || p.local != 0 || p.connection == 1 ||
      p.id_entry.key != leave.peer_id)
    std::abort();
  ++g_leaves[1];
  return 0;
}

// This console is the new host, and bits 0-2 of `sent` say connection 1-3's
// peer is at hand-over state `at` (else `other`). The message from the
// input's sender goes to `apply`; returns how many peers moved on to `to`,
// each checked to be the sender's at `at`.
int hand_over(uint8_t* b, uint8_t sender, uint8_t sent, int32_t at, int32_t other, int32_t to,
              const rex::GuestFunctionSlot& apply, uint32_t m) {
  for (int32_t c = 1; c <= 3; ++c)
    Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).hand_over_state = (sent >> (c - 1)) & 1 ? at : other;
  View<NetMessage>(b, m).connection = sender_of(b, sender);
  if (call(b, apply, {m}) != 1) std::abort();
  int moved = 0;
  for (int32_t c = 1; c <= 3; ++c) {
    const int32_t h = Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).hand_over_state;
    if (h == ((sent >> (c - 1)) & 1 ? at : other)) continue;
    if (h != to || c != View<NetMessage>(b, m).connection || ((sent >> (c - 1)) & 1) == 0) std::abort();
    ++moved;
  }
  return moved;
}

int apply_switch_ack(uint8_t* b, const uint8_t* data, size_t size) {
  const uint32_t m = alloc(b, sizeof(NetMessage));
  View<NetMessage>(b, m).class_word = Load32(b, kPeerAddressReplyClassWord);
  ++g_acks[hand_over(b, data[0], size > 1 ? data[1] : 7, kHandOverSwitchSent, kHandOverJoined, kHandOverSwitched,
                     slots::PeerAddressReplyApply, m)];
  return 0;
}

int apply_key_set(uint8_t* b, const uint8_t* data, size_t size) {
  const uint32_t m = alloc(b, sizeof(PeerKeySetMessage));
  auto& message = View<PeerKeySetMessage>(b, m);
  message.header.class_word = Load32(b, kPeerKeySetClassWord);
  message.announced_key = size > 2 ? be_bytes(data + 2, std::min<size_t>(8, size - 2)) : 0;
  const int moved = hand_over(b, data[0], size > 1 ? data[1] : 7, kHandOverKeySent, kHandOverSwitchSent,
                              kHandOverJoined, slots::PeerKeySetApply, m);
  if (moved == 1 && Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(message.header.connection)})).peer_key !=
                        message.announced_key)
    std::abort();
  ++g_key_sets[moved];
  return 0;
}

int apply_ready(uint8_t* b, const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& ready =
      naming_a_peer<PeerReadyMessage>(b, data, size, Load32(b, kPeerReadyClassWord), slots::PeerReadyMessageApply);
  if (g_notified.empty()) {
    if (!g_sent.empty()) std::abort();
    ++g_ready[0];
    return 0;
  }
  // The host names anyone outside a migration; a peer names only itself.
  const uint32_t peer = g_notified[0];
  const int32_t from = ready.header.connection;
  if (g_notified.size() != 1 || Peer(b, peer).id_entry.key != ready.peer_id ||
      !((from == 1 && NetState(b).host_migration == 0) || Peer(b, peer).connection == from))
    std::abort();
  if (Peer(b, peer).local == 0) {
    if (!g_sent.empty()) std::abort();
    ++g_ready[1];
    return 0;
  }
  // This console's readiness goes to every other peer.
  if (g_sent.size() != static_cast<size_t>(from >= 1 && from <= 3 ? 2 : 3)) std::abort();
  for (const Sent& s : g_sent)
    if (s.connection == from || View<PeerReadyMessage>(b, s.message).peer_id != ready.peer_id) std::abort();
  ++g_ready[2];
  return 0;
}

int apply_key_check(uint8_t* b, const uint8_t* data, size_t size) {
  // The state byte: bit 0, this console hosts (the peers' keys are a1..a8 + c);
  // bit 1, an acknowledgement (to a console waiting in mode 5).
  if (size < 2) return 0;
  const bool ack = data[1] & 2;
  for (int32_t c = 1; c <= 3; ++c)
    Peer(b, call(b, slots::SlotPeerGet, {static_cast<uint32_t>(c)})).peer_key = 0xA1A2A3A4A5A6A7A8ull + static_cast<uint32_t>(c);
  if (ack) NetState(b).mode = 5;
  auto& key = received<PeerKeyMessage>(b, data[0], Load32(b, ack ? kPeerKeyAckClassWord : kPeerKeyClassWord));
  const uint32_t m = address_of(b, &key);
  key.key = size > 2 ? be_bytes(data + 2, std::min<size_t>(8, size - 2)) : 0;
  const int32_t from = key.header.connection;
  const uint32_t sender = from >= 0 ? call(b, slots::SlotPeerGet, {static_cast<uint32_t>(from)}) : 0;
  const uint32_t retries = sender != 0 ? static_cast<uint32_t>(Peer(b, sender).connect_retries) : 0;
  const uint32_t pending = NetState(b).pending;
  if (call(b, ack ? slots::PeerKeyAckMessageApply : slots::PeerKeyMessageApply, {m}) != 1) std::abort();
  const bool hosting = call(b, slots::NetSessionActiveGet) != 0;
  if (ack) {
    // Only the host's acknowledgement of this console's own nonce counts.
    if (NetState(b).pending == pending) {
      ++g_key_checks[0];
      return 0;
    }
    if (hosting || from != 1 || key.key != NetState(b).join_nonce) std::abort();
    ++g_key_checks[4];
    return 0;
  }
  if (!hosting) {
    // A console that does not host takes the host's key and answers nothing.
    const bool taken = sender != 0 && static_cast<uint32_t>(Peer(b, sender).connect_retries) != retries;
    if (!g_sent.empty() || (taken && Peer(b, sender).lobby_owner == 0)) std::abort();
    ++g_key_checks[taken ? 1 : 0];
    return 0;
  }
  if (g_sent.empty()) {
    ++g_key_checks[sender != 0 ? 3 : 0];
    return 0;
  }
  // The host acknowledges a peer's own key, to that peer.
  if (g_sent.size() != 1 || sender == 0 || g_sent[0].connection != from || Peer(b, sender).peer_key != key.key ||
      View<PeerKeyMessage>(b, g_sent[0].message).key != key.key)
    std::abort();
  ++g_key_checks[2];
  return 0;
}

int apply_player_reply(uint8_t* b, const uint8_t* data, size_t size) {
  // A second user of this console asked the host to take a player (network
  // id 40, user 1): the reply names a network id, a result, the object id the
  // host gave and whether the match was running.
  const uint32_t pending = alloc(b, kPlayerObjectSize);
  View<NetObjectBase>(b, pending).table = g_player_table;
  View<NetObjectBase>(b, pending).owner = call(b, slots::NetSessionObjectGet);
  Store32(b, pending + netplayer::kNetworkId, 40);
  Store32(b, pending + netplayer::kUserWord, 1);
  Store32(b, pending + netplayer::kRecordId, Load32(b, kInvalidIdWord));
  call(b, slots::NetObjectListAdd, {pending});
  auto field = [&](size_t at) { return at < size ? data[at] : 0u; };
  auto& reply = received<PlayerJoinReplyMessage>(b, data[0], Load32(b, kPlayerJoinReplyClassWord));
  reply.network_id = field(1);
  reply.result = field(2) & 7;
  reply.object_id = field(3) & 0x7F;
  reply.joined_while_active = field(4) & 1;
  std::vector<uint32_t> states;
  for (uint32_t o : g_players) states.push_back(Load32(b, o + kNetObjectStateWord));
  if (call(b, slots::PlayerJoinReplyApply, {address_of(b, &reply)}) != 1) std::abort();
  // Only this console's waiting player moves, and only on the host's word.
  for (size_t i = 0; i < g_players.size(); ++i)
    if (Load32(b, g_players[i] + kNetObjectStateWord) != states[i]) std::abort();
  const uint32_t state = Load32(b, pending + kNetObjectStateWord);
  if (state == 0) {
    ++g_player_replies[0];
    return 0;
  }
  if (reply.header.connection != 1 || reply.network_id != 40) std::abort();
  if (reply.result == 0) {
    // Admitted: numbered as the host said.
    if (state != 2 || Load8(b, pending + kNetPlayerJoinedActive) != reply.joined_while_active ||
        Load32(b, pending + netplayer::kHandleIndex) != reply.object_id)
      std::abort();
    ++g_player_replies[1];
    return 0;
  }
  if (state != 3) std::abort();
  ++g_player_replies[2];
  return 0;
}

// The peer on connection c (1 to 3), this console's for 0.
uint32_t lobby_peer(uint8_t* b, uint32_t c) {
  return c == 0 ? call(b, slots::NetSessionObjectGet) : call(b, slots::SlotPeerGet, {c});
}

// A pin, presence message or notification (kind 5 to 7) applied to object o,
// as it was `before`: none changes an owner, and each changes only its own field.
int apply_object_notice(uint8_t* b, uint32_t o, const SharedObject& before, uint32_t kind, uint32_t m, uint32_t sender,
                        uint32_t applied, float waited) {
  const SharedObject& after = Shared(b, o);
  const bool known = Load32(b, m + (kind == 6 ? offsetof(PresenceQueryMessage, ref) : 40) + 4) == kSharedId;
  SharedObject expected = before;
  if (kind == 5) {
    if (!g_sent.empty()) std::abort();
    expected.pinned = known ? 1 : before.pinned;
    ++g_pins[known ? 1 : 0];
  } else if (kind == 7) {
    const auto& n = View<SharedObjectNotifyMessage>(b, m);
    if (!g_sent.empty() || g_noted.size() != (known ? 1u : 0u)) std::abort();
    if (known && (g_noted[0].object != o || g_noted[0].mode != n.mode ||
                  g_noted[0].value_at != (n.mode == 1 ? m + uint32_t{offsetof(SharedObjectNotifyMessage, value)} : 0)))
      std::abort();
    ++g_notes[known ? 1 : 0];
  } else if (View<PresenceQueryMessage>(b, m).query != 0) {
    // A query is answered on its connection, saying whether the object is here.
    const auto& q = View<PresenceQueryMessage>(b, m);
    if (g_sent.size() != 1 || g_sent[0].connection != q.header.connection) std::abort();
    const auto& answer = View<PresenceQueryMessage>(b, g_sent[0].message);
    if (answer.query != 0 || answer.present != (known ? 1 : 0) || answer.ref.id != q.ref.id) std::abort();
    ++g_presence[0];
  } else {
    // An answer marks its sender present, at the host, within the wait.
    if (!g_sent.empty()) std::abort();
    const bool acts = known && sender != 0 && call(b, slots::NetSessionActiveGet) != 0;
    const int32_t index = sender != 0 ? Peer(b, sender).record_index : -1;
    const bool noted = acts && waited < 0.0f && View<PresenceQueryMessage>(b, m).present != 0;
    if (noted && index >= 0 && index < 64) expected.present[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
    if (applied == 0 && (!acts || noted)) std::abort();
    ++g_presence[noted ? 1 : applied == 0 ? 2 : 3];
  }
  if (std::memcmp(&expected, &after, sizeof expected) != 0) std::abort();
  return 0;
}

int apply_ownership(uint8_t* b, const uint8_t* data, size_t size) {
  auto field = [&](size_t at) { return at < size ? data[at] : 0u; };
  const uint32_t flags = field(1), kind = flags & 7;
  g_noted.clear();
  for (uint32_t c = 0; c <= 3; ++c) Peer(b, lobby_peer(b, c)).flag_c = 1;
  // The object: its owner (bits 3-4: none, this console, the peer on
  // connection 1 or 2), lock (bit 5), state, sequences and asked peer.
  const uint32_t o = alloc(b, kSharedObjectSize);
  auto& object = Shared(b, o);
  object.class_word = g_shared_class;
  const uint32_t owner_pick = (flags >> 3) & 3;
  object.owner = owner_pick == 0 ? 0 : lobby_peer(b, owner_pick - 1);
  object.lock = (flags >> 5) & 1;
  object.state = field(2) % 6;
  if (object.state == kSharedWaiting) Store32(b, kSharedObjectsWaitingCount, 1);
  object.sequence = field(3);
  object.asked_sequence = field(4);
  object.asked_peer = (field(5) & 3) == 0 ? 0 : lobby_peer(b, field(5) & 3);
  Store32(b, o + kSharedIdAt, kSharedId);
  Store32(b, o + kSharedHandleAt + 4, kSharedId);
  Store32(b, o + kSharedHandleAt + 8, o);
  if (call(b, slots::IdMapInsertObject, {kSharedObjectMap, o + kSharedHandleAt}) != 1) std::abort();
  // Bit 7: a request of this console's waits on the object.
  if (flags & 128) {
    const uint32_t pending = call(b, slots::OwnershipRequestMessageCreate);
    call(b, slots::SharedObjectMessageInit, {pending, o});
    View<NetMessage>(b, pending).class_word = kRequestMessageClass;
  }
  const SharedObject before = object;

  static constexpr uint32_t kClasses[] = {kRequestMessageClass,   kReplyMessageClass, kAnnounceMessageClass,
                                          kTakeMessageClass,      kTakeReplyMessageClass, kPinMessageClass,
                                          kPresenceMessageClass, kNotifyMessageClass};
  static constexpr uint32_t kSizes[] = {sizeof(OwnershipRequestMessage),   sizeof(OwnershipReplyMessage),
                                        sizeof(OwnershipAnnounceMessage),  sizeof(OwnershipTakeMessage),
                                        sizeof(OwnershipTakeReplyMessage), sizeof(SharedObjectPinMessage),
                                        sizeof(PresenceQueryMessage),      sizeof(SharedObjectNotifyMessage)};
  static constexpr uint32_t kRefAt[] = {offsetof(OwnershipRequestMessage, ref),   offsetof(OwnershipReplyMessage, ref),
                                        offsetof(OwnershipAnnounceMessage, ref),  offsetof(OwnershipTakeMessage, ref),
                                        offsetof(OwnershipTakeReplyMessage, ref), offsetof(SharedObjectPinMessage, ref),
                                        offsetof(PresenceQueryMessage, ref),      offsetof(SharedObjectNotifyMessage, ref)};
  const uint32_t m = alloc(b, kSizes[kind]);
  View<NetMessage>(b, m).class_word = kClasses[kind];
  View<NetMessage>(b, m).connection = sender_of(b, data[0]);
  // Bit 6: the message names an object nobody has.
  View<SharedObjectRef>(b, m + kRefAt[kind]).id = (flags & 64) ? 99 : kSharedId;
  const uint32_t sequence = field(6), word = field(7);
  const int32_t from = View<NetMessage>(b, m).connection;
  const uint32_t sender = call(b, slots::SlotPeerGet, {static_cast<uint32_t>(from)});
  const bool known = (flags & 64) == 0;
  const uint32_t local = call(b, slots::NetSessionObjectGet);
  const bool owned_here = before.owner != 0 && Peer(b, before.owner).local != 0;
  static constexpr const rex::GuestFunctionSlot* kApply[] = {
      &slots::OwnershipRequestApply,    &slots::OwnershipReplyApply, &slots::OwnershipAnnounceApply,
      &slots::OwnershipTakeApply,       &slots::OwnershipTakeReplyApply, &slots::SharedObjectPinApply,
      &slots::PresenceQueryApply,       &slots::SharedObjectNotifyApply};
  switch (kind) {
    case 0: View<OwnershipRequestMessage>(b, m).sequence = sequence; break;
    case 1:
      View<OwnershipReplyMessage>(b, m).sequence = sequence;
      View<OwnershipReplyMessage>(b, m).result = word % 5;
      break;
    case 2:
      View<OwnershipAnnounceMessage>(b, m).sequence = sequence;
      View<OwnershipAnnounceMessage>(b, m).owner_id = word & 0x7F;
      break;
    case 3:
      View<OwnershipTakeMessage>(b, m).sequence = sequence;
      View<OwnershipTakeMessage>(b, m).flag = word & 1;
      break;
    case 4:
      View<OwnershipTakeReplyMessage>(b, m).sequence = sequence;
      View<OwnershipTakeReplyMessage>(b, m).accepted = word & 1;
      View<OwnershipTakeReplyMessage>(b, m).held = field(8);
      break;
    case 5: break;
    case 6:
      View<PresenceQueryMessage>(b, m).query = word & 1;
      View<PresenceQueryMessage>(b, m).present = (word >> 1) & 1;
      View<PresenceQueryMessage>(b, m).waited = static_cast<float>(sequence) / 16.0f - 1.0f;
      break;
    default:
      View<SharedObjectNotifyMessage>(b, m).mode = word & 3;
      View<SharedObjectNotifyMessage>(b, m).value = static_cast<uint8_t>(field(8));
      break;
  }
  const float waited = View<PresenceQueryMessage>(b, m).waited;
  const uint32_t applied = call(b, *kApply[kind], {m});
  // Only a presence answer may be held to be applied again.
  if (applied > 1 || (applied == 0 && kind != 6)) std::abort();
  if (kind >= 5) return apply_object_notice(b, o, before, kind, m, sender, applied, waited);
  const SharedObject& after = Shared(b, o);
  const bool owner_moved = after.owner != before.owner || after.sequence != before.sequence;
  // Replies go back on the sender's connection; announcements to the other
  // live peers, each once.
  size_t replies = 0, announcements = 0;
  std::vector<int32_t> told;
  for (const Sent& s : g_sent) {
    const uint32_t word_at = Load32(b, s.message);
    if (word_at == kReplyMessageClass || word_at == kTakeReplyMessageClass) {
      if (s.connection != from || Load32(b, s.message + 44) != (known ? kSharedId : 99u)) std::abort();
      ++replies;
    } else if (word_at == kAnnounceMessageClass) {
      if (std::find(told.begin(), told.end(), s.connection) != told.end() || s.connection < 1 ||
          s.connection > kLastConnection)
        std::abort();
      told.push_back(s.connection);
      ++announcements;
    } else if (word_at == kMessageBaseClass && kind == 1) {
      // An announcement of the new owner, withdrawn by the purge after it.
      ++announcements;
    } else {
      std::abort();
    }
  }
  // The peers an announcement of a new owner goes to: the live ones but the sender.
  size_t others = 0;
  for (uint32_t p : remote_peers(b)) others += p != sender && Peer(b, p).flag_c != 0;
  if (kind == 0) {
    if (sender == 0) {
      if (!g_sent.empty() || owner_moved) std::abort();
      ++g_requests[4];
      return 0;
    }
    const uint32_t result = !known ? 3 : !owned_here || before.sequence != sequence ? 2 : before.lock != 0 ? 1 : 0;
    const auto& reply = View<OwnershipReplyMessage>(b, g_sent.back().message);
    if (replies != 1 || reply.result != result || reply.sequence != sequence) std::abort();
    if (result == 0) {
      // Handed to the requester under the next sequence; the others told.
      if (after.owner != sender || after.sequence != SequenceStep(before.sequence) || announcements != others)
        std::abort();
      for (int32_t c : told)
        if (c == from) std::abort();
    } else if (owner_moved || announcements != 0) {
      std::abort();
    }
    ++g_requests[result];
    return 0;
  }
  if (kind == 1) {
    const uint32_t result = word % 5;
    const bool pending = before.state == kSharedRequestOut && before.asked_peer == sender && sender != 0 &&
                         before.asked_sequence == sequence;
    const bool owner_match = sender != 0 && before.owner == sender && before.sequence == sequence;
    const bool acts = known && sender != 0 && result <= 3 && (pending || (result == 0 && owner_match));
    if (!acts) {
      if (owner_moved || after.state != before.state || !g_sent.empty()) std::abort();
      ++g_owner_replies[0];
      return 0;
    }
    if (result == 0 && owner_match) {
      // Granted by its owner: this console's now, the others told.
      if (after.owner != local || after.sequence != SequenceStep(sequence) || after.state != kSharedIdle ||
          after.messages != 0 || replies != 0 || announcements != others)
        std::abort();
      ++g_owner_replies[1];
    } else if (result == 2 && owner_match) {
      if (after.owner != 0 || after.state != kSharedOwnerGone || !g_sent.empty()) std::abort();
      ++g_owner_replies[3];
    } else {
      if (owner_moved || after.state != kSharedIdle || after.messages != 0 || !g_sent.empty()) std::abort();
      ++g_owner_replies[2];
    }
    return 0;
  }
  if (kind == 2) {
    if (!g_sent.empty()) std::abort();
    if (!owner_moved) {
      ++g_announces[0];
      return 0;
    }
    // Only to a known peer, under a newer sequence (or the same one of an
    // object with no owner).
    const int32_t d = SequenceDifference(sequence, before.sequence);
    const bool newer = before.sequence == 0 || (d >= 1 && d <= 126) || (d == 0 && before.owner == 0);
    if (!known || after.owner == 0 || Peer(b, after.owner).id_entry.key != (word & 0x7F) || after.sequence != sequence ||
        !newer || after.state != kSharedIdle || after.messages != 0)
      std::abort();
    ++g_announces[1];
    return 0;
  }
  if (kind == 3) {
    if (sender == 0) {
      if (!g_sent.empty() || owner_moved) std::abort();
      ++g_takes[2];
      return 0;
    }
    const auto& reply = View<OwnershipTakeReplyMessage>(b, g_sent.back().message);
    if (replies != 1 || Load32(b, g_sent.back().message) != kTakeReplyMessageClass || reply.sequence != sequence)
      std::abort();
    // An object owned here is kept, its owner announced to the taker.
    const bool kept = known && owned_here;
    if (kept && (reply.accepted != 0 || owner_moved || announcements != 1 || told[0] != Peer(b, sender).connection))
      std::abort();
    if (!kept && announcements != 0) std::abort();
    // A take moves the owner only to nobody, and only when accepted.
    if (owner_moved && (reply.accepted == 0 || after.owner != 0 || after.sequence != sequence)) std::abort();
    if (reply.held != (known ? before.sequence.get() : sequence)) std::abort();
    ++g_takes[reply.accepted != 0 ? 0 : 1];
    return 0;
  }
  // A take reply changes no owner and sends nothing; it counts only for a
  // take of this sequence under way.
  if (owner_moved || !g_sent.empty()) std::abort();
  const bool counts = known && sender != 0 && before.state == kSharedTakeOut && before.asked_sequence == sequence;
  const int32_t index = sender != 0 ? Peer(b, sender).record_index : -1;
  const bool answered =
      index >= 0 && index < 64 && ((after.answered[index / 8] >> (index % 8)) & 1) != 0;
  if (!counts) {
    if (std::memcmp(after.answered, before.answered, 8) != 0 || after.refused != before.refused ||
        after.reported != before.reported)
      std::abort();
    ++g_take_replies[0];
    return 0;
  }
  if ((index >= 0 && index < 64 && !answered) || after.refused != ((word & 1) == 0 ? 1 : before.refused)) std::abort();
  ++g_take_replies[1];
  return 0;
}

int apply_discovery(uint8_t* b, const uint8_t* data, size_t size) {
  auto field = [&](size_t at) { return at < size ? data[at] : 0u; };
  const uint32_t state = field(1);
  constexpr uint64_t kSearchNonce = 0x5152535455565758ull;
  auto& search = Discovery(b);
  search.active = state & 1;
  search.nonce = kSearchNonce;
  const uint32_t v = state >> 3, count = v < 28 ? v : 96 + 2 * (v - 28);
  search.count = count;
  for (uint32_t i = 0; i < std::min(count, kFoundGamesMax); ++i) {
    FoundGame(b, i).host_address[0] = static_cast<uint8_t>(i + 1);
    FoundGame(b, i).host_name[0] = 'g';
  }
  auto& reply = received<DiscoveryReplyMessage>(b, data[0], Load32(b, kDiscoveryReplyClassWord));
  reply.complete = (state >> 1) & 1;
  reply.nonce = (state & 4) ? kSearchNonce + 1 : kSearchNonce;
  reply.config = 0xC0;
  reply.player_limit = 16;
  reply.host_address[0] = static_cast<uint8_t>(field(2));
  // The name as received: what the input holds, ended or not.
  for (size_t i = 0; i < sizeof reply.host_name && 3 + i < size; ++i) reply.host_name[i] = static_cast<char>(data[3 + i]);
  const std::vector<uint8_t> table(rex::GuestToHost(b, kFoundGamesTable),
                                   rex::GuestToHost(b, kDiscoveryState) + sizeof(DiscoveryState));
  if (call(b, slots::DiscoveryReplyApply, {address_of(b, &reply)}) != 1) std::abort();
  const uint8_t* now = rex::GuestToHost(b, kFoundGamesTable);
  const bool counts = (state & 7) == 3;
  const uint32_t held = std::min(count, kFoundGamesMax);
  const uint32_t at = reply.host_address[0] >= 1 && reply.host_address[0] <= held ? reply.host_address[0] - 1u : held;
  // Everything but the answering game's entry (and the count, for a new one) stays.
  const size_t entry = at * sizeof(FoundGameRecord), state_at = kDiscoveryState - kFoundGamesTable;
  for (size_t i = 0; i < table.size(); ++i) {
    const bool own = counts && at < kFoundGamesMax && i >= entry && i < entry + sizeof(FoundGameRecord);
    const bool counted = i >= state_at + offsetof(DiscoveryState, count) && i < state_at + sizeof(DiscoveryState);
    if (!own && !counted && table[i] != now[i]) std::abort();
  }
  if (!counts) {
    if (std::memcmp(table.data(), now, table.size()) != 0) std::abort();
    ++g_found[0];
    return 0;
  }
  if (at >= kFoundGamesMax) {
    if (search.count != count) std::abort();
    ++g_found[3];
    return 0;
  }
  // The entry holds the answer, its name ended within the field.
  const auto& game = FoundGame(b, at);
  if (std::memcmp(game.host_address, reply.host_address, kXnAddrSize) != 0 || game.config != reply.config ||
      game.player_limit != reply.player_limit || game.name_end != 0 ||
      std::strncmp(game.host_name, reply.host_name, kHostNameMax) != 0)
    std::abort();
  if (search.count != (at == held ? held + 1 : count)) std::abort();
  ++g_found[at == held ? 1 : 2];
  return 0;
}

int apply_time_stamp(uint8_t* b, const uint8_t* data, size_t size) {
  auto field = [&](size_t at, size_t n) { return at < size ? be_bytes(data + at, std::min(n, size - at)) : 0; };
  const uint32_t state = static_cast<uint32_t>(field(1, 1));
  const uint32_t held = static_cast<uint32_t>(field(2, 4)), stamp = static_cast<uint32_t>(field(6, 4));
  // This console's record and every one a connection byte can name.
  std::vector<uint32_t> records{call(b, slots::NetSessionObjectGet)};
  for (uint32_t byte = 0; byte < 16; ++byte)
    if (const uint32_t p = call(b, slots::SlotPeerGet, {static_cast<uint32_t>(byte == 15 ? -1 : static_cast<int32_t>(byte))});
        p != 0 && std::find(records.begin(), records.end(), p) == records.end())
      records.push_back(p);
  auto& message = received<PeerTimeStampMessage>(b, data[0], kPeerTimeStampMessageClass);
  message.stamp = stamp;
  const uint32_t sender = call(b, slots::SlotPeerGet, {static_cast<uint32_t>(message.header.connection.get())});
  const uint32_t selector = (state >> 1) & 1;
  if (sender != 0) {
    auto& p = Peer(b, sender);
    p.remote_base_received = state & 1;
    p.remote_base_selector = selector;
    p.remote_bases[selector] = held;
    p.remote_bases[1 - selector] = ~held;
  }
  std::vector<PeerRecord> before;
  for (uint32_t p : records) before.push_back(Peer(b, p));
  if (call(b, slots::PeerTimeStampApply, {address_of(b, &message)}) != 1) std::abort();
  // Only the sender's record changes: its other base takes a newer stamp.
  PeerRecord expected{};
  for (size_t i = 0; i < records.size(); ++i) {
    expected = before[i];
    const bool taken = records[i] == sender && ((state & 1) == 0 || (stamp - held - 1) <= 0x7FFFFFFEu);
    if (taken) {
      expected.remote_base_received = 1;
      expected.remote_base_selector = 1 - selector;
      expected.remote_bases[1 - selector] = stamp;
    }
    if (std::memcmp(&expected, &Peer(b, records[i]), sizeof expected) != 0) std::abort();
    if (records[i] == sender) ++g_stamps[!taken ? 3 : (state & 1) == 0 ? 1 : 2];
  }
  if (sender == 0) ++g_stamps[0];
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 160) return 0;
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
    build_joined(b);
    take_snapshot(b, g_joined);
    installed = true;
  }
  // TB_LOBBY_HANDLER=<n> fuzzes one handler: the handler byte is then ignored.
  static const char* pinned = std::getenv("TB_LOBBY_HANDLER");
  const uint8_t handler = static_cast<uint8_t>((pinned != nullptr ? std::atoi(pinned) : data[0]) % kHandlers);
  // The host's lobby, the joining console's, or the joined one's; the hello's
  // and the key check's state byte choose by bit 0, the ownership's by bit 4
  // of its asked peer byte.
  const bool hosting =
      handler == kRequest || handler == kSwitchAck || handler == kKeySet ||
      (handler == kOwnership && !(size > 6 && (data[6] & 16))) ||
      (handler == kKeyCheck && size > 2 && (data[2] & 1)) || (handler == kHello && size > 2 && (data[2] & 1));
  restore(b, hosting ? g_host : handler == kReply || handler == kDiscovery ? g_joining : g_joined);
  const uint32_t player_slot = g_player_slot;
  g_sent.clear();
  g_joins = g_deletes = g_registrations = g_commits = 0;
  g_removed.clear();
  g_torn.clear();
  g_notified.clear();
  g_join_state = kSessionJoining;
  g_keyed_connection = g_convert_fails = 0;
  g_limit = 8, g_below_3 = 1, g_match_active = 0, g_in_game = 3;
  g_linked = 1, g_request_result = 0, g_now = 0;
  ++data, --size;
  int r = 0;
  switch (handler) {
    case kRequest: r = apply_request(b, data, size); break;
    case kReply: r = apply_reply(b, data, size); break;
    case kSessionKey: r = apply_session_key(b, data, size); break;
    case kAddressSwitch: r = apply_address_switch(b, data, size); break;
    case kHello: r = apply_hello(b, data, size); break;
    case kPlayerList: r = apply_player_list(b, data, size); break;
    case kLeave: r = apply_leave(b, data, size); break;
    case kSwitchAck: r = apply_switch_ack(b, data, size); break;
    case kKeySet: r = apply_key_set(b, data, size); break;
    case kReady: r = apply_ready(b, data, size); break;
    case kKeyCheck: r = apply_key_check(b, data, size); break;
    case kPlayerReply: r = apply_player_reply(b, data, size); break;
    case kOwnership: r = apply_ownership(b, data, size); break;
    case kDiscovery: r = apply_discovery(b, data, size); break;
    default: r = apply_time_stamp(b, data, size); break;
  }
  g_player_slot = player_slot;
  return r;
}
