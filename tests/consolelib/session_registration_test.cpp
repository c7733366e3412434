// The match registration of the session service and the bandwidth probe and
// link status of the network library.
#include <vector>

#include <gtest/gtest.h>

#include "consolelib/net_library.h"
#include "consolelib/net_qos.h"
#include "consolelib/session_service.h"
#include "consolelib/system_heap.h"
#include "consolelib/user_services.h"
#include "rex/memory.h"
#include "rex/thread.h"
#include "support/guest_bench.h"

namespace tb::test {
namespace {

namespace ss = tb::sessions;

constexpr uint32_t kBlock = 0x40100000, kList = 0x40100100, kRecord = 0x40100200, kHandleWord = 0x40100300,
                   kSizeWord = 0x40100400, kBuffer = 0x40200000, kResultsWord = 0x40100500;
constexpr uint64_t kUser = 0x0009000000000A01ull;

// Gives each test a session with four public slots and three joined members, the first of them the
// signed-in local user. Messages go through one block at kBlock, which every request overwrites.
class SessionRegistrationTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ss::Reset();
    user_services::Reset();
    user_services::SetUser(0, {user_services::kSignedInOnline, "Ann", kUser, {}});
    // The handle is turned into an object address, and that address, not the handle, is what a
    // message block carries in its first word.
    Call(slots::__imp__XamSessionCreateHandle, {kHandleWord});
    Call(slots::__imp__XamSessionRefObjByHandle, {ReadU32(kHandleWord), kBlock});
    object_ = ReadU32(kBlock);
    WriteU32(kBlock + 4, 0x007);
    WriteU32(kBlock + 8, 4);
    WriteU32(kBlock + 16, 0);
    // The session's information written at kList is 60 bytes: an 8-byte id, a 36-byte host address
    // and a 16-byte key. The second output address, 64 bytes on, therefore clears it.
    WriteU32(kBlock + 20, kList);
    WriteU32(kBlock + 24, kList + 64);
    EXPECT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock), ss::kSuccess);
    for (uint64_t id : {uint64_t{kUser}, uint64_t{0x0009000000000B02ull}, uint64_t{0x0009000000000C03ull}}) {
      rex::Store64(base(), kList + 512, id);
      WriteU32(kBlock + 4, 1);
      WriteU32(kBlock + 8, kList + 512);
      // The local users' list stays 0 because a block that names both ids and users is refused.
      WriteU32(kBlock + 12, 0);
      WriteU32(kBlock + 16, 0);
      EXPECT_EQ(Send(ss::kMsgJoin, ss::kMemberBlock), ss::kSuccess);
    }
  }
  // ForgetQos works on the bench's guest memory, so it runs before the base class takes the bench
  // down.
  void TearDown() override {
    ss::Reset();
    user_services::Reset();
    netlib::ForgetQos(base());
    GuestBench::TearDown();
  }
  // Stores the object again on each call, so a test may change object_ between requests. With
  // record 0 the return value is the final answer; with a record an accepted request returns
  // kPending and its end is read from the record.
  uint32_t Send(uint32_t message, uint32_t size, uint32_t record = 0) {
    WriteU32(kBlock, object_);
    return Call(slots::__imp__XMsgStartIORequest, {ss::kSessionService, message, record, kBlock, size}).u32();
  }
  // The size word works both ways: it goes in as the buffer's capacity and comes back as the size
  // needed when that is too small. It is rewritten on each call, so an earlier answer does not
  // leak into the next request.
  uint32_t Register(uint32_t size, uint32_t buffer, uint32_t record) {
    WriteU32(kBlock + 4, 0);
    rex::Store64(base(), kBlock + 8, 0x1234);
    WriteU32(kBlock + 16, kSizeWord);
    WriteU32(kBlock + 20, buffer);
    WriteU32(kSizeWord, size);
    return Send(ss::kMsgRegister, ss::kRegistrationBlock, record);
  }
  uint32_t object_ = 0;
};

