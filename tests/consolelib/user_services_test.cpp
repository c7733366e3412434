#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "consolelib/file_io.h"
#include "consolelib/kernel.h"
#include "consolelib/user_services.h"
#include "rex/filesystem.h"
#include "support/guest_bench.h"
#include "support/save_results.h"
#include "support/scratch_folder.h"

namespace {

namespace us = tb::user_services;

constexpr uint64_t kXuid = 0xE000000000000007ull;

class UserServicesTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    us::Reset();
    us::SetContentRoot(folder.path());
  }
  void TearDown() override {
    us::Reset();
    us::SetContentRoot({});
    GuestBench::TearDown();
  }
  // Two guest setting records, 40 bytes apart, at `records`: the integer 3,
  // then a block setting of the bytes 1, 2, 3 kept at `bytes`.
  void WriteTwoSettingRecords(uint32_t records, uint32_t bytes, uint32_t integer, uint32_t block_setting) {
    WriteU32(records + 16, integer);
    WriteU32(records + 32, 3);
    WriteU32(records + 40 + 16, block_setting);
    WriteU32(records + 40 + 32, 3);
    WriteU32(records + 40 + 36, bytes);
    WriteString(bytes, "\x01\x02\x03");
  }
  tb::test::ScratchFolder folder;
};

TEST_F(UserServicesTest, UsersAnswerTheirStateNameIdAndPrivileges) {
  us::SetUser(1, {us::kSignedInOnline, "A rather long player name", kXuid, {254, 252}});
  constexpr uint32_t kBuffer = 0x82F00000, kResult = 0x82F00100;
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetSigninState, {1}).u32(), 2u);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetSigninState, {0}).u32(), 0u);
  rex::FillBytes(base(), kBuffer, 'X', 32);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {1, kBuffer, 16}).u32(), 0u);
  EXPECT_EQ(ReadString(kBuffer), "A rather long p") << "cut to the buffer and ended there";
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {0, kBuffer, 16}).u32(), us::kNotSignedIn);
  // A signed-in user may be renamed; a signed-out one has no name to change.
  EXPECT_FALSE(us::SetUserName(0, "Nobody"));
  EXPECT_TRUE(us::SetUserName(1, "B"));
  rex::FillBytes(base(), kBuffer, 'X', 32);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {1, kBuffer, 16}).u32(), 0u);
  EXPECT_EQ(ReadString(kBuffer), "B");
  us::SetUserName(1, "A rather long player name");
  EXPECT_EQ(Call(tb::slots::XamUserGetXUID, {1, 7, kBuffer}).u32(), 0u);
  EXPECT_EQ(rex::Load64(base(), kBuffer), kXuid);
  // A user past the last, no buffer or no room is refused and the buffer
  // kept; a signed-out user's name is empty; room for one is the end alone.
  const struct {
    uint32_t user, buffer, size, answer;
    const char* name;  // nullptr: the buffer kept
  } names[] = {{3, kBuffer, 16, us::kNotSignedIn, ""}, {4, kBuffer, 16, us::kBadArguments, nullptr},
               {1, 0, 16, us::kBadArguments, nullptr}, {1, kBuffer, 0, us::kBadArguments, nullptr},
               {1, kBuffer, 1, 0, ""},                 {1, kBuffer, 2, 0, "A"}};
  for (const auto& n : names) {
    rex::FillBytes(base(), kBuffer, 'X', 32);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {n.user, n.buffer, n.size}).u32(), n.answer) << n.user << " " << n.size;
    if (n.name)
      EXPECT_EQ(ReadString(kBuffer), n.name) << n.user << " " << n.size;
    else
      EXPECT_EQ(ReadU8(kBuffer), 'X') << n.user << " " << n.size;
  }
  const struct {
    uint32_t user, out, answer;
    uint64_t xuid;
  } ids[] = {{1, kBuffer, 0, kXuid}, {3, kBuffer, us::kNotSignedIn, 0}, {4, kBuffer, us::kBadArguments, 0x5A5A5A5A5A5A5A5Aull},
             {1, 0, us::kBadArguments, 0x5A5A5A5A5A5A5A5Aull}};
  for (const auto& i : ids) {
    rex::Store64(base(), kBuffer, 0x5A5A5A5A5A5A5A5Aull);
    EXPECT_EQ(Call(tb::slots::XamUserGetXUID, {i.user, 7, i.out}).u32(), i.answer) << i.user << " " << i.out;
    EXPECT_EQ(rex::Load64(base(), kBuffer), i.xuid) << i.user << " " << i.out;
  }
  const struct {
    uint32_t user, privilege, answer, held;
  } checks[] = {{1, 254, 0, 1}, {1, 249, 0, 0}, {0, 254, us::kNotSignedIn, 0}};
  for (const auto& c : checks) {
    WriteU32(kResult, 0xFFFF);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserCheckPrivilege, {c.user, c.privilege, kResult}).u32(), c.answer);
    EXPECT_EQ(ReadU32(kResult), c.held) << c.privilege;
  }
  // The last user can be set, and its change is told; one past it changes
  // nothing and tells nobody.
  const size_t pending = us::PendingNotifications();
  us::SetUser(us::kUserCount, {us::kSignedInLocally, "Past", kXuid, {}});
  EXPECT_EQ(us::PendingNotifications(), pending);
  us::SetUser(us::kUserCount - 1, {us::kSignedInLocally, "Last", kXuid, {}});
  EXPECT_EQ(us::PendingNotifications(), pending + 1);
  EXPECT_EQ(us::User(us::kUserCount - 1).name, "Last");
  us::SetUser(us::kUserCount - 1, {});
  // A locally signed-in user holds no online privilege.
  us::SetUser(1, {us::kSignedInLocally, "P", kXuid, {254}});
  Call(tb::slots::__imp__XamUserCheckPrivilege, {1, 254, kResult});
  EXPECT_EQ(ReadU32(kResult), 0u);
}

TEST_F(UserServicesTest, TheSigninPanelSignsInFittingLocalProfiles) {
  constexpr uint64_t kLocalOnly = 0xE000000000000011ull, kOnline = 0x0009000000000022ull, kOther = 0x0009000000000033ull;
  us::SetUser(0, {us::kSignedInOnline, "Here", kOther, {}});
  us::SetLocalProfiles({{us::kSignedInLocally, "Offline", kLocalOnly, {}},
                        {us::kSignedInOnline, "Online", kOnline, {}},
                        {us::kSignedInOnline, "Here again", kOther, {}}});
  // Online play: only the online-enabled profile that is not signed in yet.
  EXPECT_EQ(Call(tb::slots::__imp__XamShowSigninUI, {4, us::kSigninOnlineOnly}).u32(), 0u);
  EXPECT_EQ(us::User(1).xuid, kOnline);
  EXPECT_EQ(us::User(1).signin, us::kSignedInOnline);
  EXPECT_EQ(us::User(2).signin, us::kSignedOut);
  // A local game: the offline profile, signed in locally; one pane, one user.
  us::SetUser(1, {});
  EXPECT_EQ(Call(tb::slots::__imp__XamShowSigninUI, {1, us::kSigninLocalOnly}).u32(), 0u);
  EXPECT_EQ(us::User(1).xuid, kLocalOnly);
  EXPECT_EQ(us::User(2).signin, us::kSignedOut);
  EXPECT_EQ(Call(tb::slots::__imp__XamShowSigninUI, {1, us::kSigninLocalOnly}).u32(), 0u);
  EXPECT_EQ(us::User(2).xuid, kOnline);
  EXPECT_EQ(us::User(2).signin, us::kSignedInLocally) << "local sign-in even for an online-enabled profile";
  EXPECT_EQ(Call(tb::slots::__imp__XamShowSigninUI, {3, 0}).u32(), us::kBadArguments);
  // The panel shows and closes around the sign-ins.
  constexpr uint32_t kId = 0x82F00000, kParameter = 0x82F00004;
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  while (Call(tb::slots::__imp__XNotifyGetNext, {us::kListenerHandle, 0, kId, kParameter}).u32() != 0)
    seen.emplace_back(ReadU32(kId), ReadU32(kParameter));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[seen.size() - 3], std::make_pair(us::kNotifySystemUi, 1u));
  EXPECT_EQ(seen[seen.size() - 2], std::make_pair(us::kNotifySigninChanged, 1u << 2));
  EXPECT_EQ(seen.back(), std::make_pair(us::kNotifySystemUi, 0u));
}

