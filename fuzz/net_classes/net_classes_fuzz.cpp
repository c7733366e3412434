// Every message class of the network's registry, as a peer's datagram
// reaches a console: the receive engine makes the message with the class's
// factory and reads it with its reader, the dispatch applies it, and the
// network's part of the game's frame then runs on what it left. The
// consoles are built once through the network's own start-up, with the
// class tables the image holds written as the consoles' tests write them:
// a host whose three peers (connections 1 to 3, peer id = connection) have
// joined its lobby, with a network player per console, a shared object and
// a time request in flight to connection 1; that lobby seen from peer 1;
// from peer 1 after the host was lost, waiting for the chosen peer 2's new
// session; and from peer 1 chosen to follow the host. Each is also built
// in a match on a stage with three stage objects. Their memory is put back
// before every input. Nothing may stop the guest, and every message must
// end destroyed or on a list of its connection.
//
// Input: a class byte (an index among the class list's records in id order,
// modulo their number: two records of one id are both sent, each with its
// own factory), a state byte (bits 0-1: the host, the joined console, the
// one waiting for the chosen host, the chosen one; bit 2: in a match; bits
// 3-4: the sender, the peer on connection 1 to 3, or 0 an address no
// connection has; bit 5: a second frame; bit 6: an online game, this
// console's player signed in, instead of a system-link one; bit 7: the
// session change waits for the new host's player list), then the message's
// bytes behind its class id. TB_NET_CLASSES_LIST=1 lists the records at
// start, TB_NET_CLASSES_LOG=1 keeps the network's log lines.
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
#include "consolelib/time_base.h"
#include "front_end_setup/front_end_words.h"
#include "game_pools/pools.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "lobby_control/lobby_hooks.h"
#include "lobby_control/voice_messages.h"
#include "net_transport/lobby_handlers.h"
#include "net_core/game_session.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_slots.h"
#include "net_records/peer_table.h"
#include "net_records/id_maps.h"
#include "net_transport/net_objects.h"
#include "net_session/join_exchange.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/system_link.h"
#include "net_transport/transport_state.h"
#include "net_core/peer_status_messages.h"
#include "net_core/peer_records.h"
#include "net_records/properties.h"
#include "net_records/net_player.h"
#include "net_records/session_record.h"
#include "players/player_identity.h"
#include "players/player_record.h"
#include "players/player_slots.h"
#include "net_replication/shared_objects.h"
#include "net_transport/control_messages.h"
#include "rex/logging.h"
#include "support/lobby_tables.h"
#include "support/net_player_tables.h"
#include "support/shared_object_tables.h"
#include "stage_objects/object_records.h"
#include "world_geometry/placed_thing_routines.h"
#include "stage_words/stage_words.h"
#include "tb_pch/image_constants.h"
#include "world_records/world_records.h"
#include "active_objects/world_list.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x68000000;
// The guest stack the calls run on, from its top down.
constexpr uint32_t kStackTop = 0x7FF00000 - 0x1000, kStackBottom = 0x7FE00000;
constexpr uint32_t kVdpSocket = 0x100;
constexpr uint32_t kAddressBase = 0x0A000000;  // connection c's console is 10.0.0.c
constexpr uint32_t kStranger = kAddressBase + 99;
constexpr int32_t kPeers = 3;
constexpr uint32_t kSessionRecordClassSlots = 12;
constexpr uint32_t kPhaseAwaitingList = 6;
constexpr uint32_t kSharedObjectBytes = 256, kSharedHandleAt = 208, kSharedId = 9;
constexpr size_t kMostBytes = 1000;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr uint64_t kStartTicks = uint64_t{10} * console::kTicksPerPeriod * 800;  // ten seconds in

uint32_t g_next = kHeap;
std::vector<uint8_t> g_datagram;
uint32_t g_from = 0;
bool g_served = true;
uint32_t g_random = 1;
std::vector<uint32_t> g_classes;
PPCContext g_ctx{};

uint32_t alloc(uint8_t* b, uint32_t size) {
  if (g_next + size > kHeapEnd || g_next + size < g_next) return 0;
  const uint32_t at = g_next;
  g_next += (size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, at), 0, size);
  return at;
}

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
  return fuzz::CallSlot(g_ctx, b, slot, args);
}

