// What the registry says of the values it is given from outside the program
// (command line, environment, settings file): the texts a boolean takes,
// the warnings for refused and bounded values, holding them until the log
// starts, old and retired names, and the settings no outside source sets.
#include <gtest/gtest.h>

#include <charconv>

#include "rexruntime/cvar_test_entries.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"

namespace {

using namespace tb::test;
using rex::cvar::FlagRegistrar;

class CvarGivenValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { rex::cvar::testing::ClearPendingValues(); }
  void TearDown() override {
    rex::cvar::ReleaseWarnings();
    for (const char* name : {"t_old_pads", "t_old_off", "t_gone"}) rex::cvar::UnregisterOldName(name);
    rex::cvar::testing::ClearPendingValues();
  }
  void CommandLine(std::initializer_list<const char*> options) {
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), options);
    rex::cvar::Init(int(argv.size()), argv.data());
  }

  int32_t pads = 1;
  double sens = 1.0;
  std::string mode = "auto";
  bool full = false;
  FlagRegistrar r_pads = std::move(FlagRegistrar(TestIntEntry("t_pads", pads)).range(1, 4));
  FlagRegistrar r_sens = std::move(FlagRegistrar(TestDoubleEntry("t_sens", sens)).range(0.05, 20));
  FlagRegistrar r_mode = std::move(FlagRegistrar(TestStringEntry("t_mode", mode)).allowed({"auto", "1.5", "vulkan"}));
  FlagRegistrar r_full{TestBoolEntry("t_full", full)};
  ScratchFolder folder;
};

TEST(CvarBoolText, EachSpellingInAnyCaseAndNothingElse) {
  for (const char* yes : {"true", "TRUE", "True", "yes", "YES", "on", "On", "1"})
    EXPECT_EQ(rex::cvar::ReadBoolText(yes), true) << yes;
  for (const char* no : {"false", "False", "no", "NO", "off", "OFF", "0"}) EXPECT_EQ(rex::cvar::ReadBoolText(no), false) << no;
  for (const char* other : {"", "2", "01", "yes ", " on", "tru", "onn", "y", "n", "maybe"}) {
    EXPECT_EQ(rex::cvar::ReadBoolText(other), std::nullopt) << other;
    EXPECT_FALSE(rex::cvar::ParseBoolText(other)) << other;
  }
}

// A bound gets a case on each side; a refused value names what the setting
// takes and the value kept.
TEST_F(CvarGivenValuesTest, RefusedAndBoundedValuesAreNamedWithWhatTheSettingTakesAndTheValueUsed) {
  struct Case {
    const char* option;
    const char* warning;  // empty: none
  } cases[] = {
      {"--t_pads=0", "Command line: t_pads \"0\" is outside 1 to 4; 1 is used"},
      {"--t_pads=1", ""},
      {"--t_pads=4", ""},
      {"--t_pads=5", "Command line: t_pads \"5\" is outside 1 to 4; 4 is used"},
      {"--t_pads=many", "Command line: t_pads \"many\" is not a whole number from 1 to 4; 4 is used"},
      {"--t_sens=0.04", "Command line: t_sens \"0.04\" is outside 0.05 to 20; 0.05 is used"},
      {"--t_sens=0.05", ""},
      {"--t_sens=20", ""},
      {"--t_sens=20.5", "Command line: t_sens \"20.5\" is outside 0.05 to 20; 20 is used"},
      {"--t_sens=fast", "Command line: t_sens \"fast\" is not a number from 0.05 to 20; 20 is used"},
      {"--t_mode=1.5", ""},
      {"--t_mode=d3d12", "Command line: t_mode \"d3d12\" is not one of auto, 1.5, vulkan; 1.5 is used"},
      {"--t_full=on", ""},
      {"--t_full=maybe", "Command line: t_full \"maybe\" is not true or false; true is used"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    CommandLine({c.option});
    const bool warned = log.Contains("warning|core|");
    if (*c.warning) {
      EXPECT_TRUE(log.Contains(std::string("warning|core|") + c.warning)) << c.option << ": " << ::testing::PrintToString(log.lines());
    } else {
      EXPECT_FALSE(warned) << c.option << ": " << ::testing::PrintToString(log.lines());
    }
  }
  EXPECT_EQ(pads, 4);
  EXPECT_EQ(mode, "1.5");
  EXPECT_TRUE(full);
}

// A 64-bit setting's bounds judge a value past the 32-bit limit by its own
// number: one inside stays as given, one past a bound is that bound.
TEST_F(CvarGivenValuesTest, AWideWholeNumberIsJudgedByItsOwnValue) {
  int64_t bytes = 1;
  rex::cvar::FlagEntry entry;
  entry.name = "t_bytes";
  entry.type = rex::cvar::FlagType::Int64;
  entry.category = "Test";
  entry.description = "test wide integer";
  entry.parse = [&bytes](std::string_view text) {
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end == text.data()) return false;
    bytes = v;
    return true;
  };
  entry.format = [&bytes] { return std::to_string(bytes); };
  entry.default_value = entry.format();
  FlagRegistrar registrar = std::move(FlagRegistrar(std::move(entry)).range(0, 1e10));
  const struct {
    const char* option;
    int64_t used;
    bool warned;
  } cases[] = {{"--t_bytes=5000000000", 5000000000, false},
               {"--t_bytes=10000000000", 10000000000, false},
               {"--t_bytes=10000000001", 10000000000, true},
               {"--t_bytes=-5000000000", 0, true}};
  for (const auto& c : cases) {
    LogCapture log;
    CommandLine({c.option});
    EXPECT_EQ(bytes, c.used) << c.option;
    EXPECT_EQ(log.Contains("warning|core|"), c.warned) << c.option << ": " << ::testing::PrintToString(log.lines());
  }
}

