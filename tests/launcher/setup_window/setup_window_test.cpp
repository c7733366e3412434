// The setup window's logic driven by scripted events: whole setups through
// the real import, the choice screen, failures, cancel, the scale and the
// hit tests.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "import/game_identity.h"
#include "import/update_leftovers.h"
#include "platform/named_mutex.h"
#include "launcher/setup_window/setup_fixture.h"
#include "setup_window/paint.h"

namespace tb::launcher::test {
namespace {

// Gives a test its own installation and scripted shell. The windows are made inside the test
// bodies, so they are destroyed before these members, and the shell's queue and the folders
// outlive a window and its worker.
class SetupWindowTest : public ::testing::Test {
 protected:
  LaunchOptions Options() {
    LaunchOptions options;
    // Shortcuts are pointed into the fixture's private folder, which is deleted with it, so
    // ticking the shortcut extra leaves nothing on the real desktop.
    options.shortcutFolder = (install.base / "desktop").string();
    fs::create_directories(install.base / "desktop");
    return options;
  }
  void SavePng(const SetupWindow& window, const std::string& name) {
    EXPECT_TRUE(RenderSetupWindow(window).WritePng((ArtifactFolder() / (name + ".png")).string()));
  }
  // Services whose import notes its source in `started` and ends at once.
  static SetupServices RecordingImports(std::vector<Source>& started) {
    SetupServices services;
    // The list is captured by reference and filled on the import's worker thread. It must outlive
    // the import, and a test reads it after PumpUntilImportEnds has returned, when the worker has
    // finished with it.
    services.import = [&started](const Paths&, const Source& source, const fs::path&, const std::atomic<bool>&,
                                 const ImportProgressFn&) {
      started.push_back(source);
      return ImportResult{};
    };
    return services;
  }

  // A window whose first look starts an import from a previous install that
  // runs until it is cancelled.
  std::unique_ptr<SetupWindow> StartImportUntilCancelled();

