#include "tb_app/saves_location.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "support/saves_location_cases.h"
#include "support/scratch_folder.h"

namespace {

using tb::test::ScratchFolder;
namespace fs = std::filesystem;

class SavesLocationTest : public ::testing::Test {
 protected:
  // An installed layout: <top>/resources/runtime holds the program.
  ScratchFolder folder;
  fs::path runtime = folder / "resources" / "runtime";
  fs::path resources = folder / "resources";
  fs::path folder_of_saves = folder / "elsewhere";

  void SetUp() override { fs::create_directories(runtime); }
  void Location(std::string_view bytes) { folder.Write("resources/userdata-location.txt", bytes); }
};

// The launcher's tests run the same cases against its reader.
TEST_F(SavesLocationTest, TheLocationFileIsReadByItsFirstLine) {
  for (const auto& c : tb::test::LocationFileCases()) {
    Location(c.bytes);
    EXPECT_EQ(tb::ReadSavesLocation(runtime).string(), c.folder) << c.bytes;
  }
}

// The names the launcher refuses are those this reader would not give back.
TEST_F(SavesLocationTest, TheNamesTheLauncherRecordsComeBackWhole) {
  for (const auto& c : tb::test::SavesNameCases()) {
    const std::string folder = (folder_of_saves / c.name).string();
    Location(folder + "\r\n");
    EXPECT_EQ(tb::ReadSavesLocation(runtime).string() == folder, c.carried) << c.name;
  }
}

TEST_F(SavesLocationTest, InstalledLayoutUsesTheResourcesFolder) {
  EXPECT_TRUE(tb::InRuntimeFolder(runtime));
  EXPECT_EQ(tb::SavesFolder(runtime), resources / "userdata");
  EXPECT_EQ(tb::SettingsFilePath(runtime), resources / "userdata" / "tb.toml");
  EXPECT_FALSE(tb::MissingSavesFolderMessage(runtime).has_value());

  Location((folder / "elsewhere").string() + "\r\n");
  EXPECT_EQ(tb::SavesFolder(runtime), folder / "elsewhere");
  EXPECT_EQ(tb::SettingsFilePath(runtime), folder / "elsewhere" / "tb.toml");
}

TEST_F(SavesLocationTest, RuntimeInAnyLetterCaseCountsEvenUnderAnotherParent) {
  for (const char* name : {"RUNTIME", "Runtime", "runtime"}) {
    const fs::path program = folder / "other" / name;
    fs::create_directories(program);
    EXPECT_TRUE(tb::InRuntimeFolder(program)) << name;
    EXPECT_EQ(tb::SavesFolder(program), folder / "other" / "userdata");
  }
  for (const char* name : {"runtimes", "runtim", "bin", ""})
    EXPECT_FALSE(tb::InRuntimeFolder(folder / name)) << name;
}

TEST_F(SavesLocationTest, LooseLayoutIgnoresALocationFileBesideTheProgram) {
  const fs::path build = folder / "build";
  folder.Write("build/userdata-location.txt", "/srv/saves\n");
  EXPECT_TRUE(tb::ReadSavesLocation(build).empty());
  EXPECT_EQ(tb::SavesFolder(build), build / "userdata");
  EXPECT_EQ(tb::SettingsFilePath(build), build / "tb.toml");
}

TEST_F(SavesLocationTest, ARelativeLocationIsTakenAgainstTheBaseFolderOnce) {
  Location("saves\r\n");
  EXPECT_EQ(tb::ReadSavesLocation(runtime), fs::path("saves"));
  EXPECT_EQ(tb::SavesFolder(runtime), resources / "saves");
  EXPECT_EQ(tb::SettingsFilePath(runtime), resources / "saves" / "tb.toml");
}

// Only a program in a package's runtime folder knows where its launcher is.
TEST_F(SavesLocationTest, TheLauncherIsNamedByItsPathOnlyFromARuntimeFolder) {
  EXPECT_EQ(tb::LauncherName(runtime),
            "the launcher, \"" + (runtime.parent_path().parent_path() / "Tamberlyn Q88").string() + "\",");
  EXPECT_EQ(tb::LauncherName(resources), "the launcher, \"Tamberlyn Q88\",");
  EXPECT_EQ(tb::LauncherName(runtime / "runtim"), "the launcher, \"Tamberlyn Q88\",");
}

TEST_F(SavesLocationTest, AMissingRecordedFolderGivesThePlayersMessage) {
  const fs::path gone = folder / "unplugged drive";
  Location(gone.string() + "\r\n");
  auto message = tb::MissingSavesFolderMessage(runtime);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message, "Tamberlyn Q88 can't find your saves and settings folder:\n\n" +
                          gone.string() +
                          "\n\nConnect the drive it is on, or start the launcher, \"" +
                          (runtime.parent_path().parent_path() / "Tamberlyn Q88").string() +
                          "\", and choose another folder in its setup.");
  // A file in its place is no folder either.
  folder.Write("unplugged drive", "x");
  EXPECT_TRUE(tb::MissingSavesFolderMessage(runtime).has_value());
  fs::remove(gone);
  fs::create_directories(gone);
  EXPECT_FALSE(tb::MissingSavesFolderMessage(runtime).has_value());
}

