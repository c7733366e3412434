// A received voice message of seven packets applied for four local
// listeners (allowed, then handed to the engine), which must allocate
// nothing; and a leaderboard page of 100 rows in 14 views read row by row,
// as the board screens read it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../bench_guest.h"
#include "consolelib/voice_engine.h"
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "lobby_control/voice_messages.h"
#include "players/player_identity.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/stats_tasks.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_core/net_core.h"
#include "net_records/net_player.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_state.h"
#include "net_transport/net_objects.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStackTop = 0x7FF00000;
constexpr uint32_t kMessage = 0x50000000, kTalker = 0x50010000, kListeners = 0x50020000, kBlockedClass = 0x50030000;
constexpr uint32_t kEngineObject = 0x50040000, kLists = 0x50050000, kTalkers = 0x50060000;
constexpr uint32_t kTask = 0x50100000, kBuffers = 0x50110000, kSizes = 0x50110100, kPage = 0x50200000;
// A code address no function of the game answers.
constexpr uint32_t kNoBlockEntry = 0x82410700;
constexpr uint32_t kListenerCount = 4, kTalkerId = 9, kRows = 100, kViews = 14;

uint64_t g_allocations = 0;
// g_walk and g_at hold the one object walk in progress. A second query started before the first
// has ended would replace its list and position.
std::vector<uint32_t> g_walk;
size_t g_at = 0;

struct Guest : bench::GuestProgram {

  Guest() {
    // The double counts the request and answers 0, so code that asks the pool for memory gets none
    // and the attempt still shows in the total.
    rex::SetDouble(slots::AllocFromPoolZero, [](PPCContext& c, uint8_t*) {
      ++g_allocations;
      c.r3.u64 = 0;
    });
    rex::SetDouble(slots::NetObjectMapFind, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == kTalkerId ? kTalker : 0; });
    // Only kind 2 finds anything, the four listeners in address order. For another kind the list
    // is empty and `current` is 0 from the start.
    rex::SetDouble(slots::NetObjectQueryFirst, [](PPCContext& c, uint8_t* b) {
      g_walk.clear();
      if (c.r4.u32 == 2)
        for (uint32_t l = 0; l < kListenerCount; ++l) g_walk.push_back(kListeners + 0x1000 * l);
      g_at = 0;
      View<NetObjectQuery>(b, c.r3.u32).current = g_walk.empty() ? 0 : g_walk[0];
    });
    rex::SetDouble(slots::NetObjectQueryNext, [](PPCContext& c, uint8_t* b) {
      // After the fourth listener g_at is 4, the size of the list, and `current` becomes 0 to end
      // the walk.
      ++g_at;
      View<NetObjectQuery>(b, c.r3.u32).current = g_at < g_walk.size() ? g_walk[g_at] : 0;
    });
    // The talker is the one object that counts as remote.
    rex::SetDouble(slots::NetObjectIsLocal, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 != kTalker; });
    rex::SetDouble(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    rex::SetDouble(slots::IsPlayerSlotOnline, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // The elapsed time is the same on each call, so no iteration differs from another because of
    // the clock.
    rex::SetDouble(slots::NetTimeElapsedMs, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1000; });
    for (auto* s : std::initializer_list<rex::GuestFunctionSlot*>{&slots::NullVoiceStartRemote, &slots::NullVoiceRegisterRemote, &slots::NullVoicePriority,
                    &slots::NullVoiceSubmit})
      rex::SetDouble(*s, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    table = rex::BuildFunctionTable();
    rex::SetFunctionTable(table.data());
    rex::FillIndirectTable(base(), table.data());
    uint8_t* b = base();
    NetState(b).multiplayer = 1;
    // The message: seven packets of talker 9.
    auto& m = View<VoiceMessage>(b, kMessage);
    m.count = 7;
    m.talker = kTalkerId;
    Store32(b, kTalker + netplayer::kRecordId, kTalkerId);
    // No one blocks anyone: the value for every peer is -1.
    PPCFunc* none = +[](PPCContext& c, uint8_t*) { c.r3.s64 = -1; };
    // Stores the host function's pointer in the indirect-call entry of this guest address, so a
    // guest call through the address lands in `none`. It has to follow FillIndirectTable, which
    // could otherwise write over the entry.
    std::memcpy(b + rex::IndirectEntryOffset(kNoBlockEntry), &none, sizeof none);
    Store32(b, kBlockedClass + kPropertyValueForPeerSlot, kNoBlockEntry);
    // The loop runs one pass beyond the listeners: with l at 4 it handles the talker. All five
    // objects get their blocked-talker entries pointed at the shared class, but only the listeners
    // get ids 20 to 23 and user words 0 to 3.
    for (uint32_t l = 0; l <= kListenerCount; ++l) {
      const uint32_t o = l == kListenerCount ? kTalker : kListeners + 0x1000 * l;
      for (uint32_t k = 0; k < kBlockedTalkerCount; ++k) Store32(b, o + kBlockedTalkers + kBlockedTalkerStride * k, kBlockedClass);
      if (o != kTalker) {
        Store32(b, o + netplayer::kRecordId, 20 + l);
        Store32(b, o + kNetObjectUserWord, l);
      }
    }
    // The engine and the lists as the voice start makes them.
    Store32(b, kVoiceEngine, kEngineObject);
    // The engine's routine table lies inside the object itself, 8 bytes in, which is why the loop
    // below adds 8 to each offset.
    Store32(b, kEngineObject, kEngineObject + 8);
    const std::pair<uint32_t, rex::GuestFunctionSlot*> ops[] = {{kEngineStartRemote, &slots::NullVoiceStartRemote},
                                                                {kEngineRegisterRemote, &slots::NullVoiceRegisterRemote},
                                                                {kEnginePriority, &slots::NullVoicePriority},
                                                                {kEngineSubmit, &slots::NullVoiceSubmit}};
    for (const auto& [offset, slot] : ops) Store32(b, kEngineObject + 8 + offset, rex::GuestRoutineAddress(*slot));
    Store32(b, kVoiceSendCapacity, 4);
    Store32(b, kVoiceHearCapacity, 4);
    Store32(b, kVoiceTalkerCapacity, 6);
    Store32(b, kVoiceTalkers, kTalkers);
    for (uint32_t j = 0; j < 4; ++j) {
      // Each user has 0x100 bytes, the send list in the first half and the hear list in the
      // second. User 1 gets 0x50050100 and 0x50050180.
      VoiceUser(b, j).send = kLists + 0x100 * j;
      VoiceUser(b, j).hear = kLists + 0x100 * j + 0x80;
    }
    BuildPage();
  }
  // One request's reply: 14 views of 100 rows, one 64-bit column each.
  void BuildPage() {
    uint8_t* b = base();
    auto& t = View<StatsTaskRecord>(b, kTask);
    t.batches = 1;
    t.buffers = kBuffers;
    t.sizes = kSizes;
    Store32(b, kBuffers, kPage);
    // The parts follow one another: 8 bytes of header, 14 views of 16 bytes, 1,400 rows of 48 and
    // 1,400 cells of 24. Rows start at +232 and cells at +67,432, and the page ends at +101,032,
    // well below the kOut address the reading benchmark uses.
    const uint32_t views = kPage + 8, rows = views + 16 * kViews, cells = rows + 48 * kRows * kViews;
    Store32(b, kPage, kViews);
    Store32(b, kPage + 4, views);
    for (uint32_t v = 0; v < kViews; ++v) {
      // View ids run from 2 to 15, and the reading benchmark asks for 2 + v to match.
      Store32(b, views + 16 * v, 2 + v);
      Store32(b, views + 16 * v + 4, 5000);
      Store32(b, views + 16 * v + 8, kRows);
      Store32(b, views + 16 * v + 12, rows + 48 * kRows * v);
      for (uint32_t r = 0; r < kRows; ++r) {
        // Rows and cells are numbered through all views: row 0 of view 1 is number 100, at rows +
        // 4,800 with its cell at cells + 2,400.
        const uint32_t row = rows + 48 * (kRows * v + r), cell = cells + 24 * (kRows * v + r);
        Store32(b, row + 8, r + 1);
        Store32(b, row + 40, 1);
        Store32(b, row + 44, cell);
        // This is the column id that StatsValueInt64Get is asked for; the two must stay equal.
        Store16(b, cell, 7);
        Store8(b, cell + 8, 2);
        rex::Store64(b, cell + 16, 1000 * r);
      }
    }
  }
};

