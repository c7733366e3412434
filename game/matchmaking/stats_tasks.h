#pragma once
// Statistics read tasks: the task base record, its poll and the reads of
// the players of a list, and the routines that start the three kinds the
// leaderboard requests use.
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kStatsTaskIdle = 0, kStatsTaskPending = 1, kStatsTaskDone = 2, kStatsTaskFailed = 3;
inline constexpr uint32_t kStatsSpecsPerRequest = 14, kStatsMaxIds = 101, kStatsSpecBytes = 136;

}  // namespace tb

// (request) -> the same reset as SessionTaskRecordReset, under the name the
// lobby control frees its write tasks with.
TB_DECLARE_GUEST(StatsWriteRequestReset, 0x823BA708)
// (task) -> 1 while a request of the task is out.
TB_DECLARE_GUEST(StatsTaskIsPending, 0x823B9220)
// (task, title id, allocate, free): a read task of 904, 104 or 100 bytes made.
TB_DECLARE_GUEST(StatsReadStartA, 0x823BA0B8)
TB_DECLARE_GUEST(StatsReadStartB, 0x823BA528)
TB_DECLARE_GUEST(StatsReadStartC, 0x823BA5F8)
// (task, entry count) -> 1 when the specifications were reserved;
// (task, view, column) and (task, view) -> 1 when added;
// (task, u64 user id in r4) -> 1 when the id joined the list (at most 101).
TB_DECLARE_GUEST(StatsReadSetupA, 0x823B8CB0)
TB_DECLARE_GUEST(StatsReadSetupB, 0x823B9040)
TB_DECLARE_GUEST(StatsReadSetupC, 0x823B9128)
TB_DECLARE_GUEST(StatsReadSetupD, 0x823B94F0)