// A body run in a child of its own (a umask, a user or a mount changed for
// it alone); its text comes back, or "child <code>" when it could not run.
std::string InChild(const std::function<std::string()>& body) {
  int output[2];
  if (::pipe(output) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string text = body();
    ::_exit(::write(output[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(output[1]);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(output[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// In a shared installation the game makes its log folder and the default
// saves folder open to every user who may write their parents, and what it
// makes in such a saves folder as open as that; a saves folder of the
// player's own, and a program outside an installation, change nothing.
TEST_F(SavesLocationTest, AGameOfASharedInstallationKeepsItsFoldersOpenToTheOthers) {
  ::chmod(resources.c_str(), 0777);
  ::chmod(runtime.c_str(), 0775);
  const std::string shared = InChild([&] {
    ::umask(022);
    tb::ShareUserFolders(runtime);
    const mode_t left = ::umask(022);
    return std::to_string(ModeOf(runtime / "logs")) + " " + std::to_string(ModeOf(resources / "userdata")) + " " +
           std::to_string(left);
  });
  EXPECT_EQ(shared, std::to_string(0775) + " " + std::to_string(0777) + " 0");

  // Whatever the player's umask, what the game makes there is readable and
  // writable by each class of users who may write the saves folder.
  const struct {
    mode_t saves;
    mode_t mask;
    mode_t left;
  } masks[] = {{0777, 077, 0}, {0777, 027, 0}, {0775, 077, 007}, {0757, 077, 070}, {0755, 077, 077}};
  for (const auto& m : masks) {
    ::chmod((resources / "userdata").c_str(), m.saves);
    EXPECT_EQ(InChild([&] {
                ::umask(m.mask);
                tb::ShareUserFolders(runtime);
                return std::to_string(::umask(m.mask));
              }),
              std::to_string(m.left))
        << std::oct << m.saves << " " << m.mask;
  }

  fs::create_directories(folder_of_saves);
  ::chmod(folder_of_saves.c_str(), 0755);
  Location(folder_of_saves.string() + "\r\n");
  fs::remove_all(resources / "userdata");
  EXPECT_EQ(InChild([&] {
              ::umask(027);
              tb::ShareUserFolders(runtime);
              return std::to_string(::umask(027));
            }),
            std::to_string(027));
  EXPECT_FALSE(fs::exists(resources / "userdata")) << "a folder made for a saves folder kept elsewhere";

  const fs::path build = folder / "build";
  fs::create_directories(build);
  InChild([&] {
    tb::ShareUserFolders(build);
    return std::string();
  });
  EXPECT_FALSE(fs::exists(build / "logs"));
  EXPECT_FALSE(fs::exists(build / "userdata"));
}

// A game that cannot write its saves folder, or a folder below it where
// saves go, says which and why; the caches do not count.
TEST_F(SavesLocationTest, AGameThatCannotWriteItsSavesSaysWhereAndWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folders need root to make them and to become nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  for (const fs::path& f : {folder.path(), resources, runtime}) ::chmod(f.c_str(), 0755);
  const fs::path saves = resources / "userdata";
  const fs::path content = saves / "content" / "E000000000000001";
  fs::create_directories(content);
  fs::create_directories(saves / "cache" / "v3");
  auto as_nobody = [&] {
    return InChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
        return std::string("not nobody");
      return tb::SavesWriteProblem(runtime).value_or("none");
    });
  };
  const std::string launcher = (folder / "Tamberlyn Q88").string();
  auto closed_text = [&](const fs::path& where) {
    return "Tamberlyn Q88 can't save in your saves and settings folder:\n\n" + where.string() +
           "\n(it is another user's, closed to you).\n\nYou can play, but your progress and changes to the "
           "settings will not be kept.\nAsk whoever installed the game to let you write there, or start\nthe "
           "launcher, \"" + launcher + "\",\nwith --setup and choose a folder of your own for your saves.";
  };
  for (const fs::path& f : {saves, saves / "content", content, saves / "cache", saves / "cache" / "v3"})
    ::chmod(f.c_str(), 0755);
  EXPECT_EQ(as_nobody(), closed_text(saves));
  ::chmod(saves.c_str(), 0777);
  EXPECT_EQ(as_nobody(), closed_text(saves / "content"));
  ::chmod((saves / "content").c_str(), 0777);
  EXPECT_EQ(as_nobody(), closed_text(content));
  ::chmod(content.c_str(), 0777);
  EXPECT_EQ(as_nobody(), "none") << "the shader cache closed to the player stops no save";
  for (const auto& entry : fs::directory_iterator(saves))
    EXPECT_EQ(entry.path().filename().string().rfind(".tb-write-test", 0), std::string::npos) << "left behind";
}

// A saves folder on a disk out of file entries asks for room on it.
TEST_F(SavesLocationTest, ASavesFolderOnAFullDiskAsksForRoom) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const fs::path saves = resources / "userdata";
  fs::create_directories(saves);
  const std::string text = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", saves.c_str(), "tmpfs", 0, "size=1m,nr_inodes=1") != 0)
      return std::string("no mount");
    return tb::SavesWriteProblem(runtime).value_or("none");
  });
  if (text == "no mount") GTEST_SKIP() << "this machine cannot mount a small disk in a namespace of its own";
  EXPECT_EQ(text, "Tamberlyn Q88 can't save in your saves and settings folder:\n\n" + saves.string() +
                      "\n(the disk has no room for more files).\n\nYou can play, but your progress and changes to "
                      "the settings will not be kept.\nFree some space on its disk, then start the game again.");
}

}  // namespace
