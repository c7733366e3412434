/*
 * Drives the update window's logic without a real window: a scripted shell takes the desktop's
 * place and a local release server the update service's. Start sets a worker going, which reports
 * by posting messages through the shell; the test's thread takes them from a queue and hands them
 * to the window until the stage is final. The shell's mutex guards that queue, and a hook in Post
 * lets a test look at the worker's progress or hold it at a chosen stage. Other tests render the
 * window and compare pixels, or check the texts of the stages.
 */
#include "update/update_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/setup_log.h"
#include "import/game_start.h"
#include "launcher/support/installation_fixture.h"
#include "launcher/update/installation_fixture.h"
#include "launcher/update/release_server.h"
#include "launcher/update/zip_builder.h"
#include "platform/process.h"
#include "update/http_client.h"
#include "update/update_paint.h"

namespace tb::launcher {
namespace {

using tb::test::FileTree;
using tb::test::InstallationFixture;
using tb::test::ReleaseServer;

// Records what the logic asks of its window; posted messages queue up for
// the test to deliver, as the real loop would.
class ScriptedShell : public UpdateShell {
 public:
  void Redraw() override { ++redraws; }
  void Destroy() override { destroyed = true; }
  void SetCursor(ui::Cursor cursor) override { this->cursor = cursor; }
  bool IsForeground() override { return foreground; }
  void Flash() override { ++flashes; }
  void BringForward() override { ++brought_forward; }
  // The hook runs before the message is queued and with the lock held, so a test can wait on
  // `changed` inside it and keep the posting thread here while the mutex is free for others.
  void Post(std::unique_ptr<ui::Message> message) override {
    std::unique_lock<std::mutex> lock(mutex);
    if (on_post) on_post(lock);
    posted.push_back(std::move(message));
    changed.notify_all();
  }
  ui::DisplayInfo Display() override { return display; }
  void Place(ui::Rect bounds, int corner_radius) override {
    placed = bounds;
    radius = corner_radius;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  // Delivers posted messages until the worker's stage is final.
  void RunUntilFinal(UpdateWindow& window) {
    while (true) {
      std::unique_ptr<ui::Message> message;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !posted.empty(); });
        message = std::move(posted.front());
        posted.pop_front();
      }
      // Delivered with the mutex released, as the worker may post meanwhile and Post takes the
      // same mutex.
      window.Posted(*message);
      if (IsFinalStage(window.Status().stage)) {
        std::lock_guard<std::mutex> lock(mutex);
        // A final stage is not enough on its own: messages already queued are delivered first, so
        // the window has handled them before the test goes on.
        if (posted.empty()) return;
      }
    }
  }

  int redraws = 0;
  bool destroyed = false;
  ui::Cursor cursor = ui::Cursor::Arrow;
  bool foreground = true;
  int flashes = 0;
  int brought_forward = 0;
  ui::DisplayInfo display{{0, 0, 1920, 1080}, 96};
  ui::Rect placed;
  int radius = 0;
  std::vector<std::string> errors;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<ui::Message>> posted;
  // Gets the lock Post already holds, so it must not lock the mutex again; waiting with that lock
  // is what frees it.
  std::function<void(std::unique_lock<std::mutex>&)> on_post;
};

class UpdateWindowTest : public ::testing::Test {
 protected:
  UpdateWindowTest() : fixture_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    ::setenv("TB_UPDATE_API", server_.Url("/latest").c_str(), 1);
    SetLogFolder(fixture_.paths().logs);
    settings_.version = "0.9.7c";
    settings_.key = UpdatePublicKey{};  // a copy with a key; tests that install sign with their own
    settings_.game_running = [] { return false; };
    // 100 rounds of 2 ms bound the wait for a running game to about 0.2 s.
    settings_.wait_rounds = 100;
    settings_.wait_step = std::chrono::milliseconds(2);
    services_.import_complete = [this](const Paths&) { return import_complete_; };
    // Counts attempts, not successes: an error text left in game_error_ makes the start fail, and
    // the counter still rises.
    services_.start_game = [this](const Paths&, const std::vector<std::string>&, std::string& error) {
      ++games_started_;
      error = game_error_;
      return game_error_.empty();
    };
  }
  // The environment variable and the log folder belong to the whole process, so both are cleared
  // before the next test.
  ~UpdateWindowTest() override {
    ::unsetenv("TB_UPDATE_API");
    SetLogFolder({});
  }

  // Window pixels of a design point at scale 1.
  static int Px(float design) { return static_cast<int>(design); }

  ReleaseServer server_;
  InstallationFixture fixture_;
  ScriptedShell shell_;
  UpdateSettings settings_;
  UpdateServices services_;
  bool import_complete_ = true;
  std::string game_error_;
  int games_started_ = 0;
};