TEST_F(SessionRegistrationTest, TheFirstCallLearnsTheSizeAndTheSecondListsTheMembers) {
  // No record is given, so the refusal comes back directly and the needed size can be read at
  // once.
  EXPECT_EQ(Register(0, 0, 0), ss::kBufferTooSmall);
  EXPECT_EQ(ReadU32(kSizeWord), 3592u);
  EXPECT_EQ(Register(3591, kBuffer, 0), ss::kBufferTooSmall) << "one byte short";
  // The member left out is the middle one of the three, so the list has to close the gap: entry 1
  // must be the third member.
  ss::LeaveOutOfRegistration(0x0009000000000B02ull);
  // With one poll set, the request stays pending until the single Pump below.
  ss::SetCompletionPolls(1);
  // Fills the whole buffer with a pattern, so the zero words checked in each entry must really
  // have been written.
  for (uint32_t at = 0; at < 3592; at += 4) WriteU32(kBuffer + at, 0xA5A5A5A5);
  EXPECT_EQ(Register(3592, kBuffer, kRecord), ss::kPending);
  EXPECT_EQ(ReadU32(kRecord), ss::kPending);
  ss::Pump(base());
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kSuccess);
  ASSERT_EQ(ReadU32(kBuffer), 2u);
  const uint32_t registrants = ReadU32(kBuffer + 4);
  // The list begins with a count and a pointer to the entries, 8 bytes together; the entries may
  // not overlap them.
  EXPECT_GE(registrants, kBuffer + 8);
  EXPECT_EQ(rex::Load64(base(), registrants), kUser);
  // Entries are 24 bytes: the id at 0, a zero word at 8, the number 1 at 12, a pointer at 16 and a
  // zero word at 20.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t e = registrants + 24 * i;
    EXPECT_EQ(ReadU32(e + 8), 0u) << i;
    EXPECT_EQ(ReadU32(e + 12), 1u) << i;
    EXPECT_EQ(ReadU32(e + 20), 0u) << i;
  }
  // The pointer at 16 leads to a separate 8-byte copy of the member's id. For entry 1 it is read
  // at 24 + 16 = 40 bytes from the first entry.
  EXPECT_EQ(rex::Load64(base(), ReadU32(registrants + 16)), kUser);
  EXPECT_EQ(rex::Load64(base(), ReadU32(registrants + 24 + 16)), 0x0009000000000C03ull);
  EXPECT_EQ(rex::Load64(base(), registrants + 24), 0x0009000000000C03ull) << "the left-out member is not listed";
  // The last id must end inside the 3592 bytes the caller offered.
  EXPECT_LE(ReadU32(registrants + 24 + 16) + 8, kBuffer + 3592);
}

TEST_F(SessionRegistrationTest, ARegistrationWithoutASessionCompletesWithFailure) {
  // A session the directory no longer has, then a handle that never had one.
  ss::UseDirectory(ss::MakeLocalDirectory());
  ASSERT_FALSE(ss::CurrentDirectory().Find(*ss::SessionOfHandle(ReadU32(kHandleWord))));
  // With no polls the request ends within the call, yet the call still returns kPending; the
  // failure shows only in the record.
  ss::SetCompletionPolls(0);
  for (uint32_t at = 0; at < 8; at += 4) WriteU32(kBuffer + at, 0xA5A5A5A5);
  EXPECT_EQ(Register(3592, kBuffer, kRecord), ss::kPending);
  EXPECT_NE(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kSuccess);
  EXPECT_EQ(ReadU32(kBuffer), 0xA5A5A5A5u) << "no list is written";
  Call(slots::__imp__XamSessionCreateHandle, {kHandleWord});
  Call(slots::__imp__XamSessionRefObjByHandle, {ReadU32(kHandleWord), kBlock});
  // No create message follows this new handle, so its object has no session behind it.
  object_ = ReadU32(kBlock);
  ss::SetCompletionPolls(0);
  EXPECT_EQ(Register(3592, kBuffer, kRecord), ss::kPending);
  EXPECT_NE(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kSuccess);
  // Without a record, a block one byte short is answered directly.
  EXPECT_EQ(Send(ss::kMsgRegister, ss::kRegistrationBlock - 1), ss::kBadParameter);
}

