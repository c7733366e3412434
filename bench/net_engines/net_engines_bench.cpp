// One frame of the network: console A queues one reliable message on each of
// its 64 connections, one to each of 64 peer consoles, and sends; every peer
// receives its datagram, answers and sends its acknowledgement, and A takes
// them. A's frame is in the time (both engines, the envelope, the loopback
// sockets); the peers' work, which their own machines do, is not. The frame
// has 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>
#include <unistd.h>

#include "consolelib/net_library.h"
#include "consolelib/time_base.h"
#include "game_pools/pools.h"
#include "image_constants.h"
#include "net_replication/effect_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_replication/thing_presence.h"
#include "net_session/object_table.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_objects.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"

namespace {

using namespace tb;

// Guest addresses, the same in every console's own memory: the messages' operation table, the
// heap, and the session key's identifier with the key 8 bytes after it.
constexpr uint32_t kTable = 0x5F000000, kHeap = 0x60000000, kKeyId = 0x5E000000, kKey = 0x5E000008;
// The bench's messages keep their class number at byte 40 and a 16-bit payload at byte 44 of 48.
constexpr uint32_t kFieldClass = 40, kFieldPayload = 44, kMessageSize = 48, kConnections = 64;

// The next unused heap address of each console, keyed by its memory's base, since one set of
// doubles serves all of them.
std::map<uint8_t*, uint32_t> g_heap;
std::map<uint8_t*, std::vector<uint32_t>> g_free;  // a reused free list keeps the heap small over many frames

// Hands out zeroed guest memory. Requests up to 112 bytes all take 112-byte blocks, so a freed
// block fits any later small request whatever its first size. Larger requests always take new
// space, rounded up to 16: 120 bytes take 128.
uint32_t alloc(uint8_t* b, uint32_t size) {
  auto& list = g_free[b];
  if (size <= 112 && !list.empty()) {
    const uint32_t at = list.back();
    list.pop_back();
    std::memset(rex::GuestToHost(b, at), 0, size);
    return at;
  }
  auto [it, fresh] = g_heap.try_emplace(b, kHeap);
  const uint32_t at = it->second;
  it->second += size <= 112 ? 112 : (size + 15) & ~15u;
  std::memset(rex::GuestToHost(b, at), 0, size);
  return at;
}

// Makes a message of class k as the engine expects to find one: its first word leads to the
// operation table that start fills, and connection -1 means it belongs to none yet.
uint32_t make(uint8_t* b, uint32_t k) {
  const uint32_t m = alloc(b, kMessageSize);
  View<NetMessage>(b, m).class_word = kTable;
  View<NetMessage>(b, m).connection = -1;
  Store32(b, m + kFieldClass, k);
  return m;
}

// The operations of a message by their place in the table: entry op is stored at kTable + 4 * op,
// so the order is what counts. Apart from NetMessageDestroy these slots are only borrowed, and
// install gives them bodies that have nothing to do with their names.
rex::GuestFunctionSlot* const kOps[16] = {
    &slots::NetMessageDestroy,   &slots::NetObjectIsRemote, &slots::HandFireEventSend, &slots::PlayerEventSendA,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendB,  &slots::PlayerEventSendB,  &slots::PlayerEventSendC,
    &slots::PlayerEventSendB,    &slots::PlayerEventSendD,  &slots::NetObjectIsLocal,  &slots::PlayerEventSendB,
    &slots::NetObjectQueryNext,  &slots::PlayerHitSend,     &slots::PlayerEventSendB,  &slots::NetEventSendB};
// Borrowed in the same way: entry f makes messages of class kClasses[f], so the two arrays must
// stay in step.
rex::GuestFunctionSlot* const kFactories[3] = {&slots::NetMultiplayerFlagGet, &slots::NetObjectTableAddr,
                                               &slots::NetSessionActiveGet};
constexpr uint32_t kClasses[3] = {0, 1, 40};

// Replaces the allocator and the message operations for the whole process. It has to run before
// start, whose calls set up the engines on top of these doubles. Each double finds its console
// through the base pointer it is given.
void install() {
  rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t* b) { c.r3.u64 = alloc(b, c.r3.u32); });
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t* b) { c.r3.u64 = alloc(b, c.r3.u32); });
  rex::SetDouble(slots::PoolFree, [](PPCContext& c, uint8_t* b) { g_free[b].push_back(c.r3.u32); });
  for (int f = 0; f < 3; ++f) {
    const uint32_t k = kClasses[f];
    rex::SetDouble(*kFactories[f], [k](PPCContext& c, uint8_t* b) { c.r3.u64 = make(b, k); });
  }
  auto maker = [](uint32_t k) {
    return [k](PPCContext& c, uint8_t* b) {
      // The argument is read out of r3 before the new message's address replaces it there.
      const uint32_t v = c.r3.u32, m = make(b, k);
      View<NetMessage>(b, m).value = v;
      c.r3.u64 = m;
    };
  };
  rex::SetDouble(slots::TransportValueMessageMakeA, maker(0));
  rex::SetDouble(slots::TransportValueMessageMakeB, maker(1));
  auto k_of = [](uint8_t* b, uint32_t m) { return Load32(b, m + kFieldClass); };
  rex::SetDouble(slots::NetObjectIsRemote, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = k_of(b, c.r3.u32); });
  // Writes a message: 8 bits of class, then a 32-bit value for classes 0 and 1 or a 16-bit payload
  // for the others. A message of class 40 takes 24 bits.
  rex::SetDouble(slots::HandFireEventSend, [=](PPCContext& c, uint8_t* b) {
    const uint32_t m = c.r3.u32, s = c.r4.u32, k = k_of(b, m);
    bitstream::Write(b, s, k, 8);
    if (k <= 1) bitstream::Write(b, s, View<NetMessage>(b, m).value, 32);
    else bitstream::Write(b, s, Load16(b, m + kFieldPayload), 16);
  });
  // Reads back what the writer above wrote, with the same widths in the same order. The class in
  // the stream is skipped, because the message object already carries its own.
  rex::SetDouble(slots::PlayerEventSendA, [=](PPCContext& c, uint8_t* b) {
    const uint32_t m = c.r3.u32, s = c.r4.u32, k = k_of(b, m);
    bitstream::Read(b, s, 8);
    if (k <= 1) View<NetMessage>(b, m).value = bitstream::Read(b, s, 32);
    else Store16(b, m + kFieldPayload, static_cast<uint16_t>(bitstream::Read(b, s, 16)));
  });
  rex::SetDouble(slots::PlayerEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  // Every message is finished on arrival, so the lists stay short frame after frame.
  rex::SetDouble(slots::PlayerEventSendC, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // This and the next operation pick out class 0 and class 1; class 40 answers 0 to both.
  rex::SetDouble(slots::PlayerEventSendD, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = k_of(b, c.r3.u32) == 0; });
  rex::SetDouble(slots::NetObjectIsLocal, [=](PPCContext& c, uint8_t* b) { c.r3.u64 = k_of(b, c.r3.u32) == 1; });
  rex::SetDouble(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* b) {
    View<NetMessage>(b, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
  });
  rex::SetDouble(slots::PlayerHitSend, [](PPCContext& c, uint8_t*) { c.r3.u64 = 300; });
  rex::SetDouble(slots::NetEventSendB, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
}

// One simulated machine: its own guest memory and registers, while the function table and the
// doubles are shared.
struct Console {
  rex::GuestMemory memory;
  PPCContext ctx{};
  uint8_t* base() { return memory.base(); }
  // Calls a guest function on this console. The current base is set each time because the consoles
  // take turns on one thread, and the stack pointer starts again from the same top. A
  // floating-point argument is the caller's to set beforehand, as tick does with f1.
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
    rex::SetCurrentGuestBase(base());
    SetArguments(ctx, args);
    ctx.r1.u64 = 0x7FF00000;
    slot.Call(ctx, base());
    return ctx.r3.u32;
  }
};

