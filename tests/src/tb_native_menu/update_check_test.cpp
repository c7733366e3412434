// The in-game update check against a release service on 127.0.0.1, the
// Updates page it feeds, and the hand-over to the launcher.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "stage_words/stage_words.h"
#include "launcher/update/release_server.h"
#include "rex/diagnostics.h"
#include "rex/system/kernel_state.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "tb_app/crash_handlers.h"
#include "tb_native_menu/host_callbacks.h"
#include "tb_native_menu/update_check.h"
#include "tb_native_menu/update_page.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::ReleaseServer;

// 64 hex digits, as long as a SHA-256; Answer puts it behind "sha256:" as the digest of the zip.
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Shaped like GitHub's JSON for a release, with the zip and its signature file as assets. The tag
// carries a "v": Answer("0.9.8", 10) has the tag_name "v0.9.8", while the tests expect a
// latest_tag of "0.9.8".
std::string Answer(const std::string& version, uint64_t size) {
  const std::string zip = "Tamberlyn-Q88-VADE-PC-Vuzizu-v" + version + ".zip";
  return R"({"tag_name":"v)" + version + R"(","html_url":"https://example.invalid/page","assets":[{"name":")" + zip +
         R"(","browser_download_url":"https://example.invalid/a","size":)" + std::to_string(size) +
         R"(,"digest":"sha256:)" + kDigest + R"("},{"name":")" + zip +
         R"(.sig","browser_download_url":"https://example.invalid/s"}]})";
}

// The page as (kind, text) pairs: "I" the heading, "T" a text, "A" a button.
struct PageRecorder {
  // Rows and actions are indexed apart, since only "A" rows bring an action: the first button
  // after a heading and two texts is rows[3] but actions[0].
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::function<void()>> actions;
  int leaves = 0;
  // The callbacks capture this recorder, so it must stay in place for as long as a page or a
  // stored action may call them.
  UpdatePageRows Sink() {
    return {[this](const std::string& t) { rows.emplace_back("I", t); },
            [this](const std::string& t) { rows.emplace_back("T", t); },
            [this](const std::string& t, std::function<void()> a) {
              rows.emplace_back("A", t);
              actions.push_back(std::move(a));
            },
            [this] { ++leaves; }};
  }
};

// Goes through SetUpdateFailure whatever the state, as that call takes a state and an error text
// together.
void SetStatus(int32_t state, const std::string& error = "") { SetUpdateFailure(state, error); }

using Rows = std::vector<std::pair<std::string, std::string>>;

// Runs whole checks against a local server. A launcher path is part of the set-up because a check
// without one never asks the server.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateCheckForTesting();
    ::setenv("TB_UPDATE_API", server_.Url("/latest").c_str(), 1);
    // The path is read when the check asks for it, so a test can still clear `launcher_` after
    // SetUp.
    SetUpdateLauncherPathForTesting([this] { return launcher_; });
  }
  void TearDown() override {
    ResetUpdateCheckForTesting();
    ::unsetenv("TB_UPDATE_API");
  }
  // Waits for the worker before it reads the status, which could otherwise still be that of a
  // running check. A timeout is recorded as a test failure, and the status is returned all the
  // same.
  UpdateStatus CheckOnce() {
    StartUpdateCheck();
    EXPECT_TRUE(WaitForUpdateChecksForTesting(std::chrono::seconds(20)));
    return CurrentUpdateStatus();
  }
  std::filesystem::path launcher_ = "/opt/tb/Tamberlyn Q88";
  ReleaseServer server_;
  test::LogCapture log_;
};

