// One datagram through the receive engine of a started transport, as the
// secure socket or the broadcast socket hands it over. The message classes
// are fixture classes whose operations read their fields with the stream's
// own reads; the engine must never read past the bytes that arrived, and
// every message must end destroyed or on a list.
//
// Beside the fixture classes, the transport's peer classes (18, 20 to 23,
// 77), the peer time stamp and status (0x21, 0x1b) and the shared-object
// classes (0x1c, 0x3d to 0x41, 0x53, 0x57) are read by their own readers.
//
// Input: a flags byte (bit 0: the broadcast socket, bit 1: a known sender),
// then the datagram (at most 1,100 bytes; more counts as too large).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "consolelib/net_library.h"
#include "game_pools/pools.h"
#include "net_core/peer_status_messages.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/shared_objects.h"
#include "net_replication/thing_presence.h"
#include "net_replication/effect_events.h"
#include "lobby_control/lobby_control.h"
#include "lobby_control/session_control.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_session/transport_classes.h"
#include "net_session/object_events.h"
#include "net_session/object_table.h"
#include "net_transport/transport_state.h"
#include "net_transport/net_objects.h"
#include "stage_objects/id_counters.h"

namespace {

using namespace tb;

// The four fixture classes share the operation table at kTable. The heap range is 128 MiB and is
// handed out again from its start for each input.
constexpr uint32_t kTable = 0x5F000000, kHeap = 0x60000000, kHeapEnd = 0x68000000;
constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kSender = 0x7F000002;
// Offsets the fixture messages use for themselves inside their 64-byte block: the class number and
// the outcome of the read.
constexpr uint32_t kFieldClass = 40, kFieldFailed = 44, kMessageSize = 64;

uint32_t g_next = kHeap;
std::vector<uint8_t> g_datagram;
bool g_served = false;

// Returns zeroed memory, or 0 once the arena is full. Clearing matters because g_next is rewound
// for each input, so a block may still hold an older message.
uint32_t alloc(uint8_t* b, uint32_t size) {
  if (g_next + size > kHeapEnd) return 0;
  const uint32_t at = g_next;
  g_next += (size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, at), 0, size);
  return at;
}

// Builds a fixture message of class k. It belongs to no connection yet, hence -1, and its class
// number is kept at +40, where the operations look it up.
uint32_t make(uint8_t* b, uint32_t k) {
  const uint32_t m = alloc(b, kMessageSize);
  if (!m) return 0;
  View<NetMessage>(b, m).class_word = kTable;
  View<NetMessage>(b, m).connection = -1;
  Store32(b, m + kFieldClass, k);
  return m;
}

// Position is operation number, so the order is part of the contract with the engine.
// PlayerEventSendB stands in five places because those operations share one double.
rex::GuestFunctionSlot* const kOps[16] = {
    &slots::NetMessageDestroy,   &slots::NetObjectIsRemote, &slots::HandFireEventSend, &slots::PlayerEventSendA,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendB,  &slots::PlayerEventSendB,  &slots::PlayerEventSendC,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendD,  &slots::NetObjectIsLocal,  &slots::NetObjectQueryFirst,
    &slots::NetObjectQueryNext,  &slots::PlayerHitSend,     &slots::PlayerEventSendB,  &slots::NetEventSendB};
// Parallel to kClasses: the factory at index f makes messages of class kClasses[f].
rex::GuestFunctionSlot* const kFactories[4] = {&slots::NetMultiplayerFlagGet, &slots::NetObjectTableAddr,
                                               &slots::NetSessionActiveGet, &slots::NetEventSendA};
constexpr uint32_t kClasses[4] = {0, 1, 40, 80};  // 80 carries 4-bit sequence numbers; 40 is a broadcast class