TEST_F(UpdateWindowTest, ScaleFollowsTheDisplay) {
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.ApplyDpi(96);
  // The design is 620 by 400 units: at 1.18 that is 731.6 by 472, placed as 732 by 472.
  EXPECT_FLOAT_EQ(window.scale, 1.18f);
  EXPECT_EQ(shell_.placed.w, 732);
  EXPECT_EQ(shell_.placed.h, 472);
  EXPECT_EQ(shell_.placed.x, (1920 - 732) / 2);
  EXPECT_EQ(shell_.placed.y, (1080 - 472) / 2);
  EXPECT_EQ(shell_.radius, 14);

  shell_.display = {{100, 50, 400, 300}, 192};
  window.ApplyDpi(192);
  // On a display this small 95% of its width decides, whatever the DPI: 0.95 * 400 is 380, so the
  // scale is 380 / 620, about 0.613, and the height 400 times that.
  EXPECT_FLOAT_EQ(window.scale, 0.95f * 400 / 620);
  EXPECT_EQ(shell_.placed.w, 380);
  EXPECT_EQ(shell_.placed.h, 245) << "245.16 rounds down";
  EXPECT_EQ(shell_.placed.x, 100 + (400 - shell_.placed.w) / 2);
  shell_.display = {{0, 0, 200, 100}, 96};
  window.ApplyDpi(96);
  // Fitting 200 by 100 would need a scale under 0.3 (0.95 * 100 / 400 is 0.24), but the scale
  // stops at 0.5, even though the window, 310 by 200, is then larger than the display.
  EXPECT_FLOAT_EQ(window.scale, 0.5f);
}

TEST_F(UpdateWindowTest, EscapeWhileWaitingCancelsThenCloses) {
  // A game that never stops running keeps the worker in its waiting stage, where a cancel is still
  // possible.
  settings_.game_running = [] { return true; };
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  EXPECT_EQ(window.SecondaryLabel(), "CANCEL");
  EXPECT_TRUE(window.IsButtonEnabled(kUpdateButtonSecondary));
  EXPECT_FALSE(window.IsButtonEnabled(kUpdateButtonPlay));
  window.Start();
  window.KeyDown(ui::Key::Escape);
  EXPECT_EQ(window.SecondaryLabel(), "CANCELLING");
  shell_.RunUntilFinal(window);
  EXPECT_EQ(window.Status().stage, UpdateStage::Cancelled);
  EXPECT_EQ(window.SecondaryLabel(), "CLOSE");
  EXPECT_FALSE(shell_.destroyed);
  // The wait for the game comes before the first question to the service, so a cancel here leaves
  // no request.
  EXPECT_TRUE(server_.Requests().empty());
  window.KeyDown(ui::Key::Escape);
  EXPECT_TRUE(shell_.destroyed);
}

// Closing the window while the update may still be cancelled cancels it
// first; the window closes once the update has stopped.
TEST_F(UpdateWindowTest, ClosingWhileWaitingCancelsFirst) {
  settings_.game_running = [] { return true; };
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.Start();
  window.CloseRequested();
  EXPECT_TRUE(window.cancel_requested());
  EXPECT_FALSE(shell_.destroyed);
  shell_.RunUntilFinal(window);
  EXPECT_EQ(window.Status().stage, UpdateStage::Cancelled);
  // Reaching Cancelled leaves the window open; it is the next close request that destroys it.
  EXPECT_FALSE(shell_.destroyed);
  window.CloseRequested();
  EXPECT_TRUE(shell_.destroyed);
}

