#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "rex/filesystem.h"
#include "rex/settings_text.h"
#include "rexruntime/cvar_test_entries.h"
#include "support/guest_bench.h"
#include "support/save_results.h"
#include "support/scratch_folder.h"
#include "support/settings_text_cases.h"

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

// A text the reader cannot get through at all.
std::string Unreadable(const std::string& first) {
  std::string text = first + "\n";
  for (int i = 0; i <= rex::cvar::kMostConfigFaults; ++i) text += "= =\n";
  return text;
}

// Where each line starts and ends: after a byte-order mark, before a
// carriage return; line 0 (a place the text does not give) is its start,
// a line past the last its end.
TEST(SettingsLineIndex, StartsAndEndsOfLines) {
  const std::string text = "\xEF\xBB\xBF" "a = 1\r\nbb = 2\n\nc = 3";
  const rex::cvar::LineIndex index(text);
  ASSERT_EQ(index.lines(), 4u);
  const struct {
    size_t line, start, end;
  } cases[] = {{0, 0, text.size()}, {1, 3, 8}, {2, 10, 16}, {3, 17, 17}, {4, 18, text.size()},
               {5, text.size(), text.size()}};
  for (const auto& c : cases) {
    EXPECT_EQ(index.line_start(c.line), c.start) << c.line;
    EXPECT_EQ(index.line_end(c.line), c.end) << c.line;
  }
}