void start(Console& c, uint32_t address, const uint8_t* key_from, bool indirect) {
  uint8_t* b = c.base();
  netlib::ConsoleConfig config;
  config.address = address;
  // Spreads runs over port ranges by process id: 12345 gives 30000 + 45 * 100 = 34500. The highest
  // base, 59900, still fits 16 bits. The consoles of one run share the base and differ by address.
  config.port_base = static_cast<uint16_t>(30000 + (getpid() % 300) * 100);
  netlib::Configure(b, config);
  Store32(b, kDatagramSocket, kInvalidSocket);
  Store32(b, kBroadcastSocket, kInvalidSocket);
  StoreF32(b, kNetClockTimeScale, 1.0f);
  StoreF32(b, kConst4074, 0.000001f);
  StoreF32(b, kConst3F0C, 1000000.0f);
  // Static, so the table is built once and outlives every console that is given its pointer.
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  // One memory holds the runtime's indirect table: A's, whose frame counts.
  if (indirect) rex::FillIndirectTable(b, table.data());
  for (uint32_t op = 0; op < 16; ++op) Store32(b, kTable + 4 * op, kOps[op]->guest_address());
  // The allocation functions are set ahead of the Init calls, and the message classes after the
  // table that holds them.
  c.Call(slots::TransportAllocSet, {slots::AllocFromPoolZero.guest_address()});
  c.Call(slots::TransportFreeSet, {slots::PoolFreeDefault.guest_address()});
  c.Call(slots::NetClockInit, {0, 60});
  c.Call(slots::TransportInit, {64, 44});
  c.Call(slots::MessageTableInit, {94, 8});
  for (int f = 0; f < 3; ++f) c.Call(slots::MessageClassSet, {kClasses[f], kFactories[f]->guest_address(), 0, 0});
  c.Call(slots::TransportValueMakerSetA, {slots::TransportValueMessageMakeA.guest_address()});
  c.Call(slots::TransportValueMakerSetB, {slots::TransportValueMessageMakeB.guest_address()});
  c.Call(slots::OpenDatagramSocket, {});
  // A console given no key creates one; the others copy its 24 bytes, 8 of identifier and 16 of
  // key. All 65 thus register the same key.
  if (key_from) rex::WriteBytes(b, kKeyId, key_from, 24);
  else c.Call(slots::__imp__XNetCreateKey, {kKeyId, kKey});
  c.Call(slots::__imp__XNetRegisterKey, {kKeyId, kKey});
}