TEST_F(UserServicesTest, NotificationsComeInOrderAndTheDrainEndsAFrame) {
  constexpr uint32_t kId = 0x82F00000, kParameter = 0x82F00004, kRecord = 0x82F00100;
  us::PostNotification(us::kNotifyStorageChanged, 0);
  us::SetUser(2, {us::kSignedInLocally, "P", kXuid, {}});
  us::SetCompletionFrames(2);
  us::StartRequest(base(), kRecord, 0, 5);
  EXPECT_EQ(ReadU32(kRecord), us::kPending);
  auto next = [&] {
    return Call(tb::slots::__imp__XNotifyGetNext, {us::kListenerHandle, 0, kId, kParameter}).u32();
  };
  ASSERT_EQ(next(), 1u);
  EXPECT_EQ(ReadU32(kId), us::kNotifyStorageChanged);
  ASSERT_EQ(next(), 1u);
  EXPECT_EQ(ReadU32(kId), us::kNotifySigninChanged);
  EXPECT_EQ(ReadU32(kParameter), 4u);
  EXPECT_EQ(next(), 0u);  // first frame over
  EXPECT_EQ(ReadU32(kRecord), us::kPending);
  EXPECT_EQ(next(), 0u);  // second frame over: the request is done
  EXPECT_EQ(ReadU32(kRecord), 0u);
  EXPECT_EQ(ReadU32(kRecord + 4), 5u);
  EXPECT_EQ(us::RunningRequests(), 0u);
  // Another listener hears nothing.
  us::PostNotification(9, 1);
  EXPECT_EQ(Call(tb::slots::__imp__XNotifyGetNext, {1234, 0, kId, kParameter}).u32(), 0u);
  EXPECT_EQ(us::PendingNotifications(), 1u);
}

TEST_F(UserServicesTest, ContentNamesStayInsideTheUsersFolder) {
  const struct {
    const char* name;
    bool valid;
  } names[] = {{"save", true},       {"SAVE.DAT", true}, {"", false},         {"..", false},
               {"a/b", false},       {"a\\b", false},    {"x..y", false},     {"bad\x01", false},
               {"c:save", false},    {"12345678901234567890123456789012345678901", true},
               {"123456789012345678901234567890123456789012", false}};
  for (const auto& n : names) {
    EXPECT_EQ(us::ValidContentName(n.name), n.valid) << n.name;
    EXPECT_EQ(us::WriteContentFile(kXuid, n.name, "f", {1}), n.valid) << n.name;
  }
  // Nothing was written outside the content root.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().string().rfind(folder.path().string(), 0), 0u);
  EXPECT_EQ(us::ContentRoot(), folder.path());
  // Without a root set, saves live in the user's own folder.
  us::SetContentRoot({});
  EXPECT_EQ(us::ContentRoot(), rex::filesystem::GetUserFolder() / "tamberlyn-q88" / "content");
}

TEST_F(UserServicesTest, ASaveIsWrittenWholeAndReadOnlyAtItsSize) {
  std::vector<uint8_t> save(512);
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(us::WriteContentFile(kXuid, "savegame", "save.bin", save));
  EXPECT_EQ(us::ReadContentFile(kXuid, "savegame", "save.bin", 512), save);
  // No temporary file is left beside it.
  const auto dir = *us::ContentFolder(kXuid, "savegame");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  for (size_t size : {511, 513}) {
    ASSERT_TRUE(us::WriteContentFile(kXuid, "savegame", "save.bin", std::vector<uint8_t>(size)));
    EXPECT_FALSE(us::ReadContentFile(kXuid, "savegame", "save.bin", 512).has_value()) << size;
  }
  EXPECT_EQ(us::ListContents(kXuid), std::vector<std::string>{"savegame"});
  EXPECT_TRUE(us::DeleteContent(kXuid, "savegame"));
  EXPECT_TRUE(us::ListContents(kXuid).empty());
}

TEST_F(UserServicesTest, AContentFileWriteReportsWhetherItWasSaved) {
  const auto target = folder / "E000000000000007" / "savegame" / "save.bin";
  tb::test::SaveResults results;
  const std::string temporary = tb::fileio::WritingTemporary(target).filename().string();
  const struct {
    const char* in_the_way;  // a folder in this file's place
    const char* reason;      // empty: saved
  } cases[] = {{temporary.c_str(), "Is a directory"}, {"save.bin", "Is a directory"}, {nullptr, ""}};
  for (const auto& c : cases) {
    if (c.in_the_way) std::filesystem::create_directories(target.parent_path() / c.in_the_way);
    EXPECT_EQ(us::WriteContentFile(kXuid, "savegame", "save.bin", {1, 2}), !*c.reason) << c.in_the_way;
    if (c.in_the_way) std::filesystem::remove(target.parent_path() / c.in_the_way);
    const auto got = results.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, "saved game");
    EXPECT_EQ(got[0].file, target);
    EXPECT_EQ(got[0].saved, !*c.reason);
    EXPECT_EQ(got[0].reason, c.reason) << c.in_the_way;
  }
  // A refused name names no file of the player's.
  EXPECT_FALSE(us::WriteContentFile(kXuid, "..", "save.bin", {1}));
  EXPECT_TRUE(results.Take().empty());
}

TEST_F(UserServicesTest, AProfileWriteReportsWhetherItWasSaved) {
  const auto profile = folder / "E000000000000007" / "profile.toml";
  std::filesystem::create_directories(profile);
  tb::test::SaveResults results;
  const us::ProfileSetting setting{0x10040021, true, 3, 0, {}};
  EXPECT_FALSE(us::WriteProfileSetting(kXuid, setting));
  std::filesystem::remove(profile);
  EXPECT_TRUE(us::WriteProfileSetting(kXuid, setting));
  const auto got = results.Take();
  ASSERT_EQ(got.size(), 2u);
  for (const auto& r : got) {
    EXPECT_EQ(r.what, "profile");
    EXPECT_EQ(r.file, profile);
  }
  EXPECT_FALSE(got[0].saved);
  EXPECT_EQ(got[0].reason, "Is a directory");
  EXPECT_TRUE(got[1].saved);
}