// A window gone without a close (the session ends) stops an update still
// waiting for the game rather than waiting the game out.
TEST_F(UpdateWindowTest, AWindowGoneWhileWaitingStopsTheUpdate) {
  settings_.game_running = [] { return true; };
  settings_.wait_rounds = 2500;  // waited out, the update fails after seconds
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.Start();
  window.Destroyed();
  // No message is delivered here: the final stage must be readable as soon as Destroyed returns,
  // so Destroyed must not come back before the worker has stopped.
  EXPECT_EQ(window.Status().stage, UpdateStage::Cancelled);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateWindowTest, NothingStopsTheInstall) {
  // Hold the worker in Installing and try every way out.
  auto tree = InstallationFixture::Release("1.0");
  tb::test::ZipSpec spec;
  for (const auto& [path, content] : tree) spec.entries.push_back({"Tamberlyn Q88/" + path, content});
  std::vector<uint8_t> archive = tb::test::BuildZip(spec);
  auto key = tb::test::MakeSigningKey();
  UpdatePublicKey public_key{};
  std::copy(key.public_key.begin(), key.public_key.end(), public_key.begin());
  settings_.key = public_key;
  std::string name = "Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip";
  // Sha256Hex reads a file, so the archive is written to disk once just to be hashed; the server
  // sends it from memory.
  std::string digest = [&] {
    fixture_.WriteTree(fixture_.folder(), {{"probe.zip", std::string(archive.begin(), archive.end())}});
    return Sha256Hex(fixture_.folder() / "probe.zip");
  }();
  // The release names two assets: the archive with its digest, and a signature under the same name
  // plus .sig. The signature is over the archive's bytes, made with the key whose public half went
  // into settings_ above.
  server_.Serve("/latest", {200, R"({"tag_name":"v1.0","assets":[{"name":")" + name + R"(","digest":"sha256:)" +
                                     digest + R"(","browser_download_url":")" + server_.Url("/z") + R"("},{"name":")" +
                                     name + R"(.sig","browser_download_url":")" + server_.Url("/s") + "\"}]}"});
  server_.Serve("/z", {200, std::string(archive.begin(), archive.end())});
  server_.Serve("/s", {200, tb::test::Sign(key, archive)});

  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  bool held = false;
  bool release = false;
  std::map<UpdateStage, std::string> labels;  // what the second button says at each stage
  shell_.on_post = [&](std::unique_lock<std::mutex>& lock) {
    // Runs on the posting thread at each post. Later posts in a stage overwrite earlier ones, so
    // the map keeps the last label of each.
    labels[window.Status().stage] = window.SecondaryLabel();
    // Holds once only: after the release, further posts in Installing pass straight through.
    if (window.Status().stage != UpdateStage::Installing || held) return;
    held = true;
    shell_.changed.notify_all();
    // Waiting gives up the mutex but does not return from Post, so the worker stays in Installing
    // while the test's thread takes the lock and tries things.
    shell_.changed.wait(lock, [&] { return release; });
  };
  window.Start();
  {
    std::unique_lock<std::mutex> lock(shell_.mutex);
    // Woken by the hook's notify once the worker is parked; from here the stage cannot move until
    // `release` is set.
    shell_.changed.wait(lock, [&] { return held; });
  }
  EXPECT_EQ(window.Status().stage, UpdateStage::Installing);
  EXPECT_EQ(window.SecondaryLabel(), "CLOSE");
  EXPECT_FALSE(window.IsButtonEnabled(kUpdateButtonSecondary));
  EXPECT_FALSE(window.IsButtonEnabled(kUpdateButtonPlay));
  window.KeyDown(ui::Key::Escape);
  window.CloseRequested();
  // Sets the scale to 1.18, which the points below are multiplied by: (340, 330) becomes pixel
  // (401, 389).
  window.ApplyDpi(96);
  EXPECT_FALSE(window.MouseDown(Px(340 * 1.18f), Px(330 * 1.18f)));  // a disabled button drags
  EXPECT_FALSE(window.cancel_requested());
  EXPECT_FALSE(shell_.destroyed);
  {
    // The bar stands full in its frame; the paper shows between the two.
    const ui::Image image = RenderUpdateWindow(window);
    // Sums the differences of red, green and blue from the paper colour F2EAD2; 200 or more counts
    // as ink. Paper itself gives 0, while a red of AC1C22 gives 70 + 206 + 176 = 452.
    auto ink = [&](float x, float y) {
      const uint32_t px = image.Pixel(static_cast<int>(x * 1.18f), static_cast<int>(y * 1.18f));
      int d = 0;
      for (int shift : {16, 8, 0}) d += std::abs(int((px >> shift) & 0xFF) - int((0xF2EAD2u >> shift) & 0xFF));
      return d >= 200;
    };
    // Neighbouring pixels: 56 * 1.18 is 66.08 and 57 * 1.18 is 67.26, so columns 66 and 67 are
    // read, both in row 252.
    EXPECT_TRUE(ink(56, 214)) << "the bar's frame";
    EXPECT_FALSE(ink(57, 214)) << "between the frame and the fill";
    for (float x : {59.0f, 300.0f, 571.0f}) EXPECT_TRUE(ink(x, 214)) << "the fill at " << x;
    // The fill ends at 572, the frame's inside at 573.3: pixel 675 is the gap.
    EXPECT_FALSE(ink(675 / 1.18f + 0.01f, 214)) << "between the fill and the frame's right side";
    EXPECT_FALSE(ink(300, 203)) << "above the bar";
  }
  {
    std::lock_guard<std::mutex> lock(shell_.mutex);
    // Set under the mutex so the held thread, which tests it under the same mutex, cannot miss the
    // change.
    release = true;
    shell_.changed.notify_all();
  }
  shell_.RunUntilFinal(window);
  EXPECT_EQ(window.Status().stage, UpdateStage::Installed);
  // The download can still be cancelled; from its check on nothing can.
  EXPECT_EQ(labels[UpdateStage::Downloading], "CANCEL");
  // A stage that never posted would give an empty string here and fail the check.
  EXPECT_EQ(labels[UpdateStage::Verifying], "CLOSE");
  EXPECT_EQ(labels[UpdateStage::Unpacking], "CLOSE");
}

