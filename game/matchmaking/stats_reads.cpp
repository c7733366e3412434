// Statistics reads of a list of users and pages of leaderboards: the
// specifications reserved and added, one request to the statistics service
// per 14 of them, each sized first, sent one after another and polled; and
// the readers of the views, rows and columns that came back. Counts in a result buffer are read only
// as far as the request could have asked for.
#include "game_pools/pools.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/stats_tasks.h"
#include "record_reads.h"
#include "rex/logging.h"

namespace {

using namespace tb;

// The platform's asynchronous record sits 40 bytes into a task, and its first word is the status
// StatsTaskPoll reads. The read block is seven four-byte words, so 7 * 4 = 28.
constexpr uint32_t kTaskOverlapped = 40, kReadBlockBytes = 28;

StatsTaskRecord& task_at(uint8_t* base, uint32_t task) { return View<StatsTaskRecord>(base, task); }

// Calls through the table named by the task's class word, so one shared start or poll reaches
// StatsReadByUsersIssue for a list read and StatsEnumerateStep for an enumeration. The class word
// has to be set before any call made this way.
uint32_t stats_slot(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t slot, std::initializer_list<uint32_t> args) {
  return CallRoutine(ctx, base, SessionVirtual(base, task, slot), args);
}

// Uses the allocator the task was built with. The zero fill matters for the arrays of buffers and
// handles: a zero word there means nothing is held, and the freeing and searching loops skip it.
// Answers 0 when the allocator does.
uint32_t allocate_zeroed(PPCContext& ctx, uint8_t* base, const StatsTaskRecord& t, uint32_t bytes) {
  const uint32_t block = CallRoutine(ctx, base, t.allocate, {bytes});
  if (block != 0) std::memset(rex::GuestToHost(base, block), 0, bytes);
  return block;
}

// Ignores a zero block, so the freeing routines can run on a task that got only some of its
// arrays.
void release(PPCContext& ctx, uint8_t* base, const StatsTaskRecord& t, uint32_t block) {
  if (block != 0) CallRoutine(ctx, base, t.release, {block});
}

// The state is stored before the callback runs, so the callback sees the final one. It gets the
// task, its context and 1 for done or 0 for failed. Each caller returns afterwards without
// touching the task again; keep it that way, as the callback holds the task's address and may
// reset or restart it.
void finish(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t state, uint32_t callback, uint32_t context) {
  task_at(base, task).state = state;
  if (callback != 0) CallGuestAddress(ctx, base, callback, {task, context, state == kStatsTaskDone ? 1u : 0u});
}

// Every batch sized: the task waits for its first batch's answer.
void issue_first_batch(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t callback, uint32_t context) {
  // Everything is set before the issue call, because that call can fail at once: it then reads the
  // callback from the task and stores the failed state, which a later store of the pending state
  // would overwrite.
  auto& t = task_at(base, task);
  t.callback = callback;
  t.context = context;
  t.batch = 0;
  t.state = kStatsTaskPending;
  stats_slot(ctx, base, task, kStatsSlotIssue, {task});
}

// The system library's statistics read: the size a reply needs checked
// against the size word before anything is sent.
uint32_t stats_read_call(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t first, uint32_t count,
                         uint32_t size_word, uint32_t buffer, uint32_t record) {
  const auto& t = task_at(base, task);
  const uint32_t users = std::min<uint32_t>(t.id_count, kStatsMaxIds);
  // Each specification costs 16 bytes plus 52 per user, each column 28 more per user, and the
  // reply 8 once. Two users and one specification of three columns need (2 * 52 + 16) * 1 + 8 =
  // 128, then 2 * 3 * 28 = 168 more: 296. The sum is kept in 64 bits so that a large one is
  // refused below instead of wrapping to a small size.
  uint64_t need = (uint64_t{users} * 52 + 16) * count + 8;
  for (uint32_t i = 0; i < count; ++i)
    need += uint64_t{users} * std::min<uint32_t>(View<StatsSpec>(base, t.specs + kStatsSpecBytes * (first + i)).column_count, kStatsMaxColumns) * 28;
  if (need > 0xFFFFFFFFull) return kSysBadParameter;
  // The size word is both input and output. The sizing pass hands in 0, which is below any need
  // (at least 8), so it gets the size and the answer 122 and nothing is sent. The issue pass hands
  // in the stored size; if columns were added since, the need is larger and the same answer ends
  // the read.
  if (Load32(base, size_word) < need) {
    Store32(base, size_word, static_cast<uint32_t>(need));
    return 122;
  }
  GuestFrame frame(ctx, kReadBlockBytes);
  const uint32_t block = frame.locals();
  auto& read = View<StatsReadBlock>(base, block);
  read.title = t.title;
  read.user_count = users;
  // The address of the id array inside the task itself, not of a separate block.
  read.ids = task + static_cast<uint32_t>(offsetof(StatsTaskRecord, ids));
  read.spec_count = count;
  read.specs = t.specs + kStatsSpecBytes * first;
  read.buffer_size = Load32(base, size_word);
  read.buffer = buffer;
  return CallGuest(ctx, base, slots::__imp__XMsgStartIORequest,
                   {kSessionServiceId, kMsgStatsRead, record, block, kReadBlockBytes});
}

// The batches a read asks for. A read of no specification has nothing to
// ask: it ends at once, as unsuccessful, rather than sending a request for
// nothing, and the answer is 0.
uint32_t batches_to_ask(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t callback, uint32_t context) {
  auto& t = task_at(base, task);
  // Bounded twice: by the specifications added, and by the batches the arrays were reserved for.
  // With 30 reserved and 15 added that is the smaller of 2 and 3, so 2.
  const uint32_t n = std::min<uint32_t>(StatsBatchesFor(std::min<uint32_t>(t.spec_count, t.capacity)), t.batches);
  if (n == 0) {
    t.error = 0;
    finish(ctx, base, task, kStatsTaskFailed, callback, context);
  }
  return n;
}

// The specifications of request i: 14, the last one the rest.
std::pair<uint32_t, uint32_t> batch_range(const StatsTaskRecord& t, uint32_t i) {
  // With 30 specifications, request 0 is (0, 14), request 1 is (14, 14) and request 2 is (28, 2).
  // Request 3 would start at 42, past the end, and gets a count of 0; without that test the
  // unsigned subtraction would wrap.
  const uint32_t first = kStatsSpecsPerRequest * i;
  const uint32_t n = std::min<uint32_t>(t.spec_count, t.capacity);
  return {first, first < n ? std::min<uint32_t>(kStatsSpecsPerRequest, n - first) : 0};
}

// Searches the replies in batch order and answers the guest address of the first matching view
// record, or 0. The address points into a result buffer, so it holds only until the buffers are
// freed. A buffer whose reply has not arrived is still zeroed, so its view count of 0 yields
// nothing.
uint32_t view_find(uint8_t* base, uint32_t task, uint32_t view) {
  const auto& t = task_at(base, task);
  if (t.buffers == 0) return 0;
  for (uint32_t i = 0; i < t.batches; ++i) {
    const uint32_t buffer = Load32(base, t.buffers + 4 * i);
    if (buffer == 0) continue;
    // A request's reply holds a view per specification it asked for.
    const auto results = ReadRecord<StatsResults>(base, buffer);
    const uint32_t views = std::min<uint32_t>(results.view_count, kStatsSpecsPerRequest);
    const uint32_t at = results.views;
    for (uint32_t v = 0; v < views; ++v)
      if (Load32(base, at + kStatsViewBytes * v) == view) return at + kStatsViewBytes * v;
  }
  return 0;
}

// Row `row` of the first view `view` any result buffer holds, or 0.
uint32_t row_find(uint8_t* base, uint32_t task, uint32_t view, uint32_t row) {
  const uint32_t v = view_find(base, task, view);
  if (v == 0) return 0;
  const auto found = ReadRecord<StatsView>(base, v);
  // The row is a position in the reply counted from 0, not a rank; the rank is a field of the row.
  // With 10 rows, 9 is the last one accepted.
  if (row >= std::min<uint32_t>(found.row_count, kStatsMostRows)) return 0;
  return found.rows + kStatsRowBytes * row;
}

// Matches a column by its id, not its position, and answers the address of the value, which starts
// 8 bytes into the column record. Ids are 16 bits wide and compared with the whole argument, so
// one above 65535 finds nothing.
uint32_t column_find(uint8_t* base, uint32_t task, uint32_t view, uint32_t row, uint32_t column) {
  const uint32_t r = row_find(base, task, view, row);
  if (r == 0) return 0;
  const auto found = ReadRecord<StatsRow>(base, r);
  const uint32_t columns = std::min<uint32_t>(found.column_count, kStatsMaxColumns), at = found.columns;
  for (uint32_t c = 0; c < columns; ++c)
    if (Load16(base, at + kStatsColumnBytes * c) == column) return at + kStatsColumnBytes * c + 8;
  return 0;
}

}  // namespace