TEST_F(UserServicesTest, ProfileSettingsRoundTripThroughTheirFile) {
  us::ProfileSetting integer{0x10040021, true, 3, 0, {}};
  us::ProfileSetting real{0x50040022, true, 0, 0.5, {}};
  us::ProfileSetting block{0x63E83FFF, true, 0, 0, {1, 2, 3}};
  for (const auto& s : {integer, real, block}) ASSERT_TRUE(us::WriteProfileSetting(kXuid, s));
  EXPECT_EQ(us::ReadProfileSetting(kXuid, 0x10040021)->integer, 3u);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, 0x50040022)->real, 0.5);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, 0x63E83FFF)->bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(us::ReadProfileSetting(kXuid, 0x10040099).has_value());
  EXPECT_FALSE(us::ReadProfileSetting(kXuid + 1, 0x10040021).has_value());
}

// The guest's setting records are 40 bytes apart: a write of two reaches
// both, and a read of three (one never written) fills each record and puts
// a block's bytes behind the records, after the size a first call learns.
TEST_F(UserServicesTest, ProfileSettingRecordsRoundTripThroughTheGuestCalls) {
  us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
  constexpr uint32_t kRecords = 0x82F00000, kBytes = 0x82F00100, kIds = 0x82F00200, kSizeWord = 0x82F00300,
                     kBlock = 0x82F01000;
  constexpr uint32_t kInteger = 0x10040021, kBlockSetting = 0x63E83FFF, kMissing = 0x10040099;
  WriteTwoSettingRecords(kRecords, kBytes, kInteger, kBlockSetting);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserWriteProfileSettings, {0, 2, kRecords, 0}).u32(), 0u);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kInteger)->integer, 3u);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kBlockSetting)->bytes, (std::vector<uint8_t>{1, 2, 3}));

  WriteU32(kIds, kInteger);
  WriteU32(kIds + 4, kBlockSetting);
  WriteU32(kIds + 8, kMissing);
  WriteU32(kSizeWord, 0);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, 0, 3, kIds, kSizeWord, 0, 0}).u32(), 122u);
  ASSERT_EQ(ReadU32(kSizeWord), 8u + 3 * 40 + us::kProfileBlockLimit);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, 0, 3, kIds, kSizeWord, kBlock, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(kBlock), 3u);
  EXPECT_EQ(ReadU32(kBlock + 4), kBlock + 8);
  const uint32_t integer = kBlock + 8, block = kBlock + 48, missing = kBlock + 88;
  EXPECT_EQ(ReadU32(integer), 1u);
  EXPECT_EQ(ReadU32(integer + 16), kInteger);
  EXPECT_EQ(ReadU8(integer + 24), 1u);
  EXPECT_EQ(ReadU32(integer + 32), 3u);
  EXPECT_EQ(ReadU32(block), 1u);
  EXPECT_EQ(ReadU32(block + 16), kBlockSetting);
  EXPECT_EQ(ReadU32(block + 32), 3u);
  ASSERT_EQ(ReadU32(block + 36), kBlock + 8 + 3 * 40);
  EXPECT_EQ(ReadString(kBlock + 8 + 3 * 40), "\x01\x02\x03");
  EXPECT_EQ(ReadU32(missing), 0u);
  EXPECT_EQ(ReadU32(missing + 16), kMissing);

  // Each kind's value sits at the record's value word, over a block that
  // held a pattern.
  constexpr uint32_t kWide = 0x20040023, kDouble = 0x30040024, kFloat = 0x50040025;
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {kWide, true, 0x0102030405060708ull, 0, {}}));
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {kDouble, true, 0, 0.25, {}}));
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {kFloat, true, 0, 1.5, {}}));
  for (uint32_t i = 0; i < 8 + 3 * 40; ++i) WriteU8(kBlock + i, 0xA5);
  WriteU32(kIds, kWide);
  WriteU32(kIds + 4, kDouble);
  WriteU32(kIds + 8, kFloat);
  WriteU32(kSizeWord, 8 + 3 * 40);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, 0, 3, kIds, kSizeWord, kBlock, 0}).u32(), 0u);
  EXPECT_EQ(rex::Load64(base(), kBlock + 8 + 32), 0x0102030405060708ull);
  EXPECT_EQ(ReadU8(kBlock + 8 + 24), 2u);
  EXPECT_EQ(rex::LoadF64(base(), kBlock + 48 + 32), 0.25);
  EXPECT_EQ(rex::LoadF32(base(), kBlock + 88 + 32), 1.5f);
  EXPECT_EQ(ReadU32(kBlock + 88 + 36), 0u);

  // The same three kinds written through the guest call, each from its
  // record's value word.
  WriteU32(kRecords + 16, kWide);
  rex::Store64(base(), kRecords + 32, 0x0A0B0C0D0E0F1011ull);
  WriteU32(kRecords + 40 + 16, kDouble);
  rex::StoreF64(base(), kRecords + 40 + 32, -3.5);
  WriteU32(kRecords + 80 + 16, kFloat);
  rex::StoreF32(base(), kRecords + 80 + 32, 0.75f);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserWriteProfileSettings, {0, 3, kRecords, 0}).u32(), 0u);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kWide)->integer, 0x0A0B0C0D0E0F1011ull);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kDouble)->real, -3.5);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kFloat)->real, 0.75);
}

// The size a read learns holds a block's room for each block setting among
// the ids asked for, the first and the last alike, and for no id past the
// count nor of a type above the block's.
TEST_F(UserServicesTest, AProfileReadNeedsABlocksRoomForEachBlockSettingAsked) {
  us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
  constexpr uint32_t kIds = 0x82F00200, kSizeWord = 0x82F00300;
  constexpr uint32_t kBlockA = 0x63E83FFF, kBlockB = 0x63E83FFE, kInteger = 0x10040021;
  const struct {
    std::vector<uint32_t> ids;  // the ids in memory, past the count too
    uint32_t count, blocks;
  } cases[] = {{{kBlockA, kInteger, kBlockB, kBlockA}, 3, 2}, {{0x70040001, 0xF0040001, kBlockA}, 2, 0}};
  for (const auto& c : cases) {
    for (uint32_t i = 0; i < c.ids.size(); ++i) WriteU32(kIds + 4 * i, c.ids[i]);
    WriteU32(kSizeWord, 0);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, 0, c.count, kIds, kSizeWord, 0, 0}).u32(),
              us::kBufferTooSmall)
        << c.count;
    EXPECT_EQ(ReadU32(kSizeWord), 8 + 40 * c.count + us::kProfileBlockLimit * c.blocks) << std::hex << c.ids[0];
  }
}

