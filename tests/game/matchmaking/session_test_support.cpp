/*
 * Prepares guest memory so that session code can run without the game: two initialised records, a
 * class table, two signed-in users and host functions bound at guest addresses. The bound
 * functions log frees and callbacks in static lists and allocate from a heap that only grows.
 * SetUp clears this shared state, so each test starts from the same addresses. Tests then start a
 * request and call Frame to let it progress.
 */
#include "session_test_support.h"

#include "net_records/session_record.h"
#include "rex/thread.h"
#include "matchmaking/session_lifecycle.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"

namespace tb::test {
namespace {

uint32_t g_heap = kHeapBase;
uint32_t g_fail_in = 0;

void allocate(PPCContext& ctx, uint8_t* base) {
  // Counts down to the failing call: with 3, two allocations succeed, the third answers 0 and
  // later ones succeed again, since 0 means off.
  if (g_fail_in != 0 && --g_fail_in == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t at = g_heap;
  // Rounds the size up to 16, so a request of 20 bytes moves the heap by 32.
  g_heap += (ctx.r3.u32 + 15) & ~15u;
  rex::FillBytes(base, at, 0xA5, ctx.r3.u32);  // a heap hands out what was there
  ctx.r3.u64 = at;
}
void release(PPCContext& ctx, uint8_t*) { SessionBench::Freed().push_back(ctx.r3.u32); }
void callback(PPCContext& ctx, uint8_t*) {
  SessionBench::Callbacks().push_back({ctx.r3.u32, ctx.r4.u32, ctx.r5.u32});
}

}  // namespace

std::vector<CallbackCall>& SessionBench::Callbacks() {
  static std::vector<CallbackCall> calls;
  return calls;
}
std::vector<uint32_t>& SessionBench::Freed() {
  static std::vector<uint32_t> freed;
  return freed;
}

void SessionBench::SetUp() {
  GuestBench::SetUp();
  sessions::Reset();
  user_services::Reset();
  user_services::SetUser(0, {user_services::kSignedInOnline, "Ann", kUser0, {}});
  user_services::SetUser(1, {user_services::kSignedInOnline, "Bob", kUser1, {}});
  Callbacks().clear();
  Freed().clear();
  g_heap = kHeapBase;
  g_fail_in = 0;
  InstallFunctionTable();
  for (uint32_t slot = 0; slot < 12; ++slot) WriteU32(kSessionRecordClass + 4 * slot, kTableEntries + 4 * slot);
  BindSessionRecordOperations(base());
  Bind(kAllocate, allocate);
  Bind(kFree, release);
  Bind(kCallback, callback);
  for (uint32_t r : {kRecord, kOther}) ASSERT_FALSE(Call(slots::SessionRecordInit, {r}).stopped);
  WriteU32(kCurrentSessionRecordPtr, kRecord);
}

void SessionBench::TearDown() {
  sessions::Reset();
  user_services::Reset();
  GuestBench::TearDown();
}

void SessionBench::Bind(uint32_t address, PPCFunc* f) {
  std::memcpy(base() + rex::IndirectEntryOffset(address), &f, sizeof f);
}

void SessionBench::FailAllocation(uint32_t nth) { g_fail_in = nth; }

void SessionBench::Frame(uint32_t record) {
  // Polling first lets the driver see, in the same frame, what the poll completed.
  sessions::Pump(base());
  ASSERT_FALSE(Call(slots::SessionLifecycleDriver, {record}).stopped);
}

uint32_t SessionBench::CallArgs(rex::GuestFunctionSlot& slot, const std::vector<uint32_t>& args) {
  // The stack pointer returns to the top for each call, so stacked arguments never pile up.
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  return CallWithArguments(ctx(), base(), 0, &slot, args);
}

void SessionBench::Host(uint32_t record, uint32_t user) {
  CallArgs(slots::SessionHostTask, {record, user, 1, 1, 0, 0, 0, 0, 0, 0, 4, 0});
}

}  // namespace tb::test