void install(uint8_t* b) {
  // Crafted messages are refused with a line each; the lines are not what is tested.
  if (std::getenv("TB_NET_CLASSES_LOG") == nullptr)
    for (const char* name : {"net", "game", "audio"}) rex::GetLogger(name)->set_level(spdlog::level::off);
  auto bump = [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); };
  // Every allocation comes from the heap the snapshots hold.
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::GameAlloc, &slots::PoolAllocRaw, &slots::PoolAlloc, &slots::CurrentPoolAlloc})
    rex::SetDouble(*s, bump);
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::PoolFree, &slots::GameFree,
                                                                &slots::PoolFreeDefault}) rex::SetDouble(*s, [](PPCContext&, uint8_t*) {});
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::__imp__socket, &slots::__imp__ioctlsocket, &slots::__imp__setsockopt, &slots::__imp__bind,
                  &slots::__imp__XNetStartup, &slots::__imp__WSAStartup, &slots::__imp__XNetUnregisterInAddr})
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // The secure socket hands over the input once, from its sender's address.
  rex::SetDouble(slots::__imp__WSARecvFrom, [](PPCContext& c, uint8_t* m) {
    if (g_served) {
      c.r3.u64 = netlib::kSocketError;
      return;
    }
    g_served = true;
    const uint32_t room = Load32(m, c.r4.u32), at = Load32(m, c.r4.u32 + 4);
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(g_datagram.size(), room));
    rex::WriteBytes(m, at, g_datagram.data(), n);
    Store32(m, c.r6.u32, n);
    Store16(m, c.r8.u32, 2);
    Store16(m, c.r8.u32 + 2, kDatagramPort);
    Store32(m, c.r8.u32 + 4, g_from);
    c.r3.u64 = 0;
  });
  rex::SetDouble(slots::__imp__WSAGetLastError, [](PPCContext& c, uint8_t*) { c.r3.u64 = netlib::kWsaEWouldBlock; });
  // What the consoles send is taken whole.
  rex::SetDouble(slots::__imp__WSASendTo, [](PPCContext& c, uint8_t* m) {
    const uint32_t buffers = c.r4.u32, count = c.r5.u32, sent = c.r6.u32;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && i < 8; ++i) n += Load32(m, buffers + 8 * i);
    if (sent != 0) Store32(m, sent, n);
    c.r3.u64 = 0;
  });
  rex::SetDouble(slots::__imp__XNetInAddrToXnAddr, [](PPCContext& c, uint8_t* m) {
    uint8_t x[36];
    netlib::XnAddrOf(c.r3.u32, x);
    rex::WriteBytes(m, c.r4.u32, x, sizeof x);
    c.r3.u64 = 0;
  });
  rex::SetDouble(slots::__imp__XNetXnAddrToInAddr, [](PPCContext& c, uint8_t* m) {
    Store32(m, c.r5.u32, Load32(m, c.r3.u32));
    c.r3.u64 = 0;
  });
  // The same draws in every run of an input.
  rex::SetDouble(slots::__imp__XNetRandom, [](PPCContext& c, uint8_t* m) {
    for (uint32_t i = 0; i < c.r4.u32 && i < 64; ++i) {
      g_random = g_random * 1103515245u + 12345u;
      Store8(m, c.r3.u32 + i, static_cast<uint8_t>(g_random >> 16));
    }
    c.r3.u64 = 0;
  });
  // The lobby's hooks into the menus, which the game program's host code answers.
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::StampMatchStarting,
                                                                &slots::ClientReadyFlagHook,
                                                                &slots::CountdownJustStartedHook,
                                                                &slots::StartCalledOffHook})
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
}

// Connection c (0 to 3) from its console's address; its index is c.
void open_connection(uint8_t* b, uint32_t c) {
  const uint32_t at = alloc(b, 4);
  Store32(b, at, kAddressBase + c);
  if (call(b, slots::ConnectionOpenForInAddr, {at}) != c) std::abort();
}

void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }
void nothing(PPCContext&, uint8_t*) {}

