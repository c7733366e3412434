#pragma once
// The matchmaking search: the session service's search request and its
// results, the search object that keeps the results of this title's network
// configuration, probes their hosts and rates them, and the accessors the
// front end's game lists read.
#include "net_records/session_record.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The one search object is kNetStatusBlock.
inline constexpr uint32_t kSessionSearchClass = 0x82018C10;
inline constexpr uint32_t kSearchRequestClass = 0x8206AD88;
inline constexpr uint32_t kQosHostProbe = 0x8307C8F0, kQosHostProbeClass = 0x82018C70;
inline constexpr uint32_t kMsgSessionSearch = 0xB001C;
inline constexpr uint32_t kSearchResultBytes = 92, kSearchBytesPerResult = 1326, kSearchHeaderBytes = 8;
inline constexpr uint32_t kSearchEntries = 20, kSearchLookups = 20, kSearchParameters = 15;
// Properties or contexts of one result read at most: a result's room holds
// fewer.
inline constexpr uint32_t kSearchMostEntries = 64;
// Properties and contexts the search sets and reads.
inline constexpr uint32_t kNetConfigProperty = 0x10000001, kSearchUsersContext = 0x800B;
// Ratings of a probed host.
inline constexpr uint32_t kRatingPoor = 0, kRatingFair = 1, kRatingGood = 2, kRatingUnrated = 3;

struct SearchProperty {
  be<uint32_t> id;
  uint8_t pad4[4];
  uint8_t type;  // +8: 1 32-bit, 2 64-bit, 4 string
  uint8_t pad9[7];
  be<uint32_t> value;  // +16 (a 64-bit value spans +16..+23; a string's size, then its address)
  be<uint32_t> value_low;
};
static_assert(sizeof(SearchProperty) == 24);
struct SearchContext {
  be<uint32_t> id;
  be<uint32_t> value;
};

// One result as the service writes it.
struct SearchResult {
  SessionInfo info;
  be<uint32_t> open_public;  // +60
  be<uint32_t> open_private;
  be<uint32_t> filled_public;
  be<uint32_t> filled_private;
  be<uint32_t> property_count;  // +76
  be<uint32_t> context_count;
  be<uint32_t> properties;  // +84
  be<uint32_t> contexts;
};
static_assert(sizeof(SearchResult) == kSearchResultBytes);

// The result buffer's head: the results' count and address.
struct SearchResultsHead {
  be<uint32_t> count;
  be<uint32_t> results;  // +4
};
// The search request's block.
struct SearchBlock {
  be<uint32_t> procedure;
  be<uint32_t> user;                // +4
  be<uint32_t> results;             // +8
  be<uint16_t> property_count;      // +12
  be<uint16_t> context_count;       // +14
  be<uint32_t> properties;          // +16
  be<uint32_t> contexts;            // +20
  be<uint32_t> buffer_size;         // +24
  be<uint32_t> buffer;              // +28
  be<uint32_t> users;               // +32
};
static_assert(offsetof(SearchBlock, context_count) == 14 && offsetof(SearchBlock, users) == 32);

