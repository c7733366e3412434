// The session service's search: the request sized, sent and polled, and the
// base bodies of the request's slots that read a result.
#include "consolelib/session_service.h"
#include "game_pools/pools.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_search.h"
#include "record_reads.h"
#include "rex/logging.h"

namespace {

using namespace tb;

// Size of the message block, which must match SearchBlock: eight words and two 16-bit counts, 8 *
// 4 + 2 * 2 = 36.
constexpr uint32_t kSearchBlockBytes = 36;

// Goes through the request's own table, so a derived class can replace allocation, release,
// completion and lookups without changes to the code here.
uint32_t slot_call(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot, std::initializer_list<uint32_t> args) {
  return CallRoutine(ctx, base, SessionVirtual(base, object, slot), args);
}

// The system library's search call: the size word checked against the
// results asked for before anything is sent.
uint32_t search_call(PPCContext& ctx, uint8_t* base, uint32_t procedure, uint32_t user, uint32_t results,
                     uint32_t users, uint32_t property_count, uint32_t context_count, uint32_t properties,
                     uint32_t contexts, uint32_t size_word, uint32_t buffer, uint32_t record) {
  // Computed in 64 bits so that a large result count is refused below instead of wrapping to a
  // small size that would pass the check.
  const uint64_t need = uint64_t{results} * kSearchBytesPerResult + kSearchHeaderBytes;
  if (need > 0xFFFFFFFFull) return kSysBadParameter;
  // A size word of 0 turns the call into a size query: the needed bytes are stored and the call
  // returns before it touches the buffer or the record.
  if (Load32(base, size_word) < need) {
    Store32(base, size_word, static_cast<uint32_t>(need));
    return sessions::kBufferTooSmall;
  }
  auto& head = View<SearchResultsHead>(base, buffer);
  // The head is emptied before sending, so the buffer does not show leftover memory as a count or
  // a result address.
  head.count = 0;
  head.results = 0;
  GuestFrame frame(ctx, kSearchBlockBytes);
  const uint32_t block = frame.locals();
  auto& search = View<SearchBlock>(base, block);
  search.procedure = procedure;
  search.user = user;
  search.results = results;
  search.property_count = static_cast<uint16_t>(property_count);
  search.context_count = static_cast<uint16_t>(context_count);
  search.properties = properties;
  search.contexts = contexts;
  search.buffer_size = Load32(base, size_word);
  search.buffer = buffer;
  search.users = users;
  return CallGuest(ctx, base, slots::__imp__XMsgStartIORequest,
                   {kSessionServiceId, kMsgSessionSearch, record, block, kSearchBlockBytes});
}

// The service's results may lie at any address.
SearchResult result_of(uint8_t* base, uint32_t request, uint32_t i) {
  // The buffer's head holds the address of the result array, so the results are reached through
  // that word and not by a fixed offset from the buffer.
  const uint32_t results = View<SearchResultsHead>(base, SearchAt(base, request).results).results;
  return ReadRecord<SearchResult>(base, results + kSearchResultBytes * i);
}

// A typed property of result i: its value, the found byte written when asked for.
void typed_property(PPCContext& ctx, uint8_t* base, uint8_t type, bool wide) {
  // The arguments are copied out of the registers first, because the slot call below overwrites
  // them.
  const uint32_t request = ctx.r3.u32, i = ctx.r4.u32, id = ctx.r5.u32, found = ctx.r6.u32;
  const uint32_t at = slot_call(ctx, base, request, kSearchSlotPropertyFind, {request, i, id});
  // The property lies among the service's results, at any address.
  const SearchProperty property = at != 0 ? ReadRecord<SearchProperty>(base, at) : SearchProperty{};
  // A property that is missing and one of another type are treated alike: the found byte becomes 0
  // and so does the value. A caller that must tell a real 0 from a miss has to pass a found
  // address.
  const bool ok = at != 0 && property.type == type;
  if (found != 0) Store8(base, found, ok ? 1 : 0);
  if (!ok) ctx.r3.u64 = 0;
  else if (wide) ctx.r3.u64 = uint64_t{property.value.get()} << 32 | property.value_low.get();
  else ctx.r3.u64 = type == 4 ? property.value_low : property.value;
}

}  // namespace