// The peer classes: their factories and readers are reached through
// addressed routines this target does not otherwise run.
constexpr uint32_t kPeerTables = 0x5F200000;
// The two slots ending in _at are the ones whose guest addresses go into the tables. Their doubles
// forward to factory and read.
struct PeerClass {
  uint32_t id, word;
  rex::GuestFunctionSlot* factory;
  rex::GuestFunctionSlot* read;
  rex::GuestFunctionSlot* factory_at;
  rex::GuestFunctionSlot* read_at;
};
// Classes 20, 22 and 23 share one read_at slot, which works because they also share IdMessageRead.
// Rows that share a read_at must share the reader, as the last double set would serve them all.
const PeerClass kPeerClasses[] = {
    {18, kPeerIntroClassWord, &slots::PeerIntroMessageCreate, &slots::PeerAnnounceRead, &slots::LobbyMainStep,
     &slots::NetGameFrameUpdate},
    {20, kPeerFlagAClassWord, &slots::PeerFlagAMessageCreate, &slots::IdMessageRead, &slots::LobbyFrameUpdate,
     &slots::SessionControlGet},
    {21, kPlayerAnnounceClassWord, &slots::PlayerAnnounceMessageCreate, &slots::PlayerAnnounceMessageRead,
     &slots::MatchResultCollect, &slots::SessionStageStartFlags},
    {22, kObjectFlagClassWord, &slots::ObjectFlagMessageCreate, &slots::IdMessageRead, &slots::SessionStageStartFlagsB,
     &slots::SessionControlGet},
    {23, kPeerFlagBClassWord, &slots::PeerFlagBMessageCreate, &slots::IdMessageRead, &slots::NetStageStartPlayers,
     &slots::SessionControlGet},
    {77, kRefValuesClassWord, &slots::RefValuesMessageCreate, &slots::RefValuesMessageRead, &slots::NetStageObjectsSetup,
     &slots::RefValuesMessageRead},
};
// Classes whose factories and readers have addresses of their own; one
// stand-in reads for all of them (by the id in their table) and checks the stream.
struct OwnClass {
  uint32_t id, word;
  rex::GuestFunctionSlot* factory;
  rex::GuestFunctionSlot* read;
};
// The read entry of the peer status row is not called: g_own_read consumes that message's id bits
// itself.
const OwnClass kOwnClasses[] = {
    {kPinClassId, kPinMessageClass, &slots::SharedObjectPinMessageCreate, &slots::SharedObjectPinMessageRead},
    {kRequestClassId, kRequestMessageClass, &slots::OwnershipRequestMessageCreate, &slots::OwnershipRequestMessageRead},
    {kReplyClassId, kReplyMessageClass, &slots::OwnershipReplyMessageCreate, &slots::OwnershipReplyMessageRead},
    {kAnnounceClassId, kAnnounceMessageClass, &slots::OwnershipAnnounceMessageCreate, &slots::OwnershipAnnounceMessageRead},
    {kTakeClassId, kTakeMessageClass, &slots::OwnershipTakeMessageCreate, &slots::OwnershipTakeMessageRead},
    {kTakeReplyClassId, kTakeReplyMessageClass, &slots::OwnershipTakeReplyMessageCreate, &slots::OwnershipTakeReplyMessageRead},
    {kPresenceClassId, kPresenceMessageClass, &slots::PresenceQueryMessageCreate, &slots::PresenceQueryMessageRead},
    {kNotifyClassId, kNotifyMessageClass, &slots::SharedObjectNotifyMessageCreate, &slots::SharedObjectNotifyMessageRead},
    {kPeerTimeStampClassId, kPeerTimeStampMessageClass, &slots::PeerTimeStampMessageCreate, &slots::PeerTimeStampMessageRead},
    {kPeerStatusClassId, kPeerStatusMessageClass, &slots::PeerStatusMessageCreate, &slots::PeerStatusMessageWrite},
};
rex::GuestFunctionSlot& g_own_read = slots::NetMarkFlagSet;

rex::GuestFunctionSlot& g_peer_class_id = slots::NetCounterNext;
rex::GuestFunctionSlot& g_peer_zero = slots::NetCounterTableNext;

// The invariant behind every read here: a position beyond the capacity is allowed only on a stream
// that has already failed.
void check_stream(uint8_t* b, uint32_t s) {
  const BitStream& st = View<BitStream>(b, s);
  if (!bitstream::Failed(st) && bitstream::BitPosition(st) > bitstream::CapacityBits(st)) std::abort();
}

