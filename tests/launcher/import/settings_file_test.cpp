#include "import/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "import/shortcut.h"
#include "launcher/support/installation_fixture.h"
#include "platform/files.h"
#include "support/settings_text_cases.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public test::InstallationTest {
 protected:
  std::string Toml() { return test::ReadFile(paths_.settingsFile); }
};

TEST(SplitLines, EachLineLosesItsCarriageReturnAndNothingElse) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}}, {"a\nbc", {"a", "bc"}}, {"a\nbc\r", {"a", "bc"}}, {"\r\n\nx", {"", "", "x"}}};
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines) << text;
}

TEST_F(SettingsTest, DefaultFileGetsTheTemplateAndAName) {
  WriteDefaultSettings(paths_);
  std::string toml = Toml();
  std::vector<std::string> lines = SplitLines(toml);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[3], "fullscreen = false");
  EXPECT_EQ(toml.find("gpu_plugin"), std::string::npos) << "the game program picks its renderer";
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

// A text the game reads nothing of: more faulty lines than it leaves out.
std::string TooManyFaults() {
  std::string text = "fullscreen = true\n";
  for (int i = 0; i <= 32; ++i) text += "= =\n";
  return text;
}

TEST(SettingTextTest, EveryShapeReadsBackInTheGame) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // empty: refused, the file stays
  };
  const Case cases[] = {
      {"plain", "fullscreen = false\nx = 1\n", "fullscreen = true\nx = 1\n"},
      {"spaces and comment", "  fullscreen\t=  false  # mine\n", "  fullscreen\t=  true  # mine\n"},
      {"quoted key", "\"fullscreen\" = 0\n", "\"fullscreen\" = true\n"},
      {"literal key", "'fullscreen' = 'no'\n", "'fullscreen' = true\n"},
      {"multi-line value", "fullscreen = \"\"\"a\nb\"\"\"\nx = 1\n", "fullscreen = true\nx = 1\n"},
      {"missing, appended", "# settings\nx = 1\n", "# settings\nx = 1\nfullscreen = true\n"},
      {"no last line feed", "x = 1", "x = 1\nfullscreen = true\n"},
      {"empty file", "", "fullscreen = true\n"},
      {"crlf", "x = 1\r\n", "x = 1\r\nfullscreen = true\r\n"},
      {"missing, before the first table", "x = 1\n\n[video]\nwidth = 2\n[net]\n",
       "x = 1\n\nfullscreen = true\n[video]\nwidth = 2\n[net]\n"},
      {"same key inside a table", "[video]\nfullscreen = false\n",
       "fullscreen = true\n[video]\nfullscreen = false\n"},
      {"dotted key", "fullscreen.l = 0\n", ""},
      {"table of the name", "[fullscreen]\n", ""},
      // The value the game reads is the one edited; a line it leaves out
      // that sets the key gives way; one it cannot read at all is refused.
      {"given twice", "fullscreen = false\nx = 1\nfullscreen = 0 # mine\n", "fullscreen = true\nx = 1\nfullscreen = true # mine\n"},
      {"given twice, the later broken", "fullscreen = false\nfullscreen = = 1\n", "fullscreen = true\nfullscreen = = 1\n"},
      {"left out", "fullscreen = no\nx = 1\n", "fullscreen = true\nx = 1\n"},
      {"another line left out", "x = = 1\nfullscreen = 0\n", "x = = 1\nfullscreen = true\n"},
      // Below a table header a left-out line is the table's: the key goes
      // above the header, the line stays.
      {"left out in a table", "x = 1\n[display]\nfullscreen = tru\n",
       "x = 1\nfullscreen = true\n[display]\nfullscreen = tru\n"},
      {"left out above and in a table", "fullscreen = tru\n[display]\nfullscreen = tru\n",
       "fullscreen = true\n[display]\nfullscreen = tru\n"},
      {"a table opened by a dotted header", "[b.c]\nq = 1\n[a]\n[b]\n", "fullscreen = true\n[b.c]\nq = 1\n[a]\n[b]\n"},
      // A left-out last line ending in a lone carriage return stays last.
      {"lone carriage return", "x = 1\ny = 2\r", "x = 1\nfullscreen = true\ny = 2\r"},
      // A left-out line a string above would take in: the key goes first.
      {"left out inside a string", "name = \"\"\"a\nfullscreen = \"\"\" b\nc = \"\"\"\n",
       "fullscreen = true\nname = \"\"\"a\nfullscreen = \"\"\" b\nc = \"\"\"\n"},
      {"too many faults", TooManyFaults(), ""},
      // A byte-order mark (some editors write one) stays and moves nothing.
      {"byte-order mark", "\xEF\xBB\xBF" "fullscreen = false\nx = 1\n", "\xEF\xBB\xBF" "fullscreen = true\nx = 1\n"},
      {"byte-order mark, table on line 1", "\xEF\xBB\xBF[video]\n", "\xEF\xBB\xBF" "fullscreen = true\n[video]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingEdit edit = EditSettingText(c.before, "fullscreen", "true");
    if (c.after.empty()) {
      EXPECT_FALSE(edit.ok);
      EXPECT_FALSE(edit.problem.empty());
      continue;
    }
    ASSERT_TRUE(edit.ok) << edit.problem;
    EXPECT_EQ(edit.text, c.after);
    EXPECT_EQ(ReadSettingText(edit.text, "fullscreen"), "true");
  }
}