// Forgets the lookup results after each test, so one that stops early at an ASSERT does not leave
// its blocks to the next test's live count.
class NetQosTest : public GuestBench {
 protected:
  void TearDown() override {
    netlib::ForgetQos(base());
    GuestBench::TearDown();
  }
};

TEST_F(NetQosTest, TheProbeMeasuresTheConfiguredRatesAndIsReleasedOnce) {
  netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 777, .down_bits_per_second = 888, .immediate = false});
  ASSERT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 0u);
  const uint32_t results = ReadU32(kResultsWord);
  // The results block starts with the number of entries and the number still pending; 24-byte
  // entries follow from offset 8. In an entry the flags byte is at 0, probes sent at 2, received
  // at 4, data size at 6, data address at 8, round trips at 12 and 14, and the up and down rates
  // at 16 and 20.
  EXPECT_EQ(ReadU32(results), 1u);
  EXPECT_EQ(ReadU32(results + 4), 1u) << "pending";
  EXPECT_EQ(ReadU8(results + 8) & netlib::kQosComplete, 0);
  netlib::CompleteQosLookups(base());
  EXPECT_EQ(ReadU32(results + 4), 0u);
  EXPECT_EQ(ReadU8(results + 8) & netlib::kQosComplete, netlib::kQosComplete);
  EXPECT_EQ(ReadU32(results + 8 + 16), 777u);
  EXPECT_EQ(ReadU32(results + 8 + 20), 888u);
  EXPECT_EQ(ReadU16(results + 8 + 2), 4u) << "probes sent";
  EXPECT_EQ(ReadU16(results + 8 + 4), 4u) << "probes received: none lost";
  EXPECT_EQ(ReadU16(results + 8 + 12), 1u) << "the least round trip, in ms";
  EXPECT_EQ(ReadU16(results + 8 + 14), 1u) << "the median round trip, in ms";
  EXPECT_EQ(netlib::LiveQosResults(base()), 1u);
  Call(slots::__imp__XNetQosRelease, {results});
  // Neither a second release of the same block nor the release of an address never handed out may
  // disturb the live count, which has to end at 0.
  Call(slots::__imp__XNetQosRelease, {results});
  Call(slots::__imp__XNetQosRelease, {0x12345678});
  EXPECT_EQ(netlib::LiveQosResults(base()), 0u);
  // The refusal code set here is returned unchanged as the lookup's own answer.
  netlib::SetQosServiceAnswer(base(), {.refuse = 5});
  EXPECT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 5u);
}

// An immediate answer is measured in the lookup; an unmeasured one completes
// with nothing received and no rates. Either way the entry's data stays
// empty.
TEST_F(NetQosTest, AnImmediateAnswerIsMeasuredAtOnceAndAnUnmeasuredOneEndsEmpty) {
  // Both cases configure the same rates, 777 and 888. The unmeasured one must still report 0 for
  // each, so configured rates do not show through without a measurement.
  struct Case {
    bool unmeasured;
    uint8_t flags;
    uint16_t received;
    uint32_t up, down;
  };
  for (const Case& c : {Case{false, netlib::kQosComplete, 4, 777, 888}, Case{true, 0, 0, 0, 0}}) {
    // The immediate field is left at its default, and the pending count of 0 right after the call
    // shows that the default answers at once.
    netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 777, .down_bits_per_second = 888, .unmeasured = c.unmeasured});
    ASSERT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 0u);
    const uint32_t results = ReadU32(kResultsWord);
    EXPECT_EQ(ReadU32(results), 1u) << c.unmeasured;
    EXPECT_EQ(ReadU32(results + 4), 0u) << "pending";
    EXPECT_EQ(ReadU8(results + 8), c.flags);
    EXPECT_EQ(ReadU16(results + 8 + 2), 4u) << "probes sent";
    EXPECT_EQ(ReadU16(results + 8 + 4), c.received);
    EXPECT_EQ(ReadU16(results + 8 + 6), 0u) << "data size";
    EXPECT_EQ(ReadU32(results + 8 + 8), 0u) << "data";
    EXPECT_EQ(ReadU32(results + 8 + 16), c.up);
    EXPECT_EQ(ReadU32(results + 8 + 20), c.down);
    // Releasing in each pass lets the final live count speak for the refused lookup alone.
    Call(slots::__imp__XNetQosRelease, {results});
  }
  // No results word: refused, and no block handed out.
  netlib::SetQosServiceAnswer(base(), {});
  EXPECT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, 0}).u32(), netlib::kWsaEFault);
  EXPECT_EQ(netlib::LiveQosResults(base()), 0u);
}