  TempInstall install;
  ScriptedShell shell;
};

// An import that reports a little and then waits until it is cancelled.
ImportResult wait_for_cancel(const Paths&, const Source&, const fs::path&, const std::atomic<bool>& cancel,
                             const ImportProgressFn& progress) {
  // One report goes out first, so there is a message in the queue even though the import then
  // stands still. The loop below looks at the flag every 2 ms and has no other way out: a test
  // that uses this must cancel, or end the window.
  progress(1, "CHECKING YOUR PACKAGE", "Checking");
  while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ImportResult result;
  result.cancelled = true;
  result.message = "Import cancelled. Nothing was changed.";
  return result;
}

// The one previous install is the only source, so FirstLook starts the import without a click. The
// window is returned by pointer because its atomic cancel flag makes it impossible to move, and
// because the worker goes on using that same flag after this method returns.
std::unique_ptr<SetupWindow> SetupWindowTest::StartImportUntilCancelled() {
  install.AddPreviousInstall("Old copy");
  SetupServices services;
  services.import = wait_for_cancel;
  auto window = std::make_unique<SetupWindow>(install.paths, Options(), shell, services);
  window->FirstLook();
  return window;
}

// A whole setup with the default services: the real import runs on its worker, its reports come
// back through the shell's queue, and Play ends in a recorded game start. The steps depend on each
// other, hence the ASSERTs where a later step would make no sense.
TEST_F(SetupWindowTest, FirstSetupImportsTheOnlySourceAndPlayStartsTheGame) {
  install.AddPreviousInstall("Old copy");
  LaunchOptions options = Options();
  // Options meant for the game. The second holds a space, so the check further down also shows
  // that it stays one argument and is not split in two.
  options.passThrough = {"--windowed", "a b"};
  SetupWindow window(install.paths, options, shell);
  window.ApplyScale(96, nullptr);
  window.FirstLook();

  // One source beside the program: the import starts without a click.
  ASSERT_EQ(window.screen, SetupScreen::Importing);
  EXPECT_EQ(window.title, "Importing your game data");
  EXPECT_EQ(window.stamp, "PREPARING");
  EXPECT_TRUE(window.showProgress);
  EXPECT_EQ(window.sourceLine, "Previous install: " + (install.root / "Old copy").string());
  EXPECT_NE(window.status.find("previous install"), std::string::npos);
  EXPECT_EQ(window.HitTest(520, 250), kItemNone) << "BROWSE is inert while importing";
  SavePng(window, "first_setup_importing");

  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  // Handling the done message includes finishing with the worker, so nothing runs in the
  // background once the pump has returned.
  EXPECT_FALSE(window.WorkerRunning());
  ASSERT_FALSE(shell.progress_seen.empty());
  EXPECT_EQ(shell.progress_seen.front(), 1);
  EXPECT_EQ(shell.progress_seen.back(), 100);
  // Equal neighbours pass, so a percentage may be reported twice. A bar that goes backwards, such
  // as 40 and then 39, fails.
  EXPECT_TRUE(std::is_sorted(shell.progress_seen.begin(), shell.progress_seen.end()));
  EXPECT_EQ(shell.stages_seen.front(), "CHECKING YOUR PACKAGE");
  ASSERT_EQ(shell.details_seen.size(), shell.stages_seen.size());
  EXPECT_EQ(shell.details_seen.front(), "Checking the game build\xE2\x80\xA6");
  // Counted from the end, so the number of reports that come before it does not matter.
  EXPECT_EQ(shell.details_seen[shell.details_seen.size() - 3], "PC SETTINGS, EXIT GAME and LAN wording");

  ASSERT_EQ(window.screen, SetupScreen::Installed) << window.status;
  EXPECT_TRUE(window.installed);
  EXPECT_TRUE(window.importedNow);
  EXPECT_EQ(window.title, "Tamberlyn Q88 is ready");
  EXPECT_EQ(window.stamp, "READY FOR DUTY");
  EXPECT_EQ(window.stampColour, 0x3F6B2Au);
  EXPECT_EQ(window.percent, 100);
  EXPECT_EQ(window.status, "\xE2\x9C\x93  Imported and verified. Press Play when you are ready.");
  EXPECT_FALSE(window.resultDetail.empty());
  EXPECT_TRUE(fs::exists(install.paths.assets / "default.xex"));
  EXPECT_EQ(shell.flashes, 0) << "the window had the focus";
  SavePng(window, "first_setup_ready");

  // After a successful import BROWSE reads IMPORTED and drops are ignored.
  EXPECT_EQ(window.HitTest(520, 250), kItemNone);
  // The path does not exist. Were the drop looked at, it would be rejected and the status would
  // change; on this screen it is ignored before that.
  window.Dropped({(install.base / "elsewhere").string()});
  EXPECT_EQ(window.screen, SetupScreen::Installed);

  ClickItem(window, kItemFullscreen);
  EXPECT_TRUE(window.extras.fullscreen);
  // Enter acts as Play here. It writes the extras to the settings file, records the request to
  // start the game and destroys the window, so the request and the file are read after it.
  window.KeyDown(ui::Key::Enter);
  std::string arguments;
  ASSERT_TRUE(install.TakeGameStart(arguments));
  EXPECT_EQ(arguments, "--windowed\na b\n");
  EXPECT_TRUE(shell.destroyed);
  std::ifstream toml_file(install.paths.settingsFile);
  const std::string toml((std::istreambuf_iterator<char>(toml_file)), std::istreambuf_iterator<char>());
  EXPECT_NE(toml.find("fullscreen = true"), std::string::npos);
  EXPECT_NE(install.ReadLog().find("Play: game started."), std::string::npos);
  EXPECT_NE(install.ReadLog().find("Detected 1 package(s) or previous install(s)."), std::string::npos);
}

// A worker thread that cannot be made ends the import as a failure the log
// tells, and the import never runs.
TEST_F(SetupWindowTest, AnImportWhoseWorkerCannotStartFailsAndSaysSo) {
  install.AddPreviousInstall("Old copy");
  std::vector<Source> started;
  // The recording import stands in for the real one, so an empty list at the end proves that the
  // import did not run on the calling thread either.
  SetupWindow window(install.paths, Options(), shell, RecordingImports(started));
  // A stack larger than the address space: no new thread can be made.
  pthread_attr_t before, huge;
  ASSERT_EQ(pthread_getattr_default_np(&before), 0);
  ASSERT_EQ(pthread_attr_init(&huge), 0);
  // 1 << 62 bytes is 4 EiB, far beyond what a process can map, so reserving a stack of that size
  // fails and thread creation with it. Setting the size succeeds, because only a lower bound is
  // checked there.
  ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t{1} << 62), 0);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  window.FirstLook();
  // The default attributes belong to the whole process. They are put back right after the one call
  // under test, before any check, since threads made later would fail in the same way.
  EXPECT_EQ(pthread_setattr_default_np(&before), 0);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&before);

  // No pump is needed: with no worker there is no done message, and the failure is already on the
  // window when FirstLook returns.
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(window.WorkerRunning());
  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
  EXPECT_EQ(window.stamp, "IMPORT DID NOT COMPLETE");
  EXPECT_EQ(window.status, "The import could not be started. Close other programs and try again.");
  EXPECT_NE(install.ReadLog().find("FAILED: the import could not be started: "), std::string::npos);
}

TEST_F(SetupWindowTest, ImportFinishedInTheBackgroundFlashesTheWindow) {
  install.AddPreviousInstall("Old copy");
  // The shell now answers that another window has the focus. The end of the import then asks for
  // attention exactly once, where the first test, with the focus, expects no flash.
  shell.foreground = false;
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  EXPECT_EQ(window.screen, SetupScreen::Installed);
  EXPECT_EQ(shell.flashes, 1);
}

TEST_F(SetupWindowTest, FiveSourcesOfferTheFirstFourAndARowStartsItsImport) {
  for (int i = 0; i < 5; ++i) install.AddPreviousInstall("copy " + std::to_string(i));
  std::vector<Source> started;
  SetupServices services;
  // The result has a message but ok is not set, so the window treats it as a failure and goes back
  // to the package screen. That lets the test check which source was used without copying any
  // data.
  services.import = [&](const Paths&, const Source& source, const fs::path&, const std::atomic<bool>&,
                        const ImportProgressFn&) {
    started.push_back(source);
    ImportResult result;
    result.message = "stopped by the test";
    return result;
  };
  SetupWindow window(install.paths, Options(), shell, services);
  window.FirstLook();

  ASSERT_EQ(window.screen, SetupScreen::PickOne);
  EXPECT_EQ(window.title, "More than one was found. Choose the one to import:");
  ASSERT_EQ(window.candidates.size(), 4u);
  // Rows start at y 242 and are 30 high, so the fourth begins at 242 + 90 = 332 and this point,
  // 333, lies just inside it.
  EXPECT_EQ(window.HitTest(100, 242 + 30 * 3 + 1), kItemPackageRow + 3);
  HoverItem(window, kItemPackageRow + 2);
  EXPECT_EQ(window.hot, kItemPackageRow + 2);
  EXPECT_EQ(shell.cursor, ui::Cursor::Hand);
  SavePng(window, "pick_one_hover_row_2");

  // A copy, because the click empties the candidates and a reference into them would dangle by the
  // time the started source is compared.
  const Source third = window.candidates[2];
  ClickItem(window, kItemPackageRow + 2);
  EXPECT_EQ(window.screen, SetupScreen::Importing);
  EXPECT_TRUE(window.candidates.empty());
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].path, third.path);
  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
}