TEST_F(UpdateWindowTest, PlayNeedsTheGameDataAndStartsTheGame) {
  // The same version as settings_.version, so the worker ends at UpToDate and the empty asset list
  // does not matter.
  server_.Serve("/latest", {200, R"({"tag_name":"v0.9.7c","assets":[]})"});
  import_complete_ = false;
  {
    ScriptedShell shell;
    UpdateWindow window(fixture_.paths(), shell, settings_, services_);
    window.Start();
    shell.RunUntilFinal(window);
    EXPECT_EQ(window.Status().stage, UpdateStage::UpToDate);
    EXPECT_FALSE(window.IsButtonEnabled(kUpdateButtonPlay));
    window.KeyDown(ui::Key::Enter);
    EXPECT_EQ(games_started_, 0);
  }
  import_complete_ = true;
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.Start();
  shell_.RunUntilFinal(window);
  ASSERT_TRUE(window.IsButtonEnabled(kUpdateButtonPlay));

  // Pressed on Play, released over Close: nothing happens.
  const int play_x = 500, play_y = 330, close_x = 380, close_y = 335;
  EXPECT_TRUE(window.MouseDown(play_x, play_y));
  EXPECT_EQ(window.pressedButton, kUpdateButtonPlay);
  // A button acts only when press and release fall on the same one; here neither Play nor Close
  // may act.
  window.MouseUp(close_x, close_y);
  EXPECT_EQ(games_started_, 0);
  EXPECT_FALSE(shell_.destroyed);
  // On the paper away from the buttons the press drags the window.
  EXPECT_FALSE(window.MouseDown(100, 100));
  window.MouseMove(play_x, play_y);
  EXPECT_EQ(window.hoverButton, kUpdateButtonPlay);
  EXPECT_EQ(shell_.cursor, ui::Cursor::Hand);
  window.MouseLeave();
  EXPECT_EQ(window.hoverButton, kUpdateButtonNone);

  game_error_ = "The game could not be started.";
  // A failed start shows its text and keeps the window, so Play can be tried again.
  window.KeyDown(ui::Key::Enter);
  EXPECT_EQ(shell_.errors, std::vector<std::string>{"The game could not be started."});
  EXPECT_FALSE(shell_.destroyed);
  game_error_.clear();
  EXPECT_TRUE(window.MouseDown(play_x, play_y));
  window.MouseUp(play_x, play_y);
  EXPECT_EQ(games_started_, 2);
  EXPECT_TRUE(shell_.destroyed);
  EXPECT_NE(InstallationFixture::ReadTree(fixture_.paths().logs)["setup.log"].find("Update window: game started."),
            std::string::npos);
}

TEST_F(UpdateWindowTest, AFailureFlashesAWindowInTheBackground) {
  server_.Serve("/latest", {500, ""});
  shell_.foreground = false;
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.Start();
  shell_.RunUntilFinal(window);
  EXPECT_EQ(window.Status().stage, UpdateStage::Failed);
  // IsForeground answers false, so the end of the update has to be signalled by a flash; how often
  // is left open.
  EXPECT_GE(shell_.flashes, 1);
  window.CloseRequested();
  EXPECT_TRUE(shell_.destroyed);
}