// The class tables the image holds and no start-up fills: the base class,
// the property messages' queueing, classes 0 and 1, as the consoles' tests
// give them.
void write_message_tables(uint8_t* b) {
  using test::BindHost;
  const uint32_t zero = BindHost(b, &answer_zero), one = BindHost(b, &answer_one);
  const uint32_t interval = BindHost(b, +[](PPCContext& c, uint8_t* m) {
    const uint32_t d = View<NetMessage>(m, c.r3.u32).delivery;
    c.r3.s64 = d ? View<NetDeliveryRecord>(m, d).resend_interval.get() : 0;
  });
  const uint32_t on_queued = BindHost(b, +[](PPCContext& c, uint8_t* m) {
    View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  });
  const uint32_t read_value = BindHost(b, +[](PPCContext& c, uint8_t* m) { slots::TransportValueMessageRead.CallPlaced(c, m); });
  for (uint32_t op = 0; op < kMessageClassSlots; ++op) Store32(b, kMessageBaseClass + 4 * op, zero);
  Store32(b, kMessageBaseClass + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
  for (uint32_t op : {15u, 16u, 17u}) Store32(b, kMessageBaseClass + 4 * op, one);
  Store32(b, kMessageBaseClass + 4 * kMessageOpResendInterval, interval);
  Store32(b, kMessageBaseClass + 4 * kMessageOpOnQueued, on_queued);
  for (uint32_t cls : {kPropertyValueMessageClass, kPropertyAnnounceMessageClass}) {
    for (uint32_t op : {4u, 5u, 6u, 7u, 9u, 10u, 11u, 14u}) Store32(b, cls + 4 * op, zero);
    for (uint32_t op : {15u, 16u, 17u}) Store32(b, cls + 4 * op, one);
    Store32(b, cls + 4 * kMessageOpResendInterval, interval);
    Store32(b, cls + 4 * kMessageOpOnQueued, on_queued);
  }
  for (uint32_t cls : {kDatagramNumberClass, kAcknowledgementClass}) {
    const bool number = cls == kDatagramNumberClass;
    for (uint32_t op = 0; op < kMessageClassSlots; ++op) Store32(b, cls + 4 * op, zero);
    Store32(b, cls + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
    Store32(b, cls + 4 * kMessageOpClassId, number ? zero : one);
    Store32(b, cls + 4 * kMessageOpWrite, slots::ReferenceMessageWrite.guest_address());
    Store32(b, cls + 4 * kMessageOpRead, read_value);
    for (uint32_t op : {kMessageOpOnReceived, kMessageOpApply, kMessageOpIsReady, kMessageOpApplyTestLate, kMessageOpApplyTestEarly})
      Store32(b, cls + 4 * op, one);
    Store32(b, cls + 4 * (number ? kMessageOpWantsAck : kMessageOpIsAck), one);
    Store32(b, cls + 4 * kMessageOpOnQueued, on_queued);
  }
  Store32(b, kPeerRecordClass + 4, BindHost(b, +[](PPCContext& c, uint8_t* m) { slots::PeerRecordRestart.CallPlaced(c, m); }));
}

// An image table: the given operations, the base class's where it names none.
void image_table(uint8_t* b, uint32_t cls, std::initializer_list<std::pair<uint32_t, uint32_t>> ops) {
  for (auto [op, at] : ops) Store32(b, cls + 4 * op, at);
  for (uint32_t op = 0; op < kMessageClassSlots; ++op)
    if (Load32(b, cls + 4 * op) == 0) Store32(b, cls + 4 * op, Load32(b, kMessageBaseClass + 4 * op));
}

uint32_t at(const rex::GuestFunctionSlot& slot) { return slot.guest_address(); }

// The tables of the classes whose operations the image names and the
// start-up does not fill: the voice packets, the stage objects' events and
// the session hello (whose write and apply the start-up binds at the
// entries its table names, left free for it here).
void write_image_classes(uint8_t* b) {
  image_table(b, kVoiceMessageClass,
              {{kMessageOpDestroy, at(slots::VoiceMessageDelete)}, {kMessageOpClassId, at(slots::VoiceMessageClassId)},
               {kMessageOpWrite, at(slots::VoiceMessageWriteHeader)}, {kMessageOpRead, at(slots::VoiceMessageReadHeader)},
               {kMessageOpWriteSecondary, at(slots::VoiceMessageWriteBody)},
               {kMessageOpReadSecondary, at(slots::VoiceMessageReadBody)}, {kMessageOpApply, at(slots::VoicePacketsApply)},
               {kMessageOpOnQueued, at(slots::VoiceMessageQueueKey)}, {kMessageOpIsReady, at(slots::VoiceMessageSuperseded)}});
  image_table(b, kObjectEventMessageClass,
              {{kMessageOpDestroy, at(slots::NetMessageDestroy)}, {kMessageOpClassId, at(slots::StageObjectEventClassId)},
               {kMessageOpWrite, at(slots::StageObjectEventWrite)}, {kMessageOpRead, at(slots::StageObjectEventRead)},
               {kMessageOpApply, at(slots::ObjectEventMessageApply)}});
  image_table(b, kSessionHelloClassWord,
              {{kMessageOpDestroy, at(slots::SessionHelloMessageDelete)},
               {kMessageOpClassId, at(slots::SessionHelloMessageClassId)}, {kMessageOpWrite, test::FreeCodeAddress(b)},
               {kMessageOpRead, at(slots::SessionHelloMessageRead)}, {kMessageOpApply, test::FreeCodeAddress(b)}});
}

// A shared object (id 9) the lobby's peers replicate: filed in the shared
// objects' map and list, with the first network player's properties.
void share_object(uint8_t* b, uint32_t player) {
  const uint32_t o = alloc(b, kSharedObjectBytes), cls = alloc(b, 4 * kMessageClassSlots);
  for (uint32_t slot = 0; slot < kMessageClassSlots; ++slot) Store32(b, cls + 4 * slot, test::BindHost(b, &nothing));
  Store32(b, o, cls);
  Shared(b, o).property_list = player + netplayer::kPropertyBlock;
  Store32(b, o + kSharedHandleAt + 4, kSharedId);
  Store32(b, o + kSharedHandleAt + 8, o);
  call(b, slots::SharedObjectMapInit);
  if (call(b, slots::IdMapInsertObject, {kSharedObjectMap, o + kSharedHandleAt}) != 1) std::abort();
  Store32(b, kSharedObjectList, o);
}

// The host's console, started as the game starts its network: this console
// leads the lobby, and each of the peers on connections 1 to 3 (peer id =
// connection) has joined it, with one network player per console.
// Connection 0 is a console no peer stands for.
void build_host(uint8_t* b) {
  g_next = kHeap;
  Store32(b, kDatagramSocket, kInvalidSocket);
  Store32(b, kBroadcastSocket, kInvalidSocket);
  StoreF32(b, kNetClockTimeScale, 1.0f);
  StoreF32(b, kConst4074, 0.000001f);
  StoreF32(b, kConst3F0C, 1000000.0f);
  StoreF32(b, kImageMinusOne, -1.0f);
  test::WriteLobbyDomainTables(b);
  write_message_tables(b);
  write_image_classes(b);
  // The session records' class: the start-up binds the operations it names.
  for (uint32_t slot = 0; slot < kSessionRecordClassSlots; ++slot)
    Store32(b, kSessionRecordClass + 4 * slot, test::BindHost(b, &nothing));
  call(b, slots::NetStaticInit);
  const uint32_t none = test::BindHost(b, &nothing);
  test::WriteSharedObjectHandlerClass(b, none);
  // The rest of the shared objects' handler class, as the image holds it:
  // a property value's apply and its owner reference's find, write and read.
  using HandlerSlot = std::pair<uint32_t, const rex::GuestFunctionSlot*>;
  for (auto [slot, f] : {HandlerSlot{kHandlerApplyValueSlot, &slots::SharedObjectPropertyValueApply},
                         HandlerSlot{kHandlerFindSlot, &slots::SharedObjectPropertyFind},
                         HandlerSlot{kHandlerWriteRefSlot, &slots::SharedObjectRefWrite},
                         HandlerSlot{kHandlerReadRefSlot, &slots::SharedObjectRefRead}})
    Store32(b, kSharedObjectHandlerClass + slot, f->guest_address());
  test::WriteNetPlayerClassTables(b, none);
  // Written after the start-up, so the status message's reader is the one
  // its registration fills: its class id alone.
  test::WriteSharedObjectClassTables(b, test::BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPinClassId; }),
                                     test::BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = kPeerStatusClassId; }),
                                     rex::GuestRoutineAddress(slots::TransportEmptyMessageRead));
  for (uint32_t table : {kPeerStatusMessageClass, kPeerTimeStampMessageClass, kPinMessageClass, kRequestMessageClass,
                         kReplyMessageClass, kAnnounceMessageClass, kTakeMessageClass, kTakeReplyMessageClass,
                         kPresenceMessageClass, kNotifyMessageClass})
    image_table(b, table, {});
  call(b, slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  call(b, slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  call(b, slots::NetClockInit, {0, 60});
  call(b, slots::TransportInit, {64, 44});
  call(b, slots::MessageTableInit, {94, 8});
  call(b, slots::LobbyManagerInit);
  call(b, slots::NetObjectListsInit);
  Store32(b, kDatagramSocket, kVdpSocket);
  Store32(b, kListeningWord, 1);
  // A network game chosen in the front end, whose stage the lobby is.
  Store32(b, kFrontEndMode, static_cast<uint32_t>(kNetworkMode));
  Store32(b, kNetworkMultiplayerChosen, 1);
  Store32(b, game_main::kCurrentStage, static_cast<uint32_t>(game_main::kFrontEndStage));
  auto& state = NetState(b);
  state.mode = kNetModeSession;
  state.multiplayer = 1;
  state.system_link = 1;
  const uint32_t own = call(b, slots::NetSessionObjectGet);
  if (own == 0) std::abort();
  Peer(b, own).lobby_owner = 1;
  call(b, slots::PeerActivate, {own, 0});
  for (uint32_t c = 0; c <= kPeers; ++c) open_connection(b, c);
  for (uint32_t c = 1; c <= kPeers; ++c) {
    const uint32_t r = call(b, slots::SlotAllocate, {0, c});
    if (r == 0) std::abort();
    Peer(b, r).live_state = kPeerLive;
    call(b, slots::SlotListLinkAlias, {r});
    call(b, slots::PeerActivate, {r, c});
    call(b, slots::LobbyHandlersCallC, {r});
  }
  // One network player per console: this console's first, numbered.
  const uint32_t name = alloc(b, 32);
  std::memcpy(rex::GuestToHost(b, name), "P", 2);
  g_ctx.r1.u64 = kStackTop;
  const uint32_t first = slots::NetPlayerNumberAssign.Call(g_ctx, b, 0, uint64_t{0x0009000000000001ull}, uint8_t{0},
                                                           name);
  for (uint32_t c = 1; c <= kPeers; ++c) {
    const uint32_t owner = call(b, slots::SlotPeerGet, {c});
    g_ctx.r1.u64 = kStackTop;
    slots::PlayerListSetup.Call(g_ctx, b, owner, uint64_t{0x0009000000000001ull + c}, uint8_t{0}, name, c);
  }
  if (first == 0) std::abort();
  share_object(b, first);
}

// The same lobby seen from the peer with id 1: the host on connection 1
// leads it, and this console has entered and caught up.
void build_joined(uint8_t* b) {
  const uint32_t own = call(b, slots::NetSessionObjectGet), host = call(b, slots::SlotPeerGet, {1});
  Peer(b, own).lobby_owner = 0;
  Peer(b, host).lobby_owner = 1;
  call(b, slots::LobbyManagerSetActive, {own, 0});
  call(b, slots::LobbyManagerSetActive, {host, 1});
  Peer(b, own).flag_a = 1;
  Peer(b, own).flag_c = 1;
  NetState(b).mode = kNetModeJoined;
}

// The joined lobby after its host (connection 1) was lost: the peer on
// connection 2 is chosen to follow it, and this console waits for its new
// session's key; or this console is the one chosen.
void lose_host(uint8_t* b, bool chosen) {
  auto& state = NetState(b);
  state.host_migration = chosen ? 2 : 5;
  state.online_phase = 2;
  call(b, slots::LobbyAuxSet, {chosen ? call(b, slots::NetSessionObjectGet) : call(b, slots::SlotPeerGet, {2})});
  for (uint32_t record : {kSessionRecordA, kSessionRecordB}) {
    auto& r = SessionAt(b, record);
    for (uint32_t i = 0; i < 8; ++i) r.info.id[i] = static_cast<uint8_t>((record == kSessionRecordA ? 0x40 : 0x50) + i);
  }
  SessionAt(b, kSessionRecordA).state = kSessionJoined;
  Store32(b, kCurrentSessionRecordPtr, kSessionRecordA);
}

// A match on stage 12, with three stage objects the network numbers and
// a player record for each console's player (its index is its peer id).
void start_match(uint8_t* b) {
  Store32(b, game_main::kCurrentStage, 12);
  for (uint32_t i = 0; i <= kPeers; ++i) Store32(b, kPlayerRecords + 4 * i, alloc(b, sizeof(PlayerRecord)));
  ForEachNetObject(g_ctx, b, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    const uint32_t owner = View<NetRecord>(b, o).owner;
    View<NetPlayer>(b, o).player_index = owner != 0 ? Peer(b, owner).id_entry.key.get() : 0;
  });
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t object = alloc(b, sizeof(ObjectRecord)), position = alloc(b, sizeof(PositionRecord));
    auto& o = View<ObjectRecord>(b, object);
    o.kind = static_cast<uint8_t>(1 + i);
    o.strength = 10.0f;
    o.position = position;
    auto& p = View<PositionRecord>(b, position);
    p.type = kThingObject;
    p.owner = object;
    p.net_id = 100 + i;
    call(b, slots::ActiveListPrepend, {position});
  }
  call(b, slots::NetStageObjectsSetup, {kNetStageObjectTable});
}