// The last user writes and reads its own profile. A write of two records
// leaves the third unread; a read fills each record field by field over a
// block that held a pattern, naming the user, and a missing block setting
// takes no room of the block data that follows the records.
TEST_F(UserServicesTest, TheLastUsersProfileRecordsAreWrittenAndReadFieldByField) {
  const uint32_t last = us::kUserCount - 1;
  us::SetUser(last, {us::kSignedInLocally, "P", kXuid, {}});
  constexpr uint32_t kRecords = 0x82F00000, kBytes = 0x82F00100, kIds = 0x82F00200, kSizeWord = 0x82F00300,
                     kBlock = 0x82F01000;
  constexpr uint32_t kInteger = 0x10040021, kBlockSetting = 0x63E83FFF, kMissing = 0x63E83FF0, kNext = 0x10040022;
  WriteTwoSettingRecords(kRecords, kBytes, kInteger, kBlockSetting);
  WriteU32(kRecords + 80 + 16, kNext);
  WriteU32(kRecords + 80 + 32, 4);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserWriteProfileSettings, {last, 2, kRecords, 0}).u32(), 0u);
  ASSERT_TRUE(us::ReadProfileSetting(kXuid, kInteger).has_value());
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kInteger)->integer, 3u);
  EXPECT_FALSE(us::ReadProfileSetting(kXuid, kNext).has_value()) << "a record past the count was written";

  WriteU32(kIds, kInteger);
  WriteU32(kIds + 4, kMissing);
  WriteU32(kIds + 8, kBlockSetting);
  constexpr uint32_t kNeeded = 8 + 3 * 40 + 2 * us::kProfileBlockLimit, kData = kBlock + 8 + 3 * 40;
  WriteU32(kSizeWord, kNeeded);
  for (uint32_t i = 0; i < kNeeded + 8; ++i) WriteU8(kBlock + i, 0xA5);
  ASSERT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, last, 3, kIds, kSizeWord, kBlock, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(kBlock), 3u);
  const struct {
    uint32_t present, id, value, bytes;
  } records[] = {{1, kInteger, 3, 0}, {0, kMissing, 0, 0}, {1, kBlockSetting, 3, kData}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t out = kBlock + 8 + 40 * i;
    const auto& r = records[i];
    EXPECT_EQ(ReadU32(out), r.present) << i;
    EXPECT_EQ(ReadU32(out + 4), 0u) << i;
    EXPECT_EQ(rex::Load64(base(), out + 8), uint64_t{last}) << i;
    EXPECT_EQ(ReadU32(out + 16), r.id) << i;
    EXPECT_EQ(ReadU32(out + 20), 0u) << i;
    EXPECT_EQ(ReadU8(out + 24), r.id >> 28) << i;
    for (uint32_t b = 25; b < 32; ++b) EXPECT_EQ(ReadU8(out + b), 0u) << i << " " << b;
    EXPECT_EQ(ReadU32(out + 32), r.value) << i;
    EXPECT_EQ(ReadU32(out + 36), r.bytes) << i;
  }
  EXPECT_EQ(ReadString(kData), "\x01\x02\x03");
  EXPECT_EQ(ReadU8(kData + us::kProfileBlockLimit), 0u) << "the missing block's room is zero";
  EXPECT_EQ(ReadU32(kBlock + kNeeded), 0xA5A5A5A5u) << "nothing past the size needed";
}

// A read without its size word, or with settings but no list of their ids,
// is refused before anything is read or written.
TEST_F(UserServicesTest, AProfileReadWithoutItsWordsIsRefused) {
  us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
  constexpr uint32_t kIds = 0x82F00200, kSizeWord = 0x82F00300, kBlock = 0x82F01000;
  // One record needs 8 + 40 bytes; more than 64 settings are read as 64.
  struct Case {
    uint32_t count, ids, size_word, size, answer, size_after, read;
  } cases[] = {{1, kIds, 0, 0x1000, us::kBadArguments, 0x1000, 0},
               {1, 0, kSizeWord, 0x1000, us::kBadArguments, 0x1000, 0},
               {0, 0, kSizeWord, 0x1000, 0, 0x1000, 0},
               {1, kIds, kSizeWord, 0x1000, 0, 0x1000, 1},
               {1, kIds, kSizeWord, 47, us::kBufferTooSmall, 48, 0},
               {1, kIds, kSizeWord, 48, 0, 48, 1},
               {65, kIds, kSizeWord, 0x1000, 0, 0x1000, 64},
               {64, kIds, kSizeWord, 8 + 64 * 40 - 1, us::kBufferTooSmall, 8 + 64 * 40, 0}};
  for (uint32_t i = 0; i < 65; ++i) WriteU32(kIds + 4 * i, 0x10040021);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.ids << " " << c.size_word << " " << c.size);
    WriteU32(kSizeWord, c.size);
    WriteU32(kBlock, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, 0, c.count, c.ids, c.size_word, kBlock, 0}).u32(),
              c.answer);
    EXPECT_EQ(ReadU32(kBlock), c.answer == 0 ? c.read : 0xAAAAAAAAu);
    EXPECT_EQ(ReadU32(kSizeWord), c.size_after);
  }
}

// A signed-out user, or one past the last, reads and writes no setting: the
// answer says so, through the completion record when there is one.
TEST_F(UserServicesTest, ASignedOutUsersProfileCallsAreRefused) {
  us::SetCompletionFrames(0);
  us::SetUser(1, {us::kSignedInLocally, "P", kXuid, {}});
  constexpr uint32_t kRecords = 0x82F00000, kIds = 0x82F00200, kSizeWord = 0x82F00300, kRecord = 0x82F00400,
                     kBlock = 0x82F01000;
  constexpr uint32_t kInteger = 0x10040021;
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {kInteger, true, 3, 0, {}}));
  WriteU32(kRecords + 16, kInteger);
  WriteU32(kRecords + 32, 9);
  WriteU32(kIds, kInteger);
  const struct {
    uint32_t user, record, answer, recorded;
  } cases[] = {{0, 0, us::kNotSignedIn, 0x5A5A5A5A},
               {0, kRecord, us::kPending, us::kNotSignedIn},
               {4, 0, us::kNotSignedIn, 0x5A5A5A5A},
               {1, kRecord, us::kPending, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user << " " << c.record);
    WriteU32(kRecord, 0x5A5A5A5A);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserWriteProfileSettings, {c.user, 1, kRecords, c.record}).u32(), c.answer);
    EXPECT_EQ(ReadU32(kRecord), c.recorded);
    WriteU32(kRecord, 0x5A5A5A5A);
    WriteU32(kSizeWord, 0x1000);
    WriteU32(kBlock, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserReadProfileSettings, {0, c.user, 1, kIds, kSizeWord, kBlock, c.record}).u32(),
              c.answer);
    EXPECT_EQ(ReadU32(kRecord), c.recorded);
    EXPECT_EQ(ReadU32(kBlock), c.recorded == 0 ? 1u : 0xAAAAAAAAu);
  }
  // Only the signed-in user's write reached the file; no other user's file was made.
  EXPECT_EQ(us::ReadProfileSetting(kXuid, kInteger)->integer, 9u);
  EXPECT_FALSE(us::ReadProfileSetting(0, kInteger).has_value());
}