struct SessionSearchRecord {
  be<uint32_t> class_word;
  be<uint32_t> state;    // +4: 0 idle, 1 searching, 2 results present
  be<uint32_t> results;  // +8: {u32 count, u32 address of the results}
  OverlappedRecord request;  // +12
  uint8_t cancel;            // +40
  uint8_t pad41[3];
  be<uint32_t> entry_count;  // +44
  be<uint32_t> entry_result[kSearchEntries];
  be<uint32_t> entry_data[kSearchEntries];  // +128
  uint8_t entry_ranked[kSearchEntries];     // +208
  be<uint32_t> entry_rating[kSearchEntries];  // +228
  be<uint32_t> property_count;                // +308
  SearchProperty properties[kSearchParameters];
  be<uint32_t> context_count;  // +672
  SearchContext contexts[kSearchParameters];
  uint8_t issued;  // +796
  uint8_t probe;
  uint8_t lookup_running;
  uint8_t pad799;
  be<uint32_t> lookup_count;  // +800
  be<uint32_t> lookup_result[kSearchLookups];
  be<uint32_t> lookup_host[kSearchLookups];  // +884
  be<uint32_t> lookup_id[kSearchLookups];    // +964
  be<uint32_t> lookup_key[kSearchLookups];   // +1044
  be<uint32_t> qos;                          // +1124
  SearchProperty issued_properties[kSearchParameters];  // +1128
  SearchContext issued_contexts[kSearchParameters];     // +1488
  uint8_t requested;  // +1608
  uint8_t pad1609[3];
  be<uint32_t> user;  // +1612
  be<uint32_t> users;
  be<uint32_t> max_results;
};
static_assert(offsetof(SessionSearchRecord, entry_count) == 44 && offsetof(SessionSearchRecord, entry_rating) == 228);
static_assert(offsetof(SessionSearchRecord, property_count) == 308 && offsetof(SessionSearchRecord, context_count) == 672);
static_assert(offsetof(SessionSearchRecord, issued) == 796 && offsetof(SessionSearchRecord, lookup_count) == 800);
static_assert(offsetof(SessionSearchRecord, qos) == 1124 && offsetof(SessionSearchRecord, issued_contexts) == 1488);
static_assert(offsetof(SessionSearchRecord, requested) == 1608 && sizeof(SessionSearchRecord) == 1624);

inline SessionSearchRecord& SearchAt(uint8_t* base, uint32_t search) { return View<SessionSearchRecord>(base, search); }

// The system's QoS result record: a header, then one 24-byte entry per host.
struct QosResultEntry {
  uint8_t flags;  // bit 0 complete, bit 1 contacted, bit 3 data received
  uint8_t pad1[5];
  be<uint16_t> data_size;  // +6
  be<uint32_t> data;       // +8
  uint8_t pad12[2];
  be<uint16_t> rtt_median;  // +14, ms
  be<uint32_t> up_bits;     // +16, bits per second
  be<uint32_t> down_bits;
};
static_assert(sizeof(QosResultEntry) == 24);
inline constexpr uint8_t kQosComplete = 0x01, kQosContacted = 0x02, kQosDataReceived = 0x08;
inline constexpr uint32_t kQosResultHeader = 8, kQosListenBytes = 12;
struct QosResultHead {
  be<uint32_t> count;
  be<uint32_t> pending;  // +4
};
static_assert(sizeof(QosResultHead) == kQosResultHeader);
// What a host answers a probe with: its two words and its ranked byte.
struct QosListenData {
  be<uint32_t> word0;
  be<uint32_t> word4;  // +4
  uint8_t ranked;      // +8
};
// The probe of one host (kQosHostProbe).
struct QosHostProbeRecord {
  be<uint32_t> class_word;
  be<uint32_t> answered;  // +4
  be<uint32_t> word0;     // +8, the host's answer
  be<uint32_t> word4;     // +12
  uint8_t ranked;         // +16
  uint8_t running;        // +17
  uint8_t pad18[14];
  be<uint32_t> qos;       // +32
};
static_assert(offsetof(QosHostProbeRecord, running) == 17 && offsetof(QosHostProbeRecord, qos) == 32);

// The rating of a host by its median round trip and its slower direction.
inline uint32_t QosRating(uint32_t rtt_ms, uint32_t bits_per_second) {
  if (rtt_ms <= 200 && bits_per_second >= 131072) return kRatingGood;
  if (rtt_ms > 300 || bits_per_second < 65536) return kRatingPoor;
  return kRatingFair;
}

// The slots of the search classes' tables that code calls by number.
inline constexpr uint32_t kSearchSlotCount = 3, kSearchSlotPropertyFind = 4, kSearchSlotInt32 = 5,
                          kSearchSlotResult = 9, kSearchSlotKey = 10, kSearchSlotHost = 11, kSearchSlotAllocate = 21,
                          kSearchSlotRelease = 22, kSearchSlotComplete = 23;