namespace tb {

// Fills the tables that stats_slot calls through. It has to run before a list task's first reset,
// since the reset already frees through two of these entries.
void BindStatsTaskOperations(uint8_t* base) {
  // One table entry: its position, the routine that belongs there and the function through which
  // the table reaches it.
  struct Operation {
    uint32_t slot;
    rex::GuestFunctionSlot& fn;
    PPCFunc* through;
  };
  const Operation kOperations[] = {
      {kStatsSlotDelete, slots::StatsReadByUsersDelete, &ThroughSlot<slots::StatsReadByUsersDelete>},
      {kStatsSlotPoll, slots::StatsTaskPoll, &ThroughSlot<slots::StatsTaskPoll>},
      {kStatsSlotStart, slots::StatsReadByIdsStart, &ThroughSlot<slots::StatsReadByIdsStart>},
      {kStatsSlotBuffer, slots::StatsBufferAllocate, &ThroughSlot<slots::StatsBufferAllocate>},
      {kStatsSlotFreeBuffers, slots::StatsTaskBuffersFree, &ThroughSlot<slots::StatsTaskBuffersFree>},
      {kStatsSlotFreeSpecs, slots::StatsSpecsFree, &ThroughSlot<slots::StatsSpecsFree>},
      {kStatsSlotIssue, slots::StatsReadByUsersIssue, &ThroughSlot<slots::StatsReadByUsersIssue>},
  };
  for (const auto& op : kOperations) BindTableEntry(base, kStatsReadByUsersClass + 4 * op.slot, op.fn, op.through);
  // The base class gets just its delete entry here. StatsTaskDestroy, which turns a task back into
  // this class, therefore calls the free routines directly and not through the table.
  BindTableEntry(base, kStatsRequestClass + 4 * kStatsSlotDelete, slots::StatsRequestDelete,
                 &ThroughSlot<slots::StatsRequestDelete>);
}

}  // namespace tb

