// Player motion at its working sizes. The history: one remote player's
// frame (an arrival, the playback step, the pose's bracket) against the same
// work on a std::map. The wire: the state messages of a four-player match
// sent every frame (0x1d messages, and their baselines every 5,000 ms),
// against the default rate of 4 units: 65,536 bits a second, about 1,092
// bits a 60 Hz frame. A sender spends one player's messages of its upstream
// share for one peer (a third of it); a peer's downstream takes the three
// other players' messages.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "../bench_guest.h"
#include "game_pools/pools.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000, kHeap = 0x60000000;
constexpr uint32_t kHistory = 0x5D000000, kPosition = 0x5D100000, kOut = 0x5D100100, kRef = 0x5D100200;
constexpr uint32_t kPeer = 0x5D200000, kObject = 0x5D300000, kObjectTable = 0x5D310000, kRecord = 0x5D400000;
constexpr uint32_t kStream = 0x5D500000, kStorage = 0x5D500100;
constexpr float kTurn = 6.28318530718f;

uint32_t g_now = 100000;
uint32_t g_next = kHeap;

struct Guest : bench::GuestProgram {
  Guest() {
    auto bump = [](PPCContext& c, uint8_t* b) {
      const uint32_t at = g_next;
      g_next += (c.r3.u32 + 15) & ~15u;
      std::memset(rex::GuestToHost(b, at), 0, c.r3.u32);
      c.r3.u64 = at;
    };
    rex::SetDouble(slots::GameAlloc, bump);
    rex::SetDouble(slots::AllocFromPoolZero, bump);
    rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now; });
    rex::SetDouble(slots::NetFloatGet, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0 / 60.0; });
    rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::SlotPeerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPeer; });
    rex::SetDouble(slots::NetObjectMapFind, [](PPCContext& c, uint8_t*) { c.r3.u64 = kObject; });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(memory.base(), table.data());
    Call(slots::PlayerMotionClassesRegister, {});
    const std::pair<uint32_t, float> constants[] = {
        {kPlaybackCatchUpRate, 120.0f}, {kPlaybackRounding, 0.5f},       {kStateAngleScale, 512.0f / kTurn},
        {kStateRoundOffset, 0.5f},      {kStateFineScale, 256.0f},       {kStateFineStep, 1.0f / 256},
        {kStatePitchOffset, kTurn / 4}, {kStatePitchSpan, kTurn / 2},    {kStateYawStep, kTurn / 512},
        {kStatePitchStep, kTurn / 512}, {kBaselineQuantScale, 8.0f},     {kBaselineDequantScale, 0.125f},
        {kBaselineRounding, 0.5f}};
    for (const auto& [at, v] : constants) StoreF32(base(), at, v);
    Store32(base(), kRef + 4, 0xFFFF);
  }
  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args, double f1 = 0, double f2 = 0) {
    SetArguments(ctx, args);
    ctx.f1.f64 = f1;
    ctx.f2.f64 = f2;
    ctx.r1.u64 = kStackTop - 0x1000;
    slot.Call(ctx, memory.base());
    return ctx.r3.u32;
  }
};

Guest& guest() {
  static Guest g;
  return g;
}

// A walk: 150 units a second along a slow curve, sampled at 60 Hz.
void walk_at(uint32_t frame, float* p, float* yaw) {
  const float t = static_cast<float>(frame) / 60.0f;
  p[0] = 150.0f * t * std::cos(0.2f * t);
  p[1] = 0.0f;
  p[2] = 150.0f * t * std::sin(0.2f * t);
  *yaw = std::fmod(0.2f * t + kTurn / 4, kTurn);
}

void BM_HistoryFrame(benchmark::State& state) {
  Guest& g = guest();
  g_next = kHeap;
  std::memset(rex::GuestToHost(g.base(), kHistory), 0, sizeof(RemotePlayerMotionHistory));
  g.Call(slots::RemotePlayerMotionHistoryInit, {kHistory, 0});
  uint32_t frame = 0;
  for (auto _ : state) {
    g_now += 16;
    float p[3], yaw;
    walk_at(frame++, p, &yaw);
    for (uint32_t i = 0; i < 3; ++i) StoreF32(g.base(), kPosition + 4 * i, p[i]);
    g.Call(slots::MotionSampleAdd, {kHistory, g_now - 100, kPosition, 0, 0, kRef, 0, 0}, yaw, 0);
    g.Call(slots::SampleHistoryAdvance, {kHistory});
    g.Call(slots::SampleHistoryInterpolate, {kHistory, kOut, kOut + 4, kOut + 8, kOut + 12});
    benchmark::DoNotOptimize(Load32(g.base(), kOut));
  }
}
BENCHMARK(BM_HistoryFrame);

