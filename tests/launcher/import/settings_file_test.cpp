#include "import/settings_file.h"

#include <gtest/gtest.h>

#include "import/shortcut.h"
#include "launcher/support/installation_fixture.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public test::InstallationTest {
 protected:
  std::string Toml() { return test::ReadFile(paths_.settingsFile); }
};

TEST_F(SettingsTest, DefaultFileGetsTheTemplateAndAName) {
  WriteDefaultSettings(paths_);
  std::string toml = Toml();
  std::vector<std::string> lines = SplitLines(toml);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[3], "fullscreen = false");
  EXPECT_EQ(lines[4], "gpu_plugin = \"xenos\"");
  EXPECT_EQ(lines[12], "npc_path_log = false");
  EXPECT_EQ(lines[13].rfind("tb_username = \"", 0), 0u);
  EXPECT_EQ(toml.find('\r'), std::string::npos) << "rewritten with line feeds";
  std::string name;
  ASSERT_TRUE(ReadSettingValue(paths_, "tb_username", name));
  EXPECT_NE(PlayerNameList().find(name + "\r\n"), std::string::npos);
  EXPECT_NE(SetupLogText().find("Wrote the default tb.toml."), std::string::npos);

  // An existing file keeps its content; only a placeholder name is replaced.
  test::WriteFile(paths_.settingsFile, "tb_username = \"user\"\n");
  WriteDefaultSettings(paths_);
  EXPECT_EQ(Toml(), "tb_username = \"user\"\n");
  test::WriteFile(paths_.settingsFile, "tb_username = \"User\"\n");
  WriteDefaultSettings(paths_);
  EXPECT_NE(Toml(), "tb_username = \"User\"\n");
}

