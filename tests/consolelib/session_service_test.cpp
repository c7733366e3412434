// The session service stand-in: message blocks checked before they are read,
// the directory's membership and values, the statistics store, the service
// program's protocol, and the program itself shared by two clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "consolelib/file_io.h"
#include "consolelib/session_directory.h"
#include "consolelib/session_service.h"
#include "consolelib/user_services.h"
#include "rex/rex_app.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "support/session_service_program.h"

namespace tb::test {
namespace {

namespace ss = tb::sessions;

constexpr uint32_t kBlock = 0x40100000, kList = 0x40100100, kRecord = 0x40100200, kHandleWord = 0x40100300;
constexpr uint64_t kUser = 0x0009000000000A01ull;

ss::SessionId Id(uint8_t b) {
  ss::SessionId id;
  id.fill(b);
  return id;
}

class SessionServiceTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ss::Reset();
    user_services::Reset();
    user_services::SetUser(0, {user_services::kSignedInOnline, "Ann", kUser, {}});
    Call(slots::__imp__XamSessionCreateHandle, {kHandleWord});
    Call(slots::__imp__XamSessionRefObjByHandle, {ReadU32(kHandleWord), kBlock});
    object_ = ReadU32(kBlock);
  }
  void TearDown() override {
    ss::Reset();
    user_services::Reset();
    GuestBench::TearDown();
  }
  uint32_t Send(uint32_t message, uint32_t size, uint32_t record = 0) {
    WriteU32(kBlock, object_);
    return Call(slots::__imp__XMsgStartIORequest, {ss::kSessionService, message, record, kBlock, size}).u32();
  }
  // A hosted session behind the test's handle: four public slots and the
  // private ones given.
  void Host(uint32_t private_slots = 0) {
    WriteU32(kBlock + 4, 0x007);
    WriteU32(kBlock + 8, 4);
    WriteU32(kBlock + 12, private_slots);
    WriteU32(kBlock + 16, 0);
    WriteU32(kBlock + 20, kList);
    WriteU32(kBlock + 24, kList + 64);
    ASSERT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock), ss::kSuccess);
  }
  uint32_t object_ = 0;
};

TEST_F(SessionServiceTest, HandlesAndTheirObjects) {
  EXPECT_EQ(ss::OpenHandles(), 1u);
  EXPECT_EQ(Call(slots::__imp__XamSessionCreateHandle, {0}).u32(), ss::kBadParameter) << "no word for the handle";
  EXPECT_EQ(ss::OpenHandles(), 1u);
  EXPECT_EQ(Call(slots::__imp__XamSessionRefObjByHandle, {0x1234, kBlock + 64}).u32(), ss::kInvalidHandle);
  EXPECT_EQ(ReadU32(kBlock + 64), 0u);
  EXPECT_EQ(Call(slots::SystemHandleClose, {ReadU32(kHandleWord)}).u32(), 1u);
  EXPECT_EQ(ss::OpenHandles(), 0u);
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock), ss::kBadParameter);  // the object went with its handle
}

TEST_F(SessionServiceTest, BlocksAreCheckedAgainstTheirSizeAndLimitsBeforeTheyAreRead) {
  Host();
  struct Case {
    const char* what;
    uint32_t message, size, count, ids, users;
  };
  const Case cases[] = {
      {"create block short", ss::kMsgCreate, ss::kCreateBlock - 1, 0, 0, 0},
      {"join block short", ss::kMsgJoin, ss::kMemberBlock - 1, 1, kList, 0},
      {"no members", ss::kMsgJoin, ss::kMemberBlock, 0, kList, 0},
      {"past the members' limit", ss::kMsgJoin, ss::kMemberBlock, ss::kMostMembers + 1, kList, 0},
      {"ids and users both", ss::kMsgJoin, ss::kMemberBlock, 1, kList, kList},
      {"five local users", ss::kMsgJoin, ss::kMemberBlock, 5, 0, kList},
      {"list past the end of memory", ss::kMsgLeave, ss::kMemberBlock, 2, 0xFFFFFFF8, 0},
      {"stats block short", ss::kMsgStatsWrite, ss::kStatsBlock - 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    WriteU32(kBlock + 4, c.count);
    WriteU32(kBlock + 8, c.ids);
    WriteU32(kBlock + 12, c.users);
    WriteU32(kBlock + 16, 0);
    EXPECT_EQ(Send(c.message, c.size), ss::kBadParameter) << c.what;
  }
  // Statistics: too many views, too many values in a view.
  rex::Store64(base(), kBlock + 8, kUser);
  WriteU32(kBlock + 16, ss::kMostViews + 1);
  WriteU32(kBlock + 20, kList);
  EXPECT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock), ss::kBadParameter);
  WriteU32(kBlock + 16, 1);
  WriteU32(kList + 4, ss::kMostValuesPerView + 1);
  WriteU32(kList + 8, kList + 0x100);
  EXPECT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock), ss::kBadParameter);
  WriteU32(kList + 4, 1);
  WriteU32(kList + 8, 0);
  EXPECT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock), ss::kBadParameter) << "values without their list";
  EXPECT_TRUE(ss::CurrentDirectory().Find(*ss::SessionOfHandle(ReadU32(kHandleWord)))->members.empty());
}

// A user's property reaches the directory whole up to the most bytes a
// value may hold; one byte more is refused before anything is kept.
TEST_F(SessionServiceTest, APropertyIsKeptWholeUpToItsMostBytes) {
  constexpr uint32_t kValue = 0x40110000, kId = 0x10000002;
  const auto set = [&](uint32_t bytes, uint32_t user = 0, uint32_t size = ss::kPropertyBlock) {
    WriteU32(kBlock, user);
    WriteU32(kBlock + 16, kId);
    WriteU32(kBlock + 20, bytes);
    WriteU32(kBlock + 24, kValue);
    return Call(slots::__imp__XMsgStartIORequest, {ss::kSessionService, ss::kMsgProperty, 0, kBlock, size}).u32();
  };
  std::vector<uint8_t> most(ss::kMostPropertyBytes + 1);
  for (size_t i = 0; i < most.size(); ++i) most[i] = static_cast<uint8_t>(i * 7 + 3);
  rex::WriteBytes(base(), kValue, most.data(), most.size());
  EXPECT_EQ(set(ss::kMostPropertyBytes + 1), ss::kBadParameter);
  EXPECT_EQ(ss::CurrentDirectory().Property(kUser, kId), std::nullopt);
  EXPECT_EQ(set(4, 0, ss::kPropertyBlock - 1), ss::kBadParameter) << "a block one short";
  EXPECT_EQ(ss::CurrentDirectory().Property(kUser, kId), std::nullopt);
  EXPECT_EQ(set(4, user_services::kUserCount - 1), ss::kSuccess) << "the last user";
  EXPECT_EQ(set(4, user_services::kUserCount), ss::kBadParameter) << "past the last user";
  EXPECT_EQ(set(ss::kMostPropertyBytes), ss::kSuccess);
  most.pop_back();
  EXPECT_EQ(ss::CurrentDirectory().Property(kUser, kId), most);
}