// A finished import shows the whole bar and no detail, whatever its last
// report said; each report's detail was shown while it ran.
TEST_F(SetupWindowTest, AFinishedImportFillsTheBar) {
  install.AddPreviousInstall("Old copy");
  SetupServices services;
  services.import = [](const Paths&, const Source&, const fs::path&, const std::atomic<bool>&,
                       const ImportProgressFn& progress) {
    // The last report stops at 40 on purpose: the 100 checked below must then come from the
    // window's own handling of the result and not from the import.
    progress(40, "IMPORTING YOUR GAME DATA", "3 of 7 files");
    ImportResult result;
    result.ok = true;
    return result;
  };
  SetupWindow window(install.paths, Options(), shell, services);
  window.FirstLook();
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  // The list holds 40 alone. The final 100 is set while the done message is handled, and that is
  // not a progress message.
  EXPECT_EQ(shell.progress_seen, std::vector<int>{40});
  EXPECT_EQ(shell.details_seen, std::vector<std::string>{"3 of 7 files"});
  EXPECT_EQ(window.screen, SetupScreen::Installed);
  EXPECT_EQ(window.percent, 100);
  EXPECT_EQ(window.progressDetail, "");
}

TEST_F(SetupWindowTest, FailedImportShowsItsTextAndLeavesTheWindowOpen) {
  // The identity's digest was taken from kXex, so this text makes the source a different build. It
  // is still recognised as a previous install and its import starts; the refusal comes from the
  // import itself.
  install.AddPreviousInstall("Other build", "a different default.xex");
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));

  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
  EXPECT_FALSE(window.installed);
  EXPECT_FALSE(window.showProgress);
  EXPECT_EQ(window.stamp, "IMPORT DID NOT COMPLETE");
  EXPECT_EQ(window.stampColour, 0xAC1C22u);
  EXPECT_EQ(window.statusColour, 0xAC1C22u);
  EXPECT_EQ(window.status,
            "The previous install holds a different build of the game program. Choose your Xbox 360 package "
            "instead.");
  EXPECT_EQ(window.resultDetail, "Your package was not changed. Details: resources/runtime/logs/setup.log");
  EXPECT_EQ(window.title, "Select your Xbox 360 Tamberlyn Q88 package");
  EXPECT_EQ(window.subtitle,
            "Drop the package (the 54510088... file) or its folder onto this window, or browse for it.");
  EXPECT_FALSE(shell.destroyed);
  // The refusal comes before anything is put in place: not even an empty assets folder remains
  // that a later start could take for game data.
  EXPECT_FALSE(fs::exists(install.paths.assets));
  EXPECT_NE(install.ReadLog().find("FAILED: The previous install holds a different build"), std::string::npos);
  SavePng(window, "failed_import");

  // A first look again starts the import afresh: the failure's detail is not
  // left under the new bar.
  window.FirstLook();
  EXPECT_EQ(window.screen, SetupScreen::Importing);
  EXPECT_EQ(window.resultDetail, "");
  // Run to its end as well, so that no import is still at work when the window is destroyed.
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
}

TEST_F(SetupWindowTest, UnconfiguredLauncherSaysSoBeforeAPackageIsChosen) {
  // A copy, so the value survives the change on the next line and can be put back at the end. The
  // identity is shared by the whole process.
  const GameIdentity fixture = Game();
  SetGameIdentity(GameIdentity{});
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  EXPECT_EQ(window.subtitle, "This launcher was built without the game's identity and refuses every import.");
  // The fixture wrote this file, so the path exists and the status cannot be the one for a path
  // that was not found. The check for an identity has to come before any verdict about the file
  // itself.
  window.ChooseSource((install.base / "xex").string());
  EXPECT_EQ(window.status, kNoIdentityText) << "the true reason, not another game's title";
  SavePng(window, "unconfigured");
  SetGameIdentity(fixture);
}

TEST_F(SetupWindowTest, CancelTurnsTheButtonIntoCancellingAndKeepsTheWindow) {
  std::unique_ptr<SetupWindow> started = StartImportUntilCancelled();
  SetupWindow& window = *started;
  ASSERT_EQ(window.screen, SetupScreen::Importing);

  // During an import this item asks for a cancel and does not close the window. The flag is set at
  // once, but the import ends later, when its worker has seen the flag and its done message is
  // pumped.
  ClickItem(window, kItemClose);
  EXPECT_TRUE(window.cancel.load());
  EXPECT_EQ(window.HitTest(450, 630), kItemNone) << "CANCELLING is disabled";
  EXPECT_FALSE(shell.destroyed);
  SavePng(window, "cancelling");

  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  EXPECT_EQ(window.stamp, "IMPORT CANCELLED");
  EXPECT_EQ(window.statusColour, 0x8A7A58u);
  EXPECT_TRUE(window.resultDetail.empty());
  // The flag is cleared when the import ends. Left set, it would cancel the next import as soon as
  // that one looked at it.
  EXPECT_FALSE(window.cancel.load());
  EXPECT_FALSE(shell.destroyed);
}