struct Sample {
  float position[3];
  float yaw;
};

// The same frame on std::map: insert, the floor of the playback time and
// the entries before it erased.
void BM_StdMapFrame(benchmark::State& state) {
  std::map<uint32_t, Sample> history;
  uint32_t now = 100000, frame = 0;
  for (auto _ : state) {
    now += 16;
    Sample s{};
    walk_at(frame++, s.position, &s.yaw);
    history.emplace(now - 100, s);
    const uint32_t t = now - 200;
    auto at = history.upper_bound(t);
    if (at != history.begin()) --at;
    history.erase(history.begin(), at);
    auto next = std::next(at);
    const float f = next == history.end() ? 0.0f
                                          : static_cast<float>(t - at->first) / static_cast<float>(next->first - at->first);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_StdMapFrame);

// Bits of one player's motion to one peer a frame, over a walk of 60 s.
void BM_MotionBitsPerFrame(benchmark::State& state) {
  Guest& g = guest();
  uint8_t* b = g.base();
  g_next = kHeap;
  std::memset(rex::GuestToHost(b, kPeer), 0, sizeof(PeerRecord));
  Peer(b, kPeer).connection = 1;
  std::memset(rex::GuestToHost(b, kObject), 0, 0x400);
  Store32(b, kObject, kObjectTable);
  Store32(b, kObject + kNetObjectSendRecord, kRecord);
  g.Call(slots::LocalPlayerMotionRecordInit, {kRecord, kObject});
  double bits = 0, frames = 0;
  for (auto _ : state) {
    auto& entry = View<LocalPlayerMotionRecord>(b, kRecord).ring.entries[1];
    float last[3] = {0, 0, 0};
    uint32_t baseline_at = 0;
    bits = 0;
    frames = 0;
    for (uint32_t frame = 0; frame < 3600; ++frame) {
      float p[3], yaw;
      walk_at(frame, p, &yaw);
      const uint32_t now = 100000 + frame * 16;
      // A baseline every 5,000 ms: 8 + 1 + 5 + 3w + 32 + 9 bits.
      if (frame == 0 || now - baseline_at > kLagWindowMs) {
        baseline_at = now;
        entry.current = 0;
        for (uint32_t i = 0; i < 3; ++i) entry.position[0][i] = std::round(p[i] * 8.0f) / 8.0f;
        int32_t w = 1;
        for (float c : p) w = std::max<int32_t>(w, static_cast<int32_t>(bitstream::BitsNeededSigned(static_cast<int32_t>(c * 8.0f))));
        bits += 8 + 1 + 5 + 3 * w + 32 + 9;
      }
      const uint32_t m = g.Call(slots::PlayerStateMessageCreate, {});
      auto& msg = View<PlayerStateMessageBase>(b, m);
      msg.header.connection = 1;
      msg.object.kind = kNetRefObject;
      msg.object.index = 3;
      for (uint32_t i = 0; i < 3; ++i) msg.position[i] = p[i];
      msg.yaw = yaw;
      msg.time = now;
      View<PlayerStateMessage>(b, m).fine = std::fabs(last[0] - p[0]) < 16.0f && std::fabs(last[2] - p[2]) < 16.0f;
      last[0] = p[0];
      last[2] = p[2];
      g.Call(slots::BitStreamInit, {kStream, kStorage, 256});
      g.Call(slots::PlayerStateMessageWrite, {m, kStream});
      bits += static_cast<double>(Load32(b, kStream + 4) * 8 + Load32(b, kStream));
      frames += 1;
      g_next = kHeap + 0x10000;
    }
  }
  // One sender toward one peer, against a third of its upstream; one peer
  // hearing three senders, against its downstream.
  state.counters["bits_sent_per_peer_frame"] = bits / frames;
  state.counters["upstream_share_per_peer_frame"] = 65536.0 / 60.0 / 3.0;
  state.counters["bits_heard_per_peer_frame"] = 3 * bits / frames;
  state.counters["downstream_per_frame"] = 65536.0 / 60.0;
}
BENCHMARK(BM_MotionBitsPerFrame)->Iterations(3);

}  // namespace