TEST_F(SessionServiceTest, CreateFlagsTheLibraryRefuses) {
  for (uint32_t flags : {0x001u, 0x009u, 0x013u, 0x105u, 0x12Du, 0xA27u, 0x2007u}) {
    WriteU32(kBlock + 4, flags);
    WriteU32(kBlock + 20, kList);
    WriteU32(kBlock + 24, kList + 64);
    EXPECT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock), ss::kBadParameter) << std::hex << flags;
  }
  WriteU32(kBlock + 4, 0x42D);  // 0x400 alone of the four may go with matchmaking without presence
  EXPECT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock), ss::kSuccess);
  // 0x200 excludes 0x800 alone: with the low flags it is taken.
  Call(slots::__imp__XamSessionCreateHandle, {kHandleWord});
  Call(slots::__imp__XamSessionRefObjByHandle, {ReadU32(kHandleWord), kBlock});
  object_ = ReadU32(kBlock);
  WriteU32(kBlock + 4, 0x207);
  WriteU32(kBlock + 20, kList);
  WriteU32(kBlock + 24, kList + 64);
  EXPECT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock), ss::kSuccess);
}

// The host's start puts its session in play and its end takes it out; each
// block is measured by its own size.
TEST_F(SessionServiceTest, StartAndEndTakeTheHostsSessionInAndOutOfPlay) {
  Host();
  const auto in_play = [&] {
    return ss::CurrentDirectory().Find(*ss::SessionOfHandle(ReadU32(kHandleWord)))->in_play;
  };
  EXPECT_FALSE(in_play());
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock - 1), ss::kBadParameter);
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock), ss::kSuccess);
  EXPECT_TRUE(in_play());
  EXPECT_EQ(Send(ss::kMsgEnd, ss::kEndBlock - 1), ss::kBadParameter);
  EXPECT_TRUE(in_play());
  EXPECT_EQ(Send(ss::kMsgEnd, ss::kEndBlock), ss::kSuccess);
  EXPECT_FALSE(in_play());
}

// A search's property and context counts are 16-bit words side by side; one
// property with its array is a search like any other.
TEST_F(SessionServiceTest, ASearchReadsItsCountsAsTwoWords) {
  constexpr uint32_t kProperties = 0x40110000, kResults = 0x40120000;
  // The arrays' defaults are kProperties and 0x1000 past it.
  const auto search = [&](uint16_t properties, uint16_t contexts, uint32_t property_array = 0x40110000,
                          uint32_t context_array = 0x40111000, uint32_t wanted = 1, int32_t spare = 0) {
    WriteU32(kBlock + 8, wanted);
    rex::Store16(base(), kBlock + 12, properties);
    rex::Store16(base(), kBlock + 14, contexts);
    WriteU32(kBlock + 16, property_array);
    WriteU32(kBlock + 20, context_array);
    WriteU32(kBlock + 24, wanted * ss::kSearchResultRoom + 8 + spare);
    WriteU32(kBlock + 28, kResults);
    return Send(ss::kMsgSearch, ss::kSearchBlock);
  };
  EXPECT_EQ(search(1, 0), ss::kSuccess);
  EXPECT_EQ(search(0, 1), ss::kSuccess);
  EXPECT_EQ(search(64, 64), ss::kSuccess);
  EXPECT_EQ(search(65, 0), ss::kBadParameter);
  EXPECT_EQ(search(0, 65), ss::kBadParameter);
  // Each count is checked against its own array.
  EXPECT_EQ(search(1, 0, 0), ss::kBadParameter) << "properties without their array";
  EXPECT_EQ(search(0, 1, 0), ss::kSuccess);
  EXPECT_EQ(search(0, 1, kProperties, 0), ss::kBadParameter) << "contexts without their array";
  EXPECT_EQ(search(1, 0, kProperties, 0), ss::kSuccess);
  // The most results, and a buffer one byte short of the results asked for.
  EXPECT_EQ(search(0, 0, 0, 0, ss::kMostSearchResults), ss::kSuccess);
  EXPECT_EQ(search(0, 0, 0, 0, ss::kMostSearchResults + 1), ss::kBadParameter);
  EXPECT_EQ(search(0, 0, 0, 0, 2, -1), ss::kBadParameter);
}

// A hosted session reaches the directory with its flags and both slot counts;
// a search gives each kind's open and filled slots (more members of a kind
// than its slots leave none open), no more results than asked for, and no
// session with every slot filled.
TEST_F(SessionServiceTest, ASearchGivesEachKindsOpenAndFilledSlots) {
  constexpr uint32_t kIds = 0x40110000, kPrivates = 0x40110400, kResults = 0x40120000;
  Host(2);  // private slots beside the host's four public ones
  const uint64_t hosted = rex::Load64(base(), kList);
  const auto entry = ss::CurrentDirectory().Find(*ss::SessionOfHandle(ReadU32(kHandleWord)));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->flags, 0x007u);
  EXPECT_EQ(entry->public_slots, 4u);
  EXPECT_EQ(entry->private_slots, 2u);
  // The entry carries the host's address and key as the session's information has them.
  std::array<uint8_t, 36> host{};
  std::array<uint8_t, 16> key{};
  rex::ReadBytes(base(), kList + 8, host.data(), host.size());
  rex::ReadBytes(base(), kList + 44, key.data(), key.size());
  EXPECT_NE(host, decltype(host){});
  EXPECT_EQ(entry->host, host);
  EXPECT_EQ(entry->key, key);
  const auto members = [&](uint32_t message, uint32_t count, uint32_t first, bool in_private) {
    for (uint32_t i = 0; i < count; ++i) {
      rex::Store64(base(), kIds + 8 * i, kUser + first + i);
      WriteU32(kPrivates + 4 * i, in_private ? 0x100 : 0);
    }
    WriteU32(kBlock + 4, count);
    WriteU32(kBlock + 8, kIds);
    WriteU32(kBlock + 12, 0);
    WriteU32(kBlock + 16, kPrivates);
    return Send(message, ss::kMemberBlock);
  };
  const auto search = [&](uint32_t wanted) {
    for (uint32_t at = 0; at < 8 + 2 * ss::kSearchResultBytes; at += 4) WriteU32(kResults + at, 0xA5A5A5A5);
    WriteU32(kBlock + 8, wanted);
    WriteU32(kBlock + 12, 0);
    WriteU32(kBlock + 24, wanted * ss::kSearchResultRoom + 8);
    WriteU32(kBlock + 28, kResults);
    return Send(ss::kMsgSearch, ss::kSearchBlock);
  };
  // A session's result among the `n` given: {open public, open private, filled public, filled private}.
  const auto slots_of = [&](uint64_t id, uint32_t n) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t at = ReadU32(kResults + 4) + ss::kSearchResultBytes * i;
      if (rex::Load64(base(), at) != id) continue;
      EXPECT_EQ(ReadU32(at + 76), 0u) << "the result is cleared past its counts";
      for (uint32_t k = 0; k < 4; ++k) words.push_back(ReadU32(at + 60 + 4 * k));
    }
    return words;
  };
  // One slot of each kind left.
  ASSERT_EQ(members(ss::kMsgJoin, 3, 1, false), ss::kSuccess);
  ASSERT_EQ(members(ss::kMsgJoin, 1, 4, true), ss::kSuccess);
  ASSERT_EQ(search(1), ss::kSuccess);
  ASSERT_EQ(ReadU32(kResults), 1u);
  EXPECT_EQ(ReadU32(kResults + 4), kResults + 8);
  EXPECT_EQ(slots_of(hosted, 1), (std::vector<uint32_t>{1, 1, 3, 1}));
  // Every slot filled: only a second open session is found, and one of the two asked for.
  ss::SessionEntry other;
  other.id = Id(0x7F);
  other.public_slots = 1;
  other.private_slots = 2;
  ASSERT_EQ(ss::CurrentDirectory().Create(other), ss::Answer::kOk);
  ASSERT_EQ(members(ss::kMsgJoin, 2, 5, true), ss::kSuccess);
  ASSERT_EQ(search(2), ss::kSuccess);
  ASSERT_EQ(ReadU32(kResults), 1u);
  EXPECT_EQ(rex::Load64(base(), ReadU32(kResults + 4)), 0x7F7F7F7F7F7F7F7Full);
  // Two public members gone: three private members in two private slots leave none open.
  ASSERT_EQ(members(ss::kMsgLeave, 2, 1, false), ss::kSuccess);
  ASSERT_EQ(search(1), ss::kSuccess);
  EXPECT_EQ(ReadU32(kResults), 1u) << "no more than asked for";
  ASSERT_EQ(search(2), ss::kSuccess);
  ASSERT_EQ(ReadU32(kResults), 2u);
  EXPECT_EQ(slots_of(hosted, 2), (std::vector<uint32_t>{3, 0, 1, 3}));
  EXPECT_EQ(slots_of(0x7F7F7F7F7F7F7F7Full, 2), (std::vector<uint32_t>{1, 2, 0, 0})) << "no member yet";
}