// Stores the title, allocator and release routine, and clears the pointers the first reset will
// try to release; leftover memory there would be released as if it were a block. The handles, ids
// and overlapped record are not touched here: the constructors and their resets clear what they
// use of them.
TB_GUEST_SIGNED_FUNCTION(StatsTaskInit, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  auto& t = task_at(base, arg1);
  t.class_word = kStatsRequestClass;
  t.title = arg2;
  t.allocate = arg3;
  t.release = arg4;
  t.buffers = 0;
  t.sizes = 0;
  t.specs = 0;
  t.error = 0;
  t.state = kStatsTaskIdle;
  t.spec_count = 0;
  t.capacity = 0;
  t.batches = 0;
  t.batch = 0;
  t.callback = 0;
  t.context = 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsReadByUsersConstruct, uint32_t task, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  BindStatsTaskOperations(base);
  slots::StatsTaskInit.Call(ctx, base, task, arg2, arg3, arg4);
  auto& t = task_at(base, task);
  // Set after StatsTaskInit, which writes the base class, and before the reset, which calls
  // through the table this word selects.
  t.class_word = kStatsReadByUsersClass;
  t.handles = 0;
  slots::StatsReadByUsersReset.Call(ctx, base, task);
  return task;
}

// The shared reset frees the buffers and specifications, then the user list is emptied. A read
// started without adding users again would be sized for none.
TB_GUEST_SIGNED_FUNCTION(StatsReadByUsersReset, uint32_t task) {
  slots::StatsRequestReset.Call(ctx, base, task);
  auto& t = task_at(base, task);
  t.id_count = 0;
  std::memset(t.ids, 0, sizeof t.ids);
}

// Frees each reply, then the array that names them, then the sizes. It counts by the task's
// batches, so it has to run before that number is cleared. Afterwards the task has nowhere to put
// a reply until StatsRequestReserve makes new arrays.
TB_GUEST_SIGNED_FUNCTION(StatsTaskBuffersFree, uint32_t arg1) {
  auto& t = task_at(base, arg1);
  if (t.buffers != 0) {
    for (uint32_t i = 0; i < t.batches; ++i) {
      release(ctx, base, t, Load32(base, t.buffers + 4 * i));
      Store32(base, t.buffers + 4 * i, 0);
    }
    release(ctx, base, t, t.buffers);
    t.buffers = 0;
  }
  release(ctx, base, t, t.sizes);
  t.sizes = 0;
}

// Leaves the counts as they were. StatsRequestReset and the failure path of StatsRequestReserve,
// which free through here, clear the capacity themselves.
TB_GUEST_SIGNED_FUNCTION(StatsSpecsFree, uint32_t arg1) {
  auto& t = task_at(base, arg1);
  release(ctx, base, t, t.specs);
  t.specs = 0;
}