// An online game rather than a system-link one: this console's player is
// signed in online and the console's link is up.
void go_online(uint8_t* b) {
  const uint32_t slot = alloc(b, sizeof(PlayerSlot));
  View<PlayerSlot>(b, slot).in_use = 1;
  View<PlayerSlot>(b, slot).user_index = 0;
  Store32(b, kPlayerSlots, slot);
  Store32(b, kUserSigninState, static_cast<uint32_t>(kSignedInOnline));
  Store32(b, kLinkState, 1);
  Store32(b, kLiveConnectionStatus, kLiveConnected);
  NetState(b).system_link = 0;
}

// A time request sent to the peer on connection 1 in the console's last
// datagram, waiting for its acknowledgement.
void send_request(uint8_t* b) {
  const uint32_t m = call(b, slots::TimeRequestMessageCreate);
  if (m == 0) std::abort();
  call(b, slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFFu});
  call(b, slots::NetMessageQueue, {m, 1});
  call(b, slots::SendPump);
}

// Every message on a connection's lists belongs to it, and the counts agree.
void check_lists(uint8_t* b) {
  for (int32_t c = 0; c < 64; ++c) {
    const ConnectionRecord& r = Connection(b, c);
    if (r.in_use == 0) continue;
    for (size_t offset : {offsetof(ConnectionRecord, received), offsetof(ConnectionRecord, incoming)}) {
      const auto& list = View<MessageList>(b, ConnectionAddress(b, c) + static_cast<uint32_t>(offset));
      uint32_t n = 0;
      for (uint32_t m = list.first; m != 0; m = View<NetMessage>(b, m).next)
        if (++n > list.count || View<NetMessage>(b, m).list != ConnectionAddress(b, c) + offset) std::abort();
      if (n != list.count) std::abort();
    }
  }
}