// A statistics read takes up to 101 users, 14 specifications and 64 columns
// a specification, and no more.
TEST_F(SessionServiceTest, AStatisticsReadTakesTheMostOfEachCountAndNoMore) {
  constexpr uint32_t kIds = 0x40130000, kSpecs = 0x40110100, kResults = 0x40120000;
  struct Case {
    uint32_t users, specs, columns, answer;
  };
  const Case cases[] = {
      {1, 1, ss::kMostStatsColumns, ss::kSuccess},
      {1, 1, ss::kMostStatsColumns + 1, ss::kBadParameter},
      {ss::kMostStatsUsers, 1, 0, ss::kSuccess},
      {ss::kMostStatsUsers + 1, 1, 0, ss::kBadParameter},
      {1, ss::kMostStatsSpecs, 1, ss::kSuccess},
      {1, ss::kMostStatsSpecs + 1, 1, ss::kBadParameter},
  };
  for (uint32_t u = 0; u <= ss::kMostStatsUsers; ++u) rex::Store64(base(), kIds + 8 * u, kUser + u);
  for (const Case& c : cases) {
    for (uint32_t v = 0; v <= ss::kMostStatsSpecs; ++v) {
      WriteU32(kSpecs + ss::kStatsSpecBytes * v, 5);
      WriteU32(kSpecs + ss::kStatsSpecBytes * v + 4, c.columns);
    }
    WriteU32(kBlock + 4, c.users);
    WriteU32(kBlock + 8, kIds);
    WriteU32(kBlock + 12, c.specs);
    WriteU32(kBlock + 16, kSpecs);
    WriteU32(kBlock + 20, 8 + c.specs * (16 + c.users * (48 + c.columns * 24)));
    WriteU32(kBlock + 24, kResults);
    EXPECT_EQ(Send(ss::kMsgStatsRead, ss::kStatsReadBlock), c.answer)
        << c.users << " users, " << c.specs << " specifications, " << c.columns << " columns";
  }
}

// A read's cells in the order the view asks for them: a 32-bit value, a
// 64-bit one and a column the user has no value in, each typed by its size.
// The row names a local user by the first 15 bytes of its name.
TEST_F(SessionServiceTest, AStatisticsReadTypesEachCellByItsValue) {
  constexpr uint32_t kIds = 0x40110000, kSpecs = 0x40110100, kResults = 0x40120000;
  ASSERT_TRUE(user_services::SetUserName(0, "Annabel-Lee-Ray!"));
  ss::SessionEntry e;
  e.id = Id(4);
  ASSERT_EQ(ss::CurrentDirectory().Create(e), ss::Answer::kOk);
  ASSERT_EQ(ss::CurrentDirectory().WriteStats(
                e.id, kUser, {{9, {{0x10000003, 1, 42}, {0x20000004, 2, 0x0123456789ABCDEFull}}}}),
            ss::Answer::kOk);
  rex::Store64(base(), kIds, kUser);
  WriteU32(kSpecs, 9);
  WriteU32(kSpecs + 4, 3);
  WriteU16(kSpecs + 8, 3), WriteU16(kSpecs + 10, 4), WriteU16(kSpecs + 12, 5);
  WriteU32(kBlock + 4, 1);
  WriteU32(kBlock + 8, kIds);
  WriteU32(kBlock + 12, 1);
  WriteU32(kBlock + 16, kSpecs);
  WriteU32(kBlock + 20, 8 + 16 + 48 + 3 * 24);
  WriteU32(kBlock + 24, kResults);
  ASSERT_EQ(Send(ss::kMsgStatsRead, ss::kStatsReadBlock), ss::kSuccess);
  const uint32_t row = ReadU32(ReadU32(kResults + 4) + 12);
  EXPECT_EQ(rex::Load64(base(), row), kUser);
  std::string name(16, '\0');
  for (uint32_t i = 0; i < 16; ++i) name[i] = static_cast<char>(ReadU8(row + 24 + i));
  EXPECT_EQ(name, std::string("Annabel-Lee-Ray", 15) + '\0');
  ASSERT_EQ(ReadU32(row + 40), 3u);
  const uint32_t cells = ReadU32(row + 44);
  EXPECT_EQ(ReadU16(cells), 3u);
  EXPECT_EQ(ReadU8(cells + 8), 1u);
  EXPECT_EQ(ReadU32(cells + 16), 42u);
  EXPECT_EQ(ReadU16(cells + 24), 4u);
  EXPECT_EQ(ReadU8(cells + 24 + 8), 2u);
  EXPECT_EQ(rex::Load64(base(), cells + 24 + 16), 0x0123456789ABCDEFull);
  EXPECT_EQ(ReadU16(cells + 48), 5u);
  EXPECT_EQ(ReadU8(cells + 48 + 8), 0u);
  EXPECT_EQ(rex::Load64(base(), cells + 48 + 16), 0u);
}