// Releases what the task owns but not the task's own memory, which the delete routines free on
// request. Enumeration handles are not known here; StatsEnumeratorDestroy closes them before it
// calls this.
TB_GUEST_SIGNED_FUNCTION(StatsTaskDestroy, uint32_t task) {
  task_at(base, task).class_word = kStatsRequestClass;
  slots::StatsTaskBuffersFree.Call(ctx, base, task);
  slots::StatsSpecsFree.Call(ctx, base, task);
}

// The base request and the list task share the destructor.
TB_GUEST_FUNCTION(StatsRequestDelete) {
  // Both registers are copied first because the calls below may change them. Bit 0 of the flags
  // asks for the task's memory to be freed too; without it the task is just torn down, as for one
  // that lives inside another object. The address is answered either way.
  const uint32_t task = ctx.r3.u32, flags = ctx.r4.u32;
  slots::StatsTaskDestroy.Call(ctx, base, task);
  if (flags & 1) slots::GameFree.Call(ctx, base, task);
  ctx.r3.u64 = task;
}

// Task and flags are still in their registers, so the shared delete takes them as they came.
TB_GUEST_FUNCTION(StatsReadByUsersDelete) { TB_CALL(StatsRequestDelete); }

// Expects a new or reset task, since the three pointers are replaced without releasing what they
// held. Specifications can be added only after this, and up to n of them.
TB_GUEST_SIGNED_FUNCTION(StatsRequestReserve, uint32_t task, uint32_t n) {
  auto& t = task_at(base, task);
  // A larger n would wrap the 32-bit byte count, giving a small block with a large capacity that
  // later adds would write past.
  if (n == 0 || n > 0xFFFFFFFF / kStatsSpecBytes) return 0;
  t.capacity = n;
  t.spec_count = 0;
  t.specs = allocate_zeroed(ctx, base, t, n * kStatsSpecBytes);
  // One buffer word and one size word per request: 30 specifications make 3 batches and two arrays
  // of 12 bytes. The buffers themselves come when the read starts and their sizes are known.
  t.batches = StatsBatchesFor(n);
  t.buffers = allocate_zeroed(ctx, base, t, 4 * t.batches);
  t.sizes = allocate_zeroed(ctx, base, t, 4 * t.batches);
  // Without its arrays the request holds nothing to read with.
  if (t.specs == 0 || t.buffers == 0 || t.sizes == 0) {
    slots::StatsTaskBuffersFree.Call(ctx, base, task);
    slots::StatsSpecsFree.Call(ctx, base, task);
    t.capacity = 0;
    t.batches = 0;
    return 0;
  }
  return 1;
}

// A view already listed counts as success and takes no second place, so adding it twice is
// harmless to the capacity. Answers 0 when the array is missing or full.
TB_GUEST_SIGNED_FUNCTION(StatsSpecViewAdd, uint32_t task, uint32_t view) {
  auto& t = task_at(base, task);
  for (uint32_t i = 0; i < t.spec_count; ++i)
    if (Load32(base, t.specs + kStatsSpecBytes * i) == view) {
      return 1;
    }
  if (t.specs == 0 || t.spec_count >= t.capacity) {
    return 0;
  }
  auto& spec = View<StatsSpec>(base, t.specs + kStatsSpecBytes * t.spec_count);
  spec.view = view;
  spec.column_count = 0;
  t.spec_count = t.spec_count + 1;
  return 1;
}

// Finds the view's specification or appends one, then appends the column, so StatsSpecViewAdd need
// not be called first. Columns are not compared: the same one added twice takes two places.
TB_GUEST_SIGNED_FUNCTION(StatsSpecColumnAdd, uint32_t task, uint32_t view, uint32_t column) {
  auto& t = task_at(base, task);
  uint32_t spec = 0;
  for (uint32_t i = 0; i < t.spec_count && spec == 0; ++i)
    if (Load32(base, t.specs + kStatsSpecBytes * i) == view) spec = t.specs + kStatsSpecBytes * i;
  if (spec == 0) {
    if (t.specs == 0 || t.spec_count >= t.capacity) {
      return 0;
    }
    spec = t.specs + kStatsSpecBytes * t.spec_count;
    auto& added = View<StatsSpec>(base, spec);
    added.view = view;
    added.column_count = 0;
    t.spec_count = t.spec_count + 1;
  }
  auto& found = View<StatsSpec>(base, spec);
  const uint32_t columns = found.column_count;
  // Keeps the index inside the column array and the count within the cap used for sizing the
  // reply.
  if (columns >= kStatsMaxColumns) {
    return 0;
  }
  found.columns[columns] = static_cast<uint16_t>(column);
  found.column_count = columns + 1;
  return 1;
}

