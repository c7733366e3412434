#pragma once
// The session control record: statistics writes at the end of a network
// match, the single-player result session that posts a mission to the
// leaderboards, and the queue of leaderboard reads of the gamer-card screen.
#include "net_records/session_record.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSessionControl = 0x830850E8;

inline constexpr uint32_t kReadKinds = 3, kReadSlots = 10, kMatchWriteTasks = 4, kZeroIds = 4;
inline constexpr uint32_t kReadBlocks = 6, kReadBlockSize = 1328, kReadBlockKind = 1324;
// A leaderboard read's block: entries {column count, view, columns...} back
// to back after their count, and the read's kind at the end.
struct LeaderboardReadBlock {
  be<uint32_t> entry_count;
  be<uint32_t> first_columns;  // +4, the first entry
  be<uint32_t> first_view;     // +8
  be<uint32_t> first_column;   // +12
  uint8_t entries[kReadBlockKind - 16];
  be<uint32_t> kind;           // +1324
};
static_assert(offsetof(LeaderboardReadBlock, kind) == kReadBlockKind && sizeof(LeaderboardReadBlock) == kReadBlockSize);

struct SessionControlRecord {
  be<uint32_t> read_tasks[kReadKinds];     // +0: outstanding read task of kind 0, 1, 2
  be<uint32_t> read_slots[kReadSlots];     // +12: queued read requests
  be<uint32_t> current_slot;               // +52
  be<uint32_t> last_read_time;             // +56: network ms of the last start, 0 never
  be<uint32_t> match_tasks[kMatchWriteTasks];  // +60
  be<uint32_t> single_task;                // +76
  be<uint64_t> zero_ids[kZeroIds];         // +80: members still owed a zero write
  uint8_t results_prepared;                // +112
  uint8_t pad113[7];
  SessionRecord session;                   // +120: the single-player result session
  uint8_t read_blocks[kReadBlocks][kReadBlockSize];  // +2136
  be<uint32_t> result_stage;               // +10104
  be<uint32_t> result_difficulty;
  be<uint32_t> result_value;
  be<uint32_t> result_time;                // +10116
  uint8_t result_pending;                  // +10120
  uint8_t pad10121[3];
};
static_assert(offsetof(SessionControlRecord, match_tasks) == 60 && offsetof(SessionControlRecord, zero_ids) == 80);
static_assert(offsetof(SessionControlRecord, session) == 120 && offsetof(SessionControlRecord, read_blocks) == 2136);
static_assert(offsetof(SessionControlRecord, result_stage) == 10104 &&
              offsetof(SessionControlRecord, result_pending) == 10120);

inline SessionControlRecord& SessionControlAt(uint8_t* base, uint32_t record) {
  return View<SessionControlRecord>(base, record);
}
inline constexpr uint32_t ReadBlockAddress(uint32_t record, uint32_t block) {
  return record + 2136 + kReadBlockSize * block;
}

// A queued leaderboard read (28 bytes from pool 0).
struct ReadRequest {
  be<uint32_t> block;    // the block of leaderboard views the read asks for
  be<uint32_t> ids;      // buffer of u64 user ids (freed with the request), or 0
  be<uint32_t> id_count;
  be<uint32_t> start;
  be<uint32_t> count;
  be<uint32_t> context;
  be<uint32_t> slot;
};
static_assert(sizeof(ReadRequest) == 28);

// The network player's statistics fields.
namespace netstats {
inline constexpr uint32_t kPending = 849;  // u8
inline constexpr uint32_t kRank = 852;
inline constexpr uint32_t kTeam = 856;
}  // namespace netstats

// Sizes of the three read tasks by kind.
inline constexpr uint32_t kReadTaskBytes[kReadKinds] = {904, 100, 104};
inline constexpr uint32_t kWriteTaskBytes = 72, kReadRequestBytes = 28;
// Least time between two read starts.
inline constexpr uint32_t kReadIntervalMs = 1000;
// Statistics views and properties written.
inline constexpr uint32_t kSkillView = 0xFFFF0000, kSkillRank = 0x1000800A, kSkillTeam = 0x1000800B;
inline constexpr uint32_t kOverallBoard = 62, kStageTime = 0x20000007, kOverallValue = 0x20000008;
// The two floats that turn the frame stamp into the mission time.
inline constexpr uint32_t kMissionTimeScaleB = 0x82001A1C;  // the first is kConst19B0
// The title id passed to the statistics reads: the port's own.
inline constexpr uint32_t kStatsTitleId = 0x54420858;

}  // namespace tb

// (record): the per-frame steps in their order.
TB_DECLARE_GUEST(SinglePlayerResultStep, 0x8217D4C8)
TB_DECLARE_GUEST_SIGNED(MatchStatsStep, 0x8217D720, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LeaderboardReadStep, 0x8217CEE0, void(uint32_t))
// (record): ranks the network players into +852 and +856.
TB_DECLARE_GUEST_SIGNED(MatchResultsPrepare, 0x8217D318, void(uint32_t))
// (ignored, array of {s32 key, u32 value}, first, last): largest key first.
TB_DECLARE_GUEST_SIGNED(ResultKeySort, 0x8217CBD0, void(uint32_t, uint32_t, int32_t, int32_t))
// (record) -> 1 while any session work is outstanding. Also known as
// NetPlayerObjectsCheck.
TB_DECLARE_GUEST_SIGNED(SessionWorkPending, 0x8217BD80, uint32_t(uint32_t))
// (ignored): every network player's statistics marked pending.
TB_DECLARE_GUEST(MatchStatsMarkAll, 0x8217BF10)
TB_DECLARE_GUEST_SIGNED(SessionControlConstruct, 0x8217D158, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionControlDestruct, 0x8217D290, void(uint32_t))
// (record, request slot index); (record)
TB_DECLARE_GUEST_SIGNED(LeaderboardReadStart, 0x8217C830, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LeaderboardReadsRelease, 0x8217CE10, void(uint32_t))

// (record, rank, team, u64 user id in r6) -> 1 when a write was started.
TB_DECLARE_GUEST(StatsWriteStart, 0x8217BFF0)
// (record, u64 user id in r4, time, stage, difficulty, value) -> 1 when started.
TB_DECLARE_GUEST(StatsWriteStartB, 0x8217CCF0)
// (ignored, stage, difficulty, flag) -> board number or -1.
TB_DECLARE_GUEST(LeaderboardIdGet, 0x8217C178)
// (record, stage index, difficulty): the board of blocks 2, 3 and 5.
TB_DECLARE_GUEST_SIGNED(GamerCardQueryA, 0x8217C508, void(uint32_t, uint32_t, uint32_t))
// (record, block, id array, count, context); (record, block, start, count,
// context); (record, block, u64 id in r5, count, context) -> slot or -1.
TB_DECLARE_GUEST_SIGNED(GamerCardTaskA, 0x8217C570, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(GamerCardTaskB, 0x8217C680, int32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(GamerCardTaskC, 0x8217C748, int32_t(uint32_t, uint32_t, uint64_t, uint32_t, uint32_t))
// (size) -> a pool 0 block; (block): back to pool 0.
TB_DECLARE_GUEST(StatsTaskAlloc, 0x8217BCA8)
TB_DECLARE_GUEST_SIGNED(StatsTaskRelease, 0x8216AA80, void(uint32_t))

// -> the session control record
TB_DECLARE_GUEST_SIGNED(SessionControlGet, 0x8217C108, uint32_t())

// (session control record): the match result gathered into it.
TB_DECLARE_GUEST_SIGNED(MatchResultCollect, 0x8217BCB0, void(uint32_t))