TEST_F(SessionServiceTest, OverlappedRequestCompletesAfterTheSetPolls) {
  Host();
  ss::SetCompletionPolls(2);
  ss::FailNextCompletion(ss::kMsgStart, 0x8123);
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock, kRecord), ss::kPending);
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedExtendedError, {kRecord}).u32(), ss::kIncomplete);
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kIncomplete);
  ss::Pump(base());
  EXPECT_EQ(ReadU32(kRecord), ss::kPending);
  ss::Pump(base());
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kNotStarted);
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedExtendedError, {kRecord}).u32(), 0x8123u);
  EXPECT_EQ(ss::RunningRequests(), 0u);
  // A record started again while its request runs takes only the new
  // request's end: the old one's failure, due a poll earlier, never lands.
  ss::FailNextCompletion(ss::kMsgStart, 0x8123);
  ASSERT_EQ(Send(ss::kMsgStart, ss::kStartBlock, kRecord), ss::kPending);
  ss::Pump(base());
  ASSERT_EQ(Send(ss::kMsgStart, ss::kStartBlock, kRecord), ss::kPending);
  EXPECT_EQ(ss::RunningRequests(), 1u);
  ss::Pump(base());
  EXPECT_EQ(ReadU32(kRecord), ss::kPending);
  ss::Pump(base());
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), ss::kSuccess);
  EXPECT_EQ(Call(slots::__imp__XGetOverlappedExtendedError, {kRecord}).u32(), 0u);
}

// A written value is a 32-bit word or a 64-bit one by its type byte; any
// other type refuses the write, and a value without a property is passed over.
TEST_F(SessionServiceTest, AStatisticsWriteKeepsAValueByItsTypeAndRefusesOtherTypes) {
  constexpr uint32_t kView = 0x40110000, kValues = 0x40110100, kProperty = 0x10000007;
  Host();
  struct Case {
    uint32_t property;
    uint8_t type;
    uint32_t answer;
    std::optional<uint64_t> kept;
  };
  const Case cases[] = {
      {kProperty, 1, ss::kSuccess, 0x11223344u},
      {kProperty, 2, ss::kSuccess, 0x1122334455667788ull},
      {kProperty, 0, ss::kBadParameter, std::nullopt},
      {kProperty, 3, ss::kBadParameter, std::nullopt},
      {0, 0, ss::kSuccess, std::nullopt},
  };
  uint32_t view = 6;  // a view of its own for each case
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " property " << c.property);
    ++view;
    for (uint32_t i = 0; i < 24; i += 4) WriteU32(kValues + i, 0xA5A5A5A5);
    WriteU32(kValues, c.property);
    WriteU8(kValues + 8, c.type);
    WriteU32(kValues + 16, 0x11223344);
    WriteU32(kValues + 20, 0x55667788);
    WriteU32(kView, view);
    WriteU32(kView + 4, 1);
    WriteU32(kView + 8, kValues);
    rex::Store64(base(), kBlock + 8, kUser);
    WriteU32(kBlock + 16, 1);
    WriteU32(kBlock + 20, kView);
    EXPECT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock - 1), ss::kBadParameter) << "a block one short";
    EXPECT_EQ(ss::CurrentDirectory().StatValueOf(kUser, view, kProperty), std::nullopt);
    EXPECT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock), c.answer);
    EXPECT_EQ(ss::CurrentDirectory().StatValueOf(kUser, view, kProperty), c.kept);
  }
  // The most views, each with the most values, are all kept.
  constexpr uint32_t kViews = 0x40112000;
  for (uint32_t p = 0; p < ss::kMostValuesPerView; ++p) {
    WriteU32(kValues + 24 * p, kProperty + p);
    WriteU8(kValues + 24 * p + 8, 1);
    WriteU32(kValues + 24 * p + 16, 100 + p);
  }
  for (uint32_t v = 0; v < ss::kMostViews; ++v) {
    WriteU32(kViews + 12 * v, 100 + v);
    WriteU32(kViews + 12 * v + 4, ss::kMostValuesPerView);
    WriteU32(kViews + 12 * v + 8, kValues);
  }
  WriteU32(kBlock + 16, ss::kMostViews);
  WriteU32(kBlock + 20, kViews);
  ASSERT_EQ(Send(ss::kMsgStatsWrite, ss::kStatsBlock), ss::kSuccess);
  EXPECT_EQ(ss::CurrentDirectory().StatValueOf(kUser, 100 + ss::kMostViews - 1, kProperty + ss::kMostValuesPerView - 1),
            100 + ss::kMostValuesPerView - 1);
}

// A request counts once its block is in guest memory, a refused start too;
// a failure set up for a message is not a request of it.
TEST_F(SessionServiceTest, RequestsAreCountedPerMessageFromTheBlockCheckOn) {
  EXPECT_EQ(Call(slots::__imp__XMsgStartIORequest, {ss::kSessionService, ss::kMsgStart, 0, 0, ss::kStartBlock}).u32(),
            ss::kBadParameter);
  EXPECT_EQ(ss::Requests(ss::kMsgStart), 0u);
  Host();
  EXPECT_EQ(ss::Requests(ss::kMsgCreate), 1u);
  ss::FailNextStart(ss::kMsgStart);
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock), ss::kNotStarted);
  EXPECT_EQ(ss::Requests(ss::kMsgStart), 1u);
  ss::FailNextCompletion(ss::kMsgEnd, 0x8123);
  EXPECT_EQ(ss::Requests(ss::kMsgEnd), 0u);
  ss::FailNextCompletion(ss::kMsgStart, 0x8123);
  EXPECT_EQ(Send(ss::kMsgStart, ss::kStartBlock), ss::kNotStarted);
  EXPECT_EQ(ss::Requests(ss::kMsgStart), 2u);
  EXPECT_EQ(ss::Requests(ss::kMsgCreate), 1u);
  ss::Reset();
  EXPECT_EQ(ss::Requests(ss::kMsgCreate), 0u);
  EXPECT_EQ(ss::Requests(ss::kMsgStart), 0u);
}

TEST_F(SessionServiceTest, ContextsWithoutARecordCompleteBeforeTheCallReturns) {
  WriteU32(kBlock, 0);
  WriteU32(kBlock + 16, 0x800B);
  WriteU32(kBlock + 20, 3);
  EXPECT_EQ(Call(slots::__imp__XMsgStartIORequest, {ss::kSessionService, ss::kMsgContext, 0, kBlock, 24}).u32(),
            ss::kSuccess);
  EXPECT_EQ(ss::CurrentDirectory().Context(kUser, 0x800B), 3u);
  EXPECT_EQ(user_services::ContextValue(0, 0x800B), 3u);
}

TEST(SessionDirectory, MembersJoinAndLeaveExactlyOnce) {
  auto d = ss::MakeLocalDirectory();
  ss::SessionEntry e;
  e.id = Id(1);
  ASSERT_EQ(d->Create(e), ss::Answer::kOk);
  EXPECT_EQ(d->Create(e), ss::Answer::kExists);
  EXPECT_EQ(d->Join(e.id, {{5, false}, {5, true}, {6, true}}), ss::Answer::kOk);
  EXPECT_EQ(d->Join(e.id, {{5, false}}), ss::Answer::kOk);
  EXPECT_EQ(d->Find(e.id)->members, (std::vector<ss::Member>{{5, false}, {6, true}}));
  EXPECT_EQ(d->Leave(e.id, {5, 5, 7}), ss::Answer::kOk);
  EXPECT_EQ(d->Find(e.id)->members, (std::vector<ss::Member>{{6, true}}));
  EXPECT_EQ(d->Join(Id(2), {{5, false}}), ss::Answer::kNoSession);
}

