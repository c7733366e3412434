#pragma once
// Statistics read tasks: the task base record, its poll and the reads of
// the players of a list, and the routines that start the three kinds the
// leaderboard requests use.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kStatsTaskIdle = 0, kStatsTaskPending = 1, kStatsTaskDone = 2, kStatsTaskFailed = 3;
inline constexpr uint32_t kStatsSpecsPerRequest = 14, kStatsMaxIds = 101, kStatsSpecBytes = 136;
inline constexpr uint32_t kStatsRequestClass = 0x8206AB38, kStatsReadByUsersClass = 0x8206AB68;
inline constexpr uint32_t kStatsEnumeratorClass = 0x8206ABC0, kStatsEnumByUserClass = 0x8206ABE0,
                          kStatsEnumByRankClass = 0x8206AC00;
// An enumeration's pivot: the user (u64) a page is around, or the first rank (u32).
inline constexpr uint32_t kStatsPivot = 96;
// The answer of a start whose handle array could not be had.
inline constexpr uint32_t kStatsNoMemory = 14;
inline constexpr uint32_t kMsgStatsRead = 0xB0021, kStatsMaxColumns = 64;
// Rows of one view read at most: a list read returns one per user, a page
// fewer than that.
inline constexpr uint32_t kStatsMostRows = 128;
inline constexpr uint32_t kStatsViewBytes = 16, kStatsRowBytes = 48, kStatsColumnBytes = 24;

// A statistics request (the base of every read task); a list read keeps
// its users after it.
struct StatsTaskRecord {
  be<uint32_t> class_word;
  be<uint32_t> spec_count;  // +4
  be<uint32_t> capacity;
  be<uint32_t> title;
  be<uint32_t> batch;  // +16: the request being read
  be<uint32_t> specs;
  be<uint32_t> buffers;  // +24: one result buffer per request
  be<uint32_t> batches;
  be<uint32_t> error;  // +32
  be<uint32_t> sizes;
  uint8_t overlapped[28];  // +40
  be<uint32_t> state;      // +68
  be<uint32_t> allocate;
  be<uint32_t> release;
  be<uint32_t> callback;  // +80
  be<uint32_t> context;
  be<uint32_t> id_count;  // +88: users, or rows of an enumeration
  be<uint32_t> handles;
  be<uint64_t> ids[kStatsMaxIds];  // +96
};
static_assert(offsetof(StatsTaskRecord, state) == 68 && offsetof(StatsTaskRecord, ids) == 96);
static_assert(sizeof(StatsTaskRecord) == 904);

// The system library's records of a read: the request block, a
// specification (a view and its columns), and in a result buffer the views,
// their rows and the rows' columns.
struct StatsReadBlock {
  be<uint32_t> title;
  be<uint32_t> user_count;  // +4
  be<uint32_t> ids;         // +8
  be<uint32_t> spec_count;  // +12
  be<uint32_t> specs;       // +16
  be<uint32_t> buffer_size; // +20
  be<uint32_t> buffer;      // +24
};
static_assert(sizeof(StatsReadBlock) == 28);
struct StatsSpec {
  be<uint32_t> view;
  be<uint32_t> column_count;             // +4
  be<uint16_t> columns[kStatsMaxColumns];  // +8
};
static_assert(sizeof(StatsSpec) == kStatsSpecBytes);
struct StatsResults {
  be<uint32_t> view_count;
  be<uint32_t> views;  // +4
};
struct StatsView {
  be<uint32_t> id;
  uint8_t unknown4[4];
  be<uint32_t> row_count;  // +8
  be<uint32_t> rows;       // +12
};
static_assert(sizeof(StatsView) == kStatsViewBytes);
struct StatsRow {
  be<uint64_t> player_id;
  be<uint32_t> rank;   // +8
  uint8_t unknown12[4];
  be<uint64_t> value;  // +16
  uint8_t name[16];    // +24
  be<uint32_t> column_count;  // +40
  be<uint32_t> columns;       // +44
};
static_assert(offsetof(StatsRow, rank) == 8 && offsetof(StatsRow, value) == 16 && offsetof(StatsRow, name) == 24);
static_assert(offsetof(StatsRow, column_count) == 40 && sizeof(StatsRow) == kStatsRowBytes);
// A column's value: its type (1 a 32-bit, 2 a 64-bit integer), then the value.
struct StatsValue {
  uint8_t type;
  uint8_t unknown1[7];
  union {
    be<uint64_t> int64;  // +8
    be<uint32_t> int32;
  };
};
static_assert(offsetof(StatsValue, int64) == 8 && offsetof(StatsValue, int32) == 8);
// The statistics write's block.
struct StatsWriteBlock {
  uint8_t unknown0[8];
  be<uint64_t> user_id;     // +8
  be<uint32_t> view_count;  // +16
  be<uint32_t> views;       // +20
};
static_assert(sizeof(StatsWriteBlock) == 24);