TEST_F(SetupWindowTest, EscapeWhileImportingClosesOnceTheImportStopped) {
  std::unique_ptr<SetupWindow> started = StartImportUntilCancelled();
  SetupWindow& window = *started;
  // Escape sets the same flag as the button but also remembers that the window is to close. The
  // window is destroyed when the done message is handled, not before, so the worker does not lose
  // the window under it.
  window.KeyDown(ui::Key::Escape);
  EXPECT_FALSE(shell.destroyed);
  EXPECT_TRUE(window.cancel.load());
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  EXPECT_TRUE(shell.destroyed);
}

// The window's loop can end under a running import (the system closed it):
// the import is cancelled and waited for before the window goes.
TEST_F(SetupWindowTest, AWindowEndedWhileImportingCancelsAndWaitsForTheImport) {
  std::unique_ptr<SetupWindow> started = StartImportUntilCancelled();
  SetupWindow& window = *started;
  ASSERT_TRUE(window.WorkerRunning());
  // Nothing is pumped here, so the call itself must set the flag and wait for the worker. The
  // scripted import looks at the flag every 2 ms, which keeps the wait short.
  window.Destroyed();
  EXPECT_TRUE(window.cancel.load());
  EXPECT_FALSE(window.WorkerRunning());
}

TEST_F(SetupWindowTest, ProgressIsClampedAndIgnoredOutsideTheImport) {
  SetupWindow window(install.paths, Options(), shell);
  // Set by hand, with no worker behind it: the messages below go straight to Posted, without the
  // shell's queue.
  window.screen = SetupScreen::Importing;
  auto post = [&](int percent) {
    auto m = std::make_unique<ImportProgressMessage>();
    m->code = kMsgProgress;
    m->percent = percent;
    m->stage = "STAGE " + std::to_string(percent);
    m->detail = "detail";
    window.Posted(std::move(m));
  };
  // The percentage is held between 0 and 100, so 150 becomes 100 and -5 becomes 0. The stage text
  // is shown as it came, which is why the stamp still reads -5.
  post(150);
  EXPECT_EQ(window.percent, 100);
  post(-5);
  EXPECT_EQ(window.percent, 0);
  EXPECT_EQ(window.stamp, "STAGE -5");
  EXPECT_EQ(window.progressDetail, "detail");
  window.screen = SetupScreen::SelectPackage;
  // A report that arrives outside the import screen is dropped: percent keeps the 0 from the post
  // before and does not become 40.
  post(40);
  EXPECT_EQ(window.percent, 0);
}

TEST_F(SetupWindowTest, NothingFoundAndRejectedPaths) {
  SetupWindow window(install.paths, Options(), shell);
  std::vector<std::string> painted;
  // Runs inside PaintNow and notes the texts at that moment. The search happens within FirstLook,
  // so looking at the window afterwards would show the result and not what stood there during the
  // search.
  shell.on_paint_now = [&] { painted.push_back(window.title + " / " + window.subtitle + " / " + window.sourceLine); };
  window.FirstLook();
  EXPECT_EQ(window.screen, SetupScreen::SelectPackage);
  EXPECT_EQ(window.status, "No package was found beside Tamberlyn Q88 or in a \"Game Package\" folder.");
  EXPECT_EQ(window.statusColour, 0x8A7A58u);
  EXPECT_EQ(shell.paints, 1) << "the search text is painted before the search";
  EXPECT_EQ(painted, (std::vector<std::string>{"Select your Xbox 360 Tamberlyn Q88 package / Looking beside "
                                               "Tamberlyn Q88\xE2\x80\xA6 / No package selected"}));
  EXPECT_EQ(window.subtitle,
            "Drop the package (the 54510088... file) or its folder onto this window, or browse for it.");
  SavePng(window, "nothing_found");

  // Browse: the chooser is asked as the window says, its answer classified.
  shell.dialogs.answers.push_back((install.base / "missing.bin").string());
  // Emptied so the list below holds this one click: the hand from moving onto the item, the wait
  // cursor during the look at the path, and the hand again.
  shell.cursors.clear();
  ClickItem(window, kItemBrowse);
  EXPECT_EQ(shell.cursors, (std::vector<ui::Cursor>{ui::Cursor::Hand, ui::Cursor::Wait, ui::Cursor::Hand}))
      << "the wait cursor while the choice is looked at";
  ASSERT_EQ(shell.dialogs.requests.size(), 1u);
  EXPECT_EQ(shell.dialogs.requests[0].title, "Select your Tamberlyn Q88 Xbox 360 package");
  EXPECT_EQ(shell.dialogs.requests[0].start_folder, install.root.string());
  EXPECT_FALSE(shell.dialogs.requests[0].folders);
  EXPECT_EQ(window.statusColour, 0xAC1C22u);
  EXPECT_EQ(window.status, "The selected file or folder could not be found.");
  EXPECT_EQ(window.sourceLine, (install.base / "missing.bin").string());
  EXPECT_NE(install.ReadLog().find("Rejected " + (install.base / "missing.bin").string() + ": "),
            std::string::npos);

  // Keys: Enter does nothing without game data; Escape closes.
  window.KeyDown(ui::Key::Enter);
  EXPECT_FALSE(shell.destroyed);
  window.KeyDown(ui::Key::Escape);
  EXPECT_TRUE(shell.destroyed);
}