// A session holds the most members and no more: a join that would pass the
// limit adds none of its members, and members already in count once.
TEST(SessionDirectory, ASessionHoldsTheMostMembersAndNoMore) {
  auto d = ss::MakeLocalDirectory();
  ss::SessionEntry e;
  e.id = Id(6);
  ASSERT_EQ(d->Create(e), ss::Answer::kOk);
  std::vector<ss::Member> first;
  for (uint64_t x = 1; x < ss::kMostMembers; ++x) first.push_back({x, false});
  ASSERT_EQ(d->Join(e.id, first), ss::Answer::kOk);
  EXPECT_EQ(d->Join(e.id, {{1, false}, {500, true}, {501, true}}), ss::Answer::kFull) << "one past the most";
  EXPECT_EQ(d->Find(e.id)->members.size(), ss::kMostMembers - 1);
  EXPECT_EQ(d->Join(e.id, {{1, false}, {500, true}}), ss::Answer::kOk) << "the most";
  EXPECT_EQ(d->Find(e.id)->members.size(), ss::kMostMembers);
  EXPECT_EQ(d->Join(e.id, {{501, true}}), ss::Answer::kFull);
  EXPECT_EQ(d->Join(e.id, {{500, false}}), ss::Answer::kOk) << "already in";
}

TEST(SessionDirectory, StatisticsSurviveReopeningTheStore) {
  ScratchFolder folder;
  const std::string file = (folder / "stats.sqlite").string();
  const uint64_t big = 0xFFFFFFFFFFFFFFF0ull;
  {
    auto d = ss::MakeLocalDirectory(ss::StatsStore::Open(file));
    ss::SessionEntry e;
    e.id = Id(3);
    d->Create(e);
    ASSERT_EQ(d->WriteStats(e.id, kUser, {{7, {{1, 1, 42}, {2, 2, big}}}}), ss::Answer::kOk);
    EXPECT_EQ(d->WriteStats(Id(4), kUser, {{7, {{1, 1, 1}}}}), ss::Answer::kNoSession);
  }
  auto store = ss::StatsStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Value(kUser, 7, 1), 42u);
  EXPECT_EQ(store->Value(kUser, 7, 2), big);
  EXPECT_FALSE(store->Value(kUser, 8, 1));
}

// A store whose file cannot be made, or a file that is no database, is none;
// the log says which of the two it was.
TEST(SessionDirectory, AStoreThatDoesNotOpenOrHasNoTableIsNone) {
  ScratchFolder folder;
  std::ofstream(folder / "text.sqlite") << std::string(600, 'x');
  std::ostringstream out;
  const auto saved = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_st>(out)));
  EXPECT_EQ(ss::StatsStore::Open((folder / "missing" / "stats.sqlite").string()), nullptr);
  const std::string missing = out.str();
  out.str("");
  EXPECT_EQ(ss::StatsStore::Open((folder / "text.sqlite").string()), nullptr);
  const std::string text = out.str();
  spdlog::set_default_logger(saved);
  EXPECT_NE(missing.find("does not open"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("has no table"), std::string::npos) << missing;
  EXPECT_NE(text.find("has no table"), std::string::npos) << text;
  EXPECT_EQ(text.find("does not open"), std::string::npos) << text;
}

// A write refused part way keeps none of its values and leaves the store
// ready for the next one.
TEST(SessionDirectory, AWriteRefusedPartWayKeepsNoneOfItsValues) {
  ScratchFolder folder;
  const std::string file = (folder / "stats.sqlite").string();
  auto store = ss::StatsStore::Open(file);
  ASSERT_TRUE(store);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other,
                         "CREATE TRIGGER refuse BEFORE INSERT ON stats WHEN NEW.value = 13"
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_FALSE(store->Write(Id(1), kUser, {{3, {{0x10, 1, 7}, {0x11, 1, 13}}}}));
  EXPECT_EQ(store->Value(kUser, 3, 0x10), std::nullopt) << "the first value went back";
  EXPECT_TRUE(store->Write(Id(1), kUser, {{3, {{0x10, 1, 8}}}})) << "no write left open";
  EXPECT_EQ(store->Value(kUser, 3, 0x10), 8u);
}

TEST(SessionDirectory, BoardsRateByTheLowestWideStatisticAndBreakTiesByUser) {
  auto d = ss::MakeLocalDirectory();
  ss::SessionEntry e;
  e.id = Id(5);
  d->Create(e);
  const uint64_t minus_five = static_cast<uint64_t>(-5);
  // User 1: a 32-bit rank and a 64-bit value: the 64-bit one rates. User 2
  // only a 32-bit one (sign-extended); users 3 and 4 tie.
  d->WriteStats(e.id, 1, {{9, {{0x10000001, 1, 100}, {0x20000007, 2, minus_five}, {0x20000008, 2, 50}}}});
  d->WriteStats(e.id, 2, {{9, {{0x10000002, 1, 0xFFFFFFFF}}}});
  d->WriteStats(e.id, 4, {{9, {{0x20000007, 2, 7}}}});
  d->WriteStats(e.id, 3, {{9, {{0x20000007, 2, 7}}}});
  d->WriteStats(e.id, 5, {{10, {{0x20000007, 2, 99}}}});
  EXPECT_EQ(d->Board(9), (std::vector<ss::BoardRow>{{3, 7}, {4, 7}, {2, -1}, {1, -5}}));
  EXPECT_TRUE(d->Board(11).empty());
}

TEST_F(SessionServiceTest, StatisticsEnumerationsRefuseArgumentsPastTheirLimits) {
  constexpr uint32_t kSpecs = 0x40110000, kSize = 0x40120000, kHandle = 0x40120004;
  WriteU32(kSpecs, 5);
  WriteU32(kSpecs + 4, 1);
  struct Case {
    uint32_t kind, rows, count, columns;
    uint32_t answer;
  };
  const Case cases[] = {
      {1, 100, 14, 1, ss::kSuccess}, {0, 1, 1, 64, ss::kSuccess}, {2, 10, 1, 1, ss::kBadParameter},
      {1, 0, 1, 1, ss::kBadParameter}, {1, 101, 1, 1, ss::kBadParameter}, {1, 10, 0, 1, ss::kBadParameter},
      {1, 10, 15, 1, ss::kBadParameter}, {1, 10, 1, 65, ss::kBadParameter},
  };
  for (const Case& c : cases) {
    for (uint32_t v = 0; v < 15; ++v) WriteU32(kSpecs + ss::kStatsSpecBytes * v + 4, c.columns);
    WriteU32(kHandle, 0xDEAD);
    SetArguments(ctx(), {0x4D0A, c.kind, 0, c.rows, c.count, kSpecs, kSize, kHandle});
    ctx().r5.u64 = 1;
    slots::__imp__XamUserCreateStatsEnumerator.Call(ctx(), base());
    EXPECT_EQ(ctx().r3.u32, c.answer) << c.kind << " " << c.rows << " " << c.count << " " << c.columns;
    if (c.answer != ss::kSuccess) {
      EXPECT_EQ(ReadU32(kHandle), 0u);
      continue;
    }
    // The size a page of that many rows needs, and a page into a buffer too small is refused.
    EXPECT_EQ(ReadU32(kSize), 8 + 16 * c.count + c.rows * c.count * (48 + 24 * c.columns));
    const uint32_t handle = ReadU32(kHandle);
    EXPECT_TRUE(ss::IsStatsEnumerator(handle));
    EXPECT_EQ(Call(slots::__imp__XamEnumerate, {handle, 0, 0x40200000, ReadU32(kSize) - 1, 0, 0}).u32(),
              ss::kBufferTooSmall);
    EXPECT_EQ(Call(slots::__imp__XamEnumerate, {handle, 0, 0x40200000, ReadU32(kSize), 0, 0}).u32(), ss::kSuccess);
    // Every board is empty: the next page is past the end.
    EXPECT_EQ(Call(slots::__imp__XamEnumerate, {handle, 0, 0x40200000, ReadU32(kSize), 0, 0}).u32(), ss::kNoMoreItems);
    EXPECT_TRUE(ss::CloseSessionHandle(handle));
  }
  EXPECT_EQ(ss::OpenStatsEnumerators(), 0u);
}

