#include <fcntl.h>
#include <gtest/gtest.h>

#include <thread>

#include "rex/filesystem.h"
#include "rexruntime/cvar_test_entries.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

using namespace tb::test;
using rex::cvar::FlagRegistrar;

// Four settings of every kind, registered for one test.
class CvarConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { rex::cvar::testing::ClearPendingValues(); }
  void TearDown() override {
    rex::cvar::testing::ClearPendingValues();
    rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  }

  int32_t width = 1280;
  double sens = 1.0;
  std::string ratio = "auto";
  bool fps = false;
  FlagRegistrar r1{TestIntEntry("t_cfg_width", width)};
  FlagRegistrar r2{TestDoubleEntry("t_cfg_sens", sens)};
  FlagRegistrar r3{TestStringEntry("t_cfg_ratio", ratio)};
  FlagRegistrar r4{TestBoolEntry("t_cfg_fps", fps)};
  ScratchFolder folder;
  std::filesystem::path file = folder / "tb.toml";
};

TEST_F(CvarConfigTest, RoundTripsThroughTheFile) {
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1920"));
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_sens", "2.5"));
  // Every escape a basic string needs, and a letter of two UTF-8 bytes.
  const std::string text_value = " 16:9 \"wide\" \\ \n\b\t\f\r\x01\x7F \xC3\xA9";
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_ratio", text_value));
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_fps", "yes"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string text = ScratchFolder::Read(file);
  EXPECT_NE(text.find("t_cfg_width = 1920\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_cfg_sens = 2.500000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_cfg_fps = true\n"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(t_cfg_ratio = " 16:9 \"wide\" \\ \n\b\t\f\r\u0001\u007F )"
                      "\xC3\xA9\"\n"),
            std::string::npos)
      << text;

  width = 0, sens = 0, ratio.clear(), fps = false;
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(sens, 2.5);
  EXPECT_EQ(ratio, text_value);
  EXPECT_TRUE(fps);
  EXPECT_FALSE(std::filesystem::exists(folder / "tb.toml.tmp"));

  // A first save makes the saves folder it goes into.
  ASSERT_TRUE(rex::cvar::SaveConfig(folder / "userdata" / "tb.toml"));
  EXPECT_TRUE(rex::cvar::LoadConfig(folder / "userdata" / "tb.toml"));
}

TEST_F(CvarConfigTest, SavingKeepsCommentsOtherKeysTablesAndLineEnds) {
  const std::string original =
      "# Settings, edited by hand\r\n"
      "fullscreen = false\r\n"
      "tb_username = \"Bob\"\r\n"
      "t_cfg_width = 800 # my monitor\r\n"
      "\r\n"
      "[log_levels]\r\n"
      "cpu = \"debug\"\r\n";
  folder.Write("tb.toml", original);
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(width, 800);
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1024"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));

  const std::string text = ScratchFolder::Read(file);
  EXPECT_EQ(
      text.rfind("# Settings, edited by hand\r\nfullscreen = false\r\ntb_username = \"Bob\"\r\n"
                 "t_cfg_width = 1024 # my monitor\r\n",
                 0),
      0u)
      << text;
  const size_t table = text.find("[log_levels]\r\ncpu = \"debug\"\r\n");
  const size_t added = text.find("t_cfg_sens = 1.000000\r\n");
  ASSERT_NE(table, std::string::npos) << text;
  ASSERT_NE(added, std::string::npos) << text;
  EXPECT_LT(added, table) << "new keys must stay outside the table";
}

TEST_F(CvarConfigTest, ANameTakenByATableIsNotWrittenTwice) {
  folder.Write("tb.toml", "t_cfg_sens.x = 1\n[t_cfg_fps]\ny = 2\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_TRUE(rex::cvar::LoadConfig(file)) << ScratchFolder::Read(file);
  EXPECT_NE(ScratchFolder::Read(file).find("t_cfg_width = 1280\n"), std::string::npos);
}

TEST_F(CvarConfigTest, FileValuesForLaterSettingsWaitForThem) {
  folder.Write("tb.toml", "t_cfg_later = 42\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  int32_t later = 0;
  FlagRegistrar r(TestIntEntry("t_cfg_later", later));
  EXPECT_EQ(later, 42);
}

TEST_F(CvarConfigTest, AnInterruptedSaveLeavesTheOldFileWhole) {
  const std::string original = "t_cfg_width = 800\n";
  folder.Write("tb.toml", original);
  rex::cvar::SetFlagByName("t_cfg_width", "1024");
  rex::cvar::testing::SetBeforeReplaceHook([] { return false; });
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file), original);

  // A temporary file that cannot be written fails the same way.
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  std::filesystem::remove(folder / "tb.toml.tmp");
  std::filesystem::create_directory(folder / "tb.toml.tmp");
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file), original);
}