TEST_F(CvarGivenValuesTest, TheSettingsFileAndTheEnvironmentNameThemselves) {
  LogCapture log;
  const auto file = folder.Write("tb.toml", "t_pads = 9\nt_full = \"maybe\"\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  setenv("REX_T_MODE", "d3d12", 1);
  rex::cvar::ApplyEnvironment();
  unsetenv("REX_T_MODE");
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() + ": t_pads \"9\" is outside 1 to 4; 4 is used"));
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() +
                           ": t_full \"maybe\" is not true or false; false is used"));
  EXPECT_TRUE(log.Contains(
      "warning|core|Environment variable REX_T_MODE: t_mode \"d3d12\" is not one of auto, 1.5, vulkan; auto is used"));
}

// Held, the warnings wait; released, each names the value in force by then,
// which a later source (here the settings file) may have given.
TEST_F(CvarGivenValuesTest, HeldWarningsComeAtTheReleaseWithTheValueInForceThen) {
  LogCapture log;
  rex::cvar::HoldWarnings();
  CommandLine({"--t_mode=d3d12"});
  const auto file = folder.Write("tb.toml", "t_mode = \"vulkan\"\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_FALSE(log.Contains("d3d12"));
  rex::cvar::ReleaseWarnings();
  EXPECT_TRUE(log.Contains("warning|core|Command line: t_mode \"d3d12\" is not one of auto, 1.5, vulkan; vulkan is used"));
  // No longer held: the next one comes at once.
  CommandLine({"--t_pads=7"});
  EXPECT_TRUE(log.Contains("t_pads \"7\" is outside 1 to 4; 4 is used"));
}

// A value given before its setting registers is judged when it registers,
// and the bounds that come with the registrar after it.
TEST_F(CvarGivenValuesTest, AValueForALaterSettingIsJudgedWhenItRegisters) {
  LogCapture log;
  CommandLine({"--t_later_sens=100", "--t_later_full=maybe"});
  double later = 1.0;
  bool later_full = false;
  FlagRegistrar r = std::move(FlagRegistrar(TestDoubleEntry("t_later_sens", later)).range(0.05, 20));
  FlagRegistrar rf{TestBoolEntry("t_later_full", later_full)};
  EXPECT_EQ(later, 20.0);
  EXPECT_TRUE(log.Contains("warning|core|Command line: t_later_sens \"100\" is outside 0.05 to 20; 20 is used"));
  EXPECT_TRUE(log.Contains("warning|core|Command line: t_later_full \"maybe\" is not true or false; false is used"));
}

TEST_F(CvarGivenValuesTest, AnOldNameIsReadAsTheNewOneWithAWarning) {
  rex::cvar::OldName old;
  old.old_name = "t_old_pads";
  old.name = "t_pads";
  ASSERT_TRUE(rex::cvar::RegisterOldName(old));
  EXPECT_FALSE(rex::cvar::RegisterOldName(old)) << "known already";
  rex::cvar::OldName off;
  off.old_name = "t_old_off";
  off.name = "t_full";
  off.translate = [](std::string_view text) -> std::optional<std::string> {
    if (rex::cvar::ReadBoolText(text).value_or(false)) return "false";
    return std::nullopt;
  };
  ASSERT_TRUE(rex::cvar::RegisterOldName(off));
  full = true;
  LogCapture log;
  CommandLine({"--t_old_pads=3", "--t_old_off=false"});
  EXPECT_EQ(pads, 3);
  EXPECT_TRUE(full) << "nothing to carry over";
  EXPECT_TRUE(log.Contains("warning|core|Command line: t_old_pads is the old name of t_pads; read as t_pads \"3\""));
  EXPECT_FALSE(log.Contains("t_old_off"));
  EXPECT_TRUE(rex::cvar::PendingCommandLineOptions().empty()) << "an old name is no unknown option";
  CommandLine({"--t_old_off=yes"});
  EXPECT_FALSE(full);
  // The old value gives way to the new name's in the same file, wherever it
  // stands, and says nothing.
  const auto file = folder.Write("tb.toml", "t_pads = 2\nt_old_pads = 4\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(pads, 3) << "the command line stays in force";
  rex::cvar::testing::ClearPendingValues();
  for (const char* text : {"t_pads = 2\nt_old_pads = 4\n", "t_old_pads = 4\nt_pads = 2\n"}) {
    LogCapture quiet;
    folder.Write("tb.toml", text);
    ASSERT_TRUE(rex::cvar::LoadConfig(file));
    EXPECT_EQ(pads, 2) << text;
    EXPECT_FALSE(quiet.Contains("old name")) << text;
  }
  folder.Write("tb.toml", "t_old_pads = 4\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(pads, 4);
}

TEST_F(CvarGivenValuesTest, ARetiredNameHasNoEffectAndOnlyAChosenValueIsWarnedAbout) {
  rex::cvar::OldName gone;
  gone.old_name = "t_gone";
  gone.quiet_text = "0.400000";
  gone.why = "nothing reads it";
  ASSERT_TRUE(rex::cvar::RegisterOldName(gone));
  struct Case {
    const char* option;
    bool warned;
  } cases[] = {{"--t_gone=0.4", false}, {"--t_gone=0.400000", false}, {"--t_gone=0.5", true}, {"--t_gone=x", true}};
  for (const Case& c : cases) {
    LogCapture log;
    CommandLine({c.option});
    EXPECT_EQ(log.Contains("warning|core|Command line: t_gone \""), c.warned) << c.option;
    EXPECT_EQ(log.Contains("\" has no effect in this build (nothing reads it)"), c.warned) << c.option;
  }
  EXPECT_TRUE(rex::cvar::PendingCommandLineOptions().empty());
}

// Old, retired and internal keys leave the file at its next save, with the
// comment a save wrote above them; other comments and keys stay.
TEST_F(CvarGivenValuesTest, ASaveDropsTheKeysNoSettingOfThisBuildTakes) {
  rex::cvar::OldName old;
  old.old_name = "t_old_pads";
  old.name = "t_pads";
  old.comment = "Pads of old";
  rex::cvar::OldName gone;
  gone.old_name = "t_gone";
  ASSERT_TRUE(rex::cvar::RegisterOldName(old));
  ASSERT_TRUE(rex::cvar::RegisterOldName(gone));
  bool cover = true;
  auto entry = TestBoolEntry("t_cover", cover);
  entry.internal = true;
  entry.description = "Cover";
  FlagRegistrar r_cover{std::move(entry)};
  const auto file = folder.Write("tb.toml",
                                 "# mine\n# Pads of old\nt_old_pads = 3\nt_gone = 1 # a note\n# Cover\n"
                                 "t_cover = false\nother = \"kept\"\n");
  const auto status = rex::cvar::LoadConfig(file);
  ASSERT_TRUE(status.ok);
  EXPECT_TRUE(status.old_keys);
  EXPECT_TRUE(cover) << "internal state is not the file's to set";
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  const std::string text = ScratchFolder::Read(file);
  EXPECT_EQ(text.rfind("# mine\nother = \"kept\"\n", 0), 0u) << text;
  for (const char* gone_text : {"t_old_pads", "t_gone", "t_cover", "Pads of old", "Cover", "a note"})
    EXPECT_EQ(text.find(gone_text), std::string::npos) << gone_text << " in " << text;
  EXPECT_NE(text.find("t_pads = 3\n"), std::string::npos) << text;
  EXPECT_FALSE(rex::cvar::LoadConfig(file).old_keys);

  // Given twice, it goes from both lines; beside a line left out it stays,
  // as taking lines away could make that one read otherwise.
  folder.Write("tb.toml", "t_gone = 1\nother = 2\nt_gone = 2\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file).old_keys);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("other = 2\n", 0), 0u) << ScratchFolder::Read(file);
  EXPECT_FALSE(rex::cvar::LoadConfig(file).old_keys);
  folder.Write("tb.toml", "t_gone = 1\nother = = 2\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file).old_keys);
  ASSERT_TRUE(rex::cvar::SaveConfig(file));
  EXPECT_EQ(ScratchFolder::Read(file).rfind("t_gone = 1\nother = = 2\n", 0), 0u) << ScratchFolder::Read(file);
}

TEST_F(CvarGivenValuesTest, AnInternalSettingTakesOnlyTheProgramsValues) {
  bool cover = true;
  auto entry = TestBoolEntry("t_cover", cover);
  entry.internal = true;
  FlagRegistrar r_cover{std::move(entry)};
  CommandLine({"--t_cover=false"});
  EXPECT_TRUE(cover);
  EXPECT_EQ(rex::cvar::PendingCommandLineOptions(),
            (std::vector<std::pair<std::string, std::string>>{{"t_cover", "false"}}))
      << "reported as naming no setting";
  EXPECT_TRUE(rex::cvar::SetFlagByName("t_cover", "false"));
  EXPECT_FALSE(cover);
  EXPECT_TRUE(rex::cvar::GetFlagInfo("t_cover")->internal);
}

// A value is unclaimed when no setting took it: a file's key that names no
// setting, or a command-line option that names none or an internal one. A
// file's key of an internal setting is none (the next save drops it), and
// the environment is not reported.
TEST_F(CvarGivenValuesTest, UnclaimedValuesAreTheFilesUnknownKeysAndTheCommandLinesUntakenOptions) {
  bool cover = true;
  auto entry = TestBoolEntry("t_cover", cover);
  entry.internal = true;
  FlagRegistrar r_cover{std::move(entry)};
  CommandLine({"--t_cl_nobody=3", "--t_cover=false", "--t_pads=2"});
  const auto file = folder.Write("tb.toml", "t_cover = false\nt_file_nobody = \"x\"\nt_mode = \"vulkan\"\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  setenv("REX_T_ENV_NOBODY", "1", 1);
  rex::cvar::ApplyEnvironment();
  unsetenv("REX_T_ENV_NOBODY");
  std::vector<std::string> got;
  for (const auto& value : rex::cvar::UnclaimedValues())
    got.push_back(value.name + "=" + value.text + " " + value.where + (value.command_line ? " (command line)" : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"t_cl_nobody=3 Command line (command line)",
                                           "t_cover=false Command line (command line)",
                                           "t_file_nobody=x Settings file " + file.string()}));
}

TEST_F(CvarGivenValuesTest, AFolderInTheSettingsFilesPlaceCannotBeRead) {
  std::filesystem::create_directories(folder / "tb.toml");
  LogCapture log;
  const auto status = rex::cvar::LoadConfig(folder / "tb.toml");
  EXPECT_FALSE(status.ok);
  EXPECT_TRUE(status.unreadable);
  EXPECT_EQ(status.message, "cannot be read (it is a folder)");
  EXPECT_TRUE(log.Contains("error|core|Settings file " + (folder / "tb.toml").string() +
                           " cannot be read (it is a folder); the settings stay as they are"));
  const auto missing = rex::cvar::LoadConfig(folder / "none.toml");
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.unreadable) << "a file that is not there is no unreadable one";
  // A file whose read fails is told by the failure, and reading stops there;
  // a device is no settings file.
  for (auto [path, why] : {std::pair{"/proc/self/mem", "Input/output error"}, {"/dev/null", "it is not a regular file"}}) {
    const auto status = rex::cvar::LoadConfig(path);
    EXPECT_FALSE(status.ok) << path;
    EXPECT_TRUE(status.unreadable) << path;
    EXPECT_EQ(status.message, std::string("cannot be read (") + why + ")");
  }
}

}  // namespace