// The requests a read of n specifications makes: 14 to each, the rest to the last.
inline constexpr uint32_t StatsBatchesFor(uint32_t n) { return (n + kStatsSpecsPerRequest - 1) / kStatsSpecsPerRequest; }
// The slots of the task's table that code calls by number.
inline constexpr uint32_t kStatsSlotDelete = 0, kStatsSlotPoll = 1, kStatsSlotStart = 2, kStatsSlotBuffer = 4,
                          kStatsSlotFreeBuffers = 5, kStatsSlotFreeSpecs = 6, kStatsSlotIssue = 7;

void BindStatsTaskOperations(uint8_t* base);

}  // namespace tb

// (request) -> the same reset as SessionTaskRecordReset, under the name the
// lobby control frees its write tasks with.
TB_DECLARE_GUEST_SIGNED(StatsWriteRequestReset, 0x823BA708, void(uint32_t))  // also known as SessionRecordResetAlias
// (task) -> 1 while a request of the task is out.
TB_DECLARE_GUEST_SIGNED(StatsTaskIsPending, 0x823B9220, uint32_t(uint32_t))  // also known as SessionTaskRunning
// (task, title id, allocate, free): a read task of 904, 104 or 100 bytes made.
TB_DECLARE_GUEST_SIGNED(StatsReadByUsersConstruct, 0x823BA0B8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsReadStartA
TB_DECLARE_GUEST_SIGNED(StatsEnumByUserConstruct, 0x823BA528, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsReadStartB
TB_DECLARE_GUEST_SIGNED(StatsEnumByRankConstruct, 0x823BA5F8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsReadStartC
// (task, n) -> 1 with room for n specifications; (task, view, column) and
// (task, view) -> 1 when added;
// (task, u64 user id in r4) -> 1 when the id joined the list (at most 101).
TB_DECLARE_GUEST_SIGNED(StatsRequestReserve, 0x823B8CB0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsSpecColumnAdd, 0x823B9040, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsSpecViewAdd, 0x823B9128, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsReadSetupD, 0x823B94F0, uint32_t(uint32_t, uint64_t))

// (task, title id, allocate, free): the base constructed; (task): its poll;
// (task): buffers and their arrays freed; (task): the destructor.
TB_DECLARE_GUEST_SIGNED(StatsTaskInit, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(StatsTaskPoll, 0)
TB_DECLARE_GUEST_SIGNED(StatsTaskBuffersFree, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsSpecsFree, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsTaskDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST(StatsReadByUsersDelete, 0)
// (task, flags: 1 frees) -> task: the base request's deleting destructor.
TB_DECLARE_GUEST(StatsRequestDelete, 0)
// (task, callback, context): the list read started; (task): its current request sent;
// (task, size, i): result buffer i.
TB_DECLARE_GUEST_SIGNED(StatsReadByIdsStart, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsReadByUsersIssue, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsBufferAllocate, 0, void(uint32_t, uint32_t, uint32_t))
// Reading: (task, i) -> the view id of specification i, 0 past the count
// (also known as StatsRowWordGet); (task, view) -> the view or 0;
// (task, view, row, out) -> 1 when stored; (task, view, row, column) -> the
// typed value or 0. The row getters are also known as StatsColumnValueA
// (rank), B (rating), C (name) and D (user id), the 64-bit column getter as
// StatsValueGetE: the front end's board fills its rows with them.
TB_DECLARE_GUEST_SIGNED(StatsSpecViewIdGet, 0x823B9238, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsViewFind, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsRowRankGet, 0x823B9E10, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsColumnValueFind, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsValueInt64Get, 0x823BA418, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsRowPlayerIdGet, 0x823B9F90, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsColumnValueD
TB_DECLARE_GUEST_SIGNED(StatsRowValueGet, 0x823B9E88, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsColumnValueB
TB_DECLARE_GUEST_SIGNED(StatsRowNameGet, 0x823B9F00, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as StatsColumnValueC

// Leaderboard pages. (task): the base reset (buffers and specifications
// freed, the counts and state cleared); the enumerations closed and their
// array freed; the array made for every request; the resets.
TB_DECLARE_GUEST_SIGNED(StatsRequestReset, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsTaskHandlesFree, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumHandlesAllocate, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumeratorReset, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumByUserReset, 0, void(uint32_t))
// Also known as StatsReadTaskResetC: the enumerator reset, then the first rank.
TB_DECLARE_GUEST_SIGNED(StatsEnumByRankReset, 0, void(uint32_t))
// (task): the base reset, then no users.
TB_DECLARE_GUEST_SIGNED(StatsReadByUsersReset, 0, void(uint32_t))
// (task, callback, context): one enumeration per request made with the
// size of its page, then the first request stepped; (task): the current
// request's page asked for.
TB_DECLARE_GUEST_SIGNED(StatsEnumByUserStart, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumByRankStart, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumerateStep, 0, void(uint32_t))
// (task): the destructor; (task, flags: 1 frees) -> task.
TB_DECLARE_GUEST_SIGNED(StatsEnumeratorDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumByUserDelete, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatsEnumByRankDelete, 0, uint32_t(uint32_t, uint32_t))

namespace tb::slots {
inline ::rex::GuestFunctionSlot& StatsReadTaskResetC = StatsEnumByRankReset;
}  // namespace tb::slots