// Built on the first call, which both benchmarks make before their timed loops, and then shared.
Guest& guest() {
  static Guest g;
  return g;
}

void BM_VoiceMessageApply(benchmark::State& state) {
  Guest& g = guest();
  // The counter is global and never reset, so the run is judged by the difference from this value.
  const uint64_t allocations = g_allocations;
  for (auto _ : state) g.Call(slots::VoicePacketsApply, {kMessage});
  if (g_allocations != allocations) state.SkipWithError("the receive allocated");
  // The 7 is the message's packet count set in the constructor and has to change with it. kIsRate
  // divides the total by the elapsed time.
  state.counters["packets"] = benchmark::Counter(static_cast<double>(state.iterations()) * 7, benchmark::Counter::kIsRate);
  state.counters["allocations"] = static_cast<double>(g_allocations - allocations);
}
BENCHMARK(BM_VoiceMessageApply)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardPageRead(benchmark::State& state) {
  Guest& g = guest();
  constexpr uint32_t kOut = 0x50300000;
  uint64_t rows = 0;
  for (auto _ : state) {
    // One iteration reads 1,400 rows with two calls each. Both calls write to kOut, so the value
    // replaces the rank.
    for (uint32_t v = 0; v < kViews; ++v)
      for (uint32_t r = 0; r < kRows; ++r) {
        g.Call(slots::StatsRowRankGet, {kTask, 2 + v, r, kOut});
        g.Call(slots::StatsValueInt64Get, {kTask, 2 + v, r, 7, kOut});
        ++rows;
      }
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LeaderboardPageRead)->Unit(benchmark::kMicrosecond);

}  // namespace