TEST_F(UserServicesTest, AProfileWriteOnAFullDiskKeepsTheOldFileAndFails) {
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {0x10040021, true, 3, 0, {}}));
  const auto file = us::ContentRoot() / "E000000000000007" / "profile.toml";
  const std::string before = tb::test::ScratchFolder::Read(file);
  rex::filesystem::testing::SetReplaceOpenHook([](const std::filesystem::path&) { return ::open("/dev/full", O_WRONLY); });
  tb::test::LogCapture log;
  EXPECT_FALSE(us::WriteProfileSetting(kXuid, {0x10040022, true, 4, 0, {}}));
  rex::filesystem::testing::SetReplaceOpenHook(nullptr);
  EXPECT_TRUE(log.Contains("could not be written"));
  EXPECT_EQ(tb::test::ScratchFolder::Read(file), before);
  EXPECT_EQ(us::ReadProfileSetting(kXuid, 0x10040021)->integer, 3u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

// The log says what stopped the write, from its errno, not a full disk for
// every failure.
TEST_F(UserServicesTest, AFailedProfileWriteSaysWhatStoppedIt) {
  const auto file = us::ContentRoot() / "E000000000000007" / "profile.toml";
  const auto fails_with = [](int error) {
    return [error](const std::filesystem::path&) {
      errno = error;
      return -1;
    };
  };
  struct Case {
    const char* what;
    std::function<int(const std::filesystem::path&)> open;  // empty: the real file system
    const char* cause;
  } cases[] = {
      {"full disk", [](const std::filesystem::path&) { return ::open("/dev/full", O_WRONLY); }, "(the disk is full)"},
      {"read-only folder", fails_with(EACCES), "(its folder may not be written)"},
      {"read-only disk", fails_with(EROFS), "(the disk is read-only)"},
      {"folder in the file's place", {}, "(a folder is in the file's place)"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    if (c.open) {
      ASSERT_TRUE(us::WriteProfileSetting(kXuid, {0x10040021, true, 3, 0, {}}));
      rex::filesystem::testing::SetReplaceOpenHook(c.open);
    } else {
      std::filesystem::create_directories(file);
    }
    tb::test::LogCapture log;
    EXPECT_FALSE(us::WriteProfileSetting(kXuid, {0x10040022, true, 4, 0, {}})) << c.what;
    rex::filesystem::testing::SetReplaceOpenHook(nullptr);
    EXPECT_TRUE(log.Contains(std::string("could not be written ") + c.cause)) << c.what << ": "
                                                                               << testing::PrintToString(log.lines());
  }
  std::filesystem::remove_all(file);
}

// A profile that cannot be read, or a damaged one that cannot be kept aside,
// is left as it is: the setting is not saved, and the log and the save
// report say so.
TEST_F(UserServicesTest, AProfileThatCannotBeReadOrKeptAsideIsLeftAndNotSaved) {
  const auto file = us::ContentRoot() / "E000000000000007" / "profile.toml";
  const struct {
    const char* what;
    bool damaged;  // else the file is a link to itself
    const char* said;
  } cases[] = {
      {"unreadable", false, "cannot be read, so setting 0x10040022 was not saved"},
      {"damaged, no room aside", true, "is malformed and could not be kept aside, so setting 0x10040022 was not saved"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::create_directories(file.parent_path());
    if (c.damaged) {
      std::ofstream(file) << "0x10040021 = = 3\n";
      std::filesystem::create_directories(file.string() + ".bak");
    } else {
      std::filesystem::create_symlink(file.filename(), file);
    }
    tb::test::SaveResults results;
    tb::test::LogCapture log;
    EXPECT_FALSE(us::WriteProfileSetting(kXuid, {0x10040022, true, 4, 0, {}})) << c.what;
    EXPECT_TRUE(log.Contains(c.said)) << c.what << ": " << testing::PrintToString(log.lines());
    const auto got = results.Take();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_FALSE(got[0].saved) << c.what;
    EXPECT_EQ(got[0].file, file) << c.what;
    if (c.damaged) EXPECT_EQ(tb::test::ScratchFolder::Read(file), "0x10040021 = = 3\n");
    else EXPECT_TRUE(std::filesystem::is_symlink(file));
  }
  std::filesystem::remove_all(file.parent_path());
}

// Whether process pid waits for a file lock now (a "->" line of /proc/locks).
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string waiting = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(waiting) != std::string::npos) return true;
  return false;
}

// Another game of the installation writes its own profile setting while
// this one's write has read the file: it waits for this write to end and
// then adds its setting to the file this one wrote, so both are kept.
TEST_F(UserServicesTest, TwoGamesWritingOneProfileKeepBothSettings) {
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {0x10040021, true, 1, 0, {}}));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  const pid_t other = ::fork();
  if (other == 0) {
    char byte;
    const bool told = ::read(go[0], &byte, 1) == 1;
    ::_exit(told && us::WriteProfileSetting(kXuid, {0x10040023, true, 3, 0, {}}) ? 0 : 1);
  }
  ::close(go[0]);
  int status = -1;
  bool other_ended = false;
  rex::filesystem::testing::SetReplaceOpenHook([&](const std::filesystem::path& temporary) {
    // Between this write's read of the file and its replace: the other
    // game writes, or waits until this one is done.
    const char byte = 1;
    if (::write(go[1], &byte, 1) == 1) {
      while (!(other_ended = ::waitpid(other, &status, WNOHANG) == other) && !WaitsForALock(other))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::unlink(temporary.c_str());
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  });
  const bool written = us::WriteProfileSetting(kXuid, {0x10040022, true, 2, 0, {}});
  rex::filesystem::testing::SetReplaceOpenHook(nullptr);
  ::close(go[1]);
  if (!other_ended) ::waitpid(other, &status, 0);
  EXPECT_TRUE(written);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const auto& [id, value] : {std::pair{0x10040021u, 1u}, std::pair{0x10040022u, 2u}, std::pair{0x10040023u, 3u}}) {
    const auto setting = us::ReadProfileSetting(kXuid, id);
    ASSERT_TRUE(setting) << std::hex << id;
    EXPECT_EQ(setting->integer, value) << std::hex << id;
  }
}

TEST_F(UserServicesTest, ADamagedProfileIsKeptAsideBeforeItIsWrittenAnew) {
  const auto file = us::ContentRoot() / "E000000000000007" / "profile.toml";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "0x10040021 = 3\n0x10040022 = = 4\n";
  tb::test::LogCapture log;
  ASSERT_TRUE(us::WriteProfileSetting(kXuid, {0x10040023, true, 5, 0, {}}));
  EXPECT_TRUE(log.Contains("(line 2); kept it as"));
  EXPECT_EQ(tb::test::ScratchFolder::Read(file.string() + ".bak"), "0x10040021 = 3\n0x10040022 = = 4\n");
  EXPECT_EQ(us::ReadProfileSetting(kXuid, 0x10040023)->integer, 5u);
}