TEST(UpdateLinesTest, TextsOfEveryStage) {
  UpdateStatus status;
  status.latest_version = "1.0";
  // In units of 1048576 bytes these two are just under 3.2 and about 45.6996, so the expected 3.2
  // and 45.7 need rounding, not cutting off.
  status.downloaded = 3355443;
  status.total = 47919513;
  struct Case {
    UpdateStage stage;
    const char* subject;
    const char* line;
    bool bar;
    const char* stamp;
    uint32_t colour;
  } cases[] = {
      {UpdateStage::Waiting, "RE: UPDATING YOUR GAME", "WAITING FOR THE GAME TO CLOSE", false, "", 0xFF6B5A38},
      {UpdateStage::Checking, "RE: UPDATING YOUR GAME", "ASKING GITHUB FOR THE LATEST RELEASE", false, "", 0xFF6B5A38},
      {UpdateStage::Downloading, "RE: UPDATING TO V1.0", "DOWNLOADING", true, "", 0xFF6B5A38},
      {UpdateStage::Verifying, "RE: UPDATING TO V1.0", "CHECKING THE DOWNLOAD (SHA-256)", true, "", 0xFF6B5A38},
      {UpdateStage::Unpacking, "RE: UPDATING TO V1.0", "UNPACKING", true, "", 0xFF6B5A38},
      {UpdateStage::Installing, "RE: UPDATING TO V1.0", "INSTALLING", true, "", 0xFF6B5A38},
      {UpdateStage::Installed, "RE: UPDATED TO V1.0", "READY FOR DUTY", false, "APPROVED", 0xFF3F6B2A},
      {UpdateStage::UpToDate, "RE: NO NEWER VERSION", "UP TO DATE", false, "", 0xFF3F6B2A},
      {UpdateStage::Failed, "RE: THE UPDATE DID NOT COMPLETE", "UPDATE FAILED", false, "VOID", 0xFFAC1C22},
      {UpdateStage::Cancelled, "RE: UPDATE CANCELLED", "NOTHING WAS CHANGED", false, "", 0xFF8A7A58},
  };
  for (const Case& c : cases) {
    status.stage = c.stage;
    UpdateLines lines = DescribeUpdate(status, "0.9.7c");
    EXPECT_EQ(lines.subject, c.subject);
    EXPECT_EQ(lines.status, c.line);
    // The bar is shown from Downloading to Installing, and not while waiting or checking, nor in
    // the four final stages.
    EXPECT_EQ(lines.bar, c.bar);
    EXPECT_EQ(lines.stamp, c.stamp);
    EXPECT_EQ(lines.status_colour, c.colour) << lines.status;
  }
  status.stage = UpdateStage::Downloading;
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").size_text, "3.2 / 45.7 MB");
  // A total of 0 means the size is unknown: the text drops the second figure, and the fraction is
  // 0 instead of a division by zero.
  status.total = 0;
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").size_text, "3.2 MB");
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").fraction, 0.0f);
  status.stage = UpdateStage::UpToDate;
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").note, "You have the latest version (v0.9.7c).");
  status.stage = UpdateStage::Failed;
  status.error_text = "Could not check for updates: no release was found.";
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").note,
            "Could not check for updates: no release was found. Details: resources/runtime/logs/setup.log");
  status.stage = UpdateStage::Checking;
  status.latest_version.clear();
  status.stage = UpdateStage::Downloading;
  EXPECT_EQ(DescribeUpdate(status, "0.9.7c").subject, "RE: UPDATING TO ");
}

