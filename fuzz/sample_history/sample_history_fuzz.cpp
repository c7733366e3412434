// Random arrivals, playback steps, interpolations and clears on one remote
// player's motion history, checked against std::map after every step: the
// map holds the model's keys in unsigned order, every pool sample is either
// free or in the map, a duplicate time is refused, a full pool evicts the
// oldest sample in wrap order, and an interpolation's bracket and fraction
// are consistent with the keys.
//
// Input: groups of five bytes: an operation and a 32-bit value (a time, a
// time step or a key offset), most significant byte first.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"

namespace {

using namespace tb;

constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x68000000, kStackTop = 0x7FF00000;
constexpr uint32_t kHistory = 0x5F000000, kPosition = 0x5F100000, kOut = 0x5F100100, kRef = 0x5F100200;
constexpr uint32_t kHalf = 0x80000000u;

uint32_t g_next = kHeap;
uint32_t g_now = 0;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

void install(uint8_t* b) {
  rex::SetDouble(slots::GameAlloc, [](PPCContext& c, uint8_t*) {
    const uint32_t at = g_next;
    g_next += (c.r3.u32 + 15) & ~15u;
    c.r3.u64 = g_next <= kHeapEnd ? at : 0;
  });
  rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = g_now; });
  rex::SetDouble(slots::NetFloatGet, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0 / 60.0; });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  // The history's class and the game data its clock reads.
  std::memset(rex::GuestToHost(b, kMotionWords), 0, 0x1000);
  rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
  call(b, slots::PlayerMotionClassesRegister, {});
  StoreF32(b, kPlaybackCatchUpRate, 120.0f);
  StoreF32(b, kPlaybackRounding, 0.5f);
}

// The model's oldest key in wrap order: the keys 2^31 or more above the
// smallest are the older ones.
uint32_t model_oldest(const std::map<uint32_t, int>& m) {
  const uint32_t k0 = m.begin()->first;
  if (k0 >= kHalf) return k0;
  const auto it = m.lower_bound(k0 + kHalf);
  return it == m.end() ? k0 : it->first;
}

void compare(uint8_t* b, const std::map<uint32_t, int>& model) {
  const auto& h = View<RemotePlayerMotionHistory>(b, kHistory);
  const int32_t n = h.history.map.count;
  check(n >= 0 && static_cast<size_t>(n) == model.size() && n <= static_cast<int32_t>(kRemoteSamples));
  check(h.history.map.capacity >= n);
  // Every sample of the pool is free or in the map, never both.
  check(Load32(b, kHistory + uint32_t{offsetof(RemotePlayerMotionHistory, free_list)} + 16) == static_cast<uint32_t>(n));
  auto it = model.begin();
  for (int32_t i = 0; i < n; ++i, ++it) {
    const uint32_t s = Load32(b, h.history.map.values + 4 * static_cast<uint32_t>(i));
    check(Load32(b, h.history.map.keys + 4 * static_cast<uint32_t>(i)) == it->first);
    check(Load32(b, s + 4) == it->first);
    check(s >= kHistory + offsetof(RemotePlayerMotionHistory, samples) &&
          s < kHistory + offsetof(RemotePlayerMotionHistory, free_list));
  }
  if (n > 0) {
    const uint32_t oldest = call(b, slots::SampleHistoryOldestIndex, {kHistory});
    check(Load32(b, h.history.map.keys + 4 * oldest) == model_oldest(model));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 5 * 2000) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  g_next = kHeap;
  g_now = 0;
  std::memset(rex::GuestToHost(b, kHistory), 0, sizeof(RemotePlayerMotionHistory));
  call(b, slots::RemotePlayerMotionHistoryInit, {kHistory, 0});
  const uint32_t empty = kRef;
  Store32(b, empty, 0);
  Store32(b, empty + 4, 0xFFFF);
  std::map<uint32_t, int> model;
  for (size_t at = 0; at + 5 <= size; at += 5) {
    const uint8_t op = data[at] % 6;
    const uint32_t v = (uint32_t{data[at + 1]} << 24) | (uint32_t{data[at + 2]} << 16) | (uint32_t{data[at + 3]} << 8) |
                       data[at + 4];
    switch (op) {
      case 0:
      case 1: {  // an arrival at a time near now, or anywhere
        const uint32_t t = op == 0 ? g_now + (v & 0xFFFF) - 0x8000 : v;
        for (uint32_t i = 0; i < 3; ++i) StoreF32(b, kPosition + 4 * i, static_cast<float>(i));
        SetArguments(g_ctx, {kHistory, t, kPosition, 0, 0, empty, 0, 0});
        g_ctx.f1.f64 = 0.0;
        g_ctx.f2.f64 = 0.0;
        g_ctx.r1.u64 = kStackTop - 0x1000;
        slots::MotionSampleAdd.Call(g_ctx, b);
        // A full pool gives up its oldest sample before the arrival is
        // looked at, even when the arrival's time is already held.
        if (model.size() == kRemoteSamples) model.erase(model_oldest(model));
        model[t] = 1;
        break;
      }
      case 2: {  // time passes, playback steps
        g_now += v & 0x3FFF;
        call(b, slots::SampleHistoryAdvance, {kHistory});
        // Playback hands back only what it has passed: the model follows the map.
        std::map<uint32_t, int> kept;
        const auto& h = View<RemotePlayerMotionHistory>(b, kHistory);
        for (int32_t i = 0; i < h.history.map.count; ++i) {
          const uint32_t k = Load32(b, h.history.map.keys + 4 * static_cast<uint32_t>(i));
          check(model.count(k) == 1);
          kept[k] = 1;
        }
        model.swap(kept);
        break;
      }
      case 3: {  // the pose's bracket
        call(b, slots::SampleHistoryInterpolate, {kHistory, kOut, kOut + 4, kOut + 8, kOut + 12});
        const uint32_t from = Load32(b, kOut), to = Load32(b, kOut + 4);
        check((from == 0) == model.empty());
        if (from != 0 && to != 0) {
          const float f = LoadF32(b, kOut + 8);
          check(Load8(b, kOut + 12) == 0);
          check(Load32(b, from + 4) != Load32(b, to + 4));
          check(!std::isnan(f));
        }
        if (from != 0 && to == 0) check(Load8(b, kOut + 12) == 1);
        break;
      }
      case 4:
        call(b, slots::MotionEventRecord, {kHistory, v, v & 7});
        break;
      default:
        if ((v & 0xFF) == 0) {
          call(b, slots::SampleHistoryClear, {kHistory});
          model.clear();
        } else {
          call(b, slots::SampleHistoryReached, {kHistory, v});
        }
        break;
    }
    compare(b, model);
  }
  return 0;
}
