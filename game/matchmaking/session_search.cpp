// The matchmaking search object: its parameters, the per-frame step that
// issues the search and rates probed hosts, the completion that keeps the
// results of this title's configuration and probes their hosts, the reset,
// the front end's accessors and the idle single-host probe.
#include "consolelib/net_qos.h"
#include "consolelib/session_service.h"
#include "matchmaking/session_calls.h"
#include "matchmaking/session_search.h"
#include "matchmaking/session_members.h"
#include "net_transport/net_state.h"
#include "record_reads.h"
#include "rex/logging.h"
#include "game_pools/pools.h"

namespace {

using namespace tb;

// Passed to XNetQosLookup as its probe count and its bits-per-second limit.
constexpr uint32_t kQosProbes = 6, kQosProbeBits = 32768;
// The four descriptive properties of an entry, in the record's order.
constexpr uint32_t kEntryProperties[4] = {0x10000002, 0x10000003, 0x10000004, 0x10000005};

// Calls through the object's own table, so a class that binds its own body for a slot gets that
// body. The argument list is passed as given, so callers put the object first themselves.
uint32_t search_slot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot, std::initializer_list<uint32_t> args) {
  return CallRoutine(ctx, base, SessionVirtual(base, object, slot), args);
}

// Sets or adds an entry among the first `count`; a sixteenth is ignored.
template <typename Entry>
void set_entry(be<uint32_t>& count, Entry* entries, uint32_t id, uint32_t value, bool property) {
  // The scan ends on the matching id or one past the last entry. With ids 7, 9, 4 held, setting 9
  // stops at 1 and overwrites; setting 5 stops at 3 and appends.
  uint32_t i = 0;
  while (i < count && i < kSearchParameters && entries[i].id != id) ++i;
  // Only a new id is dropped when all fifteen places are taken; an id already held is found below
  // the limit and still updated.
  if (i >= kSearchParameters) return;
  entries[i].id = id;
  // Tells the two entry types apart at compile time: SearchProperty has a type byte to mark as
  // 32-bit, SearchContext has none.
  if constexpr (requires { entries[i].type; }) {
    if (property) entries[i].type = 1;
    entries[i].value = value;
  } else {
    entries[i].value = value;
  }
  if (i >= count) count = i + 1;
}

// The running flag alone decides, so calling this twice releases once. Zeroing qos afterwards
// keeps the per-frame step from reading a released record.
void release_lookup(PPCContext& ctx, uint8_t* base, SessionSearchRecord& s) {
  if (!s.lookup_running) return;
  s.lookup_running = 0;
  CallGuest(ctx, base, slots::__imp__XNetQosRelease, {s.qos});
  s.qos = 0;
}

// Maps an index among the service's results to a place in the entry list, or -1 while that host
// has no entry.
int32_t entry_of(const SessionSearchRecord& s, uint32_t result) {
  for (uint32_t j = 0; j < s.entry_count && j < kSearchEntries; ++j)
    if (s.entry_result[j] == result) return static_cast<int32_t>(j);
  return -1;
}

// Hosts whose data came back, then the ratings of the completed probes.
void lookup_step(uint8_t* base, SessionSearchRecord& s) {
  const uint32_t q = s.qos;
  // Record k belongs to the k-th host handed to the lookup, so capping at lookup_count keeps
  // lookup_result[k] to places the completion filled.
  const uint32_t count = std::min<uint32_t>(ReadRecord<QosResultHead>(base, q).count, s.lookup_count);
  for (uint32_t k = 0; k < count; ++k) {
    const auto e = ReadRecord<QosResultEntry>(base, q + kQosResultHeader + sizeof(QosResultEntry) * k);
    const uint32_t r = s.lookup_result[k];
    // Both flags must be set together and the answer must be exactly 12 bytes. The record is read
    // again each frame, so the entry_of test is what stops a host from being listed twice.
    if ((e.flags & (kQosContacted | kQosDataReceived)) == (kQosContacted | kQosDataReceived) &&
        e.data_size == kQosListenBytes && entry_of(s, r) < 0 && s.entry_count < kSearchEntries) {
      const uint32_t j = s.entry_count;
      s.entry_result[j] = r;
      const auto answer = ReadRecord<QosListenData>(base, e.data);
      s.entry_data[j] = answer.word0;
      s.entry_ranked[j] = answer.ranked;
      // Unrated also marks that the probe still has to be rated; the test further down relies on
      // it.
      s.entry_rating[j] = kRatingUnrated;
      s.entry_count = j + 1;
    }
    // A host can answer before its probes are done. It is then listed unrated and gets its rating
    // in a later step, or in this same pass if already complete.
    if (!(e.flags & kQosComplete)) continue;
    const int32_t j = entry_of(s, r);
    // Skips hosts that never gave a usable answer, and rates each entry only once.
    if (j < 0 || s.entry_rating[j] != kRatingUnrated) continue;
    // The slower direction counts. A median of 150 ms with 200000 bits up and 100000 down passes
    // 100000, which misses the 131072 needed for good and rates fair.
    s.entry_rating[j] = QosRating(e.rtt_median, std::min<uint32_t>(e.up_bits, e.down_bits));
  }
}

}  // namespace

