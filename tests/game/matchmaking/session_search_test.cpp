// The matchmaking search: its parameters, the request through the session
// service, the completion that keeps compatible results and probes their
// hosts, the ratings, the reset and the front end's entry accessors.
#include "consolelib/net_qos.h"
#include "consolelib/session_service.h"
#include "game_pools/pools.h"
#include "matchmaking/session_search.h"
#include "net_transport/net_state.h"
#include "session_test_support.h"
#include "support/lobby_tables.h"

namespace tb::test {
namespace {

// Guest addresses the tests write to directly, 0x10000 bytes apart. The largest set of held
// results in these tests is 26, so a new test that holds many more has to check that its list
// still ends before kProps.
constexpr uint32_t kSearch = 0x50500000, kResults = 0x50510000, kProps = 0x50520000;
constexpr uint32_t kQosRecord = 0x50530000, kEntryOut = 0x50540000;
// The configuration value the title reports as its own. It must not be 0, because HoldResults
// takes 0 to mean a result without the property.
constexpr uint32_t kConfig = 0x00C0FFEE;

class SessionSearchTest : public SessionBench {
 protected:
  void SetUp() override {
    SessionBench::SetUp();
    // The double makes kConfig the title's own configuration, so a held result counts as
    // compatible or not by how its property compares with this value. The record is then built by
    // the title's own constructor, so a test starts from its defaults, such as probe being 1.
    Double(slots::NetConfigGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = kConfig; });
    ASSERT_FALSE(Call(slots::SessionQueryInit, {kSearch}).stopped);
  }
  SessionSearchRecord& Search() { return SearchAt(base(), kSearch); }

  // n results held as a finished search's; result i gets property
  // 0x10000001 = configs[i] unless that is 0.
  void HoldResults(const std::vector<uint32_t>& configs) {
    // Bypasses the service: the buffer is laid out by hand and the record put into state 2, the
    // state a finished search leaves. The buffer sits at a fixed address and was not taken from
    // the heap, so a test that makes the title free it doubles GameFree first.
    const uint32_t n = static_cast<uint32_t>(configs.size());
    WriteU32(kResults, n);
    // The head is two words, the count and the list's address, and the list follows directly.
    // Result 1 therefore starts at kResults + 8 + kSearchResultBytes.
    WriteU32(kResults + 4, kResults + 8);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = kResults + 8 + kSearchResultBytes * i;
      auto& r = View<SearchResult>(base(), at);
      std::memset(&r, 0, sizeof r);
      r.info.id[0] = static_cast<uint8_t>(i + 1);
      // The result was cleared above, so skipping here leaves it with a property count of 0 and no
      // property address.
      if (configs[i] == 0) continue;
      auto& p = View<SearchProperty>(base(), kProps + 24 * i);
      p.id = kNetConfigProperty;
      p.type = 1;
      p.value = configs[i];
      r.property_count = 1;
      r.properties = kProps + 24 * i;
    }
    Search().results = kResults;
    Search().state = 2;
    Search().max_results = n;
  }
  // Entry k of the lookup result at kQosRecord, behind its header. Tests change flags and figures
  // through this reference between updates, in the role of the system.
  QosResultEntry& Qos(uint32_t k) {
    return View<QosResultEntry>(base(), kQosRecord + kQosResultHeader + sizeof(QosResultEntry) * k);
  }
};