// The network's part of the game's frame, as the main loop runs it.
void network_frame(uint8_t* b) {
  for (rex::GuestFunctionSlot* step : std::initializer_list<rex::GuestFunctionSlot*>{&slots::NetFrameReceive,
                                                                                     &slots::LobbyMainStep,
                                                                                     &slots::NetGameFrameUpdate,
                                       &slots::LobbyFrameUpdate, &slots::NetPlayersFrameUpdate}) {
    g_ctx.f1.f64 = kFrameSeconds;
    g_ctx.r1.u64 = kStackTop;
    step->Call(g_ctx, b);
  }
}

// The host, the joined console, the console waiting for the chosen host and
// the chosen console; each in the lobby and in a match.
constexpr int kConsoles = 4;
fuzz::Snapshot g_states[2 * kConsoles];
uint32_t g_heap_ends[2 * kConsoles];
PPCContext g_contexts[2 * kConsoles];

uint32_t page_up(uint64_t at) {
  return static_cast<uint32_t>((at + fuzz::kSnapshotPage - 1) & ~uint64_t{fuzz::kSnapshotPage - 1});
}

// Everything an input may change is put back: the image with the indirect
// table behind it (the host entries a guest store could reach), the
// unplaced words, the heap, the stack (a routine may read what an earlier
// one left there) and the registers.
void take(uint8_t* b, int i) {
  g_heap_ends[i] = g_next;
  g_contexts[i] = g_ctx;
  const uint32_t table_end = page_up(rex::IndirectEntryOffset(rex::kCodeBase + rex::kIndirectSpan));
  g_states[i].Take(b, {{rex::kImageBase, table_end},
                       {kUnplacedBase, kUnplacedBase + 0x01100000u},
                       {kHeap, page_up(g_next)},
                       {kStackBottom, kStackTop + 0x1000}});
}