namespace tb {

// Fills both class tables with the shared operations, then gives each class its own delete, since
// the two run different destructors.
void BindSessionSearchOperations(uint8_t* base) {
  struct Operation {
    uint32_t slot;
    rex::GuestFunctionSlot& fn;
    PPCFunc* through;
  };
  const Operation kOperations[] = {
      {kSearchSlotCount, slots::SearchRequestResultCount, &ThroughSlot<slots::SearchRequestResultCount>},
      {kSearchSlotPropertyFind, slots::SearchRequestPropertyFind, &ThroughSlot<slots::SearchRequestPropertyFind>},
      {kSearchSlotInt32, slots::SearchRequestInt32Get, &ThroughSlot<slots::SearchRequestInt32Get>},
      {8, slots::SearchRequestContextGet, &ThroughSlot<slots::SearchRequestContextGet>},
      {kSearchSlotResult, slots::SearchRequestResultAddr, &ThroughSlot<slots::SearchRequestResultAddr>},
      {kSearchSlotKey, slots::SearchRequestKeyAddr, &ThroughSlot<slots::SearchRequestKeyAddr>},
      {kSearchSlotHost, slots::SearchRequestHostAddr, &ThroughSlot<slots::SearchRequestHostAddr>},
      {kSearchSlotFilledPrivate, slots::SessionSearchResultWordD, &ThroughSlot<slots::SessionSearchResultWordD>},
      {kSearchSlotAllSlots, slots::SessionSearchOperationSum, &ThroughSlot<slots::SessionSearchOperationSum>},
      {kSearchSlotAllocate, slots::SearchResultsAlloc, &ThroughSlot<slots::SearchResultsAlloc>},
      {kSearchSlotRelease, slots::SearchRequestResultsFree, &ThroughSlot<slots::SearchRequestResultsFree>},
      {kSearchSlotComplete, slots::SessionSearchComplete, &ThroughSlot<slots::SessionSearchComplete>},
  };
  for (uint32_t table : {kSessionSearchClass, kSearchRequestClass})
    for (const auto& op : kOperations) {
      // Only the search object's table receives this completion; the base request's entry is left
      // as it is.
      if (table == kSearchRequestClass && op.slot == kSearchSlotComplete) continue;
      // Table entries are 4 bytes wide, so slot 23 lies at table + 92.
      BindTableEntry(base, table + 4 * op.slot, op.fn, op.through);
    }
  BindTableEntry(base, kSearchRequestClass + 4 * kSearchSlotDelete, slots::SearchRequestDelete,
                 &ThroughSlot<slots::SearchRequestDelete>);
  BindTableEntry(base, kSessionSearchClass + 4 * kSearchSlotDelete, slots::SessionSearchDelete,
                 &ThroughSlot<slots::SessionSearchDelete>);
}

}  // namespace tb

// Binds the tables before the object can be called through them. The class word is written after
// the base construction, so the object ends up with the search class's table.
TB_GUEST_SIGNED_FUNCTION(SessionQueryInit, uint32_t search) {
  BindSessionSearchOperations(base);
  slots::SessionSearchInit.Call(ctx, base, search);
  auto& s = SearchAt(base, search);
  s.class_word = kSessionSearchClass;
  s.entry_count = 0;
  s.property_count = 0;
  s.context_count = 0;
  s.issued = 0;
  // With this on, the completion sends matching hosts to a QoS lookup instead of listing them
  // directly. SessionSearchReset leaves it unchanged.
  s.probe = 1;
  s.lookup_running = 0;
  s.lookup_count = 0;
  s.qos = 0;
  s.requested = 0;
  s.user = 0;
  s.users = 0;
  s.max_results = 0;
  return search;
}