TEST_F(SessionSearchTest, ParametersAreSetOrAddedUpToFifteenAndTheFrontEndSettersCheckTheirValues) {
  // Offers the sixteen ids 0x101 to 0x110. Fifteen fit, so index 14 holds 0x10F and 0x110 is
  // dropped.
  for (uint32_t id = 1; id <= 16; ++id) Call(slots::SearchPropertySet, {kSearch, 0x100 + id, id});
  EXPECT_EQ(Search().property_count, 15u);
  // Id 0x103 was the third one added and sits at index 2. A known id is replaced in place, which
  // has to work even when the table is full.
  Call(slots::SearchPropertySet, {kSearch, 0x103, 77});
  EXPECT_EQ(Search().property_count, 15u);
  EXPECT_EQ(Search().properties[2].value, 77u);
  EXPECT_EQ(Search().properties[2].type, 1u);
  EXPECT_EQ(Search().properties[14].id, 0x10Fu);
  struct Case {
    rex::GuestFunctionSlot* setter;
    uint32_t value, context, stored;
  };
  // Pairs around each setter's limit: 11, 6 and 14 are stored as given, and one more becomes 0.
  // The accepted value comes first, so the 0 afterwards proves that the setter overwrites the old
  // value and does not just ignore the call. SessionContextSetA stores the opposite of its
  // argument: 1 gives 0 and 0 gives 1.
  const Case cases[] = {
      {&slots::SessionContextApplyB, 11, 0, 11}, {&slots::SessionContextApplyB, 12, 0, 0},
      {&slots::SessionContextApplyB, 0xFFFFFFFF, 0, 0}, {&slots::SessionContextApplyA, 6, 1, 6},
      {&slots::SessionContextApplyA, 7, 1, 0},   {&slots::SessionContextApplyC, 14, 2, 14},
      {&slots::SessionContextApplyC, 15, 2, 0},  {&slots::SessionContextSetA, 1, kContextGameType, 0},
      {&slots::SessionContextSetA, 0, kContextGameType, 1},
  };
  for (const Case& c : cases) {
    Call(*c.setter, {kSearch, c.value});
    // Without this flag a setter that stored nothing would pass, since the comparison inside the
    // loop would not run.
    bool found = false;
    for (uint32_t i = 0; i < Search().context_count; ++i)
      if (Search().contexts[i].id == c.context) {
        found = true;
        EXPECT_EQ(Search().contexts[i].value, c.stored) << c.context << " from " << c.value;
      }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(Search().context_count, 4u);  // contexts 0, 1, 2 and 0x800A, each once
  Call(slots::SessionFixedPropertySet, {kSearch, 5});
  EXPECT_EQ(Search().property_count, 15u);  // a sixteenth property is ignored
}

TEST_F(SessionSearchTest, ASearchForNoResultsSendsAnEightByteBufferAndCompletesEmpty) {
  // The heap hands out blocks holding older bytes.
  for (uint32_t a = kHeapBase; a < kHeapBase + 0x1000; a += 4) WriteU32(a, 0xEEEEEEEE);
  // SearchStart merely notes the request. The first QosSearchUpdate sends it, taking requested
  // from 1 to 0 and state from 0 to 1, and an update after the service has completed it moves
  // state to 2.
  Call(slots::SearchStart, {kSearch, 0, 1, 0});
  EXPECT_EQ(Search().requested, 1u);
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(Search().state, 1u);
  EXPECT_EQ(Search().issued, 1u);
  EXPECT_EQ(Search().requested, 0u);
  EXPECT_EQ(sessions::Requests(kMsgSessionSearch), 1u);
  // The users' context went with the search.
  EXPECT_EQ(Search().issued_contexts[0].id, kSearchUsersContext);
  sessions::Pump(base());
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(Search().state, 2u);
  // Both words of the head have to be written even when nothing was found. The heap was filled
  // with 0xEEEEEEEE, so a word left alone would show that pattern and not 0.
  EXPECT_EQ(ReadU32(Search().results), 0u);
  EXPECT_EQ(ReadU32(Search().results + 4), 0u) << "no results: the list's address is empty";
  EXPECT_EQ(Call(slots::SearchRequestResultCount, {kSearch}).u32(), 0u);
  EXPECT_EQ(Search().entry_count, 0u);
}

// The request names the title's first search procedure and carries the
// issued copies of the parameters, the results asked for and their buffer.
TEST_F(SessionSearchTest, TheSearchGoesOutWithProcedureZeroAndTheIssuedParameters) {
  std::vector<uint32_t> sent;
  // Records the search's parameter block, then passes the call on to the bench's service so that
  // the search really starts and state reaches 1. Messages of other kinds go through unrecorded.
  Double(slots::__imp__XMsgStartIORequest, [&sent](PPCContext& c, uint8_t* b) {
    const uint32_t k = c.r6.u32;
    if (c.r4.u32 == kMsgSessionSearch)
      sent = {c.r7.u32,          Load32(b, k),      Load32(b, k + 4),  Load32(b, k + 8),  Load16(b, k + 12),
              Load16(b, k + 14), Load32(b, k + 16), Load32(b, k + 20), Load32(b, k + 24), Load32(b, k + 28),
              Load32(b, k + 32)};
    c.r3.u64 = sessions::StartIo(c, b, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32);
  });
  // Words the block's frame held before: each field must be written.
  const uint32_t sp = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  for (uint32_t a = sp - 0x400; a < sp; a += 4) WriteU32(a, 0xDDDDDDDD);
  Call(slots::SearchPropertySet, {kSearch, 0x10000005, 3});
  Call(slots::SearchPropertySet, {kSearch, 0x10000006, 4});
  Call(slots::SearchContextSet, {kSearch, 2, 1});
  Call(slots::SearchStart, {kSearch, 2, 3, 5});
  Call(slots::QosSearchUpdate, {kSearch});
  ASSERT_EQ(Search().state, 1u);
  // The request points into the record itself, at the issued copies and not at the arrays the
  // setters fill. Parameters set while a search runs therefore leave the running request alone.
  const uint32_t properties = kSearch + static_cast<uint32_t>(offsetof(SessionSearchRecord, issued_properties));
  const uint32_t contexts = kSearch + static_cast<uint32_t>(offsetof(SessionSearchRecord, issued_contexts));
  // In order: a block of 36 bytes, procedure 0, user 2, 5 results wanted, 2 properties, 2
  // contexts, the two arrays, the buffer's size and address, and 3 users. One context was set by
  // the test and the other is the users' context the search adds. The size is 5 * 1326 + 8 = 6638
  // bytes, the 8 being the head.
  EXPECT_EQ(sent, (std::vector<uint32_t>{36, 0, 2, 5, 2, 2, properties, contexts, 5 * 1326 + 8,
                                         static_cast<uint32_t>(Search().results), 3}));
  EXPECT_EQ(sessions::Requests(kMsgSessionSearch), 1u) << "the size is found before anything is sent";
}

TEST_F(SessionSearchTest, OnlyCompatibleResultsAreProbedAndOnlyTheFirstTwenty) {
  std::vector<uint32_t> configs{0, kConfig + 1};
  configs.resize(26, kConfig);  // results 2..25 and result 0 match: 25
  HoldResults(configs);
  std::vector<uint32_t> ids;
  uint32_t count = 0, out = 0, probes = 0;
  // Stands in for the system's lookup and keeps what it was asked: the number of hosts, the list
  // of session id addresses, the probes per host and the address that receives the result record.
  // Returning 0 accepts the lookup.
  Double(slots::__imp__XNetQosLookup, [&](PPCContext& c, uint8_t* b) {
    count = c.r3.u32;
    for (uint32_t k = 0; k < count; ++k) ids.push_back(Load32(b, c.r5.u32 + 4 * k));
    probes = c.r10.u32;
    out = StackArgument(b, c, 12);
    c.r3.u64 = 0;
  });
  Call(slots::SessionSearchComplete, {kSearch});
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(probes, 6u);
  // The system is given the address of the record's own qos field, so the result record's address
  // arrives there without a further copy.
  EXPECT_EQ(out, kSearch + offsetof(SessionSearchRecord, qos));
  EXPECT_EQ(Search().lookup_running, 1u);
  // Lookup slots are numbered apart from results, and lookup_result maps one to the other. Result
  // 0 has no configuration property and is kept, result 1 is skipped, so slot 1 is result 2 and
  // slot 19 is result 20.
  EXPECT_EQ(Search().lookup_result[0], 0u);
  EXPECT_EQ(Search().lookup_result[1], 2u);  // result 1 carries another configuration
  EXPECT_EQ(Search().lookup_result[19], 20u);
  // Slot 1 must point at result 2 in three places: the session id at the result's start, the host
  // address 8 bytes in and the key 44 bytes in.
  EXPECT_EQ(ids[1], kResults + 8 + kSearchResultBytes * 2);
  EXPECT_EQ(Search().lookup_host[1], kResults + 8 + kSearchResultBytes * 2 + 8);
  EXPECT_EQ(Search().lookup_key[1], kResults + 8 + kSearchResultBytes * 2 + 44);
  // With probing on, a compatible result is not yet an entry; it becomes one when its host's data
  // arrives.
  EXPECT_EQ(Search().entry_count, 0u);
  // A refused lookup leaves nothing to probe.
  Double(slots::__imp__XNetQosLookup, [](PPCContext& c, uint8_t*) { c.r3.u64 = 87; });
  // Completes the same results a second time. The first lookup left a count of 20 and the running
  // flag set, so both zeros below come from the refusal.
  Call(slots::SessionSearchComplete, {kSearch});
  EXPECT_EQ(Search().lookup_count, 0u);
  EXPECT_EQ(Search().lookup_running, 0u);
}

TEST_F(SessionSearchTest, WithProbingOffEveryCompatibleResultIsAnUnratedEntry) {
  Search().probe = 0;
  // Twenty-three results, of which result 0 has another configuration and result 1 has none.
  // Results 1 to 22 are compatible, and the twenty places are taken by results 1 to 20.
  std::vector<uint32_t> configs{kConfig + 1, 0};
  configs.resize(23, kConfig);
  HoldResults(configs);
  Call(slots::SessionSearchComplete, {kSearch});
  EXPECT_EQ(Search().entry_count, 20u);
  EXPECT_EQ(Search().entry_result[0], 1u);
  EXPECT_EQ(Search().entry_result[19], 20u);
  // Entry 5 is result 6. No host was asked, so the entry carries the configuration value, is not
  // marked as ranked and stays unrated.
  EXPECT_EQ(Search().entry_data[5], kConfig);
  EXPECT_EQ(Search().entry_ranked[5], 0u);
  EXPECT_EQ(Search().entry_rating[5], kRatingUnrated);
}

TEST_F(SessionSearchTest, ProbedHostsBecomeEntriesOnceAndAreRatedByRoundTripAndTheSlowerDirection) {
  struct Case {
    uint16_t rtt;
    uint32_t up, down, rating;
  };
  // Values on both sides of the limits. 200 ms with 131072 both ways is good, and 201 ms drops to
  // fair. At 300 ms the slower direction, 65536, is still enough for fair, however fast the other
  // one is. 301 ms is poor, and so is 65535 in either direction, even at 10 ms.
  const Case cases[] = {
      {200, 131072, 131072, kRatingGood}, {201, 131072, 131072, kRatingFair}, {300, 65536, 1000000, kRatingFair},
      {301, 131072, 131072, kRatingPoor}, {250, 131072, 65535, kRatingPoor}, {10, 65535, 131072, kRatingPoor},
  };
  // One host more than there are cases: the seventh answers with data of the wrong size, so six
  // entries are expected.
  const uint32_t n = static_cast<uint32_t>(std::size(cases)) + 1;
  HoldResults(std::vector<uint32_t>(n, kConfig));
  // Hands the search a result record that the test owns, so the test can play the system by
  // editing it between two updates.
  Double(slots::__imp__XNetQosLookup, [](PPCContext& c, uint8_t* b) {
    Store32(b, StackArgument(b, c, 12), kQosRecord);
    c.r3.u64 = 0;
  });
  auto& release = Double(slots::__imp__XNetQosRelease);
  Call(slots::SessionSearchComplete, {kSearch});
  // The head's first word is the number of hosts and the second the number still pending. The
  // lookup is kept while the second is not 0.
  WriteU32(kQosRecord, n);
  WriteU32(kQosRecord + 4, n);
  // The hosts' data lies where the system puts it, odd addresses too.
  const uint32_t data = kQosRecord + 0x400, odd_data = kQosRecord + 0x501;
  for (const uint32_t at : {data, odd_data}) {
    // The first word of a host's data becomes entry_data and the byte at offset 8 becomes
    // entry_ranked, as the checks after frame 1 show.
    WriteU32(at, 0xABCD);
    WriteU8(at + 8, 1);
  }
  // Frame 1: data from every host but the last; none complete.
  for (uint32_t k = 0; k + 1 < n; ++k) {
    // Data without the complete flag: the host already becomes an entry, but its rating has to
    // wait for the finished probe.
    Qos(k).flags = kQosContacted | kQosDataReceived;
    Qos(k).data_size = kQosListenBytes;
    Qos(k).data = k % 2 == 0 ? data : odd_data;
  }
  Qos(n - 1).flags = kQosContacted | kQosDataReceived;
  Qos(n - 1).data_size = 8;  // another size never becomes an entry
  Qos(n - 1).data = data;
  Call(slots::QosSearchUpdate, {kSearch});
  ASSERT_EQ(Search().entry_count, n - 1);
  // Host 0 has its data at the aligned address and host 1 at the odd one; both must read the same.
  for (uint32_t k : {0u, 1u}) {
    EXPECT_EQ(Search().entry_data[k], 0xABCDu) << k;
    EXPECT_EQ(Search().entry_ranked[k], 1u) << k;
  }
  EXPECT_EQ(Search().entry_rating[0], kRatingUnrated);
  // Frame 2: the same data again and every probe complete.
  for (uint32_t k = 0; k < n; ++k) {
    // The data flag stays set, so the update meets the same answers again. The entry count must
    // stay at six, with the ratings filled into the entries that exist.
    Qos(k).flags |= kQosComplete;
    if (k + 1 < n) {
      Qos(k).rtt_median = cases[k].rtt;
      Qos(k).up_bits = cases[k].up;
      Qos(k).down_bits = cases[k].down;
    }
  }
  // Nothing pending any more is what makes the next update release the record. It must also clear
  // qos and lookup_running, or a later update would read a record already given back.
  WriteU32(kQosRecord + 4, 0);
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(Search().entry_count, n - 1);
  for (uint32_t k = 0; k + 1 < n; ++k)
    EXPECT_EQ(Search().entry_rating[k], cases[k].rating) << cases[k].rtt << " ms " << cases[k].down;
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(release.last().r[0], kQosRecord);
  EXPECT_EQ(Search().lookup_running, 0u);
  EXPECT_EQ(Search().qos, 0u);
}

TEST_F(SessionSearchTest, ARequestWaitsForTheResetWhileResultsArePresent) {
  HoldResults({kConfig});
  // State 2 means that results are held, so the update leaves the new request standing and sends
  // nothing.
  Call(slots::SearchStart, {kSearch, 0, 1, 10});
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(sessions::Requests(kMsgSessionSearch), 0u);
  EXPECT_EQ(Search().requested, 1u);
  // The held buffer did not come from the heap, so the free is stubbed before the reset gives it
  // back.
  Double(slots::GameFree);
  Call(slots::SessionSearchReset, {kSearch});
  EXPECT_EQ(Search().state, 0u);
  EXPECT_EQ(Search().results, 0u);
  EXPECT_EQ(Search().requested, 0u);  // the reset also drops the request
  // A reset while searching only marks the results to be dropped.
  Call(slots::SearchStart, {kSearch, 0, 1, 10});
  Call(slots::QosSearchUpdate, {kSearch});
  ASSERT_EQ(Search().state, 1u);
  // The running request still holds the address of the results buffer, so the reset may not free
  // it yet. It sets cancel, and the update that sees the completion drops the results and goes to
  // state 0, not 2.
  Call(slots::SessionSearchReset, {kSearch});
  EXPECT_EQ(Search().state, 1u);
  EXPECT_EQ(Search().cancel, 1u);
  sessions::Pump(base());
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(Search().state, 0u);
  EXPECT_EQ(Search().cancel, 0u);
}

// A result's fourth word, and the sum of all its slots through the table,
// so the class's own counts make it.
TEST_F(SessionSearchTest, AResultsFilledPrivateWordAndItsSlotSum) {
  HoldResults({kConfig, kConfig});
  auto& r = View<SearchResult>(base(), kResults + 8 + kSearchResultBytes);
  r.open_public = 1, r.open_private = 2, r.filled_public = 3, r.filled_private = 4;
  EXPECT_EQ(Call(slots::SessionSearchResultWordD, {kSearch, 1}).u32(), 4u);
  // Result 0 was cleared by HoldResults, so the 0 shows that the index selects the result.
  EXPECT_EQ(Call(slots::SessionSearchResultWordD, {kSearch, 0}).u32(), 0u);
  // Replacement counts that depend on the index: for result 1 they give 101 and 20. Adding up the
  // result's own four words would give 10, so a sum of 121 proves that the method calls through
  // the class table.
  PPCFunc* open = [](PPCContext& c, uint8_t*) { c.r3.u64 = 100 + c.r4.u32; };
  PPCFunc* filled = [](PPCContext& c, uint8_t*) { c.r3.u64 = 20 * c.r4.u32; };
  WriteU32(kSessionSearchClass + 4 * kSearchSlotAllOpen, BindHost(base(), open));
  WriteU32(kSessionSearchClass + 4 * kSearchSlotAllFilled, BindHost(base(), filled));
  const uint32_t sum = ReadU32(kSessionSearchClass + 4 * kSearchSlotAllSlots);
  ASSERT_NE(sum, 0u);
  EXPECT_EQ(Call(sum, {kSearch, 1}).u32(), 101u + 20u);
}

// The deleting destructors in slot 0: the search object's releases its
// lookup and then, as the base's, its results; bit 0 frees the record.
TEST_F(SessionSearchTest, TheDestructorsReleaseTheLookupAndTheResults) {
  auto& freed = Double(slots::GameFree);
  auto& released = Double(slots::__imp__XNetQosRelease);
  InstallFunctionTable();
  HoldResults({kConfig});
  Search().lookup_running = 1;
  Search().qos = kQosRecord;
  // The argument 1 has bit 0 set, so the record itself is freed too. The call returns the record's
  // address all the same.
  EXPECT_EQ(Call(ReadU32(kSessionSearchClass), {kSearch, 1}).u32(), kSearch);
  EXPECT_EQ(released.count(), 1u);
  EXPECT_EQ(Search().qos, 0u);
  // The results go first and the record last, because the record holds the results' address. The
  // doubled free leaves the memory in place, which is why the record can still be read below.
  ASSERT_EQ(freed.count(), 2u);
  EXPECT_EQ(freed.calls[0].r[0], kResults);
  EXPECT_EQ(freed.calls[1].r[0], kSearch);
  // The base's destructor runs last and leaves its own class in the record.
  EXPECT_EQ(Search().class_word, kSearchRequestClass);
  EXPECT_EQ(Search().results, 0u);
  HoldResults({kConfig});
  // With bit 0 clear the base's destructor frees the results and leaves the record alone, so the
  // count goes from 2 to 3 and not to 4.
  Call(ReadU32(kSearchRequestClass), {kSearch, 0});
  EXPECT_EQ(released.count(), 1u) << "the base has no lookup";
  ASSERT_EQ(freed.count(), 3u);
  EXPECT_EQ(freed.last().r[0], kResults);
}

// The base operations of a search request over one result: properties by
// id and type, contexts by id, both only within their counts, the result's
// parts, and the buffer given back once.
// Construction over a record that held anything: every count and flag at
// its start value, the probe flag 1, the class installed.
TEST_F(SessionSearchTest, ConstructionClearsEveryCountAndFlagAndSetsTheProbeFlag) {
  constexpr uint32_t kFresh = 0x50580000;
  // A record of its own, filled with a pattern, because the one from SetUp is already constructed.
  // A field the constructor missed would read 0xA5A5A5A5.
  for (uint32_t i = 0; i < sizeof(SessionSearchRecord); i += 4) WriteU32(kFresh + i, 0xA5A5A5A5);
  EXPECT_EQ(Call(slots::SessionQueryInit, {kFresh}).u32(), kFresh);
  // A view of guest memory and not a copy, so the checks after the reset see the new values
  // through it.
  const auto& q = View<SessionSearchRecord>(base(), kFresh);
  EXPECT_EQ(q.class_word, kSessionSearchClass);
  EXPECT_EQ((std::vector<uint32_t>{q.state, q.results, q.cancel, q.entry_count, q.property_count, q.context_count,
                                   q.issued, q.lookup_running, q.lookup_count, q.qos, q.requested, q.user, q.users,
                                   q.max_results}),
            std::vector<uint32_t>(14, 0));
  EXPECT_EQ(q.probe, 1u);
  // The reset between searches empties the counts again.
  View<SessionSearchRecord>(base(), kFresh).property_count = 3;
  View<SessionSearchRecord>(base(), kFresh).context_count = 2;
  View<SessionSearchRecord>(base(), kFresh).entry_count = 4;
  Call(slots::SessionSearchReset, {kFresh});
  EXPECT_EQ((std::vector<uint32_t>{q.entry_count, q.property_count, q.context_count, q.issued, q.lookup_count,
                                   q.requested}),
            std::vector<uint32_t>(6, 0));
}

TEST_F(SessionSearchTest, TheBaseOperationsReadAResultWithinItsCounts) {
  HoldResults({0});
  auto& r = View<SearchResult>(base(), kResults + 8);
  r.open_public = 1;
  r.open_private = 2;
  r.filled_public = 3;
  r.filled_private = 4;
  // The service places its properties anywhere, odd addresses too.
  const uint32_t props = kProps + 0x301, contexts = kProps + 0x400, found = kEntryOut;
  struct P {
    uint32_t id;
    uint8_t type;
    uint64_t value;
  };
  // The type decides how the value lies at offset 16: type 1 as one word, type 2 as two words with
  // the high one first, type 4 as 6 followed by an address. For id 0x20 the two words are 1 and
  // 0x23456789.
  const P ps[4] = {{0x10, 1, 77}, {0x20, 2, 0x123456789ull}, {0x30, 4, 0x0000000650560000ull}, {0x40, 1, 99}};
  for (uint32_t k = 0; k < 4; ++k) {
    WriteU32(props + 24 * k, ps[k].id);
    WriteU8(props + 24 * k + 8, ps[k].type);
    if (ps[k].type == 1) WriteU32(props + 24 * k + 16, static_cast<uint32_t>(ps[k].value));
    if (ps[k].type == 2) {
      WriteU32(props + 24 * k + 16, static_cast<uint32_t>(ps[k].value >> 32));
      WriteU32(props + 24 * k + 20, static_cast<uint32_t>(ps[k].value));
    }
    if (ps[k].type == 4) {
      WriteU32(props + 24 * k + 16, 6);
      WriteU32(props + 24 * k + 20, 0x50560000);
    }
  }
  r.property_count = 3;  // the fourth lies past the count
  r.properties = props;
  const uint32_t cs[2][2] = {{5, 50}, {6, 60}};
  for (uint32_t k = 0; k < 2; ++k) {
    WriteU32(contexts + 8 * k, cs[k][0]);
    WriteU32(contexts + 8 * k + 4, cs[k][1]);
  }
  r.context_count = 1;  // the second lies past the count
  r.contexts = contexts;

  struct Get {
    const rex::GuestFunctionSlot* slot;
    uint32_t id;
    uint64_t value;
    uint8_t found;
  };
  // The 32-bit getter answers for id 0x10 and reports not found both for 0x20, which has another
  // type, and for 0x40, which lies past the count. Context 6 is likewise past its count.
  const Get gets[] = {{&slots::SearchRequestInt32Get, 0x10, 77, 1}, {&slots::SearchRequestInt32Get, 0x20, 0, 0},
                      {&slots::SearchRequestInt32Get, 0x40, 0, 0}, {&slots::SearchRequestContextGet, 5, 50, 1},
                      {&slots::SearchRequestContextGet, 6, 0, 0}};
  for (const Get& g : gets) {
    SCOPED_TRACE(testing::Message() << g.slot->name() << " " << g.id);
    // Neither 0 nor 1, so the getter has to write the found byte on a miss as well as on a hit.
    WriteU8(found, 0xEE);
    EXPECT_EQ(Call(*g.slot, {kSearch, 0, g.id, found}).r3, g.value);
    EXPECT_EQ(ReadU8(found), g.found);
  }
  // The find goes by id alone: it returns the address of 0x20, the second property, although the
  // 32-bit getter refuses its type.
  EXPECT_EQ(Call(slots::SearchRequestPropertyFind, {kSearch, 0, 0x20}).u32(), props + 24);
  EXPECT_EQ(Call(slots::SearchRequestPropertyFind, {kSearch, 0, 0x40}).u32(), 0u);

  EXPECT_EQ(Call(slots::SessionSearchResultWordD, {kSearch, 0}).u32(), 4u) << "the filled private slots";
  EXPECT_EQ(Call(slots::SearchRequestResultAddr, {kSearch, 0}).u32(), kResults + 8);
  EXPECT_EQ(Call(slots::SearchRequestKeyAddr, {kSearch, 0}).u32(), kResults + 8 + 44);
  EXPECT_EQ(Call(slots::SearchRequestHostAddr, {kSearch, 0}).u32(), kResults + 8 + 8);
  EXPECT_EQ(Call(slots::SearchRequestResultCount, {kSearch}).u32(), 1u);
  // While a search runs its buffer is not yet readable, so the count is 0 even though the head
  // says 1.
  Search().state = 1;
  EXPECT_EQ(Call(slots::SearchRequestResultCount, {kSearch}).u32(), 0u);

  auto& freed = Double(slots::GameFree);
  Call(slots::SearchRequestResultsFree, {kSearch});
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], kResults);
  EXPECT_EQ(Search().results, 0u);
  // The first call cleared the address, and that is what keeps the second from freeing the buffer
  // again.
  Call(slots::SearchRequestResultsFree, {kSearch});
  EXPECT_EQ(freed.count(), 1u) << "nothing to give back";
}