TEST_F(UpdateCheckTest, AnswerSetsTheState) {
  // The letter counts in the version order: 0.9.7b is older than this copy's 0.9.7c, and 0.9.8 is
  // newer. When the server answers 500 there is no tag, and the log has "?" in its place.
  struct Case {
    test::ServedAnswer answer;
    int32_t state;
    std::string tag;
    uint64_t size;
    std::string log_end;
  } cases[] = {
      {{200, Answer("0.9.7c", 10)}, kUpdateUpToDate, "0.9.7c", 10, "(this copy 0.9.7c): not newer"},
      {{200, Answer("0.9.7b", 10)}, kUpdateUpToDate, "0.9.7b", 10, "not newer"},
      {{200, Answer("0.9.8", 52428800)}, kUpdateAvailable, "0.9.8", 52428800, "latest release 0.9.8 (this copy 0.9.7c): newer"},
      {{500, "no"}, kUpdateFailed, "", 0, "latest release ? (this copy 0.9.7c): "},
      {{200, "{"}, kUpdateFailed, "", 0, "GitHub's answer could not be read"},
  };
  for (const Case& c : cases) {
    server_.Serve("/latest", c.answer);
    const UpdateStatus status = CheckOnce();
    EXPECT_EQ(status.state, c.state) << c.answer.body;
    EXPECT_EQ(status.latest_tag, c.tag);
    EXPECT_EQ(status.asset_size, c.size);
    // Among these cases an error text goes with the failed state and with no other.
    EXPECT_EQ(status.error.empty(), c.state != kUpdateFailed) << status.error;
    EXPECT_TRUE(log_.Contains(c.log_end)) << c.log_end;
  }
  // One request for each check: the two failed ones are not tried again.
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].user_agent, "Tamberlyn Q88/0.9.7c");
  EXPECT_TRUE(log_.Contains("[update] asking " + server_.Url("/latest") + " for the latest release"));
}

TEST_F(UpdateCheckTest, NewerReleasePageNamesTheSize) {
  // With a size of 0 the page leaves out the brackets; 52428800 is 50 * 1024 * 1024 and reads as
  // 50 MB.
  for (uint64_t size : {uint64_t{0}, uint64_t{52428800}}) {
    server_.Serve("/latest", {200, Answer("0.9.8", size)});
    ASSERT_EQ(CheckOnce().state, kUpdateAvailable);
    PageRecorder page;
    BuildUpdatePage(page.Sink());
    const Rows expected{{"I", "CHECK FOR UPDATES"},
                        {"T", "v0.9.8 is available. You have v0.9.7c."},
                        {"T", std::string("The game closes, the update downloads") + (size ? " (50 MB)" : "") +
                                  " and installs, then you can play. Saves and settings are kept."},
                        {"A", "Update Now"},
                        {"A", "Not Now"}};
    EXPECT_EQ(page.rows, expected) << size;
  }
}

TEST_F(UpdateCheckTest, NoLauncherMeansNoQuery) {
  launcher_.clear();
  server_.Serve("/latest", {200, Answer("2.0", 1)});
  StartUpdateCheck();
  // The state is already set when StartUpdateCheck returns, so it is read here without waiting.
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateNoLauncher);
  EXPECT_TRUE(WaitForUpdateChecksForTesting(std::chrono::seconds(1)));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateCheckTest, OnlyTheLatestCheckStoresItsAnswer) {
  std::vector<std::function<void()>> held;
  // A held body sends its request only when it is run, so the test chooses the order of the checks
  // and the answer each one gets. Returning true reports that a thread was started.
  SetUpdateThreadStarterForTesting([&](std::function<void()> body) {
    held.push_back(std::move(body));
    return true;
  });
  StartUpdateCheck();
  StartUpdateCheck();
  ASSERT_EQ(held.size(), 2u);
  server_.Serve("/latest", {200, Answer("1.0", 1)});
  // The newer check runs first and stores 1.0. The older one then receives 2.0, a higher version,
  // which must not replace it: the order of the starts decides, not the version.
  std::thread(held[1]).join();
  server_.Serve("/latest", {200, Answer("2.0", 2)});
  std::thread(held[0]).join();  // an older generation: dropped
  EXPECT_EQ(CurrentUpdateStatus().latest_tag, "1.0");
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateAvailable);

  // An answer that comes after the page was left is dropped as well.
  StartUpdateCheck();
  // Setting the state puts the check begun above out of date. The tag 1.0 stored earlier has to be
  // gone as well.
  SetUpdateState(kUpdateIdle);
  std::thread(held[2]).join();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateIdle);
  EXPECT_TRUE(CurrentUpdateStatus().latest_tag.empty());
}

