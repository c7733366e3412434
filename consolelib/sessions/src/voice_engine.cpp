// The null voice engine: an object in guest memory whose table reaches the
// operations below; each is recorded, and the local data request answers
// the scripted packets that are due by the console's time base.
#include "consolelib/voice_engine.h"

#include <array>
#include <map>
#include <mutex>

#include "consolelib/system_heap.h"
#include "consolelib/time_base.h"

namespace tb::voice {
namespace {

// Guest calls arrive through the table that VoiceEngineCreate fills, and each thunk logs its table
// offset with r4 to r7. Every operation but the local data request then just returns 0. LocalData
// also pops packets that ScriptPackets queued for a user, paced by a per-user clock. Log, scripts
// and clocks share one mutex, which every reader and writer takes.
constexpr uint32_t kGetLocalData = 76;

struct State {
  std::mutex mutex;
  std::vector<Operation> operations;
  std::map<uint32_t, std::deque<std::array<uint8_t, 10>>> scripts;
  std::map<uint32_t, uint64_t> last_ms;
};

// Allocated once and never freed, so it stays usable while other static objects are torn down.
State& state() {
  static auto* s = new State;
  return *s;
}

// Multiplies before dividing, since integer division first would drop the fraction of a period.
uint64_t now_ms(const uint8_t* base) { return console::TimeBaseTicks(base) * console::kPeriodMicroseconds / console::kTicksPerPeriod / 1000; }

// The log keeps the latest operations only, so a long match's memory stays
// flat: at twice the limit the older half goes.
void record(uint32_t offset, const PPCContext& ctx) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // The size peaks at twice the limit; the next call drops the oldest kOperationLogLimit entries
  // and adds one, leaving the limit plus one.
  if (s.operations.size() >= 2 * kOperationLogLimit)
    s.operations.erase(s.operations.begin(), s.operations.begin() + kOperationLogLimit);
  s.operations.push_back({offset, {ctx.r4.u64, ctx.r5.u64, ctx.r6.u64, ctx.r7.u64}});
}

}  // namespace

// (engine, user, buffer, address of the size, address of the packet count).
void LocalData(PPCContext& ctx, uint8_t* base) {
  // Must come before the lock below: record takes the same non-recursive mutex and would deadlock
  // under it.
  record(kGetLocalData, ctx);
  const uint32_t user = ctx.r4.u32, buffer = ctx.r5.u32, size_at = ctx.r6.u32, count_at = ctx.r7.u32;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Rounds down to whole packets; a zero size address gives no room, so nothing is popped.
  const uint32_t room = size_at != 0 ? Load32(base, size_at) / kPacketBytes : 0;
  auto& script = s.scripts[user];
  const uint64_t now = now_ms(base);
  // A user's first request only starts the clock, so the first packet falls due kPacketMs later.
  auto [it, fresh] = s.last_ms.try_emplace(user, now);
  uint32_t n = 0;
  while (!script.empty() && n < room && it->second + kPacketMs <= now) {
    rex::WriteBytes(base, buffer + kPacketBytes * n, script.front().data(), kPacketBytes);
    script.pop_front();
    // Advances by one period rather than to now, so a late caller catches up: with three periods
    // elapsed and room for two, two packets go out and the third is still due on the next call.
    it->second += kPacketMs;
    ++n;
  }
  // Idle time with nothing scripted earns no credit towards later packets.
  if (script.empty()) it->second = now;
  if (size_at != 0) Store32(base, size_at, kPacketBytes * n);
  if (count_at != 0) Store32(base, count_at, n);
  ctx.r3.u64 = 0;
}

void Record(uint32_t offset, PPCContext& ctx) {
  record(offset, ctx);
  ctx.r3.u64 = 0;
}

std::vector<Operation> Operations() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.operations;
}

// Replaces whatever the user still had pending and forgets the clock, so pacing restarts at the
// next LocalData call.
void ScriptPackets(uint32_t user, const std::vector<std::array<uint8_t, 10>>& packets) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.scripts[user].assign(packets.begin(), packets.end());
  s.last_ms.erase(user);
}

void Reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.operations.clear();
  s.scripts.clear();
  s.last_ms.clear();
}

}  // namespace tb::voice

using namespace tb;

TB_GUEST_FUNCTION(VoiceEngineCreate) {
  const uint32_t thread_at = ctx.r4.u32, engine_at = ctx.r5.u32;
  const std::pair<uint32_t, rex::GuestFunctionSlot*> kOperations[] = {
      {12, &slots::NullVoiceStartLocal},      {16, &slots::NullVoiceStopLocal},
      {20, &slots::NullVoiceStartRemote},     {24, &slots::NullVoiceStopRemote},
      {32, &slots::NullVoiceRegisterLocal},   {36, &slots::NullVoiceUnregisterLocal},
      {40, &slots::NullVoiceRegisterRemote},  {44, &slots::NullVoiceUnregisterRemote},
      {76, &slots::NullVoiceLocalData},       {80, &slots::NullVoicePriority},
      {84, &slots::NullVoiceSubmit}};
  // Two header words, the first pointing at the table, then 24 four-byte slots; offset 76 is slot
  // 19.
  const uint32_t bytes = 8 + 4 * 24;
  // Without an engine word the object could not be handed back: none is made.
  const uint32_t object = engine_at == 0 ? 0 : sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, bytes);
  if (object == 0) {
    ctx.r3.u64 = 14;
    return;
  }
  // Slots that kOperations does not list stay zero.
  std::memset(rex::GuestToHost(base, object), 0, bytes);
  const uint32_t table = object + 8;
  Store32(base, object, table);
  for (const auto& [offset, slot] : kOperations) Store32(base, table + offset, rex::GuestRoutineAddress(*slot));
  Store32(base, engine_at, object);
  if (thread_at != 0) Store32(base, thread_at, 0xF4000101);
  ctx.r3.u64 = 0;
}

// The offsets passed here must match those in kOperations, or the log would name the wrong slot.
TB_GUEST_FUNCTION(NullVoiceStartLocal) { voice::Record(12, ctx); }
TB_GUEST_FUNCTION(NullVoiceStopLocal) { voice::Record(16, ctx); }
TB_GUEST_FUNCTION(NullVoiceStartRemote) { voice::Record(20, ctx); }
TB_GUEST_FUNCTION(NullVoiceStopRemote) { voice::Record(24, ctx); }
TB_GUEST_FUNCTION(NullVoiceRegisterLocal) { voice::Record(32, ctx); }
TB_GUEST_FUNCTION(NullVoiceUnregisterLocal) { voice::Record(36, ctx); }
TB_GUEST_FUNCTION(NullVoiceRegisterRemote) { voice::Record(40, ctx); }
TB_GUEST_FUNCTION(NullVoiceUnregisterRemote) { voice::Record(44, ctx); }
TB_GUEST_FUNCTION(NullVoiceLocalData) { voice::LocalData(ctx, base); }
TB_GUEST_FUNCTION(NullVoicePriority) { voice::Record(80, ctx); }
TB_GUEST_FUNCTION(NullVoiceSubmit) { voice::Record(84, ctx); }

TB_GUEST_FUNCTION(AudioVoiceSetup) { ctx.r3.u64 = 0; }
TB_GUEST_FUNCTION(ThreadProcessorSet) { ctx.r3.u64 = 0; }