TEST_F(SessionSearchTest, EntryPropertiesAreStoredLeastSignificantByteFirstAndZeroWhenMissing) {
  HoldResults({kConfig});
  auto& r = View<SearchResult>(base(), kResults + 8);
  // The properties 0x10000002, 0x10000003 and 0x10000005 with the values 0x01020304 to 0x01020306;
  // 0x10000004 is left out on purpose.
  for (uint32_t k = 0; k < 3; ++k) {
    auto& p = View<SearchProperty>(base(), kProps + 0x100 + 24 * k);
    p.id = k == 2 ? 0x10000005u : 0x10000002u + k;
    p.type = 1;
    p.value = 0x01020304u + k;
  }
  r.property_count = 3;
  r.properties = kProps + 0x100;
  Search().entry_count = 1;
  // An entry reaches its result through entry_result, so the mapping has to be set along with the
  // count.
  Search().entry_result[0] = 0;
  Call(slots::SearchEntryPropertiesGet, {kSearch, 0, kEntryOut});
  // Four words for the ids 0x10000002 to 0x10000005. The first, 0x01020304, comes out as 4, 3, 2,
  // 1, and the missing third as four zero bytes.
  const uint8_t expected[16] = {4, 3, 2, 1, 5, 3, 2, 1, 0, 0, 0, 0, 6, 3, 2, 1};
  for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(ReadU8(kEntryOut + b), expected[b]) << b;
  // The copy asks for no found byte: nothing is written at the foot of memory.
  for (uint32_t a = 0; a < 8; ++a) EXPECT_EQ(ReadU8(a), 0u) << a;
  EXPECT_EQ(Call(slots::SearchResultCountGet, {kSearch}).u32(), 1u);
  // These accessors return addresses inside the results buffer, so what they return is good only
  // while the results are held.
  EXPECT_EQ(Call(slots::SearchEntrySessionIdGet, {kSearch, 0}).u32(), kResults + 8);
  EXPECT_EQ(Call(slots::StatusEntryCallB, {kSearch, 0}).u32(), kResults + 8 + 44);
  EXPECT_EQ(Call(slots::SearchEntryHostAddressGet, {kSearch, 0}).u32(), kResults + 8 + 8);
}