// A download that runs past the total its release gave fills the bar to its
// end and no further.
TEST_F(UpdateWindowTest, ADownloadPastItsTotalFillsTheBarNoFurther) {
  const std::string name = "Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip";
  // The release claims a size of 1 byte, which becomes the status's total, while 200000 bytes are
  // served. Sent chunked, they carry no Content-Length that would correct it.
  server_.Serve("/latest", {200, R"({"tag_name":"v1.0","assets":[{"name":")" + name + R"(","size":1,"digest":"sha256:)" +
                                     std::string(64, '0') + R"(","browser_download_url":")" + server_.Url("/z") +
                                     R"("},{"name":")" + name + R"(.sig","browser_download_url":")" +
                                     server_.Url("/s") + "\"}]}"});
  server_.Serve("/z", {200, std::string(200000, 'z'), true});
  // The update need not succeed: the picture is taken during the download, and RunUntilFinal
  // accepts any final stage.
  server_.Serve("/s", {200, "x"});
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.ApplyDpi(96);
  std::vector<bool> inked;  // the fill's last column, then the paper past the frame
  shell_.on_post = [&](std::unique_lock<std::mutex>&) {
    const UpdateStatus status = window.Status();
    // Takes one picture, at the first post that shows more bytes than the total; later posts leave
    // `inked` alone.
    if (!inked.empty() || status.stage != UpdateStage::Downloading || status.downloaded <= status.total) return;
    const ui::Image image = RenderUpdateWindow(window);
    // Pixel columns 673 and 682 in row 252: the end of a full bar, and the paper outside the
    // frame, whose inside ends at 573.3 units.
    for (float x : {571.0f, 578.0f}) {
      const uint32_t px = image.Pixel(static_cast<int>(x * 1.18f), static_cast<int>(214 * 1.18f));
      int d = 0;
      for (int shift : {16, 8, 0}) d += std::abs(int((px >> shift) & 0xFF) - int((0xF2EAD2u >> shift) & 0xFF));
      inked.push_back(d >= 200);
    }
  };
  window.Start();
  shell_.RunUntilFinal(window);
  // An empty list fails as well, so the check also proves that a post past the total was seen.
  EXPECT_EQ(inked, (std::vector<bool>{true, false}));
}

TEST_F(UpdateWindowTest, PaintsTheMemo) {
  server_.Serve("/latest", {500, ""});
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.ApplyDpi(96);
  window.Start();
  shell_.RunUntilFinal(window);
  ui::Image image = RenderUpdateWindow(window);
  ASSERT_EQ(image.width(), 732);
  ASSERT_EQ(image.height(), 472);
  auto at = [&](float x, float y) { return image.Pixel(static_cast<int>(x * 1.18f), static_cast<int>(y * 1.18f)); };
  EXPECT_EQ(at(300, 300) & 0xFFFFFF, 0xF2EAD2u);  // paper
  EXPECT_EQ(at(10, 390) >> 24, 0xFFu);             // the background is opaque
  // The status line in its own font and its stage's colour: its ink covers
  // the pixels of that line drawn alone on the paper (the ruled lines under
  // it are far paler than the ink).
  const ui::RectF status_rect{56, 182, 360, 22};
  // Smallest box around the ink inside r, as left, top, right and bottom pixel. With no ink it
  // stays at {width, height, -1, -1}, which the check of expected[2] below catches.
  auto ink_box = [&](const ui::Image& im, const ui::RectF& r) {
    int box[4] = {im.width(), im.height(), -1, -1};
    const int x0 = static_cast<int>(r.x * window.scale), y0 = static_cast<int>(r.y * window.scale);
    const int x1 = static_cast<int>((r.x + r.w) * window.scale);
    const int y1 = static_cast<int>((r.y + r.h) * window.scale);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t px = im.Pixel(x, y);
        int d = 0;
        for (int shift : {16, 8, 0}) d += std::abs(int((px >> shift) & 0xFF) - int((0xF2EAD2u >> shift) & 0xFF));
        if (d < 200) continue;
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
    }
    return std::vector<int>(box, box + 4);
  };
  ui::Image alone(image.width(), image.height());
  ui::Painter painter(alone);
  // The same scale as the window, or the glyphs would be drawn at another size and the boxes could
  // not match.
  painter.Scale(window.scale, window.scale);
  // ink_box measures against the paper colour, so each box is painted with it before its text.
  painter.FillRect(status_rect, ui::SolidBrush{0xFFF2EAD2});
  ui::TextFormat line_format;
  line_format.trim = ui::Trim::EndEllipsis;
  painter.DrawText("UPDATE FAILED", UpdateWindowFont(kUpdateFontStatus), 0xFFAC1C22, status_rect, line_format);
  // The note under it, wrapped in its own box in the failure's ink.
  const ui::RectF note_rect{56, 232, 518, 66};
  painter.FillRect(note_rect, ui::SolidBrush{0xFFF2EAD2});
  ui::TextFormat note_format;
  note_format.wrap = true;
  note_format.trim = ui::Trim::Word;
  painter.DrawText(DescribeUpdate(window.Status(), window.version()).note, UpdateWindowFont(kUpdateFontBody), 0xFF4A3F2A,
                   note_rect, note_format);
  for (const ui::RectF& r : {status_rect, note_rect}) {
    const std::vector<int> expected = ink_box(alone, r);
    // Keeps two boxes without ink from being equal and passing.
    ASSERT_GE(expected[2], 0);
    EXPECT_EQ(ink_box(image, r), expected) << r.y;
  }
  if (const char* out = std::getenv("TB_UPDATE_WINDOW_PNG")) image.WritePng(out);
}

