// Statistics writes (a match's skill result, a mission's time and value),
// the leaderboard numbering, and the gamer-card screen's read requests.
#include "game_setup/game_setup.h"
#include "game_pools/pools.h"
#include "lobby_control/session_control.h"
#include "matchmaking/stats_tasks.h"
#include "matchmaking/request_records.h"
#include "net_transport/net_state.h"
#include "lobby_control/upper_calls.h"

namespace {

using namespace tb;

// Board of stage index s (rows) at difficulty 0, 1, 2 (columns).
constexpr int32_t kBoards[20][3] = {
    {2, 29, 47},  {10, 3, 48},  {11, 30, 49}, {12, 31, 5},  {13, 32, 50}, {14, 33, 51}, {15, 34, 52},
    {17, 35, 53}, {16, 36, 54}, {18, 37, 55}, {19, 38, 56}, {20, 39, 57}, {21, 4, 58},  {22, 40, 59},
    {23, 41, 6},  {24, 42, 60}, {25, 43, 61}, {26, 44, 7},  {27, 45, 8},  {28, 46, 9},
};

// A write task from pool 0 set up on `handle`; 0 when none could be had.
uint32_t new_write_task(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  const uint32_t task = slots::PoolAlloc.Call(ctx, base, kWriteTaskBytes, static_cast<uint32_t>(0));
  if (task != 0)
    slots::SessionTaskSetup.Call(ctx, base, task, handle, slots::StatsTaskAlloc.guest_address(),
                                 slots::StatsTaskRelease.guest_address());
  return task;
}

void begin(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t views, uint64_t id) {
  slots::StatsWriteViewsBegin.Call(ctx, base, task, views, id);
}

void write64(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t view, uint32_t property, int64_t value) {
  slots::StatsWriteValueSetInt64.Call(ctx, base, task, view, property, static_cast<uint64_t>(value));
}

// A request from pool 0 in the first free slot, or -1.
int32_t queue_request(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t block_index, uint32_t ids,
                      uint32_t id_count, uint32_t start, uint32_t count, uint32_t context) {
  auto& r = SessionControlAt(base, record);
  for (uint32_t k = 0; k < kReadSlots; ++k) {
    if (r.read_slots[k] != 0) continue;
    const uint32_t at = slots::PoolAlloc.Call(ctx, base, kReadRequestBytes, static_cast<uint32_t>(0));
    if (at == 0) return -1;
    auto& request = View<ReadRequest>(base, at);
    request.block = ReadBlockAddress(record, block_index);
    request.ids = ids;
    request.id_count = id_count;
    request.start = start;
    request.count = count;
    request.context = context;
    request.slot = k;
    r.read_slots[k] = at;
    return static_cast<int32_t>(k);
  }
  return -1;
}

bool slot_free(uint8_t* base, uint32_t record) {
  for (uint32_t w : SessionControlAt(base, record).read_slots)
    if (w == 0) return true;
  return false;
}

}  // namespace

TB_GUEST_FUNCTION(StatsTaskAlloc) { ctx.r3.u64 = slots::PoolAlloc.Call(ctx, base, ctx.r3.u32,
                                                                       static_cast<uint32_t>(0)); }

TB_GUEST_SIGNED_FUNCTION(StatsTaskRelease, uint32_t arg1) { slots::GameFree.Call(ctx, base, arg1); }