TEST_F(UpdateCheckTest, ThreadThatCannotStartReportsFailure) {
  // Returning false means that no thread runs. The failure must be stored at once, and the check
  // must not stay counted as running, or the wait below would time out.
  SetUpdateThreadStarterForTesting([](std::function<void()>) { return false; });
  StartUpdateCheck();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateFailed);
  EXPECT_FALSE(CurrentUpdateStatus().error.empty());
  EXPECT_TRUE(WaitForUpdateChecksForTesting(std::chrono::seconds(1)));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(UpdatePage, RowsByState) {
  ResetUpdateCheckForTesting();
  const std::pair<std::string, std::string> heading{"I", "CHECK FOR UPDATES"};
  // Idle gives the same page as checking. The states 7 and -1 give the heading alone, without a
  // button.
  struct Case {
    int32_t state;
    std::string error;
    Rows rows;
  } cases[] = {
      {kUpdateIdle, "", {heading, {"T", "Asking GitHub for the latest release..."}, {"A", "Cancel"}}},
      {kUpdateChecking, "", {heading, {"T", "Asking GitHub for the latest release..."}, {"A", "Cancel"}}},
      {kUpdateUpToDate, "", {heading, {"T", "Tamberlyn Q88 is up to date (v0.9.7c)."}, {"A", "Done"}}},
      {kUpdateFailed,
       "bad.",
       {heading, {"T", "Could not check for updates: bad.."}, {"T", "Please try again later."}, {"A", "Done"}}},
      {kUpdateNoLauncher,
       "",
       {heading, {"T", "Updates work in the release folder, with Tamberlyn Q88 beside the resources folder."}, {"A", "Done"}}},
      {kUpdateNotNow,
       "",
       {heading,
        {"T", "Updating closes the game. Quit to the main menu (and leave any network game) first, then try again."},
        {"A", "Done"}}},
      {7, "", {heading}},
      {-1, "", {heading}},
  };
  for (const Case& c : cases) {
    SetStatus(c.state, c.error);
    PageRecorder page;
    BuildUpdatePage(page.Sink());
    EXPECT_EQ(page.rows, c.rows) << c.state;
  }
  EXPECT_EQ(std::string("Tamberlyn Q88 is up to date (v0.9.7c).").size(), 38u);  // one wrapped line
  ResetUpdateCheckForTesting();
}

TEST(UpdatePage, SizeText) {
  // 0 gives an empty text, so it can go into the page's sentence as it is. Other sizes are shown
  // in whole MB, so a single byte reads as 0 MB.
  EXPECT_EQ(UpdateSizeText(0), "");
  EXPECT_EQ(UpdateSizeText(52428800), " (50 MB)");
  EXPECT_EQ(UpdateSizeText(1), " (0 MB)");
}

TEST(UpdatePage, LeavingButtonsReturnToIdle) {
  ResetUpdateCheckForTesting();
  // The button that leaves is the last one on each of these pages; only the page for an available
  // update has another before it.
  for (int32_t state : {kUpdateChecking, kUpdateUpToDate, kUpdateFailed, kUpdateNoLauncher, kUpdateAvailable,
                        kUpdateNotNow}) {
    SetStatus(state);
    PageRecorder page;
    BuildUpdatePage(page.Sink());
    ASSERT_FALSE(page.actions.empty());
    page.actions.back()();  // Cancel, Done or Not Now
    EXPECT_EQ(CurrentUpdateStatus().state, kUpdateIdle) << state;
    EXPECT_EQ(page.leaves, 1);
  }
}