// The game's reading rule, whose cases the game's tests run too.
TEST(SettingTextTest, ReadsAsTheGameDoes) {
  for (const auto& c : tb::test::SettingsTextCases())
    EXPECT_EQ(ReadSettingText(c.text, "fullscreen"), c.value) << c.text;
  EXPECT_EQ(ReadSettingText("\"tb_username\" = \"Pike\"\n", "tb_username"), "Pike");
}

// Where the game's save puts a change, the launcher's edit puts it too: the
// game reads it back, and only a file it reads nothing of or a name a
// table holds is refused.
TEST(SettingTextTest, AChangeGoesWhereTheGameReadsIt) {
  for (const auto& c : tb::test::SettingsTextCases()) {
    const SettingEdit edit = EditSettingText(c.text, "fullscreen", "true");
    if (c.change != tb::test::SettingsChange::kWritten) {
      EXPECT_FALSE(edit.ok) << c.text;
      continue;
    }
    ASSERT_TRUE(edit.ok) << c.text << ": " << edit.problem;
    EXPECT_EQ(ReadSettingText(edit.text, "fullscreen"), "true") << edit.text;
  }
}

// The reader takes the lines that are not UTF-8 first, the first line and the
// last too: a file the game reads nothing of names such a line as its first
// fault ahead of an earlier line that does not parse.
TEST(SettingTextTest, ALineThatIsNotUtf8IsTheFirstFaultWhereverItStands) {
  std::string faults;
  for (int i = 0; i <= 32; ++i) faults += "= =\n";
  const std::pair<std::string, std::string> cases[] = {
      {"fullscreen = \"\xE9\"\n" + faults, "line 1: the line is not UTF-8 text"},
      {"fullscreen = true\n" + faults + "name = \"caf\xE9\"", "line 35: the line is not UTF-8 text"},
      {"fullscreen = true\n" + faults, "line 2: "},
  };
  for (const auto& [text, first] : cases) {
    const SettingEdit edit = EditSettingText(text, "fullscreen", "false");
    EXPECT_FALSE(edit.ok);
    EXPECT_NE(edit.problem.find("(the first, " + first), std::string::npos) << edit.problem;
  }
}