TB_GUEST_SIGNED_FUNCTION(SearchPropertySet, uint32_t s_address, uint32_t arg2, uint32_t arg3) {
  auto& s = SearchAt(base, s_address);
  set_entry(s.property_count, s.properties, arg2, arg3, true);
}

TB_GUEST_SIGNED_FUNCTION(SearchContextSet, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  auto& s = SearchAt(base, arg1);
  set_entry(s.context_count, s.contexts, arg2, arg3, false);
}

TB_GUEST_SIGNED_FUNCTION(SessionFixedPropertySet, uint32_t arg1, uint32_t arg2) {
  slots::SearchPropertySet.Call(ctx, base, arg1, kNetConfigProperty, arg2);
}
TB_GUEST_SIGNED_FUNCTION(SessionContextSetA, uint32_t arg1, uint8_t arg2) {
  // The flag is stored inverted: 0 sets the context to 1, any other value sets it to 0.
  slots::SearchContextSet.Call(ctx, base, arg1, kContextGameType, arg2 == 0 ? 1u : 0u);
}
TB_GUEST_SIGNED_FUNCTION(SessionContextApplyA, uint32_t search, uint32_t arg2) {
  // The context takes what the check returns, not the caller's argument; the two setters below
  // work the same way.
  const uint32_t value = slots::ContextValueCheck7.Call(ctx, base, arg2);
  slots::SearchContextSet.Call(ctx, base, search, 1u, value);
}
TB_GUEST_SIGNED_FUNCTION(SessionContextApplyB, uint32_t search, uint32_t arg2) {
  const uint32_t value = slots::ContextValueCheck12.Call(ctx, base, arg2);
  slots::SearchContextSet.Call(ctx, base, search, 0u, value);
}
TB_GUEST_SIGNED_FUNCTION(SessionContextApplyC, uint32_t search, uint32_t arg2) {
  const uint32_t value = slots::ContextValueCheck15.Call(ctx, base, arg2);
  slots::SearchContextSet.Call(ctx, base, search, 2u, value);
}

// Only records the request; QosSearchUpdate issues it once the state is idle. A second call before
// then replaces the first one's arguments, and a single search goes out.
TB_GUEST_SIGNED_FUNCTION(SearchStart, uint32_t search, uint32_t user, uint32_t users, uint32_t most) {
  slots::SearchContextSet.Call(ctx, base, search, kSearchUsersContext, 1u);
  auto& s = SearchAt(base, search);
  s.user = user;
  s.users = users;
  s.max_results = most;
  s.requested = 1;
}

TB_GUEST_SIGNED_FUNCTION(QosSearchUpdate, uint32_t search) {
  CallGuest(ctx, base, slots::SessionSearchPoll, {search});
  auto& s = SearchAt(base, search);
  // The request stays pending while an earlier search is out or its results are still held,
  // because any state but 0 skips this block.
  if (s.state == 0 && s.requested) {
    s.requested = 0;
    const uint32_t properties = std::min<uint32_t>(s.property_count, kSearchParameters);
    const uint32_t contexts = std::min<uint32_t>(s.context_count, kSearchParameters);
    // The request is given the addresses of these copies, so setters called while it is out change
    // only the live lists and not what was issued.
    std::memcpy(s.issued_properties, s.properties, sizeof(SearchProperty) * properties);
    std::memcpy(s.issued_contexts, s.contexts, sizeof(SearchContext) * contexts);
    s.issued = 1;
    GuestFrame frame(ctx, 0, 9);
    SetArguments(ctx, {search, 0, s.user, s.users, properties, contexts,
                       search + static_cast<uint32_t>(offsetof(SessionSearchRecord, issued_properties)),
                       search + static_cast<uint32_t>(offsetof(SessionSearchRecord, issued_contexts))});
    // Eight arguments travel in registers; the ninth, the result limit, goes in the frame's stack
    // area.
    SetStackArgument(base, ctx, 9, s.max_results);
    slots::SessionSearchTask.Call(ctx, base);
  }
  if (!s.lookup_running || s.qos == 0) return;
  // Read before the entries are. A host finishing in between is picked up next frame, whereas
  // reading it afterwards could release the record with that host's data unread.
  const uint32_t pending = ReadRecord<QosResultHead>(base, s.qos).pending;
  lookup_step(base, s);
  if (pending == 0) release_lookup(ctx, base, s);
}