TEST(ProfileText, ParsesOnlyWellFormedSettings) {
  const auto settings = us::ParseProfile(
      "0x10000001 = 7\n0x60000002 = [1, 300]\n0x60000003 = [4]\nname = 1\n0x5 = 1.5\n0x30000004 = \"x\"\n");
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].id, 0x10000001u);
  EXPECT_EQ(settings[1].id, 0x60000003u);
  EXPECT_TRUE(us::ParseProfile("0x1 = [").empty());
  // A key is 0x and at most eight hex digits; a longer one would wrap to
  // another setting's id. Each digit range is taken to its ends and no
  // further.
  const struct {
    const char* text;
    uint32_t id;  // 0: not taken
  } keys[] = {{"0x10000001 = 7", 0x10000001}, {"0X1000000a = 7", 0x1000000A}, {"0x1000000F = 7", 0x1000000F},
              {"0x110000001 = 7", 0},         {"1x10000001 = 7", 0},          {"0y10000001 = 7", 0},
              {"0x1000000g = 7", 0},          {"0x19afAF00 = 7", 0x19AFAF00}, {"\"0x1000000/\" = 7", 0},
              {"\"0x1000000:\" = 7", 0},     {"\"0x1000000`\" = 7", 0},     {"\"0x1000000@\" = 7", 0},
              {"0x1000000G = 7", 0}};
  for (const auto& k : keys) {
    const auto parsed = us::ParseProfile(k.text);
    ASSERT_EQ(parsed.size(), k.id != 0 ? 1u : 0u) << k.text;
    if (k.id != 0) {
      EXPECT_EQ(parsed[0].id, k.id) << k.text;
    }
  }
  // A float is an integer setting's value only when an int64 holds it whole;
  // a block's bytes run 0 to 255.
  const struct {
    const char* text;
    bool taken;
  } floats[] = {{"0x10000000 = 1e19", false},  {"0x10000000 = -1e19", false}, {"0x10000000 = 9.3e18", false},
                {"0x10000000 = -9.2e18", true}, {"0x10000000 = 2.5", false},  {"0x10000000 = nan", false},
                {"0x10000000 = inf", false},     {"0x10000000 = 4.0", true},   {"0x60000000 = [1e19]", false},
                {"0x60000000 = [0, 255]", true}, {"0x60000000 = [256]", false}, {"0x60000000 = [-1]", false}};
  for (const auto& f : floats) EXPECT_EQ(us::ParseProfile(f.text).size(), f.taken ? 1u : 0u) << f.text;
  // A block longer than the game's buffer is cut to it.
  std::string long_block = "0x60000001 = [";
  for (int i = 0; i < 1200; ++i) long_block += "1,";
  long_block += "1]";
  EXPECT_EQ(us::ParseProfile(long_block)[0].bytes.size(), us::kProfileBlockLimit);
}

}  // namespace

class ContentCallsTest : public UserServicesTest {
 protected:
  static constexpr uint32_t kRoot = 0x82F00000, kDescriptor = 0x82F00100, kRecord = 0x82F00300;
  void SetUp() override {
    UserServicesTest::SetUp();
    us::SetCompletionFrames(0);
    us::SetUser(0, {us::kSignedInLocally, "P", kXuid, {}});
    WriteString(kRoot, "save");
    WriteU32(kDescriptor + us::kDescriptorDevice, us::kStorageDevice);
    WriteString(kDescriptor + us::kDescriptorFileName, "SAVEGAME");
  }
  uint32_t Open(uint32_t flags) {
    const uint32_t answer = Call(tb::slots::__imp__XamContentCreateEx, {0, kRoot, kDescriptor, flags, 0, 0, kRecord}).u32();
    EXPECT_EQ(answer, us::kPending);
    return ReadU32(kRecord);
  }
  uint32_t Close() {
    Call(tb::slots::__imp__XamContentClose, {kRoot, kRecord});
    return ReadU32(kRecord);
  }
};

TEST_F(ContentCallsTest, OpenFindsOnlyWhatCreateMadeAndCloseFreesTheRoot) {
  tb::test::LogCapture log;
  EXPECT_EQ(Open(3), us::kFailed);  // nothing to open yet
  EXPECT_TRUE(log.Contains("Content \"SAVEGAME\" could not be opened under \"save\""));
  EXPECT_FALSE(us::MountedContentFolder("save").has_value());
  tb::test::LogCapture opened;
  EXPECT_EQ(Open(50), 0u);
  EXPECT_FALSE(opened.Contains("could not be opened")) << "an open that went well says nothing";
  EXPECT_EQ(us::MountedContentFolder("save"), us::ContentFolder(kXuid, "SAVEGAME"));
  EXPECT_EQ(Open(50), us::kFailed);  // the root is taken
  EXPECT_EQ(Close(), 0u);
  EXPECT_EQ(Close(), us::kBadArguments);
  EXPECT_EQ(Open(3), 0u);
  EXPECT_EQ(us::MountedContentCount(), 1u);
  // An open content is not deleted under the game's feet.
  Call(tb::slots::__imp__XamContentDelete, {0, kDescriptor, kRecord});
  EXPECT_EQ(ReadU32(kRecord), us::kFailed);
  EXPECT_EQ(Close(), 0u);
  // No descriptor is no content, whatever the low words hold.
  WriteString(us::kDescriptorFileName, "SAVEGAME");
  Call(tb::slots::__imp__XamContentDelete, {0, 0, kRecord});
  EXPECT_EQ(ReadU32(kRecord), us::kBadArguments);
  Call(tb::slots::__imp__XamContentDelete, {0, kDescriptor, kRecord});
  EXPECT_EQ(ReadU32(kRecord), 0u);
  EXPECT_EQ(Open(3), us::kFailed);
}

// A content's picture is kept byte for byte.
// Every user's selector names the one storage device; a user past the last
// or no word for the answer is refused and touches nothing. Only that
// device is connected.
TEST_F(ContentCallsTest, TheDeviceSelectorAndTheDeviceStateAnswerTheStorageDevice) {
  constexpr uint32_t kDevice = 0x82F00400;
  const struct {
    uint32_t user, device_word, answer;
  } cases[] = {{0, kDevice, us::kPending}, {3, kDevice, us::kPending}, {4, kDevice, us::kBadArguments},
               {0, 0, us::kBadArguments}};
  for (const auto& c : cases) {
    WriteU32(kDevice, 0x5A5A5A5A);
    WriteU32(kRecord, 0x5A5A5A5A);
    EXPECT_EQ(Call(tb::slots::__imp__XamShowDeviceSelectorUI, {c.user, 1, 512, 0x20000, c.device_word, kRecord}).u32(),
              c.answer)
        << c.user;
    const bool done = c.answer == us::kPending;
    EXPECT_EQ(ReadU32(kDevice), done ? us::kStorageDevice : 0x5A5A5A5Au) << c.user;
    EXPECT_EQ(ReadU32(kRecord), done ? 0u : 0x5A5A5A5Au) << c.user;
  }
  const struct {
    uint32_t device, result;
  } states[] = {{us::kStorageDevice, 0}, {us::kStorageDevice + 1, us::kDeviceNotConnected}, {0, us::kDeviceNotConnected}};
  for (const auto& st : states) {
    WriteU32(kRecord + 24, 0x5A5A5A5A);
    EXPECT_EQ(Call(tb::slots::__imp__XamContentGetDeviceState, {st.device, kRecord}).u32(), us::kPending);
    EXPECT_EQ(ReadU32(kRecord), st.result) << st.device;
    EXPECT_EQ(ReadU32(kRecord + 24), st.result) << st.device;
  }
}

TEST_F(ContentCallsTest, AThumbnailKeepsThePicturesBytes) {
  constexpr uint32_t kPicture = 0x82F00400;
  ASSERT_EQ(Open(50), 0u);
  ASSERT_EQ(Close(), 0u);
  const std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G', 0, 7};
  rex::WriteBytes(base(), kPicture, picture.data(), picture.size());
  Call(tb::slots::__imp__XamContentSetThumbnail, {0, kDescriptor, kPicture, picture.size(), kRecord});
  EXPECT_EQ(ReadU32(kRecord), 0u);
  EXPECT_EQ(us::ReadContentFile(kXuid, "SAVEGAME", us::kThumbnailFile), picture);
}