// The position is checked against the arrays, and a bad one is ignored without an answer. If the
// allocator fails, the word becomes 0, which the view search skips.
TB_GUEST_SIGNED_FUNCTION(StatsBufferAllocate, uint32_t task, uint32_t size, uint32_t i) {
  auto& t = task_at(base, task);
  if (t.buffers == 0 || i >= t.batches) return;
  Store32(base, t.buffers + 4 * i, allocate_zeroed(ctx, base, t, size));
}

// Sizes all batches and makes their buffers before the first request goes out, so later batches
// need no allocation while the read runs. A failure here runs the callback before this call
// returns.
TB_GUEST_SIGNED_FUNCTION(StatsReadByIdsStart, uint32_t task, uint32_t callback, uint32_t context) {
  auto& t = task_at(base, task);
  const uint32_t n = batches_to_ask(ctx, base, task, callback, context);
  if (n == 0) return;
  // Narrows the batches from those reserved to those asked for, because the poll ends when its
  // batch number reaches this count. With 30 reserved and 15 added it drops from 3 to 2.
  t.batches = n;
  GuestFrame frame(ctx, 8);
  const uint32_t size_word = frame.locals();
  for (uint32_t i = 0; i < n; ++i) {
    const auto [first, count] = batch_range(t, i);
    // Cleared on each pass, as the last one left its size here. A smaller batch after a larger one
    // would otherwise seem to fit and be sent with no buffer.
    Store32(base, size_word, 0);
    const uint32_t answer = stats_read_call(ctx, base, task, first, count, size_word, 0, 0);
    // In this pass 122 is the expected answer, meaning the size was filled in. Any other ends the
    // read; buffers already made stay with the task until they are freed or it is reset.
    if (answer != 122) {
      t.error = answer;
      finish(ctx, base, task, kStatsTaskFailed, callback, context);
      return;
    }
    Store32(base, t.sizes + 4 * i, Load32(base, size_word));
    stats_slot(ctx, base, task, kStatsSlotBuffer, {task, Load32(base, size_word), i});
  }
  issue_first_batch(ctx, base, task, callback, context);
}

// Sends the batch the task's batch number names, with the buffer and size kept at that position.
// The task and the buffer have to stay in place until the poll sees the request finish, since the
// platform writes to both.
TB_GUEST_SIGNED_FUNCTION(StatsReadByUsersIssue, uint32_t task) {
  auto& t = task_at(base, task);
  // The record is used again for each batch, so the previous batch's result is wiped before the
  // next request.
  std::memset(t.overlapped, 0, sizeof t.overlapped);
  const uint32_t i = t.batch;
  const auto [first, count] = batch_range(t, i);
  const uint32_t answer = stats_read_call(ctx, base, task, first, count, t.sizes + 4 * i, Load32(base, t.buffers + 4 * i),
                                          task + kTaskOverlapped);
  // Pending is the one answer that counts as sent; the poll takes over from there.
  if (answer == kSysPending) return;
  t.error = answer;
  // Frees the replies of earlier batches as well, so after a failed send no view can be found. A
  // failure seen by the poll leaves the buffers in place.
  stats_slot(ctx, base, task, kStatsSlotFreeBuffers, {task});
  finish(ctx, base, task, kStatsTaskFailed, t.callback, t.context);
}

// Meant to be called repeatedly; each call moves the read on by at most one batch. With three
// batches, the first two completions send batches 1 and 2, and the third brings the number to 3
// and ends the read as done.
TB_GUEST_FUNCTION(StatsTaskPoll) {
  const uint32_t task = ctx.r3.u32;
  auto& t = task_at(base, task);
  // An idle or ended task is left alone, so the callback is not run again by further polls.
  if (t.state != kStatsTaskPending || Load32(base, task + kTaskOverlapped) == kSysPending) return;
  if (OverlappedResult(ctx, base, task + kTaskOverlapped) != kSysSuccess) {
    t.error = OverlappedError(ctx, base, task + kTaskOverlapped);
    finish(ctx, base, task, kStatsTaskFailed, t.callback, t.context);
    return;
  }
  // Advanced before the issue call, which takes its position from this number. If that call fails
  // it ends the read itself, so nothing more is done here.
  t.batch = t.batch + 1;
  if (t.batch < t.batches) {
    stats_slot(ctx, base, task, kStatsSlotIssue, {task});
    return;
  }
  finish(ctx, base, task, kStatsTaskDone, t.callback, t.context);
}

