// A whole first setup from a console package, through the real import.
#include <gtest/gtest.h>

#include "import/game_start.h"
#include "launcher/setup_window/setup_fixture.h"
#include "launcher/support/installation_fixture.h"
#include "setup_window/paint.h"

namespace tb::launcher::test {
namespace {

// Drives a SetupWindow from package files written to disk through to an import's outcome, with a
// scripted shell in place of a real desktop. A test writes its packages, hands them over by first
// look, chosen folder or drop, and pumps the shell until the import worker ends before reading the
// result. The screen, the texts and the files under the assets path then show what happened. The
// shell is a fixture member, so it outlives the windows that the test bodies create on it.
class PackageSetupTest : public InstallationTest {
 protected:
  LaunchOptions Options() const {
    LaunchOptions options;
    // Shortcuts go to the fixture's own desktop folder, and the argument with a space in it shows
    // later whether arguments stay whole.
    options.shortcutFolder = desktop_.string();
    options.passThrough = {"+map", "level 2"};
    return options;
  }
  ScriptedShell shell;
};

TEST_F(PackageSetupTest, PackageBesideTheProgramIsImportedAndPlayed) {
  const std::string package = BuildPackage(GameFiles());
  // Lies in a folder under the program's root, so the first look has to find it without any source
  // being chosen.
  WriteFile(root_ / "Game Package" / (std::string(kTestPrefix) + "00000001"), package);
  SetupWindow window(paths_, Options(), shell);
  window.ApplyScale(96, nullptr);
  window.FirstLook();
  ASSERT_EQ(window.screen, SetupScreen::Importing) << window.status;
  EXPECT_NE(window.status.find("Xbox LIVE Arcade package"), std::string::npos);
  EXPECT_TRUE(window.sourceLine.ends_with(std::string(kTestPrefix) + "00000001"));
  EXPECT_EQ(window.subtitle, "Your package is only read, never changed. Nothing is installed outside this folder.");

  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  ASSERT_EQ(window.screen, SetupScreen::Installed) << window.status;
  // Every stage of the import reached the stamp line, in order.
  std::vector<std::string> stages;
  // Only neighbouring repeats are folded: A, A, B, A becomes A, B, A, so a stage that came back
  // later would still fail the comparison.
  for (const auto& s : shell.stages_seen) {
    if (stages.empty() || stages.back() != s) stages.push_back(s);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"CHECKING YOUR PACKAGE", "IMPORTING YOUR GAME DATA",
                                              "CHECKING THE GAME DATA", "PREPARING THE MENUS",
                                              "MOVING THE GAME DATA INTO PLACE", "READY FOR DUTY"}));
  // Equal neighbours pass, so progress may stand still but must never step back.
  EXPECT_TRUE(std::is_sorted(shell.progress_seen.begin(), shell.progress_seen.end()));
  for (const auto& [name, data] : GameFiles()) {
    if (name == "files/loc/english/title/default.str") continue;  // patched for the PC menus
    EXPECT_EQ(ReadFile(paths_.assets / name), data) << name;
  }
  EXPECT_TRUE(window.progressDetail.empty());
  EXPECT_EQ(window.resultDetail, "Game data imported into resources/assets.");
  EXPECT_TRUE(RenderSetupWindow(window).WritePng((ArtifactFolder() / "package_setup_ready.png").string()));

  ClickItem(window, kItemPlay);
  // The launcher starts what Play asked for once the window has closed.
  const std::optional<std::vector<std::string>> asked = TakeGameStartRequest();
  // Stops here when Play left no request, since the optional is dereferenced below.
  ASSERT_TRUE(asked);
  std::string error;
  ASSERT_TRUE(StartGame(paths_, *asked, error)) << error;
  // The program's path comes first, then one argument to a line; "level 2" on a single line shows
  // that its space did not split it.
  EXPECT_EQ(WaitForGameStart(), paths_.runtime.string() + "\n+map\nlevel 2\n");
  EXPECT_TRUE(shell.destroyed);
  EXPECT_NE(SetupLogText().find("Import finished."), std::string::npos);
}

// A chosen folder with one package imports it at once; with two it offers
// both to choose from.
TEST_F(PackageSetupTest, AChosenFolderOfOnePackageImportsItAndOfTwoOffersBoth) {
  const std::string package = BuildPackage(GameFiles());
  WriteFile(temp_ / "one" / "game.pkg", package);
  SetupWindow window(paths_, Options(), shell);
  window.ChooseSource((temp_ / "one").string());
  EXPECT_EQ(window.screen, SetupScreen::Importing) << window.status;
  EXPECT_TRUE(window.candidates.empty());
  // The first import has to end before the second window starts on the same paths and shell.
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));

  WriteFile(temp_ / "two" / "first.pkg", package);
  WriteFile(temp_ / "two" / "second.pkg", package);
  SetupWindow choosing(paths_, Options(), shell);
  choosing.ChooseSource((temp_ / "two").string());
  EXPECT_EQ(choosing.screen, SetupScreen::PickOne);
  EXPECT_EQ(choosing.title, "That folder holds more than one. Choose the one to import:");
  EXPECT_EQ(choosing.candidates.size(), 2u);
  EXPECT_FALSE(choosing.WorkerRunning());
}

TEST_F(PackageSetupTest, DroppedPackagesOfAnotherBuildOrGameAreRefused) {
  // Another build of default.xex: the import runs and fails with its text.
  auto files = GameFiles();
  // Changes only this copy of the file set; the package keeps its usual title ID, so the refusal
  // comes from the import and not from the earlier title check.
  files["default.xex"] = PatternBytes(70000, 99);
  WriteFile(temp_ / "other build.pkg", BuildPackage(files));
  SetupWindow window(paths_, Options(), shell);
  window.Dropped({(temp_ / "other build.pkg").string()});
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
  EXPECT_EQ(window.stamp, "IMPORT DID NOT COMPLETE");
  EXPECT_EQ(window.status,
            "This Tamberlyn Q88 package carries a different build of the game program than the one this port "
            "was made from, so it cannot be used. Nothing was changed.");
  EXPECT_FALSE(fs::exists(paths_.assets));
  EXPECT_TRUE(RenderSetupWindow(window).WritePng((ArtifactFolder() / "package_other_build.png").string()));

  // Another game's package is refused before any import.
  PackageLayout layout;
  layout.titleId = 0x11223344;
  ConsolePackageWriter writer(layout);
  writer.AddFile("default.xex", "x");
  WriteFile(temp_ / "other game.pkg", writer.Build() + std::string(60000, '\0'));
  // The same window takes this drop after its failed import, and no pumping is needed because the
  // refusal is immediate.
  window.Dropped({(temp_ / "other game.pkg").string()});
  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
  EXPECT_FALSE(window.WorkerRunning());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the message open.
  EXPECT_EQ(window.status.rfind("This package is for a different game (title ID 11223344).", 0), 0u)
      << window.status;
  EXPECT_EQ(window.statusColour, 0xAC1C22u);
}

}  // namespace
}  // namespace tb::launcher::test