// A host that listens is found by a searcher of the same console process,
// probed through the stand-in and rated from the link's figures.
TEST_F(SessionSearchTest, AListeningHostIsFoundProbedAndRated) {
  Host();
  Frame();
  ASSERT_EQ(Record().state, kSessionHosting);
  const uint32_t id = kRecord + static_cast<uint32_t>(offsetof(SessionRecord, info));
  // The twelve bytes the host answers with: the configuration word, a zero word and a 1 in the
  // byte at offset 8. The checks below find the first in entry_data and the last in entry_ranked.
  WriteU32(kScratch, kConfig);
  WriteU32(kScratch + 4, 0);
  WriteU32(kScratch + 8, 0x01000000);
  ASSERT_EQ(Call(slots::__imp__XNetQosListen, {id, kScratch, 12, 16384, 13}).u32(), 0u);
  // 150 ms and a slower direction of 140000 lie within the good limits of 200 ms and 131072.
  sessions::SetQosLink({150, 200000, 140000});
  Call(slots::SearchStart, {kSearch, 0, 1, 10});
  // The three updates have separate jobs: send the search, take its results and start the probe,
  // then take the answer. The service must be pumped between them, or the next update has nothing
  // to take.
  Call(slots::QosSearchUpdate, {kSearch});
  sessions::Pump(base());
  Call(slots::QosSearchUpdate, {kSearch});  // results in: the host is probed
  ASSERT_EQ(Search().lookup_running, 1u);
  sessions::Pump(base());
  Call(slots::QosSearchUpdate, {kSearch});
  ASSERT_EQ(Search().entry_count, 1u);
  EXPECT_EQ(Search().entry_data[0], kConfig);
  EXPECT_EQ(Search().entry_ranked[0], 1u);
  EXPECT_EQ(Search().entry_rating[0], kRatingGood);
  EXPECT_EQ(Search().lookup_running, 0u);
  // The entry's session id must match the hosting session's in all eight bytes.
  EXPECT_EQ(std::memcmp(rex::GuestToHost(base(), Call(slots::SearchEntrySessionIdGet, {kSearch, 0}).u32()),
                        rex::GuestToHost(base(), id), 8),
            0);
}