void install(uint8_t* b) {
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t* m) { c.r3.u64 = alloc(m, c.r3.u32); });
  rex::SetDouble(slots::PoolFree, [](PPCContext&, uint8_t*) {});
  for (int f = 0; f < 4; ++f) {
    const uint32_t k = kClasses[f];
    // The lambda captures k by value, so each factory keeps its own class number after the loop
    // ends.
    rex::SetDouble(*kFactories[f], [k](PPCContext& c, uint8_t* m) { c.r3.u64 = make(m, k); });
  }
  // Makes a class 1 message that carries the argument in r3, or returns 0 if the arena is full.
  rex::SetDouble(slots::TransportValueMessageMakeB, [](PPCContext& c, uint8_t* m) {
    const uint32_t v = c.r3.u32, a = make(m, 1);
    if (a) View<NetMessage>(m, a).value = v;
    c.r3.u64 = a;
  });
  auto k_of = [](uint8_t* m, uint32_t msg) { return Load32(m, msg + kFieldClass); };
  rex::SetDouble(slots::NetObjectIsRemote, [=](PPCContext& c, uint8_t* m) { c.r3.u64 = k_of(m, c.r3.u32); });
  rex::SetDouble(slots::HandFireEventSend, [](PPCContext&, uint8_t*) {});
  // The read operation. It takes 8 bits, then a body that depends on the class: one 32-bit value
  // for classes 0 and 1, a counted run of bytes for 40 and 80.
  rex::SetDouble(slots::PlayerEventSendA, [=](PPCContext& c, uint8_t* m) {
    const uint32_t msg = c.r3.u32, s = c.r4.u32, k = k_of(m, msg);
    bitstream::Read(m, s, 8);
    if (k <= 1) {
      View<NetMessage>(m, msg).value = bitstream::Read(m, s, 32);
    } else {
      // A length, then that many bytes: a field whose size the wire gives.
      const uint32_t n = bitstream::Read(m, s, 6);
      // The 6-bit count can ask for up to 63 bytes whatever has arrived, so a short datagram can
      // drive the stream into failure in the middle of the loop.
      for (uint32_t i = 0; i < n; ++i) bitstream::Read(m, s, 8);
    }
    check_stream(m, s);
    // The outcome is kept in the message, and operation 11, the NetObjectQueryFirst double,
    // reports it later.
    Store32(m, msg + kFieldFailed, bitstream::Failed(View<BitStream>(m, s)) ? 1 : 0);
  });
  rex::SetDouble(slots::PlayerEventSendB, [](PPCContext& c, uint8_t* m) {
    c.r3.u64 = 0;
    // The secondary read takes a few bits where there are any.
    if (c.r4.u32 >= 0x70000000 && c.r4.u32 < 0x7F000000) {
      bitstream::Read(m, c.r4.u32, 5);
      check_stream(m, c.r4.u32);
    }
  });
  // These three answers set the fixture classes apart: operation 7 is true for classes 0 and 1,
  // operation 9 for 0 alone, operation 10 for 1 alone. Classes 40 and 80 answer 0 to each.
  rex::SetDouble(slots::PlayerEventSendC, [=](PPCContext& c, uint8_t* m) { c.r3.u64 = k_of(m, c.r3.u32) <= 1; });
  rex::SetDouble(slots::PlayerEventSendD, [=](PPCContext& c, uint8_t* m) { c.r3.u64 = k_of(m, c.r3.u32) == 0; });
  rex::SetDouble(slots::NetObjectIsLocal, [=](PPCContext& c, uint8_t* m) { c.r3.u64 = k_of(m, c.r3.u32) == 1; });
  rex::SetDouble(slots::NetObjectQueryFirst, [](PPCContext& c, uint8_t* m) { c.r3.u64 = Load32(m, c.r3.u32 + kFieldFailed); });
  rex::SetDouble(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* m) {
    View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  });
  rex::SetDouble(slots::PlayerHitSend, [](PPCContext& c, uint8_t*) { c.r3.u64 = 300; });
  rex::SetDouble(slots::NetEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  for (const PeerClass& p : kPeerClasses) {
    rex::GuestFunctionSlot* factory = p.factory;
    rex::SetDouble(*p.factory_at, [factory](PPCContext& c, uint8_t* m) { factory->Call(c, m); });
    // For class 77 the two slots are the same. A forwarding double there would replace the reader
    // and then call itself without end.
    if (p.read_at != p.read) {
      rex::GuestFunctionSlot* read = p.read;
      rex::SetDouble(*p.read_at, [read](PPCContext& c, uint8_t* m) {
        // Saved before the call, because r4 is a volatile register and the reader may leave
        // something else in it.
        const uint32_t stream = c.r4.u32;
        read->Call(c, m);
        check_stream(m, stream);
      });
    }
  }
  rex::SetDouble(g_own_read, [](PPCContext& c, uint8_t* m) {
    // The message's first word leads to its table, whose word at +64 is the id used to pick the
    // row. All values are taken from the registers before a reader can change them.
    const uint32_t msg = c.r3.u32, stream = c.r4.u32, id = Load32(m, Load32(m, msg) + 64);
    for (const OwnClass& k : kOwnClasses) {
      if (k.id != id) continue;
      if (k.id == kPeerStatusClassId) {
        bitstream::Read(m, stream, kClassIdBits);  // no body
      } else {
        k.read->Call(c, m);
      }
      check_stream(m, stream);
    }
  });
  rex::SetDouble(g_peer_class_id, [](PPCContext& c, uint8_t* m) { c.r3.u64 = Load32(m, Load32(m, c.r3.u32) + 64); });
  rex::SetDouble(g_peer_zero, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // The socket hands over the input once.
  rex::SetDouble(slots::__imp__WSARecvFrom, [](PPCContext& c, uint8_t* m) {
    // From the second call on the socket has nothing more to give, so one input is one datagram.
    if (g_served) {
      c.r3.u64 = netlib::kSocketError;
      return;
    }
    g_served = true;
    const uint32_t room = Load32(m, c.r4.u32), at = Load32(m, c.r4.u32 + 4);
    // Copies no more than the caller's buffer holds. For a larger datagram the buffer is filled
    // and the call still reports an error, as Winsock does for an oversized message.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(g_datagram.size(), room));
    if (n) rex::WriteBytes(m, at, g_datagram.data(), n);
    Store32(m, c.r6.u32, n);
    // A socket address: family 2 (AF_INET), the port, then the IPv4 address.
    Store16(m, c.r8.u32, 2);
    Store16(m, c.r8.u32 + 2, 1000);
    Store32(m, c.r8.u32 + 4, kSender);
    c.r3.u64 = g_datagram.size() > room ? netlib::kSocketError : 0;
  });
  rex::SetDouble(slots::__imp__WSAGetLastError, [](PPCContext& c, uint8_t*) {
    // The 1024 has to agree with the room offered to the receive double, so that the error and its
    // code describe the same case. A datagram of 1,025 bytes or more counts as too large;
    // otherwise the socket would block.
    c.r3.u64 = g_served && g_datagram.size() > 1024 ? netlib::kWsaEMsgSize : netlib::kWsaEWouldBlock;
  });
  rex::SetDouble(slots::__imp__XNetInAddrToXnAddr, [](PPCContext& c, uint8_t* m) {
    uint8_t x[36];
    netlib::XnAddrOf(c.r3.u32, x);
    rex::WriteBytes(m, c.r4.u32, x, 36);
    c.r3.u64 = 0;
  });
  // These all return 0, which is success for the startup, option and bind calls.
  for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::__imp__socket, &slots::__imp__ioctlsocket, &slots::__imp__setsockopt, &slots::__imp__bind,
                  &slots::__imp__XNetUnregisterInAddr, &slots::__imp__XNetStartup, &slots::__imp__WSAStartup})
    rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // Static, since the pointer passed on must stay valid for all later inputs.
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
}

