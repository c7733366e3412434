#include <gtest/gtest.h>

#include <filesystem>

#include "consolelib/user_services.h"
#include "support/guest_bench.h"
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
  tb::test::ScratchFolder folder;
};

TEST_F(UserServicesTest, UsersAnswerTheirStateNameIdAndPrivileges) {
  us::SetUser(1, {us::kSignedInOnline, "A rather long player name", kXuid, {254, 252}});
  constexpr uint32_t kBuffer = 0x82F00000, kResult = 0x82F00100;
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetSigninState, {1}).u32(), 2u);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetSigninState, {0}).u32(), 0u);
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {1, kBuffer, 16}).u32(), 0u);
  EXPECT_EQ(ReadString(kBuffer), "A rather long p");
  EXPECT_EQ(Call(tb::slots::__imp__XamUserGetName, {0, kBuffer, 16}).u32(), us::kNotSignedIn);
  EXPECT_EQ(Call(tb::slots::XamUserGetXUID, {1, 7, kBuffer}).u32(), 0u);
  EXPECT_EQ(rex::Load64(base(), kBuffer), kXuid);
  const struct {
    uint32_t user, privilege, answer, held;
  } checks[] = {{1, 254, 0, 1}, {1, 249, 0, 0}, {0, 254, us::kNotSignedIn, 0}};
  for (const auto& c : checks) {
    WriteU32(kResult, 0xFFFF);
    EXPECT_EQ(Call(tb::slots::__imp__XamUserCheckPrivilege, {c.user, c.privilege, kResult}).u32(), c.answer);
    EXPECT_EQ(ReadU32(kResult), c.held) << c.privilege;
  }
  // A locally signed-in user holds no online privilege.
  us::SetUser(1, {us::kSignedInLocally, "P", kXuid, {254}});
  Call(tb::slots::__imp__XamUserCheckPrivilege, {1, 254, kResult});
  EXPECT_EQ(ReadU32(kResult), 0u);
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

TEST(ProfileText, ParsesOnlyWellFormedSettings) {
  const auto settings = us::ParseProfile(
      "0x10000001 = 7\n0x60000002 = [1, 300]\n0x60000003 = [4]\nname = 1\n0x5 = 1.5\n0x30000004 = \"x\"\n");
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].id, 0x10000001u);
  EXPECT_EQ(settings[1].id, 0x60000003u);
  EXPECT_TRUE(us::ParseProfile("0x1 = [").empty());
  // A block longer than the game's buffer is cut to it.
  std::string long_block = "0x60000001 = [";
  for (int i = 0; i < 1200; ++i) long_block += "1,";
  long_block += "1]";
  EXPECT_EQ(us::ParseProfile(long_block)[0].bytes.size(), us::kProfileBlockLimit);
}

}  // namespace