// Lists the views asked for, by position, whether or not a reply has come. An answer of 0 means
// there is no specification at that position.
TB_GUEST_SIGNED_FUNCTION(StatsSpecViewIdGet, uint32_t t_address, uint32_t i) {
  const auto& t = task_at(base, t_address);
  // Only as far as the reserved array goes, as the reads themselves do.
  const bool held = t.specs != 0 && i < std::min<uint32_t>(t.spec_count, t.capacity);
  return held ? Load32(base, t.specs + kStatsSpecBytes * i) : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsViewFind, uint32_t arg1, uint32_t arg2) { return view_find(base, arg1, arg2); }

// Takes the task, view, row position and output address. When the row is missing the answer is 0
// and the output is not written, so test the answer before using it; the other row getters work
// the same way.
TB_GUEST_SIGNED_FUNCTION(StatsRowRankGet, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t row = row_find(base, arg1, arg2, arg3);
  if (row != 0) Store32(base, arg4, ReadRecord<StatsRow>(base, row).rank);
  return row != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsRowPlayerIdGet, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t row = row_find(base, arg1, arg2, arg3);
  if (row != 0) Store64(base, arg4, ReadRecord<StatsRow>(base, row).player_id);
  return row != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsRowValueGet, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t row = row_find(base, arg1, arg2, arg3);
  if (row != 0) Store64(base, arg4, ReadRecord<StatsRow>(base, row).value);
  return row != 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsRowNameGet, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  const uint32_t row = row_find(base, arg1, arg2, arg3), out = arg4;
  if (row != 0) {
    // The name field is 16 bytes: the copy ends at its NUL or there.
    uint32_t i = 0;
    // Copies at most 15 characters and then the closing NUL, so the output needs room for 16
    // bytes. A name of three characters writes four; the rest of the output keeps its old content.
    for (; i < 15 && Load8(base, row + 24 + i) != 0; ++i) Store8(base, out + i, Load8(base, row + 24 + i));
    Store8(base, out + i, 0);
  }
  return row != 0 ? 1 : 0;
}

// Answers the address of the value record, not the value, so a caller has to look at its type
// before reading it.
TB_GUEST_SIGNED_FUNCTION(StatsColumnValueFind, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4) {
  return column_find(base, arg1, arg2, arg3, arg4);
}

TB_GUEST_SIGNED_FUNCTION(StatsValueInt64Get, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const uint32_t value = column_find(base, arg1, arg2, arg3, arg4), out = arg5;
  // Type 2 is the one read as a 64-bit integer. A value of another type is answered like a missing
  // one: 0, with the output untouched.
  const bool ok = value != 0 && ReadRecord<StatsValue>(base, value).type == 2;
  if (ok) Store64(base, out, ReadRecord<StatsValue>(base, value).int64);
  return ok ? 1 : 0;
}