// Both folders are importable, so the count of one and the path together show that the second was
// left out and not merely refused.
TEST_F(SetupWindowTest, OnlyTheFirstDroppedPathIsUsed) {
  const fs::path first = install.AddPreviousInstall("first");
  const fs::path second = install.AddPreviousInstall("second");
  std::vector<Source> started;
  SetupServices services = RecordingImports(started);
  SetupWindow window(install.paths, Options(), shell, services);
  window.Dropped({first.string(), second.string()});
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].path, first);
}

// A package named on the command line wins over the installed screen: FirstLook goes straight to
// an import although the game data is there. When that import fails, the window falls back to the
// installed copy, which was not touched.
TEST_F(SetupWindowTest, InstalledCopyWithAPackageOptionStartsAReimport) {
  install.MarkInstalled();
  const fs::path source = install.AddPreviousInstall("Old copy");
  std::vector<Source> started;
  SetupServices services;
  services.import = [&](const Paths&, const Source& s, const fs::path&, const std::atomic<bool>&,
                        const ImportProgressFn&) {
    started.push_back(s);
    ImportResult result;
    result.message = "stopped by the test";
    return result;
  };
  LaunchOptions options = Options();
  options.package = source.string();
  SetupWindow window(install.paths, options, shell, services);
  window.FirstLook();
  EXPECT_EQ(window.screen, SetupScreen::Importing);
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  ASSERT_EQ(started.size(), 1u);
  // A failed re-import keeps the installed screen and Play.
  EXPECT_EQ(window.screen, SetupScreen::Installed);
  EXPECT_EQ(window.title, "Tamberlyn Q88 is installed in this folder");
  EXPECT_EQ(window.HitTest(560, 630), kItemPlay);
}

TEST_F(SetupWindowTest, InstalledFirstLookAndAFailedGameStart) {
  install.MarkInstalled();
  SetupServices services;
  // Takes the place of the real start and fails. The text it puts in error is what the window
  // shows in its box and writes to the log, and the window stays open so that Play can be tried
  // again.
  services.start_game = [](const Paths&, const std::vector<std::string>&, std::string& error) {
    error = "The game could not be started (permission denied).";
    return false;
  };
  SetupWindow window(install.paths, Options(), shell, services);
  window.FirstLook();
  EXPECT_EQ(window.screen, SetupScreen::Installed);
  EXPECT_EQ(window.sourceLine, "resources/assets");
  EXPECT_TRUE(window.sourceStrong) << "the imported data's place is no hint";
  EXPECT_EQ(window.status, "\xE2\x9C\x93  Game data imported. Saves and settings are in resources/userdata.");
  SavePng(window, "installed");

  ClickItem(window, kItemPlay);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(shell.boxes[0].text, "The game could not be started (permission denied).");
  EXPECT_EQ(shell.boxes[0].icon, ui::MessageIcon::Error);
  EXPECT_FALSE(shell.destroyed);
  EXPECT_NE(install.ReadLog().find("FAILED to start the game: The game could not be started"), std::string::npos);
}

// A first look taken again starts from the saves folder on record: a choice
// not yet applied is dropped.
TEST_F(SetupWindowTest, AFirstLookAgainDropsAnUnappliedSavesChoice) {
  install.MarkInstalled();
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  window.chosenSaves = (install.base / "my saves").string();
  window.FirstLook();
  EXPECT_TRUE(window.chosenSaves.empty());
  EXPECT_TRUE(window.recordedSaves.empty());
}

TEST_F(SetupWindowTest, SavesFolderChoice) {
  install.MarkInstalled();
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();

  // Choosing the default folder leaves the option off.
  shell.dialogs.answers.push_back((install.paths.resources / "userdata").string());
  ClickItem(window, kItemSavesRow);
  ASSERT_EQ(shell.dialogs.requests.size(), 1u);
  EXPECT_TRUE(shell.dialogs.requests[0].folders);
  EXPECT_EQ(shell.dialogs.requests[0].ok_label, "Use this folder");
  EXPECT_TRUE(window.chosenSaves.empty());

  const fs::path elsewhere = install.base / "my saves";
  fs::create_directories(elsewhere);
  shell.dialogs.answers.push_back(elsewhere.string());
  ClickItem(window, kItemChooseFolder);
  EXPECT_EQ(window.chosenSaves, elsewhere.string());
  EXPECT_EQ(shell.dialogs.requests.back().start_folder, install.root.string());
  SavePng(window, "saves_folder_chosen");

  // A ticked row unticks without asking.
  ClickItem(window, kItemSavesRow);
  // The row works as a tick box. Ticking it needs a folder and so asks for one; unticking clears
  // the choice, and the request count stays at 2.
  EXPECT_TRUE(window.chosenSaves.empty());
  EXPECT_EQ(shell.dialogs.requests.size(), 2u);

  // Chosen again, Play moves the saves before the game starts.
  shell.dialogs.answers.push_back(elsewhere.string());
  ClickItem(window, kItemChooseFolder);
  // Play applies the choice before it starts the game. The window's paths then point to the new
  // folder, the choice becomes the one on record, and a box tells the user about the move.
  window.KeyDown(ui::Key::Enter);
  ASSERT_FALSE(shell.boxes.empty());
  EXPECT_EQ(shell.boxes[0].icon, ui::MessageIcon::Information) << shell.boxes[0].text;
  EXPECT_TRUE(window.paths.customSaves);
  EXPECT_EQ(window.recordedSaves, elsewhere.string());
  std::string arguments;
  EXPECT_TRUE(install.TakeGameStart(arguments));

  // Looked at again, the row shows the folder the saves now live in.
  window.FirstLook();
  EXPECT_EQ(window.chosenSaves, window.paths.saves.string());
  EXPECT_EQ(fs::path(window.chosenSaves), elsewhere);
  EXPECT_EQ(window.recordedSaves, window.chosenSaves);
}