namespace {

// A match write of rank and team for `id`; false when none could start.
bool match_write(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t rank, uint32_t team, uint64_t id) {
  const uint32_t handle = LobbyCallsUp().stats_session_info_get.Call(ctx, base);
  if (handle == 0) return false;
  auto& r = SessionControlAt(base, record);
  be<uint32_t>* word = nullptr;
  for (auto& w : r.match_tasks)
    if (w == 0) {
      word = &w;
      break;
    }
  if (word == nullptr) return false;
  const uint32_t task = new_write_task(ctx, base, handle);
  // No task, no write: the caller keeps its flag and tries again next frame.
  if (task == 0) return false;
  *word = task;
  slots::SessionTaskRecordReset.Call(ctx, base, task);
  begin(ctx, base, task, 1, id);
  slots::StatsWriteViewSet.Call(ctx, base, task, kSkillView, 2u);
  slots::StatsWriteValueSetInt32.Call(ctx, base, task, kSkillView, kSkillRank, rank);
  slots::StatsWriteValueSetInt32.Call(ctx, base, task, kSkillView, kSkillTeam, team);
  slots::SessionWriteStatsTask.Call(ctx, base, task, 0u, 0u);
  return true;
}

// The mission's time on its stage board and its value on the overall board.
bool result_write(PPCContext& ctx, uint8_t* base, uint32_t record, uint64_t id, uint32_t time, uint32_t stage,
                  uint32_t difficulty, uint32_t value) {
  auto& r = SessionControlAt(base, record);
  if (r.single_task != 0) return false;
  const uint32_t handle =
      record + static_cast<uint32_t>(offsetof(SessionControlRecord, session) + offsetof(SessionRecord, handle));
  const uint32_t task = new_write_task(ctx, base, handle);
  if (task == 0) return false;
  r.single_task = task;
  const uint32_t board = CallGuest(ctx, base, slots::LeaderboardIdGet, {record, stage, difficulty, 1});
  begin(ctx, base, task, 2, id);
  slots::StatsWriteViewSet.Call(ctx, base, task, board, 1u);
  write64(ctx, base, task, board, kStageTime, -static_cast<int64_t>(time));
  slots::StatsWriteViewSet.Call(ctx, base, task, kOverallBoard, 1u);
  write64(ctx, base, task, kOverallBoard, kOverallValue, static_cast<int32_t>(value));
  slots::SessionWriteStatsTask.Call(ctx, base, task, 0u, 0u);
  return true;
}

}  // namespace

TB_GUEST_FUNCTION(StatsWriteStart) {
  const bool started = match_write(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u64);
  ctx.r3.u64 = started ? 1 : 0;
}

TB_GUEST_FUNCTION(StatsWriteStartB) {
  const bool started =
      result_write(ctx, base, ctx.r3.u32, ctx.r4.u64, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32);
  ctx.r3.u64 = started ? 1 : 0;
}

TB_GUEST_FUNCTION(LeaderboardIdGet) {
  int32_t index = ctx.r4.s32;
  const uint32_t difficulty = ctx.r5.u32;
  if (ctx.r6.u32 != 0) index = slots::ProgressIndexForStage.Call(ctx, base, index);
  ctx.r3.s64 = index >= 0 && index < 20 && difficulty <= 2 ? kBoards[index][difficulty] : -1;
}

TB_GUEST_SIGNED_FUNCTION(GamerCardQueryA, uint32_t record, uint32_t arg2, uint32_t arg3) {
  const uint32_t board = CallGuest(ctx, base, slots::LeaderboardIdGet, {record, arg2, arg3, 0});
  for (uint32_t block : {2u, 3u, 5u}) Store32(base, ReadBlockAddress(record, block) + 8, board);
}

TB_GUEST_SIGNED_FUNCTION(GamerCardTaskA, uint32_t record, uint32_t block, uint32_t list, uint32_t count,
                         uint32_t context) {
  if (!slot_free(base, record)) return -1;
  // A count whose bytes overflow asks for -1 bytes, which no pool gives.
  const uint32_t bytes = count > 0x1FFFFFFF ? 0xFFFFFFFF : 8 * count;
  const uint32_t ids = slots::PoolAlloc.Call(ctx, base, bytes, static_cast<uint32_t>(0));
  if (ids == 0) return -1;
  for (uint32_t i = 0; i < count; ++i) Store64(base, ids + 8 * i, Load64(base, list + 8 * i));
  const int32_t k = queue_request(ctx, base, record, block, ids, count, 0, 0, context);
  if (k < 0) slots::GameFree.Call(ctx, base, ids);
  return k;
}

TB_GUEST_SIGNED_FUNCTION(GamerCardTaskB, uint32_t record, uint32_t block, uint32_t start, uint32_t count,
                         uint32_t context) {
  return queue_request(ctx, base, record, block, 0, 0, start, count, context);
}

TB_GUEST_SIGNED_FUNCTION(GamerCardTaskC, uint32_t record, uint32_t block, uint64_t id, uint32_t count, uint32_t context) {
  if (!slot_free(base, record)) return -1;
  const uint32_t ids = slots::PoolAlloc.Call(ctx, base, static_cast<uint32_t>(8), static_cast<uint32_t>(0));
  if (ids == 0) return -1;
  Store64(base, ids, id);
  const int32_t k = queue_request(ctx, base, record, block, ids, 1, 0, count, context);
  if (k < 0) slots::GameFree.Call(ctx, base, ids);
  return k;
}
