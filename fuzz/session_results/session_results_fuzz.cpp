// What the system writes back to a searcher: the results of a session
// search, read through the search object's completion and its readers, and
// the quality-of-service record of the probed hosts, read over two frames.
// Whatever the counts say, the object keeps at most 20 entries and 20
// lookups, each entry names a probed result once, and every rating is one
// of the four.
//
// A statistics reply read through the row and column readers answers 0 or 1
// and copies a name that always ends within its 16 bytes.
//
// Input: a form byte (bit 0: a result record follows the search results;
// bit 1: probing off; bit 2: the bytes are a statistics reply instead), a
// count of results asked for (modulo 21; for a reply, the view id read),
// then the bytes laid at the result buffer (the header's address words
// included); with bit 0 the last 512 bytes are the result record.
#include <cstdlib>
#include <cstring>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "consolelib/net_qos.h"
#include "consolelib/session_service.h"
#include "game_pools/pools.h"
#include "matchmaking/session_search.h"
#include "matchmaking/stats_tasks.h"
#include "net_transport/net_state.h"

namespace {

using namespace tb;

constexpr uint32_t kTask = 0x5F300000, kBufferList = 0x5F301000, kName = 0x5F302000;
constexpr uint32_t kSearch = 0x5F000000, kBuffer = 0x5F100000, kRecord = 0x5F200000, kStackTop = 0x7FF00000;
constexpr size_t kRecordBytes = 512, kLimit = 8192;
constexpr uint32_t kConfig = 0x11223344;

PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

void install(uint8_t* b) {
  rex::SetDouble(slots::NetConfigGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kConfig; });
  rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
  rex::SetDouble(slots::__imp__XNetQosRelease, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  rex::SetDouble(slots::__imp__XNetQosLookup, [](PPCContext& c, uint8_t* base) {
    Store32(base, StackArgument(base, c, 12), kRecord);
    c.r3.u64 = 0;
  });
  static std::vector<rex::GuestFunctionPair> functions = rex::BuildFunctionTable();
  rex::SetFunctionTable(functions.data());
  rex::FillIndirectTable(b, functions.data());
}

void check_entries(const SessionSearchRecord& s) {
  check(s.entry_count <= kSearchEntries && s.lookup_count <= kSearchLookups);
  for (uint32_t j = 0; j < s.entry_count; ++j) {
    check(s.entry_rating[j] <= kRatingUnrated);
    for (uint32_t k = 0; k < j; ++k) check(s.entry_result[k] != s.entry_result[j]);
  }
}

void read_reply(uint8_t* b, uint32_t view, const uint8_t* data, size_t size) {
  std::memset(rex::GuestToHost(b, kTask), 0, sizeof(StatsTaskRecord));
  std::memset(rex::GuestToHost(b, kBuffer), 0, kLimit);
  if (size) std::memcpy(rex::GuestToHost(b, kBuffer), data, size);
  auto& t = View<StatsTaskRecord>(b, kTask);
  t.batches = 1;
  t.buffers = kBufferList;
  Store32(b, kBufferList, kBuffer);
  t.state = kStatsTaskDone;
  for (uint32_t row = 0; row < 4; ++row) {
    check(call(b, slots::StatsRowRankGet, {kTask, view, row, kName}) <= 1);
    check(call(b, slots::StatsValueInt64Get, {kTask, view, row, 7, kName}) <= 1);
    std::memset(rex::GuestToHost(b, kName), 0xEE, 32);
    if (call(b, slots::StatsRowNameGet, {kTask, view, row, kName}) == 1)
      check(std::memchr(rex::GuestToHost(b, kName), 0, 16) != nullptr);
    else
      check(Load8(b, kName) == 0xEE);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kLimit) return 0;
  uint8_t* b = fuzz::GuestMemoryForRun();
  static const bool installed = (install(b), true);
  (void)installed;
  if (data[0] & 4) {
    read_reply(b, data[1], data + 2, size - 2);
    return 0;
  }
  const bool with_record = (data[0] & 1) != 0, probe_off = (data[0] & 2) != 0;
  const uint32_t asked = data[1] % 21;
  data += 2;
  size -= 2;
  size_t record_bytes = 0;
  if (with_record) {
    record_bytes = std::min(size, kRecordBytes);
    size -= record_bytes;
  }
  std::memset(rex::GuestToHost(b, kSearch), 0, sizeof(SessionSearchRecord));
  std::memset(rex::GuestToHost(b, kBuffer), 0, kLimit);
  std::memset(rex::GuestToHost(b, kRecord), 0, kRecordBytes);
  std::memset(rex::GuestToHost(b, kSessionSearchClass), 0, 4 * 24);
  std::memset(rex::GuestToHost(b, kSearchRequestClass), 0, 4 * 24);
  call(b, slots::SessionQueryInit, {kSearch});
  auto& s = SearchAt(b, kSearch);
  if (size) std::memcpy(rex::GuestToHost(b, kBuffer), data, size);
  if (record_bytes) std::memcpy(rex::GuestToHost(b, kRecord), data + size, record_bytes);
  s.results = kBuffer;
  s.state = 2;
  s.max_results = asked;
  s.probe = probe_off ? 0 : 1;
  call(b, slots::SessionSearchComplete, {kSearch});
  check_entries(s);
  for (uint32_t k = 0; k < s.lookup_count; ++k) check(s.lookup_result[k] < asked);
  for (uint32_t j = 0; j < s.entry_count; ++j) check(s.entry_result[j] < asked);
  // The readers over every result the count names, found byte and all.
  for (uint32_t i = 0; i < asked && i < Load32(b, kBuffer); ++i) {
    call(b, slots::SearchRequestInt32Get, {kSearch, i, kNetConfigProperty, kSearch + 1608});
    check(Load8(b, kSearch + 1608) <= 1);
    call(b, slots::SearchRequestContextGet, {kSearch, i, 0x800A, kSearch + 1608});
    check(Load8(b, kSearch + 1608) <= 1);
  }
  s.requested = 0;
  if (s.lookup_running) {
    const uint32_t pending = Load32(b, kRecord + 4);
    call(b, slots::QosSearchUpdate, {kSearch});
    check_entries(s);
    Store32(b, kRecord + 4, 0);
    if (pending != 0) {
      call(b, slots::QosSearchUpdate, {kSearch});
      check_entries(s);
    }
    check(!s.lookup_running && s.qos == 0);
  }
  return 0;
}