// Pages of a leaderboard: from a rank, or around a user. Each request of 14
// specifications has its own enumeration, made with its buffer's size when
// the read starts and stepped once per request.
namespace {

// Counts by the task's batches, so it has to run before a reset clears them. Each word is zeroed
// once closed and the array pointer last, so a second call finds nothing to do.
void close_handles(PPCContext& ctx, uint8_t* base, uint32_t task) {
  auto& t = task_at(base, task);
  if (t.handles == 0) return;
  // The platform's enumerations go with the array that names them.
  for (uint32_t i = 0; i < t.batches; ++i)
    if (const uint32_t h = Load32(base, t.handles + 4 * i)) {
      CallGuest(ctx, base, slots::SystemHandleClose, {h});
      Store32(base, t.handles + 4 * i, 0);
    }
  release(ctx, base, t, t.handles);
  t.handles = 0;
}

// The two enumeration classes differ in their delete and start entries, which are passed in. The
// rest is shared, with StatsEnumerateStep as the issue entry where the list read has its own.
void bind_enumerator_operations(uint8_t* base, uint32_t table, rex::GuestFunctionSlot& remove, PPCFunc* remove_through,
                                rex::GuestFunctionSlot& start, PPCFunc* start_through) {
  struct Operation {
    uint32_t slot;
    rex::GuestFunctionSlot& fn;
    PPCFunc* through;
  };
  const Operation kOperations[] = {
      {kStatsSlotDelete, remove, remove_through},
      {kStatsSlotPoll, slots::StatsTaskPoll, &ThroughSlot<slots::StatsTaskPoll>},
      {kStatsSlotStart, start, start_through},
      {kStatsSlotBuffer, slots::StatsBufferAllocate, &ThroughSlot<slots::StatsBufferAllocate>},
      {kStatsSlotFreeBuffers, slots::StatsTaskBuffersFree, &ThroughSlot<slots::StatsTaskBuffersFree>},
      {kStatsSlotFreeSpecs, slots::StatsSpecsFree, &ThroughSlot<slots::StatsSpecsFree>},
      {kStatsSlotIssue, slots::StatsEnumerateStep, &ThroughSlot<slots::StatsEnumerateStep>},
  };
  for (const auto& op : kOperations) BindTableEntry(base, table + 4 * op.slot, op.fn, op.through);
}

uint32_t enumerator_construct(PPCContext& ctx, uint8_t* base, uint32_t task, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t own_class, rex::GuestFunctionSlot& reset) {
  bind_enumerator_operations(base, kStatsEnumByUserClass, slots::StatsEnumByUserDelete,
                             &ThroughSlot<slots::StatsEnumByUserDelete>, slots::StatsEnumByUserStart,
                             &ThroughSlot<slots::StatsEnumByUserStart>);
  bind_enumerator_operations(base, kStatsEnumByRankClass, slots::StatsEnumByRankDelete,
                             &ThroughSlot<slots::StatsEnumByRankDelete>, slots::StatsEnumByRankStart,
                             &ThroughSlot<slots::StatsEnumByRankStart>);
  slots::StatsTaskInit.Call(ctx, base, task, arg2, arg3, arg4);
  auto& t = task_at(base, task);
  // Cleared before the reset, which would otherwise close and release whatever the memory held.
  // The class word likewise has to be in place by then, since the reset calls through its table.
  t.handles = 0;
  t.class_word = own_class;
  CallGuest(ctx, base, reset, {task});
  return task;
}

// Like the list read, it prepares each batch before the first is sent, but the size comes from the
// platform as it creates the enumeration. Handles of an earlier read are closed first, because the
// new array replaces the pointer to them.
void enumerator_start(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t kind) {
  const uint32_t task = arg1, callback = arg2, context = arg3;
  auto& t = task_at(base, task);
  const uint32_t n = batches_to_ask(ctx, base, task, callback, context);
  if (n == 0) return;
  close_handles(ctx, base, task);
  slots::StatsEnumHandlesAllocate.Call(ctx, base, task);
  if (t.handles == 0) {
    t.error = kStatsNoMemory;
    finish(ctx, base, task, kStatsTaskFailed, callback, context);
    return;
  }
  // Both kinds keep the pivot at the same offset, a rank in 32 bits and a user id in 64. Guest
  // memory is big-endian, so a rank read as 64 bits would land in the upper half; rank 101 is read
  // as one word and widened to 101.
  const uint64_t pivot = kind == sessions::kStatsEnumerateFromRank ? uint64_t{Load32(base, task + kStatsPivot)}
                                                                   : Load64(base, task + kStatsPivot);
  GuestFrame frame(ctx, 8);
  const uint32_t size_word = frame.locals();
  for (uint32_t i = 0; i < n; ++i) {
    const auto [first, count] = batch_range(t, i);
    Store32(base, size_word, 0);
    SetArguments(ctx, {t.title, kind, 0, t.id_count, count, t.specs + kStatsSpecBytes * first, size_word, t.handles + 4 * i});
    // The argument list carries 32-bit words, so the 64-bit pivot is put in its register
    // afterwards, over the 0 that held its place.
    ctx.r5.u64 = pivot;
    slots::__imp__XamUserCreateStatsEnumerator.Call(ctx, base);
    // Handles made for earlier batches stay in the array, where the next start, a reset or the
    // delete closes them.
    if (const uint32_t answer = ctx.r3.u32; answer != kSysSuccess) {
      t.error = answer;
      finish(ctx, base, task, kStatsTaskFailed, callback, context);
      return;
    }
    Store32(base, t.sizes + 4 * i, Load32(base, size_word));
    stats_slot(ctx, base, task, kStatsSlotBuffer, {task, Load32(base, size_word), i});
  }
  issue_first_batch(ctx, base, task, callback, context);
}

// The class word goes back one level at a time: the own class here, the shared enumerator class in
// StatsEnumeratorDestroy, then the base in StatsTaskDestroy. Bit 0 of the flags frees the task's
// memory.
uint32_t enumerator_delete(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t own_class) {
  const uint32_t task = arg1, flags = arg2;
  task_at(base, task).class_word = own_class;
  slots::StatsEnumeratorDestroy.Call(ctx, base, task);
  if (flags & 1) slots::GameFree.Call(ctx, base, task);
  return task;
}

}  // namespace

// Frees through the table before clearing the batches, since the buffers are counted by them. The
// title, the allocator pair and the last error are kept, so the task can be reserved again and the
// error still read.
TB_GUEST_SIGNED_FUNCTION(StatsRequestReset, uint32_t task) {
  stats_slot(ctx, base, task, kStatsSlotFreeBuffers, {task});
  stats_slot(ctx, base, task, kStatsSlotFreeSpecs, {task});
  auto& t = task_at(base, task);
  t.spec_count = 0;
  t.capacity = 0;
  t.batch = 0;
  t.batches = 0;
  t.state = kStatsTaskIdle;
  t.callback = 0;
  t.context = 0;
  std::memset(t.overlapped, 0, sizeof t.overlapped);
}