// Opened while a game of this installation runs, Play does not move the
// saves folder under it: it says why, the game does not start a second
// time, and once the game has ended Play moves the folder.
TEST_F(SetupWindowTest, PlayDoesNotMoveTheSavesUnderARunningGame) {
  install.MarkInstalled();
  std::ofstream(install.paths.saves / "slot1.sav") << "in use";
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  // Not created here, unlike in the test before: its absence after the refused Play shows that the
  // move had not even begun.
  const fs::path elsewhere = install.base / "my saves";
  shell.dialogs.answers.push_back(elsewhere.string());
  ClickItem(window, kItemChooseFolder);
  {
    // This block is the running game. It holds the lock a game would hold until the closing brace,
    // and the second Play comes after that.
    platform::NamedMutex game;
    ASSERT_EQ(HoldForGame(install.paths, game), platform::NamedMutex::Status::Owned);
    ClickItem(window, kItemPlay);
    ASSERT_EQ(shell.boxes.size(), 1u);
    EXPECT_EQ(shell.boxes[0].text, GameRunningText() + " Your saves and settings stay in " +
                                       (install.paths.resources / "userdata").string() + ".");
    EXPECT_EQ(shell.boxes[0].icon, ui::MessageIcon::Warning);
    EXPECT_FALSE(shell.destroyed);
    EXPECT_FALSE(window.paths.customSaves);
    EXPECT_FALSE(fs::exists(elsewhere));
    std::string arguments;
    EXPECT_FALSE(install.TakeGameStart(arguments));
  }
  ClickItem(window, kItemPlay);
  // The count is now 2 because the warning from the refused Play is still in the list; the new box
  // is the second one.
  ASSERT_EQ(shell.boxes.size(), 2u);
  EXPECT_EQ(shell.boxes[1].icon, ui::MessageIcon::Information) << shell.boxes[1].text;
  EXPECT_EQ(window.paths.saves, elsewhere);
  std::string arguments;
  EXPECT_TRUE(install.TakeGameStart(arguments));
}

TEST_F(SetupWindowTest, ScaleFitsTheWorkAreaAndDpi) {
  struct Case {
    ui::Rect area;
    float dpi;
    float scale;
    int w, h;
  };
  // The sizes fit a layout of 730 by 692 units at 1.18 for 96 DPI, so 730 * 1.18 gives 861. In the
  // third case the height decides: 0.95 * 600 / 692 is about 0.824, which gives 601 by 570. In the
  // fourth the same sum gives 0.41, and the scale stops at 0.5. At 192 DPI the 1.18 doubles to
  // 2.36.
  const Case cases[] = {
      {{0, 0, 907, 860}, 96, 1.18f, 861, 817},
      {{0, 0, 1920, 1040}, 96, 1.18f, 861, 817},
      {{0, 0, 800, 600}, 96, 0.95f * 600 / 692, 601, 570},
      {{0, 0, 300, 300}, 96, 0.5f, 365, 346},
      {{0, 0, 3840, 2100}, 192, 2.36f, 1723, 1633},
  };
  SetupWindow window(install.paths, Options(), shell);
  for (const Case& c : cases) {
    // Set before ApplyScale, which takes the work area from the shell.
    shell.display = {c.area, c.dpi};
    window.ApplyScale(c.dpi, nullptr);
    EXPECT_NEAR(window.scale, c.scale, 1e-4) << c.area.w << "x" << c.area.h;
    EXPECT_EQ(shell.placed.w, c.w);
    EXPECT_EQ(shell.placed.h, c.h);
    // Integer division drops the fraction towards zero. In the 300 wide area the window is 365
    // wide, so x is -65 / 2 = -32, and the window sticks out on both sides and stays centred.
    EXPECT_EQ(shell.placed.x, (c.area.w - c.w) / 2);
    EXPECT_EQ(shell.placed.y, (c.area.h - c.h) / 2);
  }
  shell.display = {{0, 0, 907, 860}, 96};
  window.ApplyScale(96, nullptr);
  EXPECT_EQ(shell.corner, 14);
  const ui::Image image = RenderSetupWindow(window);
  // The picture has the size the window was placed at. A difference of one pixel in rounding
  // between the two would show here.
  EXPECT_EQ(image.width(), 861);
  EXPECT_EQ(image.height(), 817);

  // A suggested rectangle keeps its corner.
  const ui::Rect suggested{100, 50, 900, 900};
  window.ApplyScale(96, &suggested);
  EXPECT_EQ(shell.placed.x, 100);
  EXPECT_EQ(shell.placed.y, 50);
  // Moved to another display, the window refits to its DPI where it was left.
  shell.display = {{0, 0, 3840, 2100}, 192};
  // Only the corner of the suggestion is kept: the width becomes 1723 from the new scale and not
  // the suggested 900.
  window.DisplayChanged(192, &suggested);
  EXPECT_NEAR(window.scale, 2.36f, 1e-4);
  EXPECT_EQ(shell.placed.w, 1723);
  EXPECT_EQ(shell.placed.x, 100);
  EXPECT_EQ(shell.placed.y, 50);
}