TEST_F(ContentCallsTest, NamesThatLeaveTheUsersFolderOrDoNotFitAreRefused) {
  const char* names[] = {"../escape", "a\\b", "", "12345678901234567890123456789012345678901234"};
  for (const char* name : names) {
    for (uint32_t i = 0; i < 44; ++i) WriteU8(kDescriptor + us::kDescriptorFileName + i, 0);
    for (uint32_t i = 0; name[i] != 0; ++i) WriteU8(kDescriptor + us::kDescriptorFileName + i, name[i]);
    EXPECT_EQ(Open(50), us::kBadArguments) << name;
  }
  WriteString(kDescriptor + us::kDescriptorFileName, "SAVEGAME");
  us::SetUser(0, {});
  EXPECT_EQ(Open(50), us::kBadArguments);  // signed out
  EXPECT_EQ(us::MountedContentCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape"));
}

TEST_F(ContentCallsTest, TheEnumeratorListsTheUsersContentsUpToItsBatch) {
  constexpr uint32_t kSize = 0x82F00400, kHandle = 0x82F00404, kCount = 0x82F00408, kItems = 0x82F01000;
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(us::WriteContentFile(kXuid, name, "f", {1}));
  ASSERT_TRUE(us::WriteContentFile(0x1234, "OTHER", "f", {1}));  // another user's
  // A batch holds what its items and the buffer both have room for.
  constexpr uint32_t kOne = us::kDescriptorSize;
  const struct {
    uint32_t device, items, room, count;  // room 0: the size the enumerator named
  } cases[] = {{0, 5, 0, 3}, {us::kStorageDevice, 2, 0, 2}, {7, 5, 0, 0}, {0, 5, 2 * kOne - 1, 1}, {0, 5, 2 * kOne, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(Call(tb::slots::__imp__XamContentCreateEnumerator, {0, c.device, 1, 0, c.items, kSize, kHandle}).u32(), 0u);
    EXPECT_EQ(ReadU32(kSize), c.items * us::kDescriptorSize);
    const uint32_t room = c.room != 0 ? c.room : ReadU32(kSize);
    EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {ReadU32(kHandle), 0, kItems, room, kCount, 0}).u32(), 0u);
    EXPECT_EQ(ReadU32(kCount), c.count) << c.device << " " << c.room;
  }
  EXPECT_EQ(ReadString(kItems + us::kDescriptorFileName), "A");
  EXPECT_EQ(ReadU32(kItems + us::kDescriptorDevice), us::kStorageDevice);
  EXPECT_EQ(ReadString(kItems + us::kDescriptorSize + us::kDescriptorFileName), "B");
  // A handle no enumerator was made for is refused, with room given.
  WriteU32(kCount, 0xAAAAAAAA);
  EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {us::kEnumeratorHandle + 3, 0, kItems, 5 * kOne, kCount, 0}).u32(),
            us::kBadArguments);
  EXPECT_EQ(ReadU32(kCount), 0xAAAAAAAAu);
  // The handle past the last user's friends enumerator is none.
  EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {us::kFriendsEnumeratorHandle + us::kUserCount, 0, kItems, 5 * kOne, kCount, 0}).u32(),
            us::kBadArguments);
  EXPECT_EQ(ReadU32(kCount), 0xAAAAAAAAu);
  // Another content type, no items or no word for the handle is refused
  // and sets up no enumerator.
  const struct {
    uint32_t type, items, handle_word;
  } refused[] = {{us::kSavedGameContent + 1, 5, kHandle}, {us::kSavedGameContent, 0, kHandle}, {us::kSavedGameContent, 5, 0}};
  for (const auto& r : refused) {
    WriteU32(kSize, 0xAAAAAAAA);
    WriteU32(kHandle, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::__imp__XamContentCreateEnumerator, {0, 0, r.type, 0, r.items, kSize, r.handle_word}).u32(),
              us::kBadArguments)
        << r.type << " " << r.items << " " << r.handle_word;
    EXPECT_EQ(ReadU32(kSize), 0xAAAAAAAAu) << r.type << " " << r.items;
    EXPECT_EQ(ReadU32(kHandle), r.handle_word != 0 ? 0u : 0xAAAAAAAAu);
  }
  us::SetUser(0, {});
  EXPECT_EQ(Call(tb::slots::__imp__XamContentCreateEnumerator, {0, 0, 1, 0, 5, kSize, kHandle}).u32(), us::kNotSignedIn);
  EXPECT_EQ(ReadU32(kHandle), 0u);
}

namespace {

TEST_F(ContentCallsTest, FriendsAreEnumeratedIntoTheirRecordsThroughACompletion) {
  constexpr uint32_t kBlock = 0x82F00400, kSize = 0x82F00420, kHandle = 0x82F00424, kList = 0x82F01000;
  us::SetCompletionFrames(1);
  us::SetFriends(0, {{0x0009000000000042ull, "Wren"}, {0x0009000000000043ull, "A name past fifteen"}});
  const uint32_t block[] = {0, 0, 100, kSize, kHandle};
  for (uint32_t i = 0; i < 5; ++i) WriteU32(kBlock + 4 * i, block[i]);
  // Another service, another message or no block is no friends call: it fails
  // and leaves the block's words alone.
  WriteU32(kSize, 0xAAAAAAAA);
  WriteU32(kHandle, 0xAAAAAAAA);
  const struct {
    uint32_t service, message, block;
  } others[] = {{us::kFriendsService + 1, us::kFriendsEnumeratorMessage, kBlock},
                {us::kFriendsService, us::kFriendsEnumeratorMessage + 1, kBlock},
                {us::kFriendsService, us::kFriendsEnumeratorMessage, 0}};
  for (const auto& o : others) {
    EXPECT_EQ(Call(tb::slots::__imp__XMsgInProcessCall, {o.service, o.message, o.block, 0}).u32(), us::kFailed)
        << o.service << " " << o.message << " " << o.block;
    EXPECT_EQ(ReadU32(kHandle), 0xAAAAAAAAu);
    EXPECT_EQ(ReadU32(kSize), 0xAAAAAAAAu);
  }
  ASSERT_EQ(Call(tb::slots::__imp__XMsgInProcessCall, {us::kFriendsService, us::kFriendsEnumeratorMessage, kBlock, 0}).u32(), 0u);
  EXPECT_EQ(ReadU32(kSize), 100 * us::kFriendRecordSize);
  EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {ReadU32(kHandle), 0, 0, ReadU32(kSize), 0, kRecord}).u32(),
            us::kBadArguments);
  // Room for one record only (up to a byte short of two), then for all.
  for (uint32_t room : {us::kFriendRecordSize + 100, 2 * us::kFriendRecordSize - 1, 2 * us::kFriendRecordSize, ReadU32(kSize)}) {
    ASSERT_EQ(Call(tb::slots::__imp__XamEnumerate, {ReadU32(kHandle), 0, kList, room, 0, kRecord}).u32(), us::kPending);
    EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kRecord, 0, 0}).u32(), us::kIncomplete);
    us::EndFrame(base());
    WriteU32(kBlock, 0xFFFF);
    EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kRecord, kBlock, 0}).u32(), 0u);
    EXPECT_EQ(ReadU32(kBlock), room >= 2 * us::kFriendRecordSize ? 2u : 1u) << room;
  }
  EXPECT_EQ(rex::Load64(base(), kList), 0x0009000000000042ull);
  EXPECT_EQ(ReadString(kList + 8), "Wren");
  EXPECT_EQ(ReadString(kList + us::kFriendRecordSize + 8), "A name past fif");
  // A signed-in user's call without a count or without its handle word is
  // refused: no size is written and no handle made.
  for (const auto& [most, handle] : {std::pair{0u, kHandle}, {100u, 0u}}) {
    const uint32_t call[] = {0, 0, most, kSize, handle};
    for (uint32_t i = 0; i < 5; ++i) WriteU32(kBlock + 4 * i, call[i]);
    WriteU32(kSize, 0xAAAAAAAA);
    WriteU32(kHandle, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::__imp__XMsgInProcessCall, {us::kFriendsService, us::kFriendsEnumeratorMessage, kBlock, 0}).u32(),
              us::kBadArguments)
        << most << " " << handle;
    EXPECT_EQ(ReadU32(kSize), 0xAAAAAAAAu) << most;
    EXPECT_EQ(ReadU32(kHandle), handle != 0 ? 0u : 0xAAAAAAAAu) << most;
  }
  for (uint32_t i = 0; i < 5; ++i) WriteU32(kBlock + 4 * i, block[i]);
  // A signed-out user has no friends enumerator.
  us::SetUser(0, {});
  WriteU32(kBlock, 0);
  EXPECT_EQ(Call(tb::slots::__imp__XMsgInProcessCall, {us::kFriendsService, us::kFriendsEnumeratorMessage, kBlock, 0}).u32(), us::kNotSignedIn);
  EXPECT_EQ(ReadU32(kHandle), 0u);
}