// A pending block released is no longer completed: the heap may have handed
// its memory to a later lookup by then.
TEST_F(NetQosTest, AReleasedPendingLookupIsNotCompletedLater) {
  netlib::SetQosServiceAnswer(base(), {.immediate = false});
  ASSERT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 0u);
  const uint32_t first = ReadU32(kResultsWord);
  Call(slots::__imp__XNetQosRelease, {first});
  netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 777});
  ASSERT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 0u);
  const uint32_t second = ReadU32(kResultsWord);
  // If the released lookup were still queued and its memory reused for the second, completing it
  // now would overwrite 777 with 1. The check holds whether or not the heap gave the same address
  // again.
  netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 1});
  netlib::CompleteQosLookups(base());
  EXPECT_EQ(ReadU32(second + 8 + 16), 777u) << (first == second ? "the same memory" : "other memory");
  Call(slots::__imp__XNetQosRelease, {second});
}

// A block this library did not hand out goes to the other stand-in's
// release; one of its own does not.
TEST_F(NetQosTest, ABlockOfAnotherStandInGoesToItsRelease) {
  // A static vector can be used in the lambda without a capture. It outlives the test, so it is
  // cleared first in case the test is repeated.
  static std::vector<uint32_t> released;
  released.clear();
  const netlib::QosRecordRelease before = netlib::OtherQosRelease();
  netlib::SetOtherQosRelease([](uint8_t*, uint32_t record) {
    released.push_back(record);
    return true;
  });
  ASSERT_EQ(Call(slots::__imp__XNetQosServiceLookup, {0, 0, kResultsWord}).u32(), 0u);
  Call(slots::__imp__XNetQosRelease, {ReadU32(kResultsWord)});
  Call(slots::__imp__XNetQosRelease, {0x12345678});
  // The earlier hook is put back before the check, so a failed expectation does not leave this
  // test's hook installed.
  netlib::SetOtherQosRelease(before);
  EXPECT_EQ(released, std::vector<uint32_t>{0x12345678});
}