void BM_FrameOf64Connections(benchmark::State& state) {
  install();
  Console a;
  std::vector<std::unique_ptr<Console>> peers;
  for (uint32_t i = 0; i < kConnections; ++i) peers.push_back(std::make_unique<Console>());
  if (!a.memory.Reserve()) return state.SkipWithError("no guest memory");
  for (auto& p : peers)
    if (!p->memory.Reserve()) return state.SkipWithError("no guest memory");
  // The process id picks a block of 256 loopback addresses. A ends in 0x40 and the peers in 0x41
  // to 0x80, so none leaves the block.
  const uint32_t address_a = 0x7F000000u | ((getpid() & 0xFFFF) << 8) | 0x40;
  // The peers first: A's memory is the one the runtime calls through.
  uint8_t key[24];
  for (uint32_t i = 0; i < kConnections; ++i) {
    start(*peers[i], address_a + 1 + i, i == 0 ? nullptr : key, false);
    if (i == 0) rex::ReadBytes(peers[0]->base(), kKeyId, key, 24);
  }
  start(a, address_a, key, true);
  // Connects A to peer i in turn. The frame loop queues by i, so it relies on ConnectionOpen
  // giving out the numbers 0 to 63.
  for (uint32_t i = 0; i < kConnections; ++i) {
    uint8_t xnaddr[36];
    netlib::XnAddrOf(address_a + 1 + i, xnaddr);
    rex::WriteBytes(a.base(), 0x5E000100, xnaddr, 36);
    a.Call(slots::__imp__XNetXnAddrToInAddr, {0x5E000100, kKeyId, 0x5E000200 + 4 * i});
    const int32_t c = static_cast<int32_t>(a.Call(slots::ConnectionOpen, {}));
    a.Call(slots::ConnectionAddressSet, {static_cast<uint32_t>(c), 0x5E000200 + 4 * i});
  }
  uint64_t now = 1000000, messages = 0;
  for (auto _ : state) {
    // One frame of 1/60 s in microseconds. Time is simulated, so the engines see a steady 60 Hz
    // however long an iteration really takes.
    now += 16667;
    auto tick = [&](Console& c) {
      // Multiplies before dividing, so the integer division loses less than one tick.
      console::ScriptTimeBase(c.base(), now * console::kTicksPerPeriod / console::kPeriodMicroseconds);
      c.ctx.f1.f64 = 1.0 / 60;
      c.Call(slots::NetTimerWrap, {});
    };
    tick(a);
    for (uint32_t i = 0; i < kConnections; ++i) {
      // The payload stays 0, as the allocator clears the block.
      const uint32_t m = make(a.base(), 40);
      a.Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFF});
      a.Call(slots::NetMessageQueue, {m, i});
    }
    a.Call(slots::SendPump, {});
    state.PauseTiming();
    // Each peer receives before it sends, so its acknowledgement leaves in the same frame and is
    // there for A's ReceivePump below. That keeps A's resend lists from growing from one iteration
    // to the next.
    for (auto& p : peers) {
      tick(*p);
      p->Call(slots::ReceivePump, {});
      p->Call(slots::SendPump, {});
    }
    state.ResumeTiming();
    a.Call(slots::ReceivePump, {});
    messages += kConnections;
  }
  // Every message was acknowledged: nothing waits to be sent again.
  uint32_t waiting = 0;
  // Has to be read before the teardown below, while A's memory still holds its connections.
  for (uint32_t i = 0; i < kConnections; ++i) waiting += Connection(a.base(), static_cast<int32_t>(i)).resend_list.count;
  state.counters["unacknowledged"] = waiting;
  state.SetItemsProcessed(static_cast<int64_t>(messages));
  // The share of a 16.7 ms frame one iteration takes.
  state.counters["frame_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.0166667, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  netlib::Forget(a.base());
  for (auto& p : peers) netlib::Forget(p->base());
  // The runtime forgets the memories before they go: the benchmark runs again.
  rex::ClearAllDoubles();
  rex::FillIndirectTable(nullptr, nullptr);
  rex::SetCurrentGuestBase(nullptr);
  console::ReleaseTimeBase(a.base());
  for (auto& p : peers) console::ReleaseTimeBase(p->base());
  // The maps are keyed by memory base, and a later run may get the same base again; old entries
  // would then hand out blocks from this run.
  g_heap.clear();
  g_free.clear();
  // The memories go last, since the calls above are still given their base pointers.
  a.memory.Release();
  for (auto& p : peers) p->memory.Release();
}
BENCHMARK(BM_FrameOf64Connections)->Unit(benchmark::kMicrosecond);

}  // namespace