TB_GUEST_FUNCTION(SessionSearchComplete) {
  const uint32_t search = ctx.r3.u32;
  auto& s = SearchAt(base, search);
  // The lists describe one result set by index, so the previous search's entries must go before
  // new ones are added.
  s.entry_count = 0;
  s.lookup_count = 0;
  s.lookup_running = 0;
  // The service never answers more than were asked for; a count past that
  // is not read.
  const uint32_t count = std::min<uint32_t>(search_slot(ctx, base, search, kSearchSlotCount, {search}), s.max_results);
  const uint32_t config = slots::NetConfigGet.Call(ctx, base);
  GuestFrame frame(ctx, 8);
  const uint32_t found = frame.locals();
  for (uint32_t i = 0; i < count; ++i) {
    // Cleared for each result, so that an earlier result's found mark cannot carry over to one
    // without the property.
    Store8(base, found, 0);
    const uint32_t value = search_slot(ctx, base, search, kSearchSlotInt32, {search, i, kNetConfigProperty, found});
    // Drops a result only when it carries the property with a different value; one that lacks it
    // is kept.
    if (Load8(base, found) != 0 && value != config) continue;
    if (s.probe) {
      if (s.lookup_count >= kSearchLookups) continue;
      const uint32_t n = s.lookup_count;
      // Filtering makes the two indexes differ: if results 0, 2 and 5 match, lookup places 0, 1
      // and 2 hold 0, 2 and 5.
      s.lookup_result[n] = i;
      s.lookup_host[n] = search_slot(ctx, base, search, kSearchSlotHost, {search, i});
      s.lookup_id[n] = search_slot(ctx, base, search, kSearchSlotResult, {search, i});
      s.lookup_key[n] = search_slot(ctx, base, search, kSearchSlotKey, {search, i});
      s.lookup_count = n + 1;
    } else if (s.entry_count < kSearchEntries) {
      const uint32_t j = s.entry_count;
      s.entry_result[j] = i;
      // Without probing there is no host answer to copy, so this title's configuration, the
      // unranked mark and the unrated value stand in.
      s.entry_data[j] = config;
      s.entry_ranked[j] = 0;
      s.entry_rating[j] = kRatingUnrated;
      s.entry_count = j + 1;
    }
  }
  // Reached with nothing to probe, either because no result matched or because the entries were
  // listed directly above.
  if (s.lookup_count == 0) return;
  GuestFrame call(ctx, 0, 12);
  const uint32_t at = static_cast<uint32_t>(offsetof(SessionSearchRecord, lookup_host));
  SetArguments(ctx, {s.lookup_count, search + at, search + static_cast<uint32_t>(offsetof(SessionSearchRecord, lookup_id)),
                     search + static_cast<uint32_t>(offsetof(SessionSearchRecord, lookup_key)), 0, 0, 0, kQosProbes});
  SetStackArgument(base, ctx, 9, kQosProbeBits);
  SetStackArgument(base, ctx, 10, 0);
  SetStackArgument(base, ctx, 11, 0);
  // The lookup writes its result record's address straight into the object's qos field, where the
  // per-frame step and the release find it.
  SetStackArgument(base, ctx, 12, search + static_cast<uint32_t>(offsetof(SessionSearchRecord, qos)));
  slots::__imp__XNetQosLookup.Call(ctx, base);
  // Zero means the lookup started. On failure the count is dropped, and since entries come only
  // from probe answers in this mode, the list stays empty.
  if (ctx.r3.u32 == 0) s.lookup_running = 1;
  else s.lookup_count = 0;
}

// Also empties the parameter lists and withdraws a search not yet issued, so properties and
// contexts must be set again before the next SearchStart.
TB_GUEST_SIGNED_FUNCTION(SessionSearchReset, uint32_t search) {
  slots::SessionSearchFinish.Call(ctx, base, search);
  auto& s = SearchAt(base, search);
  s.entry_count = 0;
  s.property_count = 0;
  s.context_count = 0;
  s.issued = 0;
  release_lookup(ctx, base, s);
  s.lookup_count = 0;
  s.requested = 0;
}

// Puts the search class's table back first, then releases the lookup while the object is still
// whole, and leaves the results to the base destructor.
TB_GUEST_SIGNED_FUNCTION(SessionSearchDestroy, uint32_t search) {
  auto& s = SearchAt(base, search);
  s.class_word = kSessionSearchClass;
  release_lookup(ctx, base, s);
  slots::SearchRequestDestroy.Call(ctx, base, search);
}