// The idle probe of one host: the first entry that was contacted and sent
// the twelve listen bytes gives the answer; once nothing is pending the
// lookup is released.
TEST_F(SessionSearchTest, TheHostProbeTakesTheFirstFullAnswerAndReleasesWhenNothingIsPending) {
  constexpr uint32_t kProbe = 0x50590000, kAnswers = 0x505A0000;
  Call(slots::QosHostProbeInit, {kProbe});
  auto& probe = View<QosHostProbeRecord>(base(), kProbe);
  EXPECT_EQ(probe.class_word, kQosHostProbeClass);
  auto& released = Double(slots::__imp__XNetQosRelease);
  // Writes answer k, with its two words and the ranked byte at offset 8, and points entry k at it.
  // Answers are 16 bytes apart so that they do not overlap.
  const auto answer_at = [&](uint32_t k, uint32_t word0, uint32_t word4, uint8_t ranked) {
    WriteU32(kAnswers + 16 * k, word0);
    WriteU32(kAnswers + 16 * k + 4, word4);
    WriteU8(kAnswers + 16 * k + 8, ranked);
    Qos(k).data = kAnswers + 16 * k;
  };
  struct Entry {
    uint8_t flags;
    uint16_t size;
  };
  // Only the fourth is whole; the fifth is whole too but comes after it.
  const Entry entries[] = {{kQosDataReceived | kQosComplete, 12},
                           {kQosContacted | kQosComplete, 12},
                           {kQosContacted | kQosDataReceived, 11},
                           {kQosContacted | kQosDataReceived, 12},
                           {kQosContacted | kQosDataReceived | kQosComplete, 12}};
  // The first entry was not contacted, the second has no data and the third is one byte short.
  // Each answer holds its own numbers, so 0x103, 0x203 and 4 identify the fourth as the one taken.
  for (uint32_t k = 0; k < 5; ++k) {
    Qos(k).flags = entries[k].flags;
    Qos(k).data_size = entries[k].size;
    answer_at(k, 0x100 + k, 0x200 + k, static_cast<uint8_t>(k + 1));
  }
  WriteU32(kQosRecord, 5);
  WriteU32(kQosRecord + 4, 1);  // one host still pending
  probe.qos = kQosRecord;
  // The record is in place but running is still 0, so the update must not read it.
  Call(slots::QosHostProbeUpdate, {kProbe});
  EXPECT_EQ(probe.answered, 0u) << "not running";
  probe.running = 1;
  Call(slots::QosHostProbeUpdate, {kProbe});
  EXPECT_EQ(probe.answered, 1u);
  EXPECT_EQ(probe.word0, 0x103u);
  EXPECT_EQ(probe.word4, 0x203u);
  EXPECT_EQ(probe.ranked, 4);
  // An answer alone does not end the lookup: one host is still pending, so the record is kept.
  EXPECT_EQ(probe.running, 1);
  EXPECT_EQ(probe.qos, kQosRecord);
  EXPECT_EQ(released.count(), 0u);
  WriteU32(kQosRecord + 4, 0);
  Call(slots::QosHostProbeUpdate, {kProbe});
  EXPECT_EQ(probe.word0, 0x103u) << "the first answer stays";
  EXPECT_EQ(probe.running, 0);
  EXPECT_EQ(probe.qos, 0u);
  ASSERT_EQ(released.count(), 1u);
  EXPECT_EQ(released.last().r[0], kQosRecord);
}