inline constexpr uint32_t kSearchSlotDelete = 0, kSearchSlotFilledPrivate = 12, kSearchSlotAllFilled = 18,
                          kSearchSlotAllOpen = 19, kSearchSlotAllSlots = 20;

// The port's translations bound at the search classes' table entries.
void BindSessionSearchOperations(uint8_t* base);

}  // namespace tb

// The request: (request, procedure, user, users, property count, context
// count, properties, contexts, results at position 9); (request).
TB_DECLARE_GUEST(SessionSearchTask, 0)
TB_DECLARE_GUEST(SessionSearchPoll, 0)
// (request): the base construction; the search object's (with its flag of
// probing on).
TB_DECLARE_GUEST_SIGNED(SessionSearchInit, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionQueryInit, 0, uint32_t(uint32_t))
// Base bodies of the request's slots 3..11, 13..19 and 21, 22.
TB_DECLARE_GUEST_SIGNED(SearchRequestResultCount, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestPropertyFind, 0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(SearchRequestInt32Get, 0)
TB_DECLARE_GUEST_SIGNED(SearchRequestContextGet, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestResultAddr, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestKeyAddr, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestHostAddr, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchResultsAlloc, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestResultsFree, 0, void(uint32_t))
// (request, i): the filled private slots of result i, its fourth word;
// (request, i): slot 19 + slot 18, all the slots of result i.
TB_DECLARE_GUEST_SIGNED(SessionSearchResultWordD, 0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionSearchOperationSum, 0, uint32_t(uint32_t, uint32_t))
// (request): results given back when present, else an abandon asked for
// while the request is out; the base reset (also known as SearchRequestReset).
TB_DECLARE_GUEST_SIGNED(SessionSearchFinish, 0, void(uint32_t))
// (request): the base destructor, the results freed (also known as the
// request's SessionSearchDestroy); (request, flags: 1 frees) -> request.
TB_DECLARE_GUEST_SIGNED(SearchRequestDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchRequestDelete, 0, uint32_t(uint32_t, uint32_t))

// (search, id, value): set or add one of at most 15.
TB_DECLARE_GUEST_SIGNED(SearchPropertySet, 0, void(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchContextSet, 0, void(uint32_t, uint32_t, uint32_t))
// The front end's setters: (search, value).
TB_DECLARE_GUEST_SIGNED(SessionFixedPropertySet, 0x82156130, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionContextSetA, 0x82156140, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(SessionContextApplyA, 0x82156158, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionContextApplyB, 0x82156190, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionContextApplyC, 0x821561C8, void(uint32_t, uint32_t))
// (search, user, users, most results): a search asked for.
TB_DECLARE_GUEST_SIGNED(SearchStart, 0x82156200, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (search): the per-frame step; the completion (slot 23); the reset.
TB_DECLARE_GUEST_SIGNED(QosSearchUpdate, 0, void(uint32_t))
TB_DECLARE_GUEST(SessionSearchComplete, 0)
TB_DECLARE_GUEST_SIGNED(SessionSearchReset, 0, void(uint32_t))
// (search): the search object's destructor, a lookup released, then the
// base's; (search, flags: 1 frees) -> search.
TB_DECLARE_GUEST_SIGNED(SessionSearchDestroy, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionSearchDelete, 0, uint32_t(uint32_t, uint32_t))
// The entries: (search) -> count; (search, i) -> data word, session id,
// key and host address; (search, i, out): the four descriptive properties,
// the host's name of 16 bytes (also known as StatusEntryDrawValue, the
// search list's row text).
TB_DECLARE_GUEST_SIGNED(SearchResultCountGet, 0x82155C38, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchEntryDataWordGet, 0x82155DD0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchEntrySessionIdGet, 0x82155C40, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StatusEntryCallB, 0x82155C60, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchEntryHostAddressGet, 0x82155C80, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SearchEntryPropertiesGet, 0, void(uint32_t, uint32_t, uint32_t))
// The single-host probe: (probe).
TB_DECLARE_GUEST_SIGNED(QosHostProbeInit, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(QosHostProbeUpdate, 0, void(uint32_t))