// Provides what StartUpdater asks for: guest memory with the front end as the current stage, a
// kernel state and a launcher on disk. Tests then take one of these away, or replace the start of
// the launcher.
class StartUpdaterTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetUpdateCheckForTesting();
    // Built on the bench's base(), so the bench has to be set up before it and torn down after it.
    kernel_ = std::make_unique<rex::system::KernelState>(base());
    rex::system::set_kernel_state(kernel_.get());
    WriteU32(game_main::kCurrentStage, game_main::kFrontEndStage);
    // A death test's child runs the test again from the start: it takes the
    // parent's launcher and output file instead of making a folder of its own.
    if (const char* parent = std::getenv("TB_TEST_LAUNCHER")) {
      launcher_ = parent;
    } else {
      folder_ = std::make_unique<test::ScratchFolder>();
      // The script writes its own path, its arguments and its working folder, one to a line, into
      // the file that TB_PROBE_OUT names.
      launcher_ = folder_->Write("Tamberlyn Q88", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" \"$(pwd)\" > \"$TB_PROBE_OUT\"\n");
      ::chmod(launcher_.c_str(), 0755);
      ::setenv("TB_TEST_LAUNCHER", launcher_.c_str(), 1);
      ::setenv("TB_PROBE_OUT", (folder_->path() / "argv.txt").c_str(), 1);
    }
    SetUpdateLauncherPathForTesting([this] { return launcher_; });
    SetMenuHostCallbacks({}, [this] { ++saves_; }, {});
  }
  void TearDown() override {
    ::unsetenv("TB_TEST_LAUNCHER");
    ::unsetenv("TB_PROBE_OUT");
    SetSpawnForTesting({});
    SetProcessEndForTesting({});
    rex::kernel::xam::SetTbNetworkGameActive(false);
    ResetHostCallbacksForTesting();
    ResetUpdateCheckForTesting();
    // The global pointer is cleared before the object is destroyed, so it never points at a dead
    // kernel state.
    rex::system::set_kernel_state(nullptr);
    kernel_.reset();
    GuestBench::TearDown();
  }
  // Stays null in a death test's child, so only code that runs in the parent may use it.
  std::unique_ptr<test::ScratchFolder> folder_;
  std::filesystem::path launcher_;
  std::unique_ptr<rex::system::KernelState> kernel_;
  int saves_ = 0;
};

TEST_F(StartUpdaterTest, OnlyAtTheFrontEndOutsideNetworkGames) {
  int spawns = 0;
  // Counts the call and then reports failure, so a start that slipped through would show in
  // `spawns` instead of ending the test process.
  SetSpawnForTesting([&](auto&, auto&, auto&) { return ++spawns, false; });
  SetUpdateState(kUpdateAvailable);
  // Each of the three blocks breaks one condition and meets the others: the stage, then the
  // network game, then the kernel state. The state is set back to available each time, because the
  // refusal before has changed it.
  WriteU32(game_main::kCurrentStage, 20);  // in a stage
  StartUpdater();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateNotNow);

  SetUpdateState(kUpdateAvailable);
  WriteU32(game_main::kCurrentStage, game_main::kFrontEndStage);
  rex::kernel::xam::SetTbNetworkGameActive(true);
  StartUpdater();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateNotNow);

  SetUpdateState(kUpdateAvailable);
  rex::kernel::xam::SetTbNetworkGameActive(false);
  rex::system::set_kernel_state(nullptr);
  StartUpdater();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateNotNow);
  EXPECT_EQ(spawns, 0);
  EXPECT_EQ(saves_, 0);
}