// Only the first twenty entries of the result are read.
TEST_F(SessionSearchTest, TheHostProbeReadsTwentyEntriesAtMost) {
  constexpr uint32_t kProbe = 0x50590000, kAnswer = 0x505A0000;
  Double(slots::__imp__XNetQosRelease);
  WriteU32(kAnswer, 0x77);
  // Entry 19 is the last one read. Entry 20 is there, as the count says 21, but its answer must be
  // passed over.
  for (uint32_t last : {0u, 19u, 20u}) {
    Call(slots::QosHostProbeInit, {kProbe});
    auto& probe = View<QosHostProbeRecord>(base(), kProbe);
    // The runs share one record, and the run before left 0x77 in word0. It is cleared by hand so
    // that the 0 expected for entry 20 means nothing was taken.
    probe.word0 = 0;
    for (uint32_t k = 0; k <= 20; ++k) Qos(k).flags = 0;
    Qos(last).flags = kQosContacted | kQosDataReceived;
    Qos(last).data_size = 12;
    Qos(last).data = kAnswer;
    WriteU32(kQosRecord, 21);
    WriteU32(kQosRecord + 4, 0);
    probe.qos = kQosRecord;
    probe.running = 1;
    Call(slots::QosHostProbeUpdate, {kProbe});
    EXPECT_EQ(probe.answered, last < 20 ? 1u : 0u) << last;
    EXPECT_EQ(probe.word0, last < 20 ? 0x77u : 0u) << last;
  }
}