void restore(uint8_t* b, int i) {
  g_states[i].Restore(b);
  g_next = g_heap_ends[i];
  g_ctx = g_contexts[i];
}

void build(uint8_t* b) {
  build_host(b);
  send_request(b);
  take(b, 0);
  build_joined(b);
  take(b, 1);
  lose_host(b, false);
  take(b, 2);
  restore(b, 1);
  lose_host(b, true);
  take(b, 3);
  for (int i = 0; i < kConsoles; ++i) {
    restore(b, i);
    start_match(b);
    take(b, kConsoles + i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMostBytes) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool built = false;
  if (!built) {
    install(b);
    build(b);
    // The registered classes: every record of the class list, in id order.
    // Two records may name one id (the install keeps one): each is sent
    // with its own factory.
    const TransportBlock& t = Transport(b);
    for (uint32_t r = Load32(b, kClassListHead); r != 0 && g_classes.size() <= t.class_count; r = View<NetClassInfo>(b, r).next)
      if (View<NetClassInfo>(b, r).class_id < t.class_count) g_classes.push_back(r);
    std::sort(g_classes.begin(), g_classes.end(), [&](uint32_t x, uint32_t y) {
      const auto &a = View<NetClassInfo>(b, x), &c = View<NetClassInfo>(b, y);
      return a.class_id != c.class_id ? a.class_id < c.class_id : x < y;
    });
    if (g_classes.empty()) std::abort();
    if (std::getenv("TB_NET_CLASSES_LIST") != nullptr)
      for (size_t n = 0; n < g_classes.size(); ++n) {
        const auto& info = View<NetClassInfo>(b, g_classes[n]);
        std::fprintf(stderr, "%zu %u %s\n", n, info.class_id.get(),
                     info.name != 0 ? reinterpret_cast<const char*>(rex::GuestToHost(b, info.name)) : "");
      }
    built = true;
  }
  const auto& info = View<NetClassInfo>(b, g_classes[data[0] % g_classes.size()]);
  const uint32_t k = info.class_id;
  const uint8_t state = data[1];
  restore(b, (state & 3) + ((state & 4) ? kConsoles : 0));
  g_random = 1;
  console::ScriptTimeBase(b, kStartTicks);
  if (state & 0x40) go_online(b);
  if (state & 0x80) NetState(b).online_phase = kPhaseAwaitingList;
  const uint32_t sender = (state >> 3) & 3;
  g_from = sender == 0 ? kStranger : kAddressBase + sender;
  // The secure socket's datagram: the game data's byte count, the class id,
  // the message's bytes.
  const size_t body = size - 2;
  g_datagram.assign({static_cast<uint8_t>((body + 1) >> 8), static_cast<uint8_t>(body + 1), static_cast<uint8_t>(k)});
  g_datagram.insert(g_datagram.end(), data + 2, data + size);
  Store32(b, Transport(b).factories + 4 * k, info.factory);
  g_served = false;
  try {
    for (int frame = 0; frame < ((state & 0x20) ? 2 : 1); ++frame) network_frame(b);
  } catch (const rex::GuestCallStopped&) {
    std::abort();  // a message reached a routine that is not there
  }
  check_lists(b);
  return 0;
}