// A page of two boards: each board's rows and their cells, read through the
// page's own pointers, hold that board's user and value; the second board's
// rows start past the first's cells.
TEST_F(SessionServiceTest, APageOfTwoBoardsKeepsEachBoardsRowsAndCells) {
  constexpr uint32_t kSpecs = 0x40110000, kSize = 0x40120000, kHandle = 0x40120004, kPage = 0x40200000;
  ss::SessionEntry e;
  e.id = Id(4);
  ASSERT_EQ(ss::CurrentDirectory().Create(e), ss::Answer::kOk);
  // The second board's column holds a 64-bit value.
  ASSERT_EQ(ss::CurrentDirectory().WriteStats(e.id, kUser, {{9, {{0x10000003, 1, 42}}}, {10, {{0x20000003, 2, 77}}}}),
            ss::Answer::kOk);
  for (uint32_t v = 0; v < 2; ++v) {
    const uint32_t spec = kSpecs + ss::kStatsSpecBytes * v;
    WriteU32(spec, 9 + v);
    WriteU32(spec + 4, 1);
    WriteU16(spec + 8, 3);
  }
  SetArguments(ctx(), {0x4D0A, ss::kStatsEnumerateFromRank, 1, 10, 2, kSpecs, kSize, kHandle});
  slots::__imp__XamUserCreateStatsEnumerator.Call(ctx(), base());
  ASSERT_EQ(ctx().r3.u32, ss::kSuccess);
  ASSERT_EQ(Call(slots::__imp__XamEnumerate, {ReadU32(kHandle), 0, kPage, ReadU32(kSize), 0, 0}).u32(), ss::kSuccess);
  ASSERT_EQ(ReadU32(kPage), 2u);
  const uint32_t views = ReadU32(kPage + 4);
  for (uint32_t v = 0; v < 2; ++v) {
    const uint32_t entry = views + 16 * v;
    EXPECT_EQ(ReadU32(entry), 9 + v);
    ASSERT_EQ(ReadU32(entry + 8), 1u) << v;
    const uint32_t row = ReadU32(entry + 12);
    EXPECT_EQ(rex::Load64(base(), row), kUser) << v;
    EXPECT_EQ(ReadU32(row + 8), 1u) << "rank";
    ASSERT_EQ(ReadU32(row + 40), 1u) << v;
    const uint32_t cell = ReadU32(row + 44);
    EXPECT_EQ(ReadU16(cell), 3u) << v;
    EXPECT_EQ(ReadU8(cell + 8), v == 0 ? 1u : 2u) << v;
    EXPECT_EQ(v == 0 ? uint64_t{ReadU32(cell + 16)} : rex::Load64(base(), cell + 16), v == 0 ? 42u : 77u) << v;
  }
}

TEST(SessionWire, LinesThatBreakTheProtocolAreDropped) {
  auto d = ss::MakeLocalDirectory();
  const std::string id = "0102030405060708";
  const std::string key(32, '1'), host(72, '2');
  EXPECT_EQ(ss::HandleLine(*d, "CREATE " + id + " " + key + " " + host + " 7 4 0"), "OK");
  for (const std::string& bad : std::vector<std::string>{"", "CREATE", "FIND 01020304050607", "FIND " + id + " x", "JOIN " + id + " 81 1:0",
                                "JOIN " + id + " 2 1:0", "JOIN " + id + " 1 1:2", "PLAY " + id + " 2",
                                "STATS " + id + " 1", "STATS " + id + " 1 41", "STATS " + id + " 1 1 3 1 10:3:1",
                                "STATS " + id + " 1 1 3 2 10:1:1", "CONTEXT 1 2 100000000", "PROPERTY 1 2 abc",
                                "DELETE  " + id, "find " + id, "BOARD", "BOARD 123456789", std::string(ss::kMostLineBytes + 1, 'A'),
                                "CREATE " + id + " " + key + " " + host + " 7 4 x", "STATS " + id + " 1 1 3",
                                "STATS " + id + " 1 1 3 x", "STATS " + id + " 1 1 3 41"})
    EXPECT_FALSE(ss::HandleLine(*d, bad)) << bad.substr(0, 40);
  const std::string other = "0909090909090909";
  ASSERT_EQ(ss::HandleLine(*d, "CREATE " + other + " " + key + " " + host + " 7 4 0"), "OK");
  std::string most = "JOIN " + other + " 80";
  for (size_t x = 0; x < ss::kMostMembers; ++x) most += " " + std::to_string(100 + x) + ":0";
  EXPECT_EQ(ss::HandleLine(*d, most), "OK") << "the most members in one line";
  EXPECT_EQ(d->Find(Id(9))->members.size(), ss::kMostMembers);
  EXPECT_EQ(ss::HandleLine(*d, "JOIN " + id + " 2 a:0 b:1"), "OK");
  // A list of no members is still a request, answered for the session named.
  EXPECT_EQ(ss::HandleLine(*d, "JOIN 0000000000000000 0"), "ERR 1");
  EXPECT_EQ(ss::HandleLine(*d, "LEAVE " + id + " 0"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "FIND " + id), "OK " + key + " " + host + " 7 4 0 0 2 a:0 b:1");
  EXPECT_EQ(ss::HandleLine(*d, "DELETE 0000000000000000"), "ERR 1");
  // A board lists only its best rows.
  EXPECT_EQ(ss::HandleLine(*d, "BOARD 3"), "OK 0");
  EXPECT_EQ(ss::HandleLine(*d, "STATS " + id + " 1 0"), "OK") << "a write of no views";
  EXPECT_EQ(ss::HandleLine(*d, "STATS " + id + " 1 1 3 1 10:2:fffffffffffffffe"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "BOARD 3"), "OK 1 1:fffffffffffffffe");
  for (uint64_t x = 2; x < 2 + ss::kMostBoardRows; ++x)
    d->WriteStats({1, 2, 3, 4, 5, 6, 7, 8}, x, {{3, {{0x10, 2, x}}}});
  const auto line = ss::HandleLine(*d, "BOARD 3");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rfind("OK 190 ", 0), 0u);
  EXPECT_LE(line->size(), ss::kMostLineBytes);
}