// Each extra's row ticks its own extra and no other, and unticks it again;
// CLOSE outside an import ends the window.
TEST_F(SetupWindowTest, EachExtraTogglesOnlyItselfAndCloseEndsTheWindow) {
  SetupWindow window(install.paths, Options(), shell);
  window.FirstLook();
  const Extras before = window.extras;
  // Pairs a row with the member it should change. Comparing the member pointers in the loop tells
  // the clicked row's own extra from the others, so three rows give nine checks after the first
  // click and nine after the second.
  const std::pair<int, bool Extras::*> rows[] = {{kItemFullscreen, &Extras::fullscreen},
                                                 {kItemShortcut, &Extras::desktopShortcut},
                                                 {kItemCompletion, &Extras::fullCompletion}};
  for (auto [item, field] : rows) {
    ClickItem(window, item);
    for (auto [other_item, other] : rows) {
      EXPECT_EQ(window.extras.*other, other == field ? !(before.*other) : before.*other)
          << "row " << item << ", extra of row " << other_item;
    }
    ClickItem(window, item);
    for (auto [other_item, other] : rows) EXPECT_EQ(window.extras.*other, before.*other) << item << " " << other_item;
  }
  EXPECT_FALSE(shell.destroyed);
  ClickItem(window, kItemClose);
  EXPECT_TRUE(shell.destroyed);
}

// An import that throws ends as a failure that names what went wrong, on
// the screen and in the log.
TEST_F(SetupWindowTest, AnImportThatThrowsEndsAsAFailureWithItsReason) {
  install.AddPreviousInstall("Old copy");
  SetupServices services;
  // The return type is written out because a body that only throws would be deduced as void, which
  // does not fit a function that returns an ImportResult.
  services.import = [](const Paths&, const Source&, const fs::path&, const std::atomic<bool>&,
                       const ImportProgressFn&) -> ImportResult { throw std::runtime_error("the disk went away"); };
  SetupWindow window(install.paths, Options(), shell, services);
  window.FirstLook();
  // An exception that left the worker's thread function would end the whole process. It has to be
  // caught there and travel to the window as an ordinary result in the done message.
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  EXPECT_FALSE(window.installed);
  EXPECT_EQ(window.stamp, "IMPORT DID NOT COMPLETE");
  EXPECT_EQ(window.status, "The import stopped unexpectedly: the disk went away");
  EXPECT_NE(install.ReadLog().find("FAILED: The import stopped unexpectedly: the disk went away"), std::string::npos);
}

TEST_F(SetupWindowTest, HitTestsFollowTheScreenAndTheItemOrder) {
  SetupWindow window(install.paths, Options(), shell);
  struct Case {
    SetupScreen screen;
    bool installed;
    bool cancel;
    int candidates;
    float x, y;
    int item;
  };
  // The left and top edges belong to an item, the right and bottom ones do not, so neighbouring
  // rows share no point: with rows 30 high from 242, y 243 is row 0 and 273 is row 1. The
  // choose-folder item lies inside the saves row and must be tested first, or the row would take
  // its clicks.
  const Case cases[] = {
      {SetupScreen::SelectPackage, false, false, 0, 516, 238, kItemBrowse},   // left/top edges inside
      {SetupScreen::SelectPackage, false, false, 0, 666, 250, kItemNone},     // right edge outside
      {SetupScreen::Importing, false, false, 0, 516, 238, kItemNone},         // no BROWSE while importing
      {SetupScreen::SelectPackage, false, false, 0, 600, 274, kItemNone},     // bottom edge outside
      {SetupScreen::SelectPackage, false, false, 0, 560, 630, kItemNone},     // PLAY needs game data
      {SetupScreen::Installed, true, false, 0, 560, 630, kItemPlay},
      {SetupScreen::Installed, false, false, 0, 560, 630, kItemNone},
      {SetupScreen::SelectPackage, false, false, 0, 450, 630, kItemClose},
      {SetupScreen::Importing, false, false, 0, 450, 630, kItemClose},
      {SetupScreen::Importing, false, true, 0, 450, 630, kItemNone},
      {SetupScreen::SelectPackage, false, false, 0, 300, 440, kItemFullscreen},
      {SetupScreen::Importing, false, false, 0, 300, 480, kItemShortcut},     // extras stay live
      {SetupScreen::SelectPackage, false, false, 0, 300, 520, kItemCompletion},
      {SetupScreen::SelectPackage, false, false, 0, 520, 563, kItemChooseFolder},  // inside the row, first
      {SetupScreen::SelectPackage, false, false, 0, 300, 563, kItemSavesRow},
      {SetupScreen::Importing, false, false, 0, 520, 563, kItemNone},
      {SetupScreen::PickOne, false, false, 2, 100, 243, kItemPackageRow},
      {SetupScreen::PickOne, false, false, 2, 100, 273, kItemPackageRow + 1},
      {SetupScreen::PickOne, false, false, 2, 100, 303, kItemNone},           // no third candidate
      {SetupScreen::SelectPackage, false, false, 2, 100, 243, kItemNone},
      {SetupScreen::SelectPackage, false, false, 0, 10, 10, kItemNone},       // drags the window
  };
  for (const Case& c : cases) {
    // The fields are written directly, so combinations are covered that would otherwise need an
    // import or a search. No worker runs while they change.
    window.screen = c.screen;
    window.installed = c.installed;
    window.cancel = c.cancel;
    window.candidates.assign(static_cast<size_t>(c.candidates), Source{});
    EXPECT_EQ(window.HitTest(c.x, c.y), c.item) << c.x << "," << c.y << " screen " << static_cast<int>(c.screen);
  }
  window.cancel = false;
  // Rows are laid out for the candidates offered and no further.
  EXPECT_EQ(SetupItemRect(kItemPackageRow + kMaxCandidates - 1).y, 242.0f + 30.0f * (kMaxCandidates - 1));
  // A row past the last has no width, so no point can hit it.
  EXPECT_EQ(SetupItemRect(kItemPackageRow + kMaxCandidates).w, 0.0f);
}