// The saves folder stays locked from the read to the replace: an edit begun
// while the game holds the lock waits for it, then edits what the game left.
TEST_F(SettingsTest, AnEditWaitsForTheFolderLockAndKeepsTheHoldersChange) {
  test::WriteFile(paths_.settingsFile, "x = 1\n");
  const fs::path folder = paths_.settingsFile.parent_path();
  const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // A waiter on the folder's lock, as the kernel lists it.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  auto queued = [&] {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
      if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
  };
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread edit([&] {
    ok = SetSettingValue(paths_, "fullscreen", "true");
    done = true;
  });
  while (!done && !queued()) std::this_thread::yield();
  EXPECT_FALSE(done) << "the edit went on while the folder was locked";
  test::WriteFile(paths_.settingsFile, "x = 2\n");  // the game's save meanwhile
  ::flock(held, LOCK_UN);
  ::close(held);
  edit.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(Toml(), "x = 2\nfullscreen = true\n");
}

TEST(SettingTextTest, ValueTheGameCannotReadIsRefused) {
  EXPECT_FALSE(EditSettingText("x = 1\n", "fullscreen", "yes please").ok);
  EXPECT_FALSE(EditSettingText("x = 1\n", "fullscreen", "true\ny = 2").ok);
  SettingEdit name = EditSettingText("", "tb_username", "\"Iron Wren\"");
  ASSERT_TRUE(name.ok);
  EXPECT_EQ(ReadSettingText(name.text, "tb_username"), "Iron Wren");
}

TEST_F(SettingsTest, RefusedEditLeavesTheFileAndSaysWhy) {
  const std::string broken = TooManyFaults();
  test::WriteFile(paths_.settingsFile, broken);
  EXPECT_FALSE(SetSettingValue(paths_, "fullscreen", "false"));
  EXPECT_EQ(Toml(), broken);
  EXPECT_NE(SetupLogText().find("Left fullscreen as it is: tb.toml has more lines the game cannot read than it "
                                "leaves out (the first, line 2"),
            std::string::npos)
      << SetupLogText();
  std::filesystem::remove(paths_.settingsFile);
  ASSERT_TRUE(SetSettingValue(paths_, "tb_unlock_all", "true")) << "a missing file is created";
  EXPECT_EQ(Toml(), "tb_unlock_all = true\n");
}

// A tb.toml that is a link stays one: the edit replaces the file it leads
// to, through a temporary beside that file; a dangling link gets its file.
TEST_F(SettingsTest, AnEditWritesThroughALinkAndKeepsIt) {
  const fs::path elsewhere = temp_ / "elsewhere";
  fs::create_directories(elsewhere / "deeper");
  test::WriteFile(elsewhere / "deeper" / "tb.toml", "x = 1\n");
  fs::create_directories(paths_.settingsFile.parent_path());
  // Two links, the first relative.
  fs::create_symlink(elsewhere / "deeper" / "tb.toml", elsewhere / "link.toml");
  fs::create_symlink((elsewhere / "link.toml").lexically_relative(paths_.settingsFile.parent_path()),
                     paths_.settingsFile);
  ASSERT_TRUE(SetSettingValue(paths_, "fullscreen", "true"));
  EXPECT_TRUE(fs::is_symlink(paths_.settingsFile));
  EXPECT_TRUE(fs::is_symlink(elsewhere / "link.toml"));
  EXPECT_EQ(test::ReadFile(elsewhere / "deeper" / "tb.toml"), "x = 1\nfullscreen = true\n");
  EXPECT_FALSE(fs::exists(elsewhere / "deeper" / "tb.toml.tmp"));

  fs::remove(elsewhere / "deeper" / "tb.toml");
  WriteDefaultSettings(paths_);
  EXPECT_TRUE(fs::is_symlink(paths_.settingsFile));
  EXPECT_EQ(SplitLines(test::ReadFile(elsewhere / "deeper" / "tb.toml"))[3], "fullscreen = false");

  // Links that go round are named, and nothing is written.
  fs::remove(elsewhere / "link.toml");
  fs::create_symlink(paths_.settingsFile, elsewhere / "link.toml");
  std::string problem;
  EXPECT_FALSE(SetSettingValue(paths_, "fullscreen", "false", &problem));
  EXPECT_EQ(problem, "tb.toml could not be read (Too many levels of symbolic links)");
  EXPECT_TRUE(fs::is_symlink(paths_.settingsFile));
}