// The settings, play and per-user words a peer changes through the wire read
// back through it, each with its own answer for what is not there.
TEST(SessionWire, ModifyPlayContextsAndPropertiesReadBackThroughTheWire) {
  auto d = ss::MakeLocalDirectory();
  const std::string id = "0102030405060708", none = "0000000000000009";
  ASSERT_EQ(ss::HandleLine(*d, "CREATE " + id + " " + std::string(32, '1') + " " + std::string(72, '2') + " 7 4 0"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "MODIFY " + id + " 5 8 2"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "PLAY " + id + " 1"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "FIND " + id), "OK " + std::string(32, '1') + " " + std::string(72, '2') + " 5 8 2 1 0");
  EXPECT_EQ(ss::HandleLine(*d, "PLAY " + id + " 0"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "FIND " + id), "OK " + std::string(32, '1') + " " + std::string(72, '2') + " 5 8 2 0 0");
  EXPECT_EQ(ss::HandleLine(*d, "MODIFY " + none + " 5 8 2"), "ERR 1");
  EXPECT_EQ(ss::HandleLine(*d, "PLAY " + none + " 1"), "ERR 1");
  EXPECT_EQ(ss::HandleLine(*d, "GETCONTEXT a1 3"), "NONE");
  EXPECT_EQ(ss::HandleLine(*d, "CONTEXT a1 3 ffffffff"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "GETCONTEXT a1 3"), "OK ffffffff");
  EXPECT_EQ(ss::HandleLine(*d, "GETCONTEXT a1 4"), "NONE");
  EXPECT_EQ(ss::HandleLine(*d, "GETCONTEXT a2 3"), "NONE");
  EXPECT_EQ(ss::HandleLine(*d, "GETPROPERTY a1 3"), "NONE") << "a context is no property";
  EXPECT_EQ(ss::HandleLine(*d, "PROPERTY a1 3 00ff10"), "OK");
  EXPECT_EQ(ss::HandleLine(*d, "GETPROPERTY a1 3"), "OK 00ff10");
  EXPECT_EQ(ss::HandleLine(*d, "GETCONTEXT a1 3"), "OK ffffffff") << "nor a property a context";
  for (const std::string& bad : std::vector<std::string>{"MODIFY " + id + " 5 8", "MODIFY " + id + " 5 8 x",
                                                          "MODIFY 0102 5 8 2", "GETCONTEXT a1", "GETCONTEXT a1 3 4",
                                                          "GETCONTEXT x 3", "CONTEXT a1 3", "PLAY " + id})
    EXPECT_FALSE(ss::HandleLine(*d, bad)) << bad;
}

// The PC menu's online settings choose the service: off keeps the sessions in
// this process even with a server named.
TEST(SessionServiceProcess, TheOnlineSettingsChooseTheServiceProgram) {
  rex::RegisterHostSettings();
  ScratchFolder folder;
  SessionServiceProgram program((folder / "sessions.sqlite").string());
  ASSERT_NE(program.port(), 0);
  auto other = ss::MakeRemoteDirectory("127.0.0.1", program.port());
  SettingOverride server("tb_online_server", "127.0.0.1"),
      port("tb_online_port", std::to_string(program.port()));
  ss::SessionEntry e;
  e.key.fill(0xCD);
  for (bool online : {false, true}) {
    SettingOverride enable("tb_online_enable", online ? "true" : "false");
    ss::Reset();
    e.id = Id(online ? 21 : 20);
    ASSERT_EQ(ss::CurrentDirectory().Create(e), ss::Answer::kOk);
    EXPECT_EQ(other->Find(e.id).has_value(), online) << online;
  }
  ss::Reset();
}

TEST(SessionServiceProcess, TwoClientsShareOneDirectoryAndStatisticsOutliveARestart) {
  ScratchFolder folder;
  const std::string db = (folder / "sessions.sqlite").string();
  auto service = std::make_unique<SessionServiceProgram>(db);
  ASSERT_NE(service->port(), 0);
  auto host = ss::MakeRemoteDirectory("127.0.0.1", service->port());
  auto client = ss::MakeRemoteDirectory("127.0.0.1", service->port());
  ss::SessionEntry e;
  e.id = Id(9);
  e.key.fill(0xAB);
  e.public_slots = 4;
  ASSERT_EQ(host->Create(e), ss::Answer::kOk);
  auto seen = client->Find(e.id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->key, e.key);
  EXPECT_EQ(client->Join(e.id, {{kUser, false}}), ss::Answer::kOk);
  EXPECT_EQ(host->Join(e.id, {{kUser, false}, {kUser + 1, true}}), ss::Answer::kOk);
  EXPECT_EQ(host->Find(e.id)->members, (std::vector<ss::Member>{{kUser, false}, {kUser + 1, true}}));
  EXPECT_EQ(client->Leave(e.id, {kUser}), ss::Answer::kOk);
  EXPECT_EQ(host->Find(e.id)->members, (std::vector<ss::Member>{{kUser + 1, true}}));
  EXPECT_EQ(client->SetProperty(kUser, 0x10000002, {0, 0, 0x42, 0x41}), ss::Answer::kOk);
  EXPECT_EQ(host->Property(kUser, 0x10000002), (std::vector<uint8_t>{0, 0, 0x42, 0x41}));
  ASSERT_EQ(host->WriteStats(e.id, kUser, {{3, {{0x10, 1, 42}}}}), ss::Answer::kOk);
  ASSERT_EQ(host->WriteStats(e.id, kUser + 1, {{3, {{0x20000007, 2, static_cast<uint64_t>(-9)}}}}), ss::Answer::kOk);
  EXPECT_EQ(client->Board(3), (std::vector<ss::BoardRow>{{kUser, 42}, {kUser + 1, -9}}));

  // A connection the service holds as it stops is closed by it, and does not
  // keep the port from the service restarted at the same address.
  const uint16_t port = service->port();
  const int held = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(held, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string find = "FIND 0000000000000000\n";
  ASSERT_EQ(send(held, find.data(), find.size(), MSG_NOSIGNAL), static_cast<ssize_t>(find.size()));
  char answer[64];
  ASSERT_GT(recv(held, answer, sizeof answer, 0), 0) << "taken by the service";
  service->Stop();
  close(held);
  EXPECT_EQ(client->Find(e.id), std::nullopt);
  EXPECT_EQ(client->Join(e.id, {{kUser, false}}), ss::Answer::kUnreachable);
  service = std::make_unique<SessionServiceProgram>(db, port);
  ASSERT_EQ(service->port(), port);
  auto again = ss::MakeRemoteDirectory("127.0.0.1", service->port());
  EXPECT_EQ(again->StatValueOf(kUser, 3, 0x10), 42u);
  EXPECT_EQ(again->Board(3).size(), 2u);
  EXPECT_FALSE(again->Find(e.id));  // sessions live only as long as the service
}

// A request that has grown past the longest line without its line feed ends
// its connection; one at the longest still gets its answer.
TEST(SessionServiceProcess, ARequestPastTheLongestLineEndsItsConnection) {
  ScratchFolder folder;
  SessionServiceProgram service((folder / "sessions.sqlite").string());
  ASSERT_NE(service.port(), 0);
  const auto connect_to_service = [&] {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(service.port());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  };
  const auto send_all = [](int fd, const std::string& bytes) {
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  };
  const auto read_line = [](int fd) {
    std::string line;
    char ch = 0;
    while (recv(fd, &ch, 1, 0) == 1 && ch != '\n') line += ch;
    return line;
  };
  const int longest = connect_to_service();
  ASSERT_TRUE(send_all(longest, std::string(ss::kMostLineBytes, 'A')));
  const int past = connect_to_service();
  ASSERT_TRUE(send_all(past, std::string(ss::kMostLineBytes + 1, 'A')));
  char ch = 0;
  EXPECT_LE(recv(past, &ch, 1, 0), 0) << "closed without an answer";
  ASSERT_TRUE(send_all(longest, "\n"));
  EXPECT_EQ(read_line(longest), "ERR bad");
  close(past);
  close(longest);
}

// Options the program does not take end it at once with its usage.
TEST(SessionServiceProcess, OptionsItDoesNotTakeEndItWithItsUsage) {
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "65536"}, {"--port", "1x"}, {"--colour", "red"}, {"--db"}}) {
    const SessionServiceEnd end = RunSessionServiceToItsEnd(options);
    EXPECT_EQ(end.code, 2) << options[0];
    EXPECT_NE(end.errors.find("usage: tb-session-service"), std::string::npos) << end.errors;
  }
}