TEST_F(CvarConfigTest, RoundTripsThroughTheFile) {
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1920"));
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_sens", "2.5"));
  // Every escape a basic string needs, the control bytes at both ends of
  // their range with the plain '~' beside DEL, and a letter of two UTF-8
  // bytes.
  const std::string text_value = " 16:9 \"wide\" \\ \n\b\t\f\r\x01\x1F~\x7F \xC3\xA9";
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_ratio", text_value));
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_fps", "yes"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string text = ScratchFolder::Read(file);
  EXPECT_NE(text.find("t_cfg_width = 1920\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_cfg_sens = 2.500000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_cfg_fps = true\n"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(t_cfg_ratio = " 16:9 \"wide\" \\ \n\b\t\f\r\u0001\u001F~\u007F )"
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
  EXPECT_EQ(saved.rfind("\xEF\xBB\xBFt_cfg_sens = 2.50\nt_cfg_fps = true\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("t_cfg_width = 640\n"), std::string::npos) << saved;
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

// A settings file there that the player may not read is not saved over
// (its settings would be lost): told in the log and to the player. The
// tests run as root, so the save runs as nobody in a child of its own.
TEST_F(CvarConfigTest, AFileThatCannotBeReadIsNotSavedOver) {
  const std::string original = "t_cfg_width = 800\n";
  folder.Write("tb.toml", original);
  ::chmod(folder.path().c_str(), 0777);
  ::chmod(file.c_str(), 0222);
  rex::cvar::SetFlagByName("t_cfg_width", "1024");
  EXPECT_EXIT(
      {
        if (::geteuid() == 0) {
          const struct passwd* nobody = ::getpwnam("nobody");
          if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
              ::setuid(nobody->pw_uid) != 0)
            std::_Exit(3);
        }
        tb::test::SaveResults results;
        LogCapture log;
        const bool saved = rex::cvar::SaveConfig(file);
        const auto got = results.Take();
        const bool told = log.Contains("error|core|Settings file " + file.string() +
                                       " cannot be read, so it was not saved");
        std::fprintf(stderr, "saved %d told %d reports %zu: %s %s %d %s\n", saved, told, got.size(),
                     got.empty() ? "" : got[0].what.c_str(), got.empty() ? "" : got[0].file.c_str(),
                     got.empty() ? -1 : int(got[0].saved), got.empty() ? "" : got[0].reason.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "saved 0 told 1 reports 1: settings " + file.string() + " 0 Permission denied");
  EXPECT_EQ(ScratchFolder::Read(file), original);
}

// The player is told of each save: what was not saved, the file and the
// system's reason, and of the save that then goes through.
TEST_F(CvarConfigTest, EverySaveReportsItsOutcomeWithTheFileAndTheReason) {
  folder.Write("tb.toml", "t_cfg_width = 800\n");
  tb::test::SaveResults results;
  rex::cvar::SetFlagByName("t_cfg_width", "1024");
  rex::cvar::testing::SetBeforeReplaceHook([] {
    errno = EACCES;  // left by an earlier call: not the save's reason
    return false;
  });
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  rex::filesystem::testing::SetReplaceOpenHook([](const std::filesystem::path&) { return ::open("/dev/full", O_WRONLY); });
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  rex::filesystem::testing::SetReplaceOpenHook(nullptr);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  std::filesystem::remove(file);
  EXPECT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_TRUE(rex::cvar::SaveConfig(file)) << "nothing to change";
  const struct {
    bool saved;
    const char* reason;
  } expected[] = {{false, "the system gave no reason"},
                  {false, "No space left on device"},
                  {false, "Is a directory"},
                  {true, ""},
                  {true, ""}};
  const auto got = results.Take();
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].what, "settings") << i;
    EXPECT_EQ(got[i].file, file) << i;
    EXPECT_EQ(got[i].saved, expected[i].saved) << i;
    EXPECT_EQ(got[i].reason, expected[i].reason) << i;
  }
}

// A key given again takes its later value, as the line a player added last
// is meant to; the earlier line is only warned about.
TEST_F(CvarConfigTest, ARepeatedKeyTakesItsLaterValueAndKeepsTheRest) {
  const std::string original =
      "t_cfg_width = 640\nt_cfg_fps = false\nt_cfg_sens = 2.0\nt_cfg_fps = false\nt_cfg_fps = \"yes\"\n";
  folder.Write("tb.toml", original);
  LogCapture log;
  const auto status = rex::cvar::LoadConfig(file);
  EXPECT_TRUE(status.ok);
  EXPECT_FALSE(status.malformed);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(sens, 2.0);
  EXPECT_TRUE(fps) << "the last of the three";
  ASSERT_EQ(status.faults.size(), 2u);
  EXPECT_TRUE(status.faults[0].repeated);
  EXPECT_EQ(status.faults[0].line, 4);
  EXPECT_EQ(status.faults[0].earlier_line, 2);
  EXPECT_EQ(status.faults[1].line, 5);
  EXPECT_EQ(status.faults[1].earlier_line, 4);
  EXPECT_TRUE(log.Contains("line 5 gives t_cfg_fps again; the value of line 5 is used, line 4's is not"));

  // A save changes the value in force only, and the file keeps every line.
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_fps", "off"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string saved = ScratchFolder::Read(file);
  EXPECT_EQ(saved.rfind("t_cfg_width = 640\nt_cfg_fps = false\nt_cfg_sens = 2.0\nt_cfg_fps = false\nt_cfg_fps = false\n",
                        0),
            0u)
      << saved;
  fps = true;
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_FALSE(fps);
}

// A line the reader cannot take is left out, and every other line is read:
// the line at fault, or the one above where a value was begun and never
// closed. A repeated key inside a table keeps the table's first value.
TEST_F(CvarConfigTest, ALineThatDoesNotParseIsLeftOutAndTheRestRead) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<int> left_out;
    int32_t width;
    bool fps;
  } cases[] = {
      {"t_cfg_width = 640\nt_cfg_sens = = 3\nt_cfg_fps = true\n", {2}, 640, true},
      {"t_cfg_width = 640\nt_cfg_fps = true\n\0\n"s, {3}, 640, true},
      {"t_cfg_ratio = \"16:9\nt_cfg_width = 640\nt_cfg_fps = on\n", {1, 3}, 640, false},  // on is no TOML value
      {"t_cfg_ratio = \"\"\"16:9\nt_cfg_width = 640\nt_cfg_fps = true\n", {1}, 640, true},
      {"t_cfg_sens = [1,\nt_cfg_width = 640\nt_cfg_fps = true\n", {1}, 640, true},
      {"t_cfg_width = 640\n[t]\na = 1\na = 2\n", {4}, 640, false},
      {"t_cfg_width = 640\nt.a = 1\nt.a = 2\n", {3}, 640, false},  // a dotted key given again
      {"\xEF\xBB\xBF" "broken\nt_cfg_width = 640\n", {1}, 640, false},
      {"t_cfg_width = 640 t_cfg_fps = true\n", {1}, 1280, false},
      {"t_cfg_width = 640\nt_cfg_width = = 800\n", {2}, 640, false},  // a broken later line leaves the first
  };
  for (const auto& c : cases) {
    width = 1280, fps = false;
    folder.Write("tb.toml", c.text);
    const auto status = rex::cvar::LoadConfig(file);
    EXPECT_TRUE(status.ok) << c.text;
    std::vector<int> lines;
    for (const auto& fault : status.faults) {
      EXPECT_FALSE(fault.repeated) << c.text;
      lines.push_back(fault.line);
    }
    EXPECT_EQ(lines, c.left_out) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(fps, c.fps) << c.text;
  }
}

// A line that is not UTF-8 is found as such wherever it stands, the first
// line and the last too, and the rest is read.
TEST_F(CvarConfigTest, ALineThatIsNotUtf8IsLeftOutAsSuchFirstAndLast) {
  struct Case {
    const char* text;
    int line;
    int32_t width;
    bool fps;
  } cases[] = {
      {"t_cfg_fps = true # caf\xE9\nt_cfg_width = 640\n", 1, 640, false},
      {"t_cfg_width = \"\xFF\"\nt_cfg_fps = true\n", 1, 1280, true},
      {"t_cfg_width = 640\nt_cfg_fps = true # caf\xE9\nt_cfg_sens = 2\n", 2, 640, false},
      {"t_cfg_width = 640\nt_cfg_fps = true # caf\xE9", 2, 640, false},
  };
  for (const auto& c : cases) {
    width = 1280, fps = false;
    folder.Write("tb.toml", c.text);
    const auto status = rex::cvar::LoadConfig(file);
    EXPECT_TRUE(status.ok) << c.text;
    ASSERT_EQ(status.faults.size(), 1u) << c.text;
    EXPECT_EQ(status.faults[0].line, c.line) << c.text;
    EXPECT_EQ(status.faults[0].what, "the line is not UTF-8 text") << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(fps, c.fps) << c.text;
  }
}

// The player's broken line stays; a setting it seems to set is not added
// beside it, and the program's own value for that setting takes its place.
TEST_F(CvarConfigTest, ASaveKeepsALeftOutLineUnlessTheProgramSetsItsSetting) {
  folder.Write("tb.toml", "# mine\nt_cfg_sens = = 3\nt_cfg_width = 640\n");
  LogCapture log;
  const auto status = rex::cvar::LoadConfig(file);
  ASSERT_EQ(status.faults.size(), 1u);
  EXPECT_EQ(status.faults[0].key, "t_cfg_sens");
  EXPECT_EQ(status.faults[0].text, "t_cfg_sens = = 3");
  EXPECT_TRUE(log.Contains("line 2 is left out (t_cfg_sens = = 3): "));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  std::string saved = ScratchFolder::Read(file);
  EXPECT_EQ(saved.rfind("# mine\nt_cfg_sens = = 3\nt_cfg_width = 640\n", 0), 0u) << saved;
  EXPECT_EQ(saved.find("t_cfg_sens = 1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("t_cfg_fps = false"), std::string::npos) << saved;

  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_sens", "2.5"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  saved = ScratchFolder::Read(file);
  EXPECT_EQ(saved.rfind("# mine\nt_cfg_sens = 2.500000\nt_cfg_width = 640\n", 0), 0u) << saved;
  EXPECT_TRUE(rex::cvar::LoadConfig(file).faults.empty());

  // A last line left out without a line end stays last: one after it would
  // make this one (a lone carriage return) read.
  folder.Write("tb.toml", "t_cfg_width = 640\nt_cfg_fps = true\r");
  ASSERT_EQ(rex::cvar::LoadConfig(file).faults.size(), 1u);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  saved = ScratchFolder::Read(file);
  EXPECT_EQ(saved.substr(saved.size() - 17), "t_cfg_fps = true\r") << saved;
  EXPECT_EQ(rex::cvar::LoadConfig(file).faults.size(), 1u);

  // Below a table header a left-out line is the table's: it seems to set
  // no setting, and the program's value goes above the header.
  folder.Write("tb.toml", "t_cfg_width = 640\n[display]\nt_cfg_fps = tru\n");
  const auto in_table = rex::cvar::LoadConfig(file);
  ASSERT_EQ(in_table.faults.size(), 1u);
  EXPECT_EQ(in_table.faults[0].key, "");
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_fps", "true"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  saved = ScratchFolder::Read(file);
  EXPECT_NE(saved.find("t_cfg_fps = true\n\n[display]\nt_cfg_fps = tru\n"), std::string::npos) << saved;
  fps = false;
  EXPECT_EQ(rex::cvar::LoadConfig(file).faults.size(), 1u);
  EXPECT_TRUE(fps);
}

// Only a file the reader cannot get through at all is not used.
TEST_F(CvarConfigTest, AFileOfFaultsIsReportedWithItsFirstLineAndChangesNothing) {
  const std::string text = Unreadable("t_cfg_width = 640");
  folder.Write("tb.toml", text);
  LogCapture log;
  auto status = rex::cvar::LoadConfig(file);
  EXPECT_FALSE(status.ok);
  EXPECT_TRUE(status.malformed);
  EXPECT_FALSE(status.unreadable);
  EXPECT_EQ(status.line, 2);
  EXPECT_TRUE(status.faults.empty());
  EXPECT_EQ(width, 1280);
  EXPECT_TRUE(log.Contains("line 2")) << "the error line names the line";

  // One fault fewer is read.
  const std::string fewer = text.substr(0, text.size() - 4);
  folder.Write("tb.toml", fewer);
  status = rex::cvar::LoadConfig(file);
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.faults.size(), size_t(rex::cvar::kMostConfigFaults));
  EXPECT_EQ(width, 640);

  // Saving over one it cannot read keeps the player's text aside.
  width = 1280;
  folder.Write("tb.toml", text);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(folder / "tb.toml.bak"), text);
  EXPECT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_FALSE(rex::cvar::LoadConfig(folder / "none.toml").malformed);
}

// The reading rule the launcher's reader follows too.
// A left-out line is shown trimmed, cut after 60 bytes at a letter's end, with
// control bytes and bytes that are not UTF-8 as '?'.
TEST(SettingsText, ALeftOutLineIsShownTrimmedCutAndPrintable) {
  const std::string head = "t_k = = ";  // 8 bytes that do not read
  struct Case {
    std::string line, shown;
  } cases[] = {
      {" \t" + head + std::string(52, 'a') + "\t ", head + std::string(52, 'a')},
      {head + std::string(53, 'a'), head + std::string(52, 'a') + "..."},
      {head + std::string(50, 'a') + "\xC3\xA9", head + std::string(50, 'a') + "\xC3\xA9"},
      {head + std::string(51, 'a') + "\xC3\xA9", head + std::string(51, 'a') + "..."},
      {head + "\x01" "b\x1F" "c\x7F" "d~ e", head + "?b?c?d~ e"},
      {head + "\xFF" "b", head + "?b"},
      // A control byte's '?' stands for it alone: the byte after it is read anew.
      {head + "\x01\x02" "b", head + "??b"},
      {head + "\x01" "\xC3\xA9", head + "?\xC3\xA9"},
      {head + std::string(51, 'a') + "\x01" "b", head + std::string(51, 'a') + "?..."},
  };
  for (const Case& c : cases) {
    const auto read = rex::cvar::ReadSettingsText("t_ok = 1\n" + c.line + "\n", "tb.toml");
    ASSERT_EQ(read.faults.size(), 1u) << c.line;
    EXPECT_EQ(read.faults[0].line, 2) << c.line;
    EXPECT_EQ(read.faults[0].text, c.shown) << c.line;
  }
}

TEST(ConfigFileValues, ReadPastAHandsEditAsTheLauncherDoes) {
  for (const auto& c : tb::test::SettingsTextCases()) {
    const auto values = rex::cvar::ConfigFileValues(c.text);
    std::optional<std::string> value;
    if (values)
      if (auto it = values->find("fullscreen"); it != values->end()) value = it->second;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Where the launcher's edit puts a change, the game's save puts it too: the
// game reads it back, whatever hand edits the file holds.
TEST_F(CvarConfigTest, AChangeGoesWhereTheGameReadsItAsTheLauncherPutsIt) {
  bool on = false;
  std::optional<FlagRegistrar> own;
  if (!rex::cvar::GetFlagInfo("fullscreen")) own.emplace(TestBoolEntry("fullscreen", on));
  for (const auto& c : tb::test::SettingsTextCases()) {
    std::filesystem::remove(folder / "tb.toml.bak");
    folder.Write("tb.toml", c.text);
    rex::cvar::LoadConfig(file);
    ASSERT_TRUE(rex::cvar::SetFlagByName("fullscreen", "false"));
    ASSERT_TRUE(rex::cvar::SetFlagByName("fullscreen", "true"));
    EXPECT_TRUE(rex::cvar::SaveConfig(file)) << c.text;
    const auto values = rex::cvar::ConfigFileValues(ScratchFolder::Read(file));
    ASSERT_TRUE(values) << c.text;
    std::optional<std::string> value;
    if (auto it = values->find("fullscreen"); it != values->end()) value = it->second;
    EXPECT_EQ(value, c.change == tb::test::SettingsChange::kTaken ? c.value : "true") << ScratchFolder::Read(file);
  }
  rex::cvar::SetFlagByName("fullscreen", "false");
}

// A tb.toml that is a link stays one: the save replaces the file it leads
// to, through a temporary beside that file; a dangling link gets its file,
// and links that go round are told as a failed save.
TEST_F(CvarConfigTest, ASaveWritesThroughALinkAndKeepsIt) {
  std::filesystem::create_directories(folder / "elsewhere" / "deeper");
  const auto target = folder / "elsewhere" / "deeper" / "tb.toml";
  folder.Write("elsewhere/deeper/tb.toml", "t_cfg_width = 640\n");
  std::filesystem::create_symlink(target, folder / "elsewhere" / "link.toml");
  std::filesystem::create_symlink("elsewhere/link.toml", file);
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "800"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "elsewhere" / "link.toml"));
  EXPECT_EQ(ScratchFolder::Read(target).rfind("t_cfg_width = 800\n", 0), 0u) << ScratchFolder::Read(target);
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere" / "deeper" / "tb.toml.tmp"));

  std::filesystem::remove(target);
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1024"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_TRUE(std::filesystem::is_regular_file(target)) << "the link's file is made";
  width = 0;
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(width, 1024);

  // One that cannot be read at all is kept aside, the link staying.
  folder.Write("elsewhere/deeper/tb.toml", Unreadable("mine"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), folder / "tb.toml.bak");
  EXPECT_EQ(ScratchFolder::Read(folder / "tb.toml.bak"), Unreadable("mine"));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_TRUE(rex::cvar::LoadConfig(target));

  std::filesystem::remove(folder / "elsewhere" / "link.toml");
  std::filesystem::create_symlink(file, folder / "elsewhere" / "link.toml");
  tb::test::SaveResults results;
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1200"));
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  const auto got = results.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].saved);
  EXPECT_EQ(got[0].reason, "Too many levels of symbolic links");
  EXPECT_TRUE(std::filesystem::is_symlink(file));
}