// The system's result record lies where the system puts it: its header and
// entries read alike at an odd address, in the search's lookup and in the
// host probe.
TEST_F(SessionSearchTest, AResultRecordAtAnOddAddressReadsAsAnAlignedOne) {
  constexpr uint32_t kProbe = 0x50590000, kAnswer = 0x505A0000;
  WriteU32(kAnswer, 0xABCD);
  WriteU32(kAnswer + 4, 0x1234);
  WriteU8(kAnswer + 8, 1);
  Double(slots::__imp__XNetQosRelease);
  for (const uint32_t record : {kQosRecord, kQosRecord + 0x1001}) {
    // One host, contacted with its twelve bytes; nothing pending.
    const uint32_t entry = record + kQosResultHeader;
    // Clearing the head also sets the pending count to 0, so one update can add the entry, rate it
    // and release the lookup.
    rex::FillBytes(base(), record, 0, kQosResultHeader + sizeof(QosResultEntry));
    WriteU32(record + offsetof(QosResultHead, count), 1);
    WriteU8(entry + offsetof(QosResultEntry, flags), kQosContacted | kQosDataReceived | kQosComplete);
    WriteU16(entry + offsetof(QosResultEntry, data_size), kQosListenBytes);
    WriteU32(entry + offsetof(QosResultEntry, data), kAnswer);
    WriteU16(entry + offsetof(QosResultEntry, rtt_median), 100);
    WriteU32(entry + offsetof(QosResultEntry, up_bits), 131072);
    WriteU32(entry + offsetof(QosResultEntry, down_bits), 131072);
    // Builds the record anew for each address, since the first pass leaves an entry behind. This
    // has to come before HoldResults, because construction would clear the state and the results
    // address again.
    Call(slots::SessionQueryInit, {kSearch});
    HoldResults({kConfig});
    Double(slots::__imp__XNetQosLookup, [record](PPCContext& c, uint8_t* b) {
      Store32(b, StackArgument(b, c, 12), record);
      c.r3.u64 = 0;
    });
    Call(slots::SessionSearchComplete, {kSearch});
    Call(slots::QosSearchUpdate, {kSearch});
    ASSERT_EQ(Search().entry_count, 1u) << record;
    EXPECT_EQ(Search().entry_data[0], 0xABCDu) << record;
    EXPECT_EQ(Search().entry_ranked[0], 1u) << record;
    EXPECT_EQ(Search().entry_rating[0], kRatingGood) << record;
    Call(slots::QosHostProbeInit, {kProbe});
    auto& probe = View<QosHostProbeRecord>(base(), kProbe);
    // The search has released this record by now, but the release is doubled and the bytes are
    // unchanged, so the host probe can read the same one.
    probe.qos = record;
    probe.running = 1;
    Call(slots::QosHostProbeUpdate, {kProbe});
    EXPECT_EQ(probe.answered, 1u) << record;
    EXPECT_EQ(probe.word4, 0x1234u) << record;
    EXPECT_EQ(probe.running, 0u) << record;
  }
}