PPCContext g_ctx{};

// The stack pointer is set anew for each call, so nothing carries over from the last one. The
// result stays in g_ctx.r3 for callers that want it.
void call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  SetArguments(g_ctx, args);
  g_ctx.r1.u64 = kStackTop - 0x1000;
  slot.Call(g_ctx, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1101) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  // A fresh transport per input.
  g_next = kHeap;
  // The transport and its statistics are wiped before any setup call, so no connection or message
  // pointer from the previous input survives the rewound heap.
  std::memset(rex::GuestToHost(b, kTransportBlock), 0, sizeof(TransportBlock));
  std::memset(rex::GuestToHost(b, kGlobalStats), 0, sizeof(StatsBlock));
  // The same two handles are passed to NetReceiveEngine below; they must match these words.
  Store32(b, kDatagramSocket, 0x100);
  Store32(b, kBroadcastSocket, 0x101);
  Store32(b, kListeningWord, 1);
  StoreF32(b, kNetClockTimeScale, 1.0f);
  for (uint32_t op = 0; op < 16; ++op) Store32(b, kTable + 4 * op, kOps[op]->guest_address());
  // The allocator, the free routine and the value maker are set before TransportInit, which may
  // already need them.
  call(b, slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  call(b, slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  call(b, slots::TransportValueMakerSetB, {slots::TransportValueMessageMakeB.guest_address()});
  call(b, slots::NetClockInit, {0, 60});
  call(b, slots::TransportInit, {64, 44});
  call(b, slots::MessageTableInit, {94, 8});
  // Only class 80 gets a non-zero third argument, its 4 sequence bits, and only class 40 the
  // broadcast flag.
  for (int f = 0; f < 4; ++f)
    call(b, slots::MessageClassSet,
         {kClasses[f], kFactories[f]->guest_address(), kClasses[f] == 80 ? 4u : 0u, kClasses[f] == 40 ? 1u : 0u});
  for (size_t i = 0; i < std::size(kPeerClasses); ++i) {
    const PeerClass& p = kPeerClasses[i];
    const uint32_t table = kPeerTables + 0x100 * static_cast<uint32_t>(i);
    // Every operation first answers 0, then the few that matter are replaced. The 18 words include
    // the one at +64 (64 / 4 is 16), so the id has to be stored after this loop or it would be
    // overwritten.
    for (uint32_t op = 0; op < 18; ++op) Store32(b, table + 4 * op, g_peer_zero.guest_address());
    Store32(b, table + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
    Store32(b, table + 4 * kMessageOpClassId, g_peer_class_id.guest_address());
    Store32(b, table + 4 * kMessageOpRead, p.read_at->guest_address());
    Store32(b, table + 64, p.id);
    // For a peer class, word is a variable that holds the table's address. For the classes in the
    // next loop, word is the address of the table itself.
    Store32(b, p.word, table);
    call(b, slots::MessageClassSet, {p.id, p.factory_at->guest_address(), 0, 0});
  }
  for (const OwnClass& k : kOwnClasses) {
    for (uint32_t op = 0; op < 18; ++op) Store32(b, k.word + 4 * op, g_peer_zero.guest_address());
    Store32(b, k.word + 4 * kMessageOpDestroy, slots::NetMessageDestroy.guest_address());
    Store32(b, k.word + 4 * kMessageOpClassId, g_peer_class_id.guest_address());
    Store32(b, k.word + 4 * kMessageOpRead, g_own_read.guest_address());
    Store32(b, k.word + 64, k.id);
    // The factory is registered under its own address with no forwarding double; only the read
    // goes through the shared g_own_read.
    call(b, slots::MessageClassSet, {k.id, k.factory->guest_address(), k.id == kTakeClassId ? kTakeClassFlags : 0u, 0});
  }
  // The broadcast bit wins: with flags 0x03 the known bit is ignored. With 0x00 the sender has no
  // connection and the engine is given -1.
  const bool broadcast = data[0] & 1, known = data[0] & 2;
  int32_t connection = -1;
  if (broadcast) {
    // The comma expression makes the call first and then takes the connection number from r3.
    connection = static_cast<int32_t>((call(b, slots::OpenBroadcastSocket, {}), g_ctx.r3.u32));
  } else if (known) {
    // The address is passed by pointer, so it is parked in the last 16 bytes of the arena, far
    // from where allocation starts.
    Store32(b, kHeapEnd - 16, kSender);
    call(b, slots::ConnectionOpenForInAddr, {kHeapEnd - 16});
  }
  // The datagram and the served mark are set just before the engine runs, because the receive
  // double reads both.
  g_datagram.assign(data + 1, data + size);
  g_served = false;
  call(b, slots::NetReceiveEngine, {broadcast ? 0x101u : 0x100u, static_cast<uint32_t>(connection)});
  // Has to come before the walk below, which looks only at each record's received list.
  call(b, slots::ReceivedListsMerge, {});
  // Every message is on a list of its record, never on the engine's own.
  for (int32_t c = 0; c < 64; ++c) {
    const ConnectionRecord& r = Connection(b, c);
    if (r.in_use == 0) continue;
    uint32_t n = 0;
    for (uint32_t m = r.received.first; m != 0; m = View<NetMessage>(b, m).next)
      if (++n > r.received.count || View<NetMessage>(b, m).list != ConnectionAddress(b, c) + 104) std::abort();
    // The opposite case: the links end before the count is reached, so a message was lost or the
    // count is stale.
    if (n != r.received.count) std::abort();
  }
  return 0;
}