// A tb.toml made read-only (its owner's write bit cleared) is the player's
// to change: a save that would change it leaves it and says so.
TEST_F(CvarConfigTest, AReadOnlyFileIsNotRewrittenAndTheSaveSaysSo) {
  namespace fs = std::filesystem;
  folder.Write("tb.toml", "t_cfg_width = 640\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string saved = ScratchFolder::Read(file);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(rex::cvar::SaveConfig(file)) << "nothing to change";
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "800"));
  tb::test::SaveResults results;
  LogCapture log;
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                               fs::perms::owner_read | fs::perms::group_all | fs::perms::others_all}) {
    fs::permissions(file, mode);
    EXPECT_FALSE(rex::cvar::SaveConfig(file));
    EXPECT_EQ(ScratchFolder::Read(file), saved);
  }
  EXPECT_TRUE(log.Contains("is read-only; it was not saved"));
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 800\n", 0), 0u);
  const auto got = results.Take();
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(got[i].saved);
    EXPECT_EQ(got[i].reason, "the file is read-only");
  }
  EXPECT_TRUE(got[2].saved);
}

// Two programs on one settings file: each save writes what that program set,
// so the other's change made meanwhile stays.
TEST_F(CvarConfigTest, ASaveWritesWhatThisProgramSetNotWhatItRead) {
  folder.Write("tb.toml", "t_cfg_width = 640\nt_cfg_sens = 1.0\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string first = ScratchFolder::Read(file);
  EXPECT_EQ(first.rfind("t_cfg_width = 640\nt_cfg_sens = 1.0\n", 0), 0u) << "nothing set, nothing changed";
  // A save with nothing to change does not touch the file.
  rex::cvar::testing::SetBeforeReplaceHook([] { return false; });
  EXPECT_TRUE(rex::cvar::SaveConfig(file));
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  // The other game's save.
  std::string text = ScratchFolder::Read(file);
  text.replace(text.find("t_cfg_sens = 1.0"), 16, "t_cfg_sens = 3.0");
  folder.Write("tb.toml", text);
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "800"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  text = ScratchFolder::Read(file);
  EXPECT_EQ(text.rfind("t_cfg_width = 800\nt_cfg_sens = 3.0\n", 0), 0u) << text;
  // Written once: the next save leaves the other's later width alone.
  text.replace(text.find("t_cfg_width = 800"), 17, "t_cfg_width = 900");
  folder.Write("tb.toml", text);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 900\n", 0), 0u);
  // A failed save keeps the mark for the next one.
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1024"));
  rex::cvar::testing::SetBeforeReplaceHook([] { return false; });
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 1024\n", 0), 0u);
  // Another program's save waits: the folder is locked from the read to the
  // replace.
  bool locked = false;
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1050"));
  rex::cvar::testing::SetBeforeReplaceHook([&] {
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
    return true;
  });
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  EXPECT_TRUE(locked);
  // A setting set again while a save runs is written by the next one.
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1070"));
  rex::cvar::testing::SetBeforeReplaceHook([] { return rex::cvar::SetFlagByName("t_cfg_width", "1075"); });
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  rex::cvar::testing::SetBeforeReplaceHook(nullptr);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 1075\n", 0), 0u);
  // A value the file gave since stands for it again.
  ASSERT_TRUE(rex::cvar::SetFlagByName("t_cfg_width", "1100"));
  folder.Write("tb.toml", "t_cfg_width = 1200\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  folder.Write("tb.toml", "t_cfg_width = 1300\n");
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_cfg_width = 1300\n", 0), 0u);
}

// A program started with its standard input closed locks the folder through
// descriptor 0, and lets that lock go as well.
TEST_F(CvarConfigTest, TheFolderLockOnDescriptorZeroIsLetGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string at = folder.path().string();
  EXPECT_EXIT(
      {
        ::close(0);
        {
          rex::cvar::SettingsFolderLock lock(at);
          if (::fcntl(0, F_GETFD) == -1) std::_Exit(2);
          const int other = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          if (::flock(other, LOCK_EX | LOCK_NB) == 0) std::_Exit(4);
        }
        std::_Exit(::fcntl(0, F_GETFD) == -1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: the lock took another descriptor; 3: the lock was kept; 4: the folder was not locked";
}

// With standard input closed the file is read through descriptor 0, a
// descriptor like any other, and that one is let go after.
TEST_F(CvarConfigTest, TheFileIsReadThroughDescriptorZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  folder.Write("tb.toml", "t_cfg_width = 1920\n");
  EXPECT_EXIT(
      {
        ::close(0);
        if (!rex::cvar::LoadConfig(file).ok) std::_Exit(2);
        if (width != 1920) std::_Exit(3);
        std::_Exit(::fcntl(0, F_GETFD) == -1 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "")
      << "2: the file was not read; 3: its value was not taken; 4: the descriptor was kept";
}

// Each unreadable file the player had is kept: a later one never replaces an
// earlier copy, and the same text is kept only once.
TEST_F(CvarConfigTest, UnreadableFilesAreKeptAsideWithoutLosingAnEarlierCopy) {
  const auto bak = [&](const char* suffix) { return folder / (std::string("tb.toml") + suffix); };
  folder.Write("tb.toml", Unreadable("first"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ScratchFolder::Read(bak(".bak")), Unreadable("first"));

  folder.Write("tb.toml", Unreadable("second"));
  ASSERT_TRUE(rex::cvar::SaveConfig(file)) << "a save keeps a copy of its own";
  EXPECT_EQ(ScratchFolder::Read(bak(".bak")), Unreadable("first"));
  EXPECT_EQ(ScratchFolder::Read(bak(".bak.2")), Unreadable("second"));
  EXPECT_TRUE(rex::cvar::LoadConfig(file));

  folder.Write("tb.toml", Unreadable("first"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak")) << "the same text is already kept";
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(bak(".bak.3")));

  // A place taken by something else is passed over.
  std::filesystem::create_directories(bak(".bak.3"));
  folder.Write("tb.toml", Unreadable("third"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), bak(".bak.4"));
  for (int n = 5; n <= 99; ++n) folder.Write("tb.toml.bak." + std::to_string(n), "taken");
  folder.Write("tb.toml", Unreadable("fourth"));
  EXPECT_EQ(rex::cvar::SetAsideConfig(file), std::nullopt) << "every place is taken";
  EXPECT_FALSE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file), Unreadable("fourth")) << "nothing of the player's is lost";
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