TEST_F(CvarConfigTest, AByteOrderMarkIsReadAsNothingAndKept) {
  folder.Write("tb.toml", "\xEF\xBB\xBFt_cfg_sens = 2.50\nt_cfg_fps = true\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_DOUBLE_EQ(sens, 2.5);
  EXPECT_TRUE(fps);
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "640"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string saved = ScratchFolder::Read(file);
  EXPECT_EQ(saved.rfind("\xEF\xBB\xBFt_cfg_sens = 2.500000\nt_cfg_fps = true\n", 0), 0u) << saved;
  sens = 1.0;
  fps = false;
  EXPECT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_DOUBLE_EQ(sens, 2.5);
  EXPECT_TRUE(fps);
}

TEST_F(CvarConfigTest, ASaveOnAFullDiskLeavesTheOldFile) {
  const std::string original = "t_cfg_width = 800\n";
  folder.Write("tb.toml", original);
  rex::cvar::SetFlagByName("t_cfg_width", "1024");
  rex::filesystem::testing::SetReplaceOpenHook([](const std::filesystem::path&) { return ::open("/dev/full", O_WRONLY); });
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  rex::filesystem::testing::SetReplaceOpenHook(nullptr);
  EXPECT_EQ(ScratchFolder::Read(file), original);
  EXPECT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 1024\n", 0), 0u);
}

TEST_F(CvarConfigTest, AMalformedFileIsReportedWithItsLineAndChangesNothing) {
  folder.Write("tb.toml", "t_cfg_width = 640\nt_cfg_fps = true\nt_cfg_sens = = 3\n");
  LogCapture log;
  auto status = rex::cvar::LoadConfig(file);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.line, 3);
  EXPECT_EQ(width, 1280);
  EXPECT_FALSE(fps);
  EXPECT_TRUE(log.Contains("line 3")) << "the error line names the line";

  // Saving over it keeps the player's text aside.
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(folder / "tb.toml.bak"),
            "t_cfg_width = 640\nt_cfg_fps = true\nt_cfg_sens = = 3\n");
  EXPECT_TRUE(rex::cvar::LoadConfig(file));
}

// A setting given twice and a NUL byte are as malformed as a broken line.
TEST_F(CvarConfigTest, ADuplicateKeyOrANulByteMakesTheFileMalformed) {
  using namespace std::string_literals;
  for (const std::string& text : {"t_cfg_width = 640\nt_cfg_width = 800\n"s, "t_cfg_width = 640\n\0\n"s}) {
    folder.Write("tb.toml", text);
    const auto status = rex::cvar::LoadConfig(file);
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.malformed);
    EXPECT_FALSE(status.unreadable);
    EXPECT_EQ(width, 1280);
  }
  EXPECT_FALSE(rex::cvar::LoadConfig(folder / "none.toml").malformed);
}

// Each malformed file the player had is kept: a later one never replaces an
// earlier copy, and the same text is kept only once.
TEST_F(CvarConfigTest, MalformedFilesAreKeptAsideWithoutLosingAnEarlierCopy) {
  const auto bak = [&](const char* suffix) { return folder / (std::string("tb.toml") + suffix); };
  folder.Write("tb.toml", "first = = 1\n");
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ScratchFolder::Read(bak(".bak")), "first = = 1\n");

  folder.Write("tb.toml", "second = = 2\n");
  ASSERT_TRUE(rex::cvar::SaveConfig(file)) << "a save keeps a copy of its own";
  EXPECT_EQ(ScratchFolder::Read(bak(".bak")), "first = = 1\n");
  EXPECT_EQ(ScratchFolder::Read(bak(".bak.2")), "second = = 2\n");
  EXPECT_TRUE(rex::cvar::LoadConfig(file));

  folder.Write("tb.toml", "first = = 1\n");
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak")) << "the same text is already kept";
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(bak(".bak.3")));

  // A place taken by something else is passed over.
  std::filesystem::create_directories(bak(".bak.3"));
  folder.Write("tb.toml", "third = = 3\n");
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak.4"));
  for (int n = 5; n <= 99; ++n) folder.Write("tb.toml.bak." + std::to_string(n), "taken");
  folder.Write("tb.toml", "fourth = = 4\n");
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), std::nullopt) << "every place is taken";
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file), "fourth = = 4\n") << "nothing of the player's is lost";
  std::filesystem::remove(bak(".bak.99"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak.99"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(folder / "none.toml"), std::nullopt);
}

TEST_F(CvarConfigTest, RefusedAndWrongKindValuesKeepTheirSettings) {
  folder.Write("tb.toml", "t_cfg_width = \"wide\"\nt_cfg_sens = [1, 2]\nt_cfg_fps = 1\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(sens, 1.0);
  EXPECT_TRUE(fps);
}

TEST_F(CvarConfigTest, TheCommandLineStaysInForceOverTheFile) {
  const char* argv[] = {"prog", "--t_cfg_width=1600"};
  rex::cvar::Init(2, argv);
  folder.Write("tb.toml", "t_cfg_width = 800\nt_cfg_sens = 3.0\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(width, 1600);
  EXPECT_EQ(sens, 3.0);
  // A save keeps the file's own value for it, until the program changes it.
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_NE(ScratchFolder::Read(file).find("t_cfg_width = 800\n"), std::string::npos);
  rex::cvar::SetFlagByName("t_cfg_width", "1700");
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_NE(ScratchFolder::Read(file).find("t_cfg_width = 1700\n"), std::string::npos);
}

TEST_F(CvarConfigTest, ConcurrentSavesLeaveOneWholeFile) {
  folder.Write("tb.toml", "tb_username = \"Bob\"\n");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        rex::cvar::SetFlagByName("t_cfg_width", std::to_string(1000 + t * 100 + i));
        EXPECT_TRUE(rex::cvar::SaveConfig(file));
      }
    });
  for (auto& thread : threads) thread.join();
  width = 0;
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_GE(width, 1000);
  const std::string text = ScratchFolder::Read(file);
  EXPECT_EQ(text.find("t_cfg_width = "), text.rfind("t_cfg_width = ")) << text;
  EXPECT_NE(text.find("tb_username = \"Bob\""), std::string::npos);
}

TEST_F(CvarConfigTest, TextsThatAreNotUtf8StillGiveALoadableFile) {
  rex::cvar::SetFlagByName("t_cfg_ratio",
                           "a\xFF"
                           "b");
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(ratio,
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