// A tb.toml that is there but cannot be read holds the player's settings:
// the edit says so and leaves it, where a missing one is begun afresh.
TEST_F(SettingsTest, AFileThatCannotBeReadIsNotBegunAfresh) {
  test::WriteFile(paths_.settingsFile, "x = 1\n");
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    return op == platform::FileOp::OpenRead && path == paths_.settingsFile;
  });
  std::string problem;
  EXPECT_FALSE(SetSettingValue(paths_, "fullscreen", "true", &problem));
  platform::SetFaultHook({});
  EXPECT_EQ(problem, "tb.toml could not be read (Input/output error)");
  EXPECT_EQ(Toml(), "x = 1\n");
}

// A tb.toml made read-only is the player's to change: the edit says so and
// leaves it; its owner's write bit is what counts.
TEST_F(SettingsTest, AReadOnlyFileIsNotRewritten) {
  test::WriteFile(paths_.settingsFile, "x = 1\n");
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                               fs::perms::owner_read | fs::perms::group_all | fs::perms::others_all}) {
    fs::permissions(paths_.settingsFile, mode);
    std::string problem;
    EXPECT_FALSE(SetSettingValue(paths_, "fullscreen", "true", &problem));
    EXPECT_EQ(problem, "tb.toml could not be written (the file is read-only)");
    EXPECT_EQ(Toml(), "x = 1\n");
  }
  EXPECT_TRUE(SetSettingValue(paths_, "x", "1")) << "nothing to write";
  fs::permissions(paths_.settingsFile, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(SetSettingValue(paths_, "fullscreen", "true"));
  EXPECT_EQ(Toml(), "x = 1\nfullscreen = true\n");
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

  // Each extra follows its own wish while the others go the other way.
  for (const Extras& want : {Extras{true, false, false}, Extras{false, true, false}, Extras{true, false, true},
                             Extras{false, true, false}, Extras{false, false, true}}) {
    EXPECT_EQ(ApplyExtras(paths_, want, ReadExtrasState(paths_, folder), folder, nullptr), "");
    const Extras got = ReadExtrasState(paths_, folder);
    EXPECT_EQ(got.fullscreen, want.fullscreen);
    EXPECT_EQ(got.desktopShortcut, want.desktopShortcut);
    EXPECT_EQ(got.fullCompletion, want.fullCompletion);
  }
}

// Extras that live in tb.toml and could not go there are said with why; the
// ones that could are applied.
TEST_F(SettingsTest, ExtrasThatCannotBeWrittenAreSaid) {
  const std::string folder = desktop_.string();
  const std::string broken = TooManyFaults();
  test::WriteFile(paths_.settingsFile, broken);
  std::string not_written;
  const std::string message = ApplyExtras(paths_, Extras{true, true, true}, Extras{}, folder, nullptr, &not_written);
  EXPECT_EQ(not_written.rfind("The extras fullscreen and 100% completion were not written to " +
                                  paths_.settingsFile.string() +
                                  ": tb.toml has more lines the game cannot read than it leaves out (the first, "
                                  "line 2",
                              0),
            0u)
      << not_written;
  EXPECT_EQ(message, not_written);
  EXPECT_EQ(Toml(), broken);
  EXPECT_TRUE(ShortcutPointsHere(paths_, desktop_ / kShortcutFileName)) << "the shortcut does not live there";
  EXPECT_NE(SetupLogText().find("Extras not written: " + not_written), std::string::npos);

  // One extra; and a file that takes them says nothing.
  test::WriteFile(paths_.settingsFile, broken);
  ApplyExtras(paths_, Extras{false, true, true}, Extras{false, true, false}, folder, nullptr, &not_written);
  EXPECT_EQ(not_written.rfind("The extra 100% completion was not written to ", 0), 0u) << not_written;
  test::WriteFile(paths_.settingsFile, "fullscreen = false\n");
  EXPECT_EQ(ApplyExtras(paths_, Extras{true, true, true}, Extras{false, true, false}, folder, nullptr, &not_written),
            "");
  EXPECT_EQ(not_written, "");
}

