// The game program's usage text and the warning for options that name no
// setting.
#include <gtest/gtest.h>

#include "rex/cvar.h"
#include "rex/ui/keybinds.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_app/program_usage.h"

namespace {

using rex::cvar::FlagInfo;
using rex::cvar::FlagType;

TEST(ProgramUsage, HelpOrHBeforeTheOptionsEndAsksForTheUsage) {
  const struct {
    std::vector<std::string> arguments;
    bool asks;
  } cases[] = {
      {{"game", "--help"}, true},
      {{"game", "--tb_view_bob=false", "-h"}, true},
      {{"game", "--", "--help"}, false},  // a path after the options' end
      {{"game", "--helpful"}, false},
      {{"--help"}, false},  // the program's own name
      {{"game"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tb::AsksForUsage(c.arguments), c.asks) << c.arguments.back();
}

TEST(ProgramUsage, TheTextListsEachSettingUnderItsCategoryInTheOrderGiven) {
  std::vector<FlagInfo> settings(4);
  settings[0] = {"t_width", FlagType::Int32, "Video", "Window width", {}, {}, {}, {}, "1280", "1280"};
  settings[1] = {"t_log", FlagType::Bool, "Diagnostics", "Log more", {}, {}, {}, {}, "false", "false"};
  settings[2] = {"t_scale", FlagType::String, "Video", "Scale", {}, {}, {}, {"1", "2"}, "1", "1"};
  // Set for this run but empty by default: the usage shows no default.
  settings[3] = {"t_name", FlagType::String, "", "", {}, {}, {}, {}, "", "given"};
  const std::string text = tb::ProgramUsage(settings);
  const size_t video = text.find("\nVideo:\n"), width = text.find("  --t_width=<whole number>  (default 1280)\n"),
               scale = text.find("  --t_scale=<1|2>  (default 1)\n      Scale\n"),
               diagnostics = text.find("\nDiagnostics:\n"), log = text.find("  --t_log=<true|false>  (default false)\n"),
               other = text.find("\nOther:\n  --t_name=<text>\n");
  ASSERT_NE(video, std::string::npos) << text;
  EXPECT_NE(text.find("      Window width\n"), std::string::npos) << text;
  for (size_t at : {width, scale, diagnostics, log, other}) ASSERT_NE(at, std::string::npos) << text;
  // The second Video setting joins the first, ahead of the next category.
  EXPECT_LT(video, width);
  EXPECT_LT(width, scale);
  EXPECT_LT(scale, diagnostics);
  EXPECT_LT(diagnostics, log);
  EXPECT_LT(log, other);
  EXPECT_EQ(text.find("\nVideo:", video + 1), std::string::npos) << "one heading per category";
  EXPECT_NE(text.find("-h, --help"), std::string::npos);
}

// What a player may set, with what it takes: bounds, readable defaults, no
// internal state; then the names of other builds.
TEST(ProgramUsage, ShowsBoundsLeavesInternalStateOutAndNamesTheOldNames) {
  std::vector<FlagInfo> settings(3);
  settings[0] = {"t_sens", FlagType::Double, "Input", "Speed", {}, 0.05, 20, {}, "1.000000", "1.000000"};
  settings[1] = {"t_pads", FlagType::Int32, "Input", "Pads", {}, 1, 4, {}, "1", "1"};
  settings[2] = {"t_cover", FlagType::Bool, "Transient", "State", {}, {}, {}, {}, "true", "true", true};
  rex::cvar::OldName renamed, retired;
  renamed.old_name = "t_old";
  renamed.name = "t_sens";
  retired.old_name = "t_gone";
  retired.why = "nothing reads it";
  const std::string text = tb::ProgramUsage(settings, {renamed, retired});
  EXPECT_NE(text.find("  --t_sens=<number from 0.05 to 20>  (default 1)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  --t_pads=<whole number from 1 to 4>  (default 1)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("t_cover"), std::string::npos) << text;
  EXPECT_EQ(text.find("Transient"), std::string::npos) << text;
  EXPECT_NE(text.find("  t_old is now t_sens\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  t_gone: nothing reads it\n"), std::string::npos) << text;
  EXPECT_NE(text.find("also takes yes|no, on|off and 1|0"), std::string::npos) << text;
}

// Where the warnings about key names send the player: every name, the
// wheel's too, in lines that fit a terminal.
TEST(ProgramUsage, ListsTheKeyNames) {
  const std::string text = tb::ProgramUsage({});
  const size_t heading = text.find("\nKey names, for the Input/Keybinds settings");
  ASSERT_NE(heading, std::string::npos) << text;
  std::string names;
  for (size_t at = text.find('\n', text.find("):\n", heading) + 2); at != std::string::npos && at + 1 < text.size();) {
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end - at - 1);
    if (line.rfind("  ", 0) != 0) break;
    EXPECT_LE(line.size(), 78u) << line;
    names += (names.empty() ? "" : " ") + line.substr(2);
    at = end;
  }
  EXPECT_EQ(names, rex::ui::KeyNameList());
}

class UnknownOptions : public ::testing::Test {
 protected:
  void SetUp() override { rex::cvar::testing::ClearPendingValues(); }
  void TearDown() override { rex::cvar::testing::ClearPendingValues(); }
  bool known_ = false;
  rex::cvar::FlagRegistrar known_setting_{rex::cvar::BoolFlag("t_usage_known", "Test", "known", known_)};
};

TEST_F(UnknownOptions, EachOptionThatNoSettingTookIsNamedOnce) {
  const char* argv[] = {"game", "--t_usage_known=true", "--t_usage_typo=3", "--t_usage_other", "path"};
  rex::cvar::Init(5, argv);
  ::setenv("REX_T_USAGE_FROM_ENV", "1", 1);
  rex::cvar::ApplyEnvironment();
  ::unsetenv("REX_T_USAGE_FROM_ENV");
  EXPECT_TRUE(known_);
  tb::test::LogCapture log;
  EXPECT_EQ(tb::WarnUnknownOptions(), 2u) << "the environment's variables are not options";
  EXPECT_TRUE(log.Contains("Option --t_usage_typo=3: no setting of that name"));
  EXPECT_TRUE(log.Contains("Option --t_usage_other=true: no setting of that name"));
  EXPECT_FALSE(log.Contains("t_usage_known"));
}

// The settings file's keys are judged as the options are, by one routine; a
// name that matches a setting only in another letter case names it.
TEST_F(UnknownOptions, SettingsFileKeysThatNoSettingTookAreNamedToo) {
  tb::test::ScratchFolder folder;
  const auto file = folder.Write("tb.toml", "T_USAGE_KNOWN = true\nt_usage_typo = 3\n[table]\nt_usage_in_table = 1\n");
  ASSERT_TRUE(rex::cvar::LoadConfig(file));
  const char* argv[] = {"game", "--T_Usage_Known=true"};
  rex::cvar::Init(2, argv);
  EXPECT_FALSE(known_) << "a name in another letter case is no setting's";
  tb::test::LogCapture log;
  EXPECT_EQ(tb::WarnUnknownOptions(), 3u);
  const std::string hint = " (a name keeps its letter case: the setting is t_usage_known)";
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() + ": T_USAGE_KNOWN: no setting of that name" +
                           hint + "; it has no effect (--help lists the settings)"))
      << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(log.Contains("warning|core|Settings file " + file.string() +
                           ": t_usage_typo: no setting of that name; it has no effect"));
  EXPECT_TRUE(log.Contains("warning|core|Option --T_Usage_Known=true: no setting of that name" + hint));
  EXPECT_FALSE(log.Contains("t_usage_in_table")) << "a table's keys are not the program's";
  // A start that ended early has not registered every setting: only the
  // command line is judged.
  EXPECT_EQ(tb::WarnUnknownOptions(false), 1u);
}

TEST_F(UnknownOptions, ASettingThatRegistersLaterTakesItsOptionAndIsNotNamed) {
  const char* argv[] = {"game", "--t_usage_late=true"};
  rex::cvar::Init(2, argv);
  bool late = false;
  rex::cvar::FlagRegistrar late_setting(rex::cvar::BoolFlag("t_usage_late", "Test", "late", late));
  EXPECT_TRUE(late);
  EXPECT_EQ(tb::WarnUnknownOptions(), 0u);
}

}  // namespace