TB_GUEST_SIGNED_FUNCTION(StatsTaskHandlesFree, uint32_t arg1) { close_handles(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(StatsEnumHandlesAllocate, uint32_t arg1) {
  auto& t = task_at(base, arg1);
  // A start has at least one batch by the time it calls this, so 0 there means the allocation
  // failed.
  t.handles = t.batches != 0 ? allocate_zeroed(ctx, base, t, 4 * t.batches) : 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsEnumeratorReset, uint32_t task) {
  // The handles first: the reset forgets how many requests there were.
  slots::StatsTaskHandlesFree.Call(ctx, base, task);
  slots::StatsRequestReset.Call(ctx, base, task);
  task_at(base, task).id_count = 0;
}

TB_GUEST_SIGNED_FUNCTION(StatsEnumByUserReset, uint32_t task) {
  slots::StatsEnumeratorReset.Call(ctx, base, task);
  task_at(base, task).ids[0] = 0;  // the pivot user
}

// Clears the 32-bit word in which this class keeps its starting rank.
TB_GUEST_SIGNED_FUNCTION(StatsEnumByRankReset, uint32_t task) {
  slots::StatsEnumeratorReset.Call(ctx, base, task);
  Store32(base, task + kStatsPivot, 0);
}

TB_GUEST_SIGNED_FUNCTION(StatsEnumByUserConstruct, uint32_t task, uint32_t arg2, uint32_t arg3,
                         uint32_t arg4) { return enumerator_construct(ctx, base, task, arg2, arg3, arg4, kStatsEnumByUserClass, slots::StatsEnumByUserReset); }
TB_GUEST_SIGNED_FUNCTION(StatsEnumByRankConstruct, uint32_t task, uint32_t arg2, uint32_t arg3,
                         uint32_t arg4) { return enumerator_construct(ctx, base, task, arg2, arg3, arg4, kStatsEnumByRankClass, slots::StatsEnumByRankReset); }

TB_GUEST_SIGNED_FUNCTION(StatsEnumByUserStart, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { enumerator_start(ctx, base, arg1, arg2, arg3, sessions::kStatsEnumerateAroundUser); }
TB_GUEST_SIGNED_FUNCTION(StatsEnumByRankStart, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { enumerator_start(ctx, base, arg1, arg2, arg3, sessions::kStatsEnumerateFromRank); }

TB_GUEST_SIGNED_FUNCTION(StatsEnumerateStep, uint32_t task) {
  auto& t = task_at(base, task);
  std::memset(t.overlapped, 0, sizeof t.overlapped);
  const uint32_t i = t.batch;
  // The default answer stands when an array is missing or the batch is out of range, so such a
  // step ends through the same path as one the platform refuses.
  uint32_t answer = kSysBadParameter;
  if (t.handles != 0 && t.buffers != 0 && t.sizes != 0 && i < t.batches)
    answer = CallGuest(ctx, base, slots::__imp__XamEnumerate,
                       {Load32(base, t.handles + 4 * i), 0, Load32(base, t.buffers + 4 * i), Load32(base, t.sizes + 4 * i),
                        0, task + kTaskOverlapped});
  if (answer == kSysPending) return;
  t.error = answer;
  // Only the buffers and sizes go here; the handles stay open until the next start, a reset or the
  // delete.
  stats_slot(ctx, base, task, kStatsSlotFreeBuffers, {task});
  finish(ctx, base, task, kStatsTaskFailed, t.callback, t.context);
}

TB_GUEST_SIGNED_FUNCTION(StatsEnumeratorDestroy, uint32_t task) {
  task_at(base, task).class_word = kStatsEnumeratorClass;
  // Handles are closed here because StatsTaskDestroy frees just what the list read also has.
  slots::StatsTaskHandlesFree.Call(ctx, base, task);
  slots::StatsTaskDestroy.Call(ctx, base, task);
}

TB_GUEST_SIGNED_FUNCTION(StatsEnumByUserDelete, uint32_t arg1,
                         uint32_t arg2) { return enumerator_delete(ctx, base, arg1, arg2, kStatsEnumByUserClass); }
TB_GUEST_SIGNED_FUNCTION(StatsEnumByRankDelete, uint32_t arg1,
                         uint32_t arg2) { return enumerator_delete(ctx, base, arg1, arg2, kStatsEnumByRankClass); }