// The extras read a switch as the game does: any case of true, yes, on or 1,
// and off (the game's default) without the key where the game reads it.
TEST_F(SettingsTest, ExtrasReadTheSwitchesAsTheGameDoes) {
  const std::string folder = desktop_.string();
  const struct {
    const char* text;
    bool on;
  } cases[] = {{"true", true},         {"\"TRUE\"", true},  {"\"on\"", true},  {"\"Yes\"", true},
               {"1", true},            {"false", false},    {"0", false},     {"\"off\"", false},
               {"\"maybe\"", false},   {"\"\\\"on\\\"\"", false}};
  for (const auto& c : cases) {
    test::WriteFile(paths_.settingsFile, std::string("fullscreen = ") + c.text + "\ntb_unlock_all = " + c.text + "\n");
    const Extras read = ReadExtrasState(paths_, folder);
    EXPECT_EQ(read.fullscreen, c.on) << c.text;
    EXPECT_EQ(read.fullCompletion, c.on) << c.text;
  }
  for (const char* text : {"x = 1\n", "[video]\nfullscreen = true\n", ""}) {
    test::WriteFile(paths_.settingsFile, text);
    EXPECT_FALSE(ReadExtrasState(paths_, folder).fullscreen) << text;
  }
  test::WriteFile(paths_.settingsFile, "fullscreen = false\nfullscreen = true\n");
  EXPECT_TRUE(ReadExtrasState(paths_, folder).fullscreen) << "the later of the two, as the game reads it";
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
  EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << "desktops list only entries of a type";
  EXPECT_NE(fs::status(Shortcut()).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(text.find("Exec=\"" + temp_.string() + "/it's \\\\\"odd\\\\\" \\\\$HOME \\\\`id\\\\` %%f; rm \\\\\\\\x/Tamberlyn Q88\"\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(ShortcutPointsHere(paths, Shortcut()));
  EXPECT_FALSE(ShortcutPointsHere(paths_, Shortcut()));

  // Control characters in a folder's name are escaped: each key stays on a
  // line of its own and reads back as it was.
  const fs::path control = temp_ / "tab\there\rcr\nnl";
  fs::create_directories(control);
  Paths controlled = BuildPathsFor(control / "Tamberlyn Q88");
  ASSERT_TRUE(CreateDesktopShortcut(controlled, Shortcut()));
  text = test::ReadFile(Shortcut());
  EXPECT_NE(text.find("\nPath=" + temp_.string() + "/tab\\there\\rcr\\nnl\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + temp_.string() + "/tab\\there\\rcr\\nnl/Tamberlyn Q88\"\n"), std::string::npos)
      << text;
  EXPECT_TRUE(ShortcutPointsHere(controlled, Shortcut()));
}

// An entry written by hand may leave its program unquoted: the program is
// its Exec line up to the first space, or to the line's end.
TEST_F(ShortcutTest, AnUnquotedExecNamesItsFirstWord) {
  for (const char* exec : {"/opt/tb/launcher", "/opt/tb/launcher --fast=1"}) {
    SCOPED_TRACE(exec);
    test::WriteFile(Shortcut(), std::string("[Desktop Entry]\nExec=") + exec + "\nComment=by hand\n");
    fs::path target;
    std::string description;
    ASSERT_TRUE(ReadShortcutTarget(Shortcut(), target, description));
    EXPECT_EQ(target, "/opt/tb/launcher");
    EXPECT_EQ(description, "by hand");
  }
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
  EXPECT_NE(SetupLogText().find("Desktop shortcut: kept the existing one at " + Shortcut().string()), std::string::npos);
  EXPECT_EQ(ApplyShortcutExtra(paths_, false, folder, nullptr), "");
  EXPECT_TRUE(fs::exists(Shortcut())) << "turning the extra off removes only this copy's shortcut";
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, folder, [](const fs::path&) { return true; }), "");
  EXPECT_TRUE(ShortcutPointsHere(paths_, Shortcut()));
  EXPECT_EQ(SetupLogText().find("Desktop shortcut removed."), std::string::npos);
  EXPECT_EQ(ApplyShortcutExtra(paths_, false, folder, nullptr), "");
  EXPECT_FALSE(fs::exists(Shortcut()));
  EXPECT_NE(SetupLogText().find("Desktop shortcut removed."), std::string::npos);
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, folder, nullptr), "");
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

  // Our description on a missing program: only the launcher's name, in any
  // case, is taken for a moved copy; another program's entry is left alone.
  const std::string comment = std::string("\nComment=") + kShortcutDescription + "\n";
  const std::string foreign = "[Desktop Entry]\nExec=\"/gone/Tamberlyn Q88 Editor\"" + comment;
  test::WriteFile(Shortcut(), foreign);
  FixMovedShortcut(paths_, desktop_.string());
  EXPECT_EQ(test::ReadFile(Shortcut()), foreign);
  test::WriteFile(Shortcut(), "[Desktop Entry]\nExec=\"/gone/TAMBERLYN q88\"" + comment);
  FixMovedShortcut(paths_, desktop_.string());
  EXPECT_TRUE(ShortcutPointsHere(paths_, Shortcut()));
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
  // A fresh account may not have its desktop folder yet: it is made.
  ASSERT_FALSE(fs::exists(temp_ / "Schreibtisch"));
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, "", nullptr), "");
  EXPECT_TRUE(ShortcutPointsHere(paths_, temp_ / "Schreibtisch" / kShortcutFileName));
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