TEST_F(StartUpdaterTest, UpdateNowInAStageShowsTheNotNowPage) {
  SetStatus(kUpdateAvailable);
  WriteU32(game_main::kCurrentStage, 33);
  PageRecorder page;
  BuildUpdatePage(page.Sink());
  ASSERT_EQ(page.rows[3].second, "Update Now");
  // The first action belongs to Update Now. The recorded rows do not follow the state, so a second
  // recorder takes the page as it is after the refusal.
  page.actions[0]();
  PageRecorder after;
  BuildUpdatePage(after.Sink());
  EXPECT_EQ(after.rows[1].second.substr(0, 26), "Updating closes the game. ");
}

TEST_F(StartUpdaterTest, NoLauncherChangesNothing) {
  launcher_.clear();
  SetStatus(kUpdateAvailable);
  StartUpdater();
  // A missing launcher is noticed before anything is saved, and the page for the available update
  // stays.
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateAvailable);
  EXPECT_EQ(saves_, 0);
}

TEST_F(StartUpdaterTest, LauncherThatCannotStartLeavesTheGameRunning) {
  test::LogCapture log;
  std::vector<std::string> seen;
  // Keeps what would have been started; a number of arguments other than one shows up as "?" in
  // the comparison.
  SetSpawnForTesting([&](auto& program, auto& args, auto& folder) {
    seen = {program.string(), args.size() == 1 ? args[0] : "?", folder.string()};
    return false;
  });
  SetStatus(kUpdateAvailable);
  StartUpdater();
  EXPECT_EQ(seen, (std::vector<std::string>{launcher_.string(), "--update", folder_->path().string()}));
  // The save has been made although the start failed.
  EXPECT_EQ(saves_, 1);
  const UpdateStatus status = CurrentUpdateStatus();
  EXPECT_EQ(status.state, kUpdateFailed);
  EXPECT_EQ(status.error, "the launcher (Tamberlyn Q88) could not be started");
  EXPECT_TRUE(log.Contains("[update] could not start the launcher (error"));

  // A launcher that is no program at all fails in the real start too.
  SetSpawnForTesting({});
  ::chmod(launcher_.c_str(), 0644);
  // Set back to available, so that the failed state below can only come from this second start.
  // Without an execute bit the launcher is refused with error 13, EACCES.
  SetStatus(kUpdateAvailable);
  StartUpdater();
  EXPECT_EQ(CurrentUpdateStatus().state, kUpdateFailed);
  EXPECT_TRUE(log.Contains("[update] could not start the launcher (error 13)"));
}

using StartUpdaterDeathTest = StartUpdaterTest;

// googletest runs suites whose names end in DeathTest ahead of the others; the alias gives the
// fixture such a name.
TEST_F(StartUpdaterDeathTest, FakeStartEndsTheGameWithCodeZero) {
  // This style runs the test binary anew for the child instead of going on in a fork, so the child
  // passes through SetUp with the parent's environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Code 0 shows that StartUpdater ended the process itself: had it returned, the child would
  // leave with 3.
  EXPECT_EXIT(
      {
        SetSpawnForTesting([](auto& program, auto& args, auto& folder) {
          std::fprintf(stderr, "spawned %s %s in %s\n", program.c_str(), args.at(0).c_str(), folder.c_str());
          return true;
        });
        StartUpdater();
        std::fprintf(stderr, "still running\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "spawned .*/Tamberlyn Q88 --update in .*");
}

TEST_F(StartUpdaterDeathTest, RealStartRunsTheLauncherInItsFolder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No spawn hook is set here, so the script really is started. The empty pattern accepts whatever
  // the child prints.
  EXPECT_EXIT(
      {
        StartUpdater();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  const auto out = folder_->path() / "argv.txt";
  // The launcher outlives the ended game; wait for its three lines.
  std::string text;
  // At most 250 waits of 20 ms, five seconds in all. Counting line ends, not just looking for the
  // file, keeps a half-written one from being compared.
  for (int i = 0; i < 250 && std::count(text.begin(), text.end(), '\n') < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = test::ScratchFolder::Read(out);
  }
  EXPECT_EQ(text, launcher_.string() + "\n--update\n" + folder_->path().string() + "\n");
}

}  // namespace