// The program listens on the address given, and only there, and keeps its
// statistics in the file given before it.
TEST(SessionServiceProcess, TheProgramListensOnTheAddressGiven) {
  ScratchFolder folder;
  SessionServiceProgram service((folder / "sessions.sqlite").string(), 0, {"--bind", "127.0.0.2"});
  ASSERT_NE(service.port(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "sessions.sqlite"));
  EXPECT_EQ(ss::MakeRemoteDirectory("127.0.0.2", service.port())->Delete(Id(1)), ss::Answer::kNoSession);
  EXPECT_EQ(ss::MakeRemoteDirectory("127.0.0.1", service.port())->Delete(Id(1)), ss::Answer::kUnreachable);
}

// A service that answers each connection's line with the next of `answers`
// as it stands (a line feed only where one is given) and closes it.
class CannedService {
 public:
  explicit CannedService(std::vector<std::string> answers) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, answers = std::move(answers)] {
      for (const std::string& answer : answers) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char ch = 0;
        while (recv(c, &ch, 1, 0) == 1 && ch != '\n') {
        }
        send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(c);
      }
    });
  }
  ~CannedService() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// An answer is only a whole line: a service that closes before its line
// feed, or sends a line longer than any answer, answers nothing.
TEST(RemoteDirectory, AnAnswerCutShortOrTooLongIsNone) {
  const std::string too_long = "OK 2a" + std::string(ss::kMostLineBytes + 8192, ' ') + "\n";
  CannedService service({"OK 2a\n", "OK 2a", "", too_long, "OK 2b\n"});
  ASSERT_NE(service.port(), 0);
  auto d = ss::MakeRemoteDirectory("127.0.0.1", service.port());
  EXPECT_EQ(d->Context(kUser, 3), 0x2au);
  EXPECT_EQ(d->Context(kUser, 3), std::nullopt) << "no line feed";
  EXPECT_EQ(d->Context(kUser, 3), std::nullopt) << "nothing";
  EXPECT_EQ(d->Context(kUser, 3), std::nullopt) << "too long";
  EXPECT_EQ(d->Context(kUser, 3), 0x2bu);
}

// An "ERR n" answer names the directory's answer n, up to the last there
// is; any other answer, or an n past them, is a refusal.
TEST(RemoteDirectory, AnErrorAnswerNamesTheDirectorysAnswer) {
  struct Case {
    std::string line;
    ss::Answer answer;
  };
  const std::vector<Case> cases = {
      {"OK\n", ss::Answer::kOk},         {"ERR 1\n", ss::Answer::kNoSession}, {"ERR 2\n", ss::Answer::kExists},
      {"ERR 3\n", ss::Answer::kFull},    {"ERR 4\n", ss::Answer::kRefused},   {"ERR 5\n", ss::Answer::kUnreachable},
      {"ERR 6\n", ss::Answer::kRefused}, {"ERR 0\n", ss::Answer::kRefused},   {"ERR 10\n", ss::Answer::kRefused},
      {"ERR 3x\n", ss::Answer::kRefused}, {"XERR 3\n", ss::Answer::kRefused}, {"OK 3\n", ss::Answer::kRefused},
      {"", ss::Answer::kUnreachable}};
  std::vector<std::string> answers;
  for (const Case& c : cases) answers.push_back(c.line);
  CannedService service(answers);
  ASSERT_NE(service.port(), 0);
  auto d = ss::MakeRemoteDirectory("127.0.0.1", service.port());
  for (const Case& c : cases) EXPECT_EQ(d->Delete(Id(1)), c.answer) << c.line;
}

// A request's record ends with the extended error of the directory's answer.
TEST_F(SessionServiceTest, ARecordEndsWithTheExtendedErrorOfTheDirectorysAnswer) {
  struct Case {
    std::string line;
    uint32_t status, extended;
  };
  const std::vector<Case> cases = {{"ERR 3\n", ss::kNotStarted, ss::kErrorFull},
                                   {"ERR 5\n", ss::kNotStarted, ss::kErrorUnreachable},
                                   {"ERR 1\n", ss::kNotStarted, ss::kErrorNoSession},
                                   {"ERR 2\n", ss::kNotStarted, ss::kErrorRefused},
                                   {"OK\n", ss::kSuccess, 0}};
  std::vector<std::string> answers;
  for (const Case& c : cases) answers.push_back(c.line);
  CannedService service(answers);
  ASSERT_NE(service.port(), 0);
  rex::RegisterHostSettings();
  SettingOverride enable("tb_online_enable", "true"), server("tb_online_server", "127.0.0.1"),
      port("tb_online_port", std::to_string(service.port()));
  ss::Reset();
  ss::SetCompletionPolls(0);
  Call(slots::__imp__XamSessionCreateHandle, {kHandleWord});
  Call(slots::__imp__XamSessionRefObjByHandle, {ReadU32(kHandleWord), kBlock});
  object_ = ReadU32(kBlock);
  for (const Case& c : cases) {
    WriteU32(kRecord, 0xA5A5A5A5);
    WriteU32(kRecord + 24, 0xA5A5A5A5);
    WriteU32(kBlock + 4, 0x007);
    WriteU32(kBlock + 8, 4);
    WriteU32(kBlock + 12, 0);
    WriteU32(kBlock + 16, 0);
    WriteU32(kBlock + 20, kList);
    WriteU32(kBlock + 24, kList + 64);
    EXPECT_EQ(Send(ss::kMsgCreate, ss::kCreateBlock, kRecord), ss::kPending) << c.line;
    EXPECT_EQ(ReadU32(kRecord), c.status) << c.line;
    EXPECT_EQ(ReadU32(kRecord + 24), c.extended) << c.line;
  }
  ss::Reset();
}

}  // namespace
}  // namespace tb::test