// Writes the results address without freeing it, so this is for new memory only; a request that
// already owns a buffer must release it first.
TB_GUEST_SIGNED_FUNCTION(SessionSearchInit, uint32_t arg1) {
  auto& s = SearchAt(base, arg1);
  s.class_word = kSearchRequestClass;
  s.state = 0;
  s.results = 0;
  ClearOverlapped(s.request);
  s.cancel = 0;
  return arg1;
}

// Starts a search if none is running or waiting to be finished. The states are 0 for idle, 1 for
// sent and 2 for results ready. The same search call is made twice, first to learn the buffer size
// and then to send.
TB_GUEST_FUNCTION(SessionSearchTask) {
  const uint32_t request = ctx.r3.u32, procedure = ctx.r4.u32, user = ctx.r5.u32, users = ctx.r6.u32;
  const uint32_t property_count = ctx.r7.u32, context_count = ctx.r8.u32, properties = ctx.r9.u32,
                 contexts = ctx.r10.u32;
  // The ninth argument lies on the caller's stack, so it is read before the new frame moves the
  // stack pointer.
  const uint32_t results = StackArgument(base, ctx, 9);
  auto& s = SearchAt(base, request);
  if (s.state != 0) return;
  GuestFrame frame(ctx, 8);
  const uint32_t size_word = frame.locals();
  Store32(base, size_word, 0);
  search_call(ctx, base, procedure, user, results, users, 0, 0, 0, 0, size_word, 0, 0);
  slot_call(ctx, base, request, kSearchSlotAllocate, {request, Load32(base, size_word)});
  // The allocate slot reports through the results field, not through its return value. On failure
  // the state is still 0, so a later call can try again.
  if (s.results == 0) return;
  ClearOverlapped(s.request);
  const uint32_t record = request + static_cast<uint32_t>(offsetof(SessionSearchRecord, request));
  const uint32_t answer = search_call(ctx, base, procedure, user, results, users, property_count, context_count,
                                      properties, contexts, size_word, s.results, record);
  if (answer == kSysPending) {
    s.state = 1;
    return;
  }
  rex::GetLogger("net")->debug("Session search refused ({})", answer);
  // A refused request will never be polled, so its buffer is given back here; the state has stayed
  // 0.
  slot_call(ctx, base, request, kSearchSlotRelease, {request});
}

TB_GUEST_FUNCTION(SessionSearchPoll) {
  const uint32_t request = ctx.r3.u32;
  auto& s = SearchAt(base, request);
  // The state test comes first because the overlapped status has meaning only while a search is in
  // flight.
  if (s.state != 1 || s.request.status == kSysPending) return;
  const uint32_t record = request + static_cast<uint32_t>(offsetof(SessionSearchRecord, request));
  if (OverlappedResult(ctx, base, record) != kSysSuccess) {
    OverlappedError(ctx, base, record);
    slot_call(ctx, base, request, kSearchSlotRelease, {request});
    s.state = 0;
    s.cancel = 0;
    return;
  }
  s.state = 2;
  // A search given up in flight is dropped only now, when the service no longer needs the buffer.
  // The completion slot is still called, but with state 0, so SearchRequestResultCount gives 0. A
  // failed search returns above without that call.
  if (s.cancel) {
    slot_call(ctx, base, request, kSearchSlotRelease, {request});
    s.state = 0;
    s.cancel = 0;
  }
  slot_call(ctx, base, request, kSearchSlotComplete, {request});
}

TB_GUEST_SIGNED_FUNCTION(SearchRequestResultCount, uint32_t arg1) {
  const auto& s = SearchAt(base, arg1);
  return s.state == 2 && s.results != 0 ? Load32(base, s.results) : 0;
}

TB_GUEST_SIGNED_FUNCTION(SearchRequestPropertyFind, uint32_t request, uint32_t i, uint32_t id) {
  const auto& r = result_of(base, request, i);
  uint32_t result = 0;
  // The count comes from the service's data, so kSearchMostEntries bounds the walk. Each property
  // takes 24 bytes with its id in the first word.
  for (uint32_t p = 0; p < r.property_count && p < kSearchMostEntries; ++p) {
    const uint32_t at = r.properties + 24 * p;
    if (Load32(base, at) == id) {
      return at;
    }
  }
  return result;
}