// Each button's label stands centred one unit below its button's middle: its
// ink is that of the label centred in the button, two pixels lower at scale 2
// and in the same columns.
TEST_F(UpdateWindowTest, ButtonLabelsSitOneUnitBelowTheMiddle) {
  server_.Serve("/latest", {500, ""});
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.Start();
  shell_.RunUntilFinal(window);
  // At scale 2 one unit is exactly 2 pixels, so the offset can be checked without rounding. Scale
  // and bounds are set by hand and must agree: 620 * 2 by 400 * 2.
  window.scale = 2;
  window.bounds = {0, 0, 1240, 800};
  const ui::Image image = RenderUpdateWindow(window);
  // The first and last rows and columns of the button's inside, clear of its
  // border, that differ from its middle row's first pixel (the fill).
  struct Ink {
    std::pair<int, int> rows{-1, -1}, columns{-1, -1};
  };
  auto ink_rows = [](const ui::Image& im, ui::RectF r) {
    Ink ink;
    auto& rows = ink.rows;
    const int x0 = static_cast<int>((r.x + 6) * 2), x1 = static_cast<int>((r.x + r.w - 6) * 2);
    const uint32_t fill = im.Pixel(x0, static_cast<int>((r.y + 6) * 2));
    for (int y = static_cast<int>((r.y + 6) * 2); y < static_cast<int>((r.y + r.h - 6) * 2); ++y) {
      for (int x = x0; x < x1; ++x) {
        // Any difference from the fill counts, faint glyph edges included, so this relies on a
        // fill of one flat colour.
        if (im.Pixel(x, y) == fill) continue;
        if (rows.first < 0) rows.first = y;
        rows.second = y;
        // Rows come in rising order, so the first hit is the top; columns restart in each row and
        // need a true minimum and maximum.
        if (ink.columns.first < 0 || x < ink.columns.first) ink.columns.first = x;
        ink.columns.second = std::max(ink.columns.second, x);
      }
    }
    return ink;
  };
  struct Case {
    int button;
    std::string label;
    int font;
  };
  const Case cases[] = {{kUpdateButtonSecondary, window.SecondaryLabel(), kUpdateFontSecondaryButton},
                        {kUpdateButtonPlay, "PLAY", kUpdateFontPlayButton}};
  // The label alone in the button's fill and ink: the ink is the pixel of the
  // drawn label farthest from the fill.
  auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
  };
  for (const Case& c : cases) {
    const ui::RectF r = UpdateButtonRect(c.button);
    const uint32_t fill = image.Pixel(static_cast<int>((r.x + 6) * 2), static_cast<int>((r.y + 6) * 2));
    uint32_t ink = fill;
    for (int y = static_cast<int>((r.y + 6) * 2); y < static_cast<int>((r.y + r.h - 6) * 2); ++y) {
      for (int x = static_cast<int>((r.x + 6) * 2); x < static_cast<int>((r.x + r.w - 6) * 2); ++x) {
        // The ink starts out as the fill, at distance 0, so the first differing pixel replaces it
        // and the farthest one wins.
        if (distance(image.Pixel(x, y), fill) > distance(ink, fill)) ink = image.Pixel(x, y);
      }
    }
    ui::Image alone(1240, 800);
    ui::Painter painter(alone);
    painter.Scale(2, 2);
    painter.FillRect(r, ui::SolidBrush{fill});
    ui::TextFormat centred;
    centred.horizontal = ui::Align::Centre;
    centred.vertical = ui::Align::Centre;
    centred.clip = false;
    painter.DrawText(c.label, UpdateWindowFont(c.font), ink, r, centred);
    const auto expected = ink_rows(alone, r);
    const auto drawn = ink_rows(image, r);
    // Rows stay at -1 when nothing differs from the fill; the reference must have ink for the
    // comparison to mean anything.
    ASSERT_GE(expected.rows.first, 0) << c.label;
    // One unit at scale 2 is 2 pixels, for the top and the bottom row alike, so the label is moved
    // and not stretched.
    EXPECT_EQ(drawn.rows.first, expected.rows.first + 2) << c.label;
    EXPECT_EQ(drawn.rows.second, expected.rows.second + 2) << c.label;
    EXPECT_EQ(drawn.columns, expected.columns) << c.label;
  }
}

