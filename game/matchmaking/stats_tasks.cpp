// Statistics tasks: the pending test, the user list of a read and the reset
// the lobby control frees its write tasks with.
#include "net_records/session_record.h"
#include "matchmaking/stats_tasks.h"
#include "matchmaking/request_records.h"

namespace {

constexpr uint32_t kTaskState = 68, kTaskIdCount = 88, kTaskIds = 96;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StatsWriteRequestReset,
                         uint32_t arg1) { tb::slots::SessionTaskRecordReset.Call(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(StatsTaskIsPending, uint32_t arg1) {
  return tb::Load32(base, arg1 + kTaskState) == tb::kStatsTaskPending ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsReadSetupD, uint32_t task, uint64_t id) {
  const uint32_t count = tb::Load32(base, task + kTaskIdCount);
  if (count >= tb::kStatsMaxIds) return 0u;
  tb::Store64(base, task + kTaskIds + 8 * count, id);
  tb::Store32(base, task + kTaskIdCount, count + 1);
  return 1u;
}
