/*
 * Puts a fixture installation into chosen states by hand and checks how CheckImport and
 * RestoreInterruptedImport judge them. CheckImport returns whether program and game data are
 * complete and writes the missing item into its string, which it leaves alone on success.
 * RestoreInterruptedImport decides between assets and assetsPrevious by looking for the
 * finished-import marker.
 */
#include "import/import_state.h"

#include <gtest/gtest.h>

#include "launcher/support/installation_fixture.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

class ImportStateTest : public test::InstallationTest {};

TEST_F(ImportStateTest, CheckReportsTheFirstMissingItem) {
  std::string what = "unchanged";
  InstallOldAssets();
  EXPECT_TRUE(CheckImport(paths_, what));
  EXPECT_EQ(what, "unchanged");

  fs::remove(paths_.assets / "sfx.xwb");
  EXPECT_FALSE(CheckImport(paths_, what));
  EXPECT_EQ(what, "resources/assets/sfx.xwb");

  fs::remove(paths_.assets / ".tb-import-ok");
  fs::create_directory(paths_.assets / ".tb-import-ok");  // a folder is no marker
  EXPECT_FALSE(CheckImport(paths_, what));
  EXPECT_EQ(what, "resources/assets (no finished import)");

  // The marker is still a folder and sfx.xwb is still gone, so three things are wrong at once. The
  // answers show the order of the checks: program first, then marker, then data files.
  fs::remove(paths_.gameExe);
  EXPECT_FALSE(CheckImport(paths_, what));
  EXPECT_EQ(what, "resources/runtime/Tamberlyn Q88") << "program files come first";
}

TEST_F(ImportStateTest, RestorePutsBackTheOldDataOfACutOffSwap) {
  InstallOldAssets();
  fs::rename(paths_.assets, paths_.assetsPrevious);
  // The new assets folder has no marker and so counts as unfinished; the old data took its marker
  // along in the rename.
  fs::create_directories(paths_.assets / "half");
  RestoreInterruptedImport(paths_);
  std::string what;
  EXPECT_TRUE(CheckImport(paths_, what)) << what;
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  EXPECT_FALSE(fs::exists(paths_.assets / "half"));
  EXPECT_NE(SetupLogText().find("Restored resources/assets from an interrupted import."), std::string::npos);
}

TEST_F(ImportStateTest, RestoreRemovesALeftoverOnlyBesideAFinishedImport) {
  InstallOldAssets();
  test::WriteFile(paths_.assetsPrevious / "x", "old");
  RestoreInterruptedImport(paths_);
  EXPECT_FALSE(fs::exists(paths_.assetsPrevious));
  // Only a folder is a leftover of the swap: a file of that name stays.
  test::WriteFile(paths_.assetsPrevious, "not ours");
  RestoreInterruptedImport(paths_);
  EXPECT_TRUE(fs::is_regular_file(paths_.assetsPrevious));
  fs::remove(paths_.assetsPrevious);

  // Neither side finished: nothing moves.
  fs::remove(paths_.assets / ".tb-import-ok");
  test::WriteFile(paths_.assetsPrevious / "x", "old");
  RestoreInterruptedImport(paths_);
  EXPECT_TRUE(fs::exists(paths_.assetsPrevious / "x"));
  EXPECT_TRUE(fs::exists(paths_.assets / "music.xwb"));
}

}  // namespace
}  // namespace tb::launcher