// The last user's friends handle enumerates that user's friends; the handles
// just outside the range are no enumerators at all.
TEST_F(ContentCallsTest, TheFriendsHandlesEndWithTheLastUser) {
  constexpr uint32_t kList = 0x82F01000, kCount = 0x82F00420;
  us::SetFriends(3, {{0x0009000000000044ull, "Last"}});
  WriteU32(kCount, 0xAAAAAAAA);
  EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {us::kFriendsEnumeratorHandle + 3, 0, kList, us::kFriendRecordSize, kCount, 0}).u32(),
            us::kSuccess);
  EXPECT_EQ(ReadU32(kCount), 1u);
  EXPECT_EQ(ReadString(kList + 8), "Last");
  for (const uint32_t outside : {us::kFriendsEnumeratorHandle + us::kUserCount, us::kFriendsEnumeratorHandle - 1}) {
    WriteU32(kCount, 0xAAAAAAAA);
    EXPECT_EQ(Call(tb::slots::__imp__XamEnumerate, {outside, 0, kList, us::kFriendRecordSize, kCount, 0}).u32(),
              us::kBadArguments)
        << std::hex << outside;
    EXPECT_EQ(ReadU32(kCount), 0xAAAAAAAAu);
  }
}

// A context is set for a user of the console from a block of 24 bytes or
// more; anything else is refused, through the record when there is one.
TEST_F(UserServicesTest, AContextIsSetOnlyForAUserFromAWholeBlock) {
  us::SetCompletionFrames(0);
  constexpr uint32_t kBlock = 0x82F00000, kRecord = 0x82F00100;
  const struct {
    uint32_t service, message, user, block, size, record, answer, recorded;
    bool set;
  } cases[] = {{us::kContextService, us::kSetContextMessage, 3, kBlock, 24, 0, 0, 0x5A5A5A5A, true},
               {us::kContextService, us::kSetContextMessage, 0, kBlock, 24, kRecord, us::kPending, 0, true},
               {us::kContextService, us::kSetContextMessage, 3, kBlock, 23, 0, us::kBadArguments, 0x5A5A5A5A, false},
               {us::kContextService, us::kSetContextMessage, 0, 0, 24, 0, us::kBadArguments, 0x5A5A5A5A, false},
               {us::kFriendsService, us::kSetContextMessage, 0, kBlock, 24, 0, us::kBadArguments, 0x5A5A5A5A, false},
               {us::kContextService, us::kSetContextMessage, 4, kBlock, 24, 0, us::kFailed, 0x5A5A5A5A, false},
               {us::kContextService, us::kSetContextMessage, 4, kBlock, 24, kRecord, us::kPending, us::kBadArguments, false}};
  uint32_t id = 0x8000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.service << " " << c.user << " " << c.block << " " << c.size << " " << c.record);
    ++id;
    WriteU32(kBlock, c.user);
    WriteU32(kBlock + 16, id);
    WriteU32(kBlock + 20, id + 7);
    WriteU32(kRecord, 0x5A5A5A5A);
    EXPECT_EQ(Call(tb::slots::__imp__XMsgStartIORequest, {c.service, c.message, c.record, c.block, c.size}).u32(), c.answer);
    EXPECT_EQ(ReadU32(kRecord), c.recorded);
    if (c.set)
      EXPECT_EQ(us::ContextValue(c.user, id), id + 7);
    else
      EXPECT_FALSE(us::ContextValue(c.user, id).has_value());
  }
}

// A reset forgets every user's friends, the first user's as much as the
// last's, and the requests still running.
TEST_F(UserServicesTest, AResetForgetsEveryUsersFriendsAndRunningRequests) {
  for (uint32_t u = 0; u < us::kUserCount; ++u) us::SetFriends(u, {{0x0009000000000042ull + u, "Wren"}});
  us::SetCompletionFrames(3);
  us::StartRequest(base(), 0x82F00000, 0, 5);
  us::Reset();
  for (uint32_t u = 0; u < us::kUserCount; ++u) EXPECT_TRUE(us::Friends(u).empty()) << u;
  EXPECT_EQ(us::RunningRequests(), 0u);
}

TEST_F(UserServicesTest, AWaitFinishesARunningRequestAndARecordServesItsLatestRequest) {
  constexpr uint32_t kRecord = 0x82F00000, kCount = 0x82F00100;
  us::SetCompletionFrames(3);
  const uint32_t event = tb::kernel::CreateEvent(false, false);
  WriteU32(kRecord + 12, event);
  us::StartRequest(base(), kRecord, us::kFailed, 0, 7);
  us::StartRequest(base(), kRecord, 0, 5);  // the record again: only this one runs
  EXPECT_EQ(us::RunningRequests(), 1u);
  EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kRecord, kCount, 0}).u32(), us::kIncomplete);
  EXPECT_FALSE(tb::kernel::WaitEvent(event, 0));
  EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kRecord, kCount, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(kCount), 5u);
  EXPECT_EQ(us::RunningRequests(), 0u);
  EXPECT_TRUE(tb::kernel::WaitEvent(event, 0)) << "the record's event is signalled";
  tb::kernel::CloseEvent(event);
  // A wait on a record that runs nothing finishes no other request.
  constexpr uint32_t kOther = 0x82F00200;
  us::StartRequest(base(), kOther, 0, 9);
  EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kRecord, kCount, 1}).u32(), 0u);
  EXPECT_EQ(us::RunningRequests(), 1u);
  EXPECT_EQ(ReadU32(kOther), us::kPending);
  EXPECT_EQ(Call(tb::slots::__imp__XGetOverlappedResult, {kOther, kCount, 1}).u32(), 0u);
  EXPECT_EQ(ReadU32(kCount), 9u);
}

}  // namespace