TB_GUEST_FUNCTION(SearchRequestInt32Get) { typed_property(ctx, base, 1, false); }

// Contexts are 8-byte pairs of id and value, so entry 2 has its id at +16 and its value at +20. A
// miss returns 0 and clears the found byte.
TB_GUEST_SIGNED_FUNCTION(SearchRequestContextGet, uint32_t request, uint32_t i, uint32_t id, uint32_t found) {
  const auto& r = result_of(base, request, i);
  for (uint32_t c = 0; c < r.context_count && c < kSearchMostEntries; ++c) {
    if (Load32(base, r.contexts + 8 * c) != id) continue;
    if (found != 0) Store8(base, found, 1);
    return Load32(base, r.contexts + 8 * c + 4);
  }
  if (found != 0) Store8(base, found, 0);
  return 0;
}

// The word at +4 of the buffer is the address of the result array. The index must be below the
// result count, and results must be present.
TB_GUEST_SIGNED_FUNCTION(SearchRequestResultAddr, uint32_t arg1, uint32_t arg2) {
  return Load32(base, SearchAt(base, arg1).results + 4) + kSearchResultBytes * arg2;
}
// The key lies 44 bytes into a result and the host address 8 bytes in, which leaves 36 bytes for
// the address between them.
TB_GUEST_SIGNED_FUNCTION(SearchRequestKeyAddr, uint32_t request, uint32_t arg2) {
  return slot_call(ctx, base, request, kSearchSlotResult, {request, arg2}) + 44;
}
TB_GUEST_SIGNED_FUNCTION(SearchRequestHostAddr, uint32_t request, uint32_t arg2) {
  return slot_call(ctx, base, request, kSearchSlotResult, {request, arg2}) + 8;
}

TB_GUEST_SIGNED_FUNCTION(SessionSearchResultWordD, uint32_t request, uint32_t arg2) {
  return ReadRecord<SearchResult>(base, slot_call(ctx, base, request, kSearchSlotResult, {request, arg2})).filled_private;
}

// Through the table, so a derived class's counts change the sum too.
TB_GUEST_SIGNED_FUNCTION(SessionSearchOperationSum, uint32_t request, uint32_t i) {
  // The total is the open places plus the filled ones: 3 open and 5 filled give 8.
  const uint32_t open = slot_call(ctx, base, request, kSearchSlotAllOpen, {request, i});
  return open + slot_call(ctx, base, request, kSearchSlotAllFilled, {request, i});
}

TB_GUEST_SIGNED_FUNCTION(SessionSearchFinish, uint32_t request) {
  auto& s = SearchAt(base, request);
  if (s.state == 2) {
    slot_call(ctx, base, request, kSearchSlotRelease, {request});
    s.state = 0;
    s.cancel = 0;
  } else if (s.state == 1) {
    // The buffer cannot be released while the service may still write to it, so the request is
    // only marked; SessionSearchPoll frees it when the search ends.
    s.cancel = 1;
  }
}

TB_GUEST_SIGNED_FUNCTION(SearchRequestDestroy, uint32_t s_address) {
  auto& s = SearchAt(base, s_address);
  // The base class table is put back first, as a base destructor does, and the results are then
  // freed directly instead of through the release slot.
  s.class_word = kSearchRequestClass;
  if (s.results != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(s.results));
  s.results = 0;
}

// Bit 0 of the flags asks for the request's own memory to be freed too; without it only the
// results go. The returned address is then just a number, not a usable object.
TB_GUEST_SIGNED_FUNCTION(SearchRequestDelete, uint32_t request, uint32_t flags) {
  slots::SearchRequestDestroy.Call(ctx, base, request);
  if (flags & 1) slots::GameFree.Call(ctx, base, request);
  return request;
}

TB_GUEST_SIGNED_FUNCTION(SearchResultsAlloc, uint32_t request, uint32_t arg2) {
  const uint32_t block = slots::GameAlloc.Call(ctx, base, arg2);
  SearchAt(base, request).results = block;
  return block;
}

TB_GUEST_SIGNED_FUNCTION(SearchRequestResultsFree, uint32_t arg1) {
  auto& s = SearchAt(base, arg1);
  if (s.results != 0) slots::GameFree.Call(ctx, base, static_cast<uint32_t>(s.results));
  s.results = 0;
}