// A quoted program without its closing quote runs to the line's end; an
// escape or a doubled "%" that ends the line counts as at any other place.
TEST_F(ShortcutTest, AQuotedExecRunsToItsClosingQuoteOrTheLineEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"/opt/tb/a b\" --x", "/opt/tb/a b"},
      {"\"/opt/tb/launcher", "/opt/tb/launcher"},
      {"\"/opt/tb/a\\\\b", "/opt/tb/ab"},
      {"\"/opt/tb/a\\\\", "/opt/tb/a\\"},
      {"\"/opt/tb/a%%", "/opt/tb/a%"},
      {"\"/opt/tb/a%", "/opt/tb/a%"},
  };
  for (const auto& [exec, want] : cases) {
    SCOPED_TRACE(exec);
    test::WriteFile(Shortcut(), std::string("[Desktop Entry]\nExec=") + exec + "\n");
    fs::path target;
    std::string description = "unchanged";
    ASSERT_TRUE(ReadShortcutTarget(Shortcut(), target, description));
    EXPECT_EQ(target.string(), std::string(want));
    EXPECT_EQ(description, "unchanged");
  }
}

// Only the [Desktop Entry] group is read, and only from a file that starts with it.
TEST_F(ShortcutTest, OnlyTheEntryGroupOfADesktopFileIsRead) {
  test::WriteFile(Shortcut(), "Exec=/opt/tb/launcher\nComment=no group\n");
  fs::path target;
  std::string description;
  EXPECT_FALSE(ReadShortcutTarget(Shortcut(), target, description));
  test::WriteFile(Shortcut(), "[Desktop Entry]\nComment=mine\n\n[Desktop Action x]\nExec=/opt/other\nComment=theirs\n");
  ASSERT_TRUE(ReadShortcutTarget(Shortcut(), target, description));
  EXPECT_EQ(target, fs::path());
  EXPECT_EQ(description, "mine");
}

// Without a home folder a "$HOME" entry names nothing, and there is no default.
TEST_F(ShortcutTest, NoDesktopFolderWithoutAHome) {
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  setenv("HOME", "", 1);
  setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
  EXPECT_EQ(DesktopFolder(), fs::path());
  test::WriteFile(temp_ / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(DesktopFolder(), fs::path());
  EXPECT_EQ(DesktopShortcutPath(""), fs::path());
  EXPECT_EQ(ApplyShortcutExtra(paths_, true, "", nullptr),
            "The desktop folder could not be found, so no shortcut was made.");
  test::WriteFile(temp_ / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(DesktopFolder(), fs::path("/srv/desk")) << "a full path needs no home";
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace tb::launcher