// The window's events reach the logic: a drop chooses its first path, a
// posted message is read (none is no message), and what the window does
// itself is left to it. A press drags the window only off every item, in
// window pixels at the window's scale.
TEST_F(SetupWindowTest, TheWindowsEventsReachTheLogicAndOnlyAnItemlessPressDrags) {
  const fs::path copy = install.AddPreviousInstall("Old copy");
  std::vector<Source> started;
  SetupServices services = RecordingImports(started);
  SetupWindow window(install.paths, Options(), shell, services);
  window.ApplyScale(96, nullptr);
  const float s = window.scale;
  // The checks below mean something only at a scale other than 1. At 1.18, x 660 becomes pixel
  // 778; taken for a layout coordinate that would lie past BROWSE's right edge at 666, and the
  // press would drag the window.
  ASSERT_GT(s, 1.0f);
  // BROWSE's right end, and the same point with its axes swapped, on no item.
  EXPECT_FALSE(window.IsDragArea(static_cast<int>(660 * s), static_cast<int>(250 * s)));
  EXPECT_TRUE(window.IsDragArea(static_cast<int>(250 * s), static_cast<int>(660 * s)));

  ui::Event posted;
  posted.type = ui::EventType::Posted;
  // The event carries no message yet. It still counts as handled, and the missing pointer must not
  // be followed.
  EXPECT_TRUE(window.Dispatch(posted));
  posted.message = std::make_unique<ui::Message>();
  posted.message->code = kMsgBringForward;
  EXPECT_TRUE(window.Dispatch(posted));
  EXPECT_EQ(shell.raised, 1);
  ui::Event other;
  other.type = ui::EventType::DisplayChanged;
  // False leaves the event to the window itself, which knows the new display.
  EXPECT_FALSE(window.Dispatch(other));
  ui::Event moved;
  moved.type = ui::EventType::MouseMove;
  moved.x = static_cast<int>(300 * s);
  moved.y = static_cast<int>(440 * s);
  EXPECT_TRUE(window.Dispatch(moved));
  EXPECT_EQ(window.hot, kItemFullscreen);
  ui::Event drop;
  drop.type = ui::EventType::Drop;
  drop.paths = {copy.string()};
  EXPECT_TRUE(window.Dispatch(drop));
  // The drop has already classified the path and started the import when Dispatch returns; its end
  // comes through the queue as usual.
  ASSERT_EQ(window.screen, SetupScreen::Importing);
  ASSERT_TRUE(shell.PumpUntilImportEnds(window));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].path, copy);
}

TEST_F(SetupWindowTest, PressAndReleaseMustHitTheSameItem) {
  SetupWindow window(install.paths, Options(), shell);
  window.ApplyScale(96, nullptr);
  const float s = window.scale;
  // True means that an item took the press. The release lands at y 480, on the shortcut row, so
  // neither the pressed row nor the one under the release is toggled, and the press is forgotten
  // either way.
  EXPECT_TRUE(window.MouseDown(static_cast<int>(300 * s), static_cast<int>(440 * s)));
  EXPECT_EQ(window.pressed, kItemFullscreen);
  window.MouseUp(static_cast<int>(300 * s), static_cast<int>(480 * s));
  EXPECT_EQ(window.pressed, kItemNone);
  EXPECT_FALSE(window.extras.fullscreen);
  EXPECT_FALSE(window.extras.desktopShortcut);
  EXPECT_FALSE(window.MouseDown(5, 5)) << "outside every item the window is dragged";

  // A hover repaints when the hot item changes, not on every move inside it;
  // leaving the window clears the hover.
  int redraws = shell.redraws;
  HoverItem(window, kItemCompletion);
  EXPECT_EQ(window.hot, kItemCompletion);
  EXPECT_EQ(shell.cursor, ui::Cursor::Hand);
  EXPECT_EQ(shell.redraws, redraws + 1) << "the new hot item is painted";
  HoverItem(window, kItemCompletion);
  EXPECT_EQ(shell.redraws, redraws + 1) << "the same item again paints nothing";
  window.MouseMove(5, 5);
  EXPECT_EQ(window.hot, kItemNone);
  EXPECT_EQ(shell.cursor, ui::Cursor::Arrow);
  EXPECT_EQ(shell.redraws, redraws + 2) << "the hover leaving the item is painted";
  // The item is made hot again so that leaving has something to clear. The count is then read
  // afresh, since this hover caused a repaint too.
  HoverItem(window, kItemCompletion);
  redraws = shell.redraws;
  window.MouseLeave();
  EXPECT_EQ(window.hot, kItemNone);
  EXPECT_EQ(shell.redraws, redraws + 1);
  window.MouseLeave();
  EXPECT_EQ(shell.redraws, redraws + 1) << "nothing hot, nothing to paint";
}

}  // namespace
}  // namespace tb::launcher::test