// The whole road: a newer release on the service, the window's worker
// installs it, and Play starts the new game program from the installation.
TEST_F(UpdateWindowTest, EndToEndUpdateThenPlayStartsTheNewGame) {
  FileTree tree = InstallationFixture::Release("1.0");
  // The new game program is a shell script that writes this file, which is how the test knows it
  // ran.
  fs::path marker = fixture_.folder() / "started";
  // Written aside and moved in, so the marker never shows before its line.
  tree["resources/runtime/Tamberlyn Q88"] = "#!/bin/sh\necho \"new game $*\" > '" + marker.string() + ".part' && mv '" +
                                            marker.string() + ".part' '" + marker.string() + "'\n";
  tb::test::ZipSpec spec;
  for (const auto& [path, content] : tree) {
    // These two need the execute bits of mode 0755 to be started after unpacking; the rest are
    // plain 0644 files.
    bool program = path == "Tamberlyn Q88" || path == "resources/runtime/Tamberlyn Q88";
    spec.entries.push_back({"Tamberlyn Q88/" + path, content, 8, 0, program ? 0100755u : 0100644u});
  }
  std::vector<uint8_t> archive = tb::test::BuildZip(spec);
  fixture_.WriteTree(fixture_.folder(), {{"probe.zip", std::string(archive.begin(), archive.end())}});
  auto key = tb::test::MakeSigningKey();
  UpdatePublicKey public_key{};
  std::copy(key.public_key.begin(), key.public_key.end(), public_key.begin());
  settings_.key = public_key;
  std::string name = "Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip";
  server_.Serve("/latest", {200, R"({"tag_name":"v1.0","assets":[{"name":")" + name + R"(","size":)" +
                                     std::to_string(archive.size()) + R"(,"digest":"sha256:)" +
                                     Sha256Hex(fixture_.folder() / "probe.zip") + R"(","browser_download_url":")" +
                                     server_.Url("/z") + R"("},{"name":")" + name +
                                     R"(.sig","browser_download_url":")" + server_.Url("/s") + "\"}]}"});
  server_.Serve("/z", {200, std::string(archive.begin(), archive.end())});
  server_.Serve("/s", {200, tb::test::Sign(key, archive)});

  // Takes the place of the fixture's counting stub; import_complete stays stubbed, so Play is
  // enabled without real game data.
  services_.start_game = DefaultUpdateServices().start_game;  // the launcher's own game start
  UpdateWindow window(fixture_.paths(), shell_, settings_, services_);
  window.ApplyDpi(96);
  window.Start();
  shell_.RunUntilFinal(window);
  ASSERT_EQ(window.Status().stage, UpdateStage::Installed) << window.Status().error_text;
  EXPECT_EQ(InstallationFixture::ReadTree(fixture_.paths().runtime)["version.txt"], "1.0\r\n");
  ASSERT_TRUE(window.IsButtonEnabled(kUpdateButtonPlay));
  window.KeyDown(ui::Key::Enter);
  EXPECT_TRUE(shell_.errors.empty()) << shell_.errors.front();
  EXPECT_TRUE(shell_.destroyed);
  // As the window loop does once the window is gone: the worker, which holds
  // the running lock until it returns, is joined before the game starts.
  window.Destroyed();
  // The launcher starts what Play asked for once the window has closed.
  const std::optional<std::vector<std::string>> asked = TakeGameStartRequest();
  ASSERT_TRUE(asked);
  tb::launcher::test::StartGamesBesideTheTest();
  std::string error;
  EXPECT_TRUE(StartGame(fixture_.paths(), *asked, error)) << error;
  // The hook is shared by the whole process, so it is cleared for the tests that follow.
  platform::SetReplaceHook({});
  // The game started beside the test has ended, its marker written.
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  // The trailing space is the script's own: with no arguments $* is empty and only the blank
  // before it remains.
  EXPECT_EQ(line, "new game ");
}

}  // namespace
}  // namespace tb::launcher