TEST_F(SettingsTest, ReadAndSetSingleLines) {
  test::WriteFile(paths_.settingsFile,
                  "# fullscreen = true\r\n  fullscreen\t=  true  \r\nfullscreen_mode = 2\nname = \"\"\nfullscreen=no");
  std::string value;
  ASSERT_TRUE(ReadSettingValue(paths_, "fullscreen", value));
  EXPECT_EQ(value, "true");
  ASSERT_TRUE(ReadSettingValue(paths_, "name", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(ReadSettingValue(paths_, "fullscreen_mod", value));
  ASSERT_TRUE(SetSettingValue(paths_, "fullscreen", "false"));
  EXPECT_EQ(Toml(), "# fullscreen = true\nfullscreen = false\nfullscreen_mode = 2\nname = \"\"\nfullscreen = false\n");
  ASSERT_TRUE(SetSettingValue(paths_, "tb_unlock_all", "true"));
  EXPECT_EQ(SplitLines(Toml()).back(), "tb_unlock_all = true");
}

TEST_F(SettingsTest, ExtrasAreAppliedOnlyWhereTheyChange) {
  const std::string folder = desktop_.string();
  Extras current = ReadExtrasState(paths_, folder);
  EXPECT_FALSE(current.fullscreen || current.desktopShortcut || current.fullCompletion);
  Extras wanted{true, true, true};
  EXPECT_EQ(ApplyExtras(paths_, wanted, current, folder, nullptr), "");
  Extras now = ReadExtrasState(paths_, folder);
  EXPECT_TRUE(now.fullscreen && now.desktopShortcut && now.fullCompletion);
  std::string log = SetupLogText();
  EXPECT_NE(log.find("Extra fullscreen: on"), std::string::npos);
  EXPECT_NE(log.find("Extra 100% completion: on"), std::string::npos);
  EXPECT_NE(log.find("Desktop shortcut: " + (desktop_ / kShortcutFileName).string()), std::string::npos);

  const std::string before = Toml();
  EXPECT_EQ(ApplyExtras(paths_, now, now, folder, nullptr), "");
  EXPECT_EQ(Toml(), before) << "the same state twice writes nothing";

  EXPECT_EQ(ApplyExtras(paths_, Extras{}, now, folder, nullptr), "");
  EXPECT_FALSE(fs::exists(desktop_ / kShortcutFileName));
  EXPECT_EQ(ReadExtrasState(paths_, folder).fullscreen, false);
}

class ShortcutTest : public test::InstallationTest {
 protected:
  fs::path Shortcut() { return desktop_ / kShortcutFileName; }
};

TEST_F(ShortcutTest, EntryOpensThisCopyWhateverTheFolderIsCalled) {
  // Characters that would start a command or a field code if unquoted.
  fs::path odd = temp_ / "it's \"odd\" $HOME `id` %f; rm \\x";
  fs::create_directories(odd);
  Paths paths = BuildPathsFor(odd / "Tamberlyn Q88");
  ASSERT_TRUE(CreateDesktopShortcut(paths, Shortcut()));
  fs::path target;
  std::string description;
  ASSERT_TRUE(ReadShortcutTarget(Shortcut(), target, description));
  EXPECT_EQ(target, paths.launcherExe);
  EXPECT_EQ(description, "Tamberlyn Q88 (VADE PC Vuzizu)");
  std::string text = test::ReadFile(Shortcut());
  EXPECT_NE(text.find("Exec=\"" + temp_.string() + "/it's \\\\\"odd\\\\\" \\\\$HOME \\\\`id\\\\` %%f; rm \\\\\\\\x/Tamberlyn Q88\"\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(ShortcutPointsHere(paths, Shortcut()));
  EXPECT_FALSE(ShortcutPointsHere(paths_, Shortcut()));
}

TEST_F(ShortcutTest, AnotherCopysShortcutIsKeptUnlessThePlayerAgrees) {
  Paths other = BuildPathsFor(temp_ / "Other" / "Tamberlyn Q88");
  ASSERT_TRUE(CreateDesktopShortcut(other, Shortcut()));
  const std::string folder = desktop_.string();
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, folder, nullptr),
            "A different Tamberlyn Q88 shortcut is already on your desktop, so it was left as it is.");
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, folder, [](const fs::path&) { return false; }),
            "A different Tamberlyn Q88 shortcut is already on your desktop, so it was left as it is.");
  EXPECT_TRUE(ShortcutPointsHere(other, Shortcut()));
  EXPECT_EQ(ApplyShortcutExtra(paths_, false, folder, nullptr), "");
  EXPECT_TRUE(fs::exists(Shortcut())) << "turning the extra off removes only this copy's shortcut";
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, folder, [](const fs::path&) { return true; }), "");
  EXPECT_TRUE(ShortcutPointsHere(paths_, Shortcut()));
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, (temp_ / "no such folder").string(), nullptr),
            "The desktop shortcut could not be created.");
}

TEST_F(ShortcutTest, MovedInstallationIsRepointed) {
  Paths gone = BuildPathsFor(temp_ / "Moved away" / "Tamberlyn Q88");
  ASSERT_TRUE(CreateDesktopShortcut(gone, Shortcut()));
  FixMovedShortcut(paths_, desktop_.string());
  EXPECT_TRUE(ShortcutPointsHere(paths_, Shortcut()));
  EXPECT_NE(SetupLogText().find("Desktop shortcut updated for the moved folder."), std::string::npos);

  // Another copy that still exists is never touched.
  Paths other = BuildPathsFor(temp_ / "Other" / "Tamberlyn Q88");
  test::WriteFile(other.launcherExe, "launcher");
  ASSERT_TRUE(CreateDesktopShortcut(other, Shortcut()));
  FixMovedShortcut(paths_, desktop_.string());
  EXPECT_TRUE(ShortcutPointsHere(other, Shortcut()));
}

TEST_F(ShortcutTest, DesktopFolderFromUserDirs) {
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  setenv("HOME", temp_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
  EXPECT_EQ(DesktopFolder(), temp_ / "Desktop");
  test::WriteFile(temp_ / "config" / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(DesktopFolder(), temp_ / "Schreibtisch");
  EXPECT_EQ(DesktopShortcutPath(""), temp_ / "Schreibtisch" / kShortcutFileName);
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace tb::launcher