// Bit 0 of the flags frees the memory too; the address returned is then no longer usable as an
// object.
TB_GUEST_SIGNED_FUNCTION(SessionSearchDelete, uint32_t search, uint32_t flags) {
  slots::SessionSearchDestroy.Call(ctx, base, search);
  if (flags & 1) slots::GameFree.Call(ctx, base, search);
  return search;
}

TB_GUEST_SIGNED_FUNCTION(SearchResultCountGet, uint32_t arg1) { return SearchAt(base, arg1).entry_count; }
// The index wraps at 20, so 23 reads entry 3; callers should stay below SearchResultCountGet to
// get a listed entry.
TB_GUEST_SIGNED_FUNCTION(SearchEntryDataWordGet, uint32_t arg1,
                         uint32_t arg2) { return SearchAt(base, arg1).entry_data[arg2 % kSearchEntries]; }
TB_GUEST_SIGNED_FUNCTION(SearchEntrySessionIdGet, uint32_t search, uint32_t arg2) {
  // Entries are in the order hosts answered, not the service's order, so the list position goes
  // through entry_result first.
  return search_slot(ctx, base, search, kSearchSlotResult, {search, SearchAt(base, search).entry_result[arg2 % kSearchEntries]});
}
TB_GUEST_SIGNED_FUNCTION(StatusEntryCallB, uint32_t search, uint32_t arg2) {
  return search_slot(ctx, base, search, kSearchSlotKey, {search, SearchAt(base, search).entry_result[arg2 % kSearchEntries]});
}
TB_GUEST_SIGNED_FUNCTION(SearchEntryHostAddressGet, uint32_t search, uint32_t arg2) {
  return search_slot(ctx, base, search, kSearchSlotHost, {search, SearchAt(base, search).entry_result[arg2 % kSearchEntries]});
}

// Writes 16 bytes at out, four for each property in table order.
TB_GUEST_SIGNED_FUNCTION(SearchEntryPropertiesGet, uint32_t search, uint32_t arg2, uint32_t out) {
  const uint32_t r = SearchAt(base, search).entry_result[arg2 % kSearchEntries];
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t value = search_slot(ctx, base, search, kSearchSlotInt32, {search, r, kEntryProperties[k], 0});
    // Low byte first, whatever the guest's byte order: 0x44434241 is stored as 41 42 43 44.
    for (uint32_t b = 0; b < 4; ++b) Store8(base, out + 4 * k + b, static_cast<uint8_t>(value >> (8 * b)));
  }
}

TB_GUEST_SIGNED_FUNCTION(QosHostProbeInit, uint32_t probe_address) {
  auto& probe = View<QosHostProbeRecord>(base, probe_address);
  probe.class_word = kQosHostProbeClass;
  probe.answered = 0;
  probe.running = 0;
  probe.qos = 0;
}

// Does nothing until running is set. The lookup is kept until no probe is pending; running 0 with
// answered still 0 then means that no usable answer came.
TB_GUEST_SIGNED_FUNCTION(QosHostProbeUpdate, uint32_t probe_address) {
  auto& probe = View<QosHostProbeRecord>(base, probe_address);
  if (probe.running == 0) return;
  const uint32_t q = probe.qos;
  const auto head = ReadRecord<QosResultHead>(base, q);
  const uint32_t pending = head.pending;
  for (uint32_t k = 0; k < std::min<uint32_t>(head.count, kSearchLookups); ++k) {
    const auto e = ReadRecord<QosResultEntry>(base, q + kQosResultHeader + sizeof(QosResultEntry) * k);
    // The first valid answer wins; once answered is set, later entries and later frames leave the
    // stored words alone.
    if ((e.flags & (kQosContacted | kQosDataReceived)) != (kQosContacted | kQosDataReceived) ||
        e.data_size != kQosListenBytes || probe.answered != 0)
      continue;
    const auto answer = ReadRecord<QosListenData>(base, e.data);
    probe.word0 = answer.word0;
    probe.word4 = answer.word4;
    probe.ranked = answer.ranked;
    probe.answered = 1;
  }
  if (pending != 0) return;
  probe.running = 0;
  // Released only after the loop, because the entries and the answers they point to are read
  // through this record.
  CallGuest(ctx, base, slots::__imp__XNetQosRelease, {q});
  probe.qos = 0;
}
