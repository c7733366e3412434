// A temporary installation of the launcher with a fake game program and a
// package of the test game, for the import and start-up tests. The game is
// started beside the test (a test process cannot become the game): see
// StartGamesBesideTheTest.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/paths.h"
#include "launcher/support/console_package_writer.h"

namespace tb::launcher::test {

inline constexpr uint32_t kTestTitleId = 0x4D5307E6;
inline constexpr const char* kTestPrefix = "4D5307E6";

// Makes the launcher's game start spawn the game, wait for it to end and
// return in place of replacing the process with it; off again with
// platform::SetReplaceHook({}).
void StartGamesBesideTheTest();

class InstallationTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The fixture game's files; default.xex is the build the launcher expects.
  std::map<std::string, std::string> GameFiles() const;
  // A package holding GameFiles plus an empty folder and chained files.
  std::string BuildPackage(const std::map<std::string, std::string>& files) const;
  std::filesystem::path WritePackage(const std::string& name = "game.pkg");
  // Puts a finished import into resources/assets (old data, "old" marker).
  void InstallOldAssets();
  // A previous installation's resources folder beside this one: the game
  // data, tb.toml and userdata holding saves (name, bytes); its folder.
  std::filesystem::path WritePreviousInstall(const std::map<std::string, std::string>& saves);

  // Every file below folder with its content (the setup log left out).
  static std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);
  // The lines the fake game recorded when it started, waiting for them.
  std::string WaitForGameStart() const;
  std::string SetupLogText() const;

  std::filesystem::path temp_;
  std::filesystem::path root_;
  std::filesystem::path desktop_;
  Paths paths_;
  std::string xex_;
};

}  // namespace tb::launcher::test