// A lookup of two hosts, one unknown and the last one listening with data:
// at the next pump each entry completes, the listener's with its data and
// the link's figures, and nothing is written past the last entry.
TEST_F(NetQosTest, AHostLookupCompletesEachEntryAtThePump) {
  ss::ResetQos();
  // An id is 8 bytes, so the unknown one at 0x48 directly follows the listening one at 0x40.
  constexpr uint32_t kIds = kList, kListening = kList + 0x40, kUnknown = kList + 0x48, kData = kList + 0x80;
  for (uint32_t i = 0; i < 8; ++i) {
    WriteU8(kListening + i, uint8_t(0x10 + i));
    WriteU8(kUnknown + i, uint8_t(0x20 + i));
  }
  const uint8_t data[12] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB};
  rex::WriteBytes(base(), kData, data, sizeof data);
  ASSERT_EQ(Call(slots::__imp__XNetQosListen, {kListening, kData, sizeof data, 0, 1 | 4}).u32(), 0u);
  ss::SetQosLink({150, 200000, 140000});
  // The list holds the guest addresses of the ids, not the ids themselves. The unknown host comes
  // first, which puts the listener's data in the last entry.
  WriteU32(kIds, kUnknown);
  WriteU32(kIds + 4, kListening);
  // The results word is passed on the guest stack, so r1 has to point into the stack, below its
  // reserved top, before the argument is stored.
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  ASSERT_EQ(Call(slots::__imp__XNetQosLookup, {2, 0, kIds}).u32(), 0u);
  const uint32_t results = ReadU32(kResultsWord);
  EXPECT_EQ(ReadU32(results), 2u);
  EXPECT_EQ(ReadU32(results + 4), 2u) << "pending";
  // Another console's pump leaves this console's lookup alone.
  rex::GuestMemory other;
  ASSERT_TRUE(other.Reserve());
  ss::PumpQos(other.base());
  EXPECT_EQ(ReadU32(results + 4), 2u) << "completed by another console's pump";
  EXPECT_EQ(rex::Load8(other.base(), results + 8), 0) << "written to another console's memory";
  other.Release();
  // The service's own pump, as the frame runs it, completes the lookups too.
  ss::Pump(base());
  EXPECT_EQ(ReadU32(results + 4), 0u);
  // Two entries of 24 bytes put the data area 8 + 48 = 56 bytes into the block. Each entry owns
  // kQosMostData bytes there, so the second entry's data starts one such step in, even though the
  // first has none.
  const uint32_t first = results + 8, second = results + 8 + 24, data_area = results + 8 + 2 * 24;
  EXPECT_EQ(ReadU8(first), 0x01) << "complete only";
  EXPECT_EQ(ReadU16(first + 6), 0u);
  EXPECT_EQ(ReadU32(first + 8), 0u);
  // 0x0B is the bits 0x01, 0x02 and 0x08 together; the unknown host has 0x01 alone.
  EXPECT_EQ(ReadU8(second), 0x0B) << "complete, contacted, data received";
  EXPECT_EQ(ReadU16(second + 6), sizeof data);
  EXPECT_EQ(ReadU32(second + 8), data_area + ss::kQosMostData) << "the second entry's own data area";
  EXPECT_EQ(std::memcmp(rex::GuestToHost(base(), ReadU32(second + 8)), data, sizeof data), 0);
  EXPECT_EQ(ReadU16(second + 14), 150u);
  EXPECT_EQ(ReadU32(second + 16), 200000u);
  EXPECT_EQ(ReadU32(second + 20), 140000u);
  // The service's Reset forgets the listeners and goes back to the default
  // link: the host answers no more, and once it listens again it is
  // measured with the default figures.
  ss::Reset();
  // A newly built link carries the default figures, so the test compares with them instead of
  // repeating their numbers.
  const ss::QosLink fresh;
  WriteU32(kIds, kListening);
  // The stack argument is stored again before each lookup rather than relied on to survive the
  // previous call.
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  ASSERT_EQ(Call(slots::__imp__XNetQosLookup, {1, 0, kIds}).u32(), 0u);
  const uint32_t forgotten = ReadU32(kResultsWord) + 8;
  ss::PumpQos(base());
  EXPECT_EQ(ReadU8(forgotten), 0x01) << "a listener outlived the reset";
  ASSERT_EQ(Call(slots::__imp__XNetQosListen, {kListening, kData, sizeof data, 0, 1 | 4}).u32(), 0u);
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  ASSERT_EQ(Call(slots::__imp__XNetQosLookup, {1, 0, kIds}).u32(), 0u);
  const uint32_t again = ReadU32(kResultsWord) + 8;
  ss::PumpQos(base());
  EXPECT_EQ(ReadU8(again), 0x0B);
  EXPECT_EQ(ReadU16(again + 14), fresh.round_trip_ms);
  EXPECT_EQ(ReadU32(again + 16), fresh.up_bits);
  EXPECT_EQ(ReadU32(again + 20), fresh.down_bits);
  ss::ResetQos();
}