TEST_F(SessionSearchTest, EntryDataWordWrapsItsIndexAtTwenty) {
  // The words are written straight into the record and entry_count is still 0, so the accessor
  // does not check the index against it. It wraps by twenty: 20 reads word 0 and 39 reads word 19.
  Search().entry_data[0] = 0xA0;
  Search().entry_data[19] = 0xB9;
  EXPECT_EQ(Call(slots::SearchEntryDataWordGet, {kSearch, 19}).u32(), 0xB9u);
  EXPECT_EQ(Call(slots::SearchEntryDataWordGet, {kSearch, 20}).u32(), 0xA0u);
  EXPECT_EQ(Call(slots::SearchEntryDataWordGet, {kSearch, 39}).u32(), 0xB9u);
}


// A search the service refuses, or one that completes with a failure, gives
// its results buffer back and leaves the search idle without completing.
TEST_F(SessionSearchTest, ARefusedOrFailedSearchGivesItsBufferBackAndDoesNotComplete) {
  // Doubled to count its calls: neither the refusal nor the failure may reach it.
  auto& complete = Double(slots::SessionSearchComplete);
  auto& freed = Double(slots::GameFree);
  sessions::FailNextStart(kMsgSessionSearch);
  Call(slots::SearchStart, {kSearch, 0, 1, 2});
  Call(slots::QosSearchUpdate, {kSearch});
  // The request was made and refused within one update. The buffer had been taken before that, so
  // this same update has to give it back.
  EXPECT_EQ(sessions::Requests(kMsgSessionSearch), 1u);
  EXPECT_EQ(Search().state, 0u);
  EXPECT_EQ(Search().results, 0u);
  EXPECT_EQ(freed.count(), 1u);

  sessions::FailNextCompletion(kMsgSessionSearch);
  Call(slots::SearchStart, {kSearch, 0, 1, 2});
  Call(slots::QosSearchUpdate, {kSearch});
  ASSERT_EQ(Search().state, 1u);
  ASSERT_NE(Search().results, 0u);
  // Sets the mark a reset would leave during a search. The failure path has to clear it too, or it
  // would still be standing when the next search completes.
  Search().cancel = 1;
  sessions::Pump(base());
  Call(slots::QosSearchUpdate, {kSearch});
  EXPECT_EQ(sessions::Requests(kMsgSessionSearch), 2u) << "not asked again";
  EXPECT_EQ(Search().state, 0u);
  EXPECT_EQ(Search().cancel, 0u);
  EXPECT_EQ(Search().results, 0u);
  EXPECT_EQ(freed.count(), 2u);
  EXPECT_EQ(complete.count(), 0u);
}

}  // namespace
}  // namespace tb::test