// A listener's id or data outside memory, or more data than an entry holds,
// is refused and sets up no listener; the most data is taken.
TEST_F(NetQosTest, AListenerOutsideMemoryOrWithTooMuchDataIsRefused) {
  ss::ResetQos();
  constexpr uint32_t kId = kList, kData = kList + 0x80;
  struct Case {
    uint32_t id, data, size, answer;
  };
  // An id at 0xFFFFFFFC has only 4 of its 8 bytes below the end of the address space. A data
  // address of 0 is refused with a size of 4 but accepted with a size of 0, since there is nothing
  // to read.
  for (const Case& c : {Case{0, kData, 4, ss::kBadParameter}, Case{0xFFFFFFFC, kData, 4, ss::kBadParameter},
                        Case{kId, kData, ss::kQosMostData + 1, ss::kBadParameter}, Case{kId, 0, 4, ss::kBadParameter},
                        Case{kId, kData, ss::kQosMostData, 0}, Case{kId, 0, 0, 0}})
    EXPECT_EQ(Call(slots::__imp__XNetQosListen, {c.id, c.data, c.size, 0, 1 | 4}).u32(), c.answer)
        << c.id << " " << c.data << " " << c.size;
  ss::ResetQos();
}

// A lookup whose list names an id outside memory is refused before anything
// is made; one the heap has no room for answers out of memory. Neither
// hands out a block.
TEST_F(NetQosTest, AHostLookupOutsideMemoryOrWithoutRoomHandsOutNothing) {
  ss::ResetQos();
  constexpr uint32_t kIds = kList, kId = kList + 0x40;
  ctx().r1.u64 = kStackBase + kStackSize - rex::kGuestStackTopReserve;
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  // The pattern shows whether a refused lookup touched the caller's results word.
  WriteU32(kResultsWord, 0xA5A5A5A5);
  WriteU32(kIds, kId);
  // The first id is valid and the second address is 0, so one bad id must refuse the whole lookup
  // instead of leaving it half made.
  WriteU32(kIds + 4, 0);
  EXPECT_EQ(Call(slots::__imp__XNetQosLookup, {2, 0, kIds}).u32(), ss::kBadParameter);
  EXPECT_EQ(ReadU32(kResultsWord), 0xA5A5A5A5u);
  // Every block the heap can still give is taken first.
  const uint32_t heap = sysheap::DefaultHeap(base());
  std::vector<uint32_t> held;
  // Takes each size until it fails, then halves it, from 256 MB down to 8 bytes. Large blocks go
  // first, which keeps the list short, and the last round takes the small gaps left over.
  for (uint32_t size = 0x10000000; size >= 8; size /= 2)
    for (uint32_t block; (block = sysheap::Allocate(base(), heap, 0, size)) != 0;) held.push_back(block);
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  EXPECT_EQ(Call(slots::__imp__XNetQosLookup, {1, 0, kIds}).u32(), ss::kOutOfMemory);
  EXPECT_EQ(ReadU32(kResultsWord), 0xA5A5A5A5u);
  // Giving everything back and repeating the same lookup shows that the earlier failure came from
  // the lack of room and not from the arguments.
  for (uint32_t block : held) sysheap::Free(base(), heap, 0, block);
  SetStackArgument(base(), ctx(), 12, kResultsWord);
  ASSERT_EQ(Call(slots::__imp__XNetQosLookup, {1, 0, kIds}).u32(), 0u) << "room again";
  Call(slots::__imp__XNetQosRelease, {ReadU32(kResultsWord)});
  ss::ResetQos();
}

TEST_F(NetQosTest, TheLinkIsUpUntilATestCutsIt) {
  // Link up is checked as any nonzero status, link down as exactly 0.
  EXPECT_NE(Call(slots::__imp__XNetGetEthernetLinkStatus).u32(), 0u);
  netlib::SetEthernetLink(base(), false);
  EXPECT_EQ(Call(slots::__imp__XNetGetEthernetLinkStatus).u32(), 0u);
  netlib::SetEthernetLink(base(), true);
  EXPECT_NE(Call(slots::__imp__XNetGetEthernetLinkStatus).u32(), 0u);
}

}  // namespace
}  // namespace tb::test
